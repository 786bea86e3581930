// The line side of the mixer: the level, pan and pitch exports, the pitch ramp, what a block reads
// in each mode and while following a video clock, and the thread's start, stop and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "engine/mixer/blockmixer.h"
#include "tests/engine/mixer/mixer_harness.h"

namespace {

class MixerLines : public ::testing::Test, public mixtest::MixerHarness {};

TEST_F(MixerLines, LevelPanAndPitchAreClampedAndTakenAtOnceOnlyWhileStopped) {
  mixtest::TestLine& t = bindLine(5, 4096);
  LineRecord* r = t.rec.get();
  LineSlot& s = t.slot();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float volume, cue, expectVolume, expectCue;
  } levels[] = {{5.0f, 5.0f, 2.0f, 2.0f}, {0.0f, -1.0f, 1e-8f, 1e-8f}, {nan, nan, 1e-8f, 1e-8f},
                {0.7f, 0.3f, 0.7f, 0.3f}};
  for (const auto& c : levels) {
    EXPECT_EQ(zelSetVolume(r, c.volume, c.cue), 0);
    EXPECT_EQ(s.targetVolume.load(), c.expectVolume);
    EXPECT_EQ(s.volume.load(), c.expectVolume);
    EXPECT_EQ(s.cueVolume.load(), c.expectCue);
  }
  for (auto [pan, expect] : {std::pair{150, 100}, {-150, -100}, {-30, -30}}) {
    EXPECT_EQ(zelSetPan(r, pan), 0);
    EXPECT_EQ(s.pan.load(), expect);
  }
  r->processingMode = 1;
  for (auto [pitch, expect] : {std::pair{2500, 2000}, {-5, 0}, {1100, 1100}}) {
    EXPECT_EQ(zelSetPitch(r, pitch), 0);
    EXPECT_EQ(s.targetPitch.load(), expect);
    EXPECT_EQ(s.pitch.load(), expect);
  }
  EXPECT_EQ(s.processingMode.load(), 1);

  s.playing = 1;  // a playing line only gets new targets; the mixer ramps
  zelSetVolume(r, 0.2f, 0.5f);
  zelSetPitch(r, 900);
  EXPECT_EQ(s.targetVolume.load(), 0.2f);
  EXPECT_EQ(s.volume.load(), 0.7f);
  EXPECT_EQ(s.targetPitch.load(), 900);
  EXPECT_EQ(s.pitch.load(), 1100);
  EXPECT_EQ(zelCheckPlaying(), 1);
  s.playing = 0;

  // The guard of every line export.
  EXPECT_EQ(zelSetVolume(nullptr, 1, 1), 0);
  EXPECT_EQ(zelSetPan(nullptr, 1), 0);
  EXPECT_EQ(zelSetPitch(nullptr, 1), 0);
  r->state = kZelLineTornDown;
  EXPECT_EQ(zelSetVolume(r, 1, 1), -1);
  EXPECT_EQ(zelSetPan(r, 1), -1);
  EXPECT_EQ(zelSetPitch(r, 1), -1);
  EXPECT_EQ(s.pan.load(), -30);
}

TEST_F(MixerLines, PitchRampsInShrinkingStepsThenSnaps) {
  mixtest::TestLine& t = playLine(3, 0.1f, 0.1f);
  start();
  zelSetPitch(t.rec.get(), 1200);
  std::vector<int32_t> seen;
  for (int i = 0; i < 10; ++i) {
    step();
    seen.push_back(t.slot().pitch.load());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1040, 1072, 1097, 1117, 1133, 1148, 1163, 1178, 1193, 1200}));
  zelSetPitch(t.rec.get(), 1190);  // closer than 15: one block
  step();
  EXPECT_EQ(t.slot().pitch.load(), 1190);
}

TEST_F(MixerLines, EachModeReadsItsShareOfFramesPerBlock) {
  const struct {
    int32_t mode, pitch, fftOverlap, frames;
  } cases[] = {
      {0, 1000, 2, 1024}, {0, 1100, 2, 1126}, {1, 1000, 2, 1024},
      {1, 1100, 2, 1120},  // 1,126 down to a multiple of the overlap 16
      {1, 1100, 4, 1088},  // overlap 64
      {2, 500, 2, 512},
  };
  int32_t line = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pitch " << c.pitch);
    setOptions([&](EngineOptions& o) { o.FftOverlap = c.fftOverlap; });
    mixtest::TestLine& t = playLine(line++, 0.1f, 0.1f, 400000, 441000, c.mode);
    t.slot().pitch = t.slot().targetPitch = c.pitch;
    start();
    const int32_t before = t.slot().played.load();
    step();
    EXPECT_EQ(t.slot().played.load() - before, c.frames);
    zelKillAudio();
    t.slot().playing = 0;
  }
}

std::atomic<int32_t> g_drift{0};
std::atomic<int32_t> g_askedPitch{0};
std::atomic<int32_t> g_driftQueries{0};
int32_t fakePlayerRate(int32_t, int32_t perMille) {
  g_askedPitch = perMille;
  if (perMille == 0) g_driftQueries++;
  return g_drift.load();
}

TEST_F(MixerLines, FollowingAVideoClockReadsMoreOrFewerFramesByTheDrift) {
  zel::setPlayerRateFunction(fakePlayerRate);
  mixtest::TestLine& t = playLine(7, 0.1f, 0.1f, 400000, 441000, 1);
  start();
  const struct {
    int32_t drift, syncBlock, framesRead;
  } cases[] = {
      {5, 1024, 1024},   {1200, 512, 512},   {300, 832, 832},     {150, 960, 960},
      {50, 960, 960},    // between the bands the block keeps its size
      {2000, 960, 0},    // far ahead of the picture: silence, nothing read
      {-150, 1088, 1088}, {-300, 1344, 1344}, {-1200, 2048, 2048},
      {-2000, 2048, 1024 + 2048},  // far behind: a block dropped first
      {0, 2048, 1024},   // no video clock: the line plays normally
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drift);
    g_drift = c.drift;
    const int32_t before = t.slot().played.load();
    step();
    EXPECT_EQ(t.slot().syncBlock.load(), c.syncBlock);
    EXPECT_EQ(t.slot().played.load() - before, c.framesRead);
  }
  EXPECT_EQ(g_askedPitch.load(), 1000);

  // While a fade-out is pending the player is not asked.
  g_drift = 1200;
  g_askedPitch = 0;
  t.slot().flush = 50000;
  step();
  EXPECT_EQ(g_askedPitch.load(), 0);
}

TEST_F(MixerLines, PitchZeroSilencesAndHoldsEveryKindOfLine) {
  // Each line plays a tone, its pitch is taken down to 0 and held there: no frame is taken and
  // nothing is heard, whether it resamples, stretches, shifts its key or follows a video clock;
  // the player is never asked for its drift. Raised again, the line goes on from where it stood.
  zel::setPlayerRateFunction(fakePlayerRate);
  const struct {
    int32_t mode, key, drift;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 3, 0}, {0, 0, 5}, {1, 0, 5}, {2, 3, -150}};
  int32_t number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " drift " << c.drift);
    g_drift = c.drift;
    g_driftQueries = 0;
    mixtest::TestLine& t = bindLine(number++, 441000, c.mode);
    t.rec->keyShift = c.key;
    std::vector<float> tone(2 * 400000);
    for (size_t i = 0; i < tone.size() / 2; ++i)
      tone[2 * i] = tone[2 * i + 1] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / 44100));
    zel::LineBufferWrite(&t.slot(), tone.data(), 400000);
    t.slot().playing = 1;
    start();
    for (int i = 0; i < 4; ++i) step();
    ASSERT_GT(t.slot().played.load(), 0);
    zelSetPitch(t.rec.get(), 0);
    for (int i = 0; i < 40 && t.slot().pitch.load() != 0; ++i) step();
    ASSERT_EQ(t.slot().pitch.load(), 0);
    const int32_t held = t.slot().played.load();
    for (int i = 0; i < 6; ++i) {
      step();
      // The level history's newest entry only falls: the line added nothing to this block.
      EXPECT_EQ(t.slot().levelLeft[7].load(), t.slot().levelLeft[6].load() * 0.95f) << "block " << i;
    }
    EXPECT_EQ(t.slot().played.load(), held);
    EXPECT_EQ(g_driftQueries.load(), 0);
    zelSetPitch(t.rec.get(), 1000);
    for (int i = 0; i < 4; ++i) step();
    EXPECT_GT(t.slot().played.load(), held);
    EXPECT_GT(t.slot().levelLeft[7].load(), 0.1f);
    zelKillAudio();
    t.slot().playing = 0;
  }
  g_drift = 0;
}

TEST_F(MixerLines, StartCheckAndKill) {
  EXPECT_EQ(zelCheckAudio(), 0);
  EXPECT_EQ(zelKillAudio(), 0);  // nothing running: at once
  start();
  EXPECT_EQ(zelStartAudio(), 0);  // running: nothing more
  EXPECT_EQ(pri->openCount(), 1);
  // The device's clock stands still: the mixer waits for a free block and still stops.
  EXPECT_EQ(zelKillAudio(), 0);
  EXPECT_EQ(zelCheckAudio(), 0);
  EXPECT_FALSE(pri->isOpen());
  start();  // the old thread has ended, so a new one starts
  EXPECT_EQ(pri->openCount(), 2);
}

TEST_F(MixerLines, APrimaryDeviceThatWillNotOpenIsReportedAndEndsTheThread) {
  pri->setFailOpen(true);
  EXPECT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(mixtest::waitFor([] { return zelCheckAudio() == 0; }));
  ASSERT_TRUE(window.pumpUntil([&] { return window.count() > 0; }));
  const auto got = window.received();
  ASSERT_EQ(got[0].msg, ZM_ERROR_TEXT);
  const auto* n = reinterpret_cast<const ErrorNotice*>(got[0].payload.data());
  EXPECT_STREQ(n->text,
               "Can't open Primary wave device ID -1\nError Code: 4\n\nCheck the Audio Devices "
               "section in the Options dialog and make sure to select a compatible sound card.");
  EXPECT_EQ(n->kind, 2);
}

TEST_F(MixerLines, ADeviceFailingEveryWriteStopsAfterSeventeenBlocks) {
  playLine(0, 0.1f, 0.1f);
  pri->setFailWrites(true);
  EXPECT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(mixtest::waitFor([] { return zelCheckAudio() == 0; }));
  EXPECT_EQ(zel::Mixer::instance().counters().primaryWrites, 17u);  // 17 x 4 > 64
  EXPECT_EQ(zel::Mixer::instance().audioState(), -1);
  ASSERT_TRUE(window.pumpUntil([&] { return window.count() > 0; }));
  const auto got = window.received();
  const auto* n = reinterpret_cast<const ErrorNotice*>(got[0].payload.data());
  EXPECT_STREQ(n->text,
               "Error playing audio.\n\nPlease visit the Options Dialog and choose a different "
               "audio device.");
  EXPECT_FALSE(pri->isOpen());
  // The program may start it again.
  pri->setFailWrites(false);
  start();
}

TEST_F(MixerLines, OccasionalWriteFailuresAreForgiven) {
  playLine(0, 0.1f, 0.1f);
  start();
  for (int i = 0; i < 100; ++i) {
    pri->setFailWrites(i % 5 == 0);  // +4, then four good writes take it back
    step();
  }
  pri->setFailWrites(false);
  EXPECT_EQ(zelCheckAudio(), 1);
}

TEST_F(MixerLines, LineLevelHistoriesMoveEveryBlock) {
  mixtest::TestLine& t = playLine(1, 0.5f, -0.25f);
  start();
  step();
  EXPECT_NEAR(t.slot().levelLeft[7].load(), 0.5f, 1e-6f);
  EXPECT_NEAR(t.slot().levelRight[7].load(), 0.25f, 1e-6f);
  t.slot().playing = 0;
  step();
  EXPECT_NEAR(t.slot().levelLeft[7].load(), 0.5f * 0.95f, 1e-6f);  // falls while silent
  EXPECT_NEAR(t.slot().levelLeft[6].load(), 0.5f, 1e-6f);          // one entry older
}

}  // namespace
