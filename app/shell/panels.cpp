#include "app/shell/panels.h"

namespace zel::app {

FormFactories& formFactories() {
  static FormFactories f;
  return f;
}

PendingExports& pendingExports() {
  static PendingExports p;
  return p;
}

}  // namespace zel::app
