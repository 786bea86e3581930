/*
 * Paints button images in code and hands them out as pixmaps. A request goes to playlistPicture,
 * which answers from its cache or paints a black pixmap through drawNamed; that tries the table of
 * two-look buttons first, then the fixed names and the numbered "tv" and "mpx" families. The
 * drawers share a few helpers that leave their pen and brush set on the painter, so each step sets
 * its own before drawing. Table and cache are function statics without a lock, so calls belong on
 * the GUI thread, which QPixmap needs anyway.
 */
#include "app/playlist/playlistpictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace zel::app {

namespace {

const QColor kFace(0x2A, 0x2A, 0x2E), kFaceLit(0x44, 0x44, 0x4C), kEdge(0x60, 0x60, 0x68), kEdgeLit(0xC0, 0xC0, 0xFF);
const QColor kDim(0xA8, 0xA8, 0xA8);

// The tint counts only when lit; unlit, or with the default invalid colour, the face falls back to
// the greys.
void face(QPainter& p, QRectF r, bool lit, QColor tint = QColor()) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, tint.isValid() && lit ? tint.lighter(115) : (lit ? kFaceLit.lighter(130) : kFace.lighter(120)));
  g.setColorAt(1, tint.isValid() && lit ? tint.darker(160) : (lit ? kFaceLit : kFace));
  p.setPen(QPen(lit ? kEdgeLit : kEdge, 1));
  p.setBrush(g);
  // A 1-pixel pen straddles its path, so the half-pixel inset puts the outline on whole pixels: a
  // width of 40 is drawn from 0.5 to 39.5 and nothing is cut off at the edge.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void label(QPainter& p, QRectF r, const QString& text, QColor colour, int pixels) {
  QFont f(QStringLiteral("Liberation Sans"));
  // A size in pixels, not points, keeps the text in proportion to the pixmap whatever the screen's
  // DPI.
  f.setPixelSize(pixels);
  f.setBold(true);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

// A filled triangle pointing right (dir 1) or left (-1), centred at c.
void arrow(QPainter& p, QPointF c, qreal size, int dir, QColor colour) {
  // dir swaps base and tip around the centre: at x 20 with size 9, dir 1 runs from 15.5 to a tip
  // at 24.5, and dir -1 from 24.5 to 15.5.
  QPainterPath t;
  t.moveTo(c.x() - dir * size / 2, c.y() - size / 2);
  t.lineTo(c.x() + dir * size / 2, c.y());
  t.lineTo(c.x() - dir * size / 2, c.y() + size / 2);
  t.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(t);
}

void pill(QPainter& p, QRectF r, QColor fill, const QString& text, QColor textColour) {
  p.setPen(QPen(fill.lighter(140), 1));
  p.setBrush(fill);
  // Half the inset height makes the ends half circles: a height of 20 is drawn 18 high with radius
  // 9.
  const qreal radius = (r.height() - 2) / 2;
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
  // The text follows the height but stops shrinking at 7 pixels: a height of 20 gives 17, a height
  // of 9 gives 7 instead of 6.
  label(p, r, text, textColour, std::max(7, static_cast<int>(r.height()) - 3));
}

using Draw = std::function<void(QPainter&, QRectF, bool lit)>;

// The transport buttons by their picture's stem; "_on" is the lit look.
const QHash<QString, Draw>& buttons() {
  // Built on the first call and kept. Keys are stems without "_on" or "_off"; drawNamed cuts the
  // suffix off and passes it as the bool. Each drawer calls face first, because the face would
  // cover whatever was painted before it.
  static const QHash<QString, Draw> d = {
      {QStringLiteral("play"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on);
         arrow(p, r.center(), r.height() * 0.5, 1, on ? QColor(0x60, 0xFF, 0x60) : QColor(0x30, 0xC0, 0x30));
       }},
      {QStringLiteral("stop"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on);
         p.setPen(Qt::NoPen);
         p.setBrush(on ? QColor(0xFF, 0x60, 0x60) : QColor(0xC0, 0x30, 0x30));
         const qreal s = r.height() * 0.45;
         p.drawRect(QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s));
       }},
      {QStringLiteral("open"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on);
         const QColor c = on ? QColor(0x90, 0xC8, 0xFF) : QColor(0x50, 0x90, 0xD0);
         // top and mid come from the height alone, so the drawing relies on a rectangle that
         // starts at y 0, as playlistPicture passes. At height 20 the triangle spans 4 to 11.6 and
         // the bar starts at 13.6.
         const qreal cx = r.center().x(), top = r.height() * 0.2, mid = r.height() * 0.58;
         QPainterPath t;
         t.moveTo(cx, top);
         t.lineTo(cx + 8, mid);
         t.lineTo(cx - 8, mid);
         t.closeSubpath();
         p.setPen(Qt::NoPen);
         p.setBrush(c);
         p.drawPath(t);
         p.drawRect(QRectF(cx - 8, mid + 2, 16, 3));
       }},
      {QStringLiteral("cue"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0xC0, 0xA0, 0x00));
         label(p, r, QStringLiteral("CUE"), on ? Qt::black : kDim, 11);
       }},
      {QStringLiteral("duck"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0xD0, 0x70, 0x00));
         // A level stepping down.
         p.setPen(Qt::NoPen);
         p.setBrush(on ? Qt::black : kDim);
         // Each bar starts 4 lower and is 4 shorter, so they share a bottom edge at height - 6:
         // for height 24 the tops are 6, 10 and 14 and the bottoms all 18.
         for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6 + i * 6, 6 + i * 4, 4, r.height() - 12 - i * 4));
       }},
      {QStringLiteral("prev"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on);
         const QColor c = on ? Qt::white : kDim;
         // The arrow moves 2 right to make room for the bar: around x 20 it spans 17.5 to 26.5 and
         // the bar 14 to 16. "next" mirrors these numbers.
         arrow(p, r.center() + QPointF(2, 0), 9, -1, c);
         p.fillRect(QRectF(r.center().x() - 6, r.center().y() - 4.5, 2, 9), c);
       }},
      {QStringLiteral("next"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on);
         const QColor c = on ? Qt::white : kDim;
         arrow(p, r.center() - QPointF(2, 0), 9, 1, c);
         p.fillRect(QRectF(r.center().x() + 4, r.center().y() - 4.5, 2, 9), c);
       }},
      {QStringLiteral("repeat"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0x20, 0x80, 0x40));
         const QColor c = on ? Qt::white : kDim;
         p.setPen(QPen(c, 1.5));
         p.setBrush(Qt::NoBrush);
         const QRectF loop(r.center().x() - 8, r.center().y() - 4, 16, 8);
         p.drawRoundedRect(loop, 3, 3);
         arrow(p, QPointF(loop.center().x() + 1, loop.top()), 5, 1, c);
       }},
      {QStringLiteral("shuffle"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0x20, 0x60, 0xA0));
         const QColor c = on ? Qt::white : kDim;
         p.setPen(QPen(c, 1.5));
         const qreal x0 = r.center().x() - 8, x1 = r.center().x() + 6, y0 = r.center().y() - 4, y1 = r.center().y() + 4;
         p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
         p.drawLine(QPointF(x0, y1), QPointF(x1, y0));
         // The arrowheads come after both lines because arrow switches the pen off, and a line
         // drawn after it would not show.
         arrow(p, QPointF(x1 + 1, y0), 5, 1, c);
         arrow(p, QPointF(x1 + 1, y1), 5, 1, c);
       }},
      {QStringLiteral("preview"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0x90, 0x40, 0x90));
         // Headphones.
         const QColor c = on ? Qt::white : kDim;
         p.setPen(QPen(c, 1.5));
         p.setBrush(Qt::NoBrush);
         const QRectF band(r.center().x() - 6, r.center().y() - 6, 12, 12);
         // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
         // to 180 * 16 is the upper half.
         p.drawArc(band, 0, 180 * 16);
         p.setPen(Qt::NoPen);
         p.setBrush(c);
         p.drawRect(QRectF(band.left() - 1, r.center().y(), 3, 5));
         p.drawRect(QRectF(band.right() - 2, r.center().y(), 3, 5));
       }},
      {QStringLiteral("listopts"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on);
         const QColor c = on ? Qt::white : kDim;
         for (int i = 0; i < 3; ++i) p.fillRect(QRectF(r.center().x() - 8, r.center().y() - 5 + i * 4, 16, 2), c);
       }},
      {QStringLiteral("sidea"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0x30, 0x70, 0xE0));
         label(p, r, QStringLiteral("A"), on ? Qt::white : kDim, 9);
       }},
      {QStringLiteral("sideb"),
       [](QPainter& p, QRectF r, bool on) {
         face(p, r, on, QColor(0x30, 0x70, 0xE0));
         label(p, r, QStringLiteral("B"), on ? Qt::white : kDim, 9);
       }},
      {QStringLiteral("settings"),
       [](QPainter& p, QRectF r, bool on) {
         // The face stays unlit in both looks; only the caption brightens.
         face(p, r, false);
         label(p, r, QStringLiteral("SETTINGS"), on ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x70, 0x70, 0x70), 10);
       }},
  };
  return d;
}

// known is set true up front so that each match can simply return; only falling through every test
// turns it false.
void drawNamed(QPainter& p, QRectF r, const QString& name, bool* known) {
  *known = true;
  // "play_off" is cut at 4 into "play" and "off". A name without an underscore, or with its only
  // one in front, skips the table; an unknown stem or look goes on to the tests below.
  const int cut = name.lastIndexOf(u'_');
  if (cut > 0) {
    const auto it = buttons().find(name.left(cut));
    const QString look = name.mid(cut + 1);
    if (it != buttons().end() && (look == QStringLiteral("off") || look == QStringLiteral("on"))) {
      (*it)(p, r, look == QStringLiteral("on"));
      return;
    }
  }
  if (name == QStringLiteral("punch0")) return pill(p, r, QColor(0x50, 0x50, 0x58), QStringLiteral("XFADE"), QColor(0xE0, 0xE0, 0xE0));
  if (name == QStringLiteral("punch1")) return pill(p, r, QColor(0x10, 0x90, 0x30), QStringLiteral("ON"), Qt::white);
  if (name == QStringLiteral("punch2")) return pill(p, r, QColor(0xC0, 0x18, 0x18), QStringLiteral("MUTE"), Qt::white);
  // toInt gives 0 when the last character is no digit, which fails the 1 to 4 checks below and
  // keeps the n - 1 lookups inside their arrays. The length checks turn away names such as "tv13",
  // whose last digit alone would pass.
  const int n = name.right(1).toInt();
  if (name.startsWith(QStringLiteral("tv")) && name.size() == 3 && n >= 1 && n <= 4) {
    // 1 dim, 2 ready, 3 on the karaoke screen, 4 sound only.
    static const QColor kTv[4] = {QColor(0x60, 0x60, 0x60), QColor(0xE0, 0xE0, 0xE0), QColor(0x40, 0xFF, 0x40),
                                  QColor(0xFF, 0x50, 0x50)};
    face(p, r, n == 3, QColor(0x10, 0x60, 0x10));
    label(p, r, QStringLiteral("TV"), kTv[n - 1], std::max(7, static_cast<int>(r.height()) - 3));
    // The strike is drawn after the label so that it crosses the letters.
    if (n == 4) {
      p.setPen(QPen(kTv[3], 1.5));
      p.drawLine(QPointF(r.left() + 5, r.bottom() - 2), QPointF(r.right() - 5, r.top() + 2));
    }
    return;
  }
  if (name.startsWith(QStringLiteral("mpx")) && name.size() == 4 && n >= 1 && n <= 4) {
    static const char* const kMpx[4] = {"ST", "L", "R", "MONO"};
    // Only mode 1 has the plain face; the other three are lit so that a changed channel mode
    // stands out.
    face(p, r, n != 1, QColor(0x70, 0x40, 0x90));
    label(p, r, QString::fromLatin1(kMpx[n - 1]), n == 1 ? kDim : Qt::white, std::max(7, static_cast<int>(r.height()) - 3));
    return;
  }
  *known = false;
}

}  // namespace

QPixmap playlistPicture(const QString& name, int w, int h) {
  static QHash<QString, QPixmap> cache;
  // arg works on the literal alone, before the name is joined on, so "play_off" at 24 by 20
  // becomes "play_off@24x20".
  const QString key = name + QStringLiteral("@%1x%2").arg(w).arg(h);
  if (auto it = cache.find(key); it != cache.end()) return *it;
  // An empty size gives a null pixmap and is not cached.
  if (w <= 0 || h <= 0) return {};
  QPixmap pm(w, h);
  // A new pixmap's contents are undefined, and the rounded faces leave the corners bare, so the
  // background must be filled first.
  pm.fill(Qt::black);
  bool known = false;
  {
    // The inner block ends the painter before pm is replaced or copied below; a pixmap must not be
    // swapped out while a painter is active on it.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawNamed(p, QRectF(0, 0, w, h), name, &known);
  }
  if (!known) pm = QPixmap();
  // The null picture of an unknown name is stored too, so asking again costs only a lookup.
  cache.insert(key, pm);
  return pm;
}

}  // namespace zel::app
