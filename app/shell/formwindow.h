#pragma once
// A form's window handle: the number the engine knows the form by (the owner of its boxes, the
// target of its messages), bound to the widget for as long as the form lives.
#include <functional>

#include "engine/zel_types.h"
#include "platform/window/window.h"

class QWidget;

namespace zel::app {

class FormHandle {
 public:
  explicit FormHandle(QWidget* form, plat::WindowProc proc = {});
  ~FormHandle();
  FormHandle(const FormHandle&) = delete;
  FormHandle& operator=(const FormHandle&) = delete;
  ZelWindow handle() const { return handle_; }
  // The handle of a form (or of the form a widget sits on); 0 when it has none.
  static ZelWindow of(const QWidget* widget);

 private:
  QWidget* form_;
  ZelWindow handle_ = 0;
};

// The handle of a control inside a form (a scroll bar, a box the engine draws on): known to the
// engine's window services, but never the owner of a box.
class ControlHandle {
 public:
  explicit ControlHandle(QWidget* control);
  ~ControlHandle();
  ControlHandle(const ControlHandle&) = delete;
  ControlHandle& operator=(const ControlHandle&) = delete;
  ZelWindow handle() const { return handle_; }

 private:
  ZelWindow handle_ = 0;
};

}  // namespace zel::app
