#pragma once
// The layout editor's change state: whether the working copy differs from what the screen shows,
// the real-time apply 150 ms after the last of a series of changes, Apply, and the question when
// the editor closes. The form shows the state in "&Apply Settings", "Save Current" and the hint.
#include <cstdint>
#include <functional>

namespace zel::app {

class LayoutChanges {
 public:
  static constexpr int kRealtimeDelayMs = 150;

  struct Hooks {
    std::function<int32_t()> save;         // the working copy to the engine: 0, or -1
    std::function<void()> updateList;      // the upcoming singers rebuilt with the new layout
    std::function<void()> restartTimer;    // tmrApply from zero
    std::function<void()> stopTimer;
    std::function<bool()> timerActive;
    // "Apply Changes?": 1 Yes, 0 No, -1 Cancel (only offered when `withCancel`).
    std::function<int32_t(bool withCancel)> askApply;
    // The hourglass while Apply runs: true at its start, false at its end.
    std::function<void(bool)> busy;
  };

  explicit LayoutChanges(Hooks hooks) : hooks_(std::move(hooks)) {}

  bool filling = false;   // the form writes its own controls: nothing is marked
  bool realtime = false;  // "Apply Changes in Real Time"

  bool applyEnabled() const { return applyEnabled_; }
  bool saveEnabled() const { return saveEnabled_; }
  bool hintVisible() const { return hintVisible_; }

  // Load, and every apply that worked.
  void setClean();
  // MarkLayoutChanged.
  void mark();
  // Apply: true when the engine took the working copy; otherwise the editor stays changed.
  bool apply();
  // tmrApply's tick.
  void timerFired();
  // The real-time box clicked: pending changes go out 150 ms later.
  void realtimeClicked(bool ticked);
  // Whether the editor may close. A pending real-time apply runs first; unapplied changes are
  // asked about, without Cancel during the shut-down, which could not be stopped half-way.
  bool queryClose(bool shuttingDown);

 private:
  void setChanged();
  Hooks hooks_;
  bool applyEnabled_ = false;
  bool saveEnabled_ = true;
  bool hintVisible_ = false;
};

}  // namespace zel::app
