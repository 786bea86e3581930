// The playlist player's spine on a scripted engine: its start and the settings it restores, the
// current item, the engine's reports, a dead line, the start by a deck, the fader and pitch
// arithmetic, the settings kept at shut-down and a start after a switch-off.
#include <QKeyEvent>
#include <QStyle>

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(PlaylistTest, InitOpensTheSavedRowWithinTheList) {
  // The saved row counts from 1. With three songs, 3 is the last valid value; 0, negative numbers
  // and 4 fall back to the first song.
  struct Row {
    int32_t saved;
    std::string opened;
  } rows[] = {{0, "a.mp3"}, {-3, "a.mp3"}, {4, "a.mp3"}, {2, "b.mp3"}, {3, "c.mp3"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.saved);
    e = FakeEngine{};
    songs({"a.mp3", "b.mp3", "c.mp3"});
    e.reg["Playlist Selected"] = r.saved;
    start();
    EXPECT_TRUE(has(e.calls, "open 21 " + r.opened));
    EXPECT_EQ(p->FileName(), QString::fromStdString(r.opened));
    EXPECT_TRUE(p->tmrDisplay.isActive());
    p.reset();
  }
}

TEST_F(PlaylistTest, InitWithoutReopeningOnlySelectsTheRow) {
  songs({"a.mp3", "b.mp3"});
  e.reg["Playlist Selected"] = 2;
  // With 1 the saved row becomes the playing index, 2 turning into index 1, but no line is opened
  // and no file name is set.
  start(1);
  EXPECT_EQ(e.calls, Calls{});
  EXPECT_EQ(e.playing, 1);
  EXPECT_TRUE(p->FileName().isEmpty());
}

TEST_F(PlaylistTest, InitWithAnEmptyListOpensNothingAndStillTicks) {
  start();
  EXPECT_EQ(e.calls, Calls{});
  EXPECT_TRUE(p->tmrDisplay.isActive());
  p->Init(0);  // a second Init does nothing
  EXPECT_EQ(e.calls, Calls{});
}

TEST_F(PlaylistTest, InitKeepsThePitchKnobOnItsTravel) {
  // The knob's top runs from 240 to 310, and a saved value beyond an end is brought to that end.
  struct Row {
    int32_t saved, top;
  } rows[] = {{320, 310}, {200, 240}, {269, 269}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.saved);
    e = FakeEngine{};
    e.reg["Playlist Pitch"] = r.saved;
    start();
    EXPECT_EQ(p->pitchTop(), r.top);
    p.reset();
  }
}

TEST_F(PlaylistTest, TheRestoredSpeedSurvivesTheFirstOpen) {
  songs({"a.mp3"});
  e.reg["Playlist Pitch"] = 269;
  start();
  ready(21);
  EXPECT_EQ(p->pitchTop(), 269);
  // Neutral is top 275 with value 1000. In the 16 % range 35 pixels cover 160, so 6 pixels up give
  // 27.4 and the value 1027. The label drops the fraction of 102.7 and shows 102%.
  EXPECT_EQ(p->pitchValue, 1027);
  EXPECT_EQ(e.pitchOf[21], 1027);
  EXPECT_EQ(p->lKey->text(), QStringLiteral("Spd: 102%"));
}

TEST_F(PlaylistTest, SetCIWhilePlayingOnlyMovesThePlayingIndex) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  // 0 means that no file was opened, not that the call failed: the playing index still moves to 2,
  // and the song on the line is left alone.
  EXPECT_EQ(p->SetCI(2), 0);
  EXPECT_EQ(e.calls, Calls{});
  EXPECT_EQ(e.playing, 2);
}

TEST_F(PlaylistTest, SetCIOfTheSameFileOpensNothing) {
  songs({"a.mp3", "b.mp3"});
  start();
  e.calls.clear();
  EXPECT_EQ(p->SetCI(0), 0);
  EXPECT_EQ(e.calls, Calls{});
  // Unlike the call for the file already held, this one opens another file on the same line, and
  // the result 1 reports it.
  EXPECT_EQ(p->SetCI(1), 1);
  EXPECT_EQ(e.calls, Calls{"open 21 b.mp3"});
}

TEST_F(PlaylistTest, SetCIReportsARefusedOpen) {
  songs({"a.mp3", "b.mp3"});
  e.refused = {"b.mp3"};
  start();
  e.calls.clear();
  e.logs.clear();
  EXPECT_EQ(p->SetCI(1), 0);
  // "flags 1 4" marks entry index 1 as missing, which is how a refused open reaches the list.
  // Neither start request may stay set, or a later open could begin playing without being asked.
  EXPECT_EQ(e.calls, (Calls{"open 21 b.mp3", "flags 1 4"}));
  EXPECT_EQ(e.logs, Calls{"Playlist: unable to open b.mp3"});
  EXPECT_EQ(rd(p->cur().startWhenReady), 0);
  EXPECT_EQ(p->playOnReady, 0);
}

TEST_F(PlaylistTest, AKaraokeEntryOpensInKeyModeAtItsKey) {
  songs({"a.mp3", "k.mp3"});
  e.list[1].key = -2;
  e.cdg = {"k.mp3"};
  start();
  p->SetCI(1);
  // Mode 2 is the key mode. A key step is 6 pixels, so a key of -2 puts the knob at 275 + 12 =
  // 287.
  EXPECT_EQ(rd(p->cur().processingMode), 2);
  EXPECT_EQ(rd(p->cur().keyShift), -2);
  EXPECT_EQ(p->pitchTop(), 287);
  EXPECT_EQ(p->lKey->text(), QStringLiteral("Key: -2"));
  ready(21);
  EXPECT_EQ(rd(p->cur().cdgChannel), 4) << "the first channel that carries pictures";
}

TEST_F(PlaylistTest, EnableStartsTheCurrentSlotOnRequestAndClearsItInBoth) {
  songs({"a.mp3"});
  start();
  wr(p->slot(0).startWhenReady, 1);
  wr(p->slot(1).startWhenReady, 1);
  e.calls.clear();
  ready(21);
  EXPECT_TRUE(has(e.calls, "play 21"));
  EXPECT_EQ(rd(p->slot(0).startWhenReady), 0);
  EXPECT_EQ(rd(p->slot(1).startWhenReady), 0);
}

TEST_F(PlaylistTest, EnablePitchShowsWhatTheFileAllows) {
  songs({"a.mp3"});
  start();
  ready(21);
  // The argument says what the open file permits: -1 no change at all, 0 the key only, 255
  // everything. At -1 the slider disappears and the tone knobs go dead too; at 0 the slider is
  // back and the mode moves to key.
  p->EnablePitch(-1);
  EXPECT_TRUE(p->Slider->isHidden());
  EXPECT_FALSE(p->kEQ[0]->isEnabled());
  EXPECT_FALSE(p->mnuPadj3->isEnabled());
  p->EnablePitch(0);
  EXPECT_FALSE(p->Slider->isHidden());
  EXPECT_FALSE(p->mnuPadj1->isEnabled());
  EXPECT_TRUE(p->mnuPadj3->isEnabled());
  EXPECT_EQ(rd(p->cur().processingMode), 2) << "key only: the mode follows";
  p->EnablePitch(255);
  EXPECT_TRUE(p->mnuPadj1->isEnabled() && p->mnuPadj2->isEnabled() && p->mnuPadj3->isEnabled());
}

TEST_F(PlaylistTest, ALineDeadNeverCallsTheHungLine) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  wr(p->slot(1).state, 1);
  wr(p->preview().state, 2);
  p->lineDead(21);
  EXPECT_EQ(takeCalls(), (Calls{"close 22", "close 24"}));
  for (LineRecord* r : {&p->slot(0), &p->slot(1), &p->preview()}) EXPECT_EQ(rd(r->state), ctlPlaylist::kDead);
  EXPECT_FALSE(p->tmrDisplay.isActive());
  // All the records are dead by now, so there is nothing left to close.
  p->lineDead(22);
  EXPECT_EQ(takeCalls(), Calls{}) << "a second report does nothing";
}

TEST_F(PlaylistTest, AFailureOfThePlayingSlotPressesStop) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  tick(500, 300);
  takeCalls();
  // The stop goes by way of the stop button, so the button has to be shown before the failure is
  // reported.
  p->UpdateButtons();
  p->StopPlayback(22);
  EXPECT_EQ(takeCalls(), (Calls{"stop 21", "close 22"}));
}

TEST_F(PlaylistTest, ADeckStartsThePlayer) {
  songs({"a.mp3"});
  start();
  ready(21);
  // With this option on, a start by a deck clears whatever could keep the song unheard: cue in
  // both slots, the crossfader assignment (back to 3) and the fader, which goes from 299, level 0,
  // to 219, level 100.
  m::Options.TriggerEnsureAudible = 1;
  wr(p->slot(0).cue, 1);
  wr(p->slot(1).cue, 1);
  p->cueOn = 1;
  p->xfState_ = 0;
  p->setFaderTop(299);
  e.calls.clear();
  p->Trigger();
  // The last 1 asks for the soft start; the ordinary play button sends 0.
  EXPECT_EQ(e.calls, Calls{"pause 21 1"}) << "the soft start";
  EXPECT_EQ(rd(p->slot(0).cue), 0);
  EXPECT_EQ(rd(p->slot(1).cue), 0);
  EXPECT_EQ(p->xfState_, 3);
  EXPECT_EQ(p->faderTop(), 219);
  e.calls.clear();
  p->Trigger();
  EXPECT_EQ(e.calls, Calls{}) << "it plays already";
}

TEST_F(PlaylistTest, ADeckTriggerWhileThePlayButtonIsHiddenDoesNothing) {
  songs({"a.mp3"});
  start();
  // A deck's trigger obeys the same condition as a press by hand: no visible play button, no
  // start.
  p->btn[0]->hide();
  e.calls.clear();
  p->Trigger();
  EXPECT_EQ(e.calls, Calls{});
}

TEST_F(PlaylistTest, ThePreviewStartsSilentOnTheMainOutputAndStops) {
  start();
  // Enable acts on a loaded line, so the state is written first. The volume of 0 and the running
  // check timer are both set by that one call.
  wr(p->preview().state, 1);
  p->Enable(24);
  EXPECT_EQ(e.calls, Calls{"play 24"});
  EXPECT_EQ(e.volumeOf[24], 0.0f);
  EXPECT_TRUE(p->tmrPreCheck.isActive());
  e.calls.clear();
  // The request is only a flag in the record. The check timer picks it up at its next tick, stops
  // its own timer, and then stops and closes the line in that order.
  wr(p->preview().stopRequest, 1);
  p->tmrPreCheck_Timer();
  EXPECT_FALSE(p->tmrPreCheck.isActive());
  EXPECT_EQ(e.calls, (Calls{"stop 24", "close 24"}));
}

TEST_F(PlaylistTest, KillAllPlaybackClosesWhatHoldsAFile) {
  start();
  // Slot 0 keeps state 0, holds no file and gets no close; a state of 1 or 2 is enough for the
  // other lines to be closed.
  wr(p->slot(1).state, 1);
  wr(p->preview().state, 2);
  p->KillAllPlayback();
  EXPECT_EQ(e.calls, (Calls{"close 22", "close 24"}));
  EXPECT_EQ(p->FinishedPlaying(), 0);
}

TEST_F(PlaylistTest, AreYouPlayingCountsTheOtherSlot) {
  start();
  // Slot 0 is current and idle, so the answer 1 can come only from slot 1. Paused playback does
  // not count, even though the state remains 2.
  wr(p->slot(1).state, 2);
  EXPECT_EQ(p->AreYouPlaying(), 1);
  wr(p->slot(1).paused, 1);
  EXPECT_EQ(p->AreYouPlaying(), 0);
}

TEST_F(PlaylistTest, OpenFileNeverEmptiesThePlaylist) {
  shelltest::ensureEngine();
  // Collects the message boxes while it is in scope, so it has to exist before OpenFile is called.
  shelltest::RecordedBoxes boxes;
  songs({"a.mp3"});
  start();
  zeltest::TempDir dir;
  // The file is never created. The failed open must show its message and leave the song already
  // listed, both in the engine's list and in the rows.
  p->OpenFile(QString::fromStdString(dir.file("nothing.xyz")));
  EXPECT_EQ(e.list.size(), 1u);
  EXPECT_EQ(p->lstPlaylist->cells()->rowCount(), 1);
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].text, "Unable to Open File\r\n\r\n" + dir.file("nothing.xyz"));
}

TEST_F(PlaylistTest, TheSwapCarriesPitchAndPanToTheNewSlot) {
  songs({"a.mp3", "b.mp3"});
  e.reg["Playlist Pitch"] = 269;
  playFirst();
  p->pan = 30;
  tick(500, 300);
  ready(22);
  tick(320);
  ASSERT_EQ(p->curSlot, 1);
  EXPECT_EQ(e.pitchOf[22], 1027);
  EXPECT_EQ(e.panOf[22], 30);
}

TEST_F(PlaylistTest, TheDisplaysFollowTheCurrentSlot) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  // One slot at a time owns the displays. The other has a context of 0, which keeps two songs from
  // drawing over each other around a swap.
  EXPECT_NE(p->slot(0).lcdContexts[0], 0u);
  EXPECT_EQ(p->slot(1).lcdContexts[0], 0u);
  tick(500, 300);
  ready(22);
  tick(320);
  EXPECT_EQ(p->slot(0).lcdContexts[0], 0u);
  EXPECT_EQ(p->slot(1).lcdContexts[0], p->pTimer->drawTarget());
}

TEST_F(PlaylistTest, InitAfterUninitStartsAgainOnSlotZero) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  tick(500, 300);
  ready(22);
  tick(320);
  ASSERT_EQ(p->curSlot, 1);
  takeCalls();
  p->Uninit();
  EXPECT_EQ(takeCalls(), (Calls{"close 21", "close 22"}));
  EXPECT_EQ(p->curSlot, 0);
  EXPECT_TRUE(p->FileName().isEmpty());
  EXPECT_FALSE(p->tmrDisplay.isActive());
  e.reg["Playlist Selected"] = 2;
  p->Init(0);
  EXPECT_EQ(takeCalls(), Calls{"open 21 b.mp3"});
  EXPECT_EQ(p->slot(0).lcdContexts[0], p->pTimer->drawTarget());
  EXPECT_EQ(p->slot(1).lcdContexts[0], 0u);
}

TEST_F(PlaylistTest, CleanUpKeepsTheEightSettings) {
  songs({"a.mp3", "b.mp3"});
  e.reg["Playlist Loop"] = 0;
  start();
  p->setFaderTop(249);
  p->setPitchTop(269);
  // selectRow counts from 0, the saved row from 1, so index 1 is stored as 2. Fader and pitch are
  // kept as knob positions, 249 and 269, not as level or speed.
  p->lstPlaylist->selectRow(1);
  p->CleanUp();
  const std::map<std::string, int32_t> want{
      {"Playlist Shuffle", 0}, {"Playlist Loop", 0},     {"Playlist Fader", 249},     {"Playlist Pitch", 269},
      {"Playlist CUE", 0},     {"Playlist XFState", 3}, {"Playlist AutoXFade", 1}, {"Playlist Selected", 2}};
  for (const auto& [k, v] : want) EXPECT_EQ(e.written[k], v) << k;
  EXPECT_TRUE(has(e.calls, "cleanup 21"));
  EXPECT_TRUE(has(e.calls, "cleanup 24"));
}

TEST_F(PlaylistTest, CleanUpOfAnEmptyListStoresNoRow) {
  start();
  p->CleanUp();
  // 0 names no row; the next Init with songs in the list takes it as the first one.
  EXPECT_EQ(e.written["Playlist Selected"], 0);
}

// --- fader and pitch ---

TEST_F(PlaylistTest, FaderLevelsByKnobTop) {
  // Unity is at 219. Below it 80 pixels lead down to silence at 299, above it 40 pixels lead up to
  // 200 at 179. Fractions are dropped: top 297 gives 2 pixels of 1.25, so 2.5 becomes 2, and 249
  // gives 62.5, so 62.
  struct Row {
    int top, level;
  } rows[] = {{219, 100}, {179, 200}, {299, 0}, {259, 50}, {199, 150}, {297, 2}, {249, 62}};
  for (const Row& r : rows) EXPECT_EQ(ctlPlaylist::levelOfTop(r.top), r.level) << r.top;
}

TEST_F(PlaylistTest, TheFaderSendsBothSlotsByCrossfaderState) {
  start();
  // State 3 ignores the crossfader's value: level 50 goes out as 0.5 with the value at 0. State 1
  // scales by it, 0.5 times 40 % being 0.2. State 0 is silent at 100, where state 2 is silent at
  // 0.
  struct Row {
    int32_t xf, value;
    float main;
  } rows[] = {{3, 0, 0.5f}, {1, 40, 0.2f}, {2, 0, 0.0f}, {0, 100, 0.0f}};
  p->setFaderTop(259);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.xf);
    p->xfState_ = r.xf;
    p->XFValue = r.value;
    // The result is the knob's own level, untouched by the crossfader, while the volume sent to
    // both lines includes it.
    EXPECT_EQ(p->SetVal(0), 50);
    EXPECT_FLOAT_EQ(e.volumeOf[21], r.main);
    EXPECT_FLOAT_EQ(e.volumeOf[22], r.main);
  }
}

TEST_F(PlaylistTest, SetPitchQuantisesToTheKnob) {
  start();
  m::Options.PitchRange = 0;
  // In this range 35 pixels cover 80, about 2.29 each. 999 lies 0.44 pixels below neutral and goes
  // to 276, which reads back as 998; 1001 lies 0.44 above and stays at 275, so 1000. Values beyond
  // the range end at 240 or 310.
  struct Row {
    int32_t pv;
    int top;
    int32_t value;
  } rows[] = {{1200, 240, 1080}, {999, 276, 998}, {1001, 275, 1000}, {800, 310, 920}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pv);
    p->SetPitch(r.pv);
    EXPECT_EQ(p->pitchTop(), r.top);
    EXPECT_EQ(p->pitchValue, r.value);
  }
}

TEST_F(PlaylistTest, KeyModeSnapsToTheGridTowardNeutral) {
  start();
  wr(p->cur().processingMode, 2);
  // Keys sit 6 pixels apart around 275. Top 262 lies between key 3 at 257 and key 2 at 263 and
  // goes to 263; 289 lies between 287 and 293 and goes to 287. A position on the grid, such as 245
  // for key 5, stays.
  struct Row {
    int top, snapped;
    int32_t key;
  } rows[] = {{262, 263, 2}, {289, 287, -2}, {245, 245, 5}, {275, 275, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.top);
    p->setPitchTop(r.top);
    EXPECT_EQ(p->SetPVal(), 0);
    EXPECT_EQ(p->pitchTop(), r.snapped);
    EXPECT_EQ(rd(p->cur().keyShift), r.key);
  }
}

}  // namespace

namespace {

TEST_F(PlaylistTest, KeypadPlusRaisesTheSpeedOneStep) {
  songs({"a.mp3"});
  start();
  ready(21);
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
  // The key goes to the list, not to the player, so this also covers the player watching its
  // children's keys.
  QApplication::sendEvent(p->lstPlaylist, &plus);
  EXPECT_EQ(p->pitchTop(), 269);
  EXPECT_EQ(p->lKey->text(), QStringLiteral("Spd: 102%"));
  EXPECT_EQ(e.pitchOf[21], 1027);
  // The minus comes without the keypad modifier, so the ordinary key works as well and takes the
  // same 6 pixels back.
  QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
  QApplication::sendEvent(p->lstPlaylist, &minus);
  EXPECT_EQ(p->pitchTop(), 275);
}

TEST_F(PlaylistTest, LeftAndRightMoveTheFocusRing) {
  start();
  std::vector<int32_t> moves;
  p->ChangeFocus = [&](int32_t w) { moves.push_back(w); };
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  // One key arrives through a child and the other at the player itself; both ways must lead to
  // ChangeFocus, with -1 for left and 1 for right.
  QApplication::sendEvent(p->lstPlaylist, &left);
  QApplication::sendEvent(p.get(), &right);
  EXPECT_EQ(moves, (std::vector<int32_t>{-1, 1}));
}

TEST_F(PlaylistTest, WheelNotchesOverTheFaderMoveItThreePixels) {
  start();
  // Slider_DblClick also carries the wheel: 2 is a notch down, 1 a notch up and 0 the double click
  // proper. Ten notches of 3 pixels move 219 to 249.
  for (int i = 0; i < 10; ++i) p->Slider_DblClick(2);
  EXPECT_EQ(p->faderTop(), 249);
  EXPECT_EQ(p->faderLevel, 62);
  EXPECT_FLOAT_EQ(e.volumeOf[21], 0.62f);
  p->setFaderTop(180);
  // A full notch would give 177, so the move ends at the upper limit of 179.
  p->Slider_DblClick(1);
  EXPECT_EQ(p->faderTop(), 179);
  p->Slider_DblClick(0);
  EXPECT_EQ(p->faderTop(), 219);
}

TEST_F(PlaylistTest, AFaderDragCatchesAtUnity) {
  start();
  p->setFaderTop(230);
  // Mouse positions are relative to the knob, which moves along. Grabbed at y = 10 with the top at
  // 230, a move to y = -1 gives 230 - 11 = 219.
  p->Slider_MouseDown(1, 0, 5, 10);
  p->Slider_MouseMove(1, 0, 5, -1);  // top 219 via 219..221
  EXPECT_EQ(p->faderTop(), 219);
  p->Slider_MouseMove(1, 0, 5, 9);
  EXPECT_EQ(p->faderTop(), 219) << "218 is caught";
  // The distance is counted from the caught position: 219 + 8 - 10 = 217, far enough from unity to
  // let go.
  p->Slider_MouseMove(1, 0, 5, 8);
  EXPECT_EQ(p->faderTop(), 217) << "217 is not";
  p->Slider_MouseUp(1, 0, 5, 8);
  p->Slider_MouseMove(1, 0, 5, 40);
  EXPECT_EQ(p->faderTop(), 217) << "no drag after the release";
}

TEST_F(PlaylistTest, TheWidthIsAtLeast430AndTheTitleColumnFills) {
  start();
  p->show();
  // The height is fixed at 378, and the width has a lower limit of 430, so both requested values
  // are overruled.
  p->resize(300, 100);
  QApplication::processEvents();
  EXPECT_EQ(p->width(), 430);
  EXPECT_EQ(p->height(), 378);
  p->lstPlaylist->setColumnWidth(0, 60);
  p->resize(664, 378);
  QApplication::processEvents();
  // The scroll bar's width depends on the platform's style, so it is asked for rather than written
  // as a number.
  const int bar = p->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, p->lstPlaylist);
  EXPECT_EQ(p->lstPlaylist->width(), 500);
  EXPECT_EQ(p->lstPlaylist->columnWidth(1), 500 - 60 - bar - 8);
}

TEST_F(PlaylistTest, TheFocusOfAnyChildIsThePlayers) {
  songs({"a.mp3"});
  start();
  p->show();
  p->activateWindow();
  p->lstPlaylist->setFocus();
  QApplication::processEvents();
  // Some platforms give a test window no keyboard focus, and the checks below would then say
  // nothing about the player.
  if (QApplication::focusWidget() != p->lstPlaylist) GTEST_SKIP() << "no focus on this platform";
  EXPECT_EQ(rd(p->slot(0).focused), 1);
  EXPECT_EQ(rd(p->slot(1).focused), 1);
  // Decks count from 0, so the deck count itself is the first number after them and stands for the
  // playlist player.
  EXPECT_EQ(m::FocusedLine, e.decks);
}

}  // namespace

namespace {

TEST_F(PlaylistTest, ClearingAllResetsThePlayer) {
  // The saved values differ from what a reset leaves, so the checks below can tell a real reset
  // from an untouched start.
  e.reg["Playlist Shuffle"] = 1;
  e.reg["Playlist CUE"] = 1;
  e.reg["Playlist XFState"] = 0;
  songs({"a.mp3"});
  start();
  p->setFaderTop(249);
  p->setPitchTop(269);
  e.calls.clear();
  p->ClearingAll();
  // The entries are deleted last, after both lines have been closed and stopped, so no line still
  // holds a song from the list by then.
  EXPECT_EQ(e.calls, (Calls{"close 21", "close 22", "stop 21", "stop 22", "close 21", "close 22", "delete all"}));
  EXPECT_TRUE(p->FileName().isEmpty());
  EXPECT_TRUE(e.list.empty());
  EXPECT_EQ(e.playing, -1);
  EXPECT_EQ(p->shuffleOn, 0);
  EXPECT_FALSE(e.shuffle);
  EXPECT_EQ(p->loopOn, 0);
  EXPECT_EQ(rd(p->slot(0).cue), 0);
  EXPECT_EQ(p->faderTop(), 219);
  EXPECT_EQ(p->pitchTop(), 275);
  EXPECT_EQ(p->xfState_, 3);
  EXPECT_EQ(e.shown[0], "Playlist Player");
  // The reset has to reach the saved settings as well, or the next start would bring the old fader
  // and crossfader back.
  p->CleanUp();
  EXPECT_EQ(e.written["Playlist Fader"], 219);
  EXPECT_EQ(e.written["Playlist Loop"], 0);
  EXPECT_EQ(e.written["Playlist XFState"], 3);
}

TEST_F(PlaylistTest, ANewPitchRangeKeepsThePitchWhereItFits) {
  start();
  p->SetPitch(1050);  // range 16 %: 1050 sits on the knob's grid near 1050
  // Taken from the player and not assumed to be 1050, because SetPitch moves the value onto the
  // knob's grid.
  const int32_t before = p->pitchValue;
  m::Options.PitchRange = 2;
  p->Update();
  // Another range means another step per pixel, so the same pitch can be met only to the nearest
  // knob position, hence the tolerance.
  EXPECT_NEAR(p->pitchValue, before, 15);
  m::Options.PitchRange = 0;
  p->SetPitch(1200);
  EXPECT_EQ(p->pitchValue, 1080) << "limited to the range";
}

TEST_F(PlaylistTest, AnOptionsRefreshLeavesAKnobThatFitsTheRange) {
  start();
  p->KeyDown(Qt::Key_Plus, Qt::KeypadModifier);
  ASSERT_EQ(p->pitchTop(), 269);
  ASSERT_EQ(p->pitchValue, 1027);
  // The range has not changed, so the knob must not be worked out again from the value. 1027 lies
  // 5.9 pixels above neutral, at 269.1, which would be taken to 270 and change the speed on a mere
  // refresh.
  p->Update();
  EXPECT_EQ(p->pitchTop(), 269) << "placed again from 1027 the knob would drop to 270 (1023)";
  EXPECT_EQ(p->pitchValue, 1027);
}

}  // namespace

namespace {

TEST_F(PlaylistTest, TheListIsTheEnginesAndItsTitlesFollowTheSetting) {
  for (int friendly : {1, 0}) {
    SCOPED_TRACE(friendly);
    e = FakeEngine{};
    e.reg["Show Friendly Titles Playlist"] = friendly;
    e.reg["Playlist Font Size"] = 14;
    songs({"a.mp3", "b.mp3"});
    start();
    EXPECT_EQ(e.listProc, 1);
    EXPECT_EQ(e.columnTitle, friendly ? "Song Title" : "Filename");
    EXPECT_EQ(e.friendly, friendly);
    EXPECT_EQ(e.fontSize, 14);
    // 14 points times 96 / 72 make 18.67, rounded to 19 pixels.
    EXPECT_EQ(p->lstPlaylist->font().pixelSize(), 19) << "14 points at 96 dpi";
    ASSERT_EQ(p->lstPlaylist->cells()->rowCount(), 2);
    // "PD" and "PT" come from the scripted engine, which shows that the cells take their text from
    // it and not from the file names.
    EXPECT_TRUE(p->lstPlaylist->cells()->cellText(0, 0).startsWith(QStringLiteral("PD")));
    EXPECT_EQ(p->lstPlaylist->cells()->cellText(0, 1), QStringLiteral("PT"));
    // Uninit must detach the list from the engine; listProc goes from 1 back to 0 while the player
    // still exists.
    p->Uninit();
    EXPECT_EQ(e.listProc, 0);
    p.reset();
  }
}

}  // namespace

namespace {

TEST_F(PlaylistTest, ToneKnobsApplyAtOnceAndSaveOnceAtRest) {
  songs({"a.mp3"});
  start();
  ready(21);
  e.calls.clear();
  p->kEQ[0]->setValue(60);
  p->kEQ_Changed(0, 60);
  std::array<int16_t, 5> bands{};
  for (int i = 0; i < 5; ++i) bands[static_cast<size_t>(i)] = p->cur().eqValues[i];
  // Three knobs drive five bands: they set bands 0, 2 and 4, and the bands between take the mean
  // of their neighbours. Bass 60 with mid 0 gives 30 in band 1.
  EXPECT_EQ(bands, (std::array<int16_t, 5>{60, 30, 0, 0, 0}));
  EXPECT_EQ(e.calls, (Calls{"settings 21 2", "settings 21 2", "settings 21 2"})) << "applied, nothing written";
  EXPECT_TRUE(p->tmrSaveSongSettings.isActive());
  e.calls.clear();
  // Turning a knob only restarts the wait. The write, the form ending in 1, comes once from the
  // timer, so a long turn does not save at every step.
  p->tmrSaveSongSettings_Timer();
  EXPECT_EQ(e.calls, Calls{"settings 21 1"});
}

TEST_F(PlaylistTest, TheKnobsShowTheSongsStoredTone) {
  songs({"a.mp3", "b.mp3"});
  start();
  // The stored tone has to be in the record before ready(21), because that report sets the knobs
  // from bands 0, 2 and 4.
  for (int i = 0; i < 5; ++i) p->slot(0).eqValues[i] = static_cast<int16_t>(10 * (i + 1));
  ready(21);
  EXPECT_EQ(p->kEQ[0]->Value(), 10);
  EXPECT_EQ(p->kEQ[1]->Value(), 30);
  EXPECT_EQ(p->kEQ[2]->Value(), 50);
  e.calls.clear();
  // Turning the treble keeps the stored bass and mid.
  p->kEQ_Changed(2, 40);
  EXPECT_EQ(p->cur().eqValues[0], 10);
  EXPECT_EQ(p->cur().eqValues[2], 30);
  // Band 3 is the mean of the stored mid 30 and the new treble 40, which makes 35.
  EXPECT_EQ(p->cur().eqValues[3], 35);
  EXPECT_EQ(p->cur().eqValues[4], 40);
}

TEST_F(PlaylistTest, ThePanGoesToBothSlots) {
  start();
  // The idle slot gets the pan too, so that the next song does not jump to another side at a swap.
  p->ctlKnob1_Changed(-40);
  EXPECT_EQ(e.panOf[21], -40);
  EXPECT_EQ(e.panOf[22], -40);
  p->kEQ[1]->setValue(20);
  p->knobs_ResetAll();
  EXPECT_EQ(p->kEQ[1]->Value(), 0);
  EXPECT_EQ(e.panOf[22], 0);
}

}  // namespace

namespace {

TEST_F(PlaylistTest, TrackerEndsAndSeeks) {
  // The knob's left edge runs from 2 to 143, so 141 pixels stand for 100 percent.
  EXPECT_EQ(ctlPlaylist::percentOfLeft(2), 0);
  EXPECT_EQ(ctlPlaylist::percentOfLeft(143), 100);
  songs({"a.mp3"});
  playFirst();
  // A click on the track right of the knob steps it 5 pixels and seeks there, playing on.
  p->pTrackerBG_MouseDown(1, 0, 100, 5);
  EXPECT_EQ(p->pTracker->x(), 7);
  // The knob goes from 2 to 7, and 5 of 141 pixels are 3.5 percent, cut to 3. The seek is wrapped
  // in two pause calls, the first holding the song and the second letting it go on.
  EXPECT_EQ(takeCalls(), (Calls{"pause 21 0", "seek 21 3", "pause 21 0"}));
  EXPECT_EQ(rd(p->cur().paused), 0);
  // A drag of a paused song ends with the song playing.
  p->Pause();
  takeCalls();
  p->pTracker_MouseDown(1, 0, 5, 5);
  // The drag of 70 pixels takes the knob from 7 to 77, and 75 of 141 pixels are 53 percent. An
  // audio song waits for the release before the seek is sent.
  p->pTracker_MouseMove(1, 0, 75, 5);
  EXPECT_EQ(takeCalls(), Calls{"show 21 53"}) << "an audio song only shows the place while dragged";
  p->pTracker_MouseUp(1, 0, 75, 5);
  EXPECT_EQ(takeCalls(), (Calls{"seek 21 53", "pause 21 0"}));
  EXPECT_EQ(rd(p->cur().paused), 0);
}

TEST_F(PlaylistTest, AClickOnTheTrackOfAPausedSongDoesNothing) {
  songs({"a.mp3"});
  playFirst();
  p->Pause();
  takeCalls();
  // A click on the track needs a playing song, unlike a drag of the knob, which also works from a
  // pause.
  p->pTrackerBG_MouseDown(1, 0, 100, 5);
  EXPECT_EQ(takeCalls(), Calls{});
}

}  // namespace

namespace {

TEST_F(PlaylistTest, AHungPreviewLineEndsOnlyThePreview) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  wr(p->preview().state, 2);
  p->Previewing = true;
  p->lineDead(24);
  EXPECT_EQ(takeCalls(), Calls{}) << "the hung line is not called";
  EXPECT_EQ(rd(p->preview().state), ctlPlaylist::kDead);
  EXPECT_FALSE(p->Previewing);
  EXPECT_EQ(rd(p->slot(0).state), 2) << "the player plays on";
  EXPECT_TRUE(p->tmrDisplay.isActive());
  // Stopping the preview by hand would normally call the line; the dead state in its record
  // prevents that.
  p->preStop();
  EXPECT_EQ(takeCalls(), Calls{}) << "nor later";
}

}  // namespace
