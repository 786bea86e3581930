// The main layout dialog: the preview, the line lists, Apply and the close question.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "app/shell/frmmainlayout.h"
#include "tests/app/main_fixture.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmMainLayout;

namespace {

// Runs the layout dialog against known settings and checks what it shows, what it keeps in
// working() and what Apply stores. The fixture resets three stored integers before and after a
// test, fakes a monitor 1920 wide and records message boxes instead of waiting for an answer. The
// dialog reads the stored values and the options as it is made, so a test sets those first and
// calls open() afterwards. From there the tests mostly call the _Click handlers directly and then
// compare the controls with working(), the stored values and the two counters.
class LayoutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    shelltest::primaryMonitorOfWidth(1920);
    maintest::defaultOptions();  // 7 visible, 2 extra, the playlist player
    // The mode the program is running in. Apply compares the window choice with it to decide on
    // the relaunch box, so it starts at 0, equal to the stored value.
    m::SeparateWindows = 0;
    storeLayout(0, 0, 0);
  }
  void TearDown() override {
    storeLayout(0, 0, 0);
    // The monitor source is global, so the faked width has to be taken out again or it would reach
    // tests of other fixtures.
    m::SetMonitorSource(nullptr);
  }
  static void storeLayout(int posMain, int posPlaylist, int separate) {
    zelSetRegInt("Interface - Pos Main Line", posMain);
    zelSetRegInt("Interface - Pos Playlist", posPlaylist);
    zelSetRegInt("Separate Windows", separate);
  }
  // The dialog as it comes up, with the saves and the main window's layout counted.
  std::unique_ptr<frmMainLayout> open() {
    auto d = std::make_unique<frmMainLayout>();
    // The comma expression counts the call and then returns 0. The lambda captures the fixture, so
    // the dialog must be gone before the fixture is; the tests hold it in a local for that.
    d->saveOptions = [this](const zel::app::ProgramOptions&) { return ++saves, 0; };
    d->updateMainWindow = [this] { ++layouts; };
    d->show();
    shelltest::processUntil([&] { return d->isVisible(); });
    return d;
  }
  static QStringList items(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  }
  static QStringList counts(int from, int to) {
    QStringList l;
    for (int i = from; i <= to; ++i) l << QString::number(i);
    return l;
  }

  shelltest::RecordedBoxes recorded{kZelIdOk};
  int saves = 0, layouts = 0;
};

}  // namespace

TEST_F(LayoutDialogTest, OpensWithTheStoredChoices) {
  m::Options.ShowLockButton = 1;
  storeLayout(2, 1, 1);
  auto d = open();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Quintaro Studio Layout Options"));
  EXPECT_TRUE(d->opMain[2]->isChecked());
  EXPECT_TRUE(d->opPlayers[1]->isChecked());
  EXPECT_TRUE(d->opSepWindow[1]->isChecked());
  EXPECT_TRUE(d->chkShowLock->isChecked());
  // Copies of a pixmap share their cache key, so equal keys show that the label holds this very
  // picture without comparing pixels.
  EXPECT_EQ(d->pSepWin->pixmap().cacheKey(), d->ps[1].cacheKey());
  EXPECT_EQ(items(d->cmbNumLines), counts(3, 7));
  EXPECT_EQ(d->cmbNumLines->currentText(), QStringLiteral("7"));
  // Visible and extra lines together stop at 20: with 7 visible, the extra list ends at 13.
  EXPECT_EQ(items(d->cmbExtraLines), counts(0, 13));
  EXPECT_EQ(d->cmbExtraLines->currentText(), QStringLiteral("2"));
  EXPECT_EQ(d->lTotal->text(), QStringLiteral("= 9"));
  EXPECT_FALSE(d->cmdApply->isEnabled());
  EXPECT_FALSE(d->cmbNumLines->isEditable());
  EXPECT_EQ(d->pPreview->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(d->lElement[0]->palette().color(QPalette::Window), QColor(0x40, 0, 0));
  EXPECT_TRUE(d->lblSepWinInfo->text().endsWith(QStringLiteral("This change requires restarting Zel to take effect.")));
  EXPECT_TRUE(shelltest::boxes().empty());
  // The focus starts in the mixer's group, on its choice.
  EXPECT_EQ(d->focusWidget(), d->opMain[2]);
}

TEST_F(LayoutDialogTest, PreviewTilesTheAreaForEveryChoice) {
  struct Case {
    int posMain, posPlaylist;
    int mainOut, lines, playlist, wide;  // left of each picture, -1 hidden
  } cases[] = {
      {0, 0, 700, 0, 350, -1},  {0, 1, 700, 350, 0, -1},  {0, 2, 700, -1, -1, 0},
      {1, 0, 350, 0, 449, -1},  {1, 1, 350, 449, 0, -1},  {1, 2, 700, -1, -1, 0},  // Middle: Far Right
      {2, 0, 0, 99, 449, -1},   {2, 1, 0, 449, 99, -1},   {2, 2, 0, -1, -1, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.posMain) + " " + std::to_string(c.posPlaylist));
    auto d = open();
    // The mixer is set first, while a playlist player is still shown and Middle is allowed. For
    // the pair 1, 2 the second call then has to move the mixer to Far Right by itself.
    d->opMain_Click(c.posMain);
    d->opPlayers_Click(c.posPlaylist);
    // Reordered from the table's columns to the index order of pElement: lines, playlist, mixer,
    // wide picture.
    const int expected[4] = {c.lines, c.playlist, c.mainOut, c.wide};
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < 4; ++i) {
      QLabel* pic = d->pElement[static_cast<size_t>(i)];
      QLabel* caption = d->lElement[static_cast<size_t>(i)];
      // A hidden picture keeps some position, so it is reported as -1 instead. isVisible() needs
      // the dialog to be on screen, which open() has seen to.
      EXPECT_EQ(pic->isVisible() ? pic->x() : -1, expected[i]) << "picture " << i;
      EXPECT_EQ(caption->isVisible(), pic->isVisible());
      if (!pic->isVisible()) continue;
      EXPECT_EQ(caption->pos(), QPoint(pic->x(), 218));
      spans.emplace_back(pic->x(), pic->x() + pic->width());
    }
    // The visible pictures lie side by side across the whole area.
    std::sort(spans.begin(), spans.end());
    int at = 0;
    for (auto [from, to] : spans) {
      // Each picture must start exactly where the one before ended, so a gap and an overlap both
      // fail.
      EXPECT_EQ(from, at);
      at = to;
    }
    EXPECT_EQ(at, frmMainLayout::kPreviewWidth);
  }
}

TEST_F(LayoutDialogTest, ThePlaylistChoiceTradesThreeLinesAndTheMiddle) {
  storeLayout(1, 0, 0);
  auto d = open();
  EXPECT_TRUE(d->opMain[1]->isEnabled());
  // Right -> none on a monitor of 10 lines: 7 -> 10, and Middle becomes Far Right.
  d->opPlayers_Click(2);
  EXPECT_EQ(d->working().visibleLines, 10);
  EXPECT_EQ(d->working().playlistPlayerShown, 0);
  EXPECT_EQ(items(d->cmbNumLines), counts(3, 10));
  EXPECT_EQ(d->cmbNumLines->currentText(), QStringLiteral("10"));
  EXPECT_FALSE(d->opMain[1]->isEnabled());
  EXPECT_TRUE(d->opMain[0]->isChecked());
  EXPECT_EQ(d->working().posMain, 0);
  // Calls the handler although its button is disabled, so the refusal has to come from the handler
  // itself.
  d->opMain_Click(1);  // cannot be chosen
  EXPECT_EQ(d->working().posMain, 0);
  EXPECT_TRUE(d->cmdApply->isEnabled());
  // And back: 7, Middle usable again.
  d->opPlayers_Click(0);
  EXPECT_EQ(d->working().visibleLines, 7);
  EXPECT_EQ(d->working().playlistPlayerShown, 1);
  EXPECT_EQ(items(d->cmbNumLines), counts(3, 7));
  EXPECT_TRUE(d->opMain[1]->isEnabled());
  // Without a player, a count of 4 gives 7; back with one, 4 again (at least 3).
  d->opPlayers_Click(2);
  // Looked up by text because the list starts at 3: the entry "4" has index 1, not 4.
  d->cmbNumLines->setCurrentIndex(d->cmbNumLines->findText(QStringLiteral("4")));
  d->cmbNumLines_Click();
  d->opPlayers_Click(1);
  // Bringing the player back takes three lines off, 4 - 3 = 1, and the result is raised to 3, the
  // lowest count the list offers.
  EXPECT_EQ(d->working().visibleLines, 3);
}

TEST_F(LayoutDialogTest, VisibleLinesLowerTheExtraLines) {
  // A monitor wide enough for more than the 12 lines the start keeps: the list stops at 12.
  shelltest::primaryMonitorOfWidth(3840);
  storeLayout(0, 2, 0);
  // Set together with the stored playlist choice 2, so that the options and the stored layout
  // agree on there being no playlist player.
  m::Options.PlaylistPlayerShown = 0;
  m::Options.VisibleLines = 5;
  m::Options.ExtraLines = 10;
  auto d = open();
  EXPECT_EQ(items(d->cmbNumLines), counts(3, 12));
  EXPECT_EQ(items(d->cmbExtraLines), counts(0, 15));
  d->cmbNumLines->setCurrentIndex(d->cmbNumLines->findText(QStringLiteral("12")));
  d->cmbNumLines_Click();
  EXPECT_EQ(items(d->cmbExtraLines), counts(0, 8));
  EXPECT_EQ(d->cmbExtraLines->currentText(), QStringLiteral("8"));
  EXPECT_EQ(d->working().extraLines, 8);
  EXPECT_EQ(d->lTotal->text(), QStringLiteral("= 20"));
  // This list starts at 0, so index 3 is also the count 3, and the total becomes 12 + 3 = 15.
  d->cmbExtraLines->setCurrentIndex(3);
  d->cmbExtraLines_Click();
  EXPECT_EQ(d->lTotal->text(), QStringLiteral("= 15"));

  // A stored count above what the list offers selects the last entry.
  m::Options.VisibleLines = 16;
  m::Options.ExtraLines = 4;
  auto e = open();
  EXPECT_EQ(e->cmbNumLines->currentText(), QStringLiteral("12"));
  EXPECT_EQ(e->working().visibleLines, 12);
}

TEST_F(LayoutDialogTest, ApplyingOnlyTheWindowChoice) {
  auto d = open();
  d->opSepWindow_Click(1);
  EXPECT_EQ(d->pSepWin->pixmap().cacheKey(), d->ps[1].cacheKey());
  d->cmdApply_Click();
  EXPECT_EQ(zelGetRegInt("Separate Windows", -1), 1);
  EXPECT_EQ(zelGetRegInt("Interface - Pos Playlist", -1), 0);
  // The window choice is stored as a setting of its own and is no part of the program options, so
  // nothing is saved through saveOptions, yet the main window is laid out once.
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(layouts, 1);
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Re-Launch Required");
  EXPECT_EQ(shelltest::boxes()[0].text,
            "The 'Separate Windows' Setting Change will take effect the next time you restart Zel.");
  EXPECT_FALSE(d->cmdApply->isEnabled());
  EXPECT_TRUE(d->isEnabled());

  // The lock box: a warning, and the options saved at Apply.
  d->chkShowLock->setChecked(true);
  // setChecked() stands for the tick and the handler for the click. The warning comes here, before
  // Apply, and the option is saved at Apply.
  d->chkShowLock_Click();
  ASSERT_EQ(shelltest::boxes().size(), 2u);
  EXPECT_EQ(shelltest::boxes()[1].title, "Quintaro Studio: PC Lock Warning");
  EXPECT_EQ(shelltest::boxes()[1].text,
            "WARNING: When the PC is \"Locked\", Zel will continue to play.\r\n\r\n"
            "HOWEVER, it will NOT be able to trigger an External Program until it has been Unlocked again.");
  m::SeparateWindows = 1;  // the running mode now matches: no relaunch box
  d->cmdApply_Click();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(m::Options.ShowLockButton, 1);
  EXPECT_EQ(shelltest::boxes().size(), 2u);
}

TEST_F(LayoutDialogTest, ApplyLaysTheMainWindowOut) {
  maintest::FakeForms forms;
  maintest::RecordingEngine engine;
  // Declared after the engine and before the dialog: locals are destroyed in reverse order, so the
  // dialog goes before the window it points to, and that window before its engine.
  zel::app::frmMain main(engine);
  maintest::defaultOptions();
  main.Update(1);
  frmMainLayout d(&main);
  // updateMainWindow is left as the dialog set it, so that Apply reaches the real main window. The
  // options handed to the save must already hold the new count, 7 + 3 = 10.
  d.saveOptions = [this](const zel::app::ProgramOptions& o) {
    EXPECT_EQ(o.VisibleLines, 10);
    return ++saves, 0;
  };
  d.show();
  d.opPlayers_Click(2);
  d.cmdApply_Click();
  EXPECT_EQ(zelGetRegInt("Interface - Pos Playlist", -1), 2);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(m::Options.PlaylistPlayerShown, 0);
  EXPECT_EQ(m::Options.VisibleLines, 10);
  EXPECT_EQ(m::Options.ExtraLines, 2);
  // 10 lines, the mixer and both sidebars; no wider either without the playlist player.
  EXPECT_EQ(main.minimumWidth(), 1842);
  EXPECT_EQ(main.maximumWidth(), 1842);
  // 10 visible and 2 extra lines make 12 decks.
  EXPECT_EQ(main.deckCount(), 12);
}

TEST_F(LayoutDialogTest, ClosingWithUnappliedChangesAsks) {
  struct Case {
    int32_t answer;
    // Yes stands last because it applies the choice. A dialog opened after it would already start
    // without the playlist player, and clicking that choice again would change nothing to ask
    // about.
    bool staysOpen;
    int saves;
  } cases[] = {{kZelIdCancel, true, 0}, {kZelIdNo, false, 0}, {kZelIdYes, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    shelltest::boxAnswer() = c.answer;
    // The record grows from round to round, so it is emptied to let the size check below count
    // this round's box alone.
    shelltest::boxes().clear();
    saves = 0;
    auto d = open();
    d->opPlayers_Click(2);
    // QDialog calls reject() for the Escape key; the unchanged dialog further down goes through
    // close() instead.
    d->reject();
    ASSERT_EQ(shelltest::boxes().size(), 1u);
    EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Confirm Close Window");
    EXPECT_EQ(shelltest::boxes()[0].text, "Save your Changes before Closing?");
    EXPECT_EQ(d->isVisible(), c.staysOpen);
    EXPECT_EQ(saves, c.saves);
    if (c.staysOpen) {
      EXPECT_TRUE(d->opPlayers[2]->isChecked());
      EXPECT_EQ(d->working().visibleLines, 10);
      EXPECT_TRUE(d->cmdApply->isEnabled());
    }
  }
  // Nothing changed: no question.
  shelltest::boxes().clear();
  auto d = open();
  d->close();
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(shelltest::boxes().empty());
}

TEST_F(LayoutDialogTest, TheKeyboardMovesThroughTheGroups) {
  auto d = open();
  d->activateWindow();
  // An ASSERT, because key() sends to the application's focus widget, which is null while no
  // window is active.
  ASSERT_TRUE(shelltest::processUntil([&] { return QApplication::focusWidget() == d->opMain[0]; }));
  auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  };
  // One Tab leaves the whole mixer group and lands on the checked button of the next one. The
  // arrow keys then move within the group and choose as they go.
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d->opPlayers[0]);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), d->opPlayers[2]);
  EXPECT_TRUE(d->opPlayers[2]->isChecked());
  EXPECT_EQ(d->working().posPlaylist, 2);
  EXPECT_EQ(d->working().visibleLines, 10);
  // The rest of the order: the window choice, the LOCK box, the two lists, Apply, Close.
  const std::vector<QWidget*> order = {d->opSepWindow[0], d->chkShowLock, d->cmbNumLines, d->cmbExtraLines,
                                       d->cmdApply,       d->cmdClose};
  // Apply can be reached because the playlist choice above has enabled it; Tab passes over
  // disabled widgets.
  for (QWidget* w : order) {
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
  }
}
