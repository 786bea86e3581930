/*
 * Pairs widgets with window handles both ways: a table leads from handle to widget, and a property
 * on the widget holds the handle windowOf gave it, so asking again returns the same one.
 */
#include "platform/ui/widgetwindows.h"

#include <QPointer>
#include <QVariant>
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
  // The widget died while bound, which empties the QPointer; the stale entry goes at this lookup.
  if (!it->second) {
    table().erase(it);
    return nullptr;
  }
  return it->second.data();
}

WindowHandle windowOf(QWidget* w) {
  if (!w) return 0;
  static const char* const kProperty = "zelWindowHandle";
  const QVariant known = w->property(kProperty);
  if (known.isValid()) return known.value<WindowHandle>();
  // The procedure answers 0 to every message; it is there so that the handle counts as a window.
  const WindowHandle h = registerWindow([](const WindowEvent&) -> intptr_t { return 0; });
  bindWidget(h, w);
  w->setProperty(kProperty, QVariant::fromValue(h));
  QObject::connect(w, &QObject::destroyed, [h] {
    unbindWidget(h);
    unregisterWindow(h);
  });
  return h;
}

}  // namespace plat::ui
