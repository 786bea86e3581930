#include "app/widgets/deckscrollhooks.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "platform/gfx/surface.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

constexpr const char* kHookedProperty = "zelDeckScrollHooked";

// Horizontal wheel turns over the scroll bar or its parent go to the engine and stop there, so
// the scroll bar does not also move by itself. The bar itself is painted on its dark trough.
class ScrollBarHook : public QObject {
 public:
  ScrollBarHook(ZelWindow handle, QScrollBar* bar, QColor trough)
      : QObject(bar), handle_(handle), bar_(bar), trough_(trough) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Paint && obj == bar_) {
      paintBar();
      return true;
    }
    if (e->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(e);
    const int dx = wheel->angleDelta().x();
    if (dx == 0) return false;  // an upright wheel: not the engine's
    // Qt counts a turn to the left as positive; the engine's messages count right as positive.
    zelScrollWheel(handle_, -dx);
    wheel->accept();
    return true;
  }

 private:
  // The style draws the arrows and the thumb; the trough under them is ours.
  void paintBar() {
    QPainter p(bar_);
    p.fillRect(bar_->rect(), trough_);
    QStyleOptionSlider opt;
    opt.initFrom(bar_);
    opt.subControls = QStyle::SubControls(QStyle::SC_All);
    opt.subControls.setFlag(QStyle::SC_ScrollBarGroove, false);
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = bar_->orientation();
    if (opt.orientation == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar_->minimum();
    opt.maximum = bar_->maximum();
    opt.sliderPosition = bar_->sliderPosition();
    opt.sliderValue = bar_->value();
    opt.singleStep = bar_->singleStep();
    opt.pageStep = bar_->pageStep();
    opt.upsideDown = bar_->invertedAppearance();
    if (bar_->isSliderDown()) {
      opt.activeSubControls = QStyle::SC_ScrollBarSlider;
      opt.state |= QStyle::State_Sunken;
    }
    bar_->style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, bar_);
  }

  ZelWindow handle_;
  QScrollBar* bar_;
  QColor trough_;
};

// The boxes are plain strips of their background colour: the picture starts as that, the engine
// paints its caption over it, and the picture is what the box shows. A box without a caption
// paints as usual.
class CaptionPainter : public QObject {
 public:
  CaptionPainter(ZelWindow box, QObject* parent) : QObject(parent), box_(box) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (w->width() <= 0 || w->height() <= 0) return false;
    QImage own(w->size(), QImage::Format_RGB32);
    own.fill(w->palette().color(w->backgroundRole()));
    ZelImage picture(std::move(own));
    if (zelPaintCaptionBox(box_, &picture) != 1) return false;
    QPainter p(w);
    p.drawImage(0, 0, picture.image());
    return true;
  }

 private:
  ZelWindow box_;
};

}  // namespace

int32_t hookScrollBar(ZelWindow scrollBar, uint32_t trough) {
  auto* bar = qobject_cast<QScrollBar*>(widgetFor(scrollBar));
  if (!bar) return -1;
  if (bar->property(kHookedProperty).toBool()) return 0;
  bar->setProperty(kHookedProperty, true);
  auto* hook = new ScrollBarHook(scrollBar, bar, QColor::fromRgb(plat::rgbFromColorRef(trough) | 0xFF000000u));
  bar->installEventFilter(hook);
  if (QWidget* parent = bar->parentWidget()) parent->installEventFilter(hook);
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [scrollBar] { zelScrollThumbReleased(scrollBar); });
  bar->update();
  return 0;
}

int32_t hookCaptionBox(ZelWindow box) {
  QWidget* w = widgetFor(box);
  if (!w) return -1;
  if (!w->property(kHookedProperty).toBool()) {
    w->setProperty(kHookedProperty, true);
    w->installEventFilter(new CaptionPainter(box, w));
  }
  w->update();
  return 0;
}

void repaintWindow(ZelWindow window) {
  if (QWidget* w = widgetFor(window)) w->update();
}

void installDeckScrollHooks() {
  ZelScrollHooks hooks{};
  hooks.hookScrollBar = &hookScrollBar;
  hooks.hookCaptionBox = &hookCaptionBox;
  hooks.repaint = &repaintWindow;
  zelSetScrollHooks(&hooks);
}

}  // namespace widgets
