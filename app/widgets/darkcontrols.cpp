// The dark controls' hook-up: the dark palette (and, on X11, the dark title bar hint) for a
// window, and option and check boxes whose captions the engine paints.
#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <xcb/xcb.h>

#include "engine/zel_listview.h"
#include "platform/gfx/surface.h"
#include "app/widgets/darkpalette.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

// Dynamic properties on the widget record what is already set up, so a repeated call from the
// engine adds no second event filter.
constexpr const char* kOptionHooked = "zelOptionHooked";
constexpr const char* kDarkHinted = "zelDarkTitleHint";

// The mask drops the alpha byte, since darkPalette takes 0xRRGGBB: an opaque 0xFF2C2C2C becomes
// 0x2C2C2C.
unsigned windowColour(const QWidget* w) { return w->palette().color(QPalette::Window).rgb() & 0xFFFFFFu; }

// The window manager's hint for a dark title bar, as GTK programs give it.
void setGtkDarkHint(QWidget* window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  static const char kName[] = "_GTK_THEME_VARIANT";
  static const char kUtf8[] = "UTF8_STRING";
  // The 0 for only_if_exists lets the X server create an atom that does not exist yet. sizeof
  // counts the closing NUL, which is no part of an atom's name, hence the minus one.
  xcb_intern_atom_reply_t* name = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  xcb_intern_atom_reply_t* type = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kUtf8 - 1, kUtf8), nullptr);
  if (name && type)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), name->atom,
                        type->atom, 8, 4, "dark");
  // xcb leaves each reply to the caller to free; a failed request gives null, which free accepts.
  free(name);
  free(type);
  // xcb keeps requests in a buffer; the flush sends the property now instead of with some later
  // request.
  xcb_flush(c);
}

// A window not shown yet gets its hint when its native window exists.
class DarkHintOnShow : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      setGtkDarkHint(static_cast<QWidget*>(obj));
      obj->removeEventFilter(this);
      // The filter is still running its own method here, so the event loop deletes it later and
      // not this line at once.
      deleteLater();
    }
    return false;
  }
};

int32_t setDarkMode(ZelWindow window) {
  QWidget* w = widgetFor(window);
  if (!w) return -1;
  darkenUnsetColours(w, darkPalette(windowColour(w)));
  // Each button is darkened from its own window colour, which may differ from the window's.
  // findChildren searches recursively, so buttons inside panels are reached too.
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) darkenUnsetColours(b, darkPalette(windowColour(b)));
  if (w->isWindow() && !w->property(kDarkHinted).toBool()) {
    w->setProperty(kDarkHinted, true);
    if (w->windowHandle()) setGtkDarkHint(w);
    else w->installEventFilter(new DarkHintOnShow(w));
  }
  return 0;
}

// The button's own painting without its caption (the mark and the focus frame), then the engine's
// caption on its field, shown together.
class OptionLabelPainter : public QObject {
 public:
  OptionLabelPainter(ZelWindow handle, QAbstractButton* b) : QObject(b), handle_(handle), button_(b) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::Paint || obj != button_) return false;
    QAbstractButton* b = button_;
    if (b->width() <= 0 || b->height() <= 0) return false;
    const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
    QImage own(b->size(), QImage::Format_RGB32);
    own.fill(b->palette().color(b->backgroundRole()));
    QStyleOptionButton opt;
    // initFrom knows nothing of checked or pressed, so those states are added by hand below.
    // opt.text stays empty, which is why the style draws no caption.
    opt.initFrom(b);
    opt.state |= b->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked)
      opt.state = (opt.state & ~QStyle::State_Off & ~QStyle::State_On) | QStyle::State_NoChange;
    if (b->isDown()) opt.state |= QStyle::State_Sunken;
    opt.iconSize = b->iconSize();
    {
      // The braces end this painter before the image is moved into the picture; an image must not
      // be moved away under an active painter.
      QPainter p(&own);
      b->style()->drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &opt, &p, b);
    }
    ZelImage picture(std::move(own));
    // text and family stay in named variables because the label holds bare pointers into them
    // until the engine call has returned.
    const QByteArray text = b->text().toUtf8();
    const QFontInfo info(b->font());
    const QByteArray family = info.family().toUtf8();
    ZelOptionLabel label{};
    label.text = text.constData();
    label.font = ZelFontSpec{family.constData(), info.pixelSize(), info.bold() ? 1 : 0, info.italic() ? 1 : 0};
    label.enabled = b->isEnabled() ? 1 : 0;
    label.markWidth = b->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, b);
    label.textMargin = b->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, b);
    // Nothing has been drawn on the widget yet, so when the engine declines, returning false lets
    // the button paint itself in full, caption included.
    if (zelPaintOptionLabel(handle_, &picture, &label) != 0) return false;
    QPainter p(b);
    p.drawImage(0, 0, picture.image());
    return true;
  }

 private:
  ZelWindow handle_;
  QAbstractButton* button_;
};

int32_t hookOptionButton(ZelWindow button) {
  auto* b = qobject_cast<QAbstractButton*>(widgetFor(button));
  if (!b || !(qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))) return -1;
  if (!b->property(kOptionHooked).toBool()) {
    b->setProperty(kOptionHooked, true);
    b->installEventFilter(new OptionLabelPainter(button, b));
  }
  b->update();
  return 0;
}

}  // namespace

void installDarkControlHooks() {
  ZelDarkControlHooks h{};
  h.setDarkMode = &setDarkMode;
  h.hookOptionButton = &hookOptionButton;
  zelSetDarkControlHooks(&h);
}

}  // namespace widgets
