// Where the deck's buttons, sliders and position bar sit, and the pictures they show.
#include "app/lines/ctlline.h"
#include "app/lines/linepictures.h"
#include "app/lines/lineseams.h"

namespace zel::app {

namespace {

// One row of the button table. The index is the button's slot in btn and the number passed to the
// mouse handlers; picture is null for a button whose pictures are not an on and off pair.
struct ButtonPlace {
  int index;
  const char* picture;  // "<picture>_off" and "<picture>_on"
  const char* accessible;
  QRect at;
};

// The index is a slot, not a position in the table: slots 5 to 18 and 21 get no button here, so
// code that walks btn must allow for gaps. Stop and open share one rectangle, so only one of the
// two can be in view at a time.
constexpr ButtonPlace kButtons[] = {
    {0, "play", "Play or pause", {2, 140, 38, 34}},
    {1, "stop", "Stop", {42, 140, 38, 34}},
    {2, "open", "Open a file", {42, 140, 38, 34}},
    {3, "cue", "Preview on the headphones", {82, 140, 26, 16}},
    {4, "pad", "Soft pad", {82, 158, 26, 16}},
    {19, "sidea", "Crossfader side A", {46, 292, 27, 16}},
    {20, "sideb", "Crossfader side B", {75, 292, 27, 16}},
    {22, nullptr, "End of track trigger", {138, 158, 24, 16}},
    {23, nullptr, "Main output on or off", {46, 311, 56, 18}},
    {24, "settings", "Deck settings", {138, 140, 24, 16}},
};

}  // namespace

// Makes a part for each table row, loads its pictures and ties its mouse events to the shared Btn
// handlers, then adds the two parts that have handlers of their own. It has to run before anything
// that touches btn, tvBtn or mpx, such as UpdateButtons.
void ctlLine::buildButtons() {
  for (const ButtonPlace& p : kButtons) {
    const size_t i = static_cast<size_t>(p.index);
    auto* b = new DeckPart(this, QStringLiteral("btn_%1").arg(p.index), QString::fromLatin1(p.accessible));
    b->setGeometry(p.at);
    // Buttons 22 and 23 skip this and get their first picture after the loop, from the trigger and
    // punch sets.
    if (p.picture) {
      btnOffName[i] = QString::fromLatin1(p.picture) + QStringLiteral("_off");
      btnOnName[i] = QString::fromLatin1(p.picture) + QStringLiteral("_on");
      btnOff[i] = deckPicture(btnOffName[i]);
      btnOn[i] = deckPicture(btnOnName[i]);
      b->setPicture(btnOff[i], btnOffName[i]);
    }
    // The handlers run long after the loop has ended, so they hold their own copy of the index.
    const int index = p.index;
    b->mouse.down = [this, index](int button, int shift, double x, double y) { Btn_MouseDown(index, button, shift, x, y); };
    b->mouse.move = [this, index](int button, int shift, double x, double y) { Btn_MouseMove(index, button, shift, x, y); };
    b->mouse.up = [this, index](int button, int shift, double x, double y) { Btn_MouseUp(index, button, shift, x, y); };
    btn[i] = b;
  }
  btn[1]->setToolTip(QStringLiteral("Control+Click to Fade Out and Stop"));
  // Trigger pictures are numbered 0 to 4 and punch pictures 0 to 2, each stored under its own
  // number.
  for (int i = 0; i < 5; ++i) bTrigger[static_cast<size_t>(i)] = deckPicture(QStringLiteral("trigger%1").arg(i));
  for (int i = 0; i < 3; ++i) bPunch[static_cast<size_t>(i)] = deckPicture(QStringLiteral("punch%1").arg(i));
  // These two sets count from 1, so picture number and slot agree and slot 0 is left without a
  // picture.
  for (int i = 1; i <= 4; ++i) {
    mpxPicture[static_cast<size_t>(i)] = deckPicture(QStringLiteral("mpx%1").arg(i));
    tvPicture[static_cast<size_t>(i)] = deckPicture(QStringLiteral("tv%1").arg(i));
  }
  // Must follow the loading loops, since it shows pictures out of the arrays they fill. Both
  // buttons start on number 1 of their set.
  btn[22]->setPicture(bTrigger[1], QStringLiteral("trigger1"));
  btn[23]->setPicture(bPunch[1], QStringLiteral("punch1"));

  tvBtn = new DeckPart(this, QStringLiteral("tvBtn_0"), QStringLiteral("Karaoke screen"));
  tvBtn->setGeometry(110, 140, 26, 16);
  tvBtn->setPicture(tvPicture[1], QStringLiteral("tv1"));
  tvBtn->mouse.down = [this](int button, int shift, double x, double y) { tvBtn_MouseDown(button, shift, x, y); };
  mpx = new DeckPart(this, QStringLiteral("mpx_0"), QStringLiteral("Channel mode"));
  mpx->setGeometry(110, 158, 26, 16);
  mpx->setPicture(mpxPicture[1], QStringLiteral("mpx1"));
  // The press is handed to a hook that is looked up at each click, so one installed after the deck
  // was built still works, and with no hook the click does nothing. The last argument is 1 for a
  // press and 0 for the release.
  mpx->mouse.down = [this](int button, int, double, double) {
    if (auto& f = deckSeams().mpxMouse) f(*this, button, 1);
  };
  mpx->mouse.up = [this](int button, int, double, double) {
    if (auto& f = deckSeams().mpxMouse) f(*this, button, 0);
  };
}

// Builds position bar, volume fader and pitch slider, each as a track with a knob. The track is
// made before its knob because Qt stacks later siblings above earlier ones; the other way round
// the track would cover the knob and take its clicks.
void ctlLine::buildSliders() {
  pTrackerBG = new DeckPart(this, QStringLiteral("pTrackerBG"), QStringLiteral("Deck position"));
  pTrackerBG->setGeometry(2, 110, 160, 27);
  pTrackerBG->setPicture(deckPicture(QStringLiteral("tracker_track")), QStringLiteral("tracker_track"));
  pTrackerBG->mouse.down = [this](int b, int s, double x, double y) { pTrackerBG_MouseDown(b, s, x, y); };
  pTracker = new DeckPart(this, QStringLiteral("pTracker"), QStringLiteral("Deck position marker"));
  pTracker->setGeometry(kTrackerLeft, 111, 19, 25);
  pTracker->setPicture(deckPicture(QStringLiteral("tracker")), QStringLiteral("tracker"));
  pTracker->mouse.down = [this](int b, int s, double x, double y) { pTracker_MouseDown(b, s, x, y); };
  pTracker->mouse.move = [this](int b, int s, double x, double y) { pTracker_MouseMove(b, s, x, y); };
  pTracker->mouse.up = [this](int b, int s, double x, double y) { pTracker_MouseUp(b, s, x, y); };
  // The position bar starts out of sight, unlike the fader and the pitch slider.
  pTracker->hide();
  pTrackerBG->hide();

  iFaderBG = new DeckPart(this, QStringLiteral("iFaderBG"), QStringLiteral("Deck volume track"));
  iFaderBG->setGeometry(4, 196, 37, 121);
  iFaderBG->setPicture(deckPicture(QStringLiteral("fader_track")), QStringLiteral("fader_track"));
  iFaderBG->mouse.down = [this](int b, int s, double x, double y) { iFaderBG_MouseDown(b, s, x, y); };
  iFaderBG->mouse.move = [this](int b, int s, double x, double y) { iFaderBG_MouseMove(b, s, x, y); };
  iFaderBG->mouse.up = [this](int b, int s, double x, double y) { iFaderBG_MouseUp(b, s, x, y); };
  iFaderBG->mouse.dblClick = [this](int mark) { iFaderBG_DblClick(mark); };
  Slider = new DeckPart(this, QStringLiteral("Slider"), QStringLiteral("Deck volume"));
  // The knob is centred on its track: the track is 37 wide from x 4 and the knob 27 wide, which
  // leaves 5 on each side and gives x 9. Its height on the track is the volume setting, starting
  // at unity.
  Slider->setGeometry(9, kFaderUnity, 27, 33);
  Slider->setPicture(deckPicture(QStringLiteral("fader_knob")), QStringLiteral("fader_knob"));
  Slider->mouse.down = [this](int b, int s, double x, double y) { Slider_MouseDown(b, s, x, y); };
  Slider->mouse.move = [this](int b, int s, double x, double y) { Slider_MouseMove(b, s, x, y); };
  Slider->mouse.up = [this](int b, int s, double x, double y) { Slider_MouseUp(b, s, x, y); };
  Slider->mouse.dblClick = [this](int mark) { Slider_DblClick(mark); };

  iPitchBG = new DeckPart(this, QStringLiteral("iPitchBG"), QStringLiteral("Deck pitch track"));
  // The top, 251, is repeated as kTrackTop in the pitch code, which turns a point on the track
  // into a knob position. Move one and the other must follow.
  iPitchBG->setGeometry(136, 251, 25, 73);
  iPitchBG->setPicture(deckPicture(QStringLiteral("pitch_track")), QStringLiteral("pitch_track"));
  iPitchBG->mouse.down = [this](int b, int s, double x, double y) { iPitchBG_MouseDown(b, s, x, y); };
  iPitchBG->mouse.move = [this](int b, int s, double x, double y) { iPitchBG_MouseMove(b, s, x, y); };
  iPitchBG->mouse.dblClick = [this](int mark) { iPitchBG_DblClick(mark); };
  pSlider = new DeckPart(this, QStringLiteral("pSlider"), QStringLiteral("Deck pitch"));
  // Centred in the same way: (25 - 17) / 2 is 4, and 136 + 4 gives 140. The height of 25 is
  // kKnobHeight in the pitch code.
  pSlider->setGeometry(140, kPitchNeutral, 17, 25);
  pSlider->setPicture(deckPicture(QStringLiteral("pitch_knob")), QStringLiteral("pitch_knob"));
  pSlider->mouse.down = [this](int b, int s, double x, double y) { pSlider_MouseDown(b, s, x, y); };
  pSlider->mouse.move = [this](int b, int s, double x, double y) { pSlider_MouseMove(b, s, x, y); };
  pSlider->mouse.up = [this](int b, int s, double x, double y) { pSlider_MouseUp(b, s, x, y); };
  pSlider->mouse.dblClick = [this](int mark) { pSlider_DblClick(mark); };
}

// These accessors use the widgets' own positions, so there is no second copy of a knob's place
// that could fall out of step.
int ctlLine::faderTop() const { return Slider->y(); }
void ctlLine::setFaderTop(int top) { Slider->move(Slider->x(), top); }
int ctlLine::pitchTop() const { return pSlider->y(); }
// Only moves the knob. The engine, the record and the label follow when SetPVal is called
// afterwards.
void ctlLine::setPitchTop(int top) { pSlider->move(pSlider->x(), top); }
int ctlLine::trackerLeft() const { return pTracker->x(); }
// Moves the marker sideways only and sends nothing to the engine.
void ctlLine::setTrackerLeft(int left) { pTracker->move(left, pTracker->y()); }

}  // namespace zel::app
