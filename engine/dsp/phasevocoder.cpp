#include "engine/dsp/phasevocoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/fft.h"
#include "engine/dsp/simd4.h"

namespace zel {

namespace {

constexpr uint32_t kHistMask = kVocoderHistory - 1;
constexpr uint32_t kAccMask = kVocoderFrame - 1;
static_assert((kVocoderHistory & kHistMask) == 0 && (kVocoderFrame & kAccMask) == 0);

// Hops count up to here and stay: far beyond any overlap, and never overflows.
constexpr int32_t kCounterCap = 1 << 20;

using simd::v4;

// Takes the line from the first to the last value off a frame, so it starts and ends at 0.
void detrend(float* y) {
  const float y0 = y[0];
  const float slope = (y[kVocoderFrame - 1] - y0) * (1.0f / kVocoderFrame);
  v4 line = v4{0.0f, 1.0f, 2.0f, 3.0f} * slope + y0;
  const v4 step = simd::splat(4.0f * slope);
  for (int32_t n = 0; n < kVocoderFrame; n += 4) {
    simd::store(y + n, simd::load(y + n) - line);
    line += step;
  }
}

// The window of both channels from the history, each through the high-pass restarted at every
// hop (state 0, oldest frame first): g += (x - 1.5 g) x 0.0025, y = x - 1.5 g. Written as
// g = a g + c x and run four frames at a time from the same g, the two channels side by side, so
// the recurrence is not one long chain. Then both are detrended.
void analyse(const VocoderState& st, float* __restrict outL, float* __restrict outR) {
  constexpr float c = 0.0025f;
  constexpr float a = 1.0f - 1.5f * c;
  const v4 pa = v4{a, a * a, a * a * a, a * a * a * a};
  // Row q: the weights of u0..u3 in g_q.
  const v4 w0 = v4{1.0f, a, a * a, a * a * a};
  const v4 w1 = v4{0.0f, 1.0f, a, a * a};
  const v4 w2 = v4{0.0f, 0.0f, 1.0f, a};
  const v4 w3 = v4{0.0f, 0.0f, 0.0f, 1.0f};
  const uint32_t first = (st.historyPos - kVocoderFrame) & kHistMask;
  const uint32_t run = std::min<uint32_t>(kVocoderFrame, kVocoderHistory - first);
  float* out[2] = {outL, outR};
  for (int32_t ch = 0; ch < 2; ++ch) {
    std::memcpy(out[ch], st.history[ch] + first, run * sizeof(float));
    std::memcpy(out[ch] + run, st.history[ch], (kVocoderFrame - run) * sizeof(float));
  }
  float gl = 0.0f, gr = 0.0f;
  for (int32_t n = 0; n < kVocoderFrame; n += 4) {
    const v4 xl = simd::load(outL + n), xr = simd::load(outR + n);
    const v4 ul = xl * c, ur = xr * c;
    const v4 gL = pa * gl + w0 * ul[0] + w1 * ul[1] + w2 * ul[2] + w3 * ul[3];
    const v4 gR = pa * gr + w0 * ur[0] + w1 * ur[1] + w2 * ur[2] + w3 * ur[3];
    simd::store(outL + n, xl - gL * 1.5f);
    simd::store(outR + n, xr - gR * 1.5f);
    gl = gL[3];
    gr = gR[3];
  }
  detrend(outL);
  detrend(outR);
}

inline void dryFrame(const VocoderState& st, int32_t lag, int32_t j, float* l, float* r) {
  const uint32_t i = (st.historyPos - kVocoderFrame - static_cast<uint32_t>(lag) +
                      static_cast<uint32_t>(j)) & kHistMask;
  *l = st.history[0][i];
  *r = st.history[1][i];
}

}  // namespace

int32_t vocoderOverlap(int32_t fftOverlapOption) {
  switch (fftOverlapOption) {
    case 0: return 4;
    case 1: return 8;
    case 2: return 16;
    case 3: return 32;
    default: return 64;
  }
}

void PhaseVocoder::window(const VocoderState& st, float* l, float* r) {
  const uint32_t first = (st.historyPos - kVocoderFrame) & kHistMask;
  const uint32_t run = std::min<uint32_t>(kVocoderFrame, kVocoderHistory - first);
  float* out[2] = {l, r};
  for (int32_t ch = 0; ch < 2; ++ch) {
    std::memcpy(out[ch], st.history[ch] + first, run * sizeof(float));
    std::memcpy(out[ch] + run, st.history[ch], (kVocoderFrame - run) * sizeof(float));
  }
}

void PhaseVocoder::splitSpectra(const float* zr, const float* zi, Spectrum& inL, Spectrum& inR) {
  // Separated by the symmetry of real signals; both spectra come out doubled. Bins k..k+3 pair
  // with N-k-3..N-k, read backwards.
  int32_t k = 1;
  for (; k + 3 < kVocoderBins; k += 4) {
    const v4 ar = simd::load(zr + k), ai = simd::load(zi + k);
    const v4 br = simd::reversed(simd::load(zr + kFftSize - k - 3));
    const v4 bi = simd::reversed(simd::load(zi + kFftSize - k - 3));
    simd::store(inL.re + k, ar + br);
    simd::store(inL.im + k, ai - bi);
    simd::store(inR.re + k, ai + bi);
    simd::store(inR.im + k, br - ar);
  }
  for (; k < kVocoderBins; ++k) {
    const float ar = zr[k], ai = zi[k];
    const float br = zr[kFftSize - k], bi = zi[kFftSize - k];
    inL.re[k] = ar + br;
    inL.im[k] = ai - bi;
    inR.re[k] = ai + bi;
    inR.im[k] = br - ar;
  }
}

void PhaseVocoder::joinSpectra(const Spectrum& outL, const Spectrum& outR, float dcL, float dcR,
                               float nyL, float nyR, float* zr, float* zi) {
  // Real parts of the positive-frequency synthesis spectra, both at once: the Hermitian
  // extension of each makes its inverse real, so left and right come back as the real and the
  // imaginary part.
  zr[0] = dcL;
  zi[0] = dcR;
  zr[kVocoderBins] = nyL;
  zi[kVocoderBins] = nyR;
  int32_t k = 1;
  for (; k + 3 < kVocoderBins; k += 4) {
    const v4 lr = simd::load(outL.re + k), li = simd::load(outL.im + k);
    const v4 rr = simd::load(outR.re + k), ri = simd::load(outR.im + k);
    simd::store(zr + k, lr - ri);
    simd::store(zi + k, li + rr);
    simd::store(zr + kFftSize - k - 3, simd::reversed(lr + ri));
    simd::store(zi + kFftSize - k - 3, simd::reversed(rr - li));
  }
  for (; k < kVocoderBins; ++k) {
    const float lr = outL.re[k], li = outL.im[k], rr = outR.re[k], ri = outR.im[k];
    zr[k] = lr - ri;
    zi[k] = li + rr;
    zr[kFftSize - k] = lr + ri;
    zi[kFftSize - k] = rr - li;
  }
}

void PhaseVocoder::overlapAdd(VocoderState& st, const float* yl, const float* yr, float scale,
                              int32_t outHop, float* procL, float* procR) {
  const v4 sc = simd::splat(scale);
  const float* y[2] = {yl, yr};
  for (int32_t ch = 0; ch < 2; ++ch) {
    float* acc = st.acc[ch];
    for (int32_t n = 0; n < kVocoderFrame; n += 4) {
      float* a = acc + ((st.accPos + n) & kAccMask);
      simd::store(a, simd::load(a) + simd::load(y[ch] + n) * sc);
    }
  }
  for (int32_t j = 0; j < outHop; ++j) {
    const uint32_t i = (st.accPos + j) & kAccMask;
    procL[j] = st.acc[0][i];
    procR[j] = st.acc[1][i];
    st.acc[0][i] = st.acc[1][i] = 0.0f;
  }
  st.accPos = (st.accPos + outHop) & kAccMask;
}

void PhaseVocoder::processHop(VocoderState& st, int32_t hops, int32_t inHop, int32_t outHop,
                              float* procL, float* procR) const {
  const float w = static_cast<float>(advance(st, hops, inHop, outHop));
  // Both channels in one complex transform: left as the real part, right as the imaginary.
  alignas(16) float zr[kFftSize], zi[kFftSize];
  Spectrum inL, inR, outL, outR;
  alignas(16) float rotRe[kVocoderBins], rotIm[kVocoderBins];

  analyse(st, zr, zi);
  fftPlanar(zr, zi, kFftForward);
  splitSpectra(zr, zi, inL, inR);

  // e^(i k theta) in double precision: four interleaved recurrences, each stepping by 4 theta.
  {
    double cr[4], ci[4];
    for (int32_t q = 0; q < 4; ++q) {
      cr[q] = std::cos((q + 1) * st.phase);
      ci[q] = std::sin((q + 1) * st.phase);
    }
    const double sr = cr[3], si = ci[3];
    for (int32_t j = 1; j < kVocoderBins; j += 4) {
      for (int32_t q = 0; q < 4 && j + q < kVocoderBins; ++q) {
        rotRe[j + q] = static_cast<float>(cr[q]);
        rotIm[j + q] = static_cast<float>(ci[q]);
        const double nr = cr[q] * sr - ci[q] * si;
        ci[q] = cr[q] * si + ci[q] * sr;
        cr[q] = nr;
      }
    }
  }
  reshape(inL, outL, rotRe, rotIm, w);
  reshape(inR, outR, rotRe, rotIm, w);

  joinSpectra(outL, outR, 0.0f, 0.0f, 0.0f, 0.0f, zr, zi);
  fftPlanar(zr, zi, kFftInverse);

  // 0.0024 / b on the real part of the half-spectrum inverse; the doubled analysis spectra and
  // the Hermitian extension give four times that part.
  detrend(zr);
  detrend(zi);
  overlapAdd(st, zr, zi, 0.0006f / static_cast<float>(hops), outHop, procL, procR);
}

void PhaseVocoder::run(VocoderState& st, const float* in, float* out, int32_t hops, int32_t inHop,
                       int32_t outHop, bool active) const {
  alignas(32) float procL[kVocoderFrame], procR[kVocoderFrame];
  for (int32_t h = 0; h < hops; ++h) {
    const float* src = in + 2 * h * inHop;
    float* dst = out + 2 * h * outHop;
    for (int32_t j = 0; j < inHop; ++j) {
      const uint32_t i = (st.historyPos + j) & kHistMask;
      st.history[0][i] = src[2 * j];
      st.history[1][i] = src[2 * j + 1];
    }
    st.historyPos = (st.historyPos + inHop) & kHistMask;

    if (!active && st.counter == 0) {
      // Idle: the oldest outHop frames of the window, a delay of 1,024 - outHop frames.
      st.phase = 0.0;
      for (int32_t j = 0; j < outHop; ++j) dryFrame(st, 0, j, dst + 2 * j, dst + 2 * j + 1);
      continue;
    }

    const int32_t b = hops;
    if (active) st.counter = std::min(st.counter + 1, kCounterCap);
    // The dry signal stays continuous while it is still heard: during the engage hops (and a
    // release that comes before the vocoder took over) it is read at the normal rate, falling
    // behind or moving ahead of the window as the tempo differs.
    const bool dryHeard = st.counter <= b;
    if (dryHeard) {
      st.dryLag = std::clamp(st.dryLag + inHop - outHop, outHop - kVocoderFrame, kVocoderFrame);
    }
    // While engaging the frames are analysed all along, so the overlap-add is full when the
    // processed signal comes in.
    if (active || st.counter >= b) processHop(st, hops, inHop, outHop, procL, procR);

    const float step = 1.0f / static_cast<float>(outHop);
    if (active) {
      if (st.counter < b) {
        for (int32_t j = 0; j < outHop; ++j)
          dryFrame(st, st.dryLag, j, dst + 2 * j, dst + 2 * j + 1);
      } else if (st.counter == b) {
        for (int32_t j = 0; j < outHop; ++j) {
          float l, r;
          dryFrame(st, st.dryLag, j, &l, &r);
          const float t = static_cast<float>(j) * step;
          dst[2 * j] = l + (procL[j] - l) * t;
          dst[2 * j + 1] = r + (procR[j] - r) * t;
        }
        st.dryLag = 0;
      } else {
        for (int32_t j = 0; j < outHop; ++j) {
          dst[2 * j] = procL[j];
          dst[2 * j + 1] = procR[j];
        }
      }
      continue;
    }

    // Release: one hop from what was heard (processed, or the engaging dry signal) back to the
    // plain delayed input, then idle.
    const bool fromDry = st.counter < b;
    for (int32_t j = 0; j < outHop; ++j) {
      float fl, fr, tl, tr;
      if (fromDry) dryFrame(st, st.dryLag, j, &fl, &fr);
      else fl = procL[j], fr = procR[j];
      dryFrame(st, 0, j, &tl, &tr);
      const float t = static_cast<float>(j) * step;
      dst[2 * j] = fl + (tl - fl) * t;
      dst[2 * j + 1] = fr + (tr - fr) * t;
    }
    st.counter = 0;
    st.phase = 0.0;
    st.dryLag = 0;
    // A later engage must not hear this run's overlap tails, nor start from its phases.
    std::memset(st.acc, 0, sizeof st.acc);
    std::memset(st.pastSpectra, 0, sizeof st.pastSpectra);
    std::memset(st.toneCount, 0, sizeof st.toneCount);
    std::memset(st.turn, 0, sizeof st.turn);
  }
}

}  // namespace zel
