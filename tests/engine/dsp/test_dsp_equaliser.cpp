#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/dsp/lineequaliser.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/zel.h"
#include "tests/engine/dsp/dsp_line.h"
#include "tests/engine/dsp/dsp_measure.h"

namespace {

std::vector<float> noise(int64_t frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(2 * frames);
  for (auto& x : v) x = d(rng);
  return v;
}

// Gain at one frequency in equaliser units (6 per doubling), after the filters settled.
template <class Process>
double unitsAt(double f, Process process) {
  auto x = dsptest::sine(16384, f, 0.5);
  process(x);
  return 6 * std::log2(dsptest::amplitudeAt(x, 8192, 8192, f) / 0.5);
}

// Where a band's boost is largest over a sweep, and its size there.
struct Peak {
  double freq, units;
};

template <class Process>
Peak sweep(Process process, double from = 60, double to = 10000) {
  Peak best{0, -100};
  for (double f = from; f < to; f *= 1.12) {
    const double u = unitsAt(f, process);
    if (u > best.units) best = {f, u};
  }
  return best;
}

zel::MasterEqSettings stages(int n) {
  zel::MasterEqSettings s;
  s.stages = n;
  return s;
}

}  // namespace

TEST(MasterEq, UnityGainsGiveTheInputBackAfterTheRamp) {
  for (int st : {4, 8}) {
    zel::MasterEqualiser eq;
    for (int b = 0; b < 10; ++b) ASSERT_EQ(eq.setGain(b, 0.0f), 0);
    eq.reset();
    const auto in = noise(4096, 1);
    auto x = in;
    eq.process(x.data(), 4096, stages(st));
    for (int i = 2 * 1000; i < 2 * 4096; ++i) ASSERT_NEAR(x[i], in[i] + 1e-8f, 1e-5) << st << " " << i;
  }
}

TEST(MasterEq, GainsAreClampedAndOnlyTenBandsExist) {
  EXPECT_EQ(zelSetEQ(3, 30.0f), 0);
  EXPECT_NEAR(zel::MasterEqualiser::global().targetGain(3), 16.0f, 1e-4);
  EXPECT_EQ(zelSetEQ(0, -100.0f), 0);
  EXPECT_NEAR(zel::MasterEqualiser::global().targetGain(0), 1.0f / 16.0f, 1e-6);
  EXPECT_EQ(zelSetEQ(9, 6.0f), 0);
  EXPECT_NEAR(zel::MasterEqualiser::global().targetGain(9), 2.0f, 1e-5);
  EXPECT_EQ(zelSetEQ(10, 0.0f), -1);
  EXPECT_EQ(zelSetEQ(-1, 0.0f), -1);
  EXPECT_EQ(zelSetEQ(2, std::nanf("")), -1);
  EXPECT_NEAR(zel::MasterEqualiser::global().targetGain(2), 1.0f, 1e-6) << "unity before any setting";
}

TEST(MasterEq, AfterAResetAUnityBandTakesAThousandFrames) {
  zel::MasterEqualiser eq;
  eq.setGain(4, 0.0f);
  eq.process(nullptr, 0, stages(4));
  std::vector<float> x(2 * 1000, 0.1f);
  eq.process(x.data(), 999, stages(4));
  EXPECT_LT(eq.currentGain(4), 0.9995f);
  EXPECT_GT(eq.currentGain(4), 0.998f);
  eq.process(x.data(), 1, stages(4));
  EXPECT_NEAR(eq.currentGain(4), 1.0f, 1e-4);
  eq.process(x.data(), 1000, stages(4));
  EXPECT_NEAR(eq.currentGain(4), 1.0f, 1e-4) << "it stays, it does not snap or overshoot";
}

TEST(MasterEq, SilenceLeavesOnlyTheDenormalGuard) {
  zel::MasterEqualiser eq;
  std::vector<float> x(2 * 3000, 0.0f);
  eq.process(x.data(), 3000, stages(8));
  for (int i = 2 * 1000; i < 2 * 3000; ++i) ASSERT_NEAR(x[i], 2e-8f, 1e-12) << i;
}

TEST(MasterEq, BandsRiseWithTheirIndexAndTheStageCountReshapesThem) {
  // Ten narrow bands overlap, so one band alone lifts its centre by most of its setting.
  auto withBand = [](int band, int st) {
    return [band, st](std::vector<float>& x) {
      zel::MasterEqualiser eq;
      for (int j = 0; j < 10; ++j) eq.setGain(j, j == band ? 6.0f : 0.0f);
      eq.process(x.data(), static_cast<int32_t>(x.size() / 2), stages(st));
    };
  };
  double lastFreq = 0;
  for (int band : {1, 4, 7}) {
    const Peak p = sweep(withBand(band, 4), 30, 15000);
    EXPECT_GT(p.units, 3.0) << band;
    EXPECT_LT(p.units, 6.5) << band;
    EXPECT_GT(p.freq, lastFreq) << band;
    lastFreq = p.freq;
  }
  // Eight stages (EqDbRange) make the bands steeper: the same boost reaches further at its centre.
  EXPECT_GT(sweep(withBand(4, 8), 200, 2000).units, sweep(withBand(4, 4), 200, 2000).units);

  // Switching the stage count mid-stream recomputes the filters and stays sound.
  zel::MasterEqualiser eq;
  for (int j = 0; j < 10; ++j) eq.setGain(j, j % 2 ? 24.0f : -24.0f);
  auto x = noise(8192, 4);
  for (int blk = 0; blk < 8; ++blk) {
    eq.process(x.data() + 2 * 1024 * blk, 1024, stages(blk % 2 ? 8 : 4));
    for (int i = 0; i < 2 * 1024; ++i) ASSERT_TRUE(std::isfinite(x[2 * 1024 * blk + i]));
  }
}

TEST(MasterEq, BandMetersFollowTheBandsWhenTheAnalyserRuns) {
  zel::MasterEqualiser eq;
  zel::MasterEqSettings s = stages(4);
  float level[8][10], hold[8][10];
  auto x = dsptest::sine(4096, 900.0, 0.5);  // band 5's region
  eq.process(x.data(), 4096, s);
  eq.readMeters(level, hold);
  EXPECT_EQ(level[7][5], 0.0f) << "no analyser style: meters stay";
  s.analyzerStyle = 1;
  x = dsptest::sine(4096, 900.0, 0.5);
  eq.process(x.data(), 4096, s);
  eq.readMeters(level, hold);
  for (int j = 0; j < 10; ++j)
    if (j != 5) {
      EXPECT_GT(level[7][5], level[7][j]) << j;
    }
  EXPECT_GE(hold[7][5], level[7][5]);
  auto quiet = std::vector<float>(2 * 1024, 0.0f);
  eq.process(quiet.data(), 1024, s);
  float level2[8][10], hold2[8][10];
  eq.readMeters(level2, hold2);
  EXPECT_EQ(level2[6][5], level[7][5]) << "the history moved one row";
  EXPECT_NEAR(level2[7][5], level[7][5] * 0.95f, 1e-6) << "falls by 0.95 a block";
  EXPECT_NEAR(hold2[7][5], hold[7][5] * 0.98f, 1e-6);
}

TEST(LineEq, UnityAndDoubling) {
  const auto in = noise(4096, 2);
  struct Case {
    float value, factor;
  } cases[] = {{0.0f, 1.0f}, {6.0f, 2.0f}, {-6.0f, 0.5f}};
  for (const Case& c : cases) {
    dsptest::TestLine line;
    for (auto& g : line.slot->eqGains) g = c.value;
    auto x = in;
    zel::LineEqualiser::process(*line.slot, x.data(), 4096, false);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], c.factor * in[i] + 1e-8f, 3e-6) << c.value << " " << i;
  }
}

TEST(LineEq, ALineWithoutSongSettingsIsAtUnity) {
  // A bound or freshly opened line whose settings were not loaded: value 0 on every band, not 1
  // (which would lift the whole line by a sixth of a doubling).
  dsptest::TestLine line;
  zel::LineEqualiser::setUnityGains(*line.slot);
  for (auto& g : line.slot->eqGains) EXPECT_EQ(g.load(), 0.0f);
  const auto in = dsptest::sine(8192, 440.0, 0.5);
  auto x = in;
  zel::LineEqualiser::process(*line.slot, x.data(), 8192, false);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], in[i], 1e-5) << i;
  LineSlot fresh;
  fresh.reset();
  for (auto& g : fresh.eqGains) EXPECT_EQ(g.load(), 0.0f);
}

TEST(LineEq, EachBandBoostsAndCutsByItsSettingAtItsCentre) {
  auto withBand = [](int band, float v) {
    return [band, v](std::vector<float>& x) {
      dsptest::TestLine line;
      for (int j = 0; j < 5; ++j) line.slot->eqGains[j] = j == band ? v : 0.0f;
      zel::LineEqualiser::process(*line.slot, x.data(), static_cast<int32_t>(x.size() / 2), false);
    };
  };
  // The three middle bands: the centre is where the boost peaks; a cut is measured there too.
  double lastFreq = 0;
  for (int band = 1; band <= 3; ++band) {
    const Peak p = sweep(withBand(band, 6.0f));
    EXPECT_NEAR(p.units, 6.0, 1.0) << "band " << band << " at " << p.freq << " Hz";
    EXPECT_NEAR(unitsAt(p.freq, withBand(band, -6.0f)), -6.0, 1.0) << "band " << band;
    EXPECT_GT(p.freq, lastFreq) << band;
    lastFreq = p.freq;
  }
  // The outer bands are shelves: most of the setting at their end of the spectrum, nothing at
  // the other.
  EXPECT_GT(unitsAt(25, withBand(0, 6.0f)), 4.5);
  EXPECT_NEAR(unitsAt(5000, withBand(0, 6.0f)), 0.0, 0.1);
  EXPECT_GT(unitsAt(16000, withBand(4, 6.0f)), 4.5);
  EXPECT_NEAR(unitsAt(50, withBand(4, 6.0f)), 0.0, 0.1);
}

TEST(LineEq, BandMetersAndReset) {
  dsptest::TestLine line;
  auto x = dsptest::sine(4096, 150.0, 0.5);  // low band
  zel::LineEqualiser::process(*line.slot, x.data(), 4096, true);
  auto& m = line.slot->lineEq.meters;
  EXPECT_GT(m[0][0].load() + m[0][1].load(), 0.3f);
  EXPECT_LT(m[0][4].load(), 0.05f);
  const float first = m[0][1].load();
  auto silent = std::vector<float>(2 * 1024, 0.0f);
  zel::LineEqualiser::process(*line.slot, silent.data(), 1024, true);
  EXPECT_EQ(m[1][1].load(), first) << "the history moved one row";
  EXPECT_LT(m[0][1].load(), first);
  EXPECT_EQ(zel::LineEq(line.slot.get(), nullptr, 0), 0);
  EXPECT_EQ(m[0][1].load(), 0.0f);
  EXPECT_EQ(line.slot->lineEq.filter[0][0][0], 0.0f);
  line.rec->state = kZelLineTornDown;
  EXPECT_EQ(zel::LineEq(line.slot.get(), x.data(), 16), -1);
}

namespace {

// Blocks of noise with a loud burst, silence and a full-scale edge, through gains that move
// between blocks: what both equalisers see in a song.
std::vector<std::vector<float>> varied(int blocks, int32_t frames) {
  std::vector<std::vector<float>> out;
  for (int b = 0; b < blocks; ++b) {
    auto x = noise(frames, 40u + static_cast<unsigned>(b));
    if (b % 4 == 1) std::fill(x.begin(), x.end(), 0.0f);
    if (b % 4 == 2)
      for (size_t i = 0; i < x.size(); i += 97) x[i] = (i / 97) % 2 ? 1.0f : -1.0f;
    out.push_back(std::move(x));
  }
  return out;
}

struct PortableOnly {
  explicit PortableOnly(bool on) { zel::useMasterEqPortablePathForTesting(on); }
  ~PortableOnly() { zel::useMasterEqPortablePathForTesting(false); }
};

}  // namespace

// The master equaliser written out band by band and stage by stage: one-pole cascades, the gain
// ramp, the bands as differences of neighbouring cascades, the floor that keeps silence out of
// denormals.
// The band meters' newest level.
float meterLevel(const zel::MasterEqualiser& eq, int band) {
  float level[zel::kMasterMeterRows][zel::kMasterEqBands], hold[zel::kMasterMeterRows][zel::kMasterEqBands];
  eq.readMeters(level, hold);
  return level[zel::kMasterMeterRows - 1][band];
}

struct ReferenceMasterEq {
  float coeff[10], filter[8][10][2] = {}, gain[10] = {}, peak[10] = {};
  int stages;
  explicit ReferenceMasterEq(int st) : stages(st) {
    const float c[10] = {0.01421f, 0.028715f, 0.055472f, 0.115772f, 0.199592f,
                         0.356858f, 0.554702f, 0.754692f, 0.910413f, 1.0f};
    for (int j = 0; j < 10; ++j) coeff[j] = st == 8 ? std::pow(c[j], 0.8f) : c[j];
  }
  void process(float* f, int32_t count, const float* target) {
    for (float& p : peak) p = 0.0f;
    for (int32_t i = 0; i < count; ++i, f += 2) {
      for (int j = 0; j < 10; ++j) {
        if (target[j] > gain[j] + 0.001f) gain[j] += 0.001f;
        else if (target[j] < gain[j] - 0.001f) gain[j] -= 0.001f;
      }
      for (int ch = 0; ch < 2; ++ch) {
        if (std::fabs(f[ch]) < 1e-8f) f[ch] = 1e-8f;
        float top[10];
        for (int j = 0; j < 10; ++j) {
          float v = f[ch];
          for (int k = 0; k < stages; ++k) v = filter[k][j][ch] += (v - filter[k][j][ch]) * coeff[j];
          top[j] = v;
        }
        float below = 0.0f, sum = 0.0f;
        for (int j = 0; j < 10; ++j) {
          const float band = top[j] - below;
          below = top[j];
          peak[j] = std::max(peak[j], std::fabs(band));
          sum += gain[j] * band;
        }
        f[ch] = 1e-8f + sum;
      }
    }
  }
};

TEST(EqualiserPaths, TheMasterEqualiserGivesTheSamplesOfItsCascadesWrittenOut) {
  // Gains that ramp for part of a block and hold for the rest, with loud, silent and full-scale
  // blocks: every sample, the gains and the band meters' peaks equal bit for bit.
  const auto blocks = varied(12, 1024);
  for (int portable = 0; portable < 2; ++portable)
    for (int st : {4, 8}) {
      PortableOnly only(portable == 1);
      zel::MasterEqualiser eq;
      eq.reset();
      ReferenceMasterEq ref(st);
      zel::MasterEqSettings settings = stages(st);
      settings.analyzerStyle = 1;
      for (int b = 0; b < 12; ++b) {
        float target[10];
        for (int j = 0; j < 10; ++j) {
          eq.setGain(j, b % 3 == 2 ? 0.0f : static_cast<float>((b * 7 + j * 5) % 49 - 24) / 8.0f);
          target[j] = eq.targetGain(j);
        }
        auto x = blocks[b], y = blocks[b];
        float before[10];
        for (int j = 0; j < 10; ++j) before[j] = meterLevel(eq, j);
        eq.process(x.data(), 1024, settings);
        ref.process(y.data(), 1024, target);
        ASSERT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(float)))
            << st << " stages, block " << b << (portable ? ", portable" : "");
        for (int j = 0; j < 10; ++j) {
          ASSERT_EQ(eq.currentGain(j), ref.gain[j]) << b << " band " << j;
          const float level = (ref.gain[j] * 0.4f + 0.5f) * ref.peak[j];
          ASSERT_EQ(meterLevel(eq, j), std::max(level, before[j] * 0.95f)) << b << " band " << j;
        }
      }
    }
}
