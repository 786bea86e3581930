// What reaches the primary device: 16-bit conversion, line level and pan, master levels, mono,
// the plug-in chain, the 48 kHz block pattern and the master meters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <limits>

#include "engine/mixer/masteroutput.h"
#include "tests/engine/mixer/mixer_harness.h"

namespace {

using mixtest::MixerHarness;

TEST(MixerOutput, SamplesBecomeSixteenBitClampedShortOfFullScale) {
  const struct {
    float in;
    int16_t out;
  } cases[] = {
      {1.5f, 32765},     {-1.0f, -32765}, {1.0f, 32765},  {0.25f, 8191},
      {-0.125f, -4095},  {0.0f, 0},       {1e30f, 32765}, {-1e30f, -32765},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zel::toOutputSample(c.in), c.out) << c.in;
}

TEST(MixerOutput, MasterLevelSettlesOnItsTargetInsteadOfFlippingAroundIt) {
  zel::MasterOutput m;
  m.setTargets(1.0f, 0.3f, 0.0f);
  std::vector<float> block(2048);
  for (int b = 0; b < 10; ++b) {
    std::fill(block.begin(), block.end(), 1.0f);
    m.applyLevels(block.data(), 1024, false);
  }
  // The ramp up takes about 3,000 frames; then the level holds still just short of its target
  // (within the ramp's window of 0.0005), never stepping past it and back.
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(block[2 * i], block[2046]) << i;
    ASSERT_EQ(block[2 * i + 1], block[2047]) << i;
  }
  EXPECT_LE(block[2046], 1.0f);
  EXPECT_GE(block[2046], 1.0f - 0.0005f);
  EXPECT_LE(block[2047], 0.3f);
  EXPECT_GE(block[2047], 0.3f - 0.0005f);
  m.setTargets(0.0f, 0.0f, 0.0f);
  for (int b = 0; b < 10; ++b) {
    std::fill(block.begin(), block.end(), 1.0f);
    m.applyLevels(block.data(), 1024, false);
  }
  EXPECT_EQ(m.currentLeft(), 0.0f);  // falls to silence, not towards it for ever
  EXPECT_EQ(block[2046], 0.0f);
}

TEST(MixerOutput, SilenceRampsTheLevelsAndTheMetersAsSilentSamplesWould) {
  // The mixer skips the samples of a silent block: the levels must ramp, the meters fall and the
  // output read as they do when silence goes through sample by sample.
  const struct {
    float fromLeft, fromRight, left, right;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, 0.3f},   // rising from nothing
      {1.0f, 0.8f, 0.0f, 0.0f},   // falling to nothing
      {0.5f, 0.5f, 0.5f, 0.5f},   // settled
      {0.9f, 0.1f, 0.2f, 0.7f},   // one up, one down
      {0.3f, 0.3f, -0.4f, 0.3f},  // a target below zero
  };
  for (const auto& c : cases) {
    zel::MasterOutput plain, quiet;
    std::vector<float> loud(2048, 0.5f), zeros(2048);
    std::vector<int16_t> outPlain(2048), outQuiet(2048, 99);
    for (zel::MasterOutput* m : {&plain, &quiet}) {
      m->setCurrent(c.fromLeft, c.fromRight);
      m->setTargets(c.left, c.right, 0.0f);
      m->convertMain(loud.data(), 1024, outPlain.data());  // something on the meters to fall from
    }
    for (int b = 0; b < 8; ++b) {
      std::fill(zeros.begin(), zeros.end(), 0.0f);
      plain.applyLevels(zeros.data(), 1024, b % 2 == 1);
      quiet.rampLevels(1024);
      for (zel::MasterOutput* m : {&plain, &quiet}) m->decayMeters(false);
      plain.convertMain(zeros.data(), 1024, outPlain.data());
      quiet.convertSilence(1024, outQuiet.data());
      ASSERT_EQ(plain.currentLeft(), quiet.currentLeft()) << c.left << " block " << b;
      ASSERT_EQ(plain.currentRight(), quiet.currentRight()) << c.right << " block " << b;
      ASSERT_EQ(outPlain, outQuiet) << b;
      float mp[4][zel::kMasterMeterHistory], mq[4][zel::kMasterMeterHistory];
      plain.readMeters(mp);
      quiet.readMeters(mq);
      ASSERT_EQ(0, std::memcmp(mp, mq, sizeof mp)) << b;
    }
  }
}

TEST(MixerOutput, NonNumbersFromTheProgramNeverReachTheMix) {
  zel::MasterOutput m;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  m.setTargets(nan, INFINITY, nan);
  EXPECT_EQ(m.targetLeft(), 0.0f);
  EXPECT_EQ(m.targetRight(), 0.0f);
  EXPECT_EQ(m.monitorVolume(), 0.0f);
}

struct MixRow {
  const char* what;
  float left, right;  // the line's constant frame
  float volume;
  int32_t pan;
  float masterLeft, masterRight;
  int32_t masterMono;  // the MasterMono option
  int16_t expectLeft, expectRight;
};

class MixerRender : public ::testing::Test, public MixerHarness {};

TEST_F(MixerRender, LineLevelPanMasterLevelsAndMonoReachThePrimaryDevice) {
  const MixRow rows[] = {
      {"plain", 0.25f, -0.125f, 1.0f, 0, 1.0f, 1.0f, 0, 8191, -4095},
      {"clipped", 1.5f, -1.5f, 1.0f, 0, 1.0f, 1.0f, 0, 32765, -32765},
      {"pan right halves left", 0.25f, -0.125f, 1.0f, 50, 1.0f, 1.0f, 0, 4095, -4095},
      {"pan left halves right", 0.25f, -0.125f, 1.0f, -50, 1.0f, 1.0f, 0, 8191, -2047},
      {"line volume", 0.25f, -0.125f, 0.5f, 0, 1.0f, 1.0f, 0, 4095, -2047},
      {"faded to nothing is silent", 0.25f, -0.125f, 0.0f, 0, 1.0f, 1.0f, 0, 0, 0},
      {"master left", 0.25f, -0.125f, 1.0f, 0, 0.5f, 1.0f, 0, 4095, -4095},
      {"mono 1975", 0.25f, -0.125f, 1.0f, 0, 1.0f, 1.0f, 1975, 2047, 2047},
      {"mono 1 is no mono", 0.25f, -0.125f, 1.0f, 0, 1.0f, 1.0f, 1, 8191, -4095},
  };
  int n = 0;
  for (const MixRow& row : rows) {
    SCOPED_TRACE(row.what);
    setOptions([&](EngineOptions& o) { o.MasterMono = row.masterMono; });
    zel::MasterOutput::global().setCurrent(0.0f, 0.0f);
    zelSetMainVol(row.masterLeft, row.masterRight, 1.0f);
    mixtest::TestLine& line = playLine(n, row.left, row.right);
    zelSetVolume(line.rec.get(), row.volume, 0.0f);  // ramped from 1.0 within the first block
    zelSetPan(line.rec.get(), row.pan);
    std::vector<int16_t> s = renderToWav("row" + std::to_string(n) + ".wav", 12);
    ASSERT_GE(s.size(), 2u * 1024 * 12);
    // Block 10: the master level and the master equaliser have finished their ramps from 0.
    const size_t at = 2 * (1024 * 10 + 500);
    EXPECT_EQ(s[at], row.expectLeft);
    EXPECT_EQ(s[at + 1], row.expectRight);
    line.slot().playing = 0;  // the mixer has stopped
    ++n;
  }
}

// Ten seconds of nothing let the master equaliser rest; the song that follows is shaped as it
// would have been, by a gain asked for during the rest too.
TEST_F(MixerRender, TheEqualiserRestsThroughSilenceAndShapesWhatFollows) {
  auto song = [&](int silentSteps, bool gainDuringSilence) {
    zelSetEQ(0, gainDuringSilence ? 0.0f : 6.0f);
    start();
    for (int i = 0; i < silentSteps; ++i) step(8);
    zelSetEQ(0, 6.0f);  // the lowest band, which carries a constant, twice as loud
    step(8);
    step(8);
    pri->setCapture(true);
    pri->clearCapture();
    mixtest::TestLine& line = playLine(static_cast<int32_t>(lines.size()), 0.25f, -0.125f);
    for (int i = 0; i < 6; ++i) step(8);
    std::vector<int16_t> out = pri->captured();
    line.slot().playing = 0;
    zelKillAudio();
    pri->setCapture(false);
    return out;
  };
  const std::vector<int16_t> straight = song(0, false);
  const std::vector<int16_t> rested = song(60, true);  // 480 blocks: 11 s
  ASSERT_EQ(rested.size(), straight.size());
  ASSERT_GT(rested.size(), 2u * 1024 * 40);
  for (size_t i = 0; i < rested.size(); ++i) ASSERT_NEAR(rested[i], straight[i], 1) << i;
  EXPECT_GT(rested[rested.size() - 2], 8191 * 3 / 2) << "the boost is heard";
}

TEST_F(MixerRender, MasterMetersFollowTheOutput) {
  playLine(0, 0.25f, -0.5f);
  renderToWav("meters.wav", 12);
  float m[4][zel::kMasterMeterHistory];
  zel::Mixer::instance().readMasterMeters(m);
  EXPECT_NEAR(m[0][7], 0.25f, 1e-4f);
  EXPECT_NEAR(m[1][7], 0.5f, 1e-4f);
  EXPECT_GE(m[2][7], m[0][7]);  // holds are at least the levels
  EXPECT_GE(m[3][7], m[1][7]);
  EXPECT_NEAR(m[0][0], 0.25f, 1e-4f);  // a steady level fills the whole history
}

TEST_F(MixerRender, PluginChainRunsOnTheMainMixOnlyInAgcModeOne) {
  namespace fs = std::filesystem;
  fs::create_directories(prog.path() + "/plugins");
  const std::string plugin = prog.path() + "/plugins/testplugin_passthrough.so";
  fs::copy_file(std::string(ZEL_TEST_PLUGIN_DIR) + "/testplugin_passthrough.so", plugin);
  ASSERT_EQ(zelLoadPlugin(mixtest::wide(plugin).c_str(), 0), 0);  // halves every block
  playLine(2, 0.25f, -0.125f);
  for (int32_t agc : {0, 1}) {
    SCOPED_TRACE(agc);
    setOptions([&](EngineOptions& o) { o.AgcMode = agc; });
    std::vector<int16_t> s = renderToWav("agc" + std::to_string(agc) + ".wav", 12);
    ASSERT_GE(s.size(), 2u * 1024 * 12);
    EXPECT_EQ(s[2 * 1024 * 10], agc == 1 ? 4095 : 8191);
  }
}

TEST_F(MixerRender, ASlowPluginIsDroppedWithANoticeWhileTheMixGoesOn) {
  namespace fs = std::filesystem;
  fs::create_directories(prog.path() + "/plugins");
  const std::string plugin = prog.path() + "/plugins/testplugin_slow.so";
  fs::copy_file(std::string(ZEL_TEST_PLUGIN_DIR) + "/testplugin_slow.so", plugin);
  static int64_t clockUs = 0;
  zel::PluginHost::instance().setClock([](void*) { return clockUs; }, nullptr);
  ASSERT_EQ(zelLoadPlugin(mixtest::wide(plugin).c_str(), 0), 0);
  void* h = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  auto slow = reinterpret_cast<void (*)(int64_t*, const int*, int)>(::dlsym(h, "testplugin_slow"));
  const int pattern[] = {45};
  slow(&clockUs, pattern, 1);
  ::dlclose(h);
  setOptions([](EngineOptions& o) { o.AgcMode = 1; });
  setDevices("wav:" + data.file("slow.wav"), "none");
  ASSERT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(window.pumpUntil([&] {
    for (const auto& r : window.received())
      if (r.msg == ZM_ERROR_TEXT) return true;
    return false;
  }));
  EXPECT_EQ(zelCheckAudio(), 1);
  EXPECT_TRUE(waitMixed(mixed() + 5));  // the mixer keeps going without it
  EXPECT_EQ(zelGetPluginID(mixtest::wide(plugin).c_str()), -1);
  zelKillAudio();
}

TEST_F(MixerRender, UpscaledOutputRunsAt48kHzIn1114And1115FrameBlocks) {
  setOptions([](EngineOptions& o) { o.Upscale48k = 1; });
  playLine(0, 0.25f, 0.25f);
  pri->setCapture(true);
  start();
  EXPECT_EQ(pri->openFormat().sampleRate, 48000);
  EXPECT_EQ(pri->openFormat().maxBlockFrames, 1115);
  step(1);
  const size_t first = pri->captured().size() / 2;
  EXPECT_TRUE(first == 1114 || first == 1115) << first;
  for (int i = 1; i < 147; ++i) step(1);
  // 147 blocks of 1,024 frames at 44.1 kHz are exactly 163,840 frames at 48 kHz.
  EXPECT_EQ(pri->captured().size() / 2, 163840u);
}

TEST_F(MixerRender, PlainOutputRunsAt44100HzIn1024FrameBlocks) {
  playLine(0, 0.25f, 0.25f);
  pri->setCapture(true);
  start();
  EXPECT_EQ(pri->openFormat().sampleRate, 44100);
  EXPECT_EQ(pri->openFormat().maxBlockFrames, 1024);
  step(3);
  EXPECT_EQ(pri->captured().size() / 2, 3u * 1024);
}

}  // namespace
