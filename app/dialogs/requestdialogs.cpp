#include "app/dialogs/requestdialogs.h"

#include "app/dialogs/frmserver.h"
#include "app/shell/panels.h"

namespace zel::app {

void installRequestDialogs() {
  formFactories().requestService = [](QWidget* owner) -> RequestServiceWindow* { return new frmServer(owner); };
}

}  // namespace zel::app
