#pragma once
// The key vocoder: 1,024 frames in, 1,024 out, shifted by the record's keyShift semitones.
#include <cstdint>

#include "engine/dsp/phasevocoder.h"

struct LineSlot;

namespace zel {

// Shifts beyond two octaves are meaningless and would push the ratio towards 0 or infinity.
constexpr int32_t kMaxKeyShift = 24;

class KeyVocoder final : public PhaseVocoder {
 public:
  // Works out where each analysis bin goes for this ratio (once per block, not per hop).
  explicit KeyVocoder(double ratio);
  // 2^(semitones / 12) as the double-precision 2^(1/12) raised to the shift.
  static double ratioFor(int32_t semitones);

 protected:
  double advance(VocoderState& st, int32_t hops, int32_t inHop, int32_t outHop) const override;
  void reshape(const Spectrum& in, Spectrum& out, const float* rotRe, const float* rotIm,
               float w) const override;

 private:
  double ratio_;
  int16_t target_[kVocoderBins];  // synthesis bin of each analysis bin, 0 = dropped
  int32_t bins_ = 0;              // analysis bins 1 .. bins_ - 1 are used
};

// Writes 1,024 frames of `out` from 1,024 frames of `in` (interleaved stereo) with the slot's
// key vocoder state; `overlap` is b. Returns 1,024, -1 for a torn-down record.
int32_t PhaseVocoderA(LineSlot* slot, const float* in, float* out, int32_t overlap);

}  // namespace zel
