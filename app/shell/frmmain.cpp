#include "app/shell/frmmain.h"

#include "platform/core/text.h"
#include "platform/ui/widgetwindows.h"
#include "platform/window/window.h"

namespace zel::app {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Quintaro Studio 9"));
  resize(1024, 640);
  handle_ = plat::registerWindow(
      [this](const plat::WindowEvent& ev) { return onEngineMessage(ev); });
  plat::ui::bindWidget(handle_, this);  // boxes owned by the message window sit on this window
}

frmMain::~frmMain() { plat::unregisterWindow(handle_); }

void frmMain::startRequestIntake(const ProgramOptions& options, const std::string& dataFolder) {
  RequestIntake::Hooks hooks;
  hooks.serviceDomain = [] {
    char16_t host[1024] = {};
    if (zelGetReg(u"Settings", u"WebApp Service Host", host, 1024) < 0) return std::string();
    return plat::utf16ToUtf8(plat::u16view(host, 1024));
  };
  intake_ = std::make_unique<RequestIntake>(options, dataFolder, std::move(hooks));
}

intptr_t frmMain::onEngineMessage(const plat::WindowEvent& ev) {
  // The rest of the routing of engine messages comes with the panels.
  if (ev.msg == ZM_WEB_REQUEST && intake_) {
    const std::string_view line = ev.payloadBytes();
    intake_->addWebRequest(plat::trim(line.substr(0, line.find('\0'))));
  }
  return 0;
}

}  // namespace zel::app
