#pragma once
// The small rotary knob of the decks and the playlist player (27 x 30): a pointer over a
// three-quarter turn, turned by dragging up or right, stepped by the wheel, reset by a double
// click or its menu. It knows nothing of audio; it reports each change the user makes.
#include <QColor>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;

namespace zel::app {

class ctlKnob : public QWidget {
 public:
  static constexpr int kWidth = 27, kHeight = 30;
  static constexpr int kNoDrag = -9999;

  explicit ctlKnob(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  int32_t Value() const { return value_; }
  // Kept within Min..Max (first lowered to Max, then raised to Min); raises no event.
  void setValue(int32_t v);
  QString Unit() const { return unit_; }
  void setUnit(const QString& u) { unit_ = u; }
  int32_t Min() const { return min_; }
  void setMin(int32_t v);
  int32_t Max() const { return max_; }
  void setMax(int32_t v);
  int32_t Step() const { return step_; }
  void setStep(int32_t s);  // kept within 0..100
  QColor Color() const { return color_; }
  void setColor(const QColor& c);

  // The value after a change by the user; the handler may read and change it.
  std::function<void(int32_t& newValue)> Changed;
  // "Reset All to Zero (Flat Centered)" was chosen.
  std::function<void()> ResetAll;

  // Where the pointer ends for `v`, from the centre (13, 20), in pixels (y downwards).
  static QPoint pointerOffset(int32_t v, int32_t min, int32_t max);
  QPoint pointerEnd() const;

  // The mouse as the knob sees it: `button` 1 left, 2 right (on a move: the buttons held);
  // `shift` 1 Shift, 2 Ctrl, 4 Alt; positions in the knob's pixels.
  void MouseDown(int button, double x, double y);
  void MouseMove(int button, double x, double y);
  void MouseUp(int button, int shift, double x, double y);
  // A double click: mark 0 a real one, 1 a wheel notch forward, 2 one backward.
  void DblClick(int mark);
  void mnuReset_Click();
  void mnuResetAll_Click();

  int32_t dragLastX = kNoDrag, dragLastY = kNoDrag;
  QMenu* mnuRC = nullptr;
  QAction* mnuReset = nullptr;
  QAction* mnuResetAll = nullptr;

  // The look's colours now (scale, circles, caption, pointer), for tests.
  struct Look {
    QColor scale, circle, caption, pointer;
  };
  Look look() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void raiseChanged();
  QString caption_ = QStringLiteral("Value");
  int32_t value_ = 0;
  QString unit_ = QStringLiteral("db");
  int32_t min_ = -120, max_ = 120, step_ = 1;
  QColor color_ = QColor(0x80, 0x80, 0x00);
};

}  // namespace zel::app
