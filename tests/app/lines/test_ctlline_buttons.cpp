// The deck's buttons on the real engine: play, pause, stop and fade with the looks UpdateButtons
// gives them; a press dragged off a button; the quick preview; the cue button's muting; the
// crossfader sides and on/off; the trigger picture; the TV button; the keys and the number box.
#include "app/widgets/markedclick.h"
#include "tests/app/lines/linestest.h"

using namespace linestest;
using zel::app::rd;
using zel::app::wr;

namespace {

class DeckButtons : public LinesTest {
 protected:
  // A left click on a button, pressed and released inside it, with these modifiers (2 Ctrl).
  void click(ctlLine& d, int index, int shift = 0) {
    d.Btn_MouseDown(index, 1, shift, 5, 5);
    d.Btn_MouseUp(index, 1, shift, 5, 5);
  }
  bool shown(ctlLine& d, int index) { return !d.btn[static_cast<size_t>(index)]->isHidden(); }
};

}  // namespace

TEST_F(DeckButtons, PlayPauseStopAndFadeWithTheLooksTheyGive) {
  ctlLine& d = decks->add();
  EXPECT_FALSE(shown(d, 0));
  EXPECT_TRUE(shown(d, 2));
  EXPECT_EQ(d.btn[24]->look(), 1);
  EXPECT_TRUE(d.btn[22]->isHidden());
  const std::string song = writeMp3G(dir.path(), "Song", 3.0);
  ASSERT_TRUE(load(d, song));
  EXPECT_TRUE(shown(d, 0));
  EXPECT_FALSE(shown(d, 1));
  EXPECT_EQ(d.btn[24]->look(), 2);
  EXPECT_TRUE(shown(d, 22));
  EXPECT_TRUE(d.pTracker->isHidden());

  // A press dragged off the play button and released outside starts nothing.
  d.Btn_MouseDown(0, 1, 0, 5, 5);
  EXPECT_EQ(d.btn[0]->look(), 2);
  EXPECT_EQ(d.pressMark[0], QStringLiteral("1"));
  d.Btn_MouseMove(0, 1, 0, 60, 5);
  EXPECT_EQ(d.btn[0]->look(), 1);
  d.Btn_MouseMove(0, 1, 0, 38, 34);  // the edge counts as inside
  EXPECT_EQ(d.btn[0]->look(), 2);
  d.Btn_MouseUp(0, 1, 0, 60, 5);
  EXPECT_EQ(d.btn[0]->look(), 1);
  EXPECT_TRUE(d.pressMark[0].isEmpty());
  EXPECT_EQ(state(d), 1);

  click(d, 0);
  EXPECT_EQ(state(d), 2);
  EXPECT_TRUE(shown(d, 1));
  EXPECT_FALSE(shown(d, 2));
  EXPECT_FALSE(d.pTracker->isHidden());
  EXPECT_EQ(decks->lastPlaying, 0) << "a karaoke song started on the main output";
  click(d, 0);  // pauses
  EXPECT_EQ(rd(d.record().paused), 1);
  d.Pause();  // resumes
  EXPECT_EQ(rd(d.record().paused), 0);
  click(d, 1);
  EXPECT_EQ(state(d), 1);
  EXPECT_TRUE(d.pTracker->isHidden());
  ASSERT_TRUE(settle(d));
  EXPECT_EQ(rd(d.record().fadeOutStop), 0);
  d.DoStop();  // the stop button is hidden: nothing
  d.StopPlayback();
  EXPECT_EQ(state(d), 1);

  // Ctrl+stop fades out and stops; the deck is then not shown as finished.
  d.Pause();
  ASSERT_EQ(state(d), 2);
  waitUntil([] { return false; }, 300);
  click(d, 1, 2);
  EXPECT_EQ(rd(d.record().fadeOutStop), 2);
  EXPECT_EQ(d.fadingOut, 1);
  // The engine ends the line when the fade has run; the display tick then stops it.
  EXPECT_TRUE(waitUntil([&] { return rd(d.record().stopRequest) == 1; }, 8000));
}

TEST_F(DeckButtons, TheQuickPreviewAndItsRefusals) {
  ctlLine& a = decks->add();
  ctlLine& b = decks->add();
  const std::string audio = writeMp3(dir.file("a.mp3"), 3.0), karaoke = writeMp3G(dir.path(), "K", 3.0);
  // Plain audio without a preview device: nothing.
  ASSERT_TRUE(load(a, audio));
  click(a, 0, 2);
  EXPECT_FALSE(a.Previewing);
  EXPECT_EQ(state(a), 1);
  EXPECT_TRUE(a.btn[3]->isHidden()) << "nothing to preview it on";
  // Karaoke, without CD+G on the TV: nothing either.
  ASSERT_TRUE(load(a, karaoke));
  EXPECT_TRUE(a.btn[3]->isHidden());
  // With it: it plays on the preview output only, its marks kept.
  decks->showCdgOnTv(true);
  ASSERT_TRUE(load(a, karaoke));
  EXPECT_FALSE(a.btn[3]->isHidden());
  a.setXfState(1);
  wr(a.record().cue, 0);
  click(a, 0, 2);
  EXPECT_TRUE(a.Previewing);
  EXPECT_EQ(a.xfState(), 0);
  EXPECT_EQ(a.record().cue, 1);
  EXPECT_EQ(a.savedXfState, 1);
  EXPECT_EQ(state(a), 2);
  EXPECT_EQ(slotOf(a).cue.load(), 1);
  EXPECT_FLOAT_EQ(slotOf(a).targetVolume.load(), 1e-8f) << "off the main output";
  // A preview on another deck ends this one.
  ASSERT_TRUE(load(b, karaoke));
  settle(a);
  click(b, 0, 2);
  EXPECT_TRUE(b.Previewing);
  EXPECT_FALSE(a.Previewing);
  EXPECT_EQ(a.xfState(), 1);
  EXPECT_EQ(a.record().cue, 0);
  EXPECT_EQ(state(a), 1);
  // Ctrl+click again ends it; play without Ctrl gives the marks back and pauses the line.
  click(b, 0, 2);
  EXPECT_FALSE(b.Previewing);
  EXPECT_EQ(b.xfState(), 3);
  ASSERT_TRUE(settle(b));
  click(b, 0, 2);
  ASSERT_TRUE(b.Previewing);
  click(b, 0);
  EXPECT_FALSE(b.Previewing);
  EXPECT_EQ(b.xfState(), 3);
  EXPECT_EQ(rd(b.record().paused), 1);
  // A line playing on the main output is not previewed.
  b.Pause();
  click(b, 0, 2);
  EXPECT_FALSE(b.Previewing);
  EXPECT_EQ(rd(b.record().paused), 0);
}

TEST_F(DeckButtons, TheCueButtonMutesTheMainOutputByTheOption) {
  ctlLine& d = decks->add();
  ASSERT_TRUE(load(d, writeMp3G(dir.path(), "K", 3.0)));
  struct Case {
    int32_t mode;
    int play;  // 0 stopped, 1 playing, 2 paused
    int32_t xfWithCue;
  } cases[] = {{0, 0, 3}, {0, 1, 3}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 3}, {2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.play));
    d.DoStop();
    ASSERT_TRUE(settle(d));
    wr(d.record().cue, 0);
    d.setXfState(3);
    if (c.play >= 1) d.Pause();
    if (c.play == 2) d.Pause();
    m::Options.PreviewMutesMain = c.mode;
    d.Btn_MouseDown(3, 1, 0, 5, 5);
    EXPECT_EQ(d.record().cue, 1);
    EXPECT_EQ(d.btn[3]->look(), 2);
    EXPECT_EQ(d.xfState(), c.xfWithCue);
    EXPECT_EQ(slotOf(d).cue.load(), 1);
    d.Btn_MouseDown(3, 1, 0, 5, 5);
    EXPECT_EQ(d.record().cue, 0);
    EXPECT_EQ(d.xfState(), 3) << "cue off gives the main output back";
  }
}

TEST_F(DeckButtons, CrossfaderSidesAndMainOutput) {
  ctlLine& d = decks->add();
  ctlLine& other = decks->add();
  decks->left = 40;
  decks->right = 70;
  // From each state: on/off (23), A (19), B (20).
  const int32_t table[4][3] = {{3, 1, 2}, {3, 0, 2}, {3, 1, 0}, {0, 1, 2}};
  for (int32_t from = 0; from < 4; ++from)
    for (int b = 0; b < 3; ++b) {
      d.setXfState(from);
      d.Btn_MouseDown(b == 0 ? 23 : b == 1 ? 19 : 20, 1, 0, 1, 1);
      EXPECT_EQ(d.xfState(), table[from][b]) << from << " " << b;
      EXPECT_EQ(d.savedXfState, table[from][b]);
    }
  // Taking side A takes it from the deck that had it.
  other.setXfState(1);
  d.setXfState(3);
  d.Btn_MouseDown(19, 1, 0, 1, 1);
  EXPECT_EQ(other.xfState(), 3);
  EXPECT_EQ(d.XFValue, 40);
  EXPECT_EQ(m::XFaderLeftLine, 0);
  EXPECT_EQ(d.btn[19]->look(), 2);
  EXPECT_EQ(d.btn[23]->pictureName(), QStringLiteral("punch0"));
  // Off the main output: muted, the red picture; the trigger button goes at the next refresh.
  ASSERT_TRUE(load(d, writeMp3(dir.file("a.mp3"), 2.0)));
  d.setXfState(3);
  d.UpdateButtons();
  ASSERT_FALSE(d.btn[22]->isHidden());
  d.Btn_MouseDown(23, 1, 0, 1, 1);
  EXPECT_EQ(d.xfState(), 0);
  EXPECT_EQ(d.record().noSingerCredit, 1);
  EXPECT_EQ(d.btn[23]->pictureName(), QStringLiteral("punch2"));
  EXPECT_FALSE(d.btn[22]->isHidden());
  d.UpdateButtons();
  EXPECT_TRUE(d.btn[22]->isHidden());
  // With the crossfader hidden a deck on a side shows as on.
  m::Options.ShowCrossfader = 0;
  d.setXfState(2);
  d.UpdateButtons();
  EXPECT_EQ(d.xfState(), 3);
  EXPECT_TRUE(d.btn[19]->isHidden());
  EXPECT_EQ(d.btn[23]->pictureName(), QStringLiteral("punch1"));
}

TEST_F(DeckButtons, TheKnobsLeaveTheCrossfaderAndOutputButtonsUncovered) {
  ctlLine& d = decks->add();
  std::vector<QWidget*> knobs{d.ctlKnob1};
  for (QWidget* k : d.kEQ) knobs.push_back(k);
  for (QWidget* k : knobs)
    for (int b : {19, 20, 23}) {
      ASSERT_NE(d.btn[static_cast<size_t>(b)], nullptr);
      EXPECT_FALSE(k->geometry().intersects(d.btn[static_cast<size_t>(b)]->geometry()))
          << k->objectName().toStdString() << " over btn " << b;
    }
  for (size_t i = 0; i < knobs.size(); ++i)
    for (size_t j = i + 1; j < knobs.size(); ++j)
      EXPECT_FALSE(knobs[i]->geometry().intersects(knobs[j]->geometry()))
          << knobs[i]->objectName().toStdString() << " over " << knobs[j]->objectName().toStdString();
}

TEST_F(DeckButtons, TheTriggerPictureAndTheNextDeck) {
  ctlLine& a = decks->add();
  ctlLine& b = decks->add();
  const std::string song = writeMp3(dir.file("a.mp3"), 2.0);
  ASSERT_TRUE(load(a, song));
  struct Case {
    int32_t mode, skips;
    bool nextLoaded, nextFinished;
    const char* picture;
    int32_t blocked;
  } cases[] = {
      {0, 0, true, false, "trigger0", 1},  {1, 0, false, false, "trigger0", 1}, {1, 0, true, false, "trigger1", 0},
      {1, 0, true, true, "trigger0", 1},   {1, 1, false, false, "trigger1", 0}, {2, 0, false, false, "trigger2", 0},
      {4, 0, false, false, "trigger4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    if (c.nextLoaded && b.FileName().isEmpty()) {
      ASSERT_TRUE(load(b, song));
    }
    if (!c.nextLoaded && !b.FileName().isEmpty()) b.mnuClear_Click();
    wr(b.record().finished, c.nextFinished ? 1 : 0);
    m::Options.TriggerSkipsEmpty = c.skips;
    wr(a.record().fadeTail, c.mode);
    a.UpdateButtons();
    EXPECT_EQ(a.btn[22]->pictureName().toStdString(), c.picture);
    EXPECT_EQ(a.record().triggerBlocked, c.blocked);
    EXPECT_EQ(a.mnuTrigMode[1]->text().toStdString(),
              c.skips ? "Trigger Next Available Line" : "Trigger Next Line Only");
  }
  // A fired trigger leaves picture and flag alone.
  wr(a.record().fadeTail, -1);
  a.UpdateButtons();
  EXPECT_EQ(a.btn[22]->pictureName(), QStringLiteral("trigger4"));
  // The last deck's next deck is the first.
  EXPECT_EQ(b.NextLineIndex(), 0);
  EXPECT_EQ(a.PreviousLineIndex(), 1);
}

TEST_F(DeckButtons, TheTvButtonFollowsTheScreen) {
  ctlLine& d = decks->add();
  int32_t onTv = 0, album = -1;
  zel::app::deckSeams().zelAmIOnTV = [&](LineRecord*) { return onTv; };
  zel::app::deckSeams().zelSetPlayingAlbum = [&](LineRecord*, int32_t show) { return album = show, 0; };
  ASSERT_TRUE(load(d, writeMp3G(dir.path(), "K", 3.0)));
  EXPECT_EQ(d.tvBtn->pictureName(), QStringLiteral("tv2"));
  // Stopped: the button only toggles audio-only, kept with the song.
  d.tvBtn_MouseDown(1, 0, 1, 1);
  EXPECT_EQ(d.record().audioOnly, 1);
  EXPECT_EQ(d.tvBtn->pictureName(), QStringLiteral("tv4"));
  d.tvBtn_MouseDown(1, 0, 1, 1);
  EXPECT_EQ(d.record().audioOnly, 0);
  // Playing on the screen: it takes the line off the screen.
  d.Pause();
  onTv = 1;
  d.UpdateTvButton();
  EXPECT_EQ(d.tvBtn->pictureName(), QStringLiteral("tv3"));
  d.tvBtn_MouseDown(1, 0, 1, 1);
  EXPECT_EQ(d.record().audioOnly, 1);
  // Muting a line that is on the screen takes its album and video off and keeps it off.
  d.record().audioOnly = 0;
  d.setXfState(0);
  d.SetVal(0);
  EXPECT_EQ(d.record().audioOnly, 1);
  EXPECT_EQ(album, 0);
}

TEST_F(DeckButtons, KeysAndTheNumberBox) {
  ctlLine& d = decks->add();
  decks->add();
  struct K {
    int key;
    Qt::KeyboardModifiers mods;
    int faderFrom, faderTo;
  } fader[] = {{Qt::Key_Up, Qt::NoModifier, 219, 215},   {Qt::Key_Up, Qt::ShiftModifier, 219, 218},
               {Qt::Key_Down, Qt::NoModifier, 219, 223}, {Qt::Key_Down, Qt::ShiftModifier, 299, 299},
               {Qt::Key_Up, Qt::ControlModifier, 219, 219}, {Qt::Key_Up, Qt::NoModifier, 181, 179}};
  for (const K& k : fader) {
    d.setFaderTop(k.faderFrom);
    EXPECT_TRUE(d.KeyDown(k.key, k.mods));
    EXPECT_EQ(d.faderTop(), k.faderTo) << k.key << " " << k.mods;
  }
  EXPECT_EQ(d.volume, 200);
  struct P {
    int key;
    Qt::KeyboardModifiers mods;
    int from, to;
  } pitch[] = {{Qt::Key_Plus, Qt::KeypadModifier, 243, 240}, {Qt::Key_Minus, Qt::KeypadModifier, 306, 310},
               {Qt::Key_Equal, Qt::NoModifier, 275, 269},    {Qt::Key_Minus, Qt::NoModifier, 275, 281}};
  for (const P& p : pitch) {
    d.setPitchTop(p.from);
    EXPECT_TRUE(d.KeyDown(p.key, p.mods));
    EXPECT_EQ(d.pitchTop(), p.to);
  }
  d.KeyDown(Qt::Key_Left, Qt::NoModifier);
  d.KeyDown(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(decks->log, (std::vector<std::string>{"ChangeFocus 0 -1", "ChangeFocus 0 1"}));
  EXPECT_FALSE(d.KeyDown(Qt::Key_1, Qt::ControlModifier)) << "the main window's";

  // The number box's double click restores a finished line, but not the program's click.
  ASSERT_TRUE(load(d, writeMp3(dir.file("a.mp3"), 2.0)));
  wr(d.record().finished, 1);
  wr(d.record().fadeTail, 0);
  d.UpdateButtons();
  EXPECT_FALSE(d.lblFinished->isHidden());
  EXPECT_TRUE(widgets::sendMarkedClick(d.imgLNum, QPoint(3, 3), widgets::MarkedClickEvent::kProgramClick));
  EXPECT_EQ(d.record().finished, 1);
  d.imgLNum_DblClick(0);
  EXPECT_EQ(d.record().finished, 0);
  EXPECT_EQ(d.record().fadeTail, m::Options.DefaultTriggerMode);
  EXPECT_TRUE(d.lblFinished->isHidden());
}
