// The two karaoke render threads on the engine's own screen: started with the karaoke window,
// showing the standby screen, stopped and joined.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/enginehooks.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenthreads.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/gfx/handover.h"
#include "tests/engine/kscreen/screen_fixture.h"

namespace screentest {
namespace {

// A program window that shows surfaces, of the given size.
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
  bool frame(QImage* out, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (plat::takeLatestFrame(handle, *out)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST(ScreenThreads, TheKaraokeWindowStartsBothThreadsAndTheStandbyScreenShows) {
  ensureGuiApp();
  zeltest::TempDir program, data;
  zel::engine().resetForTesting();
  zel::KScreenLayouts::global().resetForTesting();
  resetScreenShared();
  plat::makeDirectories(program.file("assets"), 0755);
  const KScreenLayout def = zel::defaultKScreenLayout();
  zeltest::writeFile(program.file("assets/kscreenlayout.dat"),
                     std::string(reinterpret_cast<const char*>(&def), sizeof def));
  const std::u16string p = plat::utf8ToUtf16(program.path()), d = plat::utf8ToUtf16(data.path());
  ASSERT_EQ(zelInitLine(nullptr, 0, p.c_str(), d.c_str()), 1);
  zel::installEngineHooks();

  Target tv({960, 540}), preview({390, 220});
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(tv.handle, preview.handle, &settings), 0);
  EXPECT_EQ(zelSetHW(tv.handle), tv.handle);
  zel::ScreenThreads& threads = zel::ScreenThreads::global();
  EXPECT_EQ(zelSetKaraoke(nullptr, 0), 0);
  EXPECT_TRUE(threads.running());
  // The program loads its layout right after the threads started: they waited for it.
  KScreenLayout layout{};
  char name[1] = {0};
  ASSERT_EQ(zelLoadLayout(name, &layout), 0);
  QImage shown;
  ASSERT_TRUE(tv.frame(&shown));
  EXPECT_EQ(shown.size(), QSize(960, 540));
  ASSERT_TRUE(preview.frame(&shown));
  EXPECT_EQ(shown.size(), QSize(390, 220));
  // A layout saved while they run is applied between two frames.
  layout.fillColour = 0x00203040;
  EXPECT_EQ(zelSaveLayout("", &layout), 0);
  EXPECT_EQ(zelKillKaraoke(), 0);
  EXPECT_FALSE(threads.running());
  EXPECT_EQ(zelKillKaraoke(), 0);  // twice is harmless
  // Started again, and stopped again.
  EXPECT_EQ(zelSetKaraoke(nullptr, 0), 0);
  EXPECT_TRUE(threads.running());
  EXPECT_EQ(zelKillKaraoke(), 0);
  zelSetHW(0);
  zel::videoRouting().settings = nullptr;
  zel::KScreenLayouts::global().resetForTesting();
  resetScreenShared();
}

}  // namespace
}  // namespace screentest
