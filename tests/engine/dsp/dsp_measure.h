#pragma once
// Signal measurements for the DSP tests, independent of the engine's own FFT.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace dsptest {

constexpr double kRate = 44100.0;

// Interleaved stereo sine, the same on both channels.
inline std::vector<float> sine(int64_t frames, double freq, double amp = 0.5, double rate = kRate) {
  std::vector<float> v(2 * frames);
  for (int64_t i = 0; i < frames; ++i)
    v[2 * i] = v[2 * i + 1] = static_cast<float>(amp * std::sin(2 * M_PI * freq * i / rate));
  return v;
}

// In-place radix-2 FFT in double precision (size a power of two).
inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  std::vector<std::complex<double>> tw(n / 2);
  for (size_t k = 0; k < n / 2; ++k) tw[k] = std::polar(1.0, -2 * M_PI * static_cast<double>(k) / n);
  for (size_t len = 2; len <= n; len <<= 1) {
    for (size_t i = 0; i < n; i += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w = tw[k * (n / len)];
        const auto u = a[i + k], t = a[i + k + len / 2] * w;
        a[i + k] = u + t;
        a[i + k + len / 2] = u - t;
      }
  }
}

// Hann-windowed magnitude spectrum of one channel of `count` frames from `first`, zero-padded to
// a power of two.
inline std::vector<double> spectrum(const std::vector<float>& x, int64_t first, int64_t count,
                                    int ch, size_t* sizeOut) {
  size_t n = 1;
  while (n < static_cast<size_t>(count)) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (int64_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (count - 1));
    a[i] = w * x[2 * (first + i) + ch];
  }
  fft(a);
  std::vector<double> m(n / 2);
  for (size_t k = 0; k < n / 2; ++k) m[k] = std::abs(a[k]);
  *sizeOut = n;
  return m;
}

// Frequency of the strongest component (Hz), refined between bins on the log magnitude.
inline double dominantFrequency(const std::vector<float>& x, int64_t first, int64_t count,
                                int ch = 0, double rate = kRate) {
  size_t n = 0;
  const auto m = spectrum(x, first, count, ch, &n);
  size_t best = 1;
  for (size_t k = 1; k + 1 < m.size(); ++k)
    if (m[k] > m[best]) best = k;
  const double a = std::log(m[best - 1] + 1e-30), b = std::log(m[best] + 1e-30),
               c = std::log(m[best + 1] + 1e-30);
  const double d = 0.5 * (a - c) / (a - 2 * b + c);
  return (static_cast<double>(best) + d) * rate / static_cast<double>(n);
}

// Share of the spectrum's energy above `freq` (0..1).
inline double energyAbove(const std::vector<float>& x, int64_t first, int64_t count, double freq,
                          int ch = 0, double rate = kRate) {
  size_t n = 0;
  const auto m = spectrum(x, first, count, ch, &n);
  double all = 0, above = 0;
  for (size_t k = 0; k < m.size(); ++k) {
    all += m[k] * m[k];
    if (k * rate / n > freq) above += m[k] * m[k];
  }
  return all > 0 ? above / all : 0;
}

// Amplitude of the component at `freq` in one channel over a range (a single DFT bin, Hann
// window, so a range that is not a whole number of periods still measures well).
inline double amplitudeAt(const std::vector<float>& x, int64_t first, int64_t count, double freq,
                          int ch = 0, double rate = kRate) {
  std::complex<double> s = 0, rot = 1;
  const std::complex<double> step = std::polar(1.0, -2 * M_PI * freq / rate);
  double wsum = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (count - 1));
    s += w * static_cast<double>(x[2 * (first + i) + ch]) * rot;
    rot *= step;
    wsum += w;
  }
  return 2 * std::abs(s) / wsum;
}

// Share of the spectrum's energy below `freq`, in dB.
inline double energyBelowDb(const std::vector<float>& x, int64_t first, int64_t count, double freq,
                            int ch = 0, double rate = kRate) {
  size_t n = 0;
  const auto m = spectrum(x, first, count, ch, &n);
  double all = 0, below = 0;
  for (size_t k = 0; k < m.size(); ++k) {
    all += m[k] * m[k];
    if (k * rate / n < freq) below += m[k] * m[k];
  }
  return 10 * std::log10(std::max(below, 1e-300) / std::max(all, 1e-300));
}

// Share of the spectrum's energy farther than 0.5 % + 6 Hz from every one of `partials`, in dB.
inline double energyOffPartialsDb(const std::vector<float>& x, int64_t first, int64_t count,
                                  const std::vector<double>& partials, int ch = 0,
                                  double rate = kRate) {
  size_t n = 0;
  const auto m = spectrum(x, first, count, ch, &n);
  double all = 0, off = 0;
  for (size_t k = 0; k < m.size(); ++k) {
    const double f = k * rate / n, e = m[k] * m[k];
    all += e;
    bool near = false;
    for (double p : partials) near = near || std::fabs(f - p) <= 0.005 * p + 6.0;
    if (!near) off += e;
  }
  return 10 * std::log10(std::max(off, 1e-300) / std::max(all, 1e-300));
}

// How far the level of one channel swings over a range, in dB: the loudest against the quietest
// RMS of 1,024-frame windows every 256 frames (a warble shows, the hop-rate ripple averages out).
inline double levelSwingDb(const std::vector<float>& x, int64_t first, int64_t count, int ch = 0);

// RMS of one channel over a range.
inline double rms(const std::vector<float>& x, int64_t first, int64_t count, int ch = 0) {
  double s = 0;
  for (int64_t i = 0; i < count; ++i) s += double(x[2 * (first + i) + ch]) * x[2 * (first + i) + ch];
  return std::sqrt(s / static_cast<double>(count));
}

// Largest step between neighbouring frames of one channel over a range.
inline double maxStep(const std::vector<float>& x, int64_t first, int64_t count, int ch = 0) {
  double m = 0;
  for (int64_t i = first + 1; i < first + count; ++i)
    m = std::max(m, std::fabs(double(x[2 * i + ch]) - x[2 * (i - 1) + ch]));
  return m;
}

inline double levelSwingDb(const std::vector<float>& x, int64_t first, int64_t count, int ch) {
  double lo = 1e300, hi = 0;
  for (int64_t p = first; p + 1024 <= first + count; p += 256) {
    const double r = rms(x, p, 1024, ch);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return 20 * std::log10(hi / std::max(lo, 1e-300));
}

// A sustained A major chord: three notes of six harmonics (1/h), the same on both channels.
inline std::vector<double> chordPartials(double ratio = 1.0) {
  std::vector<double> p;
  for (double f : {220.0, 277.18, 329.63})
    for (int h = 1; h <= 6; ++h) p.push_back(f * h * ratio);
  return p;
}
inline std::vector<float> chord(int64_t frames, double rate = kRate) {
  std::vector<float> v(2 * frames, 0.0f);
  const auto partials = chordPartials();
  for (size_t q = 0; q < partials.size(); ++q) {
    const int h = static_cast<int>(q % 6) + 1;
    for (int64_t i = 0; i < frames; ++i) {
      const float s = static_cast<float>(0.08 / h * std::sin(2 * M_PI * partials[q] * i / rate + h));
      v[2 * i] += s;
      v[2 * i + 1] += s;
    }
  }
  return v;
}

}  // namespace dsptest
