#include "app/widgets/surfacewidget.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/gfx/handover.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  handle_ = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  bindWidget(handle_, this);
  // Only the part of the picture that changed is painted again.
  plat::attachSurfaceTarget(handle_, [this] { update(takeFrame()); });
  reportGeometry();
}

SurfaceWidget::~SurfaceWidget() {
  plat::detachSurfaceTarget(handle_);
  unbindWidget(handle_);
  plat::unregisterWindow(handle_);
}

QRect SurfaceWidget::takeFrame() {
  QRect changed;
  return plat::takeLatestFrame(handle_, shown_, &changed) ? changed : QRect();
}

void SurfaceWidget::paintEvent(QPaintEvent* e) {
  // A paint shows the newest frame; what it changed outside this paint is painted next.
  const QRect changed = takeFrame();
  if (!e->rect().contains(changed)) update(changed);
  QPainter p(this);
  p.setClipRegion(e->region());
  const QRect part = e->rect() & shown_.rect();
  if (!part.isEmpty()) p.drawImage(part.topLeft(), shown_, part);
  // What the frame does not cover stays black.
  QRegion rest = QRegion(rect()) - QRegion(shown_.rect());
  for (const QRect& r : rest) p.fillRect(r, Qt::black);
}

void SurfaceWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  reportGeometry();
}

void SurfaceWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  reportGeometry();
}

void SurfaceWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  reportGeometry();
}

void SurfaceWidget::reportGeometry() { plat::setSurfaceTargetGeometry(handle_, size(), isVisible()); }

}  // namespace widgets
