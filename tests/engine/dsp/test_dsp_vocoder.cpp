#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/dsp/keyvocoder.h"
#include "engine/dsp/tempovocoder.h"
#include "engine/mixer/linerenderer.h"
#include "tests/engine/dsp/dsp_line.h"
#include "tests/engine/dsp/dsp_measure.h"

namespace {

using dsptest::TestLine;

std::vector<float> noise(int64_t frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(2 * frames);
  for (auto& x : v) x = d(rng);
  return v;
}

std::vector<float> render(const std::vector<float>& in, int mode, int pitch, int key, int overlap = 16) {
  zel::RenderSettings s;
  s.processingMode = mode;
  s.pitch = pitch;
  s.keyShift = key;
  s.overlap = overlap;
  std::vector<float> out;
  int32_t latency = 0;
  std::string error;
  EXPECT_TRUE(zel::LineRenderer::render(in, s, &out, &latency, &error)) << error;
  return out;
}

bool allFinite(const std::vector<float>& v, float bound) {
  for (float x : v)
    if (!std::isfinite(x) || std::fabs(x) > bound) return false;
  return true;
}

}  // namespace

TEST(Vocoder, IdlePassThroughIsDelayedByTheWindowLessOneHop) {
  const auto in = noise(8 * 1024, 11);
  for (int b : {4, 8, 16, 32, 64}) {
    const int delay = 1024 - 1024 / b;  // 960 at overlap 16
    for (int which = 0; which < 2; ++which) {
      TestLine line;
      std::vector<float> out(in.size());
      for (int blk = 0; blk < 8; ++blk) {
        const float* src = in.data() + 2 * 1024 * blk;
        float* dst = out.data() + 2 * 1024 * blk;
        if (which == 0) ASSERT_EQ(zel::PhaseVocoderB(line.slot.get(), src, dst, 1024, b), 1024);
        else ASSERT_EQ(zel::PhaseVocoderA(line.slot.get(), src, dst, b), 1024);
      }
      for (int i = 0; i < delay; ++i) ASSERT_EQ(out[2 * i], 0.0f);
      for (int i = delay; i < 8 * 1024; ++i) {
        ASSERT_EQ(out[2 * i], in[2 * (i - delay)]) << (which ? "key" : "tempo") << " b " << b << " at " << i;
        ASSERT_EQ(out[2 * i + 1], in[2 * (i - delay) + 1]);
      }
    }
  }
}

TEST(Vocoder, AKeyShiftedSteadyToneStaysSteady) {
  // Every shift of the key range on a 1 kHz tone, and the shifts that fared worst on a 700 Hz
  // one (near the hop rate at overlap 16), at the default overlap: the level stays within 1 dB
  // of the input's and does not warble, nothing below 40 Hz comes up to -40 dB, and the tone lands
  // within 0.5 % of its new pitch. The output lasts as long as the input.
  const std::vector<int> all = {-12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1,
                                1,   2,   3,   4,  5,  6,  7,  8,  9,  10, 11, 12};
  for (auto [hz, keys] : {std::pair{1000.0, all}, {700.0, std::vector<int>{-11, -3, -2, 5, 12}}}) {
    const auto tone = dsptest::sine(2 * 44100, hz);
    const double inRms = dsptest::rms(tone, 22050, 32768);
    for (int key : keys) {
      SCOPED_TRACE(testing::Message() << hz << " Hz, key " << key);
      const auto out = render(tone, 2, 1000, key);
      ASSERT_EQ(out.size(), tone.size());
      EXPECT_NEAR(20 * std::log10(dsptest::rms(out, 22050, 32768) / inRms), 0.0, 1.0);
      EXPECT_LT(dsptest::levelSwingDb(out, 22050, 32768), 1.0);
      EXPECT_LT(dsptest::energyBelowDb(out, 22050, 32768, 40.0), -40.0);
      const double want = hz * std::pow(2.0, key / 12.0);
      EXPECT_NEAR(dsptest::dominantFrequency(out, 22050, 32768), want, want * 0.005);
    }
  }
}

TEST(Vocoder, AKeyShiftedChordKeepsItsPartialsApart) {
  // A sustained A major chord: its three fundamentals lie less than two bins of the window apart
  // and share one lobe, so each bin's phase mixes them. Shifted, nearly all the energy stays on
  // the shifted partials, as much at an octave as at a tone.
  const auto chord = dsptest::chord(2 * 44100);
  for (int key : {-12, -9, -5, -1, 2, 7, 11, 12}) {
    SCOPED_TRACE(testing::Message() << "key " << key);
    const auto out = render(chord, 2, 1000, key);
    const double off = dsptest::energyOffPartialsDb(out, 22050, 32768,
                                                    dsptest::chordPartials(std::pow(2.0, key / 12.0)));
    EXPECT_LT(off, -20.0);
  }
}

TEST(Vocoder, EveryOverlapKeepsAShiftedTonesLevelAndPitch) {
  const auto tone = dsptest::sine(2 * 44100, 1000.0);
  const double inRms = dsptest::rms(tone, 22050, 32768);
  for (int overlap : {4, 8, 32, 64}) {
    for (int key : {-12, -2, 5}) {
      SCOPED_TRACE(testing::Message() << "overlap " << overlap << ", key " << key);
      const auto out = render(tone, 2, 1000, key, overlap);
      EXPECT_NEAR(20 * std::log10(dsptest::rms(out, 22050, 32768) / inRms), 0.0, 1.0);
      EXPECT_LT(dsptest::levelSwingDb(out, 22050, 32768), 1.0);
      const double want = 1000.0 * std::pow(2.0, key / 12.0);
      EXPECT_NEAR(dsptest::dominantFrequency(out, 22050, 32768), want, want * 0.005);
    }
  }
}

TEST(Vocoder, DownwardShiftsTakeNoMirroredBins) {
  // Only the positive-frequency bins are shifted: the upper half of the transform mirrors them
  // and would come back near the top of the band.
  const auto tone = dsptest::sine(3 * 44100, 1000.0);
  for (int key : {-12, -5}) {
    const auto out = render(tone, 2, 1000, key);
    EXPECT_LT(dsptest::energyAbove(out, 22050, 65536, 4000.0), 1e-3) << key;
  }
}

TEST(Vocoder, TempoKeepsThePitchAndTakesTheStretchedInput) {
  TestLine line(1 << 16, 1);
  line.setPitch(1100);
  const auto tone = dsptest::sine(60000, 1000.0);
  line.feed(tone, 0, 60000);
  std::vector<float> block(2 * 1024);
  for (int b = 0; b < 4; ++b) {
    const int32_t before = zel::LineBufferFill(line.slot.get());
    EXPECT_EQ(zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data()), 1120);
    EXPECT_EQ(before - zel::LineBufferFill(line.slot.get()), 1120) << "1,126 rounded down to 16s";
  }
  const auto in = dsptest::sine(3 * 44100, 1000.0);
  const auto out = render(in, 1, 1100, 0);
  EXPECT_EQ(out.size() / 2, (in.size() / 2 * 1024 + 1119) / 1120);
  EXPECT_NEAR(dsptest::dominantFrequency(out, 22050, 65536), 1000.0, 5.0);
}

TEST(Vocoder, ChangingTheOverlapMidStreamStaysFinite) {
  const int overlaps[] = {4, 64, 16, 8, 32, 64, 4, 16};
  const auto music = noise(200000, 5);
  struct Case {
    int mode, pitch, key;
  } cases[] = {{1, 1100, 0}, {1, 900, 0}, {2, 1000, 3}, {2, 1200, -4}, {2, 1000, 100000},
               {2, 1000, -100000}};  // absurd shifts are held to two octaves
  for (const Case& c : cases) {
    TestLine line(1 << 16, c.mode);
    line.setPitch(c.pitch);
    line.rec->keyShift = c.key;
    std::vector<float> block(2 * 1024);
    int64_t fed = 0;
    for (int b = 0; b < 64; ++b) {
      fed += line.feed(music, fed, 4096);
      zel::processLineBlock(*line.slot, zel::LineBlock{overlaps[b % 8], line.work.data()}, block.data());
      ASSERT_TRUE(allFinite(block, 8.0f)) << "mode " << c.mode << " block " << b;
    }
  }
}

TEST(Vocoder, EngageAndReleaseStayWithinTheCrossFade) {
  // A 440 Hz tone: plain for 12 blocks, processed for 16, plain again for 12. Every step between
  // neighbouring frames stays within what a linear cross-fade between the two signals can add to
  // their own steps. The dry signal heard while the tempo vocoder engages stays continuous.
  const auto tone = dsptest::sine(60 * 1024 * 2, 440.0, 0.5);
  struct Case {
    int mode, pitch, key;
  } cases[] = {{2, 1000, 3}, {2, 1000, -5}, {1, 1100, 0}, {1, 900, 0}, {1, 2000, 0}};
  for (int overlap : {16, 64}) {
    const int hop = 1024 / overlap;
    for (const Case& c : cases) {
      TestLine line(1 << 17, c.mode);
      std::vector<float> out;
      std::vector<float> block(2 * 1024);
      int64_t fed = 0;
      for (int b = 0; b < 40; ++b) {
        const bool on = b >= 12 && b < 28;
        line.setPitch(on ? c.pitch : 1000);
        line.rec->keyShift = on ? c.key : 0;
        while (zel::LineBufferFill(line.slot.get()) < 4096) fed += line.feed(tone, fed, 8192);
        zel::processLineBlock(*line.slot, zel::LineBlock{overlap, line.work.data()}, block.data());
        out.insert(out.end(), block.begin(), block.end());
      }
      const double dryStep = dsptest::maxStep(out, 4 * 1024, 7 * 1024);
      const double procStep = dsptest::maxStep(out, 20 * 1024, 7 * 1024);
      double peak = 0;
      for (float v : out) peak = std::max(peak, double(std::fabs(v)));
      const double bound = dryStep + procStep + 2 * peak / hop;
      const std::string what = "mode " + std::to_string(c.mode) + " pitch " + std::to_string(c.pitch) +
                               " key " + std::to_string(c.key) + " overlap " + std::to_string(overlap);
      EXPECT_LT(dsptest::maxStep(out, 1024, 39 * 1024), bound) << what;
      EXPECT_LT(peak, 1.0) << what;
    }
  }
}

TEST(Vocoder, ReleasedKeyShiftPassesTheInputAgain) {
  // After the shift is taken away the vocoder releases within a block and then passes the input
  // through with its window delay.
  TestLine line(1 << 17, 2);
  const auto in = noise(40 * 1024, 9);
  std::vector<float> out, block(2 * 1024);
  int64_t fed = 0;
  for (int b = 0; b < 30; ++b) {
    line.rec->keyShift = b >= 5 && b < 15 ? 4 : 0;
    fed += line.feed(in, fed, 1024);
    zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data());
    out.insert(out.end(), block.begin(), block.end());
  }
  EXPECT_EQ(line.slot->keyVocoder.counter, 0);
  const int delay = 960 + 1;  // the window, and the speed resampler's one frame
  for (int i = 17 * 1024; i < 30 * 1024; ++i)
    ASSERT_NEAR(out[2 * i], in[2 * (i - delay)], 1e-5) << i;  // the line equaliser's rounding only
}

TEST(Vocoder, AModeChangeNeverReplaysAnOldWindow) {
  // Tempo mode hears a tone, speed mode runs for a while, then tempo mode again on silence: the
  // tempo vocoder must start afresh, not play its old window.
  TestLine line(1 << 16, 1);
  line.setPitch(1100);
  const auto tone = dsptest::sine(8 * 1120, 440.0, 0.5);
  std::vector<float> block(2 * 1024);
  line.feed(tone, 0, 8 * 1120);
  for (int b = 0; b < 8; ++b)
    zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data());
  line.setMode(0);
  const std::vector<float> silence(2 * 8192, 0.0f);
  for (int b = 0; b < 3; ++b) {
    line.feed(silence, 0, 1100);
    zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data());
  }
  line.setMode(1);
  for (int b = 0; b < 4; ++b) {
    line.feed(silence, 0, 1120);
    zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, block.data());
    for (float v : block) ASSERT_LT(std::fabs(v), 1e-6f) << "block " << b;
  }
}

TEST(Vocoder, TornDownLinesAreRefused) {
  TestLine line;
  std::vector<float> in(2 * 2048), out(2 * 1024);
  line.rec->state = kZelLineTornDown;
  EXPECT_EQ(zel::PhaseVocoderB(line.slot.get(), in.data(), out.data(), 1024, 16), -1);
  EXPECT_EQ(zel::PhaseVocoderA(line.slot.get(), in.data(), out.data(), 16), -1);
  EXPECT_EQ(zel::processLineBlock(*line.slot, zel::LineBlock{16, line.work.data()}, out.data()), -1);
}

namespace {

// Interleaved stereo: each channel a sum of steady partials (frequency, amplitude), each with its
// own phase so no two line up.
std::vector<float> stereoPartials(int64_t frames, const std::vector<std::pair<double, double>>& left,
                                  const std::vector<std::pair<double, double>>& right) {
  std::vector<float> v(2 * frames, 0.0f);
  for (int ch = 0; ch < 2; ++ch) {
    const auto& parts = ch ? right : left;
    for (size_t q = 0; q < parts.size(); ++q)
      for (int64_t i = 0; i < frames; ++i)
        v[2 * i + ch] += static_cast<float>(
            parts[q].second * std::sin(2 * M_PI * parts[q].first * i / dsptest::kRate + q + 2 * ch));
  }
  return v;
}

std::vector<std::pair<double, double>> notes(std::initializer_list<double> fundamentals) {
  std::vector<std::pair<double, double>> p;
  for (double f : fundamentals)
    for (int h = 1; h <= 6; ++h) p.push_back({f * h, 0.08 / h});
  return p;
}

}  // namespace

TEST(Vocoder, AShiftedStereoPairKeepsEachChannelsOwnTones) {
  // Different material hard left and hard right: each channel is shifted as though it were alone
  // (its pitch within 0.5 cent, a lone tone's level within 0.1 dB, its energy off its own shifted
  // partials as low as a mono signal's), and nothing of one channel turns up in the other: at each
  // of a channel's strongest shifted partials (a chord's fundamentals; its weak upper harmonics lie
  // near what is left of the other channel's) the other channel is at least 40 dB below it.
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> left, right;
    double offBound;  // dB, energy off the channel's own shifted partials
  };
  const Case cases[] = {
      {"two tones", {{1000.0, 0.5}}, {{700.0, 0.5}}, -25.0},
      {"tones a bin apart", {{1000.0, 0.5}}, {{1043.0, 0.5}}, -25.0},
      {"a chord split", notes({220.0, 329.63}), notes({277.18}), -20.0},
  };
  constexpr int64_t kFirst = 22050, kCount = 32768;
  for (const Case& c : cases) {
    const auto in = stereoPartials(2 * 44100, c.left, c.right);
    for (int key : {-5, 2, 7}) {
      SCOPED_TRACE(testing::Message() << c.what << ", key " << key);
      const double ratio = std::pow(2.0, key / 12.0);
      const auto out = render(in, 2, 1000, key);
      ASSERT_EQ(out.size(), in.size());
      for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch ? "right" : "left");
        const auto& own = ch ? c.right : c.left;
        std::vector<double> want;
        for (const auto& [f, a] : own) want.push_back(f * ratio);
        const double off = dsptest::energyOffPartialsDb(out, kFirst, kCount, want, ch);
        EXPECT_LT(off, c.offBound);
        if (own.size() == 1) {
          const double cents =
              1200 * std::log2(dsptest::dominantFrequency(out, kFirst, kCount, ch) / want[0]);
          EXPECT_LT(std::fabs(cents), 0.5);
          const double level = 20 * std::log10(dsptest::rms(out, kFirst, kCount, ch) /
                                                dsptest::rms(in, kFirst, kCount, ch));
          EXPECT_LT(std::fabs(level), 0.1);
        }
        double worstLeak = -1000.0, loudest = 0.0;
        for (const auto& [f, a] : own) loudest = std::max(loudest, a);
        for (size_t q = 0; q < own.size(); ++q) {
          if (own[q].second < 0.5 * loudest) continue;
          const double f = want[q];
          const double here = dsptest::amplitudeAt(out, kFirst, kCount, f, ch);
          const double there = dsptest::amplitudeAt(out, kFirst, kCount, f, 1 - ch);
          worstLeak = std::max(worstLeak, 20 * std::log10(std::max(there, 1e-30) / here));
        }
        EXPECT_LT(worstLeak, -40.0);
      }
    }
  }
}
