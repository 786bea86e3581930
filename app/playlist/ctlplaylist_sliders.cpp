// The fader's level and the pitch knob's speed, tempo or key, recomputed from the knobs' pixel
// positions every time and sent to the slots.
#include <QCursor>
#include <QMenu>
#include <algorithm>

#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/lines/deckmenus.h"

namespace zel::app {

namespace m = mdlAPI;

// Eighty pixels above the bottom stop make level 100, and every point above that counts double. A
// knob 40 pixels up gives 50, while one 100 pixels up gives 125, which becomes 2 * 125 - 100 =
// 150. Both branches meet at 100, so the level does not jump there.
int32_t ctlPlaylist::levelOfTop(int top) {
  int32_t level = vb::Round((kFaderBottom - top) * 100.0 / 80.0);
  if (level > 100) level = 2 * level - 100;
  return level;
}

// amt is in pixels and positive values move the knob down, to a quieter level. Callers that have
// already set faderTop_ pass 0, which clamps the knob and sends the volume again.
int32_t ctlPlaylist::SetVal(int32_t amt) {
  PlaylistCalls& c = playlistCalls();
  faderTop_ = std::clamp(faderTop_ + amt, kFaderTop, kFaderBottom);
  if (Slider) Slider->move(Slider->x(), faderTop_);
  faderLevel = levelOfTop(faderTop_);
  const float g = static_cast<float>(faderLevel) / 100.0f;
  // Both slots alike: the one that is not current may be fading out or preloaded.
  for (int i = 0; i < 2; ++i) {
    LineRecord& r = slot(i);
    // State 3 sends the plain fader level, and states 1 and 2 scale it by the crossfader's
    // percentage: level 80 with XFValue 50 sends 0.4. In other states the first value is 0, but
    // the unscaled level still goes along as the second.
    if (xfState_ == 3)
      c.zelSetVolume(&r, g, g);
    else if (xfState_ == 1 || xfState_ == 2)
      c.zelSetVolume(&r, g * static_cast<float>(XFValue) / 100.0f, g);
    else
      c.zelSetVolume(&r, 0.0f, g);
  }
  // With the channel off, a song that is on the TV is marked audio only and its album display and
  // video are turned off too.
  if (xfState_ == 0 && c.zelAmIOnTV(&cur()) == 1) {
    std::atomic_ref<int16_t>(cur().audioOnly).store(1);
    c.zelSetPlayingAlbum(&cur(), 0);
    c.zelMuteVideo();
  }
  return faderLevel;
}

// Distances are counted upwards from the neutral point, so a knob above it gives a positive shift.
// Callers must limit pitchTop_ first, because it is not clamped here. The result is the pitch
// value, or 0 in key mode.
int32_t ctlPlaylist::SetPVal() {
  PlaylistCalls& c = playlistCalls();
  LineRecord& r = cur();
  const int32_t a = kPitchNeutral - pitchTop_;
  int32_t result = 0;
  if (rd(r.processingMode) == 2) {
    // Dropping the remainder puts the knob on a whole key step, so its position and the stored
    // keyShift always agree. The speed goes back to 1000, since mode 2 changes only the key.
    const int32_t rem = vb::Mod(a, kKeyStep);
    pitchTop_ = kPitchNeutral - (a - rem);
    wr(r.keyShift, (a - rem) / kKeyStep);
    c.zelSetPitch(&r, 1000);
  } else {
    static constexpr int32_t kRange[] = {80, 160, 500, 1000};
    const int32_t range = m::Options.PitchRange;
    // 1000 is normal speed, and 35 pixels cover the chosen range. With PitchRange 1 and the knob 7
    // pixels up, 7 * 160 / 35 + 1000 gives 1032. An option outside 0 to 3 leaves the previous
    // pitchValue in force.
    if (range >= 0 && range <= 3) pitchValue = vb::Round(a * static_cast<double>(kRange[range]) / 35.0 + 1000.0);
    wr(r.keyShift, 0);
    c.zelSetPitch(&r, pitchValue);
    result = pitchValue;
  }
  // The knob position and mode are remembered only for a song without CDG packets and outside key
  // mode, so other songs do not overwrite them.
  if (rd(r.cdgPackets) <= 0 && rd(r.processingMode) != 2) {
    hostPitchTop_ = pitchTop_;
    hostPitchMode_ = rd(r.processingMode);
  }
  if (pSlider) pSlider->move(pSlider->x(), pitchTop_);
  if (lKey) {
    QPalette pal = lKey->palette();
    pal.setColor(QPalette::WindowText, pitchLabelColour());
    lKey->setPalette(pal);
    const int32_t mode = rd(r.processingMode);
    const int32_t key = rd(r.keyShift);
    // The integer division drops the last digit: 1032 is shown as 103%.
    const QString q = QString::number(pitchValue / 10);
    if (mode == 0)
      lKey->setText(QStringLiteral("Spd: ") + q + QStringLiteral("%"));
    else if (mode == 1)
      lKey->setText(QStringLiteral("Tmp: ") + q + QStringLiteral("%"));
    else if (mode == 2)
      lKey->setText(key == 0 ? QStringLiteral("Key: 0")
                             : QStringLiteral("Key: ") + (key > 0 ? QStringLiteral("+") : QString()) +
                                   QString::number(key));
  }
  return result;
}

// This inverts the formula in SetPVal: 1032 with PitchRange 1 gives 35 * 32 / 160 = 7 pixels above
// neutral. SetPVal then works the value out again from that whole pixel, so outside key mode
// pitchValue can end slightly away from pv.
void ctlPlaylist::SetPitch(int32_t pv) {
  static constexpr int32_t kDiv[] = {80, 160, 500};
  const int32_t range = m::Options.PitchRange;
  const int32_t d = range >= 0 && range <= 2 ? kDiv[range] : 1000;
  pitchValue = pv;
  pitchTop_ = std::clamp(kPitchNeutral - vb::Int(35.0 * (pv - 1000) / d), kPitchTop, kPitchBottom);
  SetPVal();
}

void ctlPlaylist::Slider_MouseDown(int button, int, double, double y) {
  if (m::MenuOpen == 1) {
    playlistCalls().ClickMainWindow();
    return;
  }
  setFocus();
  if (button & 1) {
    faderHeld = true;
    // The grab point inside the knob is kept so that a drag moves the knob by the pointer's travel
    // and does not jump. The pitch knob uses the same field.
    sliderDragY = vb::Round(y);
  }
}

void ctlPlaylist::Slider_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !faderHeld) return;
  int top = std::clamp(faderTop_ + vb::Round(y) - sliderDragY, kFaderTop, kFaderBottom);
  // Positions 218 to 220 catch on the unity mark, which makes it easy to hit while dragging.
  if (top > 217 && top < 221) top = kFaderUnity;
  faderTop_ = top;
  SetVal(0);
}

void ctlPlaylist::Slider_MouseUp(int button, int, double, double) {
  if (!(button & 1)) return;
  faderHeld = false;
  sliderDragY = 0;
}

// Mark 0 is the real double click and returns to unity. Marks 1 and 2 are wheel notches of three
// pixels up and down.
void ctlPlaylist::Slider_DblClick(int mark) {
  if (mark == 0) {
    faderTop_ = kFaderUnity;
    SetVal(0);
  } else if (mark == 1) {
    SetVal(-3);
  } else if (mark == 2) {
    SetVal(3);
  }
}

// l is a share of 120 pixels of travel and not the resulting level: 50 puts the knob 60 pixels up,
// which levelOfTop turns into 75. SetVal does the clamping.
int32_t ctlPlaylist::SetVolume(int32_t l) {
  faderTop_ = kFaderBottom - l * 120 / 100;
  return SetVal(0);
}

void ctlPlaylist::AdjustSlider(int32_t howMuch) {
  faderTop_ = std::clamp(faderTop_ + howMuch, kFaderTop, kFaderBottom);
  SetVal(0);
}

// perc is a share of 70 pixels counted from the bottom, so 50 means 35 pixels up. Neither this
// method nor SetPVal clamps the result, so perc has to stay within 0 to 100.
void ctlPlaylist::SetPSlider(int32_t perc) {
  pitchTop_ = kPitchBottom - perc * 70 / 100;
  SetPVal();
}

void ctlPlaylist::iFaderBG_MouseDown(int button, int, double, double y) {
  PlaylistCalls& c = playlistCalls();
  if (m::MenuOpen == 1) {
    c.ClickMainWindow();
    return;
  }
  setFocus();
  if (!(button & 1)) return;
  c.ClickMainWindow();
  faderTrackHeld = true;
  // Adding the track's own y turns the pointer position into the knob's coordinates, and taking
  // off half the knob's height centres the knob under the pointer.
  faderTop_ = std::clamp(iFaderBG->y() + vb::Round(y) - Slider->height() / 2, kFaderTop, kFaderBottom);
  SetVal(0);
}

void ctlPlaylist::iFaderBG_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !faderTrackHeld) return;
  faderTop_ = std::clamp(iFaderBG->y() + vb::Round(y) - Slider->height() / 2, kFaderTop, kFaderBottom);
  SetVal(0);
}

void ctlPlaylist::iFaderBG_MouseUp(int button, int, double, double) {
  if (button & 1) faderTrackHeld = false;
}

// A wheel notch over the track moves the knob as over the knob; a real double click does nothing.
void ctlPlaylist::iFaderBG_DblClick(int mark) {
  if (mark == 1 || mark == 2) Slider_DblClick(mark);
}

void ctlPlaylist::iPitchBG_MouseDown(int button, int, double, double y) {
  PlaylistCalls& c = playlistCalls();
  if (m::MenuOpen == 1) {
    c.ClickMainWindow();
    return;
  }
  setFocus();
  if (!(button & 1)) return;
  pitchTop_ = vb::Round(iPitchBG->y() + y - pSlider->height() / 2.0);
  c.ClickMainWindow();
  pitchTrackHeld = true;
  // The clamp has to come before SetPVal, which takes pitchTop_ as it stands.
  pitchTop_ = std::clamp(pitchTop_, kPitchTop, kPitchBottom);
  SetPVal();
}

void ctlPlaylist::iPitchBG_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !pitchTrackHeld) return;
  pitchTop_ = vb::Round(iPitchBG->y() + y - 10);
  playlistCalls().ClickMainWindow();
  pitchTop_ = std::clamp(pitchTop_, kPitchTop, kPitchBottom);
  SetPVal();
}

void ctlPlaylist::iPitchBG_MouseUp(int button, int, double, double) {
  if (button & 1) pitchTrackHeld = false;
}

void ctlPlaylist::iPitchBG_DblClick(int mark) {
  if (mark == 1 || mark == 2) pSlider_DblClick(mark);
}

void ctlPlaylist::lKey_Click(int mark) {
  if (mark != 0 || m::MenuOpen != 0) return;
  playlistCalls().popup(mnuPitchMode, QCursor::pos());
}

void ctlPlaylist::pSlider_MouseDown(int button, int, double, double y) {
  if (m::MenuOpen == 1) {
    playlistCalls().ClickMainWindow();
    return;
  }
  setFocus();
  if (button & 1) {
    pitchHeld = true;
    sliderDragY = vb::Round(y);
  }
}

void ctlPlaylist::pSlider_MouseMove(int button, int, double, double y) {
  if (!(button & 1) || !pitchHeld) return;
  const bool key = rd(cur().processingMode) == 2;
  int dy = vb::Round(y) - sliderDragY;
  // In key mode only whole key steps are taken. The knob stays put during a smaller movement, so
  // the distance to the grab point keeps growing until it fills a step.
  if (key) dy -= vb::Mod(dy, kKeyStep);
  // Key mode has its own narrower limits, 245 to 305, which lie 30 pixels either side of 275.
  int top = key ? std::clamp(pitchTop_ + dy, 245, 305) : std::clamp(pitchTop_ + dy, kPitchTop, kPitchBottom);
  if (top > 273 && top < 277) top = kPitchNeutral;
  pitchTop_ = top;
  SetPVal();
}

void ctlPlaylist::pSlider_MouseUp(int button, int, double, double) {
  if (!(button & 1)) return;
  pitchHeld = false;
  sliderDragY = 0;
}

// Mark 0 recentres the knob, and marks 1 and 2 move it up or down by one key, or by two pixels in
// the other modes. An unknown mark sends nothing.
void ctlPlaylist::pSlider_DblClick(int mark) {
  const bool key = rd(cur().processingMode) == 2;
  const int step = key ? kKeyStep : 2;
  if (mark == 0)
    pitchTop_ = kPitchNeutral;
  else if (mark == 1)
    pitchTop_ = std::max(pitchTop_ - step, key ? 245 : kPitchTop);
  else if (mark == 2)
    pitchTop_ = std::min(pitchTop_ + step, key ? 305 : kPitchBottom);
  else
    return;
  SetPVal();
}

// The tracker travels 141 pixels, so 47 pixels from the left end is 33 percent.
int32_t ctlPlaylist::percentOfLeft(int left) { return vb::Int((left - kTrackerLeft) * 100.0 / 141.0); }

// A plain click beside the tracker moves it five pixels towards the click, not to the click. It
// works only while a song plays unpaused, because the two zelPause calls first halt and then
// resume it. The display timer rests meanwhile so that it cannot interfere with the move.
void ctlPlaylist::pTrackerBG_MouseDown(int button, int shift, double x, double) {
  PlaylistCalls& c = playlistCalls();
  LineRecord& r = cur();
  if (m::MenuOpen == 1 || button != 1 || shift != 0 || rd(r.state) != 2 || rd(r.paused) == 1) return;
  tmrDisplay.stop();
  c.zelPause(&r, 0);
  const int at = pTrackerBG->x() + vb::Round(x);
  trackerLeft_ = at >= pTracker->x() ? std::min(pTracker->x() + 5, kTrackerRight) : std::max(pTracker->x() - 5, kTrackerLeft);
  pTracker->move(trackerLeft_, pTracker->y());
  c.zelSetPos(&r, percentOfLeft(trackerLeft_));
  SetVal(0);
  c.zelPause(&r, 0);
  setEnabled(true);
  if (!dead) tmrDisplay.start();
}

// trackerDrag records how the drag began: 1 for a song already paused, 2 for one paused here, and
// 0 for no drag. pTracker_MouseUp relies on it to resume the song.
void ctlPlaylist::pTracker_MouseDown(int button, int, double x, double) {
  if (m::MenuOpen == 1 || !(button & 1)) return;
  trackerDragX = vb::Round(x);
  if (rd(cur().paused) == 1) {
    trackerDrag = 1;
  } else {
    playlistCalls().zelPause(&cur(), 0);
    trackerDrag = 2;
  }
  UpdateButtons();
}

void ctlPlaylist::pTracker_MouseMove(int button, int, double x, double) {
  if (!(button & 1) || trackerDrag == 0) return;
  const int left = std::clamp(pTracker->x() + vb::Round(x) - trackerDragX, kTrackerLeft, kTrackerRight);
  pTracker->move(left, pTracker->y());
  trackerLeft_ = left;
  // Each new pixel updates the displayed position at once and restarts the scrub timer, so the
  // seek waits until the pointer rests.
  if (left != trackerLastLeft) {
    playlistCalls().zelDisplayPos(&cur(), percentOfLeft(left));
    tmrScrub.stop();
    tmrScrub.start();
  }
  trackerLastLeft = left;
}

void ctlPlaylist::tmrScrub_Timer() {
  tmrScrub.stop();
  // Only file type 5 seeks during the drag; the others wait for the release.
  if (rd(cur().fileType) == 5) playlistCalls().zelSetPos(&cur(), percentOfLeft(trackerLeft_));
}

void ctlPlaylist::pTracker_MouseUp(int button, int, double, double) {
  PlaylistCalls& c = playlistCalls();
  if (!(button & 1) || trackerDrag == 0) return;
  // The pending scrub is cancelled so that no late seek follows the final one.
  tmrScrub.stop();
  tmrDisplay.stop();
  c.zelSetPos(&cur(), percentOfLeft(trackerLeft_));
  if (trackerDrag == 2) {
    SetVal(0);
    c.zelPause(&cur(), 0);
  }
  trackerDrag = 0;
  trackerDragX = 0;
  UpdateButtons();
  // A song that was paused before the grab still has paused set here, so the release sends its
  // volume and calls zelPause for it as well.
  if (rd(cur().paused) == 1) {
    SetVal(0);
    c.zelPause(&cur(), 0);
  }
  if (!dead) tmrDisplay.start();
}

// The result tells whether the key was used. Arrows on the keypad are passed on, and the unshifted
// and shifted symbols of the plus and minus keys act alike.
bool ctlPlaylist::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers & Qt::KeypadModifier;
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    if (keypad) return false;
    if (ChangeFocus) ChangeFocus(key == Qt::Key_Left ? -1 : 1);
    return true;
  }
  if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
    pitchTop_ = std::max(pitchTop_ - kKeyStep, kPitchTop);
    SetPVal();
    return true;
  }
  if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
    pitchTop_ = std::min(pitchTop_ + kKeyStep, kPitchBottom);
    SetPVal();
    return true;
  }
  return false;
}

void ctlPlaylist::SetEQ(int32_t band, int32_t level) {
  if (band < 0 || band > 4) return;
  LineRecord& r = cur();
  std::atomic_ref<int16_t>(r.eqValues[band]).store(static_cast<int16_t>(std::clamp<int32_t>(level, INT16_MIN, INT16_MAX)));
  playlistCalls().zelSongSettings(&r, 2);
  // Starting the timer again on every change delays the mode 1 call until the knobs have been
  // still for its interval, so one turn of a knob does not cause many.
  tmrSaveSongSettings.start();
}

// Three knobs drive five bands: knobs 0, 1 and 2 set bands 0, 2 and 4, and bands 1 and 3 become
// the mean of their neighbours. With band 0 at 10 and band 2 at 4, band 1 gets 7. The knob's own
// band must be stored first because the means read it back.
void ctlPlaylist::kEQ_Changed(int index, int32_t newValue) {
  LineRecord& r = cur();
  auto band = [&](int b) { return std::atomic_ref<int16_t>(r.eqValues[b]).load(); };
  SetEQ(2 * index, newValue);
  SetEQ(1, vb::Round((band(0) + band(2)) / 2.0));
  SetEQ(3, vb::Round((band(4) + band(2)) / 2.0));
}

void ctlPlaylist::ctlKnob1_Changed(int32_t newValue) {
  // Both slots, as the volume: the pan stays with the player when the slots swap.
  pan = newValue;
  sendPan();
}

// The change handlers are called directly too, so the bands and the pan reach 0 whether or not
// setValue reports a change.
void ctlPlaylist::knobs_ResetAll() {
  for (ctlKnob* k : kEQ) k->setValue(0);
  ctlKnob1->setValue(0);
  for (int i = 0; i < 3; ++i) kEQ_Changed(i, 0);
  ctlKnob1_Changed(0);
}

void ctlPlaylist::tmrSaveSongSettings_Timer() {
  tmrSaveSongSettings.stop();
  if (!FileName_.isEmpty()) playlistCalls().zelSongSettings(&cur(), 1);
}

void ctlPlaylist::showSongTone() {
  LineRecord& r = cur();
  for (int i = 0; i < 3; ++i) kEQ[static_cast<size_t>(i)]->setValue(std::atomic_ref<int16_t>(r.eqValues[2 * i]).load());
}

namespace {
// The knob, key and speed are made neutral before the mode changes, so an offset from the old mode
// is never read as one of the new. The closing SetPVal sends the neutral state under the new mode
// and relabels the knob.
void pitchMode(ctlPlaylist& p, int mode) {
  p.setPitchTop(ctlPlaylist::kPitchNeutral);
  wr(p.cur().keyShift, 0);
  p.pitchValue = 1000;
  playlistCalls().zelSetPitch(&p.cur(), 1000);
  p.mnuPadj1->setChecked(mode == 0);
  p.mnuPadj2->setChecked(mode == 1);
  p.mnuPadj3->setChecked(mode == 2);
  wr(p.cur().processingMode, mode);
  p.SetPVal();
}
}  // namespace

void ctlPlaylist::mnuPadj1_Click() { pitchMode(*this, 0); }
void ctlPlaylist::mnuPadj2_Click() { pitchMode(*this, 1); }
void ctlPlaylist::mnuPadj3_Click() { pitchMode(*this, 2); }

}  // namespace zel::app
