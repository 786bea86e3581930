#pragma once
// The key vocoder: 1,024 frames in, 1,024 out, shifted by the record's keyShift semitones.
//
// Every hop the window's spectrum is taken apart into steady tones and what lies between them.
// A tone's frequency and amplitude are read from the last eight hops' spectra over its lobe: a
// steady tone's amplitude turns by the same step from hop to hop, so two tones that share one
// lobe (a chord's fundamentals lie little more than a bin apart) come apart, where the phase of
// any one bin mixes them. Tones are read strongest first, last hop's tones near where they were,
// each from what the ones before it left, then, where two share their bins, once more with all
// the others off. A tone is rebuilt at its frequency times the ratio as the exact spectrum of a
// steady tone over the window (its lobe and tails), turned on from the turn it had last hop, so
// it keeps its level and phase in every frame of the overlap-add. What is left of the spectrum
// moves with the tone of its region by whole bins and turns with it. No high-pass or detrend is
// applied to what is rebuilt: the overlap-add then gives back the signal itself, not the signal
// less the lines taken off each frame (which beat against the hop rate into a rumble below 40 Hz).
#include <cstdint>

#include "engine/dsp/phasevocoder.h"

struct LineSlot;

namespace zel {

// Shifts beyond two octaves are meaningless and would push the ratio towards 0 or infinity.
constexpr int32_t kMaxKeyShift = 24;

class KeyVocoder final : public PhaseVocoder {
 public:
  explicit KeyVocoder(double ratio) : ratio_(ratio) {}
  // 2^(semitones / 12) as the double-precision 2^(1/12) raised to the shift.
  static double ratioFor(int32_t semitones);

 protected:
  void processHop(VocoderState& st, int32_t hops, int32_t inHop, int32_t outHop, float* procL,
                  float* procR) const override;

 private:
  // Both channels' synthesis spectra (bins 1..511) and their bin 0 and bin 512 values, from one
  // set of tones: a tone's frequency is read from both channels together, its amplitude and
  // phase from each on its own.
  void shiftChannels(const Spectrum (&in)[2], Spectrum (&out)[2], float (&dc)[2],
                     float (&nyquist)[2], const float (&past)[2][kKeyHops][2][kVocoderBins],
                     uint32_t pos, double (&turn)[kVocoderBins], int32_t* prevCount,
                     double* prevW, double* prevTurn, int32_t hops) const;

  double ratio_;
};

// Writes 1,024 frames of `out` from 1,024 frames of `in` (interleaved stereo) with the slot's
// key vocoder state; `overlap` is b. Returns 1,024, -1 for a torn-down record.
int32_t PhaseVocoderA(LineSlot* slot, const float* in, float* out, int32_t overlap);

}  // namespace zel
