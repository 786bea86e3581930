/*
 * Paints an optional picture and turns Qt mouse events into calls of the callbacks its owner sets,
 * so the zone holds no mixer logic itself. Plain presses, moves and releases are accepted whether
 * or not a callback is set, while double clicks and marked clicks share onClickMark, whose answer
 * says if they were taken. The free functions at the end make and read hidden picture labels and
 * keep the menu-open flag in step with a menu.
 */
#include "app/mixer/mixerzone.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

MixerZone::MixerZone(QWidget* parent, const QString& name, const QString& accessibleName,
                     const QRect& geometry)
    : QWidget(parent) {
  setObjectName(name);
  setAccessibleName(accessibleName);
  setGeometry(geometry);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
}

void MixerZone::setFace(const QPixmap& face) {
  face_ = face;
  update();
}

void MixerZone::paintEvent(QPaintEvent*) {
  if (face_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, face_);
}

void MixerZone::mousePressEvent(QMouseEvent* e) {
  if (onPress) onPress(e);
  e->accept();
}

void MixerZone::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(e);
  e->accept();
}

void MixerZone::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(e);
  e->accept();
}

void MixerZone::mouseDoubleClickEvent(QMouseEvent* e) {
  // A zone that knows double clicks gets only the double click; on any other the second press
  // is a press like the first.
  if (e->button() == Qt::LeftButton && onClickMark && onClickMark(0, e->position())) {
    e->accept();
    return;
  }
  // Qt sends press, release, double click, release, so a quick second press has no press event of
  // its own; without this call onPress would miss it.
  mousePressEvent(e);
}

bool MixerZone::event(QEvent* e) {
  if (e->type() == widgets::MarkedClickEvent::eventType()) {
    auto* m = static_cast<widgets::MarkedClickEvent*>(e);
    // The accepted flag carries the handler's answer back to the sender, while the return value
    // only says that the event was dealt with here.
    m->setAccepted(onClickMark && onClickMark(m->mark(), QPointF(m->pos())));
    return true;
  }
  return QWidget::event(e);
}

QWidget* makePictureHolder(QWidget* parent, const QString& name, const QPixmap& face) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(face);
  l->resize(face.size());
  l->hide();
  return l;
}

QPixmap holderFace(const QWidget* holder) {
  if (auto* l = qobject_cast<const QLabel*>(holder)) return l->pixmap();
  return {};
}

void guardMenu(QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [] { mdlAPI::MenuOpen = 1; });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
    // With a main form the flag stays at 1 here and the form's ignore period takes over; without
    // one it is cleared at once, or it would stay set.
    if (frmMain* f = frmMain::instance()) f->startMenuIgnore();
    else mdlAPI::MenuOpen = 0;
  });
}

}  // namespace zel::app
