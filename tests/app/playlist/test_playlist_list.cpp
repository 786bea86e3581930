// The playlist's rows: the click, the double click and the wheel, Ctrl+A and Delete, the item
// menu and its commands, friendly titles and the list information.
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "app/widgets/formfonts.h"

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Rows in these helpers and tables count from 1, while e.playing counts from 0. selectedRows reads
// the view and files reads the fake engine's list, so a command is checked on both sides.
class PlaylistListTest : public PlaylistTest {
 protected:
  // Selects the 1-based rows; the first is the current row.
  void select(const std::vector<int>& rows) {
    auto* sel = p->lstPlaylist->selectionModel();
    // Clearing comes first because the flags below just add to the selection. It does not move the
    // current row, so calling this with no rows leaves the current row where it was.
    sel->clearSelection();
    bool first = true;
    for (int r : rows) {
      const QModelIndex i = p->lstPlaylist->cells()->index(r - 1, 0);
      // Only setCurrentIndex moves the current row, so the first number given decides it and the
      // others are merely selected. The Rows flag widens the column 0 index to the whole row.
      if (first) sel->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      else sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      first = false;
    }
  }
  std::vector<int> selectedRows() {
    std::vector<int> out;
    // Walks the view from the top, so the result is in ascending order without a sort.
    for (int r = 0; r < p->lstPlaylist->cells()->rowCount(); ++r)
      if (p->lstPlaylist->selectionModel()->isRowSelected(r, {})) out.push_back(r + 1);
    return out;
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& x : e.list) out.push_back(x.file);
    return out;
  }
  std::vector<std::string> titlesAsked() {
    std::vector<std::string> out;
    for (const auto& a : e.asked) out.push_back(a.title);
    return out;
  }
  // Calls the key handler directly, so neither keyboard focus nor an event loop is involved.
  void del() { p->lstPlaylist_KeyDown(Qt::Key_Delete, {}); }
};

using S = std::vector<std::string>;
using R = std::vector<int>;

TEST_F(PlaylistListTest, DeleteKeepsThePlayingEntryAndMovesTheSelection) {
  struct Case {
    const char* name;
    int count;
    int playing;  // the entry that plays, -1 idle
    std::vector<int> rows;
    S left;
    S asked;
    R selected;
    // -1 means no entry is current; -2 means the value is not checked.
    int playingAfter;
  };
  // The playing entry survives even when it is among the selected rows: with s1 playing and rows 1
  // to 3 selected, s0 and s2 go and s1 moves to index 0. Deleting two rows above index 3 leaves
  // the same song at index 1. The selection stays at the first deleted row if one is still there,
  // so rows 3 to 5 of 10 give 3; deleting the last two of five falls back to row 3, the new end.
  const std::vector<Case> cases = {
      {"the only row", 1, -1, {1}, {}, {"Delete Entire Playlist?"}, {}, -1},
      {"the playing row alone", 3, 0, {1}, {"s0", "s1", "s2"}, {}, {1}, 0},
      {"the playing row and two others", 4, 1, {1, 2, 3}, {"s1", "s3"}, {"Delete Multiple Playlist"}, {1}, 0},
      {"rows above the playing entry", 5, 3, {1, 2}, {"s2", "s3", "s4"}, {"Delete Multiple Playlist"}, {1}, 1},
      {"rows 3 to 5 of 10", 10, -1, {3, 4, 5}, {"s0", "s1", "s5", "s6", "s7", "s8", "s9"},
       {"Delete Multiple Playlist"}, {3}, -2},
      {"the last two", 5, -1, {4, 5}, {"s0", "s1", "s2"}, {"Delete Multiple Playlist"}, {3}, -2},
      {"one row of several while idle", 3, -1, {2}, {"s0", "s2"}, {}, {2}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old player is destroyed before the engine it works with is overwritten.
    p.reset();
    e = FakeEngine{};
    for (int i = 0; i < c.count; ++i) e.list.push_back({"s" + std::to_string(i)});
    start();
    if (c.playing >= 0) {
      // Set after start, so that starting the player cannot replace the entry and state the case
      // asks for.
      e.playing = c.playing;
      wr(p->cur().state, 2);
    }
    select(c.rows);
    del();
    EXPECT_EQ(files(), c.left);
    EXPECT_EQ(titlesAsked(), c.asked);
    EXPECT_EQ(selectedRows(), c.selected);
    EXPECT_EQ(p->lstPlaylist->cells()->rowCount(), static_cast<int>(c.left.size()));
    if (c.playingAfter != -2) EXPECT_EQ(e.playing, c.playingAfter);
  }
}

TEST_F(PlaylistListTest, DeletingTheWholeListAnsweredNoKeepsIt) {
  songs({"a", "b"});
  start();
  select({1, 2});
  // 0 answers No. Selecting every row brings up the question about the entire list, not the one
  // about multiple entries.
  e.answers = {0};
  del();
  EXPECT_EQ(files(), (S{"a", "b"}));
  EXPECT_EQ(titlesAsked(), S{"Delete Entire Playlist?"});
}

TEST_F(PlaylistListTest, DeletingTheWholeListClosesBothSlots) {
  songs({"a", "b"});
  start();
  // Throws away the calls recorded while starting, so the comparison below sees just what the
  // delete did.
  takeCalls();
  select({1, 2});
  del();
  // No answer is queued, and the delete goes ahead. The order is part of the check: the list is
  // emptied first, then both slots are closed.
  EXPECT_EQ(takeCalls(), (Calls{"delete all", "close 21", "close 22"}));
  EXPECT_TRUE(p->FileName().isEmpty());
}

TEST_F(PlaylistListTest, CtrlASelectsEveryRow) {
  songs({"a", "b", "c"});
  start();
  EXPECT_TRUE(p->lstPlaylist_KeyDown(Qt::Key_A, Qt::ControlModifier));
  EXPECT_EQ(selectedRows(), (R{1, 2, 3}));
}

TEST_F(PlaylistListTest, DoubleClickOnTheCurrentRow) {
  struct Case {
    const char* name;
    int state, paused, noDClick;
    Calls calls;
  };
  // The stopped case has the option on and still starts the song, so the option has no say there.
  // While the song plays, a double click on its own row does nothing with the option on or off.
  const std::vector<Case> cases = {
      {"stopped", 1, 0, 1, {"close 22", "pause 21 0"}},
      {"paused", 2, 1, 0, {"pause 21 0"}},
      {"playing, option off: the song goes on", 2, 0, 0, {}},
      {"playing, option on", 2, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.reset();
    e = FakeEngine{};
    songs({"a.mp3", "b.mp3"});
    start();
    ready(21);
    m::Options.NoDoubleClickWhilePlaying = c.noDClick;
    wr(p->cur().state, c.state);
    wr(p->cur().paused, c.paused);
    select({1});
    // Taken after the states and the selection are set, so calls made by the preparation do not
    // count.
    takeCalls();
    p->lstPlaylist_DblClick(0);
    auto got = takeCalls();
    // Keeps the calls that begin with pause, close or endsong and drops the others, which this
    // test leaves open. rfind with position 0 looks for a match at the very start of the text.
    std::erase_if(got, [](const std::string& s) { return s.rfind("pause", 0) != 0 && s.rfind("close", 0) != 0 &&
                                                         s.rfind("endsong", 0) != 0; });
    EXPECT_EQ(got, c.calls);
  }
}

TEST_F(PlaylistListTest, DoubleClickOnAnotherRowWhilePlayingFadesAndOpensIt) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  m::Options.NoDoubleClickWhilePlaying = 0;
  playFirst();
  select({3});
  p->lstPlaylist_DblClick(0);
  const auto got = takeCalls();
  // The playing slot 21 is ended before anything else. The new song opens on slot 22, and
  // playOnReady leaves its start until it is ready.
  EXPECT_EQ(got.front(), "endsong 21 1 1");
  EXPECT_NE(std::find(got.begin(), got.end(), "open 22 c.mp3"), got.end()) << "on the slot that became current";
  EXPECT_EQ(p->playOnReady, 1);
}

TEST_F(PlaylistListTest, CtrlWheelSizesTheFont) {
  struct Case {
    int from, mark;
    Qt::KeyboardModifiers mods;
    int to;
  };
  const std::vector<Case> cases = {
      {12, 1, Qt::ControlModifier, 14}, {18, 1, Qt::ControlModifier, 18}, {8, 2, Qt::ControlModifier, 8},
      {10, 2, Qt::ControlModifier, 8},  {12, 1, {}, 12},
  };
  songs({"a.mp3"});
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " mark " + std::to_string(c.mark));
    e.written.clear();
    p->fontSize = c.from;
    // The wheel comes through the double-click handler: mark 1 enlarges and mark 2 shrinks, by 2
    // at a time and only with Ctrl. So 12 becomes 14 and 10 becomes 8, while 18 and 8 are the
    // limits and stay.
    p->lstPlaylist_DblClick(c.mark, c.mods);
    EXPECT_EQ(p->fontSize, c.to);
    // The setting is written when the size really changes, not on a step that hits a limit.
    EXPECT_EQ(e.written.count("Playlist Font Size"), c.to != c.from ? 1u : 0u);
    if (c.to == c.from) continue;
    EXPECT_EQ(p->lstPlaylist->font().pixelSize(), widgets::formFont(QStringLiteral("Arial"), c.to).pixelSize());
    // The duration column follows the font.
    const QFontMetrics bold(widgets::formFont(QStringLiteral("Arial"), c.to, true));
    // The width is measured with the bold font, although the list's own font is compared with the
    // regular one.
    EXPECT_EQ(p->lstPlaylist->columnWidth(0),
              ctlPlaylist::kDurIconRoom + bold.horizontalAdvance(QStringLiteral("00:00")) + ctlPlaylist::kDurMargin);
  }
}

TEST_F(PlaylistListTest, TheTagEntryFollowsTheFileType) {
  struct Case {
    const char* file;
    bool enabled;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"/m/a.MP3", true, "View/Edit ID3 Tag..."},
      {"/m/b.zip", true, "View/Edit ID3 Tag..."},
      {"/m/c.mp4", true, "View/Edit MP4 Display Title..."},
      {"/m/d.wav", false, nullptr},
  };
  for (const auto& c : cases) e.list.push_back({c.file});
  start();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    select({static_cast<int>(i) + 1});
    // Emptied before each click, so a menu opened for the previous file cannot satisfy the check.
    e.popped.clear();
    p->lstPlaylist_MouseUp(2, 0, 5, 5);
    EXPECT_EQ(e.popped, "mnuQue");
    EXPECT_EQ(p->mnuPLDoID3->isEnabled(), cases[i].enabled);
    if (cases[i].caption) EXPECT_EQ(p->mnuPLDoID3->text().toStdString(), cases[i].caption);
    // For the .wav row the name must be empty again; otherwise the .mp4 from the row before would
    // still be the file to edit.
    EXPECT_EQ(m::TagEditState.fileName.toStdString(), cases[i].enabled ? cases[i].file : "");
  }
}

TEST_F(PlaylistListTest, TheRightClickWithoutARowOpensTheListOptions) {
  songs({"a.mp3"});
  start();
  p->lstPlaylist->selectionModel()->clearSelection();
  p->lstPlaylist_MouseUp(2, 0, 5, 5);
  EXPECT_EQ(e.popped, "mnuListOpts");
  EXPECT_FALSE(p->mnuSort->menuAction()->isEnabled());
  EXPECT_TRUE(p->mnuSaveList->isEnabled());
  e.popped.clear();
  // Button 1 is the left button and opens no menu; button 2 above is the right one.
  p->lstPlaylist_MouseUp(1, 0, 5, 5);
  EXPECT_EQ(e.popped, "");
}

TEST_F(PlaylistListTest, SetNextIsOffOnThePlayingRowAndCuesWhileIdle) {
  songs({"a.mp3", "b.mp3"});
  start();
  ready(21);
  select({1});
  p->lstPlaylist_MouseUp(2, 0, 5, 5);
  // The player is idle, but the first entry is already the current one, so it cannot be set as
  // next.
  EXPECT_FALSE(p->mnuSetNext->isEnabled());
  select({2});
  p->lstPlaylist_MouseUp(2, 0, 5, 5);
  EXPECT_TRUE(p->mnuSetNext->isEnabled());
  EXPECT_EQ(p->mnuSetNext->text().toStdString(), "Set as Next Track");
  takeCalls();
  p->mnuSetNext_Click();
  EXPECT_TRUE(e.asked.empty());
  // Index 1 is the second row. It becomes current at once and without a question, and playOnReady
  // at 0 means it is cued, not started.
  EXPECT_EQ(e.playing, 1);
  EXPECT_EQ(p->playOnReady, 0);
}

TEST_F(PlaylistListTest, StartThisTrackNowAsksAndTakesOver) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  select({2});
  p->lstPlaylist_MouseUp(2, 0, 5, 5);
  EXPECT_EQ(p->mnuSetNext->text().toStdString(), "Start This Track NOW");
  e.answers = {0};
  p->mnuSetNext_Click();
  EXPECT_EQ(titlesAsked(), S{"Confirm Take Over Playlist Player"});
  EXPECT_EQ(e.asked[0].key, "Take Over Playlist");
  EXPECT_EQ(e.playing, 0) << "No keeps the song";
  // The single queued No was used up by the first click, so this one is accepted and the second
  // song is set to start when ready.
  p->mnuSetNext_Click();
  EXPECT_EQ(e.playing, 1);
  EXPECT_EQ(p->playOnReady, 1);
}

TEST_F(PlaylistListTest, ListDurations) {
  // 90061 seconds are 86400 for the day, 3600 for the hour and 61 for 01:01. Days and hours that
  // are zero are left out, as the next two lines show.
  EXPECT_EQ(ctlPlaylist::listDuration(90061).toStdString(), "1 Days, 1 Hours, 01:01");
  EXPECT_EQ(ctlPlaylist::listDuration(59).toStdString(), "00:59");
  EXPECT_EQ(ctlPlaylist::listDuration(3600).toStdString(), "1 Hours, 00:00");
}

TEST_F(PlaylistListTest, ListInformation) {
  start();
  // The value is in hundredths of a second: 12399 is 123.99 seconds, shown as 02:03 because the
  // fraction is cut, not rounded.
  wr(p->cur().timeLeft, 12399);
  p->ShowListInfo();
  ASSERT_EQ(e.asked.size(), 1u);
  EXPECT_EQ(e.asked[0].text,
            "\r\nTotal Playlist Lenth: 00:00\r\nRemaining Length: 02:03\r\n\r\nNote: Playlist length does not take "
            "Crossfading into account, and may be approximate");
  p.reset();
  e = FakeEngine{};
  // The last number is the length in seconds. 60 and 30 make the total of 01:30, and the -1 must
  // not be subtracted from it. Just one of the entries with -1 and 0 is reported as still to be
  // calculated. The remaining 00:30 is the length of d, without the current entry's 60.
  e.list = {{"a", 0, 0, 0, 60}, {"b", 0, 0, 0, -1}, {"c", 0, 0, 0, 0}, {"d", 0, 0, 0, 30}};
  start();
  e.playing = 0;
  p->ShowListInfo();
  EXPECT_EQ(e.asked.back().text,
            "\r\nTotal Playlist Lenth: 01:30\r\nRemaining Length: 00:30\r\n1 Songs Still Need to be Calculated"
            "\r\n\r\nNote: Playlist length does not take Crossfading into account, and may be approximate");
}

TEST_F(PlaylistListTest, OpenFileLocationNeedsExactlyOneRow) {
  // Quotes, spaces and shell characters in the name must reach the call unchanged.
  songs({"/m/it's \"a\" $(x).mp3", "b.mp3"});
  start();
  select({1, 2});
  takeCalls();
  p->mnuShowInFolder_Click();
  EXPECT_EQ(takeCalls(), Calls{});
  select({1});
  p->mnuShowInFolder_Click();
  EXPECT_EQ(takeCalls(), Calls{"show folder /m/it's \"a\" $(x).mp3"});
}

TEST_F(PlaylistListTest, FriendlyTitlesToggleTheSettingAndTheHeader) {
  songs({"a.mp3"});
  start();
  EXPECT_EQ(p->lstPlaylist->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dur"));
  EXPECT_LT(p->lstPlaylist->columnWidth(0), 80) << "the durations' width, not the list view's default";
  // Sets a known starting point, so the first toggle has to write 0 and the second 1.
  p->mnuShowTitles->setChecked(true);
  p->menuEntry(QStringLiteral("mnuShowTitles2"))->trigger();
  EXPECT_EQ(e.written["Show Friendly Titles Playlist"], 0);
  EXPECT_EQ(e.columnTitle, "Filename");
  EXPECT_EQ(e.friendly, 0);
  p->mnuShowTitles_Click();
  EXPECT_EQ(e.written["Show Friendly Titles Playlist"], 1);
  EXPECT_EQ(e.columnTitle, "Song Title");
}

TEST_F(PlaylistListTest, RemoveBadRebuildsTheRows) {
  // c differs from a in its last number alone, 0 against 10, and is removed along with b.
  e.list = {{"a", 0, 0, 0, 10}, {"b", 4, 0, 0, 0}, {"c", 0, 0, 0, 0}};
  start();
  p->mnuRemoveBad_Click();
  EXPECT_EQ(files(), S{"a"});
  EXPECT_EQ(p->lstPlaylist->cells()->rowCount(), 1);
  ASSERT_EQ(e.asked.size(), 1u);
  EXPECT_EQ(e.asked[0].text, "Removed 2 Invalid Entries from the Playlist");
  p->mnuRemoveBad_Click();
  EXPECT_EQ(e.asked.back().text, "No Invalid Entries found in the Playlist");
}

TEST_F(PlaylistListTest, ClearAllAsksThenEmptiesTheList) {
  songs({"a.mp3", "b.mp3"});
  start();
  e.answers = {0};
  p->mnuQueDeleteAll_Click();
  EXPECT_EQ(files(), (S{"a.mp3", "b.mp3"}));
  p->mnuQueDeleteAll_Click();
  EXPECT_TRUE(e.list.empty());
  EXPECT_EQ(p->lstPlaylist->cells()->rowCount(), 0);
  EXPECT_EQ(e.playing, -1);
  EXPECT_EQ(titlesAsked(), (S{"Delete Entire Playlist?", "Delete Entire Playlist?"})) << "idle: one question each";
}

TEST_F(PlaylistListTest, ClearingWhilePlayingAsksAgain) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  e.answers = {0};
  p->mnuClearList_Click();
  // A No to the question about the playing song ends the command there, so just one box has been
  // shown.
  EXPECT_EQ(files(), (S{"a.mp3", "b.mp3"}));
  ASSERT_EQ(e.asked.size(), 1u);
  EXPECT_EQ(e.asked[0].key, "Delete Playlist While Playing");
  p->mnuClearList_Click();
  EXPECT_TRUE(e.list.empty());
  EXPECT_EQ(p->lstPlaylist->cells()->rowCount(), 0);
}

TEST_F(PlaylistListTest, GetListStartOnAnEmptyListIsOne) {
  start();
  EXPECT_EQ(p->GetListStart(), 1);
}

TEST_F(PlaylistListTest, MultipleSelectionShowsTheCount) {
  songs({"a", "b", "c"});
  start();
  select({1, 3});
  takeCalls();
  p->lstPlaylist_ItemClick(3);
  // With several rows the index is -1 and a text gives the count. A single row passes its index
  // from 0, so row 2 is reported as 1.
  EXPECT_EQ(takeCalls(), Calls{"info -1 2 Files Selected"});
  select({2});
  p->lstPlaylist_ItemClick(2);
  EXPECT_EQ(takeCalls(), Calls{"info 1"});
}

TEST_F(PlaylistListTest, SortingKeepsThePlayingEntrySelected) {
  songs({"c", "a", "b"});
  start();
  // The playing entry is c. Sorted upwards it lands on row 3 and downwards on row 1, and the
  // earlier selection of rows 2 and 3 is dropped. After the random sort its row cannot be
  // foretold, so just the call is checked.
  e.playing = 0;
  select({2, 3});
  takeCalls();
  p->menuEntry(QStringLiteral("mnuSortAsc"))->trigger();
  EXPECT_EQ(takeCalls(), Calls{"sort 0"});
  EXPECT_EQ(files(), (S{"a", "b", "c"}));
  EXPECT_EQ(selectedRows(), R{3}) << "the playing entry's row";
  p->menuEntry(QStringLiteral("mnuSortDesc"))->trigger();
  EXPECT_EQ(selectedRows(), R{1});
  p->menuEntry(QStringLiteral("mnuSortRnd"))->trigger();
  EXPECT_EQ(takeCalls(), (Calls{"sort 1", "sort 2"}));
  p.reset();
  e = FakeEngine{};
  start();
  p->SortList(0);
  EXPECT_EQ(takeCalls(), Calls{}) << "an empty list is left alone";
}

}  // namespace
