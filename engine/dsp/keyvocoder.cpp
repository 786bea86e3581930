#include "engine/dsp/keyvocoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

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

double wrapPhase(double a) { return a - kTwoPi * std::floor((a + M_PI) / kTwoPi); }

// e^(i a) for |a| below half a radian, by its series (to far below double there).
inline cplx smallTurn(double a) {
  const double q = a * a;
  const double c =
      1.0 - q * (1.0 / 2) * (1.0 - q * (1.0 / 12) * (1.0 - q * (1.0 / 30) * (1.0 - q * (1.0 / 56) *
      (1.0 - q * (1.0 / 90) * (1.0 - q * (1.0 / 132))))));
  const double s =
      1.0 - q * (1.0 / 6) * (1.0 - q * (1.0 / 20) * (1.0 - q * (1.0 / 42) * (1.0 - q * (1.0 / 72) *
      (1.0 - q * (1.0 / 110) * (1.0 - q * (1.0 / 156))))));
  return {c, a * s};
}

// e^(i a) for any a: reduced to within pi, an eighth of it by the series, squared three times.
cplx unitTurn(double a) {
  const double k = a / kTwoPi;
  const auto whole = static_cast<int64_t>(k + (k < 0.0 ? -0.5 : 0.5));
  const double r = a - kTwoPi * static_cast<double>(whole);
  const cplx h = smallTurn(r / 8.0);
  double c = h.real(), s = h.imag();
  for (int32_t k = 0; k < 3; ++k) {
    const double nc = c * c - s * s;
    s = 2.0 * c * s;
    c = nc;
  }
  return {c, s};
}

// The spectrum over the window of the real tone c e^(i 2 pi x n / N) + conj(c) e^(-i 2 pi x n / N)
// at bin j is c k1(j) + conj(c) k2(j) = re(c) A(j) + im(c) B(j), A = k1 + k2, B = i (k1 - k2).
// A unit complex tone gives sum over n of e^(-i 2 pi (j - x) n / N) = C(x) (cot(pi (j - x) / N)
// + i) with C(x) = -sin(pi x) e^(i pi x) = (cpr, cpi), and its mirror k2 has C(-x) = -conj(C(x)).
// Writes A and B at bins j0..j1 (j1 - j0 at most 2 kTailBins) from index 0, into kKernel floats.
// With D = cot1 - cot2 and S = cot1 + cot2 (cot1 the tone's, cot2 its mirror's):
// A = (cpr D - 2 cpi, cpi S), B = (-cpi D - 2 cpr, cpr S).
void toneKernel(double x, double cpr, double cpi, int32_t j0, int32_t j1, float* ar, float* ai,
                float* br, float* bi) {
  const double step = M_PI / kN;
  const int32_t n = j1 - j0 + 1;
  const double whole = std::round(x);
  // A whole-bin tone (there the sum is N, not its cotangent) or a mirror near the top bin, where
  // its cotangent's sum turns over: bin by bin in double.
  if ((std::fabs(x - whole) < 1e-9 && whole >= j0 && whole <= j1) || j1 + x > kN - 2.0) {
    double s2 = std::sin((j0 + x) * step), c2 = std::cos((j0 + x) * step);
    const double ss = std::sin(step), cs = std::cos(step);
    for (int32_t j = j0; j <= j1; ++j) {
      const double t = (j - x) * step;
      double k1r, k1i;
      if (std::fabs(t) < 1e-12) {
        k1r = kN, k1i = 0.0;
      } else {
        const double ct = 1.0 / t - t * (1.0 / 3.0 + t * t * (1.0 / 45.0));
        k1r = cpr * ct - cpi, k1i = cpr + cpi * ct;
      }
      double k2r, k2i;
      if (std::fabs(s2) < 1e-12) {
        k2r = kN, k2i = 0.0;
      } else {
        const double ct = c2 / s2;
        // (-cpr, cpi) (ct + i)
        k2r = -cpr * ct - cpi, k2i = -cpr + cpi * ct;
      }
      ar[j - j0] = static_cast<float>(k1r + k2r);
      ai[j - j0] = static_cast<float>(k1i + k2i);
      br[j - j0] = static_cast<float>(k2i - k1i);
      bi[j - j0] = static_cast<float>(k1r - k2r);
      const double n2 = s2 * cs + c2 * ss;
      c2 = c2 * cs - s2 * ss;
      s2 = n2;
    }
    return;
  }
  // Elsewhere four bins at a time in float, as they are kept: the tone's own cotangent within a
  // few dozen bins is 1/t - t/3 - t^3/45 to far below float, its mirror's is cot(a + i step)
  // from cot(a) and the table, with t from the bin's distance in double.
  alignas(16) float tv[kKernel];
  const double base = j0 - x;
  for (int32_t i = 0; i < kKernel; ++i)
    tv[i] = i < n ? static_cast<float>((base + i) * step) : 1.0f;
  const double a = (j0 + x) * step;
  double cotA;
  if (a < 0.5) {
    // Its series, to far below float there.
    const double q = a * a;
    cotA = 1.0 / a - a * (1.0 / 3.0 + q * (1.0 / 45.0 + q * (2.0 / 945.0 + q * (1.0 / 4725.0))));
  } else {
    const cplx ea = unitTurn(a);
    cotA = ea.real() / ea.imag();
  }
  const v4 ca = simd::splat(static_cast<float>(cotA));
  const v4 pr = simd::splat(static_cast<float>(cpr)), pi = simd::splat(static_cast<float>(cpi));
  const v4 third = simd::splat(1.0f / 3.0f), fortyfifth = simd::splat(1.0f / 45.0f);
  const v4 one = simd::splat(1.0f), two = simd::splat(2.0f);
  for (int32_t i = 0; i < kKernel; i += 4) {
    const v4 t = simd::load(tv + i);
    const v4 c1 = one / t - t * (third + t * t * fortyfifth);
    const v4 cs = simd::load(kCotSteps.data() + i);
    v4 cm = (ca * cs - one) / (ca + cs);
    if (i == 0) cm[0] = ca[0];  // cot(a) itself
    const v4 d = c1 - cm, e = c1 + cm;
    simd::store(ar + i, pr * d - two * pi);
    simd::store(ai + i, pi * e);
    simd::store(br + i, -(pi * d) - two * pr);
    simd::store(bi + i, pr * e);
  }
}

// re += fr A + fi B, im += fr Ai + fi Bi over bins j0..j1 (kernels from index k0), four at a
// time in float.
void addKernel(float* re, float* im, int32_t j0, int32_t j1, const float* ar, const float* ai,
               const float* br, const float* bi, int32_t k0, float cr, float ci) {
  const v4 fr = simd::splat(cr), fi = simd::splat(ci);
  int32_t j = j0, k = k0;
  for (; j + 3 <= j1; j += 4, k += 4) {
    simd::store(re + j, simd::load(re + j) + fr * simd::load(ar + k) + fi * simd::load(br + k));
    simd::store(im + j, simd::load(im + j) + fr * simd::load(ai + k) + fi * simd::load(bi + k));
  }
  for (; j <= j1; ++j, ++k) {
    re[j] += cr * ar[k] + ci * br[k];
    im[j] += cr * ai[k] + ci * bi[k];
  }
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

void KeyVocoder::shiftChannel(const Spectrum& in, Spectrum& out, float* dc, float* nyquist,
                              const float (&past)[kKeyHops][2][kBins], uint32_t pos,
                              double (&turn)[kBins], int32_t* prevCount, double* prevW,
                              double* prevTurn, int32_t b) const {
  float mag[kBins];
  float top = 0.0f;
  mag[0] = 0.0f;
  for (int32_t j = 1; j < kBins; ++j) {
    mag[j] = std::sqrt(in.re[j] * in.re[j] + in.im[j] * in.im[j]);
    top = std::max(top, mag[j]);
    out.re[j] = out.im[j] = 0.0f;
  }
  // What is left of the last `hops` spectra (0 this hop's) once the tones found so far are taken
  // off. A steady tone's amplitude turns by z = e^(i 2 pi w / b) from hop to hop, so over several
  // hops two tones less than a bin or two apart, which share one lobe, come apart.
  const int32_t hops = std::min(b, kFitHops);
  float resRe[kKeyHops][kBins], resIm[kKeyHops][kBins];
  for (int32_t m = 0; m < hops; ++m) {
    const uint32_t k = (pos - static_cast<uint32_t>(m)) % kKeyHops;
    std::copy(past[k][0], past[k][0] + kBins, resRe[m]);
    std::copy(past[k][1], past[k][1] + kBins, resIm[m]);
  }

  // Adds `sign` times the real tone w, of amplitude c now (c z^-m m hops ago), to every residual
  // over its lobe and tails; the older hops, which only serve to read frequencies, over its lobe.
  // z = e^(i 2 pi w / b) comes with w from the search.
  auto takeTone = [&](cplx c, double w, cplx z, int32_t p, double sign) {
    const int32_t j0 = std::max(1, p - kTailBins), j1 = std::min(kBins - 1, p + kTailBins);
    const int32_t o0 = std::max(1, p - kOlderBins), o1 = std::min(kBins - 1, p + kOlderBins);
    // e^(i pi w) = z^(b / 2), by squaring.
    const double bc = z.real(), bs = -z.imag();
    double er = bc, ei = -bs;
    for (int32_t q = b / 2; q > 1; q /= 2) {
      const double nr = er * er - ei * ei;
      ei = 2.0 * er * ei;
      er = nr;
    }
    // cp = -sin(pi w) e^(i pi w) of the tone, cm = -conj(cp) of its mirror.
    const double cpr = -ei * er, cpi = -ei * ei;
    alignas(16) float ar[kKernel], ai[kKernel], br[kKernel], bi[kKernel];
    toneKernel(w, cpr, cpi, j0, j1, ar, ai, br, bi);
    double cr = c.real() * sign, ci = c.imag() * sign;
    for (int32_t m = 0; m < hops; ++m) {
      const int32_t a0 = m ? o0 : j0, e = m ? o1 : j1;
      addKernel(resRe[m], resIm[m], a0, e, ar, ai, br, bi, a0 - j0, static_cast<float>(cr),
                static_cast<float>(ci));
      const double nr = cr * bc - ci * bs;
      ci = cr * bs + ci * bc;
      cr = nr;
    }
  };
  // What is left over bins p-2..p+2 of every hop, gathered once per search: the residuals do
  // not change while one tone's frequency is looked for.
  struct Block {
    int32_t j0, nb;
    v2d v[kKeyHops][5];  // (re, im) of each bin
    v2d sum[kKeyHops];   // (im, -re) of the bins' sum: -i times it
  };
  auto gather = [&](int32_t p, Block& blk) {
    blk.j0 = std::max(1, p - 2);
    blk.nb = std::min(kBins - 1, p + 2) - blk.j0 + 1;
    for (int32_t m = 0; m < hops; ++m) {
      double sr = 0.0, si = 0.0;
      for (int32_t j = 0; j < 5; ++j) {
        const bool in = j < blk.nb;
        const double re = in ? resRe[m][blk.j0 + j] : 0.0, im = in ? resIm[m][blk.j0 + j] : 0.0;
        blk.v[m][j] = v2d{re, im};
        sr += re;
        si += im;
      }
      blk.sum[m] = v2d{si, -sr};
    }
  };
  // How much of what is left near bin p a tone at w explains (over bins p-2..p+2 and all the
  // hops), and its amplitude when `c` is given; (zr, zi) is z = e^(i 2 pi w / b).
  auto explains = [&](const Block& blk, double w, double zr, double zi, cplx* c) {
    const int32_t j0 = blk.j0, nb = blk.nb;
    // The kernel is -sin(pi w) e^(i pi w) (cot + i); away from a whole bin its common factor
    // cancels from the share explained, so only cot - i is summed (conjugated kernel), and
    // (cot - i) v = cot v + (im v, -re v) takes the bins' sum once.
    double t[5], a[5];
    bool whole = false;
    for (int32_t j = 0; j < 5; ++j) {
      t[j] = (j0 + j - w) * (M_PI / kN);
      whole = whole || (j < nb && std::fabs(t[j]) < 1e-12);
    }
    // The five 1/t from one division and the products of the others.
    const double p01 = t[0] * t[1], p34 = t[3] * t[4];
    const double r = 1.0 / (p01 * t[2] * p34);
    const double inv[5] = {r * t[1] * t[2] * p34, r * t[0] * t[2] * p34, r * p01 * p34,
                           r * p01 * t[2] * t[4], r * p01 * t[2] * t[3]};
    double norm = 0.0;
    for (int32_t j = 0; j < 5; ++j) {
      const bool in = j < nb;
      a[j] = in ? inv[j] - t[j] * (1.0 / 3.0) : 0.0;
      norm += in ? a[j] * a[j] + 1.0 : 0.0;
    }
    cplx cp(1.0, 0.0);
    if (whole || c) {
      // e^(i pi w) = z^(b / 2) by squaring (b is a power of two).
      double er = zr, ei = zi;
      for (int32_t q = b / 2; q > 1; q /= 2) {
        const double nr = er * er - ei * ei;
        ei = 2.0 * er * ei;
        er = nr;
      }
      cp = cplx(-ei * er, -ei * ei);
    }
    double sr = 0.0, si = 0.0;
    if (whole) {
      // At a whole bin the tone is that bin alone, N there.
      double kr[5] = {}, ki[5] = {};
      norm = 0.0;
      for (int32_t j = 0; j < nb; ++j) {
        const double t = (j0 + j - w) * M_PI / kN;
        const cplx k = std::fabs(t) < 1e-12 ? cplx(kN, 0.0) : cp * cplx(1.0 / t - t / 3.0, 1.0);
        kr[j] = k.real();
        ki[j] = -k.imag();
        norm += kr[j] * kr[j] + ki[j] * ki[j];
      }
      for (int32_t m = hops - 1; m >= 0; --m) {
        double gr = 0.0, gi = 0.0;
        for (int32_t j = 0; j < 5; ++j) {
          gr += kr[j] * blk.v[m][j][0] - ki[j] * blk.v[m][j][1];
          gi += kr[j] * blk.v[m][j][1] + ki[j] * blk.v[m][j][0];
        }
        const double nr = sr * zr - si * zi + gr;
        si = sr * zi + si * zr + gi;
        sr = nr;
      }
    } else {
      const v2d a0 = {a[0], a[0]}, a1 = {a[1], a[1]}, a2 = {a[2], a[2]}, a3 = {a[3], a[3]},
                a4 = {a[4], a[4]};
      v2d g[kKeyHops];
      for (int32_t m = 0; m < hops; ++m) {
        const v2d* v = blk.v[m];
        g[m] = blk.sum[m] + a0 * v[0] + a1 * v[1] + a2 * v[2] + a3 * v[3] + a4 * v[4];
      }
      // Even and odd hops as two sums in z^2, so the two chains run side by side.
      const double qr = zr * zr - zi * zi, qi = 2.0 * zr * zi;
      double er = 0.0, ei = 0.0, orr = 0.0, oi = 0.0;
      int32_t m = hops - 1;
      if (m % 2 == 0) er = g[m][0], ei = g[m][1], --m;
      for (; m > 0; m -= 2) {
        const double nor = orr * qr - oi * qi + g[m][0];
        oi = orr * qi + oi * qr + g[m][1];
        orr = nor;
        const double ner = er * qr - ei * qi + g[m - 1][0];
        ei = er * qi + ei * qr + g[m - 1][1];
        er = ner;
      }
      sr = er + orr * zr - oi * zi;
      si = ei + orr * zi + oi * zr;
    }
    const double d = norm * hops;
    if (c) {
      // Off a whole bin S was summed against conj(k) / conj(cp): c = S / (cp d).
      cplx v = d > 0.0 ? cplx(sr / d, si / d) : cplx(0.0);
      if (!whole) {
        const double n2 = std::norm(cp);
        v = n2 > 0.0 ? v * std::conj(cp) / n2 : cplx(0.0);
      }
      *c = v;
    }
    return d > 0.0 ? (sr * sr + si * si) / d : 0.0;
  };
  // The tone near bin p that explains most: a coarse search from lo to hi, then a parabola
  // through the best step and its neighbours.
  auto fit = [&](int32_t p, double lo, double hi, double step, double* w, cplx* c, cplx* z) {
    lo = std::max(lo, 0.5);
    hi = std::min(hi, kBins - 1.0);
    Block blk;
    gather(p, blk);
    // z steps by a fixed turn from one point to the next.
    const cplx d = smallTurn(kTwoPi * step / b);
    const cplx z0 = unitTurn(kTwoPi * lo / b);
    double zr = z0.real(), zi = z0.imag();
    double e[24], gzr[24], gzi[24];
    int32_t np = 0, bi = 0;
    for (double x = lo; x <= hi + 1e-9 && np < 24; x += step) {
      e[np] = explains(blk, x, zr, zi, nullptr);
      gzr[np] = zr;
      gzi[np] = zi;
      if (e[np] > e[bi]) bi = np;
      ++np;
      const double nr = zr * d.real() - zi * d.imag();
      zi = zr * d.imag() + zi * d.real();
      zr = nr;
    }
    const double bw = lo + bi * step;
    const cplx zb(gzr[bi], gzi[bi]);
    auto at = [&](double off) {
      const cplx zo = zb * smallTurn(kTwoPi * off / b);
      return explains(blk, bw + off, zo.real(), zo.imag(), nullptr);
    };
    const double el = bi > 0 ? e[bi - 1] : at(-step);
    const double er = bi + 1 < np ? e[bi + 1] : at(step);
    const double den = el - 2.0 * e[bi] + er;
    double off = 0.0;
    if (den < 0.0) off = std::clamp(0.5 * (el - er) / den, -0.5, 0.5) * step;
    *w = bw + off;
    *z = zb * smallTurn(kTwoPi * off / b);
    explains(blk, *w, z->real(), z->imag(), c);
  };

  // Tones one at a time, the strongest first, each read from what the stronger ones left: a close
  // neighbour's lobe is off the spectrum before its own frequency is read. First the local
  // maxima of the spectrum, then maxima of what is left next to a tone (two tones less than two
  // bins apart often show as one maximum).
  struct Tone {
    int32_t bin;
    double w;
    cplx c;
    cplx z;  // e^(i 2 pi w / b)
  };
  Tone tones[kMaxPeaks];
  int32_t n = 0;
  const float floor = top * kPeakFloor;
  int32_t found[kBins];
  int32_t m = 0;
  for (int32_t j = 1; j < kBins; ++j) {
    const float right = j + 1 < kBins ? mag[j + 1] : 0.0f;
    if (mag[j] > mag[j - 1] && mag[j] >= right && mag[j] > floor) found[m++] = j;
  }
  // Strongest first, taken from a heap as far as they are needed (most hops need few).
  auto weaker = [&](int32_t a, int32_t b2) { return mag[a] < mag[b2]; };
  std::make_heap(found, found + m, weaker);
  bool taken[kBins] = {};
  auto left = [&](int32_t j) {
    return std::sqrt(resRe[0][j] * resRe[0][j] + resIm[0][j] * resIm[0][j]);
  };
  auto addTone = [&](int32_t p) {
    double w;
    cplx c, z;
    fit(p, p - 1.0, p + 1.0, 2 * kSearchStep, &w, &c, &z);
    takeTone(c, w, z, p, -1.0);
    taken[p] = true;
    tones[n++] = Tone{p, w, c, z};
  };
  // Last hop's tones first, each looked for near where it was: a steady tone stays one tone, where
  // a lobe shared with a neighbour may not show it as a maximum of its own this hop.
  {
    int32_t seeds[kMaxPeaks], seedBin[kMaxPeaks];
    int32_t k = 0;
    for (int32_t i = 0; i < *prevCount; ++i) {
      if (prevW[i] < 0.5) continue;
      seedBin[i] = std::clamp(static_cast<int32_t>(std::lround(prevW[i])), 1, kBins - 1);
      seeds[k++] = i;
    }
    std::sort(seeds, seeds + k,
              [&](int32_t a, int32_t b2) { return mag[seedBin[a]] > mag[seedBin[b2]]; });
    for (int32_t i = 0; i < k && n < kMaxPeaks; ++i) {
      const double was = prevW[seeds[i]];
      const int32_t p = seedBin[seeds[i]];
      if (taken[p] || left(p) <= floor) continue;
      double w;
      cplx c, z;
      fit(p, was - kSeedBins, was + kSeedBins, kSearchStep, &w, &c, &z);
      if (std::norm(c) * kN * kN < static_cast<double>(floor) * floor) continue;  // gone
      takeTone(c, w, z, p, -1.0);
      taken[p] = true;
      tones[n++] = Tone{p, w, c, z};
    }
  }
  for (int32_t rest = m; rest > 0 && n < kMaxPeaks; --rest) {
    std::pop_heap(found, found + rest, weaker);
    const int32_t p = found[rest - 1];
    if (!taken[p] && left(p) > floor) addTone(p);
  }
  // Then what is left next to each tone, and every tone that shares its bins read again with all
  // the others off (the weaker ones' lobes pulled the first readings of the stronger).
  for (int32_t pass = 0; pass < kPasses; ++pass) {
    const int32_t had = n;
    for (int32_t i = 0; i < had && n < kMaxPeaks; ++i) {
      const int32_t p = tones[i].bin;
      const double enough = kHiddenShare * mag[p];
      int32_t best = 0;
      double bestLeft = enough;
      for (int32_t j = std::max(1, p - kNearBins); j <= std::min(kBins - 1, p + kNearBins); ++j) {
        const double l = left(j);
        if (!taken[j] && l > bestLeft && l > left(std::max(1, j - 1)) &&
            l >= left(std::min(kBins - 1, j + 1)))
          best = j, bestLeft = l;
      }
      if (best) addTone(best);
    }
    for (int32_t q = 0; q < n; ++q) {
      Tone& t = tones[q];
      // Only a tone with another in the bins it is read from was pulled by it.
      bool shared = false;
      for (int32_t o = 0; o < n && !shared; ++o)
        shared = o != q && std::fabs(tones[o].w - t.w) < kSharedBins;
      if (!shared) continue;
      takeTone(t.c, t.w, t.z, t.bin, 1.0);
      fit(t.bin, t.w - kSearchStep, t.w + kSearchStep, kSearchStep / 2, &t.w, &t.c, &t.z);
      takeTone(t.c, t.w, t.z, t.bin, -1.0);
    }
  }
  for (int32_t q = 0; q < n; ++q)
    tones[q].bin = std::clamp(static_cast<int32_t>(std::lround(tones[q].w)), 1, kBins - 1);
  std::sort(tones, tones + n, [](const Tone& a, const Tone& b2) { return a.w < b2.w; });

  Peak peaks[kMaxPeaks];
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i)
    peaks[count++] = Peak{tones[i].bin, kBins - 1, 0, cplx(1.0, 0.0), 0.0};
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
  double nextW[kMaxPeaks], nextTurn[kMaxPeaks];
  for (int32_t q = 0; q < count; ++q) {
    nextW[q] = -100.0;
    nextTurn[q] = 0.0;
    const int32_t p = peaks[q].bin;
    const double w = tones[q].w;
    const cplx c = tones[q].c;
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
    peaks[q].shift = static_cast<int32_t>(std::lround(move));
    peaks[q].turn = std::polar(1.0, rho);
    peaks[q].rho = rho;
    const cplx ct = c * peaks[q].turn;

    const int32_t t0 = static_cast<int32_t>(std::lround(target));
    const int32_t s0 = std::max(1, t0 - kTailBins), s1 = std::min(kBins - 1, t0 + kTailBins);
    const cplx ep = unitTurn(M_PI * target);
    const double sp = ep.imag(), cpt = ep.real();
    const double cpr = -sp * cpt, cpi = -sp * sp;
    if (s0 <= s1) {
      alignas(16) float ar[kKernel], ai[kKernel], br[kKernel], bi[kKernel];
      toneKernel(target, cpr, cpi, s0, s1, ar, ai, br, bi);
      addKernel(out.re, out.im, s0, s1, ar, ai, br, bi, 0, static_cast<float>(ct.real()),
                static_cast<float>(ct.imag()));
    }
    // The tone's share of the window's mean and of the top bin, so no frame loses it: there
    // the unit tone is C (cot(th) + i) with th = -u and pi / 2 - u, u = pi x / N.
    const cplx eu = unitTurn(target * M_PI / kN);
    const double su = eu.imag(), cu = eu.real();
    const cplx cpc(cpr, cpi);
    const cplx at0 = std::fabs(su) < 1e-12 ? cplx(kN, 0.0) : cpc * cplx(-cu / su, 1.0);
    const cplx atN = std::fabs(cu) < 1e-12 ? cplx(kN, 0.0) : cpc * cplx(su / cu, 1.0);
    dcSum += 2.0 * (ct * at0).real();
    nySum += 2.0 * (ct * atN).real();
  }

  // The rest moves with its region's peak; below the first peak it stays where it is.
  int32_t j = 1;
  for (int32_t q = 0; q <= count; ++q) {
    const int32_t end = q < count ? peaks[q].regionEnd : kBins - 1;
    const Peak* owner = q < count ? &peaks[q] : (count > 0 ? &peaks[count - 1] : nullptr);
    for (; j <= end && j < kBins; ++j) {
      const int32_t shift = owner ? owner->shift : 0;
      const cplx rot = owner ? owner->turn : cplx(1.0, 0.0);
      turn[j] = owner ? owner->rho : 0.0;
      const int32_t t = j + shift;
      if (t < 1 || t >= kBins) continue;
      const cplx v = cplx(resRe[0][j], resIm[0][j]) * rot;
      out.re[t] += static_cast<float>(v.real());
      out.im[t] += static_cast<float>(v.imag());
    }
  }
  std::copy(nextW, nextW + count, prevW);
  std::copy(nextTurn, nextTurn + count, prevTurn);
  *prevCount = count;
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
  st.pastPos = (st.pastPos + 1) % kKeyHops;
  for (int32_t ch = 0; ch < 2; ++ch) {
    const Spectrum& s = ch ? inR : inL;
    std::copy(s.re, s.re + kBins, st.pastSpectra[ch][st.pastPos][0]);
    std::copy(s.im, s.im + kBins, st.pastSpectra[ch][st.pastPos][1]);
  }
  shiftChannel(inL, outL, &dcL, &nyL, st.pastSpectra[0], st.pastPos, st.turn[0], &st.toneCount[0],
               st.toneW[0], st.toneTurn[0], hops);
  shiftChannel(inR, outR, &dcR, &nyR, st.pastSpectra[1], st.pastPos, st.turn[1], &st.toneCount[1],
               st.toneW[1], st.toneTurn[1], hops);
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
