// The deck's pan knob and its three tone knobs: bass, mid and treble drive five tone bands (the
// two between are the means of their neighbours) that the engine keeps with the song.
#include "app/lines/ctlline.h"
#include "app/lines/recordfield.h"
#include "app/shell/vbmath.h"

namespace zel::app {

void ctlLine::SetEQ(int32_t band, int32_t level) {
  if (band < 0 || band > 4) return;
  LineRecord& r = *rec_;
  wr(r.eqValues[band], static_cast<int16_t>(std::clamp<int32_t>(level, INT16_MIN, INT16_MAX)));
  zelSongSettings(&r, 2);
  tmrSaveSongSettings.start();
}

void ctlLine::ctlKnob1_Changed(int32_t newValue) {
  // The deck keeps the pan, so that play and pause send it again as it is.
  pan = newValue;
  zelSetPan(rec_.get(), newValue);
}

void ctlLine::kEQ_Changed(int index, int32_t newValue) {
  LineRecord& r = *rec_;
  SetEQ(2 * index, newValue);
  SetEQ(1, vb::Round((rd(r.eqValues[0]) + rd(r.eqValues[2])) / 2.0));
  SetEQ(3, vb::Round((rd(r.eqValues[4]) + rd(r.eqValues[2])) / 2.0));
}

void ctlLine::knobs_ResetAll() {
  for (ctlKnob* k : kEQ) k->setValue(0);
  ctlKnob1->setValue(0);
  for (int i = 0; i < 3; ++i) kEQ_Changed(i, 0);
  ctlKnob1_Changed(0);
}

void ctlLine::tmrSaveSongSettings_Timer() {
  tmrSaveSongSettings.stop();
  if (!FileName_.isEmpty()) zelSongSettings(rec_.get(), 1);
}

}  // namespace zel::app
