// The automatic advance on a scripted engine: preload and trigger points by level and by time,
// auto-crossfade off, stop-after marks, deck and outside-app triggers, the end of the list,
// shuffle, an emptied list, pause, the cut, and the entries the engine cannot open.
#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(PlaylistTest, ByLevelLoadsTwoSecondsBeforeTheTailAndStartsAtIt) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  // With a tail of 300 the preload point is 300 + 200 = 500, so 501 is the last value at which
  // nothing happens.
  tick(501, 300);
  EXPECT_EQ(takeCalls(), Calls{});
  tick(500);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  EXPECT_EQ(takeLogs(), Calls{"Loading Next Track 2s Early"});
  ready(22);
  EXPECT_EQ(takeCalls(), Calls{}) << "the other slot's report only enables the step buttons";
  // The start point is the tail plus 20, here 320: 321 still waits although the next song is
  // ready.
  tick(321);
  EXPECT_EQ(takeCalls(), Calls{});
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{"play 22"});
  EXPECT_EQ(takeLogs(), Calls{"AT Reached Point: Starting Player 1 TP = 300 remain = 320"});
  EXPECT_EQ(p->curSlot, 1);
  EXPECT_EQ(e.playing, 1);
  EXPECT_EQ(rd(p->slot(0).endTail), 0) << "both tails are measured afresh";
  // The old song plays out under the new one; its slot closes when it has run dry.
  runDry(0);
  tick(9000);
  EXPECT_EQ(takeCalls(), Calls{"close 21"});
  EXPECT_EQ(takeLogs(), Calls{"1-CP DONE: Closing Player 0"});
  EXPECT_EQ(rd(p->slot(0).stopRequest), 0);
}

// A karaoke entry's key is its own: the plain songs around it play at the host's knob, whichever
// slot they land in, and the knob the host set is the one kept.
TEST_F(PlaylistTest, AKaraokeEntrysKeyStaysWithItsEntry) {
  songs({"a.mp3", "k.mp3", "b.mp3", "c.mp3"});
  e.list[1].key = -2;
  e.cdg = {"k.mp3"};
  e.reg["Playlist Pitch"] = 269;  // 102.7 %
  playFirst();
  ASSERT_EQ(e.pitchOf[21], 1027);
  struct Row {
    int slot, mode, key, pitch, top;
    const char* label;
  } rows[] = {{1, 2, -2, 1000, 287, "Key: -2"},     // k on line 22
              {0, 0, 0, 1027, 269, "Spd: 102%"},    // b on line 21
              {1, 0, 0, 1027, 269, "Spd: 102%"}};   // c on line 22, where k played
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    runDry(1 - p->curSlot);  // the song before has played out its tail
    tick(9000, 300);
    tick(500);
    // The line of the slot that is not playing: curSlot 0 gives 22 and curSlot 1 gives 21.
    ready(22 - p->curSlot);
    tick(320);
    ASSERT_EQ(p->curSlot, r.slot);
    ASSERT_EQ(rd(p->cur().state), 2);
    EXPECT_EQ(rd(p->cur().processingMode), r.mode);
    EXPECT_EQ(rd(p->cur().keyShift), r.key);
    EXPECT_EQ(e.pitchOf[21 + r.slot], r.pitch);
    EXPECT_EQ(p->pitchTop(), r.top);
    EXPECT_EQ(p->lKey->text(), QString::fromLatin1(r.label));
  }
  // The knob stood at 287 while k.mp3 played, yet the value saved is the host's 269.
  p->CleanUp();
  EXPECT_EQ(e.written["Playlist Pitch"], 269);
}

// The points stay at 500 and 320 whatever the tail. By level, the tail of 0 would hold the preload
// back and the tail of 900 would have put the start at 920.
TEST_F(PlaylistTest, ByTimeTheTailDoesNotMatter) {
  m::Options.TriggerMethod = 0;
  songs({"a.mp3", "b.mp3"});
  playFirst();
  tick(501, 0);
  EXPECT_EQ(takeCalls(), Calls{});
  tick(500);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  ready(22);
  tick(321, 900);
  EXPECT_EQ(takeCalls(), Calls{});
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{"play 22"});
}

// A time left of 0 lies below both points, but here it means the length is unknown, so the ticks
// must neither preload nor swap.
TEST_F(PlaylistTest, ByTimeASongOfUnknownLengthIsNotSwappedAway) {
  m::Options.TriggerMethod = 0;
  songs({"a.mp3", "b.mp3"});
  playFirst();
  for (int i = 0; i < 3; ++i) tick(0);
  EXPECT_EQ(takeCalls(), Calls{});
  EXPECT_EQ(p->curSlot, 0);
  EXPECT_EQ(e.playing, 0);
}

TEST_F(PlaylistTest, ByLevelASongWhoseLengthIsNotCountedYetIsNotSwappedAway) {
  // The engine gives a tail of at least 1 while the time left still reads 0 after the start.
  songs({"a.mp3", "b.mp3"});
  playFirst();
  // By level a time left of 0 is under both start points, 1 + 20 and 300 + 20, so the comparison
  // alone would swap the song away.
  for (int tail : {1, 300}) tick(0, tail);
  EXPECT_EQ(takeCalls(), Calls{});
  EXPECT_EQ(p->curSlot, 0);
  EXPECT_EQ(e.playing, 0);
}

// A tail of 0 counts as not measured, so 100 and 10 trigger nothing. Once the song has run dry, a
// single tick opens the next entry and swaps to its slot, and startWhenReady carries the start
// over to the ready report.
TEST_F(PlaylistTest, AnUnmeasuredTailChangesSongsOnlyWhenTheSongHasPlayedOut) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  tick(100, 0);
  tick(10, 0);
  EXPECT_EQ(takeCalls(), Calls{});
  runDry(0);
  tick(0);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  EXPECT_EQ(takeLogs(), Calls{"Loading Next Track (EOF)"});
  EXPECT_EQ(p->curSlot, 1);
  EXPECT_EQ(rd(p->cur().startWhenReady), 1) << "started when its open completes";
  ready(22);
  EXPECT_TRUE(has(takeCalls(), "play 22"));
  EXPECT_EQ(rd(p->cur().startWhenReady), 0);
}

TEST_F(PlaylistTest, AutoCrossfadeOffWaitsForTheEnd) {
  e.reg["Playlist AutoXFade"] = 0;
  songs({"a.mp3", "b.mp3"});
  playFirst();
  tick(500, 0);
  tick(20, 0);
  EXPECT_EQ(takeCalls(), Calls{});
  runDry(0);
  tick(0);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  ready(22);
  EXPECT_TRUE(has(takeCalls(), "play 22"));
}

// The mark in the entry's flags first sets fadeOutStop on the slot, which blocks preload and
// crossfade. When the song has run dry, the tick loads the next entry, makes it current and clears
// the mark, but leaves the new song unstarted.
TEST_F(PlaylistTest, StopAfterTakesTwoStages) {
  songs({"a.mp3", "b.mp3"});
  e.list[0].flags = 1;
  start();
  ready(21);  // the ready report runs one tick at once
  EXPECT_EQ(takeLogs(), Calls{"SETTING STOPAFTER FLAGS = 1"});
  EXPECT_EQ(rd(p->cur().fadeOutStop), 1);
  pressPlay();
  takeCalls();
  tick(6000, 300);
  EXPECT_EQ(takeLogs(), Calls{}) << "once";
  tick(500);
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{}) << "no preload and no crossfade";
  EXPECT_EQ(takeLogs(), Calls{});
  runDry(0);
  tick(0);
  EXPECT_EQ(takeCalls(), (Calls{"open 22 b.mp3", "flags 0 0"}));
  EXPECT_EQ(takeLogs(), (Calls{"Loading Next Track (EOF)", "Stop After - Advanced and cleared flag"}));
  EXPECT_EQ(e.list[0].flags, 0);
  EXPECT_EQ(p->curSlot, 1);
  ready(22);
  EXPECT_FALSE(has(takeCalls(), "play 22")) << "loaded, not started";
  EXPECT_EQ(e.playing, 1);
}

// A deck trigger counts from 1: 3 fires deck index 2 when there are three decks, and falls back to
// deck 0 when there are only two. It replaces the start of the next song and is cleared once
// fired, as "trigger 0 0" shows for entry 0.
TEST_F(PlaylistTest, DeckTriggers) {
  struct Row {
    int32_t decks;
    std::string deck;
  } rows[] = {{3, "deck 2 1"}, {2, "deck 0 1"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.decks);
    e = FakeEngine{};
    e.decks = r.decks;
    songs({"a.mp3", "b.mp3"});
    e.list[0].trigger = 3;
    playFirst();
    tick(500, 300);
    ready(22);
    tick(320);
    const Calls c = takeCalls();
    EXPECT_EQ(c, (Calls{"open 22 b.mp3", r.deck, "trigger 0 0"}));
    EXPECT_TRUE(has(takeLogs(), "Triggered Player Line 3"));
    EXPECT_EQ(e.list[0].trigger, 0);
    EXPECT_EQ(rd(p->cur().state), 1) << "the next entry waits, loaded";
    p.reset();
  }
}

// Trigger 99 stands for the outside app. Backup 1 rewrites it to deck trigger 1 before the
// preload, backup 2 clears it so the ordinary crossfade runs, and backup 0 keeps it, so the app is
// started at the start point and the next song stays unstarted.
TEST_F(PlaylistTest, OutsideAppTriggerWithTheAppAbsent) {
  struct Row {
    int32_t backup;
    Calls calls;
    std::string log;
  } rows[] = {
      {1, {"trigger 0 1", "open 22 b.mp3", "deck 0 1", "trigger 0 0"}, "Triggered Player Line 1"},
      {2, {"trigger 0 0", "open 22 b.mp3", "play 22"}, "AT Reached Point: Starting Player 1 TP = 300 remain = 320"},
      {0, {"open 22 b.mp3", "start app", "trigger 0 0"}, "Triggered External Player"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.backup);
    e = FakeEngine{};
    m::Options.ExtAppBackupTrigger = r.backup;
    songs({"a.mp3", "b.mp3"});
    e.list[0].trigger = 99;
    playFirst();
    tick(500, 300);
    ready(22);
    tick(320);
    EXPECT_EQ(takeCalls(), r.calls);
    EXPECT_TRUE(has(takeLogs(), r.log));
    p.reset();
  }
}

// The stored selection 3 counts from 1 and makes index 2 current. The preload wraps to the first
// entry with or without the loop; only at the start point does the loop setting decide between
// play and stop.
TEST_F(PlaylistTest, TheLastEntryStopsWithoutLoopAndGoesOnWithIt) {
  for (int loop : {0, 1}) {
    SCOPED_TRACE(loop);
    e = FakeEngine{};
    e.reg["Playlist Loop"] = loop;
    e.reg["Playlist Selected"] = 3;
    songs({"a.mp3", "b.mp3", "c.mp3"});
    playFirst();
    EXPECT_EQ(e.playing, 2);
    tick(500, 300);
    EXPECT_EQ(takeCalls(), Calls{"open 22 a.mp3"}) << "the first playable entry";
    ready(22);
    tick(320);
    EXPECT_EQ(has(takeCalls(), "play 22"), loop == 1);
    EXPECT_EQ(has(takeLogs(), "Stopping (no loop!)"), loop == 0);
    EXPECT_EQ(e.playing, 0);
    p.reset();
  }
}

TEST_F(PlaylistTest, ShuffleDrawsOncePerSongIgnoresTriggersAndNeverStopsForTheLoop) {
  e.reg["Playlist Shuffle"] = 1;
  e.reg["Playlist Loop"] = 0;
  songs({"a.mp3", "b.mp3", "c.mp3"});
  e.list[1].trigger = 3;
  playFirst();
  e.shuffleDraws = {1, 0};
  e.draws = 0;
  tick(500, 300);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  ready(22);
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{"play 22"});
  EXPECT_EQ(e.draws, 1) << "the swap keeps the preloaded entry";
  EXPECT_EQ(e.playing, 1);
  // b carries a deck trigger: ignored. a is the first entry and loop is off: it plays all the same.
  runDry(0);
  tick(9000);
  takeCalls();
  tick(500, 300);
  EXPECT_EQ(takeCalls(), Calls{"open 21 a.mp3"});
  ready(21);
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{"play 21"});
  EXPECT_EQ(e.draws, 2);
}

// Unlike in list order, the playlist stops at the start point without waiting for the song to run
// dry, and the entry keeps its mark.
TEST_F(PlaylistTest, ShuffleKeepsTheStopAfterMarkAndStops) {
  e.reg["Playlist Shuffle"] = 1;
  songs({"a.mp3", "b.mp3"});
  e.list[0].flags = 1;
  playFirst();
  e.shuffleDraws = {1};
  tick(6000, 300);
  tick(5000);
  EXPECT_EQ(takeLogs(), (Calls{"SETTING STOPAFTER FLAGS = 1", "SETTING STOPAFTER FLAGS = 1"}))
      << "cleared and set again at every tick";
  tick(500);
  ready(22);
  tick(320);
  const Calls c = takeCalls();
  EXPECT_FALSE(has(c, "play 22"));
  EXPECT_TRUE(has(takeLogs(), "STOPPING PLAYLIST"));
  EXPECT_EQ(e.list[0].flags, 1) << "the mark stays";
}

// The preload is still logged at 500 but has no entry to open. The swap therefore waits until the
// song has run dry and lands on an idle slot, and the old one is closed a tick later.
TEST_F(PlaylistTest, AnEmptiedListStopsAtTheSongsEnd) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  e.list.clear();
  p->lstPlaylist->cells()->clear();
  tick(500, 300);
  EXPECT_EQ(takeLogs(), (Calls{"SETTING STOPAFTER - Empty Playlist", "Loading Next Track 2s Early"}));
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{});
  runDry(0);
  tick(0);
  EXPECT_EQ(takeCalls(), Calls{});
  EXPECT_EQ(p->curSlot, 1) << "swapped to the empty slot";
  EXPECT_EQ(rd(p->cur().state), 0);
  tick(0);
  EXPECT_EQ(takeCalls(), Calls{"close 21"}) << "the old song has played out";
  EXPECT_EQ(p->AreYouPlaying(), 0);
}

TEST_F(PlaylistTest, APausedSongStopsTheTickBeforeThePosition) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  p->Pause();
  ASSERT_EQ(rd(p->cur().paused), 1);
  takeCalls();
  // Counts position queries from here on. A time left of 320 with a tail of 300 is a start point,
  // but a paused song must not get as far as asking.
  e.positions = 0;
  tick(320, 300);
  EXPECT_EQ(takeCalls(), Calls{});
  EXPECT_EQ(e.positions, 0);
  pressPlay();
  tick(6000);
  EXPECT_EQ(e.positions, 2);
}

TEST_F(PlaylistTest, ACutWaitsForTheOtherSlotThenSwapsAndFades) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  p->StepToTrack(6);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3 loud"}) << "the user's choice reports its failure";
  EXPECT_TRUE(p->swapWhenReady);
  EXPECT_EQ(e.playing, 1);
  tick(9000);
  tick(8000);
  EXPECT_EQ(takeCalls(), Calls{});
  ready(22);
  tick(7000);
  EXPECT_EQ(takeCalls(), (Calls{"play 22", "endsong 21 1 1"}));
  EXPECT_FALSE(p->swapWhenReady);
  EXPECT_EQ(p->curSlot, 1);
}

TEST_F(PlaylistTest, ADeadSlotStopsTheTimer) {
  songs({"a.mp3"});
  playFirst();
  ASSERT_TRUE(p->tmrDisplay.isActive());
  wr(p->slot(1).state, ctlPlaylist::kDead);
  p->tmrDisplay_Timer();
  EXPECT_FALSE(p->tmrDisplay.isActive());
}

// --- the entries the engine cannot open ---

TEST_F(PlaylistTest, APreloadThatFailsMarksTheEntryMissingAndTheNextOneLoads) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  tick(500, 300);
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  takeLogs();
  failAsync(22);
  tick(450);
  EXPECT_EQ(takeCalls(), (Calls{"flags 1 4", "close 22", "open 22 c.mp3"}));
  EXPECT_EQ(takeLogs(), (Calls{"Playlist: unable to open b.mp3", "Loading Next Track 2s Early"}));
  ready(22);
  tick(400);
  tick(320);
  EXPECT_EQ(takeCalls(), Calls{"play 22"});
  EXPECT_EQ(e.playing, 2);
}

TEST_F(PlaylistTest, ARefusedPreloadGoesOnToTheNextEntryAtOnce) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  e.refused = {"b.mp3"};
  playFirst();
  tick(500, 300);
  EXPECT_EQ(takeCalls(), (Calls{"open 22 b.mp3", "flags 1 4", "close 22", "open 22 c.mp3"}));
  tick(450);
  EXPECT_EQ(takeCalls(), Calls{}) << "no open every 100 ms";
}

// The swap has already made the failing slot current, so no other song covers the gap. The next
// tick opens c.mp3 on the same line, and the pending start carries over to it.
TEST_F(PlaylistTest, ASwappedSlotThatFailsOpensTheEntryAfterIt) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  runDry(0);
  tick(0, 0);
  ASSERT_EQ(takeCalls(), Calls{"open 22 b.mp3"});
  ASSERT_EQ(rd(p->cur().startWhenReady), 1);
  takeLogs();
  failAsync(22);
  tick(0);
  const Calls c = takeCalls();
  EXPECT_TRUE(has(c, "flags 1 4"));
  EXPECT_TRUE(has(c, "open 22 c.mp3"));
  EXPECT_EQ(takeLogs().front(), "Playlist: unable to open b.mp3") << "one line";
  EXPECT_EQ(e.playing, 2);
  ready(22);
  EXPECT_TRUE(has(takeCalls(), "play 22"));
}

TEST_F(PlaylistTest, AFailedCutOnlyCancelsTheCutAndNeverFiresLater) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  p->StepToTrack(6);
  takeCalls();
  // The engine reports the failure of the loud open as ZM_LINE_FAILED for line 22.
  failAsync(22);
  p->StopPlayback(22);
  EXPECT_EQ(takeCalls(), Calls{"close 22"});
  EXPECT_FALSE(p->swapWhenReady);
  EXPECT_EQ(rd(p->cur().state), 2) << "the song that plays goes on";
  EXPECT_TRUE(p->btn[5]->isEnabled());
  // The next ordinary preload is not swapped in early by a stale request.
  tick(500, 300);
  ready(22);
  tick(400);
  EXPECT_EQ(p->curSlot, 0);
  tick(320);
  EXPECT_EQ(p->curSlot, 1);
}

TEST_F(PlaylistTest, StopAndFadeOutClearTheCutRequest) {
  for (bool fade : {false, true}) {
    SCOPED_TRACE(fade);
    e = FakeEngine{};
    songs({"a.mp3", "b.mp3"});
    playFirst();
    p->StepToTrack(6);
    ASSERT_TRUE(p->swapWhenReady);
    if (fade)
      p->mnuFadeOut_Click();
    else
      p->DoStop();
    EXPECT_FALSE(p->swapWhenReady);
    EXPECT_EQ(p->cutPending, 0);
    p.reset();
  }
}

TEST_F(PlaylistTest, TheCutCommands) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  p->mnuCutNext_Click();
  EXPECT_EQ(takeCalls(), Calls{"open 22 b.mp3 loud"});
  EXPECT_TRUE(p->swapWhenReady);
  ready(22);
  tick(9000);
  takeCalls();
  p->lstPlaylist->selectRow(2);
  p->mnuCutSelected_Click();
  EXPECT_EQ(takeCalls(), Calls{"open 21 c.mp3 loud"});
  EXPECT_TRUE(p->swapWhenReady);
  EXPECT_EQ(rd(p->cur().state), 2) << "nothing stops, nothing shows \"Loading...\"";
  ready(21);
  tick(9000);
  EXPECT_EQ(takeCalls(), (Calls{"play 21", "endsong 22 1 1"}));
  EXPECT_EQ(e.playing, 2);
}

}  // namespace
