#include "engine/dsp/keyvocoder.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/dsp/fft.h"

namespace zel {

namespace {

using cplx = std::complex<double>;

constexpr int32_t kBins = kVocoderBins;
constexpr double kN = kVocoderFrame;
constexpr double kTwoPi = 2.0 * M_PI;
// A peak's lobe and tails are rebuilt this many bins either side of it; beyond, its tails move
// with the rest of its region.
constexpr int32_t kTailBins = 16;
// Peaks weaker than this share of the strongest (-60 dB) are left to their neighbours' regions.
constexpr float kPeakFloor = 1e-3f;
// Most peaks one hop rebuilds, the strongest; weaker ones move with their neighbours' regions.
constexpr int32_t kMaxPeaks = 48;

double wrapPhase(double a) { return a - kTwoPi * std::floor((a + M_PI) / kTwoPi); }

// The spectrum over the window of the real tone c e^(i 2 pi x n / N) + conj(c) e^(-i 2 pi x n / N)
// at bins j0..j1. A unit complex tone gives sum over n of e^(-i 2 pi (j - x) n / N) =
// C(x) (cot(pi (j - x) / N) + i) with C(x) = -sin(pi x) e^(i pi x), and C(-x) = -conj(C(x)).
// `f` is called with each bin and the value there.
template <typename F>
void toneBins(cplx c, double x, int32_t j0, int32_t j1, F&& f) {
  if (j0 > j1) return;
  const cplx cp = -std::sin(M_PI * x) * cplx(std::cos(M_PI * x), std::sin(M_PI * x));
  const cplx a = c * cp, b = -std::conj(c) * std::conj(cp);
  const double step = M_PI / kN;
  double s1 = std::sin((j0 - x) * step), c1 = std::cos((j0 - x) * step);
  double s2 = std::sin((j0 + x) * step), c2 = std::cos((j0 + x) * step);
  const double ss = std::sin(step), cs = std::cos(step);
  for (int32_t j = j0; j <= j1; ++j) {
    // At the tone's own bin (a whole-bin frequency) the sum is N.
    const cplx t1 = std::fabs(s1) < 1e-12 ? c * kN : a * cplx(c1 / s1, 1.0);
    const cplx t2 = std::fabs(s2) < 1e-12 ? std::conj(c) * kN : b * cplx(c2 / s2, 1.0);
    f(j, t1 + t2);
    const double n1 = s1 * cs + c1 * ss, n2 = s2 * cs + c2 * ss;
    c1 = c1 * cs - s1 * ss;
    c2 = c2 * cs - s2 * ss;
    s1 = n1;
    s2 = n2;
  }
}

// Unit complex tone at x, at bin j.
cplx toneAt(double x, int32_t j) {
  const double th = (j - x) * M_PI / kN, s = std::sin(th);
  if (std::fabs(s) < 1e-12) return {kN, 0.0};
  return -std::sin(M_PI * x) * cplx(std::cos(M_PI * x), std::sin(M_PI * x)) *
         cplx(std::cos(th) / s, 1.0);
}

// The complex amplitude c of a real tone c e^(i w n) + conj(c) e^(-i w n) from its value at bin
// p, where it is c K(p - w) + conj(c) K(p + w).
cplx amplitudeAt(cplx x, double w, int32_t p) {
  const cplx k1 = toneAt(w, p), k2 = toneAt(-w, p);
  const cplx a = k1 + k2, b = cplx(0.0, 1.0) * (k1 - k2);
  const double det = a.real() * b.imag() - a.imag() * b.real();
  if (std::fabs(det) < 1e-9 * std::norm(k1)) return x / k1;
  return {(x.real() * b.imag() - x.imag() * b.real()) / det,
          (a.real() * x.imag() - a.imag() * x.real()) / det};
}

struct Peak {
  int32_t bin;
  int32_t regionEnd;  // last bin of its region
  int32_t shift;      // whole bins the region moves
  cplx turn;          // e^(i rho): the region's phase turn
};

}  // namespace

double KeyVocoder::ratioFor(int32_t semitones) {
  return std::pow(std::pow(2.0, 1.0 / 12.0), static_cast<double>(semitones));
}

void KeyVocoder::shiftChannel(const Spectrum& in, Spectrum& out, float* dc, float* nyquist,
                              float (&last)[2][kBins], double (&turn)[kBins], int32_t b) const {
  float mag[kBins];
  float top = 0.0f;
  mag[0] = 0.0f;
  for (int32_t j = 1; j < kBins; ++j) {
    mag[j] = std::hypot(in.re[j], in.im[j]);
    top = std::max(top, mag[j]);
  }
  // What is left once the peaks' tones are taken off, bin by bin.
  double resRe[kBins], resIm[kBins];
  for (int32_t j = 1; j < kBins; ++j) {
    resRe[j] = in.re[j];
    resIm[j] = in.im[j];
    out.re[j] = out.im[j] = 0.0f;
  }
  float nextLastRe[kBins], nextLastIm[kBins];
  std::copy(in.re, in.re + kBins, nextLastRe);
  std::copy(in.im, in.im + kBins, nextLastIm);

  // The strongest local maxima, in the order of their bins.
  int32_t found[kBins];
  int32_t n = 0;
  const float floor = top * kPeakFloor;
  for (int32_t j = 1; j < kBins; ++j) {
    const float right = j + 1 < kBins ? mag[j + 1] : 0.0f;
    if (mag[j] > mag[j - 1] && mag[j] >= right && mag[j] > floor) found[n++] = j;
  }
  if (n > kMaxPeaks) {
    std::nth_element(found, found + kMaxPeaks, found + n,
                     [&](int32_t a, int32_t b2) { return mag[a] > mag[b2]; });
    n = kMaxPeaks;
    std::sort(found, found + n);
  }
  Peak peaks[kMaxPeaks];
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) peaks[count++] = Peak{found[i], kBins - 1, 0, cplx(1.0, 0.0)};
  // Regions meet at the weakest bin between two peaks.
  for (int32_t q = 0; q < count; ++q) {
    int32_t end = kBins - 1;
    if (q + 1 < count) {
      end = peaks[q].bin;
      for (int32_t j = peaks[q].bin; j <= peaks[q + 1].bin; ++j)
        if (mag[j] < mag[end]) end = j;
      end -= 1;
    }
    peaks[q].regionEnd = end;
  }

  double dcSum = 0.0, nySum = 0.0;
  for (int32_t q = 0; q < count; ++q) {
    const int32_t p = peaks[q].bin;
    const cplx x(in.re[p], in.im[p]);
    const cplx before(last[0][p], last[1][p]);
    // The true frequency from the phase turn since the last hop (a tone of w bins turns by
    // 2 pi w / b), kept within the peak's own bin: the lobe's top is the bin nearest the tone.
    auto frequency = [&](cplx now) {
      const double d = wrapPhase(std::arg(now * std::conj(before)) - kTwoPi * p / b);
      return std::clamp(p + d * b / kTwoPi, p - 0.5, p + 0.5);
    };
    double w = frequency(x);
    cplx c = amplitudeAt(x, w, p);
    // Once more with the tone's mirror image taken off the peak's bin: it pulls the phase of low
    // tones most.
    const cplx own = x - std::conj(c) * toneAt(-w, p);
    w = frequency(own);
    c = amplitudeAt(x, w, p);
    nextLastRe[p] = static_cast<float>(own.real());
    nextLastIm[p] = static_cast<float>(own.imag());
    if (w < 0.5) continue;  // nothing below the first bin to rebuild

    const double target = w * ratio_;
    const double move = target - w;
    const double rho = wrapPhase(turn[p] + kTwoPi * move / b);
    peaks[q].shift = static_cast<int32_t>(std::lround(move));
    peaks[q].turn = std::polar(1.0, rho);
    const cplx ct = c * peaks[q].turn;

    toneBins(c, w, std::max(1, p - kTailBins), std::min(kBins - 1, p + kTailBins),
             [&](int32_t j, cplx m) {
               resRe[j] -= m.real();
               resIm[j] -= m.imag();
             });
    const int32_t t0 = static_cast<int32_t>(std::lround(target));
    toneBins(ct, target, std::max(1, t0 - kTailBins), std::min(kBins - 1, t0 + kTailBins),
             [&](int32_t j, cplx m) {
               out.re[j] += static_cast<float>(m.real());
               out.im[j] += static_cast<float>(m.imag());
             });
    // The tone's share of the window's mean and of the top bin, so no frame loses it.
    dcSum += 2.0 * (ct * toneAt(target, 0)).real();
    nySum += 2.0 * (ct * toneAt(target, kBins)).real();
  }

  // The rest moves with its region's peak; below the first peak it stays where it is.
  int32_t j = 1;
  for (int32_t q = 0; q <= count; ++q) {
    const int32_t end = q < count ? peaks[q].regionEnd : kBins - 1;
    const Peak* owner = q < count ? &peaks[q] : (count > 0 ? &peaks[count - 1] : nullptr);
    for (; j <= end && j < kBins; ++j) {
      const int32_t shift = owner ? owner->shift : 0;
      const cplx rot = owner ? owner->turn : cplx(1.0, 0.0);
      turn[j] = std::arg(rot);
      const int32_t t = j + shift;
      if (t < 1 || t >= kBins) continue;
      const cplx v = cplx(resRe[j], resIm[j]) * rot;
      out.re[t] += static_cast<float>(v.real());
      out.im[t] += static_cast<float>(v.imag());
    }
  }
  std::copy(nextLastRe, nextLastRe + kBins, last[0]);
  std::copy(nextLastIm, nextLastIm + kBins, last[1]);
  *dc = static_cast<float>(dcSum);
  *nyquist = static_cast<float>(nySum);
}

void KeyVocoder::processHop(VocoderState& st, int32_t hops, int32_t, int32_t outHop, float* procL,
                            float* procR) const {
  alignas(16) float zr[kFftSize], zi[kFftSize];
  Spectrum inL, inR, outL, outR;
  window(st, zr, zi);
  fftPlanar(zr, zi, kFftForward);
  splitSpectra(zr, zi, inL, inR);
  float dcL, dcR, nyL, nyR;
  shiftChannel(inL, outL, &dcL, &nyL, st.lastSpectrum[0], st.turn[0], hops);
  shiftChannel(inR, outR, &dcR, &nyR, st.lastSpectrum[1], st.turn[1], hops);
  joinSpectra(outL, outR, dcL, dcR, nyL, nyR, zr, zi);
  fftPlanar(zr, zi, kFftInverse);
  // The doubled spectra and the unscaled inverse give 2 N times the frame; b frames overlap.
  overlapAdd(st, zr, zi, 1.0f / (2.0f * kFftSize * static_cast<float>(hops)), outHop, procL, procR);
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
