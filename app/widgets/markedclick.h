#pragma once
// The program's marked click: what a wheel turn over one of its windows becomes (mark 1 forward,
// 2 back), and the click a press handler of a panel sends so that the control under the pointer
// wakes up (mark 3). The panels read the mark in their handler of this event; a plain middle click
// of the user stays an ordinary mouse event.
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace widgets {

class MarkedClickEvent : public QEvent {
 public:
  static constexpr int kWheelForward = 1;
  static constexpr int kWheelBack = 2;
  static constexpr int kProgramClick = 3;

  MarkedClickEvent(int mark, const QPoint& pos, const QPoint& globalPos);
  static QEvent::Type eventType();

  int mark() const { return mark_; }
  QPoint pos() const { return pos_; }  // in the receiving widget
  QPoint globalPos() const { return global_; }

 private:
  int mark_;
  QPoint pos_, global_;
};

// Sends one marked click to `target` at its local point, then to its parents while none accepts
// it (the event starts ignored). True when one accepted it.
bool sendMarkedClick(QWidget* target, const QPoint& localPos, int mark);
// The same for the widget under a screen point; false when no widget of ours lies there.
bool sendMarkedClickAt(const QPoint& globalPos, int mark);

// Every vertical wheel turn over `window` (any of its widgets) becomes one marked click, 1 for a
// turn away from the user and 2 towards, sent to the widget under the pointer; the wheel event
// itself goes no further. Horizontal turns pass on untouched. Lives as long as the window.
class WheelToMarkedClicks : public QObject {
 public:
  explicit WheelToMarkedClicks(QWidget* window);
  ~WheelToMarkedClicks() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace widgets
