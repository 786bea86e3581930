// The song path repair dialog on the store's own repair and temporary trees standing for disks:
// nothing missing, a moved song found, songs removed and reported (the report made anew by the
// next run), the two count lines, Stop's partial summary, Close refused while running, a start
// refused while a stuck repair runs, a stuck repair that sends no end report, and the dialog
// destroyed during a run.
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "app/dialogs/frmfixpaths.h"
#include "engine/singers/fixpaths.h"
#include "tests/app/dialogs/singertest.h"

namespace {

using namespace singertest;
using zel::FixPaths;
using zel::app::frmFixPaths;

// Runs the repair dialog against the one process-wide FixPaths object, which searches temporary
// folders. A test stores songs while their files exist, then moves or deletes the files, calls the
// dialog's click handlers directly and handles Qt events until the dialog is idle. It then
// compares the store, the labels and the message boxes. The repair works on its own thread, so
// holdAfter pauses it at a chosen song, which lets Stop or destruction come at a known point.
// FixPaths outlives each test, so whatever SetUp or a test body sets on it has to be undone in
// TearDown.
class FixPathsDialog : public SingerTest {
 protected:
  void SetUp() override {
    SingerTest::SetUp();
    // The new disk, and a search folder on it.
    FixPaths::global().setRootsForTesting(
        [this] { return std::vector<std::u16string>{w(newDisk.path()), w(newDisk.file("new"))}; });
    FixPaths::global().setReportFolderForTesting(docs.path());
  }
  void TearDown() override {
    // Set before the join: a hook waiting on this flag ignores the cancel, so after a test that
    // ended early the join would otherwise wait out its ten seconds.
    release = true;
    FixPaths::global().cancel();
    // The thread has to be gone before the hooks are cleared and the fixture dies, because the
    // hooks capture this and use its members.
    FixPaths::global().joinForTesting(std::chrono::seconds(10));
    FixPaths::global().setRootsForTesting({});
    FixPaths::global().setReportFolderForTesting("");
    FixPaths::global().setBeforeSongForTesting({});
    FixPaths::global().setCancelBoundForTesting(std::chrono::milliseconds(0));
    SingerTest::TearDown();
  }
  static std::u16string w(const std::string& s) { return plat::utf8ToUtf16(s); }
  // Makes the parent folders too and returns the full path. The content is no real audio; the
  // probe that SingerTest installs answers for the length.
  std::string onDisk(zeltest::TempDir& disk, const std::string& rel) {
    const std::string p = disk.file(rel);
    plat::makeDirectories(plat::parentPath(p));
    zeltest::writeFile(p, "song");
    return p;
  }
  void addSong(const char16_t* singer, const std::string& path) {
    const std::u16string p = w(path);
    // The index is looked up by name on each call, since a singer added earlier in the order
    // shifts the others. A failed ASSERT here leaves only this helper, and the test goes on.
    ASSERT_GE(sngAddSong(indexOf(singer), -1, p.c_str(), 0), 0) << path;
  }
  // The load comes first because it gives the count that the index loop runs to. A count of zero
  // or less gives an empty list.
  std::vector<std::string> songsOf(const char16_t* singer) {
    std::vector<std::string> out;
    const int32_t s = indexOf(singer);
    const int32_t n = sngLoadSingerSongs(s, 0);
    for (int32_t i = 0; i < n; ++i) {
      char16_t p[kZelSongTextUnits] = {};
      sngGetSong(s, i, p, nullptr, nullptr, nullptr);
      out.push_back(plat::utf16ToUtf8(plat::u16view(p, kZelSongTextUnits)));
    }
    return out;
  }
  // Waits by handling events, not by sleeping: the dialog leaves its running state only when the
  // UI thread handles what the repair sent or a timer fires.
  static bool finish(frmFixPaths& f) { return shelltest::processUntil([&] { return !f.running(); }, 10000); }
  // Songs waiting on the thread: after `at` songs it holds until `until` says go on.
  void holdAfter(int at, std::function<bool()> until) {
    FixPaths::global().setBeforeSongForTesting([this, at, until] {
      // Counted before the hold, so a test that sees `seen` reach `at` knows the thread has
      // arrived. Only the call that hits the number exactly holds: with 5, calls 1 to 4 pass, the
      // fifth waits and the sixth passes again.
      if (++seen != at) return;
      while (!until()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  std::string report() const { return zeltest::readFile(docs.file(FixPaths::kReportName)); }

  // Only newDisk is among the search roots, so a file left on oldDisk is not found by searching.
  zeltest::TempDir oldDisk, newDisk, docs;
  // Atomic because the repair thread and the test's thread both use them.
  std::atomic<int> seen{0};
  std::atomic<bool> release{false};
};

TEST_F(FixPathsDialog, NothingMissingGivesNoughtsAndCloseWaitsForTheEnd) {
  add(u"Ann");
  const std::string song = onDisk(newDisk, "K/s1.mp3");
  addSong(u"Ann", song);
  m::fixPathsSinger = indexOf(u"Ann");
  frmFixPaths f;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Fix Saved Singers' Song Paths"));
  EXPECT_TRUE(f.Label1->text().startsWith(
      QStringLiteral("This Function will attempt to find missing songs on your other disks and search folders.\n\n")));
  EXPECT_TRUE(f.pAction->isHidden());
  EXPECT_TRUE(f.cmdStop->isHidden());
  f.show();
  f.cmdApplyFix_Click(0);
  // The thread's reports wait for the UI thread: the run goes on until they are handled.
  ASSERT_TRUE(f.running());
  EXPECT_FALSE(f.cmdClose->isEnabled());
  EXPECT_FALSE(f.Check1->isEnabled());
  EXPECT_FALSE(f.cmdApplyFix[1]->isEnabled());
  EXPECT_FALSE(f.pAction->isHidden());
  EXPECT_FALSE(f.cmdStop->isHidden());
  EXPECT_FALSE(f.close()) << "no close during a run";
  EXPECT_TRUE(f.isVisible());
  ASSERT_TRUE(finish(f));
  ASSERT_FALSE(boxes().empty());
  EXPECT_EQ(boxes().back().title, "Quintaro Studio: Task Complete");
  // The song is where the store says, so it is not even counted as checked: the totals cover
  // missing songs only.
  EXPECT_EQ(boxes().back().text,
            "Task Complete. Results:\r\n\r\n\xE2\x80\xA2 0 Total Files Checked\r\n\xE2\x80\xA2 0 Files Found and "
            "Corrected\r\n\xE2\x80\xA2 0 Files could NOT be located");
  EXPECT_EQ(songsOf(u"Ann"), std::vector<std::string>{song});
  EXPECT_EQ(f.pb->value(), 100);
  EXPECT_TRUE(f.pAction->isHidden());
  EXPECT_TRUE(f.cmdClose->isEnabled());
  EXPECT_TRUE(f.close());
}

TEST_F(FixPathsDialog, AMovedSongIsFoundAndTheCountsShowIt) {
  add(u"Bob");
  add(u"Ann");
  addSong(u"Ann", onDisk(oldDisk, "old/K/s1.mp3"));
  // The folder moves as a whole, so old/K/s1.mp3 becomes new/K/s1.mp3 and keeps its K/s1.mp3 tail
  // below the search folder. The rename needs both temporary folders on one file system.
  ASSERT_EQ(std::rename(oldDisk.file("old").c_str(), newDisk.file("new").c_str()), 0);
  m::fixPathsSinger = indexOf(u"Ann");
  frmFixPaths f;
  EXPECT_EQ(f.singerName(), QStringLiteral("Ann"));
  // The dialog was opened when Ann had index 0. That index now means Aaron, so a run that trusted
  // it would repair the wrong singer.
  ASSERT_EQ(add(u"Aaron"), 0) << "Ann moves from 0 to 1, where Bob was";
  f.cmdApplyFix_Click(0);
  ASSERT_TRUE(finish(f));
  EXPECT_EQ(songsOf(u"Ann"), std::vector<std::string>{newDisk.file("new/K/s1.mp3")});
  EXPECT_EQ(f.lSinger->text(), QStringLiteral("Ann"));
  // One of one, though the store holds three singers: this button's run takes just the chosen one.
  EXPECT_EQ(f.lProc->text(), QStringLiteral("Processing Singer 1 of 1"));
  EXPECT_EQ(f.lblFileInfo->text(), QStringLiteral("Filenames Fixed: 1 / Not Found: 0"));
  EXPECT_NE(boxes().back().text.find("1 Total Files Checked\r\n\xE2\x80\xA2 1 Files Found and Corrected"),
            std::string::npos);
  EXPECT_EQ(boxes().back().text.find("Documents"), std::string::npos);
}

TEST_F(FixPathsDialog, RemovalReportsTheSongsFoundNowhereAndTheNextRunStartsTheReportAnew) {
  add(u"Ann");
  const std::string gone = onDisk(oldDisk, "gone.mp3");
  const std::string kept = onDisk(newDisk, "K/kept.mp3");
  addSong(u"Ann", gone);
  addSong(u"Ann", kept);
  // Removed only now, so that the song was added from a file that existed.
  plat::removeFile(gone);
  frmFixPaths f;
  f.Check1->setChecked(true);
  // setChecked() does not emit clicked(), so the handler is called by hand.
  f.Check1_Click();
  EXPECT_EQ(f.request().reportAndRemove, 1);
  // No to the warning: nothing runs.
  answer({kZelIdNo});
  f.cmdApplyFix_Click(1);
  EXPECT_FALSE(f.running());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Confirm Removal Operation");
  EXPECT_EQ(boxes()[0].instruction, "Song Removal Warning");
  EXPECT_EQ(songsOf(u"Ann").size(), 2u);

  // The first answer is for the warning, the second for the summary at the end.
  answer({kZelIdYes, kZelIdOk});
  f.cmdApplyFix_Click(1);
  ASSERT_TRUE(finish(f));
  EXPECT_EQ(songsOf(u"Ann"), std::vector<std::string>{kept});
  EXPECT_EQ(report(), "Ann\t" + gone + "\r\n");
  EXPECT_EQ(f.lblFileInfo->text(), QStringLiteral("Filenames Fixed: 0 / Removed: 1"));
  EXPECT_NE(boxes().back().text.find("in your \"Documents\" folder, named:\r\n\r\n\tZel Invalid Singer Files.txt"),
            std::string::npos);

  answer({kZelIdYes, kZelIdOk});
  // The missing song left the store in the run before, so this run has nothing to remove and its
  // new report has no line.
  f.cmdApplyFix_Click(1);
  ASSERT_TRUE(finish(f));
  EXPECT_EQ(report(), "") << "made anew by every run that removes";
}

TEST_F(FixPathsDialog, StopEndsWithTheCountsReachedSoFar) {
  add(u"Ann");
  for (int i = 0; i < 30; ++i) addSong(u"Ann", onDisk(oldDisk, "g" + std::to_string(i) + ".mp3"));
  for (int i = 0; i < 30; ++i) plat::removeFile(oldDisk.file("g" + std::to_string(i) + ".mp3"));
  // The fifth song waits for the cancel itself, so the run cannot reach its end before Stop is
  // pressed. Without a working Stop the count would be 30.
  holdAfter(5, [] { return FixPaths::global().cancelRequested(); });
  frmFixPaths f;
  f.cmdApplyFix_Click(1);
  ASSERT_TRUE(shelltest::processUntil([&] { return seen.load() >= 5; }));
  f.cmdStop_Click();
  EXPECT_TRUE(f.cmdStop->isHidden());
  ASSERT_TRUE(finish(f));
  EXPECT_EQ(boxes().back().title, "Quintaro Studio: Task Complete");
  // Those looked at before the stop, and not one after it.
  const std::string& text = boxes().back().text;
  const size_t at = text.find("\xE2\x80\xA2 ");
  ASSERT_NE(at, std::string::npos);
  // The bullet is three bytes in UTF-8 and a space follows, so the number starts four bytes on;
  // atoi stops at the first character that is no digit.
  const int checked = std::atoi(text.c_str() + at + 4);
  // Four songs were done when the fifth reached the hook. Whether the fifth still counts depends
  // on where the thread notices the cancel, so both 4 and 5 are right.
  EXPECT_GE(checked, 4) << text;
  EXPECT_LE(checked, 5) << text;
  EXPECT_TRUE(f.cmdClose->isEnabled());
  EXPECT_TRUE(f.cmdApplyFix[0]->isEnabled());
}

TEST_F(FixPathsDialog, AStuckRepairEndsIdleAndRefusesTheNextStart) {
  add(u"Ann");
  for (int i = 0; i < 3; ++i) addSong(u"Ann", onDisk(oldDisk, "s" + std::to_string(i) + ".mp3"));
  for (int i = 0; i < 3; ++i) plat::removeFile(oldDisk.file("s" + std::to_string(i) + ".mp3"));
  // A disk that does not answer: the thread holds past the cancel's bound.
  FixPaths::global().setCancelBoundForTesting(std::chrono::milliseconds(100));
  // This hold looks at `release` and not at the cancel, so Stop alone cannot free the thread.
  holdAfter(1, [this] { return release.load(); });
  frmFixPaths f;
  f.cmdApplyFix_Click(1);
  ASSERT_TRUE(shelltest::processUntil([&] { return seen.load() >= 1; }));
  f.cmdStop_Click();
  EXPECT_TRUE(f.running()) << "no end report yet";
  EXPECT_TRUE(f.tmrStopGrace.isActive());
  // The thread is still held here, so the dialog has become idle without an end report from it.
  ASSERT_TRUE(finish(f));
  EXPECT_TRUE(f.cmdClose->isEnabled());
  EXPECT_EQ(boxes().back().title, "Quintaro Studio: Task Complete");

  f.cmdApplyFix_Click(1);
  EXPECT_FALSE(f.running());
  EXPECT_EQ(boxes().back().text, "A path repair is still running. Please try again in a moment.");
  EXPECT_TRUE(f.cmdClose->isEnabled());
  EXPECT_TRUE(f.pAction->isHidden());
  // What the stuck run sends once it goes on reaches no dialog.
  release = true;
  ASSERT_TRUE(FixPaths::global().joinForTesting(std::chrono::seconds(10)));
  // Counted after the thread has ended but before its waiting events are handled, so a late report
  // that raised a box would show as a difference.
  const size_t shown = boxes().size();
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes().size(), shown);
  EXPECT_FALSE(f.running());
}

TEST_F(FixPathsDialog, DestroyedDuringARunItStopsTheRepairFirst) {
  add(u"Ann");
  for (int i = 0; i < 10; ++i) addSong(u"Ann", onDisk(oldDisk, "d" + std::to_string(i) + ".mp3"));
  for (int i = 0; i < 10; ++i) plat::removeFile(oldDisk.file("d" + std::to_string(i) + ".mp3"));
  // The held thread goes on only after a cancel, so the destructor has to ask for one.
  holdAfter(2, [] { return FixPaths::global().cancelRequested(); });
  auto* f = new frmFixPaths;
  f->cmdApplyFix_Click(1);
  ASSERT_TRUE(shelltest::processUntil([&] { return seen.load() >= 2; }));
  delete f;
  // Checked with no event handled in between: the destructor itself must have waited for the
  // repair to end.
  EXPECT_FALSE(FixPaths::global().running());
  // A report still queued for the deleted dialog would be delivered here.
  QCoreApplication::processEvents();
}

}  // namespace
