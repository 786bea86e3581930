/*
 * Turns the forms' font names and packed colours into Qt fonts and palettes, and supplies a
 * clickable label, an outline widget and pictures drawn in code. The palette helpers and the
 * outline pass their colours through colorOf, so callers keep to blue-green-red numbers. The
 * picture functions share no state: they paint a fresh pixmap of the asked size and return it.
 */
#include "app/dialogs/dialogwidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/widgets/formfonts.h"

namespace zel::app::dialogs {

QFont formFont(const QString& family, double points, bool bold) { return widgets::formFont(family, points, bold); }

QFont defaultFont() { return widgets::formsFont(); }

// The lowest byte is red and the third is blue, the reverse of the usual RRGGBB: 0xFFC080 gives
// red 0x80, green 0xC0, blue 0xFF, a light blue. A top byte is ignored.
QColor colorOf(unsigned c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Window and Base both get the back colour, since plain widgets fill with the first and lists with
// the second. Setting the three groups keeps the colours when the control is disabled or its
// window loses focus.
void setColors(QWidget* w, unsigned back, unsigned fore) {
  QPalette p = w->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, colorOf(back));
    p.setColor(g, QPalette::Base, colorOf(back));
    p.setColor(g, QPalette::WindowText, colorOf(fore));
    p.setColor(g, QPalette::Text, colorOf(fore));
  }
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setTextColor(QWidget* w, unsigned fore) {
  QPalette p = w->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::WindowText, colorOf(fore));
    p.setColor(g, QPalette::Text, colorOf(fore));
  }
  w->setPalette(p);
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void ClickLabel::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  emit pressed(e->button());
}

OutlineShape::OutlineShape(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A width under 1 becomes 1, because Qt takes a pen width of 0 as a hairline and paintEvent insets
// by this number.
void OutlineShape::setBorder(unsigned colorRef, int width) {
  color_ = colorOf(colorRef);
  width_ = width < 1 ? 1 : width;
  update();
}

void OutlineShape::setHatched(bool on) {
  hatched_ = on;
  update();
}

void OutlineShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (hatched_) p.fillRect(rect(), QBrush(QColor(0x60, 0x60, 0x60), Qt::DiagCrossPattern));
  QPen pen(color_);
  pen.setWidth(width_);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The pen straddles the rectangle's line, so insetting by half keeps the stroke inside the
  // widget. At width 3 in a 100-pixel widget the rectangle runs from 1 to 98 and the stroke covers
  // 0 to 99.
  const int h = width_ / 2;
  p.drawRect(QRect(h, h, width() - width_, height() - width_));
}

namespace {

// A new pixmap holds undefined pixels until filled; transparency lets the background show around
// the drawn shape.
QPixmap blank(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  return pm;
}

}  // namespace

QPixmap arrowPicture(int w, int h) {
  QPixmap pm = blank(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(1, h * 0.35);
  path.lineTo(w * 0.55, h * 0.35);
  path.lineTo(w * 0.55, 1);
  path.lineTo(w - 1, h / 2.0);
  path.lineTo(w * 0.55, h - 1);
  path.lineTo(w * 0.55, h * 0.65);
  path.lineTo(1, h * 0.65);
  path.closeSubpath();
  p.fillPath(path, QColor(0x30, 0xD0, 0x30));
  p.setPen(QColor(0x10, 0x60, 0x10));
  p.drawPath(path);
  return pm;
}

QPixmap helpPicture(int w, int h) {
  QPixmap pm = blank(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Two pixels less than the shorter side leaves a margin for the outline: 24 by 20 gives a
  // diameter of 18 at (3, 1).
  const int d = qMin(w, h) - 2;
  const QRect circle((w - d) / 2, (h - d) / 2, d, d);
  p.setBrush(QColor(0x32, 0x98, 0xEB));
  p.setPen(Qt::white);
  p.drawEllipse(circle);
  p.setFont(formFont(QStringLiteral("Arial"), d * 0.45, true));
  p.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
  return pm;
}

QPixmap servicePicture(int w, int h) {
  QPixmap pm = blank(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0xC0, 0xFF), 1.2));
  const QRectF r(1, 1, w - 2, h - 2);
  p.drawEllipse(r);
  p.drawEllipse(QRectF(w * 0.3, 1, w * 0.4, h - 2));
  p.drawLine(QPointF(1, h / 2.0), QPointF(w - 1, h / 2.0));
  return pm;
}

QPixmap emojiButtonPicture(int w, int h) {
  QPixmap pm = blank(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
  p.setPen(Qt::white);
  p.setFont(formFont(QStringLiteral("Calibri"), 9, true));
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("\U0001F600 Emoji..."));
  return pm;
}

QPixmap placeholderPicture(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(QColor(0x30, 0x30, 0x30));
  QPainter p(&pm);
  p.setPen(QColor(0x90, 0x90, 0x90));
  p.setFont(formFont(QStringLiteral("Arial"), 9, true));
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("No Picture"));
  return pm;
}

}  // namespace zel::app::dialogs
