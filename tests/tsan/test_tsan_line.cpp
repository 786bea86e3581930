// Real lines opened, played, sought, paused, faded and closed while the mixer thread reads them,
// their feed threads fill them and the media players decode: under ThreadSanitizer in
// `make test-tsan`, and as a use-after-free check in the normal and ASan runs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/line/line_fixture.h"

namespace linetest {
namespace {

TEST_F(LineTest, LinesClosedDuringPlaybackWhileTheMixerRuns) {
  const std::string wav = writeWav(file("a.wav"), Song().tone(12.0, 0.2f));
  const std::string zip = writeKaraokeZip(h->data.path(), "k", Song().level(1.0, 0.0f).tone(8.0, 0.2f));
  LineRecord* lines[] = {line(0), line(1), line(2)};
  lines[2]->fadeTail = 1;
  start();
  // The device clock runs on a thread of its own, so the mixer works on the lines while the
  // program's thread changes them.
  std::atomic<bool> stop{false};
  std::thread clock([&] {
    while (!stop.load()) {
      h->pri->advanceBlocks(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(open(lines[i], i == 1 ? zip : wav), 0);
    for (LineRecord* r : lines) ASSERT_TRUE(ready(r));
    for (LineRecord* r : lines) ASSERT_EQ(zelPlay(r, 0), 0);
    pumpUntil([] { return false; }, 40);
    EXPECT_EQ(zelSetPos(lines[0], 30 + 10 * cycle), 0);
    EXPECT_EQ(zelPlay(lines[0], 0), 0);
    EXPECT_EQ(zelPause(lines[1], 0), 0);
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(zelPause(lines[1], 1), 0);
    EXPECT_EQ(zelEndSong(lines[2], 1, 0), 0);
    pumpUntil([] { return false; }, 30);
    if (cycle == 1) {
      EXPECT_EQ(zelStop(lines[1], 0, 0), 0);
    }
    // Closed in the middle of all that.
    for (LineRecord* r : lines) EXPECT_EQ(zelClose(r), 0);
    for (LineRecord* r : lines) EXPECT_EQ(slot(r).ring, nullptr);
    EXPECT_EQ(zel::LineFeed::threadsRunning(), 0);
  }
  stop = true;
  clock.join();
}

}  // namespace
}  // namespace linetest
