// The preview device: what it carries (cue mix, CueMode, mono, level control), when it opens and
// closes, how a drifting clock is absorbed, and how a failing one is given up.
#include <gtest/gtest.h>

#include "tests/engine/mixer/mixer_harness.h"

namespace {

class MixerPreview : public ::testing::Test, public mixtest::MixerHarness {
 protected:
  // Steps both clocks together until the preview device is open and in use.
  void openPreview() {
    for (int i = 0; i < 200 && !zel::Mixer::instance().counters().previewOpen; ++i) step(1, 1);
    ASSERT_TRUE(zel::Mixer::instance().counters().previewOpen);
    ASSERT_TRUE(prev->isOpen());
  }
  uint64_t previewWritten() const { return zel::Mixer::instance().counters().previewBlocks; }
};

struct PreviewRow {
  const char* what;
  int32_t cueMode;
  int32_t previewMono;
  float monitor;
  bool cued;
  int16_t left, right;       // on the preview device
};

TEST_F(MixerPreview, CarriesTheCueMixOrTheMainMixByCueMode) {
  // One line at (0.25, -0.125): main level 0.5 gives (4095, -2047) on the primary; cue level 1.
  const PreviewRow rows[] = {
      {"cue mix", 0, 0, 1.0f, true, 8191, -4095},
      {"not cued: silence", 0, 0, 1.0f, false, 0, 0},
      {"monitor level", 0, 0, 0.5f, true, 4095, -2047},
      {"mono preview", 0, 1, 1.0f, true, 2048, 2048},
      {"CueMode 1: main mix on both", 1, 0, 1.0f, true, 4095, -2047},
      {"CueMode 2: main left, cue right", 2, 0, 1.0f, true, 4095, -4095},
  };
  int n = 0;
  for (const PreviewRow& row : rows) {
    SCOPED_TRACE(row.what);
    setOptions([&](EngineOptions& o) {
      o.CueMode = row.cueMode;
      o.PreviewMono = row.previewMono;
    });
    zelSetMainVol(1.0f, 1.0f, row.monitor);
    mixtest::TestLine& t = playLine(n, 0.25f, -0.125f);
    zelSetVolume(t.rec.get(), 0.5f, 1.0f);
    t.rec->cue = row.cued;
    t.slot().cue = row.cued;
    const std::string main = data.file("main" + std::to_string(n) + ".wav");
    const std::string cue = data.file("cue" + std::to_string(n) + ".wav");
    setDevices("wav:" + main, "wav:" + cue);
    ASSERT_EQ(zelStartAudio(), 0);
    ASSERT_TRUE(mixtest::waitFor([] { return zel::Mixer::instance().counters().previewBlocks >= 30; }));
    zelKillAudio();
    std::vector<int16_t> p = mixtest::readWav16(main), c = mixtest::readWav16(cue);
    ASSERT_GE(c.size(), 2u * 1024 * 30);
    const size_t last = c.size() - 2 * 512;
    EXPECT_EQ(c[last], row.left);
    EXPECT_EQ(c[last + 1], row.right);
    EXPECT_EQ(p[2 * 1024 * 12], 4095);
    t.slot().playing = 0;
    ++n;
  }
}

TEST_F(MixerPreview, LevelControlHoldsALoudPreviewNearEightyPercent) {
  setOptions([](EngineOptions& o) { o.PreviewMaximize = 1; });
  mixtest::TestLine& t = playLine(0, 1.0f, 1.0f);
  zelSetVolume(t.rec.get(), 1.0f, 1.0f);
  t.slot().cue = 1;
  const std::string cue = data.file("max.wav");
  setDevices("wav:" + data.file("main.wav"), "wav:" + cue);
  ASSERT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(mixtest::waitFor([] { return zel::Mixer::instance().counters().previewBlocks >= 40; }));
  zelKillAudio();
  std::vector<int16_t> c = mixtest::readWav16(cue);
  ASSERT_GE(c.size(), 2u * 1024 * 40);
  const int16_t v = c[c.size() - 2];
  EXPECT_NEAR(v, 0.8 * 32765, 0.01 * 32765);
}

TEST_F(MixerPreview, OpensOnCueAndClosesTwoHundredFiftyBlocksAfterTheLastCue) {
  setOptions([](EngineOptions& o) { o.PreviewDeviceAutoOff = 1; });
  setDevices("null:pri", "null:prev");
  mixtest::TestLine& t = playLine(0, 0.1f, 0.1f);
  start();
  for (int i = 0; i < 20; ++i) step(1, 1);
  EXPECT_EQ(prev->openCount(), 0);  // nothing cued, nothing opened

  t.slot().cue = 1;
  openPreview();
  t.slot().cue = 0;  // the next block is the first without a cue
  for (int i = 0; i < 249; ++i) step(1, 1);
  EXPECT_TRUE(prev->isOpen());
  step(1, 1);
  EXPECT_TRUE(mixtest::waitFor([&] { return !prev->isOpen(); }));
  EXPECT_FALSE(zel::Mixer::instance().counters().previewOpen);

  t.slot().cue = 1;  // cued again: opened again
  openPreview();
  EXPECT_EQ(prev->openCount(), 2);
}

TEST_F(MixerPreview, WithoutAutoOffThePreviewOpensAtOnceAndStaysOpen) {
  setDevices("null:pri", "null:prev");
  playLine(0, 0.1f, 0.1f);
  start();
  openPreview();
  for (int i = 0; i < 300; ++i) step(1, 1);
  EXPECT_TRUE(prev->isOpen());
  EXPECT_EQ(prev->openCount(), 1);
}

TEST_F(MixerPreview, ALaggingPreviewDropsABlockAndOneRunningAheadGetsOneTwice) {
  setOptions([](EngineOptions& o) { o.CueMode = 1; });
  setDevices("null:pri", "null:prev");
  playLine(0, 0.1f, 0.1f);
  start();
  openPreview();
  for (int i = 0; i < 12; ++i) step(1, 1);  // past the forced writes of the start
  uint64_t w = previewWritten();
  for (int i = 0; i < 3; ++i) {
    step(1, 1);
    EXPECT_EQ(previewWritten(), ++w);  // in step: one block each
  }
  step(1, 0);  // the preview played nothing while the primary played a block
  EXPECT_EQ(previewWritten(), w);  // dropped
  for (int i = 0; i < 12; ++i) {
    step(1, 1);
    EXPECT_EQ(previewWritten(), ++w);
  }
  step(1, 3);  // the preview played three blocks in the time of one
  EXPECT_EQ(previewWritten(), w + 2);  // doubled
  EXPECT_EQ(zelCheckAudio(), 1);
  EXPECT_TRUE(prev->isOpen());
}

TEST_F(MixerPreview, AFailingPreviewIsClosedAndNotOpenedAgain) {
  setDevices("null:pri", "null:prev");
  prev->setFailWrites(true);
  playLine(0, 0.1f, 0.1f);
  start();
  for (int i = 0; i < 50 && prev->openCount() == 0; ++i) step(1, 1);
  ASSERT_EQ(prev->openCount(), 1);
  for (int i = 0; i < 40; ++i) step(1, 1);
  EXPECT_TRUE(mixtest::waitFor([&] { return !prev->isOpen(); }));
  prev->setFailWrites(false);
  for (int i = 0; i < 40; ++i) step(1, 1);
  EXPECT_EQ(prev->openCount(), 1);  // given up until the mixer starts again
  EXPECT_EQ(zelCheckAudio(), 1);    // the show goes on, and silently
  window.pump();
  EXPECT_EQ(window.count(), 0u);
}

TEST_F(MixerPreview, APreviewThatWillNotOpenLeavesTheMainOutputAlone) {
  setDevices("null:pri", "null:prev");
  prev->setFailOpen(true);
  playLine(0, 0.1f, 0.1f);
  start();
  for (int i = 0; i < 30; ++i) step(1, 1);
  prev->setFailOpen(false);
  for (int i = 0; i < 30; ++i) step(1, 1);
  EXPECT_EQ(prev->openCount(), 0);  // not tried again
  EXPECT_EQ(zelCheckAudio(), 1);
}

}  // namespace

namespace {

// Both outputs stored as one device (a first run with the preview switched off once stored it
// so): the main output plays there, and no preview opens on it.
TEST_F(MixerPreview, OneDeviceIsNeverBothOutputs) {
  setOptions([](EngineOptions& o) { o.PreviewDeviceAutoOff = 0; });  // a preview would open at once
  // A clock of the tests' own: opened once, for the main output.
  setDevices("null:pri", "null:pri");
  playLine(0, 0.25f, 0.25f);
  start();
  for (int i = 0; i < 30; ++i) step(1, 1);
  EXPECT_EQ(pri->openCount(), 1);
  EXPECT_FALSE(zel::Mixer::instance().counters().previewOpen);
  zelKillAudio();
  // A WAV file holds the main mix, whole; a preview (silent, nothing is cued) never replaces it.
  const std::string main = data.file("main.wav");
  setDevices("wav:" + main, "wav:" + main);
  ASSERT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(waitMixed(60));
  EXPECT_FALSE(zel::Mixer::instance().counters().previewOpen);
  EXPECT_EQ(zel::Mixer::instance().counters().previewBlocks, 0u);
  zelKillAudio();
  const std::vector<int16_t> p = mixtest::readWav16(main);
  ASSERT_GE(p.size(), 2u * 1024 * 60);
  EXPECT_EQ(p[p.size() - 2 * 512], 8191);
}

}  // namespace
