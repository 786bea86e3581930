// The fader with the crossfader side, the pitch slider in its three modes and the position bar,
// on the real engine: what reaches the line's slot for each knob position, the snaps, wheel marks
// and double clicks, the label, and seeking by the bar and the marker.
#include "app/widgets/markedclick.h"
#include "tests/app/lines/linestest.h"

using namespace linestest;
using widgets::MarkedClickEvent;
using zel::app::rd;
using zel::app::wr;

namespace {

class DeckSliders : public LinesTest {};

}  // namespace

TEST_F(DeckSliders, FaderGainsBySideAndPosition) {
  ctlLine& d = decks->add();
  struct V {
    int top, volume;
  } volumes[] = {{299, 0}, {259, 50}, {219, 100}, {199, 150}, {181, 196}, {179, 200}, {150, 200}, {400, 0}};
  for (const V& v : volumes) {
    d.setFaderTop(v.top);
    EXPECT_EQ(d.SetVal(0), v.volume) << v.top;
    EXPECT_EQ(d.faderTop(), std::clamp(v.top, 179, 299));
  }
  struct G {
    int32_t xf, xfValue, top;
    float main, cue;
  } gains[] = {{3, 0, 219, 1.0f, 1.0f}, {1, 50, 219, 0.5f, 1.0f}, {2, 50, 259, 0.25f, 0.5f},
               {1, 0, 219, 1e-8f, 1.0f}, {0, 100, 219, 1e-8f, 1.0f}, {3, 0, 179, 2.0f, 2.0f}};
  for (const G& g : gains) {
    d.setXfState(g.xf);
    d.setFaderTop(g.top);
    d.SetXFValue(g.xfValue);
    EXPECT_FLOAT_EQ(slotOf(d).targetVolume.load(), g.main) << g.xf << " " << g.xfValue;
    EXPECT_FLOAT_EQ(slotOf(d).cueVolume.load(), g.cue);
    EXPECT_EQ(d.record().noSingerCredit, g.xf == 0 ? 1 : 0);
  }
  // ClearXF takes the line off its own side only, and sends the fader without the crossfader.
  d.setFaderTop(219);
  d.setXfState(1);
  d.SetXFValue(50);
  d.ClearXF(2);
  EXPECT_EQ(d.xfState(), 1);
  d.ClearXF(1);
  EXPECT_EQ(d.xfState(), 3);
  EXPECT_FLOAT_EQ(slotOf(d).targetVolume.load(), 1.0f);
  d.SetVolume(0);
  EXPECT_EQ(d.faderTop(), 219);
  d.SetVolume(100);
  EXPECT_EQ(d.faderTop(), 179);
  EXPECT_EQ(d.volume, 200);
}

TEST_F(DeckSliders, FaderDragSnapsWheelStepsAndDoubleClicks) {
  ctlLine& d = decks->add();
  struct S {
    int to, top;
  } drags[] = {{218, 219}, {219, 219}, {220, 219}, {217, 217}, {221, 221}, {100, 179}, {400, 299}};
  for (const S& s : drags) {
    d.setFaderTop(250);
    d.Slider_MouseDown(1, 0, 5, 10);
    d.Slider_MouseMove(1, 0, 5, 10 + s.to - 250);
    d.Slider_MouseUp(1, 0, 5, 10);
    EXPECT_EQ(d.faderTop(), s.top) << s.to;
  }
  EXPECT_FALSE(d.faderHeld);
  d.Slider_MouseMove(1, 0, 5, 60);  // not held: nothing
  EXPECT_EQ(d.faderTop(), 299);
  // The track centres the held knob on the pointer, without the snap.
  d.Slider_MouseDown(1, 0, 5, 10);
  d.iFaderBG_MouseMove(1, 0, 10, 40.5);
  EXPECT_EQ(d.faderTop(), 220);
  d.iFaderBG_MouseUp(1, 0, 10, 40);
  EXPECT_FALSE(d.faderHeld);
  // Wheel notches over the knob or the track; a real double click on the knob, not on the track.
  d.setFaderTop(230);
  ASSERT_TRUE(widgets::sendMarkedClick(d.Slider, QPoint(5, 5), MarkedClickEvent::kWheelForward));
  EXPECT_EQ(d.faderTop(), 227);
  ASSERT_TRUE(widgets::sendMarkedClick(d.iFaderBG, QPoint(5, 100), MarkedClickEvent::kWheelBack));
  EXPECT_EQ(d.faderTop(), 230);
  d.iFaderBG_DblClick(0);
  EXPECT_EQ(d.faderTop(), 230);
  ASSERT_TRUE(widgets::sendMarkedClick(d.Slider, QPoint(5, 5), MarkedClickEvent::kProgramClick));
  EXPECT_EQ(d.faderTop(), 230);
  d.Slider_DblClick(0);
  EXPECT_EQ(d.faderTop(), 219);
  // A press while a menu is open does nothing more.
  m::MenuOpen = 1;
  d.Slider_MouseDown(1, 0, 5, 10);
  EXPECT_FALSE(d.faderHeld);
  m::MenuOpen = 0;
}

TEST_F(DeckSliders, PitchByRangeKeyGridAndLabel) {
  ctlLine& d = decks->add();
  struct P {
    int32_t range, mode, top;
    int32_t sent;
    const char* label;
    const char* colour;
  } rows[] = {
      {0, 0, 240, 1080, "Spd: 108%", "#FF8000"}, {0, 1, 310, 920, "Tmp: 92%", "#00FFFF"},
      {0, 0, 275, 1000, "Spd: 100%", "#FFC080"}, {1, 1, 240, 1160, "Tmp: 116%", "#00FFFF"},
      {1, 1, 258, 1078, "Tmp: 107%", "#00FFFF"}, {1, 1, 310, 840, "Tmp: 84%", "#00FFFF"},
      {1, 1, 275, 1000, "Tmp: 100%", "#A0FFFF"}, {3, 0, 240, 2000, "Spd: 200%", "#FF8000"},
      {3, 0, 310, 0, "Spd: 0%", "#FF8000"},
  };
  for (const P& p : rows) {
    m::Options.PitchRange = p.range;
    wr(d.record().processingMode, p.mode);
    d.setPitchTop(p.top);
    EXPECT_EQ(d.SetPVal(), p.sent) << p.range << " " << p.top;
    EXPECT_EQ(slotOf(d).targetPitch.load(), p.sent);
    EXPECT_EQ(slotOf(d).processingMode.load(), p.mode);
    EXPECT_EQ(d.lKey->text().toStdString(), p.label);
    EXPECT_NE(d.lKey->styleSheet().indexOf(QString::fromLatin1(p.colour)), -1) << p.label;
  }
  // Key mode: the knob goes onto the grid, towards neutral.
  struct K {
    int top, snapped;
    int32_t key;
    const char* label;
  } keys[] = {{262, 263, 2, "Key: +2"}, {290, 287, -2, "Key: -2"}, {275, 275, 0, "Key: 0"}, {239, 239, 6, "Key: +6"}};
  d.mnuPadj3_Click();
  for (const K& k : keys) {
    d.setPitchTop(k.top);
    EXPECT_EQ(d.SetPVal(), 0);
    EXPECT_EQ(d.pitchTop(), k.snapped);
    EXPECT_EQ(d.record().keyShift, k.key);
    EXPECT_EQ(slotOf(d).targetPitch.load(), 1000);
    EXPECT_EQ(d.lKey->text().toStdString(), k.label);
  }
  EXPECT_TRUE(d.mnuPadj3->isChecked());
  // A wheel notch at +6 (a singer's key, above the user's reach) comes down to +5; at +5 it stays.
  d.iPitchBG_DblClick(MarkedClickEvent::kWheelForward);
  EXPECT_EQ(d.pitchTop(), 245);
  EXPECT_EQ(d.lKey->text().toStdString(), "Key: +5");
  d.iPitchBG_DblClick(MarkedClickEvent::kWheelForward);
  EXPECT_EQ(d.pitchTop(), 245);
  d.setPitchTop(275);
  d.SetPVal();
  ASSERT_TRUE(widgets::sendMarkedClick(d.pSlider, QPoint(3, 3), MarkedClickEvent::kWheelForward));
  EXPECT_EQ(d.lKey->text().toStdString(), "Key: +1");
  // A drag of 10 pixels moves by a semitone; a real double click returns to 0.
  d.pSlider_MouseDown(1, 0, 5, 10);
  d.pSlider_MouseMove(1, 0, 5, 20);
  EXPECT_EQ(d.pitchTop(), 275);
  d.pSlider_MouseMove(1, 0, 5, 20);
  EXPECT_EQ(d.pitchTop(), 281);
  d.pSlider_MouseUp(1, 0, 5, 20);
  d.pSlider_DblClick(0);
  EXPECT_EQ(d.lKey->text().toStdString(), "Key: 0");

  // Speed and tempo: the drag snaps to neutral at 274..276; the wheel steps 2 pixels.
  m::Options.PitchRange = 1;
  d.mnuPadj1_Click();
  struct D {
    int to, top;
  } drags[] = {{274, 275}, {276, 275}, {273, 273}, {277, 277}, {200, 240}, {350, 310}};
  for (const D& s : drags) {
    d.setPitchTop(290);
    d.pSlider_MouseDown(1, 0, 5, 10);
    d.pSlider_MouseMove(1, 0, 5, 10 + s.to - 290);
    d.pSlider_MouseUp(1, 0, 5, 10);
    EXPECT_EQ(d.pitchTop(), s.top) << s.to;
  }
  d.setPitchTop(275);
  d.iPitchBG_DblClick(MarkedClickEvent::kWheelBack);
  EXPECT_EQ(d.pitchTop(), 277);

  // A change of mode goes back to neutral; SetPitch places the knob by the range.
  d.setPitchTop(256);
  d.SetPVal();
  d.mnuPadj2_Click();
  EXPECT_EQ(d.pitch, 1000);
  EXPECT_EQ(d.pitchTop(), 275);
  EXPECT_EQ(d.lKey->text().toStdString(), "Tmp: 100%");
  EXPECT_TRUE(d.mnuPadj2->isChecked());
  EXPECT_FALSE(d.mnuPadj1->isChecked());
  m::Options.PitchRange = 0;
  d.SetPitch(1040);
  EXPECT_EQ(d.pitchTop(), 258);
  EXPECT_EQ(d.pitch, 1039);
  d.pitch = 1040;
  d.Update();
  EXPECT_EQ(d.pitchTop(), 258);
  d.SetPSlider(50);
  EXPECT_EQ(d.pitchTop(), 275);
  // "Slowly Creep to Zero" starts the creep only off neutral; a press on the knob stops it.
  d.mnuZero_Click();
  EXPECT_EQ(d.CrawlToZero, 0);
  d.setPitchTop(270);
  d.mnuZero_Click();
  EXPECT_EQ(d.CrawlToZero, 1);
  d.pSlider_MouseDown(2, 0, 1, 1);
  EXPECT_EQ(d.CrawlToZero, 0);
}

TEST_F(DeckSliders, TheMarkerAndThePositionBar) {
  struct C {
    int left;
    int32_t percent;
  } conversions[] = {{2, 0}, {72, 49}, {143, 100}, {82, 56}};
  for (const C& c : conversions) EXPECT_EQ(ctlLine::percentOfLeft(c.left), c.percent) << c.left;
  EXPECT_EQ(ctlLine::leftOfPercent(0), 2);
  EXPECT_EQ(ctlLine::leftOfPercent(50), 72);
  EXPECT_EQ(ctlLine::leftOfPercent(99), 141);

  ctlLine& d = decks->add();
  ASSERT_TRUE(load(d, writeMp3(dir.file("long.mp3"), 20.0)));
  // Only a playing, not paused line: a click on a stopped or paused line does nothing.
  d.pTrackerBG_MouseDown(1, 0, 100, 10);
  EXPECT_EQ(d.trackerLeft(), 2);
  d.Pause();
  ASSERT_TRUE(waitUntil([&] { return slotOf(d).played.load() > 0; }));
  d.pTrackerBG_MouseDown(2, 0, 100, 10);  // right button
  EXPECT_EQ(d.trackerLeft(), 2);
  // A click right of the marker steps it 5 pixels and seeks there; the line plays on.
  d.pTrackerBG_MouseDown(1, 0, 100, 10);
  EXPECT_EQ(d.trackerLeft(), 7);
  EXPECT_EQ(rd(d.record().percent), 3);
  EXPECT_EQ(rd(d.record().paused), 0);
  EXPECT_TRUE(d.pTrackerBG->isEnabled());
  EXPECT_TRUE(d.tmrDisplay.isActive());
  d.setTrackerLeft(4);
  d.pTrackerBG_MouseDown(1, 0, 1, 10);
  EXPECT_EQ(d.trackerLeft(), 2);
  ASSERT_TRUE(settle(d));
  d.setTrackerLeft(140);
  d.pTrackerBG_MouseDown(1, 0, 150, 10);
  EXPECT_EQ(d.trackerLeft(), 143);
  EXPECT_EQ(rd(d.record().percent), 99);
  ASSERT_TRUE(settle(d));

  // Dragging the marker of a playing line pauses it, shows the time at the marker, and plays on
  // from there on release.
  d.setTrackerLeft(2);
  d.pTracker_MouseDown(1, 0, 5, 5);
  EXPECT_EQ(d.trackerDragMode, 2);
  EXPECT_EQ(rd(d.record().paused), 1);
  d.pTracker_MouseMove(1, 0, 85, 5);
  EXPECT_EQ(d.trackerLeft(), 82);
  EXPECT_EQ(rd(d.record().percent), 56);
  EXPECT_TRUE(d.tmrScrub.isActive());
  d.tmrScrub_Timer();  // an audio line is sought only on release
  d.pTracker_MouseMove(1, 0, 500, 5);
  EXPECT_EQ(d.trackerLeft(), 143);
  d.pTracker_MouseMove(1, 0, -500, 5);
  EXPECT_EQ(d.trackerLeft(), 2);
  d.pTracker_MouseMove(1, 0, 85, 5);
  d.pTracker_MouseUp(1, 0, 85, 5);
  EXPECT_EQ(d.trackerDragMode, 0);
  EXPECT_FALSE(d.tmrScrub.isActive());
  EXPECT_EQ(rd(d.record().paused), 0);
  EXPECT_EQ(state(d), 2);
  ASSERT_TRUE(settle(d));
  EXPECT_GE(slotOf(d).played.load(), static_cast<int32_t>(0.55 * 20 * kRate));
  // A marker grabbed while paused leaves the line paused.
  d.Pause();
  ASSERT_EQ(rd(d.record().paused), 1);
  d.pTracker_MouseDown(1, 0, 5, 5);
  EXPECT_EQ(d.trackerDragMode, 1);
  d.pTracker_MouseMove(1, 0, 10, 5);
  d.pTracker_MouseUp(1, 0, 10, 5);
  EXPECT_EQ(rd(d.record().paused), 1);
}
