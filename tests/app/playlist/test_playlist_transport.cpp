// The transport's presses: the crossfader sides and the channel button, CUE against the preview
// muting option, duck, repeat and shuffle; a release outside a button; Ctrl on play.
#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Presses the playlist's buttons by index and checks its state, the side owners and the engine's
// call log. Crossfader, CUE, duck, repeat and shuffle act on the press alone, while play (button
// 0) acts on the release and needs a press before it. A shift of 2 stands for Ctrl. Tests that
// loop over several setups put the state back themselves on each pass.
void press(ctlPlaylist& p, int i, int shift = 0) { p.Btn_MouseDown(i, 1, shift, 1, 1); }

TEST_F(PlaylistTest, CrossfaderStates) {
  struct Row {
    // State 1 is the left side, 2 the right; button 23 switches between 3 and 0, and turns 1 or 2
    // into 3. Pressing the side already held gives 0. In the owner columns 3 is this playlist and
    // -1 nobody: from 2, button 19 clears both sides and leaves 3 on the left.
    int32_t from;
    int button;
    int32_t to;
    Calls calls;
    int32_t left, right;  // the side owners afterwards
  } rows[] = {
      {3, 19, 1, {"clearxf 1"}, 3, -1},
      {3, 20, 2, {"clearxf 2"}, -1, 3},
      {1, 19, 0, {"clearxf 1"}, -1, -1},
      {1, 20, 2, {"clearxf 1", "clearxf 2"}, -1, 3},
      {2, 19, 1, {"clearxf 2", "clearxf 1"}, 3, -1},
      {2, 20, 0, {"clearxf 2"}, -1, -1},
      {0, 19, 1, {"clearxf 1"}, 3, -1},
      {0, 23, 3, {}, -1, -1},
      {3, 23, 0, {}, -1, -1},
      {1, 23, 3, {"clearxf 1"}, -1, -1},
      {2, 23, 3, {"clearxf 2"}, -1, -1},
  };
  m::Options.ShowCrossfader = 1;
  start();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.from << " " << r.button);
    p->xfState_ = r.from;
    // The owners are shared globals, so they are set to agree with the state forced above.
    m::XFaderLeftLine = r.from == 1 ? 3 : -1;
    m::XFaderRightLine = r.from == 2 ? 3 : -1;
    e.calls.clear();
    press(*p, r.button);
    EXPECT_EQ(p->xfState_, r.to);
    EXPECT_EQ(e.calls, r.calls);
    if (r.button != 23) {
      EXPECT_EQ(m::XFaderLeftLine, r.left);
      EXPECT_EQ(m::XFaderRightLine, r.right);
    }
    if (r.to == 1) EXPECT_EQ(p->XFValue, 40);
    if (r.to == 2) EXPECT_EQ(p->XFValue, 60);
  }
}

TEST_F(PlaylistTest, CueAgainstPreviewMuting) {
  struct Row {
    int32_t mutes;
    bool playing;
    // Option 0 leaves the state at 3, 1 drops it to 0 on every CUE, and 2 drops it only while
    // nothing plays. The second press brings back 3 in each case.
    int32_t xfAfterOn, xfAfterOff;
  } rows[] = {
      {0, false, 3, 3}, {0, true, 3, 3}, {1, false, 0, 3}, {1, true, 0, 3}, {2, false, 0, 3}, {2, true, 3, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.mutes << " " << r.playing);
    e = FakeEngine{};
    m::Options.PreviewMutesMain = r.mutes;
    songs({"a.mp3"});
    if (r.playing)
      playFirst();
    else
      start();
    press(*p, 3);
    // Both slots carry the flag, not just the current one.
    EXPECT_EQ(rd(p->slot(0).cue), 1);
    EXPECT_EQ(rd(p->slot(1).cue), 1);
    EXPECT_EQ(p->cueOn, 1);
    EXPECT_EQ(p->xfState_, r.xfAfterOn);
    press(*p, 3);
    EXPECT_EQ(p->cueOn, 0);
    EXPECT_EQ(p->xfState_, r.xfAfterOff);
    p.reset();
  }
}

TEST_F(PlaylistTest, DuckRepeatAndShuffleToggle) {
  songs({"a.mp3", "b.mp3"});
  start();
  press(*p, 4);
  EXPECT_EQ(rd(p->slot(0).duck), 1);
  EXPECT_EQ(rd(p->slot(1).duck), 1);
  press(*p, 7);
  // Repeat starts out on, so one press turns it off and stores the 0.
  EXPECT_EQ(p->loopOn, 0);
  EXPECT_EQ(e.written["Playlist Loop"], 0);
  press(*p, 8);
  EXPECT_EQ(p->shuffleOn, 1);
  EXPECT_TRUE(e.shuffle);
  EXPECT_TRUE(p->btn[5]->isHidden()) << "no previous under shuffle";
}

TEST_F(PlaylistTest, AReleaseOutsideTheButtonDoesNothing) {
  songs({"a.mp3"});
  start();
  ready(21);
  e.calls.clear();
  press(*p, 0);
  // One pixel past the width is outside. This release also uses up the press, so the next case
  // presses again.
  p->btn_MouseUp(0, 1, 0, p->btn[0]->width() + 1, 1);
  EXPECT_EQ(e.calls, Calls{});
  press(*p, 0);
  p->btn_MouseUp(0, 1, 0, p->btn[0]->width(), p->btn[0]->height());
  EXPECT_EQ(e.calls, Calls{"pause 21 0"}) << "both edges are inside";
  e.calls.clear();
  p->btn_MouseUp(0, 1, 0, 1, 1);
  EXPECT_EQ(e.calls, Calls{}) << "no release without its press";
}

TEST_F(PlaylistTest, CtrlOnPlayFadesOut) {
  songs({"a.mp3", "b.mp3"});
  playFirst();
  tick(500, 300);
  takeCalls();
  press(*p, 0, 2);
  p->btn_MouseUp(0, 1, 2, 1, 1);
  // No "play 22" appears: the standby slot is closed and the song on 21 ends without a successor.
  EXPECT_EQ(takeCalls(), (Calls{"close 22", "endsong 21 0 0"}));
  EXPECT_EQ(rd(p->cur().fadeOutStop), 2);
}

}  // namespace
