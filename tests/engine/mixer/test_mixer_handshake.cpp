// The hand-over of a line's ring between the transport and the mixer: once stopLineInMixer() has
// returned true, the mixer is out of the line and stays out until it plays again.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/mixer/blockmixer.h"
#include "tests/engine/mixer/mixer_harness.h"

namespace {

// Holds the mixer inside line kHeldLine until the test opens the gate.
constexpr int32_t kHeldLine = 2;
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> entered{0};
  std::atomic<int> enteredHeldLine{0};
} g_gate;

void holdLine(int32_t line, void*) {
  if (line != kHeldLine) return;
  g_gate.enteredHeldLine++;
  std::unique_lock<std::mutex> lk(g_gate.m);
  g_gate.cv.wait(lk, [] { return g_gate.open; });
}

void openGate() {
  {
    std::lock_guard<std::mutex> lk(g_gate.m);
    g_gate.open = true;
  }
  g_gate.cv.notify_all();
}

class MixerHandshake : public ::testing::Test, public mixtest::MixerHarness {
 protected:
  void SetUp() override {
    g_gate.open = false;
    g_gate.enteredHeldLine = 0;
  }
  void TearDown() override { openGate(); }
};

TEST_F(MixerHandshake, WithoutAMixerTheLineIsFreeAtOnce) {
  mixtest::TestLine& t = playLine(kHeldLine, 0.1f, 0.1f);
  EXPECT_TRUE(zel::stopLineInMixer(t.slot()));
  EXPECT_EQ(t.slot().playing.load(), 0);
}

TEST_F(MixerHandshake, WaitsUntilTheMixerHasLeftTheLine) {
  mixtest::TestLine& t = playLine(kHeldLine, 0.1f, 0.1f);
  playLine(kHeldLine + 1, 0.1f, 0.1f);
  zel::setInsideLineHook(holdLine, nullptr);
  ASSERT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(mixtest::waitFor([] { return g_gate.enteredHeldLine.load() > 0; }));

  std::atomic<bool> returned{false};
  bool result = false;
  std::thread transport([&] {
    result = zel::stopLineInMixer(t.slot());
    returned = true;
  });
  // The mixer is inside the line's block: the transport must not touch the ring yet.
  EXPECT_TRUE(mixtest::waitFor([&] { return t.slot().playing.load() == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(t.slot().mixerInside.load(), 1);
  openGate();
  transport.join();
  EXPECT_TRUE(result);

  // From now on the mixer leaves the line alone, so the ring may go.
  const int entered = g_gate.enteredHeldLine.load();
  const int32_t read = t.slot().readIndex.load();
  t.slot().ring = nullptr;
  t.ring.clear();
  t.ring.shrink_to_fit();
  for (int i = 0; i < 10; ++i) step(1);
  EXPECT_EQ(g_gate.enteredHeldLine.load(), entered);
  EXPECT_EQ(t.slot().readIndex.load(), read);
  EXPECT_EQ(zelCheckPlaying(), 1);  // the other line plays on
}

TEST_F(MixerHandshake, GivesUpWhenTheMixerStaysInsideTooLong) {
  mixtest::TestLine& t = playLine(kHeldLine, 0.1f, 0.1f);
  zel::setInsideLineHook(holdLine, nullptr);
  ASSERT_EQ(zelStartAudio(), 0);
  ASSERT_TRUE(mixtest::waitFor([] { return g_gate.enteredHeldLine.load() > 0; }));
  EXPECT_FALSE(zel::stopLineInMixer(t.slot(), 20));
  openGate();
  EXPECT_TRUE(zel::stopLineInMixer(t.slot()));
}

}  // namespace
