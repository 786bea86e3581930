#pragma once
// A widget that shows what the engine draws for it: the engine gets the widget's drawing target
// (a window handle) and presents finished surfaces to it from any thread; the widget paints the
// newest one on the UI thread.
#include <QImage>
#include <QWidget>

#include "engine/zel_types.h"

namespace widgets {

class SurfaceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SurfaceWidget(QWidget* parent = nullptr);
  ~SurfaceWidget() override;
  // The handle the engine draws to (a ZelDC, also a window handle).
  ZelDC drawTarget() const { return handle_; }
  // The picture shown now (null before the first frame).
  const QImage& shownFrame() const { return shown_; }
  // The newest picture, taken now if one came, for an owner that paints the whole widget itself.
  const QImage& newestFrame() {
    takeFrame();
    return shown_;
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void reportGeometry();
  // Takes the newest frame, if one came; returns the part of the picture it changed.
  QRect takeFrame();
  ZelDC handle_ = 0;
  QImage shown_;
};

}  // namespace widgets
