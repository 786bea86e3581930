// The deck's position bar: a click steps the marker five pixels towards it and seeks there; a
// dragged marker pauses the line, shows the time at the marker and seeks on release (a video at
// once when the pointer rests). Also the drag of the loaded file out of the deck.
#include "app/lines/ctlline.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int kStep = 5;
constexpr int kDragDistance = 163;
constexpr int kKeyMode = 2;

}  // namespace

int32_t ctlLine::percentOfLeft(int left) { return vb::Int((left - 2) * 100.0 / 141.0); }

int ctlLine::leftOfPercent(int32_t percent) {
  return std::clamp(vb::Round(percent * 141.0 / 100.0 + 1.0), kTrackerLeft, kTrackerRight);
}

void ctlLine::pTrackerBG_MouseDown(int button, int shift, double x, double) {
  LineRecord& r = *rec_;
  // 1.
  m::ClickMainWindow();
  if (m::MenuOpen == 1) return;
  // 2.
  if (button != 1 || shift != 0 || rd(r.state) != 2 || rd(r.paused) != 0) return;
  // 3.
  setCursor(Qt::BusyCursor);
  pTrackerBG->setEnabled(false);
  tmrDisplay.stop();
  // 4.
  zelPause(&r, 0);
  // 5.
  const int left = trackerLeft();
  setTrackerLeft(x >= left ? std::min(left + kStep, kTrackerRight) : std::max(left - kStep, kTrackerLeft));
  // 6.
  m::PumpIfInputPending();
  zelSetPos(&r, percentOfLeft(trackerLeft()));
  m::PumpIfInputPending();
  SetVal(0);
  zelPause(&r, 0);
  m::PumpIfInputPending();
  // 7.
  pTrackerBG->setEnabled(true);
  setFocus();
  idle();
  tmrDisplay.start();
}

void ctlLine::pTracker_MouseDown(int button, int, double x, double) {
  m::ClickMainWindow();
  if (m::MenuOpen == 1) return;
  setFocus();
  if (button != 1) return;
  LineRecord& r = *rec_;
  trackerGrabX = vb::Round(x);
  if (rd(r.paused) != 0) {
    trackerDragMode = 1;
  } else {
    zelPause(&r, 0);
    trackerDragMode = 2;
  }
  UpdateButtons();
}

void ctlLine::pTracker_MouseMove(int button, int, double x, double) {
  if (!(button & 1)) return;
  if (trackerDragMode == 1 || trackerDragMode == 2) {
    const int left = vb::Round(trackerLeft() + x - trackerGrabX);
    setTrackerLeft(std::clamp(left, kTrackerLeft, kTrackerRight));
  }
  if (trackerLeft() != lastTrackerLeft) {
    zelDisplayPos(rec_.get(), percentOfLeft(trackerLeft()));
    tmrScrub.start();
  }
  lastTrackerLeft = trackerLeft();
}

void ctlLine::tmrScrub_Timer() {
  tmrScrub.stop();
  if (isVideo()) zelSetPos(rec_.get(), percentOfLeft(trackerLeft()));
}

void ctlLine::pTracker_MouseUp(int button, int, double, double) {
  if (button != 1 || (trackerDragMode != 1 && trackerDragMode != 2)) return;
  LineRecord& r = *rec_;
  tmrScrub.stop();
  tmrDisplay.stop();
  zelSetPos(&r, percentOfLeft(trackerLeft()));
  if (trackerDragMode == 2) {
    SetVal(0);
    zelPause(&r, 0);
  }
  trackerDragMode = 0;
  trackerGrabX = 0;
  UpdateButtons();
  tmrDisplay.start();
}

// --- the time display ---

void ctlLine::pTimer_MouseDown(int, int, double, double) { m::ClickMainWindow(); }

void ctlLine::pTimer_MouseMove(int button, int, double x, double y) {
  if (!(button & 1) || !tmrDrag.isActive()) return;
  if (std::abs(x - grabX) > kDragDistance || std::abs(y - grabY) > kDragDistance) tmrDrag_Timer();
}

void ctlLine::pTimer_MouseUp(int button, int, double, double) {
  if (button != 1) return;
  grabX = grabY = -1;
  tmrDrag.stop();
}

// --- dragging the file out ---

void ctlLine::tmrDrag_Timer() {
  tmrDrag.stop();
  if (FileName_.isEmpty()) return;
  std::u16string list = FileName_.toStdU16String();
  list.push_back(u'\0');
  list.push_back(u'\0');
  // The singer goes with the song; a key only when the slider shows one.
  const int16_t key = rd(rec_->processingMode) == kKeyMode
                          ? static_cast<int16_t>(vb::Round((kPitchNeutral - pitchTop()) / static_cast<double>(kKeyStep)))
                          : int16_t{0};
  m::SetCurrentSinger(singerName, key);
  m::DragSourceLine = number;
  lineseam::zelStartDrag(list.c_str());
}

}  // namespace zel::app
