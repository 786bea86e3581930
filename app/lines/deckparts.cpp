/*
 * Turns Qt mouse events on a deck's pieces into the deck's own handler calls. DeckPart and
 * DeckSurface offer each event to their PartMouse first and fall back to the base class only for
 * what it does not take. DeckPart also keeps a picture and paints it over a fill.
 */
#include "app/lines/deckparts.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/lines/vbmouse.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

bool PartMouse::handle(QWidget*, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      const auto& fn = e->type() == QEvent::MouseButtonPress ? down : e->type() == QEvent::MouseMove ? move : up;
      if (fn) fn(vbButtonOf(*m), vbShift(m->modifiers()), m->position().x(), m->position().y());
      // Taken even without a handler, so the press does not travel on to the parent widget.
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      // The second press of a double click is the double click alone.
      auto* m = static_cast<QMouseEvent*>(e);
      // The release that follows still goes to up, without a down of its own before it.
      if (m->button() == Qt::LeftButton && dblClick) dblClick(0);
      return true;
    }
    default:
      if (e->type() == widgets::MarkedClickEvent::eventType()) {
        auto* c = static_cast<widgets::MarkedClickEvent*>(e);
        if (dblClick) dblClick(c->mark());
        c->accept();
        return true;
      }
      return false;
  }
}

DeckPart::DeckPart(QWidget* parent, const QString& name, const QString& accessibleName) : QWidget(parent) {
  setObjectName(name);
  setAccessibleName(accessibleName);
  // Qt clears nothing behind an opaque widget, so paintEvent must fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

// A picture given without a name is always repainted, as there is no name to compare.
void DeckPart::setPicture(const QPixmap& p, const QString& pictureName) {
  // The same picture again (the once-a-second button refresh) needs no repaint.
  if (!pictureName.isEmpty() && pictureName == pictureName_ && p.cacheKey() == picture_.cacheKey()) return;
  picture_ = p;
  pictureName_ = pictureName;
  setProperty("uiValue", pictureName);
  update();
}

void DeckPart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fill_);
  if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
}

bool DeckPart::event(QEvent* e) {
  if (mouse.handle(this, e)) return true;
  return QWidget::event(e);
}

DeckSurface::DeckSurface(QWidget* parent, const QString& name, const QString& accessibleName)
    : widgets::SurfaceWidget(parent) {
  setObjectName(name);
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::NoFocus);
}

bool DeckSurface::event(QEvent* e) {
  if (mouse.handle(this, e)) return true;
  return widgets::SurfaceWidget::event(e);
}

}  // namespace zel::app
