#pragma once
#include <QMainWindow>
#include <memory>
#include <string>

#include "app/panel/requestintake.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"

namespace plat {
struct WindowEvent;
}

namespace zel::app {

class FormHandle;

// The main window. It receives every engine message through its window handle.
class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;
  ZelWindow messageWindow() const;
  // Guests' requests are taken from here on, with these options.
  void startRequestIntake(const ProgramOptions& options, const std::string& dataFolder);

 private:
  intptr_t onEngineMessage(const plat::WindowEvent& ev);
  std::unique_ptr<FormHandle> handle_;
  std::unique_ptr<RequestIntake> intake_;
};

}  // namespace zel::app
