#include "app/widgets/markedclick.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace widgets {

MarkedClickEvent::MarkedClickEvent(int mark, const QPoint& pos, const QPoint& globalPos)
    : QEvent(eventType()), mark_(mark), pos_(pos), global_(globalPos) {
  setAccepted(false);
}

QEvent::Type MarkedClickEvent::eventType() {
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

bool sendMarkedClick(QWidget* target, const QPoint& localPos, int mark) {
  if (!target) return false;
  const QPoint global = target->mapToGlobal(localPos);
  // A panel is often a few widgets deep; the one that knows the click gets it, as a click on a
  // label reaches the control the label sits on.
  for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    MarkedClickEvent ev(mark, w->mapFromGlobal(global), global);
    QCoreApplication::sendEvent(w, &ev);
    if (ev.isAccepted()) return true;
  }
  return false;
}

bool sendMarkedClickAt(const QPoint& globalPos, int mark) {
  QWidget* w = QApplication::widgetAt(globalPos);
  if (!w) return false;
  return sendMarkedClick(w, w->mapFromGlobal(globalPos), mark);
}

WheelToMarkedClicks::WheelToMarkedClicks(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

WheelToMarkedClicks::~WheelToMarkedClicks() {
  if (qApp) qApp->removeEventFilter(this);
}

bool WheelToMarkedClicks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !window_ || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w->window() != window_) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  const int dy = wheel->angleDelta().y();
  if (dy == 0) return false;  // a horizontal turn is no wheel turn of this kind
  // The wheel event reaches the widget under the pointer first; a hidden window gets none.
  if (window_->isVisible())
    sendMarkedClick(w, wheel->position().toPoint(),
                    dy > 0 ? MarkedClickEvent::kWheelForward : MarkedClickEvent::kWheelBack);
  return true;
}

}  // namespace widgets
