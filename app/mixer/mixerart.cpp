/*
 * Paints the mixer's backgrounds, handles and button faces into pixmaps of fixed size. Each public
 * function starts from blank(), adds bevels, captions, scales or plain shapes, and returns the
 * result; nothing is cached or shared between calls except the constant colours. State arguments
 * change shading, colour and wording but not the size, so one face can replace another in place.
 * The scales are drawn at the pixel rows and columns where handle centres travel, so they must
 * move together with the handles' positions. QPixmap needs the GUI application to exist before any
 * of this is called.
 */
#include "app/mixer/mixerart.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zel::app::mixerart {

namespace {

const QColor kBack(0x1C, 0x1C, 0x1C);
const QColor kWell(0x0E, 0x0E, 0x0E);
const QColor kEdge(0x50, 0x50, 0x50);
const QColor kText(0xB8, 0xB8, 0xB8);
const QColor kDim(0x70, 0x70, 0x70);
const QColor kLit(0x40, 0xC8, 0xFF);
const QColor kAlarm(0xFF, 0x40, 0x30);

QFont smallFont(int pixels, bool bold = true) {
  QFont f(QStringLiteral("Liberation Sans"));
  // A pixel size, unlike a point size, does not grow with the screen's DPI, so captions keep
  // fitting their fixed rectangles.
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// A new QPixmap holds undefined pixels, so the fill is required. The transparent default lets
// whatever lies behind show around a handle's bevel.
QPixmap blank(int w, int h, const QColor& fill = Qt::transparent) {
  QPixmap p(w, h);
  p.fill(fill);
  return p;
}

void caption(QPainter& p, const QRect& r, const QString& text, const QColor& colour, int pixels = 9) {
  p.setFont(smallFont(pixels));
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

// Raised faces run from light at the top to dark at the bottom; pressed ones are darker and run
// the other way.
void bevel(QPainter& p, const QRect& r, bool pressed) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, pressed ? QColor(0x22, 0x22, 0x22) : QColor(0x48, 0x48, 0x48));
  g.setColorAt(1, pressed ? QColor(0x30, 0x30, 0x30) : QColor(0x2A, 0x2A, 0x2A));
  p.fillRect(r, g);
  p.setPen(kEdge);
  // drawRect with a one-pixel pen covers one pixel more than the rectangle each way; without the
  // adjustment the right and bottom edges would fall outside the face.
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

// A fader's slot and scale: the handle's centre runs from y `top` to `bottom`, unity at `unity`.
void faderScale(QPainter& p, int slotX, int top, int bottom, int unity, bool master) {
  p.fillRect(QRect(slotX - 2, top, 4, bottom - top), kWell);
  p.setPen(kEdge);
  p.drawRect(QRect(slotX - 2, top, 4, bottom - top).adjusted(0, 0, -1, -1));
  p.setPen(kDim);
  for (int y = top; y <= bottom; y += 10) p.drawLine(slotX - 9, y, slotX - 6, y);
  p.setPen(kText);
  p.drawLine(slotX - 11, unity, slotX - 5, unity);
  // The master scale gets a second long mark at the top of its travel, the row beside which
  // panelBackground writes +6.
  if (master) p.drawLine(slotX - 11, top, slotX - 5, top);
}

}  // namespace

QPixmap panelBackground() {
  QPixmap pm = blank(180, 378, kBack);
  QPainter p(&pm);
  p.setPen(kEdge);
  p.drawRect(0, 0, 179, 377);
  caption(p, QRect(4, 2, 173, 13), QStringLiteral("MASTER EQUALISER"), kText);

  // The equaliser: ten columns of 17 pixels from x 4, the flat line where a handle's centre
  // stands at 51 + 4.5.
  const QRect eq(4, 16, 173, 81);
  p.fillRect(eq, kWell);
  p.setPen(kEdge);
  p.drawRect(eq.adjusted(0, 0, -1, -1));
  p.setPen(QColor(0x2A, 0x2A, 0x2A));
  for (int y : {19, 37, 73, 91}) p.drawLine(6, y, 174, y);
  p.setPen(kDim);
  p.drawLine(6, 55, 174, 55);
  // The bars cover x 12 and 13 in the first column and 165 and 166 in the last. They are painted
  // after the horizontal lines and so cut through them, from y 19 to 91 with the flat line at 55
  // midway.
  for (int b = 0; b < 10; ++b) {
    const int x = 6 + 17 * b + 7;
    p.fillRect(QRect(x - 1, 19, 2, 73), QColor(0x30, 0x30, 0x30));
  }

  // The analyser's place is the engine's (black until the master meter draws).
  p.fillRect(QRect(4, 100, 173, 67), Qt::black);

  // The master faders and their captions; the handles' centres run from 179 + 16 to 299 + 16.
  caption(p, QRect(11, 172, 33, 19), QStringLiteral("L"), kText, 10);
  caption(p, QRect(46, 172, 33, 19), QStringLiteral("R"), kText, 10);
  // Unity at 235 is 40 pixels below the top, on the fifth tick of the 10-pixel scale. The
  // ten-pixel-high captions below start at 190 and 230 so that their middles meet 195 and 235.
  faderScale(p, 27, 195, 315, 235, true);
  faderScale(p, 62, 195, 315, 235, true);
  p.setFont(smallFont(7, false));
  p.setPen(kDim);
  p.drawText(QRect(0, 190, 12, 10), Qt::AlignCenter, QStringLiteral("+6"));
  p.drawText(QRect(0, 230, 12, 10), Qt::AlignCenter, QStringLiteral("0"));

  // The right-hand column of hot zones.
  const struct {
    int y;
    const char* text;
  } zones[] = {{172, "OPTIONS"}, {196, "AGC"}, {220, "HELP"}, {244, "KARAOKE"}, {268, "LISTS"}};
  for (const auto& z : zones) {
    const QRect r(126, z.y, 49, 19);
    bevel(p, r, false);
    caption(p, r, QString::fromLatin1(z.text), kText, 8);
  }
  return pm;
}

QPixmap headphoneTrack() {
  // The headphone handle's centre runs from 219 + 16 to 299 + 16 of the panel.
  QPixmap pm = blank(25, 97, kBack);
  QPainter p(&pm);
  // Panel rows less 219 give these numbers: 235 becomes 16 and 315 becomes 96, which is why the
  // pixmap is 97 high. Unity equals the top here.
  faderScale(p, 12, 16, 96, 16, false);
  return pm;
}

QPixmap masterHandle() {
  QPixmap pm = blank(27, 33);
  QPainter p(&pm);
  bevel(p, QRect(1, 2, 25, 29), false);
  // Rows 15 to 17 are centred on row 16 of 33, the offset by which the scales place a handle's
  // centre below its top.
  p.fillRect(QRect(2, 15, 23, 3), QColor(0xE0, 0xE0, 0xE0));
  p.setPen(kDim);
  for (int y : {7, 11, 21, 25}) p.drawLine(4, y, 22, y);
  return pm;
}

QPixmap headphoneHandle() {
  QPixmap pm = blank(23, 33);
  QPainter p(&pm);
  bevel(p, QRect(1, 2, 21, 29), false);
  p.fillRect(QRect(2, 15, 19, 3), kLit);
  p.setPen(kDim);
  for (int y : {7, 11, 21, 25}) p.drawLine(4, y, 18, y);
  return pm;
}

QPixmap eqHandle() {
  QPixmap pm = blank(15, 9);
  QPainter p(&pm);
  bevel(p, QRect(0, 0, 15, 9), false);
  p.fillRect(QRect(1, 4, 13, 1), kLit);
  return pm;
}

QPixmap smallButton(const QString& text, bool on, bool alarm) {
  QPixmap pm = blank(27, 19);
  QPainter p(&pm);
  bevel(p, pm.rect(), on);
  // The alarm colour counts only while the button is on; an unlit one looks the same either way.
  caption(p, pm.rect(), text, on ? (alarm ? kAlarm : kLit) : kText, 7);
  return pm;
}

QPixmap wideButton(const QString& text, bool on) {
  QPixmap pm = blank(49, 19);
  QPainter p(&pm);
  bevel(p, pm.rect(), on);
  caption(p, pm.rect(), text, on ? kLit : kText, 8);
  return pm;
}

QPixmap cueFace(int mode) {
  QPixmap pm = blank(80, 36, kBack);
  QPainter p(&pm);
  p.setFont(smallFont(8));
  p.setPen(mode == 3 ? kDim : kText);
  p.drawText(QRect(0, 0, 80, 10), Qt::AlignCenter, QStringLiteral("HEADPHONES"));
  // The button itself sits at x 48 to 71 from y 10; the text beside it says what the cue plays.
  const QRect button(48, 11, 24, 23);
  bevel(p, button, mode == 1 || mode == 2);
  caption(p, button, QStringLiteral("CUE"), mode == 3 ? kDim : (mode == 0 ? kText : kLit), 8);
  static const char* what[] = {"PREVIEW", "MASTER", "SPLIT", "OFF"};
  p.setFont(smallFont(7));
  p.setPen(mode == 3 ? kDim : kLit);
  // A mode outside 0 to 3 falls back to the first text instead of reading past the array.
  p.drawText(QRect(0, 11, 47, 23), Qt::AlignCenter, QString::fromLatin1(what[mode < 0 || mode > 3 ? 0 : mode]));
  return pm;
}

QPixmap crossFaderBackground() {
  QPixmap pm = blank(260, 30, kBack);
  QPainter p(&pm);
  // The handle's centre runs from 41 + 16 to 185 + 16; the centre mark at 113 + 16.
  p.fillRect(QRect(57, 13, 145, 4), kWell);
  p.setPen(kEdge);
  p.drawRect(QRect(57, 13, 145, 4).adjusted(0, 0, -1, -1));
  p.setPen(kDim);
  // Nine ticks, 18 pixels apart; the fifth, at 57 + 4 * 18 = 129, meets the longer centre mark.
  for (int x = 57; x <= 201; x += 18) p.drawLine(x, 25, x, 28);
  p.setPen(kText);
  p.drawLine(129, 24, 129, 29);
  caption(p, QRect(22, 0, 17, 12), QStringLiteral("A"), kText, 9);
  caption(p, QRect(220, 0, 17, 12), QStringLiteral("B"), kText, 9);
  return pm;
}

QPixmap crossFaderHandle() {
  QPixmap pm = blank(33, 21);
  QPainter p(&pm);
  bevel(p, pm.rect(), false);
  p.fillRect(QRect(15, 1, 3, 19), QColor(0xE0, 0xE0, 0xE0));
  return pm;
}

QPixmap fadeButton(bool towardsRight, bool fading) {
  QPixmap pm = blank(17, 17);
  QPainter p(&pm);
  bevel(p, pm.rect(), fading);
  // Turned on only after the bevel, whose one-pixel outline would otherwise blur across two
  // pixels; the arrow's slanted edges need it.
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  if (towardsRight) {
    arrow.moveTo(5, 4);
    // The tip at 8.5 is half of the 17-pixel face, and the other arrow mirrors this one by
    // swapping x 5 and 12.
    arrow.lineTo(12, 8.5);
    arrow.lineTo(5, 13);
  } else {
    arrow.moveTo(12, 4);
    arrow.lineTo(5, 8.5);
    arrow.lineTo(12, 13);
  }
  arrow.closeSubpath();
  p.fillPath(arrow, fading ? kLit : kText);
  return pm;
}

QPixmap swapButton() {
  QPixmap pm = blank(17, 17);
  QPainter p(&pm);
  bevel(p, pm.rect(), false);
  caption(p, pm.rect(), QStringLiteral("A/B"), kText, 6);
  return pm;
}

}  // namespace zel::app::mixerart
