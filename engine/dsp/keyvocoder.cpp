#include "engine/dsp/keyvocoder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"

namespace zel {

double KeyVocoder::ratioFor(int32_t semitones) {
  return std::pow(std::pow(2.0, 1.0 / 12.0), static_cast<double>(semitones));
}

KeyVocoder::KeyVocoder(double ratio) : ratio_(ratio) {
  // Analysis bin j goes to bin j x S (a running sum), rounded; only the positive analysis bins
  // are read, so a downward shift never picks up the mirrored upper half of the spectrum.
  target_[0] = 0;
  double pos = 0.0;
  int32_t j = 1;
  for (; j < kVocoderBins; ++j) {
    pos += ratio_;
    if (pos >= kVocoderBins) break;
    const int32_t t = static_cast<int32_t>(pos + 0.5);
    target_[j] = static_cast<int16_t>(t < kVocoderBins ? t : 0);
  }
  bins_ = j;
}

double KeyVocoder::advance(VocoderState& st, int32_t hops, int32_t, int32_t) const {
  st.phase = std::fmod(st.phase - 2.0 * M_PI / hops * (1.0 - ratio_), 2.0 * M_PI);
  return 1.0 + 0.133 * std::cos(st.phase - M_PI);
}

void KeyVocoder::reshape(const Spectrum& in, Spectrum& out, const float* rotRe,
                         const float* rotIm, float w) const {
  for (int32_t k = 0; k < kVocoderBins; ++k) out.re[k] = out.im[k] = 0.0f;
  for (int32_t j = 1; j < bins_; ++j) {
    const int32_t t = target_[j];
    if (t == 0) continue;
    const float xr = in.re[j] * w, xi = in.im[j] * w;
    out.re[t] += xr * rotRe[j] - xi * rotIm[j];
    out.im[t] += xr * rotIm[j] + xi * rotRe[j];
  }
}

int32_t PhaseVocoderA(LineSlot* slot, const float* in, float* out, int32_t overlap) {
  if (!slot || !in || !out) return 0;
  const LineRecord* rec = slot->record.load(std::memory_order_acquire);
  if (rec && ald(rec->state) == kZelLineTornDown) return -1;
  const int32_t b = (overlap == 4 || overlap == 8 || overlap == 16 || overlap == 32) ? overlap : 64;
  const int32_t shift = rec ? std::clamp(ald(rec->keyShift), -kMaxKeyShift, kMaxKeyShift) : 0;
  const int32_t hop = kVocoderFrame / b;
  const KeyVocoder v(KeyVocoder::ratioFor(shift));
  v.run(slot->keyVocoder, in, out, b, hop, hop, shift != 0);
  return kVocoderFrame;
}

}  // namespace zel
