#pragma once
// The tempo vocoder: stretches N input frames to 1,024 output frames, pitch kept.
#include <cstdint>

#include "engine/dsp/phasevocoder.h"

struct LineSlot;

namespace zel {

class TempoVocoder final : public PhaseVocoder {
 protected:
  double advance(VocoderState& st, int32_t hops, int32_t inHop, int32_t outHop) const override;
  void reshape(const Spectrum& in, Spectrum& out, const float* rotRe, const float* rotIm,
               float w) const override;
};

// Most input frames one call takes (pitch 2,000, and the video-clock block of 2,048).
constexpr int32_t kTempoMaxInput = 2048;

// Consumes b x (N / b) frames of `in` (interleaved stereo; the mixer passes N as a multiple of b,
// at most 2,048) and writes 1,024 frames to `out`, with the slot's tempo vocoder state.
// `overlap` is b (4, 8, 16, 32 or 64). Returns the frames consumed, -1 for a torn-down record.
int32_t PhaseVocoderB(LineSlot* slot, const float* in, float* out, int32_t n, int32_t overlap);

}  // namespace zel
