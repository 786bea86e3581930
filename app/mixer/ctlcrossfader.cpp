/*
 * Turns the handle's pixel position into two side levels and emits them through Scroll. Dragging,
 * track presses and the auto-fade timer go through setPosition, which moves the handle, stores
 * both values and then emits, so ValueLeft and ValueRight are current when a slot runs. Centring
 * writes the same fields directly. The handle and track handlers share tag_ as their drag mark,
 * and a left press on either stops a running fade so that timer and pointer do not compete for the
 * handle.
 */
#include "app/mixer/ctlcrossfader.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/mixer/mixerart.h"
#include "app/mixer/mixerzone.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/widgets/markedclick.h"
#include "app/widgets/widgetwindows.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A drag is on only while tag_ equals this; an empty tag and "0" both mean no drag.
const QString kMarkDragging = QStringLiteral("1");

double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

ctlCrossFader::ctlCrossFader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("XFader"));
  setAccessibleName(QStringLiteral("Crossfader"));
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::NoFocus);
  // Qt skips clearing the background for this widget, so paintEvent must cover the whole of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  background_ = mixerart::crossFaderBackground();

  outside.clickMainWindow = &m::ClickMainWindow;
  // The main form is looked up at the press, not now, and a missing one makes the swap do nothing.
  outside.swapSides = [] {
    if (frmMain* f = frmMain::instance()) f->SwapXFader();
  };

  capFader = new MixerZone(this, QStringLiteral("capFader"), QStringLiteral("Crossfader handle"),
                           QRect(kCentre, 4, 33, 21));
  capFader->setFace(mixerart::crossFaderHandle());
  // The zone stands on a whole pixel while pos_ may hold a fraction, so the pointer is measured
  // from the exact position. With pos_ at 80.5, the zone at 80 and the pointer 10 inside it, this
  // gives 9.5.
  auto inHandle = [this](QMouseEvent* e) { return capFader->x() + e->position().x() - pos_; };
  capFader->onPress = [this, inHandle](QMouseEvent* e) { capFader_MouseDown(e->button(), inHandle(e)); };
  capFader->onMove = [this, inHandle](QMouseEvent* e) { capFader_MouseMove(e->buttons(), inHandle(e)); };
  capFader->onRelease = [this](QMouseEvent* e) { capFader_MouseUp(e->button()); };
  capFader->onClickMark = [this](int mark, QPointF) {
    capFader_DblClick(mark);
    return true;  // the wheel does nothing here
  };
  const QString names[2] = {QStringLiteral("Auto-fade to side A"), QStringLiteral("Auto-fade to side B")};
  for (int i = 0; i < 2; ++i) {
    btnOn[i] = makePictureHolder(this, QStringLiteral("btnOn_%1").arg(i), mixerart::fadeButton(i == 1, true));
    btnOff[i] = makePictureHolder(this, QStringLiteral("btnOff_%1").arg(i), mixerart::fadeButton(i == 1, false));
    btn[i] = new MixerZone(this, QStringLiteral("btn_%1").arg(i), names[i], QRect(i == 0 ? 22 : 220, 12, 17, 17));
    btn[i]->onPress = [this, i](QMouseEvent* e) { btn_MouseDown(i, e->button()); };
    btn[i]->onClickMark = [](int, QPointF) { return true; };
  }
  pSwap2 = new MixerZone(this, QStringLiteral("pSwap_2"), QStringLiteral("Swap crossfader sides"),
                         QRect(242, 12, 17, 17));
  pSwap2->setFace(mixerart::swapButton());
  pSwap2->onPress = [this](QMouseEvent* e) { pSwap_MouseDown(e->button()); };
  pSwap2->onClickMark = [](int, QPointF) { return true; };
  // Needs the btnOff holders made in the loop above, since their pictures become the idle faces.
  idleFaces();

  tmrAutoFade.setObjectName(QStringLiteral("tmrAutoFade"));
  // "Ludicrous" ticks every millisecond.
  tmrAutoFade.setTimerType(Qt::PreciseTimer);
  connect(&tmrAutoFade, &QTimer::timeout, this, &ctlCrossFader::tmrAutoFade_Timer);
  Update();
}

ZelWindow ctlCrossFader::mHWND() { return widgets::windowOf(this); }

int32_t ctlCrossFader::speed() {
  // A stored speed outside the five the options offer would stall the fade or run it backwards.
  return std::clamp(m::Options.AutoFadeSpeed, 0, 4);
}

// Places the controls and takes up a changed speed. Speed 0 gives one pixel every 81 ms, speed 4
// gives five pixels every 1 ms. It also puts a doubled step back to the base step.
void ctlCrossFader::Update() {
  setFixedSize(kWidth, kHeight);
  btn[0]->setGeometry(22, 12, 17, 17);
  btn[1]->setGeometry(220, 12, 17, 17);
  pSwap2->setGeometry(242, 12, 17, 17);
  capFader->setGeometry(vb::Int(pos_), 4, 33, 21);
  tmrAutoFade.setInterval(81 - 20 * speed());
  fadeStep_ = baseStep();
}

// The side the handle moves away from falls over 72 pixels. At 77 the right value is (77 - 41) *
// 100 / 72 = 50 and the left stays 100; at 185 the left is 0.
std::pair<int32_t, int32_t> ctlCrossFader::valuesAt(double p) {
  if (p <= kCentre) return {100, vb::Round((p - kLeftEnd) * 100.0 / kSide)};
  return {vb::Round((kRightEnd - p) * 100.0 / kSide), 100};
}

void ctlCrossFader::setPosition(double p) {
  pos_ = p;
  capFader->move(vb::Int(p), capFader->y());
  const auto [l, r] = valuesAt(p);
  valueLeft_ = l;
  valueRight_ = r;
  emit Scroll(valueLeft_, valueRight_);
}

void ctlCrossFader::idleFaces() {
  for (int i = 0; i < 2; ++i) btn[i]->setFace(holderFace(btnOff[i]));
}

// Mirrors the position about the centre, which exchanges the two values: 77 becomes 149, and
// 100/50 becomes 50/100.
void ctlCrossFader::XFReverse() { setPosition(2 * kCentre - pos_); }

void ctlCrossFader::CenterFader() {
  // A drag in progress wins over a request to centre.
  if (tag_ == kMarkDragging) return;
  pos_ = kCentre;
  capFader->move(kCentre, capFader->y());
  valueLeft_ = valueRight_ = 100;
  emit Scroll(100, 100);
}

// The position is taken without clamping, so the caller keeps it within 41 to 185.
void ctlCrossFader::ManualSet(int32_t cappos) { setPosition(cappos); }

// --- the handle ---

void ctlCrossFader::capFader_MouseDown(Qt::MouseButton button, double x) {
  if (button != Qt::LeftButton) return;
  tmrAutoFade.stop();
  idleFaces();
  tag_ = kMarkDragging;
  // Where the handle was gripped; moves subtract it so the handle does not jump to the pointer.
  anchor_ = vb::Round(x);
}

void ctlCrossFader::capFader_MouseMove(Qt::MouseButtons buttons, double x) {
  if (!(buttons & Qt::LeftButton) || tag_ != kMarkDragging) return;
  double n = pos_ + x - anchor_;
  if (n < kLeftEnd) n = kLeftEnd;
  else if (n > kRightEnd) n = kRightEnd;
  else if (n > kCentre - 2 && n < kCentre + 2) n = kCentre;  // the centre catches within two pixels
  setPosition(n);
}

void ctlCrossFader::capFader_MouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  tag_.clear();
  anchor_ = 0;
}

void ctlCrossFader::capFader_DblClick(int mark) {
  if (mark != 0) return;  // the crossfader does not follow the wheel
  pos_ = kCentre;
  capFader->move(kCentre, capFader->y());
  valueLeft_ = valueRight_ = 100;
  emit Scroll(100, 100);
}

// --- the track ---

void ctlCrossFader::UserControl_MouseDown(Qt::MouseButton button, double x) {
  // Tracks the handle's full reach, from one pixel before its left end to its right edge at the
  // far end, 185 + 33 = 218.
  if (button != Qt::LeftButton || x < kTrackFrom || x > kTrackTo) return;
  if (outside.clickMainWindow) outside.clickMainWindow();
  tmrAutoFade.stop();
  idleFaces();
  tag_ = kMarkDragging;
  // Subtracting half the handle's width centres it under the pointer: a press at 129.5 gives 113,
  // and one at 40 is held at 41.
  setPosition(clampTo(x - kHandleHalfWidth, kLeftEnd, kRightEnd));
}

void ctlCrossFader::UserControl_MouseMove(Qt::MouseButtons buttons, double x) {
  if (!(buttons & Qt::LeftButton) || tag_ != kMarkDragging) return;
  setPosition(clampTo(x - kHandleHalfWidth, kLeftEnd, kRightEnd));
}

void ctlCrossFader::UserControl_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) tag_ = QStringLiteral("0");
}

void ctlCrossFader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
}

void ctlCrossFader::mousePressEvent(QMouseEvent* e) {
  UserControl_MouseDown(e->button(), e->position().x());
  e->accept();
}

void ctlCrossFader::mouseMoveEvent(QMouseEvent* e) {
  UserControl_MouseMove(e->buttons(), e->position().x());
  e->accept();
}

void ctlCrossFader::mouseReleaseEvent(QMouseEvent* e) {
  UserControl_MouseUp(e->button());
  e->accept();
}

// Qt delivers the second press of a quick pair as a double click, so it is handled as a press or
// it would be lost.
void ctlCrossFader::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

bool ctlCrossFader::event(QEvent* e) {
  // Wheel turns and the program's own clicks stop here.
  if (e->type() == widgets::MarkedClickEvent::eventType()) {
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

// --- auto-fade and swap ---

void ctlCrossFader::btn_MouseDown(int index, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  if (outside.clickMainWindow) outside.clickMainWindow();
  // A second press towards the same side only speeds the fade up, for example from 5 pixels to 10
  // and then 20. The other button restarts from the current position at the base step.
  if (tmrAutoFade.isActive() && fadeDirection_ == index) {
    fadeStep_ *= 2;  // each further press doubles it again
    return;
  }
  fadePos_ = pos_;
  fadeStep_ = baseStep();
  fadeDirection_ = index;
  tmrAutoFade.start();
  btn[index]->setFace(holderFace(btnOn[index]));
  btn[1 - index]->setFace(holderFace(btnOff[1 - index]));
}

void ctlCrossFader::tmrAutoFade_Timer() {
  if (fadeDirection_ == 1) {
    // The last step is cut to the end itself: 183 plus a step of 5 lands on 185.
    if (fadePos_ + fadeStep_ >= kRightEnd) {
      fadePos_ = kRightEnd;
      tmrAutoFade.stop();
    } else {
      fadePos_ += fadeStep_;
    }
  } else {
    if (fadePos_ - fadeStep_ > kLeftEnd) {
      fadePos_ -= fadeStep_;
    } else {
      fadePos_ = kLeftEnd;
      tmrAutoFade.stop();
    }
  }
  // fadePos_ keeps a fraction left by a track press while the handle shows whole pixels.
  setPosition(std::floor(fadePos_));
  // The lit button goes dark only once the timer has stopped at an end.
  if (!tmrAutoFade.isActive()) idleFaces();
}

void ctlCrossFader::pSwap_MouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  if (outside.clickMainWindow) outside.clickMainWindow();
  if (outside.swapSides) outside.swapSides();
}

}  // namespace zel::app
