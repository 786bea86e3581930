// The mixer running while lines are opened, fed, sought, faded, emptied and released on other
// threads, as the transport and the feed threads will do it. Built into its own suite so that
// `make test-tsan` runs it under ThreadSanitizer; the normal and ASan runs catch a ring freed
// under the mixer as a use after free.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/mixer/lineprocessor.h"
#include "tests/engine/mixer/mixer_harness.h"

namespace {

constexpr int32_t kRingFrames = 1 << 15;
constexpr int kWorkers = 4;
constexpr int kCycles = 12;

// One line's life, the way the transport runs it: open, play, seek, fade, close.
class LineWorker {
 public:
  LineWorker(int32_t number, uint32_t seed) : number_(number), rng_(seed) {
    rec_->lineNumber = number;
    EXPECT_EQ(zelInitLine(rec_.get(), 0, nullptr, nullptr), 0);
  }

  void run(std::atomic<bool>& failed) {
    for (int c = 0; c < kCycles && !failed; ++c) {
      open(c % 3);
      for (int k = 0; k < 20; ++k) {
        twiddle();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (k == 7 && !seek()) failed = true;
        if (k == 13) slot().flush.store(4000);  // a fade-out the mixer applies and drains
      }
      if (!close()) failed = true;
    }
  }

 private:
  LineSlot& slot() { return *rec_->slot; }

  void open(int32_t mode) {
    ring_.assign(2 * static_cast<size_t>(kRingFrames), 0.0f);
    LineSlot& s = slot();
    s.ring = ring_.data();
    s.ringSize.store(kRingFrames);
    s.volume = s.targetVolume = 1.0f;
    s.pitch = s.targetPitch = 1000;
    s.processingMode = mode;
    rec_->processingMode = mode;
    rec_->keyShift = mode == 2 ? 3 : 0;
    zel::LineEqualiser::setUnityGains(s);
    zel::ast(rec_->audioReady, 1);
    zel::ast(rec_->state, 2);
    startFeed();
    s.playing.store(1);
  }

  // The feed thread: keeps the ring topped up with noise.
  void startFeed() {
    feedStop_ = false;
    feed_ = std::thread([this] {
      std::minstd_rand r(static_cast<uint32_t>(number_));
      std::vector<float> chunk(2 * 1024);
      while (!feedStop_.load()) {
        for (float& v : chunk) v = static_cast<float>(r() % 2000) * 0.0001f - 0.1f;
        if (zel::LineBufferWrite(&slot(), chunk.data(), 1024) <= 0)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  void stopFeed() {
    feedStop_ = true;
    if (feed_.joinable()) feed_.join();
  }

  void twiddle() {
    LineRecord* r = rec_.get();
    zelSetVolume(r, static_cast<float>(rng_() % 100) * 0.02f, 0.5f);
    zelSetPan(r, static_cast<int32_t>(rng_() % 201) - 100);
    zelSetPitch(r, 700 + static_cast<int32_t>(rng_() % 700));
    slot().cue.store(static_cast<int32_t>(rng_() % 2));
    (void)zelCheckPlaying();
  }

  // What a seek does: the line stops, the feed restarts from a rewound ring.
  bool seek() {
    stopFeed();
    if (!zel::stopLineInMixer(slot())) return false;
    LineSlot& s = slot();
    s.readIndex = 0;
    s.writeIndex = 0;
    s.flush = 0;
    s.drainLeft = 0;
    zel::clearTempoState(s);
    zel::LineEq(&s, nullptr, 0);
    startFeed();
    s.playing.store(1);
    return true;
  }

  // What a close does: the feed ends, the mixer lets go, the ring is freed and the slot cleared.
  bool close() {
    stopFeed();
    if (!zel::stopLineInMixer(slot())) return false;
    slot().reset();
    std::vector<float>().swap(ring_);
    zel::ast(rec_->state, 0);
    return zelInitLine(rec_.get(), 0, nullptr, nullptr) == 0;
  }

  int32_t number_;
  std::minstd_rand rng_;
  std::unique_ptr<LineRecord> rec_ = std::make_unique<LineRecord>();
  std::vector<float> ring_;
  std::thread feed_;
  std::atomic<bool> feedStop_{false};
};

TEST(TsanMixer, LinesOpenFillSeekFadeAndCloseUnderARunningMixer) {
  mixtest::MixerHarness h;
  h.setOptions([](EngineOptions& o) {
    o.FftOverlap = 1;
    o.PreviewMaximize = 1;
  });
  h.setDevices("null:pri", "null:prev");
  h.start();

  std::atomic<bool> stop{false}, failed{false};
  std::thread clock([&] {
    while (!stop.load()) {
      h.prev->advanceBlocks(1);
      h.pri->advanceBlocks(1);
      zelSetMainVol(0.9f, 0.8f, 0.7f);
      float m[4][zel::kMasterMeterHistory];
      zel::Mixer::instance().readMasterMeters(m);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  std::vector<std::unique_ptr<LineWorker>> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.push_back(std::make_unique<LineWorker>(i * 6, 1234u + static_cast<uint32_t>(i)));
  std::vector<std::thread> threads;
  const uint64_t before = h.mixed();
  for (auto& w : workers) threads.emplace_back([&] { w->run(failed); });
  for (auto& t : threads) t.join();
  // The mixer goes on mixing: wait for its blocks, since a loaded machine can end the workers
  // before the clock has run many.
  for (int i = 0; i < 30000 && h.mixed() <= before + 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  clock.join();

  EXPECT_FALSE(failed.load());
  EXPECT_GT(h.mixed(), before + 20);
  EXPECT_EQ(zelCheckAudio(), 1);
  zelKillAudio();
}

}  // namespace
