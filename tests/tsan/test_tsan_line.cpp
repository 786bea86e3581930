// Real lines opened, played, sought, paused, faded and closed while the mixer thread reads them,
// their feed threads fill them and the media players decode: under ThreadSanitizer in
// `make test-tsan`, and as a use-after-free check in the normal and ASan runs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The line fixture first: the Qt headers below define `slots`.
#include "tests/engine/line/line_fixture.h"
#include "engine/displays/ledglyphs.h"
#include "engine/zel_displays.h"
#include "platform/gfx/handover.h"
#include "tests/engine/displays/displays_fixture.h"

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

// A line's display reads its path every frame while the program opens songs on the line and
// binds it again.
TEST_F(LineTest, SongsOpenedWhileTheLinesDisplayDrawsThem) {
  zel::DisplayGlyphs::global().useForTesting(disptest::testAtlas(), disptest::testFont());
  const std::string wav = writeWav(file("a.wav"), Song().tone(2.0, 0.2f));
  const std::string other = writeWav(file("a song with a longer name.wav"), Song().tone(2.0, 0.2f));
  const plat::WindowHandle target =
      plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  plat::attachSurfaceTarget(target, [] {});
  LineRecord* r = line(0);
  r->lcdContexts[0] = target;
  ASSERT_EQ(zelInitLine(r, 0, nullptr, nullptr), 0);  // bound again: now with its display
  start();
  QImage shown;
  ASSERT_TRUE(pumpUntil([&] { return plat::takeLatestFrame(target, shown); }, 3000));
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(open(r, i % 2 ? other : wav), 0);
    ASSERT_TRUE(ready(r));
    pumpUntil([] { return false; }, 40);  // a frame or so
    EXPECT_EQ(zelClose(r), 0);
  }
  EXPECT_EQ(zelInitLine(r, 0, nullptr, nullptr), 0);
  pumpUntil([] { return false; }, 120);
  EXPECT_EQ(zelStopDisplays(), 0);
  plat::detachSurfaceTarget(target);
  plat::unregisterWindow(target);
  zel::DisplayGlyphs::global().useForTesting(nullptr, nullptr);
}

}  // namespace
}  // namespace linetest
