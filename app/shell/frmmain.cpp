#include "app/shell/frmmain.h"

#include "platform/ui/widgetwindows.h"
#include "platform/window/window.h"

namespace zel::app {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Quintaro Studio 9"));
  resize(1024, 640);
  handle_ = plat::registerWindow(
      [this](const plat::WindowEvent& ev) { return onEngineMessage(ev.msg, ev.wParam, ev.lParam); });
  plat::ui::bindWidget(handle_, this);  // boxes owned by the message window sit on this window
}

frmMain::~frmMain() { plat::unregisterWindow(handle_); }

intptr_t frmMain::onEngineMessage(uint32_t, intptr_t, intptr_t) {
  // The routing of engine messages to the panels comes with the panels.
  return 0;
}

}  // namespace zel::app
