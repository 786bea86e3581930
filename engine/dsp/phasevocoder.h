#pragma once
// The hop machinery both vocoders share: analysis (high-pass, detrend, forward FFT), synthesis
// (inverse FFT, detrend, scale, overlap-add), the idle pass-through and the engage and release
// cross-fades. What a vocoder does to the spectrum is its own (tempo: TempoVocoder, key:
// KeyVocoder).
#include <cstdint>

#include "engine/core/slotstate.h"

namespace zel {

constexpr int32_t kVocoderBins = 512;  // bins 1..511 carry the signal; 0 and 512.. are cleared

// Hops per 1,024 frames from the options' FftOverlap: 0 -> 4, 1 -> 8, 2 -> 16, 3 -> 32, else 64.
int32_t vocoderOverlap(int32_t fftOverlapOption);

// Bins of one channel: re[k], im[k] for k = 0..511 (only 1..511 are used).
struct Spectrum {
  float re[kVocoderBins];
  float im[kVocoderBins];
};

class PhaseVocoder {
 public:
  virtual ~PhaseVocoder() = default;

  // Runs `hops` hops: each takes inHop frames of `in` (interleaved stereo) and gives outHop
  // frames to `out`. `active` says whether the vocoder's condition holds this block (tempo:
  // N differs from 1,024; key: a shift is set). Allocates nothing.
  void run(VocoderState& st, const float* in, float* out, int32_t hops, int32_t inHop,
           int32_t outHop, bool active) const;

 protected:
  // Analysis and synthesis of one hop: adds the new frame to the accumulator and takes the
  // hop's outHop processed frames from it. This one analyses the high-passed, detrended window,
  // has reshape() make the synthesis spectrum and detrends what comes back.
  virtual void processHop(VocoderState& st, int32_t hops, int32_t inHop, int32_t outHop,
                          float* procL, float* procR) const;
  // Moves theta on by one hop, kept within -2 pi .. 2 pi, and returns the magnitude weight w.
  virtual double advance(VocoderState&, int32_t, int32_t, int32_t) const { return 1.0; }
  // Writes the synthesis spectrum of one channel from its analysis spectrum, for bins 1..511
  // (bin 0 is cleared afterwards). rot[k] = e^(i k theta), w the magnitude weight.
  virtual void reshape(const Spectrum&, Spectrum&, const float*, const float*, float) const {}

  // The window of both channels as it stands, oldest frame first.
  static void window(const VocoderState& st, float* l, float* r);
  // Both channels' spectra from one complex transform of left + i right (each doubled), and back:
  // the inverse takes bins 1..511 of each, with bin 0 and bin 512 given as real values.
  static void splitSpectra(const float* zr, const float* zi, Spectrum& l, Spectrum& r);
  static void joinSpectra(const Spectrum& l, const Spectrum& r, float dcL, float dcR, float nyL,
                          float nyR, float* zr, float* zi);
  // Adds each channel's frame times `scale` to the accumulator and takes the hop's outHop frames.
  static void overlapAdd(VocoderState& st, const float* yl, const float* yr, float scale,
                         int32_t outHop, float* procL, float* procR);
};

}  // namespace zel
