#pragma once
// The equalisers' export and the offline render of a line.
#include "engine/zel_types.h"

// Master equaliser band 0..9: gain in steps where 6 doubles the amplitude, clamped to -24..24;
// the mixer ramps the band towards it. 0, or -1 for a band outside 0..9.
ZEL_API int32_t zelSetEQ(int32_t band, float gain);

// An offline render of a WAV file through one line's processing: the ring read with the line
// equaliser, then speed, tempo or key processing, block by block as the mixer runs it.
struct ZelRenderJob {
  int32_t processingMode;  // 0 speed, 1 tempo, 2 key
  int32_t pitch;           // per mille, 1..2000 (speed and tempo; key mode plays at this speed too)
  int32_t keyShift;        // semitones, key mode
  int16_t eqValues[5];     // line equaliser values in tenths, as the line record holds them
  int32_t fftOverlap;      // the FftOverlap option: 0..4 for 4, 8, 16, 32, 64 hops
  // Results.
  int32_t inputRate;       // of the file read
  int64_t inputFrames;     // at 44,100 Hz, after any rate conversion
  int64_t outputFrames;    // written, at 44,100 Hz
  int32_t latencyFrames;   // vocoder delay taken off the start, so the output lines up with the input
};

// Reads `inPath` (RIFF WAVE: PCM 8/16/24/32-bit or float 32/64-bit, 1 to 8 channels; mono is
// played on both sides, beyond two channels the first two are taken), converts it to 44.1 kHz
// stereo, renders it and writes `outPath` as 32-bit float stereo at 44,100 Hz (replaced whole).
// 0 on success; -1 with a UTF-8 reason in `message` (size bytes, always terminated).
ZEL_API int32_t zelRenderFile(const char16_t* inPath, const char16_t* outPath, ZelRenderJob* job,
                              char* message, int32_t messageSize);
