#pragma once
#include <QMainWindow>

#include "engine/zel.h"

namespace zel::app {

// The main window. It receives every engine message through its window handle.
class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;
  ZelWindow messageWindow() const { return handle_; }

 private:
  intptr_t onEngineMessage(uint32_t msg, intptr_t wParam, intptr_t lParam);
  ZelWindow handle_ = 0;
};

}  // namespace zel::app
