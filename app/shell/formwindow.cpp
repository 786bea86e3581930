/*
 * Registers a platform window for a widget and undoes it on destruction, with a map from form to
 * handle for lookups.
 */
#include "app/shell/formwindow.h"

#include <QWidget>
#include <unordered_map>

#include "app/widgets/widgetwindows.h"

namespace zel::app {

namespace {
// UI thread only, like the forms.
std::unordered_map<const QWidget*, ZelWindow>& handles() {
  static std::unordered_map<const QWidget*, ZelWindow> h;
  return h;
}
}  // namespace

FormHandle::FormHandle(QWidget* form, plat::WindowProc proc) : form_(form) {
  // An empty proc becomes one that answers 0 to every event.
  if (!proc) proc = [](const plat::WindowEvent&) -> intptr_t { return 0; };
  handle_ = plat::registerWindow(std::move(proc));
  widgets::bindWidget(handle_, form);
  handles()[form] = handle_;
}

FormHandle::~FormHandle() {
  // form_ is only a key here and is not dereferenced.
  handles().erase(form_);
  widgets::unbindWidget(handle_);
  plat::unregisterWindow(handle_);
}

// Starts at the widget itself and climbs, so the nearest form wins; ControlHandle adds no map
// entry, so controls are passed over.
ZelWindow FormHandle::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    auto it = handles().find(w);
    if (it != handles().end()) return it->second;
  }
  return 0;
}

ControlHandle::ControlHandle(QWidget* control) {
  handle_ = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  widgets::bindWidget(handle_, control);
}

ControlHandle::~ControlHandle() {
  widgets::unbindWidget(handle_);
  plat::unregisterWindow(handle_);
}

}  // namespace zel::app
