#include "app/shell/panels.h"

namespace zel::app {

FormFactories& formFactories() {
  static FormFactories f;
  return f;
}

PendingExports& pendingExports() {
  static PendingExports p = [] {
    PendingExports e;
    // Landed: a drop's names and its end come from the engine's drag and drop.
    e.zelGetDropFile = [](intptr_t drop, int32_t index, char16_t* buffer, int32_t units) -> int32_t {
      if (!buffer || units < 260) return 0;
      return ::zelGetDropFile(drop, index, buffer);
    };
    e.DragFinish = [](intptr_t drop) { zelFinishDrop(drop); };
    return e;
  }();
  return p;
}

}  // namespace zel::app
