/*
 * Fits a block of input to 1,024 output frames by giving the shared hop machinery its phase step
 * and spectrum change. PhaseVocoderB derives the hop sizes and runs the slot's state through them.
 */
#include "engine/dsp/tempovocoder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"

namespace zel {

namespace {

bool validOverlap(int32_t b) { return b == 4 || b == 8 || b == 16 || b == 32 || b == 64; }

}  // namespace

double TempoVocoder::advance(VocoderState& st, int32_t hops, int32_t inHop, int32_t outHop) const {
  // With 4 hops of 512 frames in and 256 out, the step is pi/2 x (1 - 2) = -pi/2; equal hops leave
  // the phase alone.
  const double step = 2.0 * M_PI / hops * (1.0 - static_cast<double>(inHop) / outHop);
  st.phase = std::fmod(st.phase + step, 2.0 * M_PI);
  return 1.0 + 0.133 * std::cos(st.phase + M_PI);
}

void TempoVocoder::reshape(const Spectrum& in, Spectrum& out, const float* rotRe,
                           const float* rotIm, float w) const {
  // Magnitude times w, phase moved on by k theta: a complex product, no polar round trip.
  for (int32_t k = 1; k < kVocoderBins; ++k) {
    const float xr = in.re[k] * w, xi = in.im[k] * w;
    out.re[k] = xr * rotRe[k] - xi * rotIm[k];
    out.im[k] = xr * rotIm[k] + xi * rotRe[k];
  }
}

int32_t PhaseVocoderB(LineSlot* slot, const float* in, float* out, int32_t n, int32_t overlap) {
  if (!slot || !in || !out) return 0;
  const LineRecord* rec = slot->record.load(std::memory_order_acquire);
  if (rec && ald(rec->state) == kZelLineTornDown) return -1;
  const int32_t b = validOverlap(overlap) ? overlap : 64;
  n = std::clamp(n, 0, kTempoMaxInput);
  // The remainder is dropped: n = 1,000 with b = 64 gives hops of 15, so 960 frames are reported
  // as consumed.
  const int32_t inHop = n / b;
  const int32_t outHop = kVocoderFrame / b;
  const TempoVocoder v;
  v.run(slot->tempoVocoder, in, out, b, inHop, outHop, n != kVocoderFrame);
  return b * inHop;
}

}  // namespace zel
