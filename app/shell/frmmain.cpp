#include "app/shell/frmmain.h"

#include "app/shell/formwindow.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace zel::app {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9"));
  resize(1024, 640);
  // Boxes owned by the message window sit on this window.
  handle_ = std::make_unique<FormHandle>(
      this, [this](const plat::WindowEvent& ev) { return onEngineMessage(ev); });
}

frmMain::~frmMain() = default;

ZelWindow frmMain::messageWindow() const { return handle_->handle(); }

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
