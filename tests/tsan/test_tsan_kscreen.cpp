// Karaoke lines closed while the karaoke screen shows one and the preview monitor the other,
// both render threads running: under ThreadSanitizer in `make test-tsan`, and as a use-after-free
// check of the lines' CD+G data and records in the normal and ASan runs.
#include <gtest/gtest.h>

// First: the mixer's headers name a member "slots", which Qt's headers (below) make a keyword.
#include "tests/engine/line/line_fixture.h"

#include "engine/core/enginehooks.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenthreads.h"
#include "engine/media/videorouting.h"
#include "platform/core/fileio.h"
#include "platform/gfx/handover.h"

namespace linetest {
namespace {

struct Target {
  ZelWindow handle;
  explicit Target(QSize size) {
    handle = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(handle, [] {});
    plat::setSurfaceTargetGeometry(handle, size, true);
  }
  ~Target() {
    plat::detachSurfaceTarget(handle);
    plat::unregisterWindow(handle);
  }
};

TEST_F(LineTest, KaraokeLinesClosedWhileTheScreensShowThem) {
  zel::KScreenLayouts::global().resetForTesting();
  zel::installEngineHooks();
  plat::makeDirectories(h->prog.file("assets"), 0755);
  const KScreenLayout def = zel::defaultKScreenLayout();
  zeltest::writeFile(h->prog.file("assets/kscreenlayout.dat"),
                     std::string(reinterpret_cast<const char*>(&def), sizeof def));
  Target tv({960, 540}), preview({390, 220});
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(tv.handle, preview.handle, &settings), 0);
  zelSetHW(tv.handle);
  ASSERT_EQ(zelSetKaraoke(nullptr, tv.handle), 0);
  KScreenLayout layout{};
  char name[1] = {0};
  ASSERT_EQ(zelLoadLayout(name, &layout), 0);
  zel::ScreenThreads& threads = zel::ScreenThreads::global();
  ASSERT_TRUE(threads.running());

  const std::string zip = writeKaraokeZip(h->data.path(), "k", Song().tone(6.0, 0.2f));
  start();
  for (int cycle = 0; cycle < 3; ++cycle) {
    LineRecord* sung = line(1);
    LineRecord* cued = line(2);
    ASSERT_EQ(open(sung, zip), 0);
    ASSERT_EQ(open(cued, zip), 0);
    ASSERT_TRUE(ready(sung));
    ASSERT_TRUE(ready(cued));
    ASSERT_EQ(zelPlay(sung, 0), 0);
    cued->cue = 1;
    ASSERT_EQ(zelPlay(cued, 0), 0);
    ASSERT_EQ(zelSetPreview(cued), 0);
    play(44100);
    EXPECT_TRUE(pumpUntil([&] {
      return threads.screen().screenLine() == sung && threads.preview().line() == cued &&
             ald(sung->karaokePosition) > 0;
    }, 5000));
    // Closed while both threads draw them.
    if (cycle == 1) {
      EXPECT_EQ(zelCleanUp(cued), 0);
      EXPECT_EQ(zelClose(sung), 0);
    } else {
      EXPECT_EQ(zelClose(sung), 0);
      EXPECT_EQ(zelClose(cued), 0);
    }
    EXPECT_NE(threads.screen().screenLine(), sung);
    EXPECT_NE(threads.preview().line(), cued);
    pumpUntil([] { return false; }, 30);
  }
  EXPECT_EQ(zelKillKaraoke(), 0);
  EXPECT_FALSE(threads.running());
  zelSetHW(0);
  zel::videoRouting().settings = nullptr;
  zel::KScreenLayouts::global().resetForTesting();
}

}  // namespace
}  // namespace linetest
