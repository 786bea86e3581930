// The panel following the indexer: a scripted IndexStatus through stage 1, stage 2 and idle, a
// real run followed to its summary, and "Options..." choosing the next run.
#include <QLabel>

#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Drives the panel through its index states by writing the status record it reads, then calling
// its timer handler directly, so each call counts as exactly one tick. The fixture indexes two
// songs, starts the panel on that index and hands the tests the record as s. Most tests set the
// record's fields, tick and read back labels, widths or painted pixels. The last two go through
// the event loop instead: one follows an actual indexing run to its end, the other checks how the
// options dialog's outcome picks the next mode.
class IndexStatusTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    song("Queen - One.mp3");
    song("Queen - Two.mp4");
    index();
    start();
    // The expected texts group thousands with commas, as in "1,500", so the default locale must
    // not depend on the machine. TearDown puts the system's back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::system());
    // Only once the indexer has ended and been given the program's record again.
    PanelTest::TearDown();
    // Tests point this at a buffer local to their body, which is gone by now; the shared record
    // must not carry that pointer into the next test.
    testStatus().currentFolder = nullptr;
  }
  IndexStatus& s = testStatus();
};

TEST_F(IndexStatusTest, StageOneShowsTheCountsSpinnerAndWholeFolder) {
  // A folder far longer than 250 characters still shows, up to its end.
  std::u16string folder = u"/media/" + std::u16string(300, u'x') + u"/Songs";
  // Zero-filled, so whatever is copied in stays terminated. The copy below stops one unit short of
  // the end to keep the last zero.
  std::vector<char16_t> buffer(kZelIndexFolderUnits, u'\0');
  std::copy(folder.begin(), folder.begin() + std::min<size_t>(folder.size(), kZelIndexFolderUnits - 1), buffer.begin());
  s.currentFolder = buffer.data();
  s.active = 1;
  s.fileCount = 1500;
  s.karaokeCount = 300;
  s.videoCount = 200;
  const int frame = panel->spinnerFrame;
  panel->tmrCheckDB_Timer();
  EXPECT_FALSE(panel->txtSearch->isEnabled());
  EXPECT_FALSE(panel->cmdOptions->isEnabled());
  EXPECT_TRUE(panel->lstSearch->isHidden());
  EXPECT_FALSE(panel->pIndexing->isHidden());
  // The frame wraps at 12, so a start at 11 would expect 0 here.
  EXPECT_EQ(panel->spinnerFrame, (frame + 1) % 12);
  EXPECT_EQ(status(), QStringLiteral("Indexing Music - Please Wait..."));
  // The music count is derived, not stored: 1500 files less 300 karaoke and 200 video leaves
  // 1,000. Label 3 shows the total.
  EXPECT_EQ(panel->lFNum[0]->text(), QStringLiteral("1,000"));
  EXPECT_EQ(panel->lFNum[3]->text(), QStringLiteral("1,500"));
  EXPECT_EQ(panel->lblLooking->property("uiValue").toString(),
            QStringLiteral("Looking In ") + QString::fromStdU16String(folder) + QStringLiteral("/..."));
  // With the tick above this makes 13, which ends on the same frame as a single tick.
  for (int i = 0; i < 12; ++i) panel->tmrCheckDB_Timer();
  EXPECT_EQ(panel->spinnerFrame, (frame + 1) % 12);  // a turn in 12 ticks
  // The panel's keys leave the search alone meanwhile.
  EXPECT_FALSE(panel->UserControl_KeyDown(Qt::Key_Escape, Qt::NoModifier));
}

TEST_F(IndexStatusTest, StageTwoShowsTheBarAndTheTimeLeftOnceTheSearchsTextHasHadItsTime) {
  s.active = 2;
  s.fileCount = 10000;
  // The first step below expects its text on the very first tick, without the 30-tick wait that a
  // search's own text gets further down.
  panel->setStatCnt(100);  // as ZM_INDEX_STATUS sets it
  struct Step {
    // Progress is in hundredths of a percent, so 1234 reads 12.3%. 3960 seconds are 66 minutes,
    // shown as 1 hour and 6 minutes; 0 seconds adds no time at all.
    int32_t progress, remaining, seconds;
    const char* caption;
    int bar;
    const char* text;
  } steps[] = {
      {0, 10000, 0, "0.0%", 2, "Reading ID3 Tags and Song Durations (10,000 remaining)..."},
      {1234, 8766, 3960, "12.3%", 10, "Reading ID3 Tags and Song Durations (8,766 remaining)... About 1 Hours, 6 Minutes"},
      {10000, 1, 30, "100.0%", 88, "Reading ID3 Tags and Song Durations (1 remaining)... Less than a Minute"},
  };
  // The status label's full width. While the percentage shows, the label gives up that caption's
  // width plus 4 pixels, and it gets them back once idle.
  const int statusWidth = panel->pTabs[0]->width() - panel->pMainButtons->width() - 12;
  for (const Step& k : steps) {
    s.progress = k.progress;
    s.filesRemaining = k.remaining;
    s.secondsLeft = k.seconds;
    panel->tmrCheckDB_Timer();
    EXPECT_EQ(panel->s2Perc->text(), QString::fromUtf8(k.caption));
    EXPECT_EQ(panel->s2PB->width(), k.bar);
    EXPECT_EQ(status(), QString::fromUtf8(k.text));
  }
  EXPECT_FALSE(panel->s2Perc->isHidden());
  EXPECT_EQ(panel->lStatus2->width(), statusWidth - panel->s2Perc->width() - 4);
  // The search stays usable, and its own text stays 30 ticks.
  EXPECT_TRUE(panel->txtSearch->isEnabled());
  // Unlike stage 1, which hides the list and disables the box, stage 2 leaves both in use.
  EXPECT_FALSE(panel->lstSearch->isHidden());
  type(QStringLiteral("queen"));
  const QString found = status();
  EXPECT_EQ(found, QStringLiteral("Found 2 Total Results, 0 Karaoke and 1 Video"));
  for (int tick = 1; tick <= 30; ++tick) {
    // The count changes on each tick, so only the 30-tick wait can be holding the search's text in
    // place.
    s.filesRemaining = 1000 - tick;
    panel->tmrCheckDB_Timer();
  }
  EXPECT_EQ(status(), found);
  s.filesRemaining = 500;
  // The 31st tick since the search. secondsLeft is still 30 from the last step, hence "Less than a
  // Minute".
  panel->tmrCheckDB_Timer();
  EXPECT_EQ(status(), QStringLiteral("Reading ID3 Tags and Song Durations (500 remaining)... Less than a Minute"));
  // An unchanged remaining count changes nothing.
  type(QStringLiteral("queen"));
  // 40 ticks are well past the wait, but the count stays at 500, so the search's text is not
  // replaced.
  for (int tick = 0; tick < 40; ++tick) panel->tmrCheckDB_Timer();
  EXPECT_EQ(status(), found);
  // Idle again: the summary, the bar gone, the timer off.
  s.active = 0;
  s.fileCount = 2;
  s.videoCount = 1;
  // Started by hand because the ticks here are direct calls; otherwise the check that the idle
  // tick stops the timer would prove nothing.
  panel->tmrCheckDB.start();
  panel->tmrCheckDB_Timer();
  EXPECT_EQ(status(), QStringLiteral("Database: 1 Music, 0 Karaoke, and 1 Video Files (Total: 2)"));
  EXPECT_TRUE(panel->s2Perc->isHidden());
  EXPECT_EQ(panel->lStatus2->width(), statusWidth);
  EXPECT_FALSE(panel->tmrCheckDB.isActive());
}

// Idle with no files disables searching and reuses the "Looking In" label for the hint, at its
// idle width.
TEST_F(IndexStatusTest, AnEmptyIndexPointsAtOptions) {
  s.active = 0;
  s.fileCount = 0;
  panel->tmrCheckDB_Timer();
  EXPECT_FALSE(panel->txtSearch->isEnabled());
  EXPECT_TRUE(panel->lstSearch->isHidden());
  EXPECT_FALSE(panel->cmdSearch->isEnabled());
  EXPECT_FALSE(panel->lArrow->isHidden());
  EXPECT_EQ(panel->lblLooking->width(), zel::app::ctlSearch::kIdleLookingWidth);
  EXPECT_EQ(panel->lblLooking->property("uiValue").toString(), QStringLiteral("Click 'Options' to choose folders to index"));
}

TEST_F(IndexStatusTest, NoIndexingHintCoversTheResults) {
  // The picture is taken of the container, not of the list, so a label lying over the results
  // would show up in it.
  QWidget* area = panel->pContainer[0];
  const QRgb fill = panel->lstSearch->palette().color(QPalette::Base).rgb();
  const QRect hint = panel->lblLooking->geometry();
  // If the two no longer overlapped, the pixel counts below would pass without testing anything.
  ASSERT_TRUE(panel->lstSearch->geometry().contains(hint)) << "the hint's place lies over the results";
  // Songs indexed and no run going: the rows where the first-use hint once stood are the list's.
  panel->setSearchText(QStringLiteral("queen"));
  ASSERT_EQ(rows(), 2);
  // Both rows are present, yet the hint's rectangle must hold nothing but the list's fill colour.
  EXPECT_EQ(inked(onScreen(area), hint, fill), 0) << "\"Click 'Options'...\" covers the results";

  // A run: the folder being scanned shows while the results are away, and goes with the run.
  const std::u16string folder = u"/music/folder146";
  std::vector<char16_t> buffer(kZelIndexFolderUnits, u'\0');
  std::copy(folder.begin(), folder.end(), buffer.begin());
  s.currentFolder = buffer.data();
  s.active = 1;
  panel->tmrCheckDB_Timer();
  ASSERT_TRUE(panel->lstSearch->isHidden());
  // Measured against the label's own background, since the list is hidden now; more than 20
  // differing pixels count as text.
  EXPECT_GT(inked(onScreen(area), hint, panel->lblLooking->palette().color(QPalette::Base).rgb()), 20)
      << "no \"Looking In\" text while the folders are scanned";
  s.active = 0;
  panel->tmrCheckDB_Timer();
  ASSERT_FALSE(panel->lstSearch->isHidden());
  EXPECT_EQ(inked(onScreen(area), hint, fill), 0) << "\"Looking In ...\" stays over the results";
}

TEST_F(IndexStatusTest, ARealRunIsFollowedToItsSummary) {
  // Added after SetUp built its index, so a total of 3 can only come from a new run.
  song("Toto - Africa.mp3");
  const std::u16string folders = plat::utf8ToUtf16(music.path()) + u"\n";
  // The size is given in bytes, two for each UTF-16 unit, and covers the newline after the folder.
  zelSetReg(u"Files", u"Search Folders", folders.data(), static_cast<int32_t>(folders.size() * 2));
  panel->mainWindowLoading = [] { return false; };
  s.mode = 0;
  panel->tmrDoIndex.start();
  // Called directly instead of waiting for the timer. It stops its own timer and starts the one
  // that follows the run.
  panel->tmrDoIndex_Timer();
  EXPECT_FALSE(panel->tmrDoIndex.isActive());
  EXPECT_TRUE(panel->tmrCheckDB.isActive());
  // The following timer stops itself on the idle tick, so its stopping marks the end of the run.
  ASSERT_TRUE(shelltest::processUntil([&] { return !panel->tmrCheckDB.isActive(); }, 20000));
  EXPECT_EQ(status(), QStringLiteral("Database: 2 Music, 0 Karaoke, and 1 Video Files (Total: 3)"));
  EXPECT_TRUE(panel->pIndexing->isHidden());
  EXPECT_TRUE(panel->cmdOptions->isEnabled());
}

TEST_F(IndexStatusTest, OptionsStopTheIndexerOffTheUiThreadThenChooseTheRun) {
  // Unchanged options give mode 2. Changed ones give mode 0, or 1 when onlychecked is set as well.
  struct Case {
    bool changed, onlyChecked;
    int32_t mode;
  } cases[] = {{false, false, 2}, {true, false, 0}, {true, true, 1}};
  for (const Case& k : cases) {
    optionsShown = 0;
    // Stands in for the dialog and leaves the flags as a user's choices would. It refers to this
    // pass's k, so the pass must wait until it has been called.
    panel->showSearchOptions = [&] {
      ++optionsShown;
      EXPECT_EQ(indexerStops > 0, true);
      zel::app::sChanged = k.changed;
      zel::app::onlychecked = k.onlyChecked;
    };
    zel::app::sChanged = true;  // cleared before the dialog opens
    type(QStringLiteral("queen"));
    panel->cmdOptions_Click();
    // The click empties the search and disables the button at once; the dialog comes later, from
    // the event loop.
    EXPECT_EQ(panel->searchText(), QString());
    EXPECT_FALSE(panel->cmdOptions->isEnabled());
    ASSERT_TRUE(shelltest::processUntil([&] { return optionsShown == 1; }));
    EXPECT_EQ(s.mode, k.mode);
    EXPECT_TRUE(panel->tmrDoIndex.isActive());
    EXPECT_EQ(panel->lFeelFree->isHidden(), !k.changed);
    // Left running, this timer could start an index run while the next pass processes events.
    panel->tmrDoIndex.stop();
  }
  // The count adds up over the passes: one stop for each of the three cases.
  EXPECT_EQ(indexerStops, 3);
}

}  // namespace
}  // namespace paneltest
