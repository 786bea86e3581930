// The fader's level and the pitch knob's speed, tempo or key, recomputed from the knobs' pixel
// positions every time and sent to the slots.
#include <algorithm>

#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/lines/lineseams.h"

namespace zel::app {

namespace m = mdlAPI;

int32_t ctlPlaylist::levelOfTop(int top) {
  int32_t level = vb::Round((kFaderBottom - top) * 100.0 / 80.0);
  if (level > 100) level = 2 * level - 100;
  return level;
}

int32_t ctlPlaylist::SetVal(int32_t amt) {
  PlaylistCalls& c = playlistCalls();
  faderTop_ = std::clamp(faderTop_ + amt, kFaderTop, kFaderBottom);
  if (Slider) Slider->move(Slider->x(), faderTop_);
  faderLevel = levelOfTop(faderTop_);
  const float g = static_cast<float>(faderLevel) / 100.0f;
  // Both slots alike: the one that is not current may be fading out or preloaded.
  for (int i = 0; i < 2; ++i) {
    LineRecord& r = slot(i);
    if (xfState_ == 3)
      c.zelSetVolume(&r, g, g);
    else if (xfState_ == 1 || xfState_ == 2)
      c.zelSetVolume(&r, g * static_cast<float>(XFValue) / 100.0f, g);
    else
      c.zelSetVolume(&r, 0.0f, g);
  }
  if (xfState_ == 0 && lineseam::zelAmIOnTV(&cur()) == 1) {
    std::atomic_ref<int16_t>(cur().audioOnly).store(1);
    c.zelSetPlayingAlbum(&cur(), 0);
  }
  return faderLevel;
}

int32_t ctlPlaylist::SetPVal() {
  PlaylistCalls& c = playlistCalls();
  LineRecord& r = cur();
  const int32_t a = kPitchNeutral - pitchTop_;
  int32_t result = 0;
  if (rd(r.processingMode) == 2) {
    const int32_t rem = vb::Mod(a, kKeyStep);
    pitchTop_ = kPitchNeutral - (a - rem);
    wr(r.keyShift, (a - rem) / kKeyStep);
    c.zelSetPitch(&r, 1000);
  } else {
    static constexpr int32_t kRange[] = {80, 160, 500, 1000};
    const int32_t range = m::Options.PitchRange;
    if (range >= 0 && range <= 3) pitchValue = vb::Round(a * static_cast<double>(kRange[range]) / 35.0 + 1000.0);
    wr(r.keyShift, 0);
    c.zelSetPitch(&r, pitchValue);
    result = pitchValue;
  }
  if (pSlider) pSlider->move(pSlider->x(), pitchTop_);
  if (lKey) {
    const int32_t mode = rd(r.processingMode);
    const int32_t key = rd(r.keyShift);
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

void ctlPlaylist::SetPitch(int32_t pv) {
  static constexpr int32_t kDiv[] = {80, 160, 500};
  const int32_t range = m::Options.PitchRange;
  const int32_t d = range >= 0 && range <= 2 ? kDiv[range] : 1000;
  pitchValue = pv;
  pitchTop_ = std::clamp(kPitchNeutral - vb::Int(35.0 * (pv - 1000) / d), kPitchTop, kPitchBottom);
  SetPVal();
}

namespace {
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
