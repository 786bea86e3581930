#include "platform/ui/widgetwindows.h"

#include <QPointer>
#include <unordered_map>

namespace plat::ui {

namespace {
// UI thread only, like the widgets themselves.
std::unordered_map<WindowHandle, QPointer<QWidget>>& table() {
  static std::unordered_map<WindowHandle, QPointer<QWidget>> t;
  return t;
}
}  // namespace

void bindWidget(WindowHandle h, QWidget* w) {
  if (h) table()[h] = w;
}

void unbindWidget(WindowHandle h) { table().erase(h); }

QWidget* widgetFor(WindowHandle h) {
  auto it = table().find(h);
  if (it == table().end()) return nullptr;
  if (!it->second) {
    table().erase(it);
    return nullptr;
  }
  return it->second.data();
}

}  // namespace plat::ui
