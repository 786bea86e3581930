// The settings and list options menus, the item preview, the TV and channel-mode buttons, the
// trigger popup, and the public pause and stop.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "app/playlist/playlistfilecalls.h"
#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

void press(ctlPlaylist& p, int i, int shift = 0) { p.Btn_MouseDown(i, 1, shift, 1, 1); }

// The captions a menu shows, separators as "-".
std::vector<std::string> shownEntries(QMenu* menu) {
  std::vector<std::string> out;
  // Hidden actions stay in the menu's list, so they are skipped to compare what the user would
  // see.
  for (QAction* a : menu->actions())
    if (a->isVisible()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

TEST_F(PlaylistTest, TheSettingsMenuFromItsButtonAndFromTheDisplay) {
  songs({"a.mp3", "b.mp3"});
  start();
  ready(21);
  press(*p, 24);
  EXPECT_EQ(e.popped, "mnuRC");
  // Button coordinates (0, height) are its lower left corner, so the menu drops down from the
  // button.
  EXPECT_EQ(e.poppedAt, p->btn[24]->mapToGlobal(QPoint(0, p->btn[24]->height())));
  using V = std::vector<std::string>;
  EXPECT_EQ(shownEntries(p->mnuRC),
            (V{"Playlist File Options", "-", "Auto-Crossfade Playlist", "-", "Cut to Next Song", "Cut to Selected Song", "-",
               "Show Friendly Titles", "-", "List Information", "-", "About Zel Studio...", "-", "Cancel\tESC"}));
  EXPECT_TRUE(p->mnuAutoCrossfade->isChecked());
  // Without the clearing, the name left by the first opening would satisfy the next check even if
  // no menu came up.
  e.popped.clear();
  p->pFile_MouseUp(2, 0, 5, 5);
  EXPECT_EQ(e.popped, "mnuRC");
  EXPECT_EQ(e.poppedAt, p->mapToGlobal(QPoint(1, 70)));
  // The same menu opened from the display leaves out the About entry and the separator above the
  // titles entry. The two separators in a row are the ones that stood around About.
  EXPECT_EQ(shownEntries(p->mnuRC),
            (V{"Playlist File Options", "-", "Auto-Crossfade Playlist", "-", "Cut to Next Song", "Cut to Selected Song",
               "Show Friendly Titles", "-", "List Information", "-", "-", "Cancel\tESC"}));
  e.popped.clear();
  m::MenuOpen = 1;
  p->DoSettingsMenu(0);
  EXPECT_EQ(e.popped, "") << "not while a menu is open";
}

// Auto-crossfade is on after a plain start, so the first click turns it off. The tail is cleared
// in both slots because either one can be the playing slot after a swap.
TEST_F(PlaylistTest, AutoCrossfadeTogglesBothSlotsAndIsKept) {
  songs({"a.mp3"});
  start();
  p->mnuAutoCrossfade_Click();
  EXPECT_EQ(rd(p->slot(0).fadeTail), 0);
  EXPECT_EQ(rd(p->slot(1).fadeTail), 0);
  EXPECT_EQ(e.written["Playlist AutoXFade"], 0);
  p->mnuAutoCrossfade_Click();
  EXPECT_EQ(e.written["Playlist AutoXFade"], 1);
}

TEST_F(PlaylistTest, TheListOptionsMenuAndItsEntriesReachTheListWork) {
  // One row and two rows are the two sides of the limit for sorting, which needs more than one
  // entry; saving is offered for both.
  for (size_t rows : {1u, 2u}) {
    SCOPED_TRACE(rows);
    e = FakeEngine{};
    for (size_t i = 0; i < rows; ++i) e.list.push_back({"s" + std::to_string(i) + ".mp3"});
    start();
    press(*p, 10);
    EXPECT_EQ(e.popped, "mnuListOpts");
    EXPECT_EQ(e.poppedAt, p->btn[10]->mapToGlobal(QPoint(0, p->btn[10]->height())));
    EXPECT_EQ(p->mnuSort->menuAction()->isEnabled(), rows > 1);
    EXPECT_TRUE(p->mnuSaveList->isEnabled());
    EXPECT_TRUE(p->mnuShowTitles->isChecked());
  }
  // The file entries are the player's own: each asks its dialog (cancelled here).
  struct Dialogs : zel::app::PlaylistFileCalls {
    std::vector<std::string> titles;
    QString OpenFileDialog(QWidget*, const QString&, const QString& title, const QString&, bool, bool) override {
      titles.push_back(title.toStdString());
      return {};
    }
  } dialogs;
  // The player is handed a pointer to a local object. It has to be taken back with nullptr before
  // the test returns, or later file calls would go through a dangling pointer.
  zel::app::setPlaylistFileCalls(&dialogs);
  p->menuEntry(QStringLiteral("mnuAddFiles"))->trigger();
  p->menuEntry(QStringLiteral("mnuOpenList"))->trigger();
  p->menuEntry(QStringLiteral("mnuOpen"))->trigger();
  zel::app::setPlaylistFileCalls(nullptr);
  EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"Open File(s)", "Open Playlist File", "Open Playlist File"}));
}

TEST_F(PlaylistTest, TheItemPreview) {
  songs({"a.mp3", "b.mp3"});
  // Row 1 is now the playing song, so the first press below is logged but opens nothing, while row
  // 2 may be opened on the preview line.
  playFirst();
  p->lstPlaylist->selectionModel()->setCurrentIndex(p->lstPlaylist->cells()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  press(*p, 9);
  EXPECT_EQ(takeCalls(), Calls{}) << "the song that plays is not previewed";
  p->lstPlaylist->selectionModel()->setCurrentIndex(p->lstPlaylist->cells()->index(1, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  press(*p, 9);
  EXPECT_EQ(takeCalls(), Calls{"open 24 b.mp3"});
  EXPECT_TRUE(p->Previewing);
  EXPECT_EQ(p->previewFile, QStringLiteral("b.mp3"));
  EXPECT_EQ(takeLogs(), (std::vector<std::string>{"Playlist Preview Clicked: a.mp3", "Playlist Preview Clicked: b.mp3"}));
  // The scripted open does not bring the line to the playing state, so the test writes state 2
  // itself. The next press then finds a running preview and stops it before closing the line.
  wr(p->preview().state, 2);
  press(*p, 9);
  EXPECT_EQ(takeCalls(), (Calls{"stop 24", "close 24"})) << "a second press stops it";
  EXPECT_FALSE(p->Previewing);
  // A refused open must leave no file name behind, or the player would seem to hold a preview that
  // never opened.
  e.refused = {"b.mp3"};
  press(*p, 9);
  EXPECT_EQ(p->previewFile, QString());
}

TEST_F(PlaylistTest, TheTvButton) {
  // type 5 is a video and type 1 a song, which counts as karaoke when it has cdg packets. onTV is
  // the engine's answer to whether the line is on the screen, and it decides the new audioOnly in
  // the plain video cases: 1 takes it off, 0 puts it on, and other answers just toggle the
  // setting. The karaoke row shows that this is no blind toggle, since audioOnly is 0 before and
  // stays 0 while the picture is put on.
  struct Row {
    int16_t type;
    bool cdg;
    int32_t state, channelOff, cue, onTV;
    int16_t audioBefore, audioAfter;
    Calls calls;
    std::vector<int32_t> albums;
    int32_t previews;
  } rows[] = {
      {5, false, 1, 0, 0, 0, 0, 1, {}, {}, 0},              // a video not playing: the setting only
      {5, false, 2, 1, 0, 1, 1, 0, {}, {}, 0},              // its channel off
      {5, false, 2, 0, 1, 0, 0, 1, {}, {}, 0},              // cued
      {5, false, 2, 0, 0, 1, 0, 1, {"mute video"}, {}, 0},  // on the screen: taken off
      {5, false, 2, 0, 0, 2, 0, 1, {}, {}, 0},              // another answer: toggled
      {5, false, 2, 0, 0, 0, 1, 0, {}, {}, 1},              // off the screen: put on
      {1, true, 2, 0, 0, 0, 0, 0, {}, {}, 1},               // karaoke as video
      {1, false, 2, 0, 0, 1, 0, 1, {}, {0}, 0},             // a song's album page leaves
      {1, false, 2, 0, 0, 0, 1, 0, {}, {1}, 0},             // and comes back while it plays
      {1, false, 1, 0, 0, 0, 1, 0, {}, {}, 0},              // not playing: the setting only
      {2, false, 2, 1, 0, 0, 0, 0, {}, {}, 0},              // channel off: nothing
  };
  songs({"a.mp3"});
  start();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.cdg << " " << r.state << " " << r.onTV);
    LineRecord& c = p->cur();
    wr(c.fileType, r.type);
    wr(c.cdgPackets, r.cdg ? 100 : 0);
    wr(c.state, r.state);
    wr(c.noSingerCredit, r.channelOff);
    wr(c.cue, r.cue);
    wr(c.audioOnly, r.audioBefore);
    e.onTV = r.onTV;
    e.albums.clear();
    e.previews = 0;
    // Drops what the setup produced, so the comparison covers the button press alone.
    takeCalls();
    p->tvBtn_MouseDown(1, 0, 1, 1);
    EXPECT_EQ(rd(c.audioOnly), r.audioAfter);
    Calls want = r.calls;
    // The song's settings are saved last in every row, even where nothing else changes. The final
    // 1 is the saving form of the call; a 2 applies without writing.
    want.push_back("settings 21 1");
    EXPECT_EQ(takeCalls(), want);
    EXPECT_EQ(e.albums, r.albums);
    EXPECT_EQ(e.previews, r.previews);
  }
}

TEST_F(PlaylistTest, TheTvButtonsPicture) {
  // audioOnly is looked at first: tv4 wins even with onTV at 1. Next comes tv3 for a line on the
  // screen. Off the screen, a video or karaoke song gets tv2 even when not playing, while a plain
  // song gets it only if it plays and videoShown is 0; otherwise it gets tv1.
  struct Row {
    int16_t audioOnly, type;
    bool cdg;
    int32_t onTV, videoShown, state;
    const char* picture;
  } rows[] = {
      {1, 5, false, 1, 0, 2, "tv4"}, {0, 1, false, 1, 0, 2, "tv3"}, {0, 5, false, 0, 0, 1, "tv2"},
      {0, 1, true, 0, 0, 1, "tv2"},  {0, 1, false, 0, 1, 2, "tv1"}, {0, 1, false, 0, 0, 1, "tv1"},
      {0, 1, false, 0, 0, 2, "tv2"},
  };
  songs({"a.mp3"});
  start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.picture);
    wr(p->cur().audioOnly, r.audioOnly);
    wr(p->cur().fileType, r.type);
    wr(p->cur().cdgPackets, r.cdg ? 100 : 0);
    wr(p->cur().state, r.state);
    e.onTV = r.onTV;
    e.videoShown = r.videoShown;
    p->UpdateTvButton();
    EXPECT_EQ(p->tvBtn->pictureName().toStdString(), r.picture);
  }
}

TEST_F(PlaylistTest, TheChannelModeCyclesAndIsSavedEachTime) {
  songs({"a.mp3"});
  start();
  ready(21);
  takeCalls();
  // Five presses go once round the four modes and one step on, so the wrap from 3 to 0 is covered.
  // Picture names count from 1: mode 0 shows mpx1 and mode 3 shows mpx4.
  for (int want : {1, 2, 3, 0, 1}) {
    p->mpx_MouseDown(1, 0, 1, 1);
    EXPECT_EQ(rd(p->cur().channelMode), want);
    EXPECT_EQ(p->mpx->pictureName(), QStringLiteral("mpx%1").arg(want + 1));
    EXPECT_EQ(takeCalls(), Calls{"settings 21 1"});
  }
  m::MenuOpen = 1;
  p->mpx_MouseDown(1, 0, 1, 1);
  EXPECT_EQ(rd(p->cur().channelMode), 1) << "not while a menu is open";
}

TEST_F(PlaylistTest, PauseLeavesAPausedSongPausedAndStartsALoadedOne) {
  songs({"a.mp3"});
  start();
  ready(21);
  takeCalls();
  // The engine gets the same "pause 21 0" for starting a loaded song and for pausing a playing
  // one; the record's state and paused fields tell the two apart.
  p->Pause();
  EXPECT_EQ(takeCalls(), Calls{"pause 21 0"});
  EXPECT_EQ(rd(p->cur().state), 2) << "the loaded song starts";
  p->Pause();
  EXPECT_EQ(rd(p->cur().paused), 1);
  // Brings the buttons in line with the paused song before the next public call, which depends on
  // them.
  p->UpdateButtons();
  p->Pause();
  EXPECT_EQ(takeCalls(), Calls{"pause 21 0"}) << "once: the paused song stays paused";
  EXPECT_EQ(rd(p->cur().paused), 1);
  p->DoStop();
  // Stop goes to both slots, since the second may be running as well during a crossfade.
  EXPECT_EQ(takeCalls(), (Calls{"stop 21", "stop 22"}));
  p->UpdateButtons();
  p->DoStop();
  EXPECT_EQ(takeCalls(), Calls{}) << "the stop button is hidden";
}

TEST_F(PlaylistTest, APressedButtonFollowsThePointerUntilTheRelease) {
  songs({"a.mp3"});
  start();
  ready(21);
  takeCalls();
  press(*p, 0);
  EXPECT_EQ(p->btn[0]->pictureName(), QStringLiteral("play_on"));
  // x = -1 lies just left of the button, so the picture goes back to off although the mouse button
  // is still held. Coming back to x = 3 shows it pressed again, and the whole gesture yields a
  // single engine call.
  p->btn_MouseMove(0, 1, 0, -1, 5);
  EXPECT_EQ(p->btn[0]->pictureName(), QStringLiteral("play_off"));
  p->btn_MouseMove(0, 1, 0, 3, 5);
  EXPECT_EQ(p->btn[0]->pictureName(), QStringLiteral("play_on"));
  p->btn_MouseUp(0, 1, 0, 3, 5);
  EXPECT_EQ(takeCalls(), Calls{"pause 21 0"});
  EXPECT_EQ(p->btn[0]->pictureName(), QStringLiteral("play_off"));
}

TEST_F(PlaylistTest, TheTriggerPopupOpensAtItsRowOnTheFirstTick) {
  start();
  // Starting the popup only arms the timer and keeps the row's y position. The tick, called by
  // hand here, stops the timer first-hand proof that it opens once, at x 182 and the y given.
  p->startTriggerPopup(40);
  EXPECT_TRUE(p->tmrTriggerPopup.isActive());
  p->tmrTriggerPopup_Timer();
  EXPECT_FALSE(p->tmrTriggerPopup.isActive());
  EXPECT_EQ(e.popped, "mnuWTT");
  EXPECT_EQ(e.poppedAt, p->mapToGlobal(QPoint(182, 40)));
}

}  // namespace

namespace {

TEST_F(PlaylistTest, AMenusOwnArrowKeysStayTheMenus) {
  start();
  int moves = 0;
  p->ChangeFocus = [&](int32_t) { ++moves; };
  // The player watches its children's keys; a menu's Left is not the focus ring's.
  QObject* player = p.get();
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  // The return value tells Qt whether the event ends here. False passes the key on to the menu, so
  // its own navigation works; true for the list means the player has used it up.
  EXPECT_FALSE(player->eventFilter(p->mnuRC, &left));
  EXPECT_EQ(moves, 0);
  EXPECT_TRUE(player->eventFilter(p->lstPlaylist, &left));
  EXPECT_EQ(moves, 1) << "the list's Left moves the focus ring";
}

}  // namespace
