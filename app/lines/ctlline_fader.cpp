// The deck's volume fader and its crossfader side: the knob's place gives the volume (0 to 200 %),
// the side and the crossfader's level decide how much of it reaches the main output; the cue gain
// always follows the fader.
#include "app/lines/ctlline.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Places the track's own y on the deck, so that iFaderBG_MouseMove can turn it into a knob top.
constexpr int kTrackTop = 196;  // iFaderBG's top
constexpr int kKnobHeight = 33;
constexpr int kWheelStep = 3;

}  // namespace

// Moves the knob by amt pixels, positive being quieter, and sends the resulting gains to the
// engine. An amt of 0 resends them, which is needed after each change of xfState_ or XFValue. The
// sum is 64-bit so that a huge amt is clamped instead of overflowing.
int32_t ctlLine::SetVal(int32_t amt) {
  try {
    // 1.
    const int64_t t = static_cast<int64_t>(faderTop()) + amt;
    setFaderTop(t < kFaderTop ? kFaderTop : t > kFaderBottom ? kFaderBottom : static_cast<int>(t));
    // 2.
    volume = vb::Round(static_cast<double>(kFaderBottom - faderTop()) * 100.0 / 80.0);
    if (volume > 100) volume = 2 * volume - 100;
    // 3.
    LineRecord& r = *rec_;
    const float v = static_cast<float>(volume) / 100.0f;
    if (xfState_ == 3) {
      zelSetVolume(&r, v, v);
    } else if (xfState_ == 0) {
      // Off the main output the cue still follows the fader. A deck that is on the TV is also
      // taken off it and marked audio only.
      zelSetVolume(&r, 0.0f, v);
      if (lineseam::zelAmIOnTV(&r) != 0) {
        wr(r.audioOnly, 1);
        lineseam::zelSetPlayingAlbum(&r, 0);
        zelMuteVideo();
      }
    } else {
      // The crossfader scales the main gain only: level 50 with volume 120 gives 0.6 on the main
      // output and 1.2 on the cue.
      zelSetVolume(&r, static_cast<float>(XFValue) / 100.0f * v, v);
    }
  } catch (...) {
  }
  // 4.
  return volume;
}

// Stores the level before SetVal reads it. The level affects the gain only on sides 1 and 2.
// Hidden side buttons are skipped because SetButtonLook would show them.
void ctlLine::SetXFValue(int32_t xf) {
  try {
    XFValue = xf;
    SetVal(0);
    wr(rec_->noSingerCredit, xfState_ == 0 ? 1 : 0);
    const int p = xfState_ == 0 ? 2 : xfState_ == 3 ? 1 : 0;
    btn[23]->setPicture(bPunch[static_cast<size_t>(p)], QStringLiteral("punch%1").arg(p));
    if (!btn[19]->isHidden()) SetButtonLook(19, xfState_ == 1 ? 2 : 1);
    if (!btn[20]->isHidden()) SetButtonLook(20, xfState_ == 2 ? 2 : 1);
  } catch (...) {
  }
}

// Ignores decks that are not on the given side. One that is goes to 3, so it plays at full fader
// level and no longer follows the crossfader.
void ctlLine::ClearXF(int32_t side) {
  if ((side == 1 && xfState_ != 1) || (side == 2 && xfState_ != 2)) return;
  if (side != 1 && side != 2) return;
  xfState_ = 3;
  savedXfState = 0;
  UpdateButtons();
  SetVal(0);
}

void ctlLine::AdjustSlider(int32_t howMuch) {
  const int64_t t = static_cast<int64_t>(faderTop()) + howMuch;
  setFaderTop(t > kFaderBottom ? kFaderBottom : t < kFaderTop ? kFaderTop : static_cast<int>(t));
  SetVal(0);
}

void ctlLine::SetVolume(int32_t l) {
  // l is an offset from unity, not a percentage of volume: 0 puts the knob at 219, and -50 at 279,
  // which gives 25 %. Values past the ends are clamped by SetVal.
  setFaderTop(vb::Round(kFaderUnity - static_cast<double>(l) * 120.0 / 100.0));
  SetVal(0);
}

// --- the knob ---

void ctlLine::Slider_MouseDown(int button, int, double, double y) {
  if (m::MenuOpen == 1) {
    m::ClickMainWindow();
    return;
  }
  setFocus();
  if (button == 1) {
    faderHeld = true;
    // Remembers where in the knob it was grabbed, so the knob does not jump under the pointer.
    sliderGrabY = vb::Round(y);
  }
}

void ctlLine::Slider_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !faderHeld) return;
  // y is relative to the knob, which moves along, so the change is added to its current top.
  // Places between 217 and 221 snap to unity.
  const double proposed = faderTop() + y - sliderGrabY;
  int top;
  if (proposed < kFaderTop) top = kFaderTop;
  else if (proposed > kFaderBottom) top = kFaderBottom;
  else if (proposed > kFaderUnity - 2 && proposed < kFaderUnity + 2) top = kFaderUnity;  // snaps to unity
  else top = vb::Round(proposed);
  setFaderTop(top);
  SetVal(0);
}

void ctlLine::Slider_MouseUp(int button, int, double, double) {
  if (button != 1) return;
  faderHeld = false;
  sliderGrabY = 0;
}

void ctlLine::Slider_DblClick(int mark) {
  if (mark != 0) {
    iFaderBG_DblClick(mark);
    return;
  }
  setFaderTop(kFaderUnity);
  SetVal(0);
}

// --- the track ---

void ctlLine::iFaderBG_MouseDown(int, int, double, double) {
  m::ClickMainWindow();
  if (m::MenuOpen == 0) setFocus();
}

void ctlLine::iFaderBG_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !faderHeld) return;
  // Centres the knob on the pointer: y 39.5 gives 219. Only a press on the knob sets faderHeld, so
  // this continues a drag and a plain click on the track moves nothing.
  const int t = vb::Round(kTrackTop + y - kKnobHeight / 2.0);
  setFaderTop(std::clamp(t, kFaderTop, kFaderBottom));
  SetVal(0);
}

void ctlLine::iFaderBG_MouseUp(int button, int, double, double) {
  if (button == 1) faderHeld = false;
}

void ctlLine::iFaderBG_DblClick(int mark) {
  // A wheel step is three pixels: back from unity goes from 219 to 222, which is 96 %.
  if (mark == widgets::MarkedClickEvent::kWheelForward) SetVal(-kWheelStep);
  else if (mark == widgets::MarkedClickEvent::kWheelBack) SetVal(kWheelStep);
}

}  // namespace zel::app
