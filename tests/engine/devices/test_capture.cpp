// The camera preview: one child at a time, nine attempts 100 ms apart, frames to the child and
// kept as the box's picture for zelSavePic. A stand-in source (FFmpeg's test pattern) takes the
// camera's place, so no camera is needed.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "engine/core/engine.h"
#include "engine/devices/capturewindow.h"
#include "engine/media/playerslots.h"
#include "engine/picture/targetcanvas.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/surface.h"
#include "tests/support/testsupport.h"

namespace {

// The source is twice as wide and high as the 320 x 240 preview, so frames have to be scaled on
// their way to the child.
constexpr const char* kTestPattern = "lavfi:testsrc=size=640x480:rate=30";

// The program's side of the child surface, without widgets: a window handle that takes frames.
struct Children {
  // The service table takes plain function pointers, which carry no object, so the records are
  // static. They outlive a test, and SetUp has to clear them.
  static inline std::set<ZelDC> live;
  static inline int made = 0;
  static inline std::vector<std::tuple<ZelWindow, int, int, int, int, int, std::string>> asked;

  // Stands in for the program's child window: it notes the request, registers a handle that
  // ignores its events and attaches a surface target to take frames. The target's callback is
  // empty, so frames are kept until a test takes them.
  static ZelDC make(ZelWindow parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id,
                    const char* name) {
    asked.emplace_back(parent, x, y, w, h, id, name ? name : "");
    ZelDC c = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(c, [] {});
    live.insert(c);
    ++made;
    return c;
  }
  // Undoes make in reverse order, the surface target before the window handle it belongs to.
  static void destroy(ZelDC c) {
    plat::detachSurfaceTarget(c);
    plat::unregisterWindow(c);
    live.erase(c);
  }
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    std::u16string data = plat::utf8ToUtf16(dir.path());
    // The temporary folder serves as the data folder, which keeps the test away from the user's
    // own settings.
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
    Children::live.clear();
    Children::made = 0;
    Children::asked.clear();
    ZelUiServices s{};
    s.createSurfaceChild = &Children::make;
    s.destroySurfaceChild = &Children::destroy;
    zelSetUiServices(&s);
    zel::setCameraFolder(dir.path());  // no cameras here
    waits.clear();
    // The waits between attempts are recorded instead of slept through, so nine failed attempts
    // cost no time. The lambda holds the fixture's address, which is why TearDown has to remove
    // it.
    zel::CaptureWindow::global().setSleepForTesting(
        [this](std::chrono::milliseconds d) { waits.push_back(d); });
    parent = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  }
  void TearDown() override {
    // Stopping comes first, while the child service is still installed, because ending a preview
    // destroys its child through that service.
    zelStopCap();
    zelSetCapStandIn(nullptr);
    zel::CaptureWindow::global().setSleepForTesting(nullptr);
    zel::setCameraFolder("/dev");
    zelSetUiServices(nullptr);
    // The picture kept for this box is dropped before its handle is given up.
    zel::TargetCanvas::forget(parent);
    plat::unregisterWindow(parent);
  }
  // Pumps the fake UI thread until at least n frames were shown. It gives up after 10 seconds and
  // returns false.
  bool framesArrive(uint64_t n) {
    return ui.pumpUntil([&] { return zel::CaptureWindow::global().framesShown() >= n; },
                        std::chrono::seconds(10));
  }

  zeltest::TempDir dir;
  zeltest::RecordingWindow ui;  // the fake UI thread
  std::vector<std::chrono::milliseconds> waits;
  ZelWindow parent = 0;
};

}  // namespace

TEST_F(CaptureTest, AMissingCameraIsTriedNineTimesAndLeavesNoChild) {
  EXPECT_EQ(zelStartCap(parent, 0), -1);
  ASSERT_EQ(waits.size(), 9u);
  for (auto w : waits) EXPECT_EQ(w, std::chrono::milliseconds(100));
  // One child serves all nine attempts and is destroyed after the last one fails.
  EXPECT_EQ(Children::made, 1);
  EXPECT_TRUE(Children::live.empty());
  EXPECT_EQ(zel::CaptureWindow::global().child(), 0u);

  // The stand-in is camera 0 only.
  zelSetCapStandIn(kTestPattern);
  waits.clear();
  EXPECT_EQ(zelStartCap(parent, 1), -1);
  EXPECT_EQ(waits.size(), 9u);
  EXPECT_TRUE(Children::live.empty());
}

TEST_F(CaptureTest, WithoutTheProgramsChildServiceNothingStarts) {
  zelSetUiServices(nullptr);
  zelSetCapStandIn(kTestPattern);
  EXPECT_EQ(zelStartCap(parent, 0), -1);
  // No wait was recorded, so the start is refused before the first attempt rather than after nine
  // of them.
  EXPECT_TRUE(waits.empty());
}

TEST_F(CaptureTest, StopWithoutAPreviewReturnsZeroAndDoesNothing) {
  EXPECT_EQ(zelStopCap(), 0);
  EXPECT_EQ(Children::made, 0);
}

TEST_F(CaptureTest, TwoStartsLeaveOnePreviewAndStopEndsIt) {
  zelSetCapStandIn(kTestPattern);
  ASSERT_EQ(zelStartCap(parent, 0), 0);
  ZelDC first = zel::CaptureWindow::global().child();
  ASSERT_EQ(zelStartCap(parent, 0), 0);
  ZelDC second = zel::CaptureWindow::global().child();
  EXPECT_NE(first, second);
  EXPECT_EQ(Children::made, 2);
  // The second start ended the first preview: two children were made, and the newer one is the
  // sole survivor.
  EXPECT_EQ(Children::live, std::set<ZelDC>{second});
  EXPECT_TRUE(waits.empty()) << "the stand-in connects at the first attempt";
  auto [p, x, y, w, h, id, name] = Children::asked.back();
  EXPECT_EQ(p, parent);
  EXPECT_EQ(std::make_tuple(x, y, w, h, id), std::make_tuple(0, 0, 320, 240, 11011));
  EXPECT_EQ(name, "Camera preview");

  EXPECT_EQ(zelStopCap(), 0);
  EXPECT_TRUE(Children::live.empty());
  EXPECT_EQ(zel::CaptureWindow::global().child(), 0u);
  EXPECT_EQ(zelStopCap(), 0);
}

TEST_F(CaptureTest, FramesReachTheChildAndZelSavePicSavesTheFrameShown) {
  zelSetCapStandIn(kTestPattern);
  ASSERT_EQ(zelStartCap(parent, 0), 0);
  ZelDC child = zel::CaptureWindow::global().child();
  ASSERT_TRUE(framesArrive(3));
  QImage shown;
  EXPECT_TRUE(plat::takeLatestFrame(child, shown));
  EXPECT_EQ(shown.size(), QSize(320, 240));
  EXPECT_EQ(zelStopCap(), 0);

  // The box keeps the last frame after the preview ended; zelSavePic writes it.
  plat::Surface kept = zel::TargetCanvas::copyOf(parent);
  // The sizes are asserted before the loop below reads pixels up to row 224 and column 312.
  ASSERT_EQ(kept.width(), 320);
  ASSERT_EQ(kept.height(), 240);
  std::u16string bmp = plat::utf8ToUtf16(dir.file("capture.bmp"));
  ASSERT_EQ(zelSavePic(parent, bmp.c_str(), 320, 240, 0, 0), 0);
  ZelImage* img = zelLoadImage(bmp.c_str(), nullptr, 0);
  ASSERT_NE(img, nullptr);
  int32_t w = 0, h = 0;
  zelImageSize(img, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  // The saved picture is the frame shown: the test pattern's colour bars, pixel for pixel.
  const plat::Surface& saved = *static_cast<const plat::Surface*>(img);
  // The grid samples 15 rows of 40 points. Comparing the two pictures is not enough, since two
  // blank ones would match too, so the colours are collected and at least six must differ.
  std::set<uint32_t> colours;
  for (int y = 0; y < 240; y += 16)
    for (int x = 0; x < 320; x += 8) {
      ASSERT_EQ(saved.rgbAt(x, y), kept.rgbAt(x, y)) << x << "," << y;
      colours.insert(kept.rgbAt(x, y));
    }
  EXPECT_GE(colours.size(), 6u);
  zelFreeImage(img);
}
