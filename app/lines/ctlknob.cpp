/*
 * Turns mouse input into a whole number within a range and paints it as a pointer on a small dial.
 * The Qt handlers translate each event and hand it to plain methods such as MouseDown and
 * DblClick, which work out a new value, store it through setValue and then call Changed. A drag
 * runs from press to release, with the last position as its state and kNoDrag meaning that none is
 * under way. A value set by code goes through setValue alone and so raises no event.
 */
#include "app/lines/ctlknob.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/lines/deckmenus.h"
#include "app/lines/vbmouse.h"
#include "app/shell/vbmath.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace {

// The pointer's sweep (three quarters of a turn) and where it starts, as the look was drawn.
constexpr double kSweep = 4.712388980384685;
// Angles run clockwise from straight down, so the sweep starts an eighth of a turn to the left of
// the bottom and ends as far to its right.
constexpr double kStart = 3.14159265358979 / 4;
constexpr int kCentreX = 13, kCentreY = 20;
constexpr double kDragPixelsForRange = 300.0;

}  // namespace

ctlKnob::ctlKnob(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  mnuRC = new QMenu(this);
  mnuRC->setObjectName(QStringLiteral("mnuRC"));
  mnuReset = mnuRC->addAction(QStringLiteral("Reset to Zero"));
  mnuReset->setObjectName(QStringLiteral("mnuReset"));
  mnuRC->addSeparator();
  mnuResetAll = mnuRC->addAction(QStringLiteral("Reset All to Zero (Flat Centered)"));
  mnuResetAll->setObjectName(QStringLiteral("mnuResetAll"));
  connect(mnuReset, &QAction::triggered, this, [this] { mnuReset_Click(); });
  connect(mnuResetAll, &QAction::triggered, this, [this] { mnuResetAll_Click(); });
  watchMenu(mnuRC);
}

void ctlKnob::setCaption(const QString& c) {
  caption_ = c;
  if (accessibleName().isEmpty()) setAccessibleName(c);
  update();
}

void ctlKnob::setValue(int32_t v) {
  // The lower limit is applied last, so it wins if the two ever cross. setMin and setMax do not
  // clamp the stored value again, so set the limits before the value.
  value_ = std::max(std::min(v, max_), min_);
  setProperty("uiValue", value_);
  update();
}

void ctlKnob::setMin(int32_t v) {
  min_ = v;
  update();
}

void ctlKnob::setMax(int32_t v) {
  max_ = v;
  update();
}

void ctlKnob::setStep(int32_t s) { step_ = std::clamp(s, 0, 100); }

void ctlKnob::setColor(const QColor& c) {
  color_ = c;
  update();
}

QPoint ctlKnob::pointerOffset(int32_t v, int32_t min, int32_t max) {
  if (max == min) return QPoint(0, -8);  // no range: straight up
  // With -120..120, value 0 gives t of about pi and the offset (0, -8), straight up. The ends give
  // (-5, 5) and (6, 5): floor is taken before the sign of x is turned, hence the one pixel
  // difference.
  const double t = static_cast<double>(v - min) * kSweep / static_cast<double>(max - min) + kStart;
  return QPoint(-static_cast<int>(std::floor(8.0 * std::sin(t))), static_cast<int>(std::floor(8.0 * std::cos(t))));
}

QPoint ctlKnob::pointerEnd() const { return QPoint(kCentreX, kCentreY) + pointerOffset(value_, min_, max_); }

ctlKnob::Look ctlKnob::look() const {
  if (isEnabled()) return {QColor(0x99, 0x99, 0x99), color_, QColor(0xAA, 0xAA, 0xAA), QColor(0xFF, 0xFF, 0xFF)};
  return {QColor(0x40, 0x40, 0x40), QColor(0x44, 0x44, 0x44), QColor(0x40, 0x40, 0x40), QColor(0x33, 0x33, 0x33)};
}

void ctlKnob::raiseChanged() {
  // The handler gets a reference to this copy; what it writes there does not reach value_. A
  // handler that wants another value on the knob calls setValue.
  int32_t v = value_;
  if (Changed) Changed(v);
}

void ctlKnob::MouseDown(int button, double x, double y) {
  if (!isEnabled() || button != kLeftButton) return;
  dragLastY = vb::Round(y);
  dragLastX = vb::Round(x);
  setCursor(Qt::SizeBDiagCursor);
}

void ctlKnob::MouseMove(int button, double x, double y) {
  // On a move `button` is a mask of the buttons held, so the left one is tested by its bit, where
  // MouseDown compares for equality.
  if (!isEnabled() || !(button & kLeftButton) || dragLastY <= kNoDrag) return;
  // Up and right both make delta negative and so raise the value. With -120..120 a move of 10
  // pixels up gives -10 * 240 / 300 = -8, which adds 8.
  const double delta = ((y - dragLastY) + (dragLastX - x)) * static_cast<double>(max_ - min_) / kDragPixelsForRange;
  int32_t v = vb::Round(static_cast<double>(value_) - delta);
  v = std::max(std::min(v, max_), min_);
  if (v != value_) {
    setValue(v);
    raiseChanged();
  }
  dragLastY = vb::Round(y);
  dragLastX = vb::Round(x);
}

void ctlKnob::MouseUp(int button, int shift, double, double) {
  if (!isEnabled()) return;
  if (button == kLeftButton) {
    dragLastX = dragLastY = kNoDrag;
    unsetCursor();
  } else if (button == kRightButton && shift == 0) {
    mnuReset->setEnabled(value_ != 0);
    popupMenu(mnuRC, QCursor::pos());
  }
}

void ctlKnob::DblClick(int mark) {
  if (!isEnabled()) return;
  setFocus();
  int32_t v = value_;
  if (mark == widgets::MarkedClickEvent::kWheelForward) v = std::min(value_ + step_, max_);
  else if (mark == widgets::MarkedClickEvent::kWheelBack) v = std::max(value_ - step_, min_);
  else if (mark == 0) v = 0;
  else return;
  // At a limit, at zero already or with a step of 0 nothing changes, and no event is raised.
  if (v == value_) return;
  setValue(v);
  raiseChanged();
}

void ctlKnob::mnuReset_Click() {
  setValue(0);
  raiseChanged();
}

void ctlKnob::mnuResetAll_Click() {
  if (ResetAll) ResetAll();
}

void ctlKnob::paintEvent(QPaintEvent*) {
  const Look l = look();
  QPainter p(this);
  // WA_OpaquePaintEvent tells Qt not to clear the background, so every pixel has to be filled here
  // first.
  p.fillRect(rect(), Qt::black);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The scale: the lines through the centre that mark the range's ends, sixths and middle.
  p.setPen(QPen(l.scale, 1));
  p.drawLine(2, 20, 25, 20);
  p.drawLine(13, 9, 13, 20);
  p.drawLine(4, 28, 22, 11);
  p.drawLine(22, 28, 4, 11);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(l.circle);
  p.drawEllipse(QRectF(4.5, 11.5, 18, 18));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(11, 18, 6, 6));
  p.setPen(QPen(l.pointer, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(kCentreX + 0.5, kCentreY + 0.5), QPointF(pointerEnd()) + QPointF(0.5, 0.5));
  QFont f = font();
  f.setPixelSize(8);
  p.setFont(f);
  p.setPen(l.caption);
  p.drawText(QRect(0, -2, kWidth, 13), Qt::AlignHCenter | Qt::AlignVCenter, caption_);
}

void ctlKnob::mousePressEvent(QMouseEvent* e) {
  MouseDown(vbButton(e->button()), e->position().x(), e->position().y());
}

void ctlKnob::mouseMoveEvent(QMouseEvent* e) {
  MouseMove(vbButtons(e->buttons()), e->position().x(), e->position().y());
}

void ctlKnob::mouseReleaseEvent(QMouseEvent* e) {
  MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void ctlKnob::mouseDoubleClickEvent(QMouseEvent* e) {
  // The base handler is not called, because it would treat the double click as another press and
  // start a drag.
  if (e->button() == Qt::LeftButton) DblClick(0);
}

bool ctlKnob::event(QEvent* e) {
  if (e->type() == widgets::MarkedClickEvent::eventType()) {
    auto* c = static_cast<widgets::MarkedClickEvent*>(e);
    DblClick(c->mark());
    c->accept();
    return true;
  }
  return QWidget::event(e);
}

void ctlKnob::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

}  // namespace zel::app
