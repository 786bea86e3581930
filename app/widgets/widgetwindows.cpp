/*
 * Links widgets and window handles both ways. The static table leads from handle to widget, and a
 * property on the widget leads back to its handle. windowOf registers a handle on first request,
 * stores both links and drops the handle when the widget is destroyed.
 */
#include "app/widgets/widgetwindows.h"

#include <QPointer>
#include <QVariant>
#include <unordered_map>

namespace widgets {

namespace {
// UI thread only, like the widgets themselves.
std::unordered_map<plat::WindowHandle, QPointer<QWidget>>& table() {
  static std::unordered_map<plat::WindowHandle, QPointer<QWidget>> t;
  return t;
}
}  // namespace

void bindWidget(plat::WindowHandle h, QWidget* w) {
  if (h) table()[h] = w;
}

void unbindWidget(plat::WindowHandle h) { table().erase(h); }

QWidget* widgetFor(plat::WindowHandle h) {
  auto it = table().find(h);
  if (it == table().end()) return nullptr;
  // The QPointer is null once its widget is destroyed; the stale entry is dropped here, which
  // covers handles bound by bindWidget alone.
  if (!it->second) {
    table().erase(it);
    return nullptr;
  }
  return it->second.data();
}

plat::WindowHandle windowOf(QWidget* w) {
  if (!w) return 0;
  static const char* const kProperty = "zelWindowHandle";
  const QVariant known = w->property(kProperty);
  if (known.isValid()) return known.value<plat::WindowHandle>();
  const plat::WindowHandle h = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  bindWidget(h, w);
  w->setProperty(kProperty, QVariant::fromValue(h));
  QObject::connect(w, &QObject::destroyed, [h] {
    unbindWidget(h);
    plat::unregisterWindow(h);
  });
  return h;
}

}  // namespace widgets
