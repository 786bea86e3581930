/*
 * Gives the program a dark Fusion-based style and colours forms and their controls to match.
 * installApplicationTheme sets the style and palette for the whole application; ApplyFormTheme
 * then treats one form and passes its controls to ApplyControlTheme, leaving out children that are
 * windows and whatever lies inside a marked user control. The hooks are shared by all forms and
 * are called only if set, so install them, and mark user controls, before a form is themed.
 */
#include "app/common/visualstyles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include "app/common/picturebutton.h"
#include "app/widgets/darkpalette.h"

namespace zel::app::VisualStyles {

namespace {

constexpr const char* kUserControl = "zelUserControl";

QColor rgb(unsigned v) { return QColor::fromRgb(v | 0xFF000000u); }

constexpr int kMarkSize = 13;
constexpr int kMarkSpacing = 1;

DarkControlHooks& hooks() {
  static DarkControlHooks h;
  return h;
}

// Fusion, with the borders of frames and group boxes in grey rather than shaded, and the check
// and option marks of the size the forms are laid out for (13 pixels, the caption close after).
class DarkFrameStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
    switch (m) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
        return kMarkSize;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing:
        return kMarkSpacing;
      default:
        return QProxyStyle::pixelMetric(m, opt, w);
    }
  }

  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
    // The whole option rectangle is outlined one pixel wide, whatever line width the option
    // carries.
    if (pe == PE_FrameGroupBox) {
      drawBorder(opt->rect, 1, p);
      return;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

  void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                   const QWidget* w) const override {
    if (ce == CE_ShapedFrame) {
      if (const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(opt)) {
        // Only box-like shapes get the grey border; lines and other shapes fall through to the
        // base style.
        switch (f->frameShape) {
          case QFrame::Box:
          case QFrame::Panel:
          case QFrame::StyledPanel:
          case QFrame::WinPanel:
            // A line width of 0 still gives a one-pixel border.
            drawBorder(f->rect, qMax(1, f->lineWidth), p);
            return;
          default:
            break;
        }
      }
    }
    QProxyStyle::drawControl(ce, opt, p, w);
  }

 private:
  // Fills four strips, the side ones only between top and bottom so that no corner is painted
  // twice. For 100 x 50 at the origin and a width of 2, the bottom strip starts at 49 - 2 + 1 = 48
  // and the sides cover 46 rows from row 2.
  static void drawBorder(const QRect& r, int width, QPainter* p) {
    p->save();
    // A pen would widen each strip beyond its rectangle.
    p->setPen(Qt::NoPen);
    p->setBrush(rgb(kFrameBorderColor));
    const QRect inner = r.adjusted(width, width, -width, -width);
    p->drawRect(QRect(r.left(), r.top(), r.width(), width));
    p->drawRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width));
    p->drawRect(QRect(r.left(), inner.top(), width, inner.height()));
    p->drawRect(QRect(r.right() - width + 1, inner.top(), width, inner.height()));
    p->restore();
  }
};

// The theme's colours: background and text of windows, fields and buttons, from the one dark
// palette. A control keeps the colours it was given before it is themed.
QPalette themeColours() {
  const QPalette dark = widgets::darkPalette(kBackColor);
  // Starts as the application's palette; only the six roles below are set explicitly, in each
  // colour group.
  QPalette p;
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::WindowText, QPalette::Text,
                    QPalette::ButtonText}) {
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(g, role, dark.color(g, role));
  }
  return p;
}

void darkColours(QWidget* w) { widgets::darkenUnsetColours(w, themeColours()); }

bool insideUserControl(const QWidget* w, const QWidget* form) {
  // The walk starts at the parent, so a marked control is itself themed and only its descendants
  // are passed over. It stops before the form, whose own mark therefore does not count.
  for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
    if (p->property(kUserControl).toBool()) return true;
  return false;
}

template <typename Fn>
void forEachControl(QWidget* form, Fn fn) {
  // findChildren searches at every depth and returns a finished list, so the callback does not
  // disturb the search.
  for (QWidget* c : form->findChildren<QWidget*>()) {
    if (c->isWindow() || insideUserControl(c, form)) continue;
    fn(c);
  }
}

}  // namespace

void installApplicationTheme() {
  // The application takes ownership of the new style, and the proxy style that of the Fusion style
  // inside it.
  QApplication::setStyle(new DarkFrameStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  QApplication::setPalette(widgets::darkPalette(kBackColor));
}

void markUserControl(QWidget* w) {
  if (w) w->setProperty(kUserControl, true);
}

// Replaces the whole set; controls already themed are not visited again.
void setDarkControlHooks(DarkControlHooks h) { hooks() = std::move(h); }
const DarkControlHooks& darkControlHooks() { return hooks(); }

void ApplyFormTheme(QWidget* form) {
  if (!form) return;
  darkColours(form);
  form->setAutoFillBackground(true);
  if (hooks().setDarkMode) hooks().setDarkMode(form);
  // The list already holds nested controls, so ApplyControlTheme treats one control and does not
  // descend itself.
  forEachControl(form, [](QWidget* c) { ApplyControlTheme(c); });
}

void ApplyControlTheme(QWidget* control) {
  if (!control) return;
  if (hooks().setDarkMode) hooks().setDarkMode(control);
  darkColours(control);
  // Graphical buttons paint themselves; standard option and check boxes get their caption painted
  // by the dark controls' hook.
  if (!qobject_cast<PictureButton*>(control) &&
      (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))) {
    if (hooks().subclassOption) hooks().subclassOption(control);
  }
}

// Resets only the pointer state of picture buttons; the colours, and whatever the hooks did, stay
// as ApplyFormTheme left them.
void RemoveFormTheme(QWidget* form) {
  if (!form) return;
  forEachControl(form, [](QWidget* c) {
    if (auto* b = qobject_cast<PictureButton*>(c)) b->resetThemeState();
  });
}

}  // namespace zel::app::VisualStyles
