#pragma once
// The mixer thread and the levels it applies: per line (volume, cue level, pan, pitch) and on the
// master output.
#include "engine/zel_types.h"

// Starts the mixer thread unless it runs, and returns once it does. The thread opens the devices
// named by the settings "Audio Device Pri" and "Audio Device Sec" ("none": no preview device; a
// name no longer present plays on the default device), at 48,000 Hz with the option Upscale48k,
// else 44,100 Hz. A primary device that cannot be opened is reported with a ZM_ERROR_TEXT notice
// and the thread ends (zelCheckAudio then gives 0). Returns 0, or -1 while an earlier mixer that
// was asked to stop has still not ended.
ZEL_API int32_t zelStartAudio(void);
// Stops the mixer thread and waits for it (about 5 s at most). Returns 0.
ZEL_API int32_t zelKillAudio(void);
// 1 while the mixer runs, else 0 (also after it stopped by itself on a failing device).
ZEL_API int32_t zelCheckAudio(void);
// Lines 0..24 the mixer is taking audio from.
ZEL_API int32_t zelCheckPlaying(void);

// Line level and cue level (the line's level on the preview device), each clamped to 1e-8..2.0;
// the mixer ramps the line towards the level while it plays, a stopped line takes it at once.
// 0; -1 for a torn-down record.
ZEL_API int32_t zelSetVolume(LineRecord* record, float volume, float cueLevel);
// Pan -100 (left) .. 100 (right), clamped. 0; -1 for a torn-down record.
ZEL_API int32_t zelSetPan(LineRecord* record, int32_t pan);
// Pitch per mille (1,000 normal), clamped to 0..2,000; the mixer ramps towards it while the line
// plays. Also takes the record's processingMode for the line. 0; -1 for a torn-down record.
ZEL_API int32_t zelSetPitch(LineRecord* record, int32_t pitch);
// Master levels left and right (the mixer ramps towards them) and the preview device's level.
// Returns 0.
ZEL_API int32_t zelSetMainVol(float left, float right, float monitor);

// --- developer tools ---

// What the mixer did since it started.
struct ZelMixerStats {
  int32_t audioState;            // 0 stopped, 1 running, -1 ended by itself
  int32_t sampleRate;            // of the output
  int32_t previewOpen;           // 1 while the preview device is open
  int32_t reserved;
  int64_t blocksMixed;
  int64_t primaryBlocks;         // blocks queued on the primary device
  int64_t previewBlocks;         // blocks queued on the preview device
  int64_t primaryUnderrunFrames; // frames the primary device played as silence
  float masterLevel[2];          // current master meter levels, left and right
  float masterHold[2];           // held peaks
};
ZEL_API int32_t zelGetMixerStats(ZelMixerStats* out);

// Puts the WAV file at `path` (any rate, converted to 44.1 kHz; up to ten minutes) straight into
// the ring of the bound, empty line `record` and starts the line playing through the mixer, with
// the record's processingMode and cue. For tools while no media player feeds the lines. 0; -1 with
// a UTF-8 reason in `message` (size bytes, always terminated).
ZEL_API int32_t zelMixWavLine(LineRecord* record, const char16_t* path, char* message,
                              int32_t messageSize);
// Takes a line that zelMixWavLine filled off the mixer and frees its ring. 0; -1 when the mixer
// did not leave the line in time (the ring is then kept).
ZEL_API int32_t zelMixReleaseLine(LineRecord* record);
