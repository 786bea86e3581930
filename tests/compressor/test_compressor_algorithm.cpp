/*
 * Checks the compressor's arithmetic without any plug-in or window: the coefficients derived from
 * the settings, the samples and gains that come out of single frames, the limits put on settings,
 * and the texts shown for them. The tests run on two builds, kCompressor1 and kCompressor2, which
 * differ in defaults and ranges. A stage keeps its gain from frame to frame, so the order in which
 * frames are fed is part of the expected results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compressor/compressor.h"

using namespace compressor;

namespace {

// Starts from a copy of the build's defaults and replaces only the settings named. Nothing is
// clamped here, so a test can pass values outside the range.
std::array<int32_t, kSettingCount> with(const CompressorBuild& b,
                                        std::initializer_list<std::pair<Setting, int32_t>> changes) {
  auto s = b.defaults;
  for (auto [k, v] : changes) s[static_cast<size_t>(k)] = v;
  return s;
}

}  // namespace

TEST(CompressorCoefficients, DefaultsOfBothBuilds) {
  Coefficients c2 = deriveCoefficients(kCompressor2, kCompressor2.defaults);
  // Six decibels count as a factor of exactly two: -2 db gives 2^(-2/6) = 0.7937, and -16 db gives
  // 2^(-16/6) = 0.1575. The make-up gain follows the same rule, 12 db being 2^2 = 4.
  EXPECT_FLOAT_EQ(c2.threshold, 0.7937005f);
  // The rates agree with 2 / (seconds x 44100): 0.5 ms gives 2 / 22.05 = 0.0907, and 80 ms gives 2
  // / 3528 = 0.000567.
  EXPECT_FLOAT_EQ(c2.attack, 0.09070295f);
  EXPECT_FLOAT_EQ(c2.release, 0.00056689343f);
  EXPECT_FLOAT_EQ(c2.makeUp, 1.0f);
  EXPECT_FLOAT_EQ(c2.enhance, 0.020833334f);
  Coefficients c1 = deriveCoefficients(kCompressor1, kCompressor1.defaults);
  EXPECT_FLOAT_EQ(c1.threshold, 0.1574901f);
  EXPECT_FLOAT_EQ(c1.attack, 0.00045351475f);
  EXPECT_FLOAT_EQ(c1.release, 0.0000090702952f);
  EXPECT_FLOAT_EQ(c1.makeUp, 4.0f);
  EXPECT_FLOAT_EQ(c1.enhance, 0.083333336f);
  // Threshold 0 is full scale exactly.
  EXPECT_EQ(deriveCoefficients(kCompressor2, with(kCompressor2, {{kThreshold, 0}})).threshold, 1.0f);
}

// Frame-by-frame vectors; each row is one frame fed to a fresh stage (or the continuing one).
TEST(CompressStereo, ReferenceFrames) {
  struct Row {
    float inL, inR, outL, outR, gain;
  };
  {
    Compressor c(kCompressor2);
    // The rows go through one stage in order, so each starts from the gain the row before it left.
    // The same input repeated brings the gain down from 0.910 to 0.842 to 0.820.
    const Row rows[] = {{0.9f, 0.9f, 0.8223468f, 0.8223468f, 0.90981245f},
                        {0.9f, 0.9f, 0.7604155f, 0.7604155f, 0.8419764f},  // soft knee
                        {0.9f, 0.9f, 0.7398217f, 0.7398217f, 0.8198268f}};
    for (const Row& r : rows) {
      float f[2] = {r.inL, r.inR};
      c.processFrame(f);
      EXPECT_FLOAT_EQ(f[0], r.outL);
      EXPECT_FLOAT_EQ(f[1], r.outR);
      EXPECT_FLOAT_EQ(c.gainLeft(), r.gain);
    }
  }
  {
    // Stage 1 with its make-up gain goes above full scale; nothing here limits it.
    Compressor c(kCompressor1);
    // The right sample is minus half the left and comes out that way too, so both channels were
    // scaled by the same factor.
    float f[2] = {0.5f, -0.25f};
    c.processFrame(f);
    EXPECT_FLOAT_EQ(f[0], 2.0303612f);
    EXPECT_FLOAT_EQ(f[1], -1.0151806f);
    EXPECT_FLOAT_EQ(c.gainLeft(), 0.99955553f);
  }
}

TEST(CompressStereo, SilenceAndTinySamplesBecomeTheFloor) {
  Compressor c(kCompressor2);
  // An exact zero and a tiny negative sample must both come out as the same small positive value,
  // and the gain must stay at exactly 1.
  float f[2] = {0.0f, -3e-8f};
  c.processFrame(f);
  EXPECT_FLOAT_EQ(f[0], 1.0039063e-07f);
  EXPECT_FLOAT_EQ(f[1], 1.0039063e-07f);  // positive whatever its sign
  EXPECT_EQ(c.gainLeft(), 1.0f);
}

TEST(CompressStereo, JointGainFollowsTheLouderChannel) {
  Compressor joint(kCompressor2), split(kCompressor2);
  split.setSettings(with(kCompressor2, {{kJointLR, 0}}));
  float a[2] = {0.95f, 0.0f}, b[2] = {0.95f, 0.0f};
  for (int i = 0; i < 200; ++i) {
    // processFrame overwrites its input, so both frames are filled again on each pass.
    a[0] = b[0] = 0.95f;
    a[1] = b[1] = 0.01f;
    joint.processFrame(a);
    split.processFrame(b);
  }
  EXPECT_LT(joint.gainLeft(), 0.9f);
  EXPECT_LT(a[1], b[1]);           // the quiet right channel is turned down with the left
  // With the channels split, 0.01 on the right is far below the threshold of 0.7937, so its gain
  // is never touched and can be compared exactly.
  EXPECT_EQ(split.gainRight(), 1.0f);
}

TEST(CompressStereo, WithoutSoftKneeNothingHappensAtOrBelowTheThreshold) {
  Compressor c(kCompressor2);
  // With the soft knee, the side-chain filter and the enhancer off, only the plain threshold is
  // left to act.
  c.setSettings(with(kCompressor2, {{kSoftKnee, 0}, {kScFilter, 0}, {kEnhance, 0}}));
  // A thousand frames, so that even a very small change per frame would add up and show.
  for (int i = 0; i < 1000; ++i) {
    float f[2] = {0.79f, -0.79f};  // just below T = 0.7937
    c.processFrame(f);
  }
  EXPECT_EQ(c.gainLeft(), 1.0f);
}

// A stored Attack or Release of 0 would make a rate infinite: values are held to the build's
// ranges, so the output stays finite.
TEST(CompressorSettings, OutOfRangeValuesAreClampedAndTheOutputStaysFinite) {
  struct Case {
    const CompressorBuild* build;
    Setting s;
    int32_t stored, kept;
  };
  // The ranges belong to the build: -40 is kept as a threshold by kCompressor1, while kCompressor2
  // stops at -20.
  const Case cases[] = {{&kCompressor2, kAttack, 0, 1},       {&kCompressor2, kRelease, 0, 5},
                        {&kCompressor2, kThreshold, -99, -20}, {&kCompressor1, kThreshold, -40, -40},
                        {&kCompressor1, kRelease, 9999, 500},  {&kCompressor1, kSoftKnee, 7, 1},
                        {&kCompressor1, kGain, 21, 20},        {&kCompressor2, kEnhance, -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(clampSetting(*c.build, c.s, c.stored), c.kept);
  Compressor c(kCompressor2);
  c.setSettings(with(kCompressor2, {{kAttack, 0}, {kRelease, 0}}));
  EXPECT_EQ(c.setting(kAttack), 1);
  // The two waves rise above the threshold and fall below it about 32 times in 2000 frames, so
  // both the attack and the release rates are used.
  for (int i = 0; i < 2000; ++i) {
    float f[2] = {std::sin(i * 0.1f), std::cos(i * 0.1f)};
    c.processFrame(f);
    ASSERT_TRUE(std::isfinite(f[0]) && std::isfinite(f[1])) << i;
  }
}

TEST(CompressorSettings, ValueLabels) {
  using L = std::array<std::string, 5>;
  // The labels come in the order threshold, attack, release, gain, enhance. In this build a stored
  // attack of 5 reads as 0.5 ms and a stored release of 8 as 80 ms.
  EXPECT_EQ(valueLabels(kCompressor2, kCompressor2.defaults), (L{"-2 db", "0.5 ms", "80 ms", "0 db", "0.5"}));
  EXPECT_EQ(valueLabels(kCompressor1, kCompressor1.defaults),
            (L{"-16 db", "100 ms", "5000 ms", "12 db", "2.0"}));
  EXPECT_EQ(valueLabels(kCompressor2, with(kCompressor2, {{kEnhance, 0}, {kAttack, 250}}))[4], "0.0");
  EXPECT_EQ(valueLabels(kCompressor2, with(kCompressor2, {{kAttack, 250}}))[1], "25.0 ms");
}
