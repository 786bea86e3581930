/*
 * Keeps the editor's state, clean or changed, and moves it through marking and applying. With real
 * time off, a mark only raises the changed state; with it on, a mark restarts the timer, whose
 * tick runs the apply. Each outside effect goes through a hook that is tested before use, so an
 * unset one is skipped.
 */
#include "app/kscreen/layoutchanges.h"
#include "app/common/quietly.h"

namespace zel::app {

void LayoutChanges::setClean() {
  applyEnabled_ = false;
  saveEnabled_ = true;
  hintVisible_ = false;
}

void LayoutChanges::setChanged() {
  applyEnabled_ = true;
  hintVisible_ = true;
  saveEnabled_ = false;
}

void LayoutChanges::mark() {
  if (filling) return;
  if (realtime) {
    if (hooks_.stopTimer) hooks_.stopTimer();
    if (hooks_.restartTimer) hooks_.restartTimer();
    return;
  }
  setChanged();
}

bool LayoutChanges::apply() {
  setClean();
  quietly([&] {
    if (hooks_.busy) hooks_.busy(true);
  });
  // Starts as a failure, so without a save hook the editor ends up changed again.
  int32_t result = -1;
  quietly([&] {
    if (hooks_.save) result = hooks_.save();
  });
  quietly([&] {
    if (hooks_.updateList) hooks_.updateList();
  });
  quietly([&] {
    if (hooks_.busy) hooks_.busy(false);
  });
  // A layout the engine did not take is still to be applied.
  if (result != 0) {
    setChanged();
    return false;
  }
  setClean();
  return true;
}

void LayoutChanges::timerFired() {
  if (hooks_.stopTimer) hooks_.stopTimer();
  apply();
}

void LayoutChanges::realtimeClicked(bool ticked) {
  realtime = ticked;
  if (applyEnabled_ && ticked) {
    // mark does nothing while filling is set, so the flag is lowered for this one call and then
    // put back.
    const bool wasFilling = filling;
    filling = false;
    mark();
    filling = wasFilling;
  }
}

bool LayoutChanges::queryClose(bool shuttingDown) {
  // A change made less than 150 ms ago would die with the timer.
  if (hooks_.timerActive && hooks_.timerActive()) timerFired();
  if (!applyEnabled_) return true;
  const int32_t answer = hooks_.askApply ? hooks_.askApply(!shuttingDown) : 0;
  if (answer == -1 && !shuttingDown) return false;
  if (answer == 1) apply();
  return true;
}

}  // namespace zel::app
