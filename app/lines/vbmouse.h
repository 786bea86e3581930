#pragma once
// The mouse and keyboard state as the decks' handlers take it: buttons as 1 left, 2 right,
// 4 middle, and modifiers as 1 Shift, 2 Ctrl, 4 Alt, so that "Ctrl alone" is exactly 2.
#include <QMouseEvent>
#include <Qt>

namespace zel::app {

constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;

inline int vbButtons(Qt::MouseButtons b) {
  return (b.testFlag(Qt::LeftButton) ? kLeftButton : 0) | (b.testFlag(Qt::RightButton) ? kRightButton : 0) |
         (b.testFlag(Qt::MiddleButton) ? kMiddleButton : 0);
}
inline int vbButton(Qt::MouseButton b) { return vbButtons(Qt::MouseButtons(b)); }
inline int vbShift(Qt::KeyboardModifiers m) {
  return (m.testFlag(Qt::ShiftModifier) ? kShiftMask : 0) | (m.testFlag(Qt::ControlModifier) ? kCtrlMask : 0) |
         (m.testFlag(Qt::AltModifier) ? kAltMask : 0);
}
// The button of a press or release, or the buttons held during a move.
inline int vbButtonOf(const QMouseEvent& e) {
  return e.type() == QEvent::MouseMove ? vbButtons(e.buttons()) : vbButton(e.button());
}

}  // namespace zel::app
