#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/dsp/resampler.h"
#include "tests/engine/dsp/dsp_line.h"
#include "tests/engine/dsp/dsp_measure.h"

namespace {

std::vector<float> ramp(int32_t frames, float start = 0.0f) {
  std::vector<float> v(2 * frames);
  for (int32_t i = 0; i < frames; ++i) {
    v[2 * i] = start + static_cast<float>(i);
    v[2 * i + 1] = -(start + static_cast<float>(i));
  }
  return v;
}

}  // namespace

TEST(Resampler, SameCountIsTheInputDelayedByOneFrame) {
  zel::ResamplerMemory mem;
  std::vector<float> out(2 * 1024);
  const auto a = ramp(1024, 1.0f);
  ASSERT_EQ(zel::resampleLinear(mem, a.data(), out.data(), 1024, 1024), 1024);
  EXPECT_EQ(out[0], 0.0f) << "the first frame comes from the (silent) memory";
  for (int i = 1; i < 1024; ++i) ASSERT_EQ(out[2 * i], a[2 * (i - 1)]) << i;
  // The next call starts on this call's last frame: no seam.
  const auto b = ramp(1024, 1025.0f);
  zel::resampleLinear(mem, b.data(), out.data(), 1024, 1024);
  EXPECT_EQ(out[0], 1024.0f);
  EXPECT_EQ(out[1], -1024.0f);
}

TEST(Resampler, KeepsFullPrecisionAndRangeBeforeTheLineVolume) {
  // A line boosted above full scale by its equaliser must survive until its fader brings it
  // down, and quiet detail must not be rounded to 16-bit steps.
  const float values[] = {1.5f, -3.25f, 1e-6f, -2.5e-6f, 0.123456789f};
  for (float v : values) {
    zel::ResamplerMemory mem;
    std::vector<float> in(2 * 512, v), out(2 * 1024);
    zel::resampleLinear(mem, in.data(), out.data(), 512, 1024);
    zel::resampleLinear(mem, in.data(), out.data(), 512, 1024);
    for (int i = 0; i < 2 * 1024; ++i) ASSERT_FLOAT_EQ(out[i], v) << v << " at " << i;
  }
}

TEST(Resampler, ConstantInGivesConstantOutAtEverySpeed) {
  for (int32_t m : {1, 2, 15, 49, 511, 960, 1024, 1126, 1500, 2048}) {
    zel::ResamplerMemory mem;
    // Exactly m frames: a read past the input is caught by the address sanitizer.
    auto in = std::make_unique<float[]>(2 * m);
    for (int32_t i = 0; i < 2 * m; ++i) in[i] = 0.25f;
    std::vector<float> out(2 * 1024);
    zel::resampleLinear(mem, in.get(), out.data(), m, 1024);  // fills the memory
    zel::resampleLinear(mem, in.get(), out.data(), m, 1024);
    for (int i = 0; i < 2 * 1024; ++i) ASSERT_FLOAT_EQ(out[i], 0.25f) << "m " << m << " at " << i;
  }
}

TEST(Resampler, SmallInputsNeverReadPastTheirEnd) {
  // With few input frames the rounded step overshoots: the tail holds the last frame instead of
  // reading frame m.
  for (int32_t m = 1; m <= 60; ++m) {
    zel::ResamplerMemory mem;
    auto in = std::make_unique<float[]>(2 * m);
    for (int32_t i = 0; i < m; ++i) in[2 * i] = in[2 * i + 1] = static_cast<float>(i + 1);
    std::vector<float> out(2 * 1024);
    zel::resampleLinear(mem, in.get(), out.data(), m, 1024);
    EXPECT_LE(out[2 * 1023], static_cast<float>(m)) << m;
    EXPECT_GE(out[2 * 1023], static_cast<float>(m) - 1.0f) << m;
  }
}

TEST(Resampler, NothingConsumedGivesSilence) {
  zel::ResamplerMemory mem;
  std::vector<float> in(2 * 1024, 0.7f), out(2 * 1024, 9.0f);
  zel::resampleLinear(mem, in.data(), out.data(), 1024, 1024);
  ASSERT_EQ(zel::resampleLinear(mem, in.data(), out.data(), 0, 1024), 1024);
  for (float v : out) ASSERT_EQ(v, 0.0f) << "no DC offset from the last frame";
  // And the line comes back from silence, not from the old last frame.
  zel::resampleLinear(mem, in.data(), out.data(), 1024, 1024);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.7f);
}

TEST(Resampler, SpeedModeAtPitchZeroIsSilent) {
  dsptest::TestLine line;
  const auto tone = dsptest::sine(8192, 440.0, 0.5);
  line.feed(tone, 0, 8192);
  std::vector<float> block(2 * 1024);
  zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data());
  line.setPitch(0);
  const int32_t fill = zel::LineBufferFill(line.slot.get());
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data()), 0);
    for (float v : block) ASSERT_EQ(v, 0.0f);
  }
  EXPECT_EQ(zel::LineBufferFill(line.slot.get()), fill) << "nothing read at pitch 0";
}

TEST(Resampler, NullBuffersResetTheMemoryAndBadNumbersAreRefused) {
  std::vector<float> in(2 * 8, 0.5f), out(2 * 8);
  ASSERT_EQ(zel::ResampleLinear(5, in.data(), out.data(), 8, 8), 8);
  EXPECT_EQ(zel::resamplerMemory(5)->last[0], 0.5f);
  EXPECT_EQ(zel::ResampleLinear(5, nullptr, out.data(), 8, 8), 0);
  EXPECT_EQ(zel::resamplerMemory(5)->last[0], 0.0f);
  EXPECT_EQ(zel::ResampleLinear(128, in.data(), out.data(), 8, 8), -1);
  EXPECT_EQ(zel::ResampleLinear(-1, in.data(), out.data(), 8, 8), -1);
  EXPECT_EQ(zel::ResampleLinear(5, in.data(), out.data(), -1, 8), -1);
  EXPECT_EQ(zel::ResampleLinear(5, in.data(), out.data(), 8, 0), 0);
}

TEST(Resampler, FortyEightKilohertzBlocksKeepTheExactLongRunRate) {
  // 1,024 frames at 44.1 kHz are 1,114.56 frames at 48 kHz: blocks of 1,114 and 1,115, exactly
  // 163,840 frames every 147 blocks, and the phase runs on across blocks so a tone keeps its
  // pitch and phase (a fixed 1,117-frame block would play 0.22 % slow).
  constexpr int kBlocks = 2 * 147;
  const auto in = dsptest::sine(1024 * kBlocks, 1000.0, 0.5);
  zel::ResamplerMemory mem;
  std::vector<float> all;
  std::vector<float> out(2 * 1200);
  int64_t total = 0;
  for (int b = 0; b < kBlocks; ++b) {
    const int32_t n = zel::resampleLinearStream(mem, in.data() + 2 * 1024 * b, 1024, out.data(), 1200,
                                                44100, 48000);
    ASSERT_TRUE(n == 1114 || n == 1115) << "block " << b << ": " << n;
    total += n;
    if (b % 147 == 146) {
      EXPECT_EQ(total, 163840 * ((b + 1) / 147)) << b;
    }
    all.insert(all.end(), out.begin(), out.begin() + 2 * n);
  }
  // Against the ideal tone at 48 kHz, one 44.1 kHz frame late: only the interpolation error.
  double worst = 0;
  for (int64_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / 48000.0 - 1.0 / 44100.0;
    const double ideal = t < 0 ? 0.0 : 0.5 * std::sin(2 * M_PI * 1000.0 * t);
    if (t > 0) worst = std::max(worst, std::fabs(all[2 * i] - ideal));
  }
  EXPECT_LT(worst, 0.003);
  EXPECT_NEAR(dsptest::dominantFrequency(all, total - 65536, 65536, 0, 48000.0), 1000.0, 0.2);
}

TEST(Resampler, StreamRefusesTooSmallAnOutputAndStartsOverAfterAReset) {
  std::vector<float> in(2 * 1024, 0.5f), out(2 * 1200);
  EXPECT_EQ(zel::ResampleLinearStream(98, in.data(), 1024, out.data(), 1000, 44100, 48000), -1);
  EXPECT_EQ(zel::ResampleLinearStream(98, in.data(), 1024, out.data(), 1200, 44100, 48000), 1115);
  EXPECT_EQ(zel::ResampleLinearStream(98, in.data(), 1024, out.data(), 1200, 44100, 48000), 1115);
  EXPECT_EQ(zel::ResampleLinearStream(98, nullptr, 0, out.data(), 1200, 44100, 48000), 0);
  EXPECT_EQ(zel::ResampleLinearStream(98, in.data(), 1024, out.data(), 1200, 44100, 48000), 1115);
  EXPECT_EQ(out[0], 0.0f) << "the reset memory is silent";
  EXPECT_LE(zel::resampleStreamMaxOut(1024, 44100, 48000), 1200);
  EXPECT_GE(zel::resampleStreamMaxOut(1024, 44100, 48000), 1115);
}

TEST(Resampler, SilenceThroughTheStreamGivesWhatInterpolatingItGives) {
  // Silence after sound, after silence, and a start from a memory that still holds a frame: the
  // shortcut for silence gives the same counts, the same frames and the same memory.
  std::vector<float> tone = dsptest::sine(1024, 997.0, 0.5), silence(2 * 1024, 0.0f);
  const std::vector<float>* pattern[] = {&tone, &silence, &silence, &tone, &silence, &silence};
  zel::ResamplerMemory a, b;
  std::vector<float> outA(2 * 1200, 7.0f), outB(2 * 1200, 7.0f);
  for (int i = 0; i < 300; ++i) {
    const std::vector<float>& in = *pattern[i % 6];
    const bool quiet = &in == &silence;
    const int32_t na = zel::resampleLinearStream(a, in.data(), 1024, outA.data(), 1200, 44100, 48000);
    const int32_t nb = quiet ? zel::resampleSilenceStream(b, in.data(), 1024, outB.data(), 1200, 44100, 48000)
                             : zel::resampleLinearStream(b, in.data(), 1024, outB.data(), 1200, 44100, 48000);
    ASSERT_EQ(na, nb) << i;
    ASSERT_EQ(0, std::memcmp(outA.data(), outB.data(), sizeof(float) * 2 * na)) << i;
    ASSERT_EQ(a.phase, b.phase) << i;
    ASSERT_EQ(a.last[0], b.last[0]) << i;
    ASSERT_EQ(a.den, b.den) << i;
  }
  EXPECT_EQ(zel::resampleSilenceStream(b, silence.data(), 1024, outB.data(), 1000, 44100, 48000), -1);
}
