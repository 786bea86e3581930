// The program's side of the engine's widget services: the dark task dialog, zelMessage with the
// real dialog, the surface widget and the single running copy.
#include <gtest/gtest.h>

// Before Qt's headers, whose "slots" is a macro.
#include "engine/core/engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <thread>

#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "app/widgets/darktaskdialog.h"
#include "app/widgets/engineui.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/surfacewidget.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/testsupport.h"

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

widgets::TaskDialogContent customContent() {
  widgets::TaskDialogContent s;
  s.title = QStringLiteral("Quintaro Studio: Next Singer");
  s.instruction = QStringLiteral("Ready?");
  s.text = QStringLiteral("<b>not markup</b>");
  s.footer = QStringLiteral("footer");
  s.checkText = QStringLiteral("Don't Show This Again");
  s.buttons = {{100, QStringLiteral("Play Now")}, {101, QStringLiteral("Add to Queue")}};
  s.defaultButton = 101;
  s.escapeButton = -1;
  return s;
}

}  // namespace

TEST(DarkTaskDialog, CustomButtonsCheckBoxAndDarkColours) {
  ensureApp();
  widgets::DarkTaskDialog d(customContent());
  ASSERT_TRUE(d.button(100) && d.button(101));
  EXPECT_EQ(d.button(100)->text(), QStringLiteral("Play Now"));
  EXPECT_TRUE(d.button(101)->isDefault());
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Quintaro Studio: Next Singer"));
  ASSERT_TRUE(d.checkBox());
  EXPECT_EQ(d.checkBox()->text(), QStringLiteral("Don't Show This Again"));
  EXPECT_FALSE(d.checkBox()->isChecked());
  EXPECT_EQ(d.textLabel()->textFormat(), Qt::PlainText);  // outside text is never markup
  EXPECT_EQ(d.footerLabel()->text(), QStringLiteral("footer"));
  EXPECT_EQ(d.palette().color(QPalette::Window).rgb() & 0xFFFFFFu, widgets::DarkTaskDialog::kContentBack);
  EXPECT_EQ(d.textLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));

  // Rendered, the content is dark and the texts are light.
  d.show();
  QImage shot = d.grab().toImage();
  EXPECT_EQ(shot.pixel(shot.width() - 3, 3) & 0xFFFFFFu, widgets::DarkTaskDialog::kContentBack);

  d.checkBox()->setChecked(true);
  d.button(100)->click();
  EXPECT_EQ(d.answer(), 100);
  EXPECT_TRUE(d.checked());

  widgets::DarkTaskDialog e(customContent());
  e.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&e, &esc);
  EXPECT_EQ(e.answer(), -1);
  EXPECT_FALSE(e.isVisible());
}

TEST(DarkTaskDialog, ZelMessageThroughTheRealDialogRemembersTheAnswer) {
  ensureApp();
  shelltest::ensureEngine();  // a data folder that outlives the test, as the engine keeps it
  widgets::installEngineUiServices();

  int boxes = 0;
  QString seenTitle, seenCheck;
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, [&] {
    auto* d = qobject_cast<widgets::DarkTaskDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    ++boxes;
    seenTitle = d->windowTitle();
    seenCheck = d->checkBox() ? d->checkBox()->text() : QString();
    d->checkBox()->setChecked(true);
    d->button(kZelIdOk)->click();
  });
  t.start(20);
  EXPECT_EQ(zelMessage(0, "Tick the box.", "Demo", 0, "", "e2e", 0, "", 0), 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(seenTitle, QStringLiteral("Quintaro Studio: Demo"));
  EXPECT_EQ(seenCheck, QStringLiteral("Don't Show This Again"));
  EXPECT_EQ(zelGetRegInt("noask: e2e", 0), 1);
  EXPECT_EQ(zelMessage(0, "Tick the box.", "Demo", 0, "", "e2e", 0, "", 0), 1);
  EXPECT_EQ(boxes, 1);  // remembered: not shown again
  zelSetUiServices(nullptr);
}

// Without a window manager the toolkit gives the owner the focus that one of the owner's other
// dialogs loses when the question opens; the question takes it back, or no key would answer it.
TEST(DarkTaskDialog, TheFocusGivenToTheBlockedOwnerComesBackToTheQuestion) {
  ensureApp();
  QWidget owner;
  owner.resize(200, 100);
  owner.show();
  QDialog other(&owner);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(processUntil([&] { return QApplication::activeWindow() == &other; }));

  widgets::DarkTaskDialog d(customContent(), &owner);
  bool ownerHadIt = false, cameBack = false;
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &d, [&](QWindow* w) {
    if (w == owner.windowHandle()) ownerHadIt = true;
  });
  QTimer::singleShot(0, &d, [&] {
    ASSERT_TRUE(processUntil([&] { return QGuiApplication::focusWindow() == d.windowHandle(); }));
    // What the toolkit's relay does with the focus that `other` gives up.
    owner.windowHandle()->requestActivate();
    cameBack = processUntil([&] { return ownerHadIt && QGuiApplication::focusWindow() == d.windowHandle(); });
    d.button(100)->click();
  });
  EXPECT_EQ(d.run(), 100);
  EXPECT_TRUE(cameBack);
}

TEST(SurfaceWidget, ShowsWhatAnEngineThreadPresents) {
  ensureApp();
  widgets::SurfaceWidget w;
  w.resize(40, 30);
  w.show();
  EXPECT_EQ(plat::surfaceTargetSize(w.drawTarget()), QSize(40, 30));
  std::thread engine([&] {
    plat::Surface s(40, 30);
    s.fill(0x3366CC);
    s.fillRect(QRect(0, 0, 10, 10), 0xFFFFFF);
    plat::presentSurface(w.drawTarget(), s);
  });
  engine.join();
  ASSERT_TRUE(processUntil([&] { return !w.shownFrame().isNull(); }));
  QImage shot = w.grab().toImage();
  EXPECT_EQ(shot.pixel(20, 20) & 0xFFFFFFu, 0x3366CCu);
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(SingleInstance, ASecondStartBringsTheFirstForwardAndTouchesNoSettings) {
  ensureApp();
  zeltest::TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);  // before the channel is first used
  widgets::installEngineUiServices();
  int raised = 0;
  widgets::setBringToFront([&] { ++raised; });
  ASSERT_EQ(zelClaimInstance(), 1);  // this process plays the running program

  std::string second = dir.file("second-data");
  // Bounded: a second copy that failed to notice the first would otherwise run on.
  std::string cmd = "timeout 20 env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + dir.path() + "' '" +
                    std::string(ZEL_BIN_DIR) + "/zel' --allow-root --data '" + second + "'";
  EXPECT_EQ(zeltest::run(cmd), 0);
  EXPECT_FALSE(plat::fileExists(second));  // no data folder, no setting, nothing written
  EXPECT_TRUE(processUntil([&] { return raised == 1; }));
  zelSetUiServices(nullptr);
}

// The font library keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
