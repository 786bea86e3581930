#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/lineslot.h"
#include "engine/media/mediaplayer.h"
#include "engine/media/samplegrabber.h"

using plat::media::kCurrentPosition;
using zel::SampleGrabber;

namespace {

constexpr int32_t kPlaying = 3, kStopping = 7;

struct Fixture {
  std::shared_ptr<SampleGrabber> g = std::make_shared<SampleGrabber>();
  std::atomic<int32_t> state{kPlaying};
  explicit Fixture(uint32_t channels = 2, uint32_t rate = 44100, bool video = false,
                   LineSlot* line = nullptr) {
    SampleGrabber::Setup s;
    s.channels = channels;
    s.rate = rate;
    s.hasVideo = video;
    s.lineSlot = line;
    s.playerState = &state;
    g->configure(s);
  }
  // `frames` stereo frames whose left value counts up from `first`.
  void write(int frames, int first = 0, int64_t time = 0) {
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i) {
      v.push_back(static_cast<int16_t>(first + i));
      v.push_back(static_cast<int16_t>(-(first + i)));
    }
    g->onSamples(v.data(), v.size() * 2, time, 0);
  }
};

struct FakeClock : zel::GrabberClock {
  plat::media::Time100ns t = 0;
  plat::media::Time100ns clockTime() override { return t; }
};

struct FakeRate : zel::GrabberRateControl {
  float rate = 1.0f;
  std::vector<float> asked;
  float currentRate() override { return rate; }
  void requestRate(float r) override { asked.push_back(r); }
};

}  // namespace

TEST(MediaGrabber, DownmixFoldsUpToEightChannelsToStereo) {
  struct Row {
    uint32_t c;
    std::vector<int16_t> s;
    int16_t l, r;
  } rows[] = {
      {1, {1000}, 1000, 1000},
      {2, {1000, -2000}, 1000, -2000},
      {3, {100, 200, 1024}, 100 + 724, 200 + 724},
      {4, {100, 200, 1024, 400}, 100 + 724 + 100, 200 + 724 + 100},
      {5, {100, 200, 1024, 400, 30000}, 924, 1024},  // the fifth channel is not used
      {6, {0, 0, 1024, 400, 1000, -1000}, 724 + 100 + 500, 724 + 100 - 500},
      {7, {0, 0, 0, 0, 8000, 8000, 8000}, 0, 0},  // only the first four are used
      {8, {0, 0, 0, 0, 400, 800, 1200, 1600}, 100 + 300, 200 + 400},
      {2, {-32768, 32767}, -32768, 32767},
      {4, {30000, -30000, 30000, 30000}, 32767, -1290},  // clamped after the sum
      {6, {-30000, -30000, -30000, -30000, -30000, -30000}, -32768, -32768},
      {3, {-1, 0, -1}, -2, -1},  // arithmetic shifts round towards minus infinity
  };
  for (const Row& row : rows) {
    int16_t l = 0, r = 0;
    SampleGrabber::downmix(row.s.data(), row.c, &l, &r);
    EXPECT_EQ(l, row.l) << row.c << " channels";
    EXPECT_EQ(r, row.r) << row.c << " channels";
  }
}

TEST(MediaGrabber, RingKeepsEightValuesFreeWhenFullAndDropsTheRest) {
  Fixture f;
  f.write(SampleGrabber::kRingValues / 2 + 100);
  EXPECT_EQ(f.g->readerFill(), SampleGrabber::kRingValues - SampleGrabber::kFullGap);
  // Room again for exactly what was read.
  std::vector<int16_t> out(4096);
  ASSERT_EQ(f.g->read(1000, out.data()), 1000);
  EXPECT_EQ(out[998], 499);
  EXPECT_EQ(out[999], -499);
  f.write(600, 7);
  EXPECT_EQ(f.g->readerFill(), SampleGrabber::kRingValues - SampleGrabber::kFullGap);
}

TEST(MediaGrabber, RingWrapsWithoutLosingOrReorderingValues) {
  Fixture f;
  std::vector<int16_t> out(5000);
  int next = 0, expect = 0;
  // Three times round the ring in uneven steps, the reader a little behind the writer.
  while (expect < 3 * static_cast<int>(SampleGrabber::kRingValues / 2)) {
    f.write(1777, next);
    next += 1777;
    int32_t n = f.g->read(2 * 1500, out.data());
    ASSERT_EQ(n % 2, 0);
    for (int i = 0; i < n; i += 2) {
      ASSERT_EQ(out[i], static_cast<int16_t>(expect)) << "at value " << expect;
      ASSERT_EQ(out[i + 1], static_cast<int16_t>(-expect));
      ++expect;
    }
  }
}

TEST(MediaGrabber, ReadsCopyWholePairsAndNeverMoreThanAskedFor) {
  Fixture f;
  f.write(10);
  int16_t out[6];
  out[2] = 99;
  // An odd count copies whole pairs only, so a buffer of `count` values is never overrun.
  EXPECT_EQ(f.g->read(3, out), 2);
  EXPECT_EQ(out[2], 99);
  EXPECT_EQ(f.g->read(0, out), 0);
  EXPECT_EQ(f.g->read(-4, out), 0);
  EXPECT_EQ(f.g->read(6, nullptr), 0);
  int total = 2;
  int32_t n;
  while ((n = f.g->read(6, out)) > 0) total += n;
  EXPECT_EQ(total, 20);
  EXPECT_EQ(n, 0) << "an empty ring without an end is 'try again'";
}

TEST(MediaGrabber, OnlyWholeFramesOfASampleAreRead) {
  Fixture f(3);
  int16_t v[5] = {100, 200, 1024, 7, 7};  // one frame of three and a part of the next
  f.g->onSamples(v, sizeof v, 0, 0);
  EXPECT_EQ(f.g->readerFill(), 2u);
}

TEST(MediaGrabber, TheEndIsReportedOnceWhenTheDecoderEndedAndTheRingIsEmpty) {
  Fixture f;
  int16_t out[64];
  f.write(16);
  f.g->onEndOfStream();
  EXPECT_EQ(f.g->read(20, out), 20) << "what was decoded comes first";
  EXPECT_EQ(f.g->read(64, out), 12);
  EXPECT_EQ(f.g->read(64, out), -1);
  EXPECT_EQ(f.g->read(64, out), 0) << "the end is reported once";
  EXPECT_EQ(f.g->read(64, out), 0);
  // A new start at a position begins a new stream with its own end.
  f.g->onClockStart(0);
  f.write(4);
  EXPECT_EQ(f.g->read(64, out), 8);
  EXPECT_EQ(f.g->read(64, out), 0);
  f.g->onEndOfStream();
  EXPECT_EQ(f.g->read(64, out), -1);
}

TEST(MediaGrabber, AClockThatStopsWhilePlayingEndsTheMediaAtTheNextEmptyRead) {
  int16_t out[64];
  {
    Fixture f;
    f.write(4);
    f.g->onClockStop();  // the presentation ended while playing
    EXPECT_EQ(f.g->read(64, out), 8);
    EXPECT_EQ(f.g->read(64, out), -1);
    EXPECT_EQ(f.g->read(64, out), 0);
  }
  {
    Fixture f;
    f.state = kStopping;  // a stop that was asked for is not the end of the media
    f.g->onClockStop();
    EXPECT_EQ(f.g->read(64, out), 0);
  }
}

TEST(MediaGrabber, StartsAtAPositionEmptyTheRingButAResumeKeepsIt) {
  Fixture f;
  int16_t out[64];
  f.write(8);
  f.g->onClockRestart();  // resume after a pause: the buffered audio is still wanted
  f.g->onClockStart(kCurrentPosition);
  EXPECT_EQ(f.g->readerFill(), 16u);
  f.g->onClockStart(5'000'000);  // a seek
  EXPECT_EQ(f.g->readerFill(), 0u);
  f.write(3, 100);
  EXPECT_EQ(f.g->read(64, out), 6);
  EXPECT_EQ(out[0], 100);
}

TEST(MediaGrabber, AFeedThreadStartingAfterASeekKeepsWhatTheSeekDelivered) {
  Fixture f;
  int16_t out[64];
  f.write(8, 0);       // audio from before the seek
  f.g->onClockStart(10'000'000);
  f.write(3, 500);     // the seek's first audio, delivered before the feed thread started
  f.g->dropStale();    // the new feed thread empties what is stale
  ASSERT_EQ(f.g->read(64, out), 6);
  EXPECT_EQ(out[0], 500);
  // After a stop, everything before it is stale.
  f.write(2, 700);
  f.state = kStopping;
  f.g->onClockStop();
  f.g->dropStale();
  EXPECT_EQ(f.g->read(64, out), 0);
}

TEST(MediaGrabber, ResetsFromOtherThreadsNeverTearTheRing) {
  // A producer writes a counting stream in bursts, a reader checks that every pair it gets is
  // whole and that values only ever come in order within one stream; a third thread empties
  // the ring at random moments.
  Fixture f;
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    int v = 0;
    while (!stop) {
      f.write(97, v & 0x3fff);
      v += 97;
    }
  });
  std::thread resetter([&] {
    for (int i = 0; i < 2000 && !stop; ++i) {
      if (i % 2) f.g->empty();
      else f.g->dropStale();
      std::this_thread::yield();
    }
  });
  std::vector<int16_t> out(1 << 14);
  int64_t got = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    int32_t n = f.g->read(static_cast<int32_t>(out.size()), out.data());
    ASSERT_GE(n, 0);
    ASSERT_EQ(n % 2, 0);
    for (int i = 0; i < n; i += 2) ASSERT_EQ(out[i], -out[i + 1]) << "a torn pair";
    got += n;
    ASSERT_LE(f.g->readerFill(), SampleGrabber::kRingValues);
  }
  stop = true;
  producer.join();
  resetter.join();
  EXPECT_GT(got, 0);
}

TEST(MediaGrabber, DriftAllowsForTheClockBothRingsAndTheKaraokeSync) {
  struct Row {
    int64_t sample, clock, grabber, line;
    int32_t sync, drift;
  } rows[] = {
      {10'000, 9'000, 300, 200, 0, 10'000 - 9'000 - 300 - 200 - 240},
      {0, 0, 0, 0, 60, -240 + 200},
      {0, 0, 0, 0, -1, -243},  // -2000 / 600 truncates toward zero
      {500, 1'000, 0, 0, 0, -740},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SampleGrabber::driftFormula(r.sample, r.clock, r.grabber, r.line, r.sync), r.drift);

  // The same from a delivered sample, with a clock, a line ring and the grabber's own fill.
  LineSlot line;
  line.ringSize = 882000;
  line.writeIndex = 44100;  // 1 s waiting in the line
  line.readIndex = 0;
  Fixture f(2, 44100, true, &line);
  FakeClock clock;
  clock.t = 20'000'000;  // 2 s
  f.g->setClock(&clock);
  f.write(22050, 0, 40'000'000);  // 0.5 s of audio at 4 s: the grabber holds 0.5 s after it
  EXPECT_EQ(f.g->driftMs(), 4000 - 2000 - 500 - 1000 - 240);
  // While the line is flushing the drift is not measured.
  line.flush = 100;
  f.write(10, 0, 40'000'000);
  EXPECT_EQ(f.g->driftMs(), 0);
  zel::setKaraokeSyncOffset(0);
}

TEST(MediaGrabber, RateDecisionsFollowTheDriftThresholds) {
  struct Row {
    int32_t drift;
    float minRate, maxRate, want;
  } rows[] = {
      {-300, 0.5f, 2.0f, 0.8f},  {-1000, 0.5f, 2.0f, 0.5f}, {-150, 0.5f, 2.0f, 0.9f},
      {-50, 0.5f, 2.0f, 0.0f},   {5, 0.5f, 2.0f, 1.0f},     {-9, 0.5f, 2.0f, 1.0f},
      {150, 0.5f, 2.0f, 1.11f},  {300, 0.5f, 2.0f, 1.22f},  {1000, 0.5f, 2.0f, 2.0f},
      {-300, 1.0f, 2.0f, 1.0f},  {300, 0.5f, 1.0f, 1.0f},   {50, 0.5f, 1.0f, 1.0f},
  };
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(SampleGrabber::correctedRate(r.drift, 1.0f, r.minRate, r.maxRate), r.want)
        << "drift " << r.drift;
  EXPECT_FLOAT_EQ(SampleGrabber::correctedRate(-300, 1.5f, 0.5f, 2.0f), 1.2f);  // x base rate
}

TEST(MediaGrabber, EachSampleAsksTheSessionForTheRateItsDriftWants) {
  Fixture f(2, 44100, true);
  FakeClock clock;
  FakeRate rate;
  f.g->setClock(&clock);
  f.g->setRateServices(&rate, 0.5f, 2.0f);
  clock.t = 10'000'000;
  // Sample at 994 ms, clock at 1000 ms, nearly nothing buffered: 994 - 1000 - 240 = -246 ms.
  f.write(10, 0, 9'940'000);
  ASSERT_EQ(rate.asked.size(), 1u);
  EXPECT_FLOAT_EQ(rate.asked[0], 0.9f);
  // Until the session confirms, nothing more is asked.
  f.write(10, 0, 0);
  EXPECT_EQ(rate.asked.size(), 1u);
  f.g->clearRatePending();
  rate.rate = 0.9f;
  clock.t = 0;
  f.write(10, 0, 2'400'000);  // sample at 240 ms, clock at 0: drift 0
  ASSERT_EQ(rate.asked.size(), 2u);
  EXPECT_FLOAT_EQ(rate.asked[1], 1.0f) << "back to the base rate inside the dead band";
  // A session that cannot change its rate is never asked.
  Fixture fixed(2, 44100, true);
  FakeRate none;
  fixed.g->setClock(&clock);
  fixed.g->setRateServices(&none, 1.0f, 1.0f);
  fixed.write(10, 0, 90'000'000);
  EXPECT_TRUE(none.asked.empty());
}

TEST(MediaGrabber, TheMixerOnlyTakesTheDriftTheSessionCannotReach) {
  struct Row {
    bool services, video;
    float minRate, maxRate;
    int32_t drift, result;
  } rows[] = {
      {false, true, 0, 0, -300, -300},     // no rate control: the mixer follows the video
      {false, true, 0, 0, 0, 1},
      {true, false, 0.5f, 2.0f, 300, 0},   // no video: nothing to follow
      {true, true, 0.5f, 2.0f, 300, 0},    // both ways: the session absorbs it
      {true, true, 0.5f, 1.0f, 300, 300},  // cannot speed up: the mixer takes it
      {true, true, 0.5f, 1.0f, -300, 1},   // can slow down: the session takes it alone
      {true, true, 1.0f, 2.0f, -300, -300},
      {true, true, 1.0f, 2.0f, 300, 1},
      {true, true, 1.0f, 1.0f, 0, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(zel::mixerDriftResult(r.services, r.video, r.minRate, r.maxRate, r.drift), r.result)
        << r.minRate << ".." << r.maxRate << " drift " << r.drift;
}

TEST(MediaGrabber, TheRateProbeTellsTheLineWhetherItMayChangePitch) {
  auto p = zel::probeRateSupport(false, false, 0, 0);
  EXPECT_EQ(p.lParam, 255) << "no sample grabber is 255, never -1";
  p = zel::probeRateSupport(true, false, 0, 0);
  EXPECT_EQ(p.lParam, 0);
  p = zel::probeRateSupport(true, true, 0.95f, 2.0f);
  EXPECT_EQ(p.lParam, 0);
  EXPECT_TRUE(p.dropServices);
  EXPECT_FLOAT_EQ(p.maxRate, 1.0f);
  p = zel::probeRateSupport(true, true, 0.5f, 2.0f);
  EXPECT_EQ(p.lParam, 1);
  EXPECT_FALSE(p.dropServices);
  p = zel::probeRateSupport(true, true, 0.5f, 1.0f);
  EXPECT_EQ(p.lParam, 0);
}
