// The splash, crash and import windows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <cstdlib>
#include <optional>

#include "app/shell/frmcrash.h"
#include "app/shell/frmprogress.h"
#include "app/shell/frmstartup.h"
#include "platform/core/fileio.h"
#include "tests/app/shell_fixture.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmCrash;
using zel::app::frmProgress;
using zel::app::frmStartup;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Sends press and release straight to the widget, so the handlers have run by the time this
// returns. The release event carries no held button, because Qt reports the state after the
// change.
void click(QWidget* w) {
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

void escape(QWidget* w) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w, &key);
}

// The splash is a single shared instance and the panels are globals, so the fixture puts both back
// around each test. Otherwise one test's callback or window would reach the next.
class ShellWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    data = shelltest::ensureEngine();
    plat::makeDirectories(data);
    m::Panels = {};
    m::MainWindowLoaded = 0;
  }
  void TearDown() override {
    // Cleared before the splash is deleted: enableMainWindows may hold a reference to a local of
    // the test body, which is already gone when TearDown runs.
    m::Panels = {};
    m::MainWindowLoaded = 0;
    // Deleting is harmless when the splash has closed by itself, as instance() is then null.
    delete frmStartup::instance();
  }
  std::string data;
};

}  // namespace

TEST_F(ShellWindows, SplashIgnoresClicksUntilItMayGo) {
  int enabled = 0;
  m::MainWindowLoaded = 1;
  // Counts how often a closing splash gives the main windows back. It must stay 0 while the splash
  // refuses to go and rise by one for each splash that closes.
  m::Panels.enableMainWindows = [&] { ++enabled; };
  frmStartup* s = frmStartup::load();
  // A second load hands back the splash that is already open instead of making another.
  EXPECT_EQ(frmStartup::load(), s);
  EXPECT_EQ(s->windowTitle(), u("Quintaro Studio 9 - Loading"));
  EXPECT_EQ(s->size(), QSize(440, 250));
  EXPECT_EQ(s->lblStatus->text(), u("Initializing..."));
  s->show();
  // ShowText adds the three dots itself and disables the window, which is why the clicks and the
  // Escape below have no effect.
  s->ShowText(u("Loading Options"));
  EXPECT_EQ(s->lblStatus->text(), u("Loading Options..."));
  EXPECT_FALSE(s->isEnabled());
  click(s);
  click(s->lblStatus);
  escape(s);
  // Gives a close that was merely queued the chance to happen before the window is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(enabled, 0);

  // After InitDeath the first click closes it, before its 2 seconds are over.
  s->InitDeath();
  EXPECT_TRUE(s->isEnabled());
  EXPECT_TRUE(s->tmrHide.isActive());
  EXPECT_EQ(s->tmrHide.interval(), 2000);
  // A click on a child label counts as well, not just one on the window itself.
  click(s->lblInfo);
  EXPECT_FALSE(s->isVisible());
  // The window hides at once, but the test lets events run until the instance is gone. After that
  // the old pointer is dead, and s is loaded again before its next use.
  EXPECT_TRUE(shelltest::processUntil([] { return frmStartup::instance() == nullptr; }));
  EXPECT_EQ(enabled, 1);

  // A new step of work stops the hide timer again; left alone after InitDeath it goes by itself.
  s = frmStartup::load();
  s->show();
  s->InitDeath();
  // ShowText takes back what InitDeath allowed: the timer stops and clicks are ignored until
  // InitDeath is called again.
  s->ShowText(u("Saving"));
  EXPECT_FALSE(s->tmrHide.isActive());
  click(s);
  EXPECT_TRUE(s->isVisible());
  s->InitDeath();
  escape(s);
  EXPECT_FALSE(s->isVisible());
  EXPECT_TRUE(shelltest::processUntil([] { return frmStartup::instance() == nullptr; }));
  s = frmStartup::load();
  s->show();
  s->InitDeath();
  // Changing the interval of a running QTimer restarts it with the new time, so no second start is
  // needed.
  s->tmrHide.setInterval(20);  // the 2 s, shortened
  EXPECT_TRUE(shelltest::processUntil([] { return frmStartup::instance() == nullptr; }));
  // Three splashes, three ways to go: a click, Escape and the timer.
  EXPECT_EQ(enabled, 3);
}

TEST_F(ShellWindows, CrashDialogChoices) {
  // The check boxes write straight to these globals, so they need a known start.
  m::NoReopenFiles = 0;
  m::NoBackgroundIndex = 0;
  frmCrash d;
  EXPECT_EQ(d.windowTitle(), u("Quintaro Studio - Crash Protection"));
  EXPECT_EQ(d.Frame1->title(), u(" Improper Shutdown "));
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(d.cmdContinue->isDefault());
  d.show();
  d.close();
  EXPECT_TRUE(d.isVisible());  // no close box: closing is refused

  // The choices take effect on the click, without waiting for Continue.
  d.chkNoOpen->click();
  d.chkNoReindex->click();
  EXPECT_EQ(m::NoReopenFiles, 1);
  EXPECT_EQ(m::NoBackgroundIndex, 1);
  d.chkNoReindex->click();
  EXPECT_EQ(m::NoBackgroundIndex, 0);
  {
    // Answers the question with No. The tick must then be undone and the reindex choice must stay
    // usable. The block ends this recorder before the one that answers Yes begins.
    shelltest::RecordedBoxes no(kZelIdNo);
    d.chkDeleteDB->click();
    ASSERT_EQ(shelltest::boxes().size(), 1u);
    EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Delete songlist.db?");
    EXPECT_NE(shelltest::boxes()[0].text.find("\r\n\r\nAre you sure?"), std::string::npos);
    EXPECT_FALSE(d.chkDeleteDB->isChecked());
    EXPECT_TRUE(d.chkNoReindex->isEnabled());
  }
  shelltest::RecordedBoxes yes(kZelIdYes);
  d.chkDeleteDB->click();
  EXPECT_TRUE(d.chkDeleteDB->isChecked());
  // Deleting the song index makes the reindex choice pointless, so it is locked until the tick is
  // cleared.
  EXPECT_FALSE(d.chkNoReindex->isEnabled());
  d.chkDeleteDB->click();  // clearing asks nothing
  // Still 1, the question answered with Yes: clearing the tick added no box.
  EXPECT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_TRUE(d.chkNoReindex->isEnabled());
}

TEST_F(ShellWindows, ContinueWithDeleteRemovesTheSongIndex) {
  // The -wal and -shm files are SQLite's write-ahead log and shared memory for the database. They
  // belong to it and have to go with it.
  const QStringList files = frmCrash::IndexFiles(m::DataFolder);
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[0], m::DataFolder + u("/songlist.db"));
  EXPECT_EQ(files[1], m::DataFolder + u("/songlist.db-wal"));
  EXPECT_EQ(files[2], m::DataFolder + u("/songlist.db-shm"));
  for (const QString& f : files) zeltest::writeFile(f.toStdString(), "index");
  // A neighbour in the same folder, there to show that the deletion keeps to the three index
  // files.
  zeltest::writeFile(data + "/singers.dat", "kept");
  shelltest::RecordedBoxes yes(kZelIdYes);
  frmCrash d;
  d.chkDeleteDB->click();
  // The dialog is never run with exec, so the click returns here and the result can be read. The
  // loop after it takes down any wait cursor, since Qt stacks these for the whole application.
  d.cmdContinue->click();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  for (const QString& f : files) EXPECT_FALSE(plat::fileExists(f.toStdString())) << f.toStdString();
  EXPECT_TRUE(plat::fileExists(data + "/singers.dat"));
  plat::removeFile(data + "/singers.dat");

  // Without the box ticked nothing is deleted.
  for (const QString& f : files) zeltest::writeFile(f.toStdString(), "index");
  frmCrash keep;
  keep.cmdContinue->click();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  for (const QString& f : files) EXPECT_TRUE(plat::fileExists(f.toStdString()));
  for (const QString& f : files) plat::removeFile(f.toStdString());
}

// Stands outside the fixture because the child process has to start the engine itself, on a folder
// of its own.
TEST(ShellWindowsDeathTest, CrashCancelEndsTheProgramWithTheMarkerStillSet) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from the start: it finds the folder the parent chose.
  const char* given = std::getenv("ZEL_CRASH_TEST_DATA");
  // Created in the parent alone. It has to outlive the child, because the settings file is read
  // from it after the child has ended.
  std::optional<zeltest::TempDir> dir;
  if (!given) dir.emplace();
  const std::string folder = given ? std::string(given) : dir->file("data");
  // Set before the child starts, so that the child inherits it and uses the same folder.
  if (!given) ::setenv("ZEL_CRASH_TEST_DATA", folder.c_str(), 1);
  auto cancel = [&] {
    shelltest::ensureApp();
    const std::u16string prog = u"/nonexistent", data = plat::utf8ToUtf16(folder);
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
    // Plays the part of a run in progress. Cancel has to leave this marker so that it is still in
    // the file afterwards.
    m::SaveSetting(u("Settings"), u("Running"), u("1"));
    frmCrash d;
    d.show();
    d.cmdCancel->click();
    // If Cancel came back instead of ending the program, the exit code would be 3 and the expected
    // 0 would fail.
    std::exit(3);  // not reached
  };
  EXPECT_EXIT(cancel(), ::testing::ExitedWithCode(0), "");
  ::unsetenv("ZEL_CRASH_TEST_DATA");
  const std::string ini = zeltest::readFile(folder + "/Settings/settings.ini");
  EXPECT_NE(ini.find("Running=1"), std::string::npos) << ini;
}

TEST_F(ShellWindows, ImportReportsWhatTheEngineCounted) {
  shelltest::RecordedBoxes recorded;
  // With the earlier folder cleared the import has nothing to count, hence the zeros below.
  m::SaveSetting(u("Settings"), u("Previous Version Folder"), {});
  frmProgress p;
  EXPECT_EQ(p.windowTitle(), u("Quintaro Studio 9 - Please Wait..."));
  EXPECT_EQ(p.lblPercent->text(), u("Please Wait..."));
  EXPECT_EQ(p.lblCount->text(), u("Migrating Profile Pictures and Data..."));
  p.show();
  EXPECT_TRUE(p.busy());
  EXPECT_EQ(p.tmrPoll.interval(), 100);
  // Nothing here closes the window: its own poll has to notice the end and accept the dialog.
  ASSERT_TRUE(shelltest::processUntil([&] { return !p.isVisible(); }));
  EXPECT_FALSE(p.busy());
  EXPECT_EQ(p.result(), QDialog::Accepted);
  EXPECT_EQ(p.lblPercent->text(), QString::number(p.percent()) + u(" %"));
  EXPECT_EQ(p.lblCount->text(), u("0 Singers, 0 Songs..."));
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Success!");
  // rfind with position 0 looks only at the start, so this checks the opening of the text and
  // leaves the rest open.
  EXPECT_EQ(shelltest::boxes()[0].text.rfind("Sucessfully imported 0 Saved Singers, with 0 Total Songs.\r\n\r\n", 0), 0u);
}

TEST_F(ShellWindows, ImportWindowStaysUntilDoneOrStuck) {
  shelltest::RecordedBoxes recorded;
  qint64 now = 0;
  frmProgress p;
  // Set before show, so that the import's start is measured on the same clock the test moves by
  // hand.
  p.setClock([&] { return now; });
  p.show();  // starts the import; its poll has not run yet
  ASSERT_TRUE(p.busy());
  p.close();
  p.reject();
  EXPECT_TRUE(p.isVisible());
  // One millisecond short of the limit must still refuse, and the limit itself must allow. No
  // events run in between, so the poll can't end the import first.
  now = frmProgress::kStuckMs - 1;
  p.close();
  EXPECT_TRUE(p.isVisible());
  now = frmProgress::kStuckMs;  // nothing moved for a minute: the user may close it
  p.close();
  EXPECT_FALSE(p.isVisible());
  // The engine's import still ends; its result is collected so the next import starts clean.
  EXPECT_TRUE(shelltest::processUntil([] { return zelImportDone() >= 0; }));
}
