// The karaoke output window on a desktop of two screens (Qt's offscreen platform with a screen
// configuration): full screen on the screen it is put on, hidden when parked, and the monitor
// count the engine's overscan rule reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <string>

#include "platform/gfx/handover.h"
#include "platform/gfx/monitors.h"
#include "app/widgets/karaokeoutputwindow.h"
#include "app/widgets/qtuiqueue.h"
#include "tests/support/testsupport.h"

namespace {

TEST(KaraokeOutputWindow, FullScreenOnTheSecondScreenAndParkedHidden) {
  const auto screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  widgets::trackMonitorCount();
  EXPECT_EQ(plat::monitorCount(), 2);

  widgets::KaraokeOutputWindow window;
  EXPECT_EQ(window.objectName(), "frmCDG");
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  window.showOn(screens[1]);
  QApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowHandle()->screen(), screens[1]);
  EXPECT_EQ(window.geometry(), screens[1]->geometry());
  EXPECT_EQ(window.geometry(), QRect(1024, 0, 1280, 720));
  // The engine finds the window's size through its drawing target.
  EXPECT_EQ(plat::surfaceTargetSize(window.drawTarget()), QSize(1280, 720));
  EXPECT_TRUE(plat::surfaceTargetVisible(window.drawTarget()));

  // A frame the screen thread hands over is what the window paints.
  plat::Surface frame(1280, 720);
  frame.fill(0x336699);
  EXPECT_TRUE(plat::presentSurface(window.drawTarget(), frame));
  QApplication::processEvents();
  window.repaint();
  EXPECT_EQ(window.shownFrame().pixel(10, 10) & 0xFFFFFF, 0x336699u);

  window.showOn(screens[0]);
  QApplication::processEvents();
  EXPECT_EQ(window.geometry(), QRect(0, 0, 1024, 768));
  window.park();
  QApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(plat::surfaceTargetVisible(window.drawTarget()));
  EXPECT_EQ(window.shownOn(), nullptr);
}

}  // namespace

// The desktop is set before the application object exists: two screens side by side.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zeltest::TempDir dir;
  const std::string config = dir.file("screens.json");
  zeltest::writeFile(config,
                     R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 1024, "height": 768},)"
                     R"( {"name": "two", "x": 1024, "y": 0, "width": 1280, "height": 720}]})");
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str());
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  return RUN_ALL_TESTS();
}
