#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engine/dsp/fft.h"

namespace {

// The definition, term by term, in double precision.
std::vector<std::complex<double>> naiveDft(const std::vector<float>& x, int sign) {
  const int n = zel::kFftSize;
  std::vector<std::complex<double>> root(n), out(n);
  for (int m = 0; m < n; ++m) root[m] = std::polar(1.0, sign * 2 * M_PI * m / n);
  for (int k = 0; k < n; ++k) {
    std::complex<double> s = 0;
    for (int j = 0; j < n; ++j) s += std::complex<double>(x[2 * j], x[2 * j + 1]) * root[(j * k) % n];
    out[k] = s;
  }
  return out;
}

double worstError(const std::vector<float>& got, const std::vector<std::complex<double>>& want) {
  double worst = 0;
  for (int k = 0; k < zel::kFftSize; ++k)
    worst = std::max(worst, std::abs(std::complex<double>(got[2 * k], got[2 * k + 1]) - want[k]));
  return worst;
}

std::vector<float> randomPoints(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> x(2 * zel::kFftSize);
  for (auto& v : x) v = d(rng);
  return x;
}

}  // namespace

TEST(Fft, BothDirectionsMatchTheDefinitionOnEveryBin) {
  // Random data fills every bin, the upper half and bin 511 included: a bit reversal that skips
  // indices would show at those bins.
  for (int dir : {zel::kFftForward, zel::kFftInverse}) {
    const auto x = randomPoints(dir < 0 ? 1 : 2);
    auto got = x;
    zel::FftRadix2(got.data(), dir);
    EXPECT_LT(worstError(got, naiveDft(x, dir)), 2e-4) << "direction " << dir;
  }
}

TEST(Fft, SingleBinSpectraInvertExactly) {
  // Each of the bins a shortened reversal pass would leave in place.
  for (int bin : {1, 255, 511, 512, 767, 1022, 1023}) {
    std::vector<float> x(2 * zel::kFftSize, 0.0f);
    x[2 * bin] = 1.0f;
    auto got = x;
    zel::FftRadix2(got.data(), zel::kFftInverse);
    EXPECT_LT(worstError(got, naiveDft(x, +1)), 1e-5) << "bin " << bin;
  }
}

TEST(Fft, RoundTripGivesTheInputTimesTheSize) {
  const auto x = randomPoints(3);
  auto y = x;
  zel::FftRadix2(y.data(), zel::kFftForward);
  zel::FftRadix2(y.data(), zel::kFftInverse);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i] / zel::kFftSize, x[i], 2e-6) << i;
  // The planar form is the same transform.
  std::vector<float> re(zel::kFftSize), im(zel::kFftSize);
  for (int i = 0; i < zel::kFftSize; ++i) {
    re[i] = x[2 * i];
    im[i] = x[2 * i + 1];
  }
  auto z = x;
  zel::FftRadix2(z.data(), zel::kFftForward);
  zel::fftPlanar(re.data(), im.data(), zel::kFftForward);
  for (int i = 0; i < zel::kFftSize; ++i) {
    ASSERT_EQ(re[i], z[2 * i]) << i;
    ASSERT_EQ(im[i], z[2 * i + 1]) << i;
  }
}
