// The deck's pitch slider and its label: in speed and tempo mode the knob gives a pitch in per
// mille of normal speed within the program's pitch range, in key mode whole semitones on a grid of
// six pixels; the label's menu chooses the mode, and every change of mode returns to neutral.
#include "app/lines/ctlline.h"
#include "app/lines/deckmenus.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// This and kKnobHeight repeat the geometry given to iPitchBG and pSlider in buildSliders and must
// change with it.
constexpr int kTrackTop = 251;  // iPitchBG's top
constexpr int kKnobHeight = 25;
constexpr int kWheelStep = 2;
constexpr int kKeyMode = 2;
constexpr int32_t kNormal = 1000;

// Per mille the knob's full travel (35 pixels either side) is worth, by the pitch range option;
// 0 for an option outside the table.
int32_t rangeOf(int32_t option) {
  static const int32_t kRange[4] = {80, 160, 500, 1000};
  return option >= 0 && option <= 3 ? kRange[option] : 0;
}

// The bounds themselves are outside: 273 and 277 stay as they are, while 274 to 276 become
// neutral, so a dragged knob catches normal speed without exact aim.
bool inSnap(double top) { return top > 273 && top < 277; }

}  // namespace

// Turns the knob's place into sound: whatever moves the knob calls this to make it count. In speed
// and tempo mode, 7 pixels above neutral with a range of 160 give 7 * 160 / 35 + 1000 = 1032,
// which is also returned. Key mode returns 0 and leaves the pitch field alone.
int32_t ctlLine::SetPVal() {
  LineRecord& r = *rec_;
  int32_t result = 0;
  try {
    // 1.
    const int32_t a = vb::Round(static_cast<double>(kPitchNeutral - pitchTop()));
    if (rd(r.processingMode) == kKeyMode) {
      // 2. The step is taken towards neutral.
      const int32_t rem = vb::Mod(a, kKeyStep);
      setPitchTop(kPitchNeutral - (a - rem));
      wr(r.keyShift, (a - rem) / kKeyStep);
      zelSetPitch(&r, kNormal);
      CrawlToZero = 0;
    } else {
      // 3.
      if (const int32_t range = rangeOf(m::Options.PitchRange))
        pitch = vb::Round(static_cast<double>(a) * range / 35.0 + kNormal);
      // Back at normal speed the walk to neutral has arrived and is switched off.
      if (pitch == kNormal) CrawlToZero = 0;
      wr(r.keyShift, 0);
      zelSetPitch(&r, pitch);
      result = pitch;
    }
  } catch (...) {
  }
  // 4.
  UpdatePitchLabel();
  return result;
}

// Places the knob for a wanted pitch, then lets SetPVal work the pitch out again from whole
// pixels, so the result can differ a little. With range 160, 1080 gives 17.5, cut to 17 pixels,
// and that sends 1078.
void ctlLine::SetPitch(int32_t pv) {
  pitch = pv;
  const int32_t option = m::Options.PitchRange;
  // Options outside the table count as 1000 here, because rangeOf answers 0 for them and the next
  // line divides by the range.
  const int32_t range = option >= 0 && option <= 2 ? rangeOf(option) : 1000;
  const int32_t offset = vb::Int((static_cast<double>(pv) * 35.0 - 35000.0) / range);
  setPitchTop(std::clamp(kPitchNeutral - offset, kPitchTop, kPitchBottom));
  SetPVal();
}

// The percentage counts up from the bottom: 50 puts the knob 35 pixels above kPitchBottom and 100
// the full 70. Nothing is clamped here, so callers keep to 0 to 100.
void ctlLine::SetPSlider(int32_t perc) {
  setPitchTop(vb::Round(kPitchBottom - static_cast<double>(perc) * 70.0 / 100.0));
  SetPVal();
}

void ctlLine::UpdatePitchLabel() {
  try {
    const int32_t mode = rd(rec_->processingMode);
    const int32_t key = rd(rec_->keyShift);
    QString text, colour;
    if (mode == 0) {
      // Per mille is cut to whole per cent, so 1078 shows as 107%. The colour compares the exact
      // pitch: 1005 reads 100% but already has the stronger colour.
      text = QStringLiteral("Spd: %1%").arg(vb::IDiv(pitch, 10));
      colour = pitch == kNormal ? QStringLiteral("#FFC080") : QStringLiteral("#FF8000");
    } else if (mode == 1) {
      text = QStringLiteral("Tmp: %1%").arg(vb::IDiv(pitch, 10));
      colour = pitch == kNormal ? QStringLiteral("#A0FFFF") : QStringLiteral("#00FFFF");
    } else if (mode == kKeyMode) {
      text = key == 0 ? QStringLiteral("Key: 0") : key > 0 ? QStringLiteral("Key: +%1").arg(key)
                                                            : QStringLiteral("Key: %1").arg(key);
      colour = key == 0 ? QStringLiteral("#FFFFC0") : QStringLiteral("#FFFF00");
    } else {
      // An unknown mode leaves the label and the menu marks as they were.
      return;
    }
    lKey->setText(text);
    lKey->setStyleSheet(QStringLiteral("color: %1; background: black;").arg(colour));
    checkPitchItem(mode);
  } catch (...) {
  }
}

void ctlLine::checkPitchItem(int mode) {
  mnuPadj1->setChecked(mode == 0);
  mnuPadj2->setChecked(mode == 1);
  mnuPadj3->setChecked(mode == kKeyMode);
}

namespace {

// Puts knob, key and pitch to neutral before the mode is written, so an old setting is not carried
// into the new mode. The label comes last because it reads the mode. A caller that wants a certain
// key must set it after this.
void choosePitchMode(ctlLine& d, int mode) {
  LineRecord& r = d.record();
  d.setPitchTop(ctlLine::kPitchNeutral);
  wr(r.keyShift, 0);
  d.pitch = kNormal;
  zelSetPitch(&r, kNormal);
  wr(r.processingMode, mode);
  d.UpdatePitchLabel();
}

}  // namespace

void ctlLine::mnuPadj1_Click() { choosePitchMode(*this, 0); }
void ctlLine::mnuPadj2_Click() { choosePitchMode(*this, 1); }
void ctlLine::mnuPadj3_Click() { choosePitchMode(*this, kKeyMode); }

void ctlLine::mnuZero_Click() {
  // The display tick walks the knob back, a pixel a second; a neutral knob has nothing to do.
  CrawlToZero = pitchTop() != kPitchNeutral ? 1 : 0;
}

// --- the knob ---

void ctlLine::pSlider_MouseDown(int button, int, double, double y) {
  // While a menu is open the press goes to the main window and no drag begins.
  if (m::MenuOpen == 1) {
    m::ClickMainWindow();
    return;
  }
  setFocus();
  CrawlToZero = 0;
  if (button == 1) {
    pitchHeld = true;
    sliderGrabY = vb::Round(y);
  }
}

void ctlLine::pSlider_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !pitchHeld) return;
  // The event's y is measured from the knob itself, which moves along, so the difference from the
  // grab point is the distance still to go. In key mode 8 pixels move the knob by 6, and the other
  // 2 count towards the next semitone.
  double mv = y - sliderGrabY;
  const int top = pitchTop();
  int next;
  if (rd(rec_->processingMode) == kKeyMode) {
    const int32_t whole = vb::Round(mv);
    mv = whole - vb::Mod(whole, kKeyStep);
    const double p = top + mv;
    next = p < kKeyTop ? kKeyTop : p > kKeyBottom ? kKeyBottom : inSnap(p) ? kPitchNeutral : vb::Round(p);
  } else {
    const double p = top + mv;
    next = p < kPitchTop ? kPitchTop : p > kPitchBottom ? kPitchBottom : inSnap(p) ? kPitchNeutral : vb::Round(p);
  }
  setPitchTop(next);
  SetPVal();
}

void ctlLine::pSlider_MouseUp(int button, int, double, double) {
  if (button != 1) return;
  pitchHeld = false;
  sliderGrabY = 0;
}

void ctlLine::pSlider_DblClick(int mark) {
  // A mark other than 0 is a wheel turn and goes to the track's handler; a true double click
  // returns to neutral.
  if (mark != 0) {
    iPitchBG_DblClick(mark);
    return;
  }
  setPitchTop(kPitchNeutral);
  SetPVal();
}

// --- the track and the label ---

void ctlLine::iPitchBG_MouseDown(int, int, double, double) {
  m::ClickMainWindow();
  if (m::MenuOpen == 0) setFocus();
}

void ctlLine::iPitchBG_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !pitchHeld) return;
  // Changes a point on the track into a top position that centres the knob on it: y 40 gives 251 +
  // 40 - 12.5, or 278.5 before rounding.
  const int t = vb::Round(kTrackTop + y - kKnobHeight / 2.0);
  m::ClickMainWindow();
  int next;
  if (rd(rec_->processingMode) == kKeyMode) {
    // Takes the nearest semitone, at most five either way: 20 pixels above neutral gives -3.33, so
    // -3, and the knob stands 18 pixels above.
    const int k = std::clamp(vb::Round((t - kPitchNeutral) / static_cast<double>(kKeyStep)), -5, 5);
    next = kPitchNeutral + kKeyStep * k;
  } else {
    next = std::clamp(t, kPitchTop, kPitchBottom);
  }
  if (pitchTop() == next) return;
  setPitchTop(next);
  SetPVal();
}

void ctlLine::iPitchBG_DblClick(int mark) {
  if (mark == 0) return;
  const bool key = rd(rec_->processingMode) == kKeyMode;
  // One notch is a semitone in key mode and two pixels otherwise, about 9 per mille with a range
  // of 160.
  const int s = key ? kKeyStep : kWheelStep;
  const int top = pitchTop();
  if (mark == widgets::MarkedClickEvent::kWheelForward) {
    const int t = top - s;
    setPitchTop(key ? (t < kKeyTop ? kKeyTop : t) : (t < kPitchTop ? kPitchTop : t));
  } else if (mark == widgets::MarkedClickEvent::kWheelBack) {
    const int t = top + s;
    setPitchTop(key ? (t > kKeyBottom ? kKeyBottom : t) : (t > kPitchBottom ? kPitchBottom : t));
  }
  SetPVal();
}

void ctlLine::lKey_MouseDown(int button) {
  m::ClickMainWindow();
  if (m::MenuOpen == 1 || (button != 1 && button != 2)) return;
  setFocus();
  popupMenu(mnuPitchMode, lKey->mapToGlobal(QPoint(0, lKey->height())));
}

}  // namespace zel::app
