// Stepping to the previous or next playable entry: at once while nothing plays, as a cut while a
// song plays; the selection follows the playing entry unless several rows are selected.
#include <QItemSelectionModel>

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Steps a playlist forward with StepToTrack(6) or back with StepToTrack(5) and compares the calls
// the fake engine logged with the expected ones. Idle or paused, a step closes slots 21 and 22 and
// opens the new entry on 22 at once. While a song plays, it opens the entry on 22 and sets
// swapWhenReady, and the cut follows ready(22) and a tick. Rows given here count from 1, while
// e.playing and the model count from 0; the list must not be empty, since its first row becomes
// the current one.
void select(ctlPlaylist& p, std::initializer_list<int> rows) {
  auto* s = p.lstPlaylist->selectionModel();
  s->clearSelection();
  for (int r : rows)
    s->select(p.lstPlaylist->cells()->index(r - 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  s->setCurrentIndex(p.lstPlaylist->cells()->index(*rows.begin() - 1, 0), QItemSelectionModel::NoUpdate);
}

TEST_F(PlaylistTest, NextWhileIdleSwapsAtOnceAndStartsNothing) {
  songs({"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3", "g.mp3"});
  // Counted from 1, so 5 is e.mp3 at index 4; the step then lands on index 5, f.mp3. It has to be
  // set before start().
  e.reg["Playlist Selected"] = 5;
  start();
  ready(21);
  e.calls.clear();
  p->StepToTrack(6);
  EXPECT_EQ(e.calls, (Calls{"close 21", "close 22", "open 22 f.mp3 loud"}));
  EXPECT_EQ(e.playing, 5);
  EXPECT_EQ(p->curSlot, 1);
  EXPECT_FALSE(p->swapWhenReady);
  EXPECT_EQ(p->AreYouPlaying(), 0);
}

TEST_F(PlaylistTest, PreviousAtTheFirstEntry) {
  for (int loop : {0, 1}) {
    SCOPED_TRACE(loop);
    e = FakeEngine{};
    e.reg["Playlist Loop"] = loop;
    songs({"a.mp3", "b.mp3", "c.mp3"});
    start();
    e.calls.clear();
    p->StepToTrack(5);
    if (loop == 0) {
      EXPECT_EQ(e.calls, Calls{});
      EXPECT_EQ(e.playing, 0);
    } else {
      EXPECT_EQ(e.playing, 2);
      EXPECT_EQ(e.calls.back(), "open 22 c.mp3 loud");
    }
    // The playlist goes before the next pass replaces the engine it ran on.
    p.reset();
  }
}

TEST_F(PlaylistTest, NextWithoutAPlayingIndexStartsFromTheSelectedRow) {
  songs({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
  start(1);
  e.playing = -1;
  // Row 3 is index 2, so the step gives 3; counting on from the playing index of -1 would give 0.
  select(*p, {3});
  p->StepToTrack(6);
  EXPECT_EQ(e.playing, 3);
}

TEST_F(PlaylistTest, NextWhilePausedLoadsWithoutACut) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  p->Pause();
  takeCalls();
  p->StepToTrack(6);
  EXPECT_EQ(takeCalls(), (Calls{"close 21", "close 22", "open 22 b.mp3 loud"}));
  EXPECT_FALSE(p->swapWhenReady);
  EXPECT_EQ(p->curSlot, 1);
}

TEST_F(PlaylistTest, TheSelectionFollowsOnlyASingleRowOnThePlayingEntry) {
  songs({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
  playFirst();
  select(*p, {1});
  p->StepToTrack(6);
  EXPECT_TRUE(p->lstPlaylist->selectionModel()->isRowSelected(1, {}));
  EXPECT_FALSE(p->lstPlaylist->selectionModel()->isRowSelected(0, {}));
  ready(22);
  tick(9000);
  // Rows 2 and 4 are indexes 1 and 3. Index 1 is the playing entry, yet the step to index 2 moves
  // nothing because two rows are selected.
  select(*p, {2, 4});
  p->StepToTrack(6);
  EXPECT_TRUE(p->lstPlaylist->selectionModel()->isRowSelected(1, {}));
  EXPECT_TRUE(p->lstPlaylist->selectionModel()->isRowSelected(3, {}));
  EXPECT_FALSE(p->lstPlaylist->selectionModel()->isRowSelected(2, {})) << "several rows: left as they are";
}

TEST_F(PlaylistTest, ASecondStepBeforeTheCutReplacesTheChoice) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  p->StepToTrack(6);
  p->StepToTrack(6);
  // The second step counts from the pending b.mp3, not from the playing a.mp3, and reuses slot 22.
  EXPECT_EQ(takeCalls(), (Calls{"open 22 b.mp3 loud", "open 22 c.mp3 loud"}));
  EXPECT_TRUE(p->swapWhenReady);
  ready(22);
  tick(9000);
  EXPECT_EQ(takeCalls(), (Calls{"play 22", "endsong 21 1 1"}));
  EXPECT_EQ(e.playing, 2);
}

}  // namespace
