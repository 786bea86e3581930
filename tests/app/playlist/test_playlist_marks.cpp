// The entries' marks, the line menu and the rows' icons.
#include <QItemSelectionModel>
#include <QMenu>

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Sets an entry's flags and trigger in the scripted engine's list, drives the player's menus on
// the selected row, and reads back the entry and the row's icon. The flags are bits: 1 for stop
// after, 2 for skip, 4 for a missing file. The trigger is 0 for none, 99 for the outside app, or a
// deck number counted from 1. The list is filled before start() and the row is selected before a
// command, because the marks change on the selected entry. The table-driven tests take a new
// player and engine for each case.
class PlaylistMarksTest : public PlaylistTest {
 protected:
  // Rows count from 1 here, as in rowIcon, while the model counts from 0, so row 2 becomes index
  // 1. ClearAndSelect drops an earlier selection, which leaves one row for the command.
  void selectRow(int row) {
    p->lstPlaylist->selectionModel()->setCurrentIndex(p->lstPlaylist->cells()->index(row - 1, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
};

TEST_F(PlaylistMarksTest, TheMarkTransitions) {
  enum Cmd { Stop, Skip, Normal, Ext, Line };
  // lineItem is an index into mnuTrackTrig and matters for Line cases alone. A deck item stores
  // its index plus one, so item 4 gives trigger 5; the items from 17 on are not decks.
  struct Case {
    int flags, trigger;
    Cmd cmd;
    int lineItem;
    int flagsAfter, triggerAfter, icon;
  };
  // Flags combine by bit: Stop on a missing entry gives 4 + 1 = 5, and Normal turns 5 back into 4.
  // A row has one icon, and the missing one (3) wins over stop after.
  const std::vector<Case> cases = {
      {2, 0, Stop, 0, 1, 0, 1},       // skip becomes stop after
      {1, 0, Stop, 0, 0, 0, 6},       // again: no mark
      {0, 3, Skip, 0, 2, 0, 2},       // skip drops the trigger
      {2, 0, Skip, 0, 0, 0, 6},
      {0, 99, Ext, 0, 0, 0, 6},       // the outside app off
      {0, 3, Ext, 0, 0, 99, 5},       // replaces a line trigger
      {1, 0, Line, 1, 0, 2, 4},       // a line clears stop after
      {0, 2, Line, 1, 0, 0, 6},       // the checked line removes it
      {0, 2, Line, 4, 0, 5, 4},       // another line replaces it
      {4, 0, Line, 0, 4, 0, 3},       // missing: no trigger
      {4, 0, Ext, 0, 4, 0, 3},
      {5, 0, Normal, 0, 4, 0, 3},     // play normal keeps the missing mark
      {4, 0, Stop, 0, 5, 0, 3},       // stop after may go on a missing entry
      {0, 3, Line, 18, 0, 0, 6},      // "No Trigger"
      {0, 3, Line, 20, 0, 3, 4},      // "Cancel"
      {0, 3, Line, 17, 0, 3, 4},      // a separator
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(n);
    p.reset();
    e = FakeEngine{};
    e.list = {{"a.mp3"}, {"b.mp3", c.flags, c.trigger}};
    start();
    selectRow(2);
    switch (c.cmd) {
      case Stop: p->mnuStopAfter_Click(); break;
      case Skip: p->mnuSkipTrack_Click(); break;
      case Normal: p->mnuPlayNormal_Click(); break;
      case Ext: p->mnuTriggerExt_Click(); break;
      // Fires the menu action itself, so the link from the item to its deck index is tested along
      // with the change.
      case Line: p->mnuTrackTrig[static_cast<size_t>(c.lineItem)]->trigger(); break;
    }
    EXPECT_EQ(e.list[1].flags, c.flagsAfter);
    EXPECT_EQ(e.list[1].trigger, c.triggerAfter);
    EXPECT_EQ(p->rowIcon(2), c.icon);
  }
}

// Shuffle plays out of list order, and the icons for stop after (1), a line trigger (4) and the
// outside app (5) give way to 6. The entries keep their marks: row 1 shows its icon again once
// shuffle is off.
TEST_F(PlaylistMarksTest, ShuffleHidesStopAfterAndTriggersOnly) {
  e.list = {{"a", 1, 0}, {"b", 0, 5}, {"c", 2, 0}, {"d", 4, 0}, {"e", 0, 99}, {"f", 0, 0}};
  start();
  EXPECT_EQ((std::vector<int>{p->rowIcon(1), p->rowIcon(2), p->rowIcon(3), p->rowIcon(4), p->rowIcon(5), p->rowIcon(6)}),
            (std::vector<int>{1, 4, 2, 3, 5, 6}));
  p->shuffleOn = 1;
  p->UpdateIcon(0);
  EXPECT_EQ((std::vector<int>{p->rowIcon(1), p->rowIcon(2), p->rowIcon(3), p->rowIcon(4), p->rowIcon(5), p->rowIcon(6)}),
            (std::vector<int>{6, 6, 2, 3, 6, 6}));
  p->shuffleOn = 0;
  p->UpdateIcon(0);
  EXPECT_EQ(p->rowIcon(1), 1);
}

TEST_F(PlaylistMarksTest, TheLineMenuOffersAtMostSeventeenDecks) {
  e.decks = 20;
  // Deck numbers in this set count from 0, triggers from 1. Trigger 2 therefore means deck 1,
  // which is not in the set, and trigger 3 means deck 2, which is.
  e.triggerableDecks = {0, 2, 16};
  e.list = {{"a.mp3"}, {"b.mp3", 0, 2}, {"c.mp3", 0, 3}};
  start();
  selectRow(2);
  p->mnuTrackTrigger_Click();
  std::vector<std::string> shown;
  for (QAction* a : p->mnuWTT->actions())
    if (a->isVisible()) shown.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  // 17 decks, two separators, "No Trigger" and "Cancel" make 21. ASSERT ends the test here on a
  // shorter menu, before the fixed indexes below read past its end.
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(shown[0], "Trigger Player #1");
  EXPECT_EQ(shown[16], "Trigger Player #17");
  EXPECT_EQ((std::vector<std::string>(shown.begin() + 17, shown.end())),
            (std::vector<std::string>{"-", "No Trigger", "-", "Cancel\tESC"}));
  EXPECT_TRUE(p->mnuTrackTrig[0]->isEnabled());
  EXPECT_FALSE(p->mnuTrackTrig[1]->isEnabled()) << "a deck without a file";
  EXPECT_FALSE(p->mnuTrackTrig[1]->isChecked()) << "disabled: no check mark though it is the trigger";
  selectRow(3);
  p->mnuTrackTrigger_Click();
  EXPECT_TRUE(p->mnuTrackTrig[2]->isChecked());
  EXPECT_EQ(p->mnuTrackTrig[0]->objectName().toStdString(), "mnuTrackTrig_0");
  EXPECT_EQ(p->mnuTrackTrig[20]->objectName().toStdString(), "mnuTrackTrig_20");

  // The items are fitted to the deck count at each opening, so a smaller count hides items shown
  // before.
  e.decks = 3;
  p->mnuTrackTrigger_Click();
  EXPECT_FALSE(p->mnuTrackTrig[3]->isVisible());
  EXPECT_TRUE(p->mnuTrackTrig[2]->isVisible());
}

TEST_F(PlaylistMarksTest, TheItemMenuShowsTheMarks) {
  struct Case {
    int flags, trigger;
    std::set<int32_t> decks;
    bool stop, skip, normal, trigEnabled, trigChecked;
    const char* caption;
  };
  // The trigger entry is enabled if some deck can be triggered and the file is not missing. Its
  // check mark and caption follow the stored deck trigger alone, so the sixth case is checked yet
  // disabled. A missing file still counts as normal play, but the outside app (99) does not.
  const std::vector<Case> cases = {
      {0, 0, {0}, false, false, true, true, false, "Trigger Player Line..."},
      {1, 0, {0}, true, false, false, true, false, "Trigger Player Line..."},
      {0, 2, {0}, false, false, false, true, true, "Trigger Player #2"},
      {0, 99, {0}, false, false, false, true, false, "Trigger Player Line..."},
      {4, 0, {0}, false, false, true, false, false, "Trigger Player Line..."},
      {0, 3, {}, false, false, false, false, true, "Trigger Player #3"},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(n);
    p.reset();
    e = FakeEngine{};
    e.triggerableDecks = c.decks;
    e.list = {{"a.mp3", c.flags, c.trigger}};
    start();
    selectRow(1);
    p->lstPlaylist_MouseUp(2, 0, 5, 5);
    EXPECT_EQ(p->mnuStopAfter->isChecked(), c.stop);
    EXPECT_EQ(p->mnuSkipTrack->isChecked(), c.skip);
    EXPECT_EQ(p->mnuPlayNormal->isChecked(), c.normal);
    EXPECT_EQ(p->mnuTrackTrigger->isEnabled(), c.trigEnabled);
    EXPECT_EQ(p->mnuTrackTrigger->isChecked(), c.trigChecked);
    EXPECT_EQ(p->mnuTrackTrigger->text().toStdString(), c.caption);
  }
}

// The list is empty, so index 5 has no entry to read and gives the icon for no mark.
TEST_F(PlaylistMarksTest, AnIndexOutsideTheListShowsNoMark) {
  start();
  EXPECT_EQ(p->iconOf(5), 6);
}

}  // namespace
