// The camera preview in the program's widgets: the engine asks for a child surface of the
// photo dialog's picture box, shows frames there and takes it away again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "engine/zel.h"
#include "app/widgets/engineui.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/surfacewidget.h"
#include "app/widgets/widgetwindows.h"

namespace {

void ensureApp() {
  if (qApp) return;
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  widgets::installQtUiQueue();
}

bool processUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

TEST(CameraPreview, RunsInAChildOfThePictureBoxAndLeavesWithIt) {
  ensureApp();
  widgets::installEngineUiServices();
  widgets::SurfaceWidget box;
  box.resize(400, 300);
  box.show();
  zelSetCapStandIn("lavfi:testsrc=size=320x240:rate=30");
  ASSERT_EQ(zelStartCap(box.drawTarget(), 0), 0);
  auto children = box.findChildren<widgets::SurfaceWidget*>();
  ASSERT_EQ(children.size(), 1);
  widgets::SurfaceWidget* child = children[0];
  EXPECT_EQ(child->geometry(), QRect(0, 0, 320, 240));
  EXPECT_EQ(child->objectName(), QStringLiteral("child11011"));
  EXPECT_EQ(child->accessibleName(), QStringLiteral("Camera preview"));
  EXPECT_TRUE(child->isVisible());
  EXPECT_TRUE(processUntil([&] { return !child->shownFrame().isNull(); }));
  EXPECT_EQ(child->shownFrame().size(), QSize(320, 240));

  ASSERT_EQ(zelStartCap(box.drawTarget(), 0), 0);  // again: still one child
  EXPECT_EQ(box.findChildren<widgets::SurfaceWidget*>().size(), 1);
  EXPECT_EQ(zelStopCap(), 0);
  EXPECT_TRUE(box.findChildren<widgets::SurfaceWidget*>().isEmpty());
  // Nothing is made in a window that is not a widget of the program.
  EXPECT_EQ(zelStartCap(0, 0), -1);
  zelSetCapStandIn(nullptr);
  zelSetUiServices(nullptr);
}
