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
  plat::attachSurfaceTarget(handle_, [this] {
    // The frame is taken in paintEvent; here only a repaint is asked for.
    update();
  });
  reportGeometry();
}

SurfaceWidget::~SurfaceWidget() {
  plat::detachSurfaceTarget(handle_);
  unbindWidget(handle_);
  plat::unregisterWindow(handle_);
}

void SurfaceWidget::paintEvent(QPaintEvent* e) {
  plat::takeLatestFrame(handle_, shown_);
  QPainter p(this);
  p.setClipRegion(e->region());
  if (!shown_.isNull()) p.drawImage(0, 0, shown_);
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
