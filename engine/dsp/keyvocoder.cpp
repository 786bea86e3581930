#include "engine/dsp/keyvocoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <type_traits>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/dsp/fft.h"
#include "engine/dsp/simd4.h"

namespace zel {

namespace {

using cplx = std::complex<double>;
typedef double v2d __attribute__((vector_size(16)));
using simd::v4;

constexpr int32_t kBins = kVocoderBins;
constexpr double kN = kVocoderFrame;
constexpr double kTwoPi = 2.0 * M_PI;
// A peak's lobe and tails are rebuilt this many bins either side of it; beyond, its tails move
// with the rest of its region.
constexpr int32_t kTailBins = 16;
// Floats a tone's kernel over its lobe and tails takes, whole vectors of four.
constexpr int32_t kKernel = (2 * kTailBins + 1 + 3) / 4 * 4;
// A residual's bins and enough more, always 0, for a tone's kernel at the top bin to be added
// in whole vectors.
constexpr int32_t kPadBins = kVocoderBins - 1 - kTailBins + kKernel;
// Floats of a tone's kernel over its lobe, for the older hops: 2 kOlderBins + 1 rounded up.
constexpr int32_t kOlderKernel = 12;
// cot(i pi / N) for i = 1 .. kKernel - 1 by its series (i pi / N stays below 0.11); entry 0 is
// never read as such.
constexpr std::array<float, kKernel> cotSteps() {
  std::array<float, kKernel> v{};
  v[0] = 1.0f;
  for (int32_t i = 1; i < kKernel; ++i) {
    const double u = i * M_PI / kVocoderFrame, q = u * u;
    const double tail = 1.0 / 45.0 + q * (2.0 / 945.0 + q * (1.0 / 4725.0 + q * (2.0 / 93555.0)));
    v[i] = static_cast<float>(1.0 / u - u * (1.0 / 3.0 + q * tail));
  }
  return v;
}
constexpr std::array<float, kKernel> kCotSteps = cotSteps();
// Peaks weaker than this share of the strongest (-60 dB) are left to their neighbours' regions.
constexpr float kPeakFloor = 1e-3f;
// Most peaks one hop rebuilds, the strongest; weaker ones move with their neighbours' regions.
constexpr int32_t kMaxPeaks = kKeyTones;
// A tone hidden in a neighbour's lobe is looked for this many bins either side of it, and taken
// when what is left there reaches this share of the neighbour's bin.
constexpr int32_t kNearBins = 3;
constexpr float kHiddenShare = 0.05f;
// Rounds of reading every tone again with the others off.
constexpr int32_t kPasses = 1;
// Tones closer than this, in bins, are read again with the others off; one on its own is not.
constexpr double kSharedBins = 2.5;
// Hops of spectra a tone is read from: fewer blur two tones a bin apart back into one.
constexpr int32_t kFitHops = kKeyHops;
// Bins either side of a tone taken off the older hops' spectra: enough for reading its
// neighbours' frequencies.
constexpr int32_t kOlderBins = 4;
// Steps of the search for a tone's frequency, in bins.
constexpr double kSearchStep = 0.125;
// A tone is last hop's when their frequencies are closer than this, in bins.
constexpr double kTrackBins = 0.3;
// Bins either side of where it was that last hop's tone is looked for.
constexpr double kSeedBins = 0.25;

// A complex number held as two doubles: the library's type zeroes itself when made, which arrays
// of them made on every hop need not.
struct Pair {
  double re, im;
  Pair& operator=(cplx c) {
    re = c.real();
    im = c.imag();
    return *this;
  }
  operator cplx() const { return {re, im}; }
};

// a b without the library's care for infinities (which costs a test on every product).
inline cplx mul(cplx a, cplx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// v rounded to the nearest whole number, halves away from 0 (as lround, without the library).
inline int64_t nearest(double v) { return static_cast<int64_t>(v + std::copysign(0.5, v)); }

// a less the multiple of 2 pi that brings it within -pi .. pi.
inline double wrapPhase(double a) {
  const double k = (a + M_PI) / kTwoPi;
  double f = static_cast<double>(static_cast<int64_t>(k));
  if (f > k) f -= 1.0;  // floor for negative k
  return a - kTwoPi * f;
}

// e^(i a), to about 1e-10 (far below what float keeps, and the phases it turns are never summed
// from it): a reduced to within pi/4 of a multiple of pi/2, then short series.
inline cplx quickTurn(double a) {
  const int64_t q = nearest(a * (2.0 / M_PI));
  const double r = a - static_cast<double>(q) * (M_PI / 2.0), r2 = r * r;
  const double s = r * (1.0 - r2 * (1.0 / 6) * (1.0 - r2 * (1.0 / 20) * (1.0 - r2 * (1.0 / 42) *
                   (1.0 - r2 * (1.0 / 72) * (1.0 - r2 * (1.0 / 110))))));
  const double c = 1.0 - r2 * (1.0 / 2) * (1.0 - r2 * (1.0 / 12) * (1.0 - r2 * (1.0 / 30) *
                   (1.0 - r2 * (1.0 / 56) * (1.0 - r2 * (1.0 / 90) * (1.0 - r2 * (1.0 / 132))))));
  // Turned on by q quarter turns, from a table rather than by branches (q is anybody's guess).
  static constexpr double kQc[4] = {1.0, 0.0, -1.0, 0.0}, kQs[4] = {0.0, 1.0, 0.0, -1.0};
  const double qc = kQc[q & 3], qs = kQs[q & 3];
  return {c * qc - s * qs, s * qc + c * qs};
}

// quickTurn of two angles side by side (the same steps, lane by lane).
inline void quickTurns(double a0, double a1, cplx* t0, cplx* t1) {
  const int64_t q0 = nearest(a0 * (2.0 / M_PI)), q1 = nearest(a1 * (2.0 / M_PI));
  const v2d a = {a0, a1}, q = {static_cast<double>(q0), static_cast<double>(q1)};
  const v2d one = {1.0, 1.0};
  const v2d r = a - q * (M_PI / 2.0), r2 = r * r;
  const v2d s = r * (one - r2 * (1.0 / 6) * (one - r2 * (1.0 / 20) * (one - r2 * (1.0 / 42) *
                (one - r2 * (1.0 / 72) * (one - r2 * (1.0 / 110))))));
  const v2d c = one - r2 * (1.0 / 2) * (one - r2 * (1.0 / 12) * (one - r2 * (1.0 / 30) *
                (one - r2 * (1.0 / 56) * (one - r2 * (1.0 / 90) * (one - r2 * (1.0 / 132))))));
  static constexpr double kQc[4] = {1.0, 0.0, -1.0, 0.0}, kQs[4] = {0.0, 1.0, 0.0, -1.0};
  const v2d qc = {kQc[q0 & 3], kQc[q1 & 3]}, qs = {kQs[q0 & 3], kQs[q1 & 3]};
  const v2d re = c * qc - s * qs, im = s * qc + c * qs;
  *t0 = cplx(re[0], im[0]);
  *t1 = cplx(re[1], im[1]);
}

// e^(i 2 pi k / b) for a whole k and b dividing 64, from a table.
const std::array<cplx, 64> kRoots = [] {
  std::array<cplx, 64> t{};
  for (int32_t k = 0; k < 64; ++k) t[k] = cplx(std::cos(kTwoPi * k / 64), std::sin(kTwoPi * k / 64));
  return t;
}();
inline cplx rootOf(int32_t k, int32_t b) { return kRoots[static_cast<uint32_t>(k * (64 / b)) & 63]; }

// e^(i a) for |a| below 0.2, to about 1e-7 (a tone's turn is kept in float).
inline cplx shortTurn(double a) {
  const double q = a * a;
  return {1.0 - q * (1.0 / 2) * (1.0 - q * (1.0 / 12) * (1.0 - q * (1.0 / 30))),
          a * (1.0 - q * (1.0 / 6) * (1.0 - q * (1.0 / 20)))};
}

// The spectrum over the window of the real tone c e^(i 2 pi x n / N) + conj(c) e^(-i 2 pi x n / N)
// at bin j is c k1(j) + conj(c) k2(j). A unit complex tone gives the sum over n of
// e^(-i 2 pi (j - x) n / N) = cp (cot(pi (j - x) / N) + i) with cp = -sin(pi x) e^(i pi x), and
// its mirror k2 = -conj(cp) (cot(pi (j + x) / N) + i). With g = c cp, D = cot1 - cot2 and
// S = cot1 + cot2 (cot1 the tone's, cot2 its mirror's) the tone adds (re g D - 2 im g, im g S)
// at bin j: two rows of floats, whatever its amplitude. At a whole bin of the tone or of its
// mirror the sum there is N, not its cotangent: such a bin (one of each at most) is kept apart
// with its k1 and k2.
struct ToneKernel {
  int32_t j0, n;  // first bin, and how many (D and S are 0 past them)
  Pair cp;
  int32_t specials;
  int32_t sbin[2];
  Pair sk1[2], sk2[2];
  alignas(16) float d[kKernel], s[kKernel];
};

// The kernel of the tone at x over bins j0..j1 (j1 - j0 at most 2 kTailBins).
void makeKernel(double x, cplx cp, int32_t j0, int32_t j1, ToneKernel& k) {
  const double step = M_PI / kN;
  const int32_t n = j1 - j0 + 1;
  k.j0 = j0;
  k.n = n;
  k.cp = cp;
  k.specials = 0;
  const auto whole = static_cast<double>(nearest(x));
  // A whole-bin tone or a mirror near the top bin, where its cotangent's sum turns over: bin by
  // bin in double.
  if ((std::fabs(x - whole) < 1e-9 && whole >= j0 && whole <= j1) || j1 + x > kN - 2.0) {
    double s2 = std::sin((j0 + x) * step), c2 = std::cos((j0 + x) * step);
    const double ss = std::sin(step), cs = std::cos(step);
    for (int32_t j = j0; j <= j1; ++j) {
      const double t = (j - x) * step;
      const bool own = std::fabs(t) < 1e-12, mirror = std::fabs(s2) < 1e-12;
      const double ct1 = own ? 0.0 : 1.0 / t - t * (1.0 / 3.0 + t * t * (1.0 / 45.0));
      const double ct2 = mirror ? 0.0 : c2 / s2;
      if (own || mirror) {
        const int32_t q = k.specials++;
        k.sbin[q] = j;
        k.sk1[q] = own ? cplx(kN, 0.0) : mul(cp, cplx(ct1, 1.0));
        k.sk2[q] = mirror ? cplx(kN, 0.0) : mul(-std::conj(cp), cplx(ct2, 1.0));
        k.d[j - j0] = k.s[j - j0] = 0.0f;
      } else {
        k.d[j - j0] = static_cast<float>(ct1 - ct2);
        k.s[j - j0] = static_cast<float>(ct1 + ct2);
      }
      const double n2 = s2 * cs + c2 * ss;
      c2 = c2 * cs - s2 * ss;
      s2 = n2;
    }
    for (int32_t i = n; i < kKernel; ++i) k.d[i] = k.s[i] = 0.0f;
    return;
  }
  // Elsewhere four bins at a time in float, as they are kept: the tone's own cotangent within a
  // few dozen bins is 1/t - t/3 - t^3/45 to far below float, its mirror's is cot(a + i step)
  // from cot(a) and the table. t is the whole bins from the one nearest the tone (exact in
  // float) less the tone's fraction of a bin, so it keeps float's precision next to the tone.
  const v4 fraction = simd::splat(static_cast<float>((x - whole) * step));
  const v4 stepf = simd::splat(static_cast<float>(step));
  v4 bins = v4{0.0f, 1.0f, 2.0f, 3.0f} + static_cast<float>(j0 - whole);
  const double a = (j0 + x) * step;
  double cotA;
  if (a < 0.5) {
    // Its series, to far below float there.
    const double q = a * a;
    cotA = 1.0 / a - a * (1.0 / 3.0 + q * (1.0 / 45.0 + q * (2.0 / 945.0 + q * (1.0 / 4725.0))));
  } else {
    const cplx ea = quickTurn(a);
    cotA = ea.real() / ea.imag();
  }
  const v4 ca = simd::splat(static_cast<float>(cotA));
  const v4 third = simd::splat(1.0f / 3.0f), fortyfifth = simd::splat(1.0f / 45.0f);
  const v4 one = simd::splat(1.0f), four = simd::splat(4.0f);
  const v4 count = simd::splat(static_cast<float>(n));
  v4 lane = {0.0f, 1.0f, 2.0f, 3.0f};
  for (int32_t i = 0; i < kKernel; i += 4) {
    const v4 t = bins * stepf - fraction;
    bins += four;
    // 1/t and cot(a + i step) = (ca cs - 1) / (ca + cs) from one division.
    const v4 cs = simd::load(kCotSteps.data() + i);
    const v4 den = ca + cs, r = one / (t * den);
    const v4 c1 = den * r - t * (third + t * t * fortyfifth);
    v4 cm = (ca * cs - one) * t * r;
    if (i == 0) cm[0] = ca[0];  // cot(a) itself
    // 0 past the last bin.
    const simd::i4 keep = lane < count;
    simd::store(k.d + i, simd::masked(c1 - cm, keep));
    simd::store(k.s + i, simd::masked(c1 + cm, keep));
    lane += four;
  }
}

// -2 over kKernel floats, then 0 over as many: from minusTwos(n) on, the row of a kernel's
// constant part over its n bins.
constexpr std::array<float, 2 * kKernel> kMinusTwos = [] {
  std::array<float, 2 * kKernel> t{};
  for (int32_t i = 0; i < kKernel; ++i) t[i] = -2.0f;
  return t;
}();
inline const float* minusTwos(int32_t n) { return kMinusTwos.data() + kKernel - n; }

// Adds the tone g = c cp over Count bins from re and im, the kernel's rows d and s from there, n
// of them (past them nothing is added: d and s are 0 there). The whole bins kept apart are the
// caller's.
template <int32_t Count>
inline void addKernel(float* re, float* im, const float* d, const float* s, int32_t n, cplx g) {
  const v4 gr = simd::splat(static_cast<float>(g.real()));
  const v4 gi = simd::splat(static_cast<float>(g.imag()));
  const float* twos = minusTwos(n);
#pragma GCC unroll 16
  for (int32_t j = 0; j < Count; j += 4) {
    simd::store(re + j, simd::load(re + j) + (gr * simd::load(d + j) + gi * simd::load(twos + j)));
    simd::store(im + j, simd::load(im + j) + gi * simd::load(s + j));
  }
}

// Two tones (ga and gb) over the same Count bins in one pass.
template <int32_t Count>
inline void addKernels(float* re, float* im, const float* da, const float* sa, const float* db,
                       const float* sb, int32_t n, cplx ga, cplx gb) {
  const v4 ar = simd::splat(static_cast<float>(ga.real()));
  const v4 ai = simd::splat(static_cast<float>(ga.imag()));
  const v4 br = simd::splat(static_cast<float>(gb.real()));
  const v4 bi = simd::splat(static_cast<float>(gb.imag()));
  const v4 both = ai + bi;
  const float* twos = minusTwos(n);
#pragma GCC unroll 16
  for (int32_t j = 0; j < Count; j += 4) {
    const v4 dre = ar * simd::load(da + j) + br * simd::load(db + j) + both * simd::load(twos + j);
    simd::store(re + j, simd::load(re + j) + dre);
    simd::store(im + j, simd::load(im + j) + (ai * simd::load(sa + j) + bi * simd::load(sb + j)));
  }
}

// The whole bins kept apart, those of them from lo to hi: c k1 + conj(c) k2 there, less what
// addKernel put there (-2 im g, g = c cp).
inline void addSpecials(const ToneKernel& k, float* re, float* im, int32_t lo, int32_t hi, cplx c) {
  for (int32_t q = 0; q < k.specials; ++q) {
    const int32_t j = k.sbin[q];
    if (j < lo || j > hi) continue;
    const cplx v = mul(c, k.sk1[q]) + mul(std::conj(c), k.sk2[q]);
    const cplx g = mul(c, k.cp);
    re[j] += static_cast<float>(v.real()) + 2.0f * static_cast<float>(g.imag());
    im[j] += static_cast<float>(v.imag());
  }
}

// z^m for the hops m = 0..7 (0 beyond `hops`), in float: a tone m hops ago is its amplitude now
// times z^-m.
struct Powers {
  alignas(16) float r[kKeyHops], i[kKeyHops];
  // This point's powers from the last point's and the powers of the step between them.
  void stepFrom(const Powers& a, const Powers& d) {
    for (int32_t h = 0; h < kKeyHops; h += 4) {
      const v4 ar = simd::load(a.r + h), ai = simd::load(a.i + h);
      const v4 dr = simd::load(d.r + h), di = simd::load(d.i + h);
      simd::store(r + h, ar * dr - ai * di);
      simd::store(i + h, ar * di + ai * dr);
    }
  }
};
static_assert(kKeyHops == 8);

void powersOf(cplx z, int32_t hops, Powers& p) {
  // 1, z, z^2, z^3 in double, the next four as those times z^4.
  const cplx z2 = mul(z, z), z3 = mul(z2, z), z4 = mul(z2, z2);
  const v4 lr = {1.0f, static_cast<float>(z.real()), static_cast<float>(z2.real()),
                 static_cast<float>(z3.real())};
  const v4 li = {0.0f, static_cast<float>(z.imag()), static_cast<float>(z2.imag()),
                 static_cast<float>(z3.imag())};
  simd::store(p.r, lr);
  simd::store(p.i, li);
  if (hops > 4) {
    const v4 qr = simd::splat(static_cast<float>(z4.real()));
    const v4 qi = simd::splat(static_cast<float>(z4.imag()));
    simd::store(p.r + 4, lr * qr - li * qi);
    simd::store(p.i + 4, lr * qi + li * qr);
  } else {
    simd::store(p.r + 4, simd::splat(0.0f));
    simd::store(p.i + 4, simd::splat(0.0f));
  }
}

// What is left over bins j0..j0+4 of every hop (0 beyond `hops`, and past the top bin), gathered
// once per search: the residuals do not change while one tone's frequency is looked for. Hops
// run across each vector.
struct Block {
  int32_t j0, nb;
  simd::i4 in0, in1;  // which of the five bins are within the spectrum (the fifth in lane 0)
  alignas(16) float vr[5][kKeyHops], vi[5][kKeyHops];
  alignas(16) float sr[kKeyHops], si[kKeyHops];  // -i times the bins' sum: (im, -re)
};

void gather(const float (&resRe)[kKeyHops][kPadBins], const float (&resIm)[kKeyHops][kPadBins],
            int32_t hops, int32_t p, Block& blk) {
  blk.j0 = std::max(1, p - 2);
  blk.nb = std::min(kBins - 1, p + 2) - blk.j0 + 1;
  blk.in0 = simd::i4{0, 1, 2, 3} < blk.nb;
  blk.in1 = simd::i4{4, 5, 5, 5} < blk.nb;
  // Past the top the padding reads 0; only the lowest bins need cutting off.
  if (p < 3) {
    for (int32_t m = 0; m < kKeyHops; ++m) {
      for (int32_t j = 0; j < 5; ++j) {
        const bool in = m < hops && j < blk.nb;
        blk.vr[j][m] = in ? resRe[m][blk.j0 + j] : 0.0f;
        blk.vi[j][m] = in ? resIm[m][blk.j0 + j] : 0.0f;
      }
    }
  } else {
    // Four hops' first four bins at a time, turned from rows of bins into rows of hops.
    auto turnOver = [&](const float (&res)[kKeyHops][kPadBins], float (&v)[5][kKeyHops],
                        int32_t m0) {
      const float* r0 = res[m0] + blk.j0;
      const float* r1 = res[m0 + 1] + blk.j0;
      const float* r2 = res[m0 + 2] + blk.j0;
      const float* r3 = res[m0 + 3] + blk.j0;
      const v4 a = simd::load(r0), b2 = simd::load(r1), c = simd::load(r2), d = simd::load(r3);
      const v4 t0 = simd::shuffle<0, 4, 1, 5>(a, b2), t1 = simd::shuffle<2, 6, 3, 7>(a, b2);
      const v4 t2 = simd::shuffle<0, 4, 1, 5>(c, d), t3 = simd::shuffle<2, 6, 3, 7>(c, d);
      simd::store(v[0] + m0, simd::shuffle<0, 1, 4, 5>(t0, t2));
      simd::store(v[1] + m0, simd::shuffle<2, 3, 6, 7>(t0, t2));
      simd::store(v[2] + m0, simd::shuffle<0, 1, 4, 5>(t1, t3));
      simd::store(v[3] + m0, simd::shuffle<2, 3, 6, 7>(t1, t3));
      simd::store(v[4] + m0, v4{r0[4], r1[4], r2[4], r3[4]});
    };
    for (int32_t m0 = 0; m0 < kKeyHops; m0 += 4) {
      if (m0 < hops) {
        turnOver(resRe, blk.vr, m0);
        turnOver(resIm, blk.vi, m0);
      } else {
        for (int32_t j = 0; j < 5; ++j) {
          simd::store(blk.vr[j] + m0, simd::splat(0.0f));
          simd::store(blk.vi[j] + m0, simd::splat(0.0f));
        }
      }
    }
  }
}

// The block's bins summed, once what it holds is final.
void sumBins(Block& blk) {
  for (int32_t h = 0; h < kKeyHops; h += 4) {
    v4 sr = simd::load(blk.vi[0] + h), si = simd::load(blk.vr[0] + h);
    for (int32_t j = 1; j < 5; ++j) {
      sr += simd::load(blk.vi[j] + h);
      si += simd::load(blk.vr[j] + h);
    }
    simd::store(blk.sr + h, sr);
    simd::store(blk.si + h, -si);
  }
}

// The sums of a's lanes, b's and c's, in lanes 0, 1 and 2.
inline v4 sum4x3(v4 a, v4 b, v4 c) {
  const v4 zero = simd::splat(0.0f);
  const v4 ab = simd::shuffle<0, 4, 1, 5>(a, b) + simd::shuffle<2, 6, 3, 7>(a, b);
  const v4 c0 = simd::shuffle<0, 4, 1, 5>(c, zero) + simd::shuffle<2, 6, 3, 7>(c, zero);
  return simd::shuffle<0, 1, 4, 5>(ab, c0) + simd::shuffle<2, 3, 6, 7>(ab, c0);
}

// Closer than this to a whole bin a tone is read as on it (1e-12 of pi / N, in bins).
constexpr double kWholeBin = 1e-12 * kN / M_PI;

// What is left near the block's bins summed against a tone at w (over its five bins and all the
// hops): S, and the kernel's energy d it was summed against. The tone explains |S|^2 / d of it.
struct Reading {
  double sr, si, d;
  bool whole;
};

// Both channels' blocks (the same bins) read against the tone at w: the kernel is worked out
// once. zp holds the powers of z = e^(i 2 pi w / b). Inlined: a search reads several points at
// once. A grid that cannot meet a whole bin reads without looking for one (MayBeWhole false).
struct Readings {
  Reading ch[2];
  // |S|^2 of both channels together: the energy the tone explains is this over d.
  double energy() const {
    return ch[0].sr * ch[0].sr + ch[0].si * ch[0].si + (ch[1].sr * ch[1].sr + ch[1].si * ch[1].si);
  }
  double d() const { return ch[0].d; }
};

template <bool MayBeWhole = true>
inline __attribute__((always_inline)) Readings readAt(const Block (&blks)[2], double w,
                                                      const Powers& zp, int32_t hops) {
  const Block& blk0 = blks[0];
  const int32_t j0 = blk0.j0, nb = blk0.nb;
  const auto whole = static_cast<int32_t>(w + 0.5);
  // At a whole bin (there the kernel is N at that bin and 0 elsewhere) the share explained is
  // what is left there, turned back hop by hop.
  const bool isWhole = MayBeWhole && std::fabs(w - whole) < kWholeBin && whole >= j0 &&
                       whole < j0 + nb;
  v4 sq;
  float a[5];
  if (isWhole) {
    sq = v4{1.0f, 0.0f, 0.0f, 0.0f};
  } else {
    // The kernel is -sin(pi w) e^(i pi w) (cot + i); its common factor cancels from the share
    // explained, so only cot - i is summed (conjugated kernel), and (cot - i) v = cot v + (im v,
    // -re v) takes the bins' sum once. cot t is 1/t - t/3 to far below float so near the tone.
    const v2d w2 = {w, w}, s2 = {M_PI / kN, M_PI / kN};
    const double b0 = j0;
    const v2d u01 = (v2d{b0, b0 + 1.0} - w2) * s2, u23 = (v2d{b0 + 2.0, b0 + 3.0} - w2) * s2;
    const v4 third = simd::splat(1.0f / 3.0f), one = simd::splat(1.0f);
    const v4 t0 = {static_cast<float>(u01[0]), static_cast<float>(u01[1]),
                   static_cast<float>(u23[0]), static_cast<float>(u23[1])};
    const v4 t1 = {static_cast<float>((b0 + 4.0 - w) * (M_PI / kN)), 1.0f, 1.0f, 1.0f};
    const v4 a0 = one / t0 - t0 * third, a1 = one / t1 - t1 * third;
    a[0] = a0[0], a[1] = a0[1], a[2] = a0[2], a[3] = a0[3], a[4] = a1[0];
    // The kernel's energy over the block's bins (its fifth in lane 0 of the second).
    sq = simd::masked(a0 * a0 + one, blk0.in0) + simd::masked(a1 * a1 + one, blk0.in1);
  }
  const v4 zr0 = simd::load(zp.r), zr1 = simd::load(zp.r + 4);
  const v4 zi0 = simd::load(zp.i), zi1 = simd::load(zp.i + 4);
  Readings out;
#pragma GCC unroll 2
  for (int32_t c = 0; c < 2; ++c) {
    const Block& blk = blks[c];
    v4 gr0, gr1, gi0, gi1;
    if (isWhole) {
      const int32_t j = whole - j0;
      gr0 = simd::load(blk.vr[j]), gr1 = simd::load(blk.vr[j] + 4);
      gi0 = simd::load(blk.vi[j]), gi1 = simd::load(blk.vi[j] + 4);
    } else {
      gr0 = simd::load(blk.sr), gr1 = simd::load(blk.sr + 4);
      gi0 = simd::load(blk.si), gi1 = simd::load(blk.si + 4);
#pragma GCC unroll 5
      for (int32_t j = 0; j < 5; ++j) {
        const v4 aj = simd::splat(a[j]);
        gr0 += aj * simd::load(blk.vr[j]);
        gr1 += aj * simd::load(blk.vr[j] + 4);
        gi0 += aj * simd::load(blk.vi[j]);
        gi1 += aj * simd::load(blk.vi[j] + 4);
      }
    }
    // S = sum over the hops of z^m g_m.
    const v4 sums = sum4x3(gr0 * zr0 - gi0 * zi0 + (gr1 * zr1 - gi1 * zi1),
                          gr0 * zi0 + gi0 * zr0 + (gr1 * zi1 + gi1 * zr1), sq);
    out.ch[c] = Reading{sums[0], sums[1], static_cast<double>(sums[2]) * hops, isWhole};
  }
  return out;
}

// The tone's amplitude from its reading; z = e^(i 2 pi w / b).
cplx amplitudeOf(const Reading& r, cplx z, int32_t hops, int32_t b) {
  if (r.whole) return cplx(r.sr, r.si) / (kN * hops);
  // e^(i pi w) = z^(b / 2) by squaring (b is a power of two); S was summed against
  // conj(k) / conj(cp): c = S conj(cp) / (|cp|^2 d).
  double er = z.real(), ei = z.imag();
  for (int32_t q = b / 2; q > 1; q /= 2) {
    const double nr = er * er - ei * ei;
    ei = 2.0 * er * ei;
    er = nr;
  }
  const cplx cp(-ei * er, -ei * ei);
  const double n2 = std::norm(cp);
  if (!(n2 > 0.0)) return cplx(0.0);
  const double s = 1.0 / (r.d * n2);
  return mul(cplx(r.sr * s, r.si * s), std::conj(cp));
}

// Tone q at frequency w as a whole number that sorts as w does (a positive double's bits order
// as it does), its last six bits given way to q (fewer than 64 tones).
inline uint64_t frequencyKey(double w, int32_t q) {
  static_assert(kMaxPeaks <= 64);
  uint64_t bits;
  std::memcpy(&bits, &w, sizeof bits);
  return (bits & ~uint64_t{63}) | static_cast<uint64_t>(q);
}

struct Peak {
  int32_t bin;
  int32_t regionEnd;  // last bin of its region
  int32_t shift;      // whole bins the region moves
  cplx turn;          // e^(i rho): the region's phase turn
  double rho;         // the turn itself
};

}  // namespace

double KeyVocoder::ratioFor(int32_t semitones) {
  return std::pow(std::pow(2.0, 1.0 / 12.0), static_cast<double>(semitones));
}

void KeyVocoder::shiftChannels(const Spectrum (&in)[2], Spectrum (&out)[2], float (&dc)[2],
                               float (&nyquist)[2], const float (&past)[2][kKeyHops][2][kBins],
                               uint32_t pos, double (&turn)[kBins], int32_t* prevCount,
                               double* prevW, double* prevTurn, int32_t b) const {
  // Each bin's power in both channels together (magnitude squared: compared, it orders as the
  // magnitude does), 0 at bin 0 and past the top bin. A mono signal's is its one channel's
  // doubled exactly, so it makes every choice as one channel alone would.
  alignas(16) float mag[kBins + 4];
  v4 top4 = simd::splat(0.0f);
  for (int32_t j = 0; j < kBins; j += 4) {
    const v4 re = simd::load(in[0].re + j), im = simd::load(in[0].im + j);
    const v4 re1 = simd::load(in[1].re + j), im1 = simd::load(in[1].im + j);
    v4 pw = (re * re + im * im) + (re1 * re1 + im1 * im1);
    if (j == 0) pw[0] = 0.0f;  // bin 0 carries nothing (and is not set)
    simd::store(mag + j, pw);
    top4 = simd::max(top4, pw);
  }
  simd::store(mag + kBins, simd::splat(0.0f));
  // The strongest bin's power per channel (half both channels'), exact for a mono signal.
  const float top =
      std::sqrt(0.5f * std::max(std::max(top4[0], top4[1]), std::max(top4[2], top4[3])));
  // What is left of the last `hops` spectra (0 this hop's) once the tones found so far are taken
  // off. A steady tone's amplitude turns by z = e^(i 2 pi w / b) from hop to hop, so over several
  // hops two tones less than a bin or two apart, which share one lobe, come apart.
  const int32_t hops = std::min(b, kFitHops);
  // Four bins past the top, kept 0, so a tone's bins are read four at a time without a test.
  // Each channel keeps its own; the tones' frequencies are shared.
  alignas(16) float resRe[2][kKeyHops][kPadBins], resIm[2][kKeyHops][kPadBins];
  for (int32_t ch = 0; ch < 2; ++ch) {
    for (int32_t m = 0; m < hops; ++m) {
      const uint32_t k = (pos - static_cast<uint32_t>(m)) % kKeyHops;
      std::copy(past[ch][k][0], past[ch][k][0] + kBins, resRe[ch][m]);
      std::copy(past[ch][k][1], past[ch][k][1] + kBins, resIm[ch][m]);
      std::fill(resRe[ch][m] + kBins, resRe[ch][m] + kPadBins, 0.0f);
      std::fill(resIm[ch][m] + kBins, resIm[ch][m] + kPadBins, 0.0f);
    }
  }

  // Adds `sign` times the real tone w, of amplitude c now (c z^-m m hops ago), to every residual
  // over its lobe and tails; the older hops, which only serve to read frequencies, over its lobe.
  // z = e^(i 2 pi w / b) comes with w from the search.
  // A tone's kernel over its bins, and over its lobe for the older hops; kept for when the tone
  // is put back to be read again.
  struct Kernel {
    ToneKernel k;
    int32_t o0, on;
    alignas(16) float od[kOlderKernel], os[kOlderKernel];
    Powers zp;  // of the tone's z, from its search
  };
  auto kernelOf = [&](double w, cplx z, const Powers& zp, int32_t p, Kernel& k) {
    k.zp = zp;
    const int32_t j0 = std::max(1, p - kTailBins), j1 = std::min(kBins - 1, p + kTailBins);
    const int32_t o0 = std::max(1, p - kOlderBins), o1 = std::min(kBins - 1, p + kOlderBins);
    // e^(i pi w) = z^(b / 2), by squaring.
    double er = z.real(), ei = z.imag();
    for (int32_t q = b / 2; q > 1; q /= 2) {
      const double nr = er * er - ei * ei;
      ei = 2.0 * er * ei;
      er = nr;
    }
    makeKernel(w, cplx(-ei * er, -ei * ei), j0, j1, k.k);
    k.o0 = o0;
    k.on = o1 - o0 + 1;
    const int32_t ko = o0 - j0;
    if (k.on == 2 * kOlderBins + 1) {
      // Away from the ends: two whole vectors and the lobe's last bin.
      simd::store(k.od, simd::load(k.k.d + ko));
      simd::store(k.od + 4, simd::load(k.k.d + ko + 4));
      simd::store(k.od + 8, v4{k.k.d[ko + 8], 0.0f, 0.0f, 0.0f});
      simd::store(k.os, simd::load(k.k.s + ko));
      simd::store(k.os + 4, simd::load(k.k.s + ko + 4));
      simd::store(k.os + 8, v4{k.k.s[ko + 8], 0.0f, 0.0f, 0.0f});
    } else {
      for (int32_t i = 0; i < kOlderKernel; ++i) {
        k.od[i] = i < k.on ? k.k.d[ko + i] : 0.0f;
        k.os[i] = i < k.on ? k.k.s[ko + i] : 0.0f;
      }
    }
  };
  // Adds `sign` times the tone of amplitude c now (c z^-m m hops ago) to every residual over its
  // lobe and tails; the older hops, which only serve to read frequencies, over its lobe.
  // g z^-m for the hops, side by side in float (rather than turned hop by hop), from the powers
  // of z.
  auto turnedBack = [&](cplx g, const Powers& zp, float (&gr)[kKeyHops], float (&gi)[kKeyHops]) {
    const v4 r = simd::splat(static_cast<float>(g.real()));
    const v4 i = simd::splat(static_cast<float>(g.imag()));
    for (int32_t h = 0; h < kKeyHops; h += 4) {
      const v4 pr = simd::load(zp.r + h), pi = simd::load(zp.i + h);
      simd::store(gr + h, pr * r + pi * i);
      simd::store(gi + h, pr * i - pi * r);
    }
  };
  auto applyTone = [&](const Kernel& k, const cplx (&cs)[2], cplx z, double sign) {
    const ToneKernel& t = k.k;
    for (int32_t ch = 0; ch < 2; ++ch) {
      auto& rr = resRe[ch];
      auto& ri = resIm[ch];
      cplx f = cs[ch] * sign;
      const cplx g = mul(f, t.cp);
      addKernel<kKernel>(rr[0] + t.j0, ri[0] + t.j0, t.d, t.s, t.n, g);
      addSpecials(t, rr[0], ri[0], t.j0, t.j0 + t.n - 1, f);
      alignas(16) float gr[kKeyHops], gi[kKeyHops];
      turnedBack(g, k.zp, gr, gi);
      for (int32_t m = 1; m < hops; ++m)
        addKernel<kOlderKernel>(rr[m] + k.o0, ri[m] + k.o0, k.od, k.os, k.on, cplx(gr[m], gi[m]));
      if (t.specials) {
        for (int32_t m = 1; m < hops; ++m) {
          f = mul(f, std::conj(z));
          addSpecials(t, rr[m], ri[m], k.o0, k.o0 + k.on - 1, f);
        }
      }
    }
  };
  // What applyTone would add to the residuals at the block's bins, added to the block alone.
  auto putBack = [&](Block& blk, const Kernel& k, cplx c, cplx z) {
    const ToneKernel& t = k.k;
    const cplx g = mul(c, t.cp);
    // g z^-m for the hops.
    const v4 gr = simd::splat(static_cast<float>(g.real()));
    const v4 gi = simd::splat(static_cast<float>(g.imag()));
    v4 hr[2], hi[2];
    for (int32_t h = 0; h < 2; ++h) {
      const v4 tr = simd::load(k.zp.r + 4 * h), ti = simd::load(k.zp.i + 4 * h);
      hr[h] = tr * gr + ti * gi;
      hi[h] = tr * gi - ti * gr;
    }
    for (int32_t jj = 0; jj < blk.nb; ++jj) {
      const int32_t ki = blk.j0 + jj - t.j0;
      const v4 dv = simd::splat(t.d[ki]), sv = simd::splat(t.s[ki]);
      for (int32_t h = 0; h < 2; ++h) {
        float* vr = blk.vr[jj] + 4 * h;
        float* vi = blk.vi[jj] + 4 * h;
        simd::store(vr, simd::load(vr) + (hr[h] * dv - (hi[h] + hi[h])));
        simd::store(vi, simd::load(vi) + hi[h] * sv);
      }
    }
    for (int32_t q = 0; q < t.specials; ++q) {
      const int32_t jj = t.sbin[q] - blk.j0;
      if (jj < 0 || jj >= blk.nb) continue;
      cplx f = c;
      for (int32_t m = 0; m < hops; ++m, f = mul(f, std::conj(z))) {
        const cplx v = mul(f, t.sk1[q]) + mul(std::conj(f), t.sk2[q]);
        // addKernel's share there was -2 im g.
        blk.vr[jj][m] += static_cast<float>(v.real()) + (hi[m / 4][m % 4] + hi[m / 4][m % 4]);
        blk.vi[jj][m] += static_cast<float>(v.imag());
      }
    }
  };
  // Takes the tone `was` (amplitude ca, turn za) out of the residuals and puts `now` (cb, zb) in,
  // both over the same bins, in one pass.
  auto swapTone = [&](int32_t ch, const Kernel& was, cplx ca, cplx za, const Kernel& now, cplx cb,
                      cplx zb) {
    auto& rr = resRe[ch];
    auto& ri = resIm[ch];
    const ToneKernel &ta = was.k, &tb = now.k;
    const cplx ga = mul(ca, ta.cp), gb = mul(cb, tb.cp);
    addKernels<kKernel>(rr[0] + ta.j0, ri[0] + ta.j0, ta.d, ta.s, tb.d, tb.s, ta.n, ga, gb);
    alignas(16) float ar[kKeyHops], ai[kKeyHops], br[kKeyHops], bi[kKeyHops];
    turnedBack(ga, was.zp, ar, ai);
    turnedBack(gb, now.zp, br, bi);
    for (int32_t m = 1; m < hops; ++m)
      addKernels<kOlderKernel>(rr[m] + was.o0, ri[m] + was.o0, was.od, was.os, now.od, now.os,
                               was.on, cplx(ar[m], ai[m]), cplx(br[m], bi[m]));
    if (ta.specials || tb.specials) {
      cplx fa = ca, fb = cb;
      for (int32_t m = 0; m < hops; ++m) {
        const int32_t lo = m ? was.o0 : ta.j0, hi = m ? was.o0 + was.on - 1 : ta.j0 + ta.n - 1;
        addSpecials(ta, rr[m], ri[m], lo, hi, fa);
        addSpecials(tb, rr[m], ri[m], lo, hi, fb);
        fa = mul(fa, std::conj(za));
        fb = mul(fb, std::conj(zb));
      }
    }
  };
  // Each tone's kernel, and one spare to read a tone again into (then swapped with its old one).
  Kernel pool[kMaxPeaks + 1];
  Kernel* kernels[kMaxPeaks];
  for (int32_t q = 0; q < kMaxPeaks; ++q) kernels[q] = &pool[q];
  Kernel* spare = &pool[kMaxPeaks];
  // The turn of each search step (a quarter, an eighth and a sixteenth of a bin) from one hop
  // to the next, and its powers for the hops, forwards and back.
  cplx stepTurn[3];
  Powers stepPow[3], stepBack[3];
  // d^k for the points of a search grid (24 at most).
  Pair stepPowers[3][24];
  for (int32_t k = 0; k < 3; ++k) {
    stepTurn[k] = quickTurn(kTwoPi * (2 * kSearchStep / (1 << k)) / b);
    powersOf(stepTurn[k], hops, stepPow[k]);
    powersOf(std::conj(stepTurn[k]), hops, stepBack[k]);
    cplx t(1.0, 0.0);
    for (int32_t i = 0; i < 24; ++i, t = mul(t, stepTurn[k])) stepPowers[k][i] = t;
  }
  // The tone near bin p that explains most: a coarse search from lo to hi in steps of a quarter
  // bin halved `level` times, then a parabola through the best step and its neighbours. zlo is
  // e^(i 2 pi lo / b).
  // With `back`, that tone (amplitude cb, turn zb) is read as though it were still in the residuals.
  // c gets each channel's amplitude; the frequency explains most of both channels together.
  auto fit = [&](int32_t p, double lo, double hi, int32_t level, cplx zlo, double* w, cplx (&c)[2],
                 cplx* z, Powers* zpow, const Kernel* back = nullptr, const cplx* cb = nullptr,
                 cplx zb = {}) {
    const double step = 2 * kSearchStep / (1 << level);
    if (lo < 0.5) {
      lo = 0.5;
      zlo = quickTurn(kTwoPi * lo / b);
    }
    hi = std::min(hi, kBins - 1.0);
    Block blk[2];
    for (int32_t ch = 0; ch < 2; ++ch) {
      gather(resRe[ch], resIm[ch], hops, p, blk[ch]);
      if (back) putBack(blk[ch], *back, cb[ch], zb);
      sumBins(blk[ch]);
    }
    constexpr int32_t kMaxPoints = 24;
    Readings rd[kMaxPoints];
    Powers zp[kMaxPoints];
    // The grid; at least lo itself, should lo and hi meet. z steps by a fixed turn from one point
    // to the next, and so do its powers.
    int32_t np = 0;
    powersOf(zlo, hops, zp[0]);
    // Only a grid whose start is a whole number of steps can meet a whole bin.
    const double steps = lo / step;
    const bool mayBeWhole = std::fabs(steps - static_cast<double>(nearest(steps))) < 1e-6;
    auto grid = [&](auto whole) {
      double x = lo;
      do {
        if (np > 0) zp[np].stepFrom(zp[np - 1], stepPow[level]);
        rd[np] = readAt<decltype(whole)::value>(blk, x, zp[np], hops);
        ++np;
        x += step;
      } while (x <= hi + 1e-9 && np < kMaxPoints);
    };
    if (mayBeWhole) grid(std::true_type{});
    else grid(std::false_type{});
    // The best point, comparing |S|^2 / d without dividing.
    int32_t bi = 0;
    double bestN = rd[0].energy(), bestD = rd[0].d();
    for (int32_t k = 1; k < np; ++k) {
      const double nk = rd[k].energy(), dk = rd[k].d();
      const bool better = nk * bestD > bestN * dk;
      bi = better ? k : bi;
      bestN = better ? nk : bestN;
      bestD = better ? dk : bestD;
    }
    const double bw = lo + bi * step;
    Powers side;
    // Its neighbours (past the grid's ends read on purpose), the three shares from one division.
    const Readings rl = bi > 0 ? rd[bi - 1] : (side.stepFrom(zp[bi], stepBack[level]),
                                               readAt(blk, bw - step, side, hops));
    const Readings rr = bi + 1 < np ? rd[bi + 1] : (side.stepFrom(zp[bi], stepPow[level]),
                                                    readAt(blk, bw + step, side, hops));
    const double nl = rl.energy(), nr = rr.energy();
    const double dl = rl.d(), dr = rr.d();
    const double inv = 1.0 / (dl * bestD * dr);
    const double el = nl * bestD * dr * inv, em = bestN * dl * dr * inv;
    const double er = nr * dl * bestD * inv;
    const double den = el - 2.0 * em + er;
    double off = 0.0;
    if (den < 0.0) off = std::clamp(0.5 * (el - er) / den, -0.5, 0.5) * step;
    *w = bw + off;
    *z = mul(mul(zlo, stepPowers[level][bi]), shortTurn(kTwoPi * off / b));
    powersOf(*z, hops, *zpow);
    const Readings at = readAt(blk, *w, *zpow, hops);
    for (int32_t ch = 0; ch < 2; ++ch) c[ch] = amplitudeOf(at.ch[ch], *z, hops, b);
  };

  // Tones one at a time, the strongest first, each read from what the stronger ones left: a close
  // neighbour's lobe is off the spectrum before its own frequency is read. First the local
  // maxima of the spectrum, then maxima of what is left next to a tone (two tones less than two
  // bins apart often show as one maximum).
  struct Tone {
    int32_t bin;
    double w;
    cplx c[2];  // each channel's amplitude
    cplx z;     // e^(i 2 pi w / b)
  };
  Tone tones[kMaxPeaks];
  int32_t n = 0;
  const float floor = top * kPeakFloor;
  // Both channels' power against it: twice one channel's floor.
  const float floor2 = 2.0f * (floor * floor);
  // The maxima, four bins at a time, then listed without branches: which bins they are is
  // anybody's guess.
  alignas(16) int32_t isPeak[kBins + 3];
  const v4 floor4 = simd::splat(floor2);
  for (int32_t j = 1; j < kBins; j += 4) {
    const v4 here = simd::load(mag + j);
    simd::storeMask(isPeak + j, (here > simd::load(mag + j - 1)) & (here >= simd::load(mag + j + 1)) &
                                    (here > floor4));
  }
  int32_t found[kBins];
  int32_t m = 0;
  for (int32_t j = 1; j < kBins; ++j) {
    found[m] = j;
    m -= isPeak[j];  // -1 where it is one
  }
  bool taken[kBins] = {};
  // The square of what is left at bin j: compared, it orders as the magnitude does.
  auto left2 = [&](int32_t j) {
    return (resRe[0][0][j] * resRe[0][0][j] + resIm[0][0][j] * resIm[0][0][j]) +
           (resRe[1][0][j] * resRe[1][0][j] + resIm[1][0][j] * resIm[1][0][j]);
  };
  auto keepTone = [&](int32_t p, double w, const cplx (&c)[2], cplx z, const Powers& zp) {
    kernelOf(w, z, zp, p, *kernels[n]);
    applyTone(*kernels[n], c, z, -1.0);
    taken[p] = true;
    tones[n++] = Tone{p, w, {c[0], c[1]}, z};
  };
  auto addTone = [&](int32_t p) {
    double w;
    cplx c[2], z;
    Powers zp;
    fit(p, p - 1.0, p + 1.0, 0, rootOf(p - 1, b), &w, c, &z, &zp);
    keepTone(p, w, c, z, zp);
  };
  // Last hop's tones first, each looked for near where it was: a steady tone stays one tone, where
  // a lobe shared with a neighbour may not show it as a maximum of its own this hop.
  {
    // Strongest first (in the order the library's sort gives, ties included: which of two tones
    // in one bin goes first decides which one keeps it).
    int32_t seeds[kMaxPeaks], seedBin[kMaxPeaks];
    float power[kMaxPeaks];
    alignas(16) float listed[kMaxPeaks + 4];  // the seeds' powers in list order, -1 past them
    int32_t k = 0;
    for (int32_t i = 0; i < *prevCount; ++i) {
      if (prevW[i] < 0.5) continue;
      seedBin[i] = std::clamp(static_cast<int32_t>(nearest(prevW[i])), 1, kBins - 1);
      power[i] = mag[seedBin[i]];
      listed[k] = power[i];
      seeds[k++] = i;
    }
    // Each one's place is how many are stronger, counted four at a time without branches; only
    // when two are equal is the order the library's sort's to give.
    for (int32_t i = k; i < k + 4; ++i) listed[i] = -1.0f;
    int32_t placed[kMaxPeaks];
    bool tie = false;
    for (int32_t a = 0; a < k; ++a) {
      const v4 pa = simd::splat(listed[a]);
      simd::i4 stronger = {0, 0, 0, 0}, equal = {0, 0, 0, 0};
      for (int32_t o = 0; o < k; o += 4) {
        const v4 po = simd::load(listed + o);
        stronger -= po > pa;
        equal -= po == pa;
      }
      placed[a] = stronger[0] + stronger[1] + stronger[2] + stronger[3];
      tie = tie || equal[0] + equal[1] + equal[2] + equal[3] > 1;
    }
    if (tie) {
      std::sort(seeds, seeds + k, [&](int32_t a, int32_t b2) { return power[a] > power[b2]; });
    } else {
      int32_t inOrder[kMaxPeaks];
      for (int32_t a = 0; a < k; ++a) inOrder[placed[a]] = seeds[a];
      std::copy(inOrder, inOrder + k, seeds);
    }
    // Where each one's search starts, e^(i 2 pi lo / b), all at once: they depend on nothing
    // this hop finds.
    cplx from[kMaxPeaks];
    for (int32_t i = 0; i < k; i += 2) {
      const int32_t j = i + 1 < k ? i + 1 : i;
      quickTurns(kTwoPi * (prevW[seeds[i]] - kSeedBins) / b,
                 kTwoPi * (prevW[seeds[j]] - kSeedBins) / b, &from[i], &from[j]);
    }
    for (int32_t i = 0; i < k && n < kMaxPeaks; ++i) {
      const int32_t seed = seeds[i];
      const double was = prevW[seed];
      const int32_t p = seedBin[seed];
      if (taken[p] || left2(p) <= floor2) continue;
      double w;
      cplx c[2], z;
      Powers zp;
      fit(p, was - kSeedBins, was + kSeedBins, 1, from[i], &w, c, &z, &zp);
      if ((std::norm(c[0]) + std::norm(c[1])) * kN * kN < 2.0 * (static_cast<double>(floor) * floor))
        continue;  // gone
      keepTone(p, w, c, z, zp);
    }
  }
  if (n < kMaxPeaks) {
    // The maxima last hop's tones left, strongest first: each the greatest of what remains,
    // found without branches (few are needed), as whole numbers with the power's bits above
    // and the bin below.
    uint64_t open[kBins];
    int32_t count = 0;
    for (int32_t i = 0; i < m; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &mag[found[i]], sizeof bits);
      open[count] = static_cast<uint64_t>(bits) << 32 | static_cast<uint32_t>(found[i]);
      count += !taken[found[i]];
    }
    while (count > 0 && n < kMaxPeaks) {
      int32_t at = 0;
      for (int32_t i = 1; i < count; ++i) at = open[i] > open[at] ? i : at;
      const auto p = static_cast<int32_t>(open[at] & 0xffffffffu);
      open[at] = open[--count];
      if (!taken[p] && left2(p) > floor2) addTone(p);
    }
  }
  // Then what is left next to each tone, and every tone that shares its bins read again with all
  // the others off (the weaker ones' lobes pulled the first readings of the stronger).
  for (int32_t pass = 0; pass < kPasses; ++pass) {
    const int32_t had = n;
    for (int32_t i = 0; i < had && n < kMaxPeaks; ++i) {
      const int32_t p = tones[i].bin;
      int32_t best = 0;
      double bestLeft = kHiddenShare * kHiddenShare * static_cast<double>(mag[p]);
      for (int32_t j = std::max(1, p - kNearBins); j <= std::min(kBins - 1, p + kNearBins); ++j) {
        const float l = left2(j);
        if (!taken[j] && l > bestLeft && l > left2(std::max(1, j - 1)) &&
            l >= left2(std::min(kBins - 1, j + 1)))
          best = j, bestLeft = l;
      }
      if (best) addTone(best);
    }
    // The tones in order of frequency as they stand before this round. Reading a tone again
    // moves it by less than kMoveBins (within its grid and half a step), so the tones within
    // reach of one are among its neighbours in that order within reach plus twice kMoveBins.
    constexpr double kMoveBins = 2 * kSearchStep;
    double ws[kMaxPeaks], sortedW[kMaxPeaks];
    int32_t byW[kMaxPeaks], placeOf[kMaxPeaks];
    {
      uint64_t order[kMaxPeaks];
      for (int32_t q = 0; q < n; ++q) {
        ws[q] = tones[q].w;
        order[q] = frequencyKey(ws[q], q);
      }
      std::sort(order, order + n);
      for (int32_t k = 0; k < n; ++k) {
        byW[k] = static_cast<int32_t>(order[k] & 63);
        placeOf[byW[k]] = k;
        sortedW[k] = ws[byW[k]];
      }
    }
    const double reach2 = kSharedBins * kSharedBins;
    const double wider = kSharedBins + 2 * kMoveBins;
    for (int32_t q = 0; q < n; ++q) {
      Tone& t = tones[q];
      // Only a tone with another in the bins it is read from was pulled by it. ws[q] is still
      // where the tone was sorted (it is read below); the others may have moved.
      bool near = false;
      for (int32_t k = placeOf[q] - 1; !near && k >= 0 && ws[q] - sortedW[k] < wider; --k) {
        const double d = ws[byW[k]] - ws[q];
        near = d * d < reach2;
      }
      for (int32_t k = placeOf[q] + 1; !near && k < n && sortedW[k] - ws[q] < wider; ++k) {
        const double d = ws[byW[k]] - ws[q];
        near = d * d < reach2;
      }
      if (!near) continue;
      // Read with itself put back, then swapped for what was read.
      const cplx c0[2] = {t.c[0], t.c[1]}, z0 = t.z;
      Powers zp;
      fit(t.bin, t.w - kSearchStep, t.w + kSearchStep, 2, mul(t.z, std::conj(stepTurn[1])), &t.w,
          t.c, &t.z, &zp, kernels[q], c0, z0);
      ws[q] = t.w;
      kernelOf(t.w, t.z, zp, t.bin, *spare);
      for (int32_t ch = 0; ch < 2; ++ch) swapTone(ch, *kernels[q], c0[ch], z0, *spare, -t.c[ch], t.z);
      std::swap(kernels[q], spare);
    }
  }
  for (int32_t q = 0; q < n; ++q)
    tones[q].bin = std::clamp(static_cast<int32_t>(nearest(tones[q].w)), 1, kBins - 1);
  // In order of frequency: sorted as whole numbers, then moved once.
  {
    uint64_t order[kMaxPeaks];
    for (int32_t q = 0; q < n; ++q) order[q] = frequencyKey(tones[q].w, q);
    std::sort(order, order + n);
    Tone sorted[kMaxPeaks];
    for (int32_t q = 0; q < n; ++q) sorted[q] = tones[order[q] & 63];
    std::copy(sorted, sorted + n, tones);
  }

  Peak peaks[kMaxPeaks];
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i)
    peaks[count++] = Peak{tones[i].bin, kBins - 1, 0, cplx(1.0, 0.0), 0.0};
  // Regions meet at the weakest bin between two peaks.
  for (int32_t q = 0; q < count; ++q) {
    int32_t end = kBins - 1;
    if (q + 1 < count) {
      end = peaks[q].bin;
      float least = mag[end];
      for (int32_t j = peaks[q].bin; j <= peaks[q + 1].bin; ++j) {
        const bool less = mag[j] < least;
        end = less ? j : end;
        least = less ? mag[j] : least;
      }
      end -= 1;
    }
    peaks[q].regionEnd = end;
  }

  // The synthesis spectrum, with room past the top bin for whole vectors of a kernel.
  alignas(16) float synRe[2][kBins + kKernel] = {}, synIm[2][kBins + kKernel] = {};
  double dcSum[2] = {}, nySum[2] = {};
  double nextW[kMaxPeaks], nextTurn[kMaxPeaks];
  // First each tone's turn, and the turns it needs, for all the tones at once (no tone's depend
  // on another's, so they are worked out side by side), then each one rebuilt.
  cplx ep[kMaxPeaks], eu[kMaxPeaks];
  for (int32_t q = 0; q < count; ++q) {
    nextW[q] = -100.0;
    nextTurn[q] = 0.0;
    const int32_t p = peaks[q].bin;
    const double w = tones[q].w;
    if (w < 0.5) continue;  // nothing below the first bin to rebuild
    const double target = w * ratio_;
    const double move = target - w;
    // The turn it had last hop when it was there (the nearest tone within a few tenths of a
    // bin), else the one its bin had.
    double from = turn[p];
    double near = kTrackBins;
    // Last hop's tones are in order of frequency: only the two either side of w can be nearest.
    const int32_t at = static_cast<int32_t>(std::lower_bound(prevW, prevW + *prevCount, w) - prevW);
    for (int32_t i = std::max(0, at - 1); i <= std::min(*prevCount - 1, at); ++i) {
      const double d = std::fabs(prevW[i] - w);
      if (d < near) near = d, from = prevTurn[i];
    }
    const double rho = wrapPhase(from + kTwoPi * move / b);
    nextW[q] = w;
    nextTurn[q] = rho;
    peaks[q].shift = static_cast<int32_t>(nearest(move));
    peaks[q].rho = rho;
  }
  for (int32_t q = 0; q < count; q += 2) {
    // Two tones at a time (a tone past the last, or below the first bin, turns by nothing).
    const int32_t r = q + 1 < count ? q + 1 : q;
    const double ta = tones[q].w * ratio_, tb = tones[r].w * ratio_;
    cplx turnB, epB, euB;
    quickTurns(peaks[q].rho, peaks[r].rho, &peaks[q].turn, &turnB);
    quickTurns(M_PI * ta, M_PI * tb, &ep[q], &epB);
    quickTurns(ta * M_PI / kN, tb * M_PI / kN, &eu[q], &euB);
    if (r != q) {
      peaks[r].turn = turnB;
      ep[r] = epB;
      eu[r] = euB;
    }
  }
  for (int32_t q = 0; q < count; ++q) {
    const double w = tones[q].w;
    if (w < 0.5) continue;
    const double target = w * ratio_;
    const auto t0 = static_cast<int32_t>(nearest(target));
    const int32_t s0 = std::max(1, t0 - kTailBins), s1 = std::min(kBins - 1, t0 + kTailBins);
    const double sp = ep[q].imag(), cpt = ep[q].real();
    const double cpr = -sp * cpt, cpi = -sp * sp;
    // The tone's share of the window's mean and of the top bin, so no frame loses it: there
    // the unit tone is C (cot(th) + i) with th = -u and pi / 2 - u, u = pi x / N.
    const double su = eu[q].imag(), cu = eu[q].real();
    const cplx cpc(cpr, cpi);
    const cplx at0 = std::fabs(su) < 1e-12 ? cplx(kN, 0.0) : mul(cpc, cplx(-cu / su, 1.0));
    const cplx atN = std::fabs(cu) < 1e-12 ? cplx(kN, 0.0) : mul(cpc, cplx(su / cu, 1.0));
    // One kernel for both channels: it depends on the frequency alone.
    ToneKernel tk;
    if (s0 <= s1) makeKernel(target, cpc, s0, s1, tk);
    for (int32_t ch = 0; ch < 2; ++ch) {
      const cplx ct = mul(tones[q].c[ch], peaks[q].turn);
      if (s0 <= s1) {
        addKernel<kKernel>(synRe[ch] + s0, synIm[ch] + s0, tk.d, tk.s, tk.n, mul(ct, tk.cp));
        addSpecials(tk, synRe[ch], synIm[ch], s0, s1, ct);
      }
      dcSum[ch] += 2.0 * mul(ct, at0).real();
      nySum[ch] += 2.0 * mul(ct, atN).real();
    }
  }

  // The rest moves with its region's peak; below the first peak it stays where it is.
  int32_t j = 1;
  for (int32_t q = 0; q <= count && j < kBins; ++q) {
    const int32_t end = std::min(q < count ? peaks[q].regionEnd : kBins - 1, kBins - 1);
    if (end < j) continue;
    const Peak* owner = q < count ? &peaks[q] : (count > 0 ? &peaks[count - 1] : nullptr);
    const int32_t shift = owner ? owner->shift : 0;
    const float rr = owner ? static_cast<float>(owner->turn.real()) : 1.0f;
    const float ri = owner ? static_cast<float>(owner->turn.imag()) : 0.0f;
    std::fill(turn + j, turn + end + 1, owner ? owner->rho : 0.0);
    // The region's bins that land within the spectrum, four at a time.
    const int32_t first = std::max(j, 1 - shift), last = std::min(end, kBins - 1 - shift);
    const v4 vr = simd::splat(rr), vi = simd::splat(ri);
    for (int32_t ch = 0; ch < 2; ++ch) {
      const float* res0 = resRe[ch][0];
      const float* ims0 = resIm[ch][0];
      float* sr = synRe[ch];
      float* si = synIm[ch];
      int32_t i = first;
      for (; i + 3 <= last; i += 4) {
        const v4 re = simd::load(res0 + i), im = simd::load(ims0 + i);
        float* tr = sr + i + shift;
        float* ti = si + i + shift;
        simd::store(tr, simd::load(tr) + (re * vr - im * vi));
        simd::store(ti, simd::load(ti) + (re * vi + im * vr));
      }
      for (; i <= last; ++i) {
        sr[i + shift] += res0[i] * rr - ims0[i] * ri;
        si[i + shift] += res0[i] * ri + ims0[i] * rr;
      }
    }
    j = end + 1;
  }
  for (int32_t ch = 0; ch < 2; ++ch) {
    std::copy(synRe[ch] + 1, synRe[ch] + kBins, out[ch].re + 1);
    std::copy(synIm[ch] + 1, synIm[ch] + kBins, out[ch].im + 1);
    dc[ch] = static_cast<float>(dcSum[ch]);
    nyquist[ch] = static_cast<float>(nySum[ch]);
  }
  std::copy(nextW, nextW + count, prevW);
  std::copy(nextTurn, nextTurn + count, prevTurn);
  *prevCount = count;
}

void KeyVocoder::processHop(VocoderState& st, int32_t hops, int32_t, int32_t outHop, float* procL,
                            float* procR) const {
  alignas(16) float zr[kFftSize], zi[kFftSize];
  Spectrum in[2], out[2];
  window(st, zr, zi);
  fftPlanar(zr, zi, kFftForward);
  splitSpectra(zr, zi, in[0], in[1]);
  float dc[2], ny[2];
  st.pastPos = (st.pastPos + 1) % kKeyHops;
  for (int32_t ch = 0; ch < 2; ++ch) {
    std::copy(in[ch].re, in[ch].re + kBins, st.pastSpectra[ch][st.pastPos][0]);
    std::copy(in[ch].im, in[ch].im + kBins, st.pastSpectra[ch][st.pastPos][1]);
  }
  // The tones are shared by both channels: their state is kept in the first channel's place.
  shiftChannels(in, out, dc, ny, st.pastSpectra, st.pastPos, st.turn[0], &st.toneCount[0],
                st.toneW[0], st.toneTurn[0], hops);
  joinSpectra(out[0], out[1], dc[0], dc[1], ny[0], ny[1], zr, zi);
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
