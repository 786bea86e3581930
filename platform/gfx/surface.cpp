/*
 * Holds a 32-bit picture and draws into it by two routes. Fills, single pixels and one-pixel lines
 * write the row memory directly; wide lines, text and scaled images go through a QPainter opened
 * for that one call. Both routes keep to clipRect(), which is already cut to the picture and
 * therefore also bounds the direct memory writes. Colours arrive as 0x00RRGGBB and are given an
 * opaque top byte. On a surface without a picture the drawing calls do nothing.
 */
#include "platform/gfx/surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <QTransform>
#include <cmath>
#include <cstdlib>

namespace plat {

namespace {

bool validSize(int w, int h) {
  return w > 0 && h > 0 && w <= Surface::kMaxSide && h <= Surface::kMaxSide;
}

QColor qcolor(uint32_t rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

// When flags conflict, centre wins over right, vertical centre over bottom, and single line over
// word break; with none set the text goes top left.
int qtAlign(uint32_t flags) {
  int a = 0;
  a |= (flags & kTextCenter) ? Qt::AlignHCenter : (flags & kTextRight) ? Qt::AlignRight : Qt::AlignLeft;
  a |= (flags & kTextVCenter) ? Qt::AlignVCenter : (flags & kTextBottom) ? Qt::AlignBottom : Qt::AlignTop;
  if (flags & kTextSingleLine) a |= Qt::TextSingleLine;
  else if (flags & kTextWordBreak) a |= Qt::TextWordWrap;
  return a;
}

QString qtext(std::u16string_view t) {
  return QString(reinterpret_cast<const QChar*>(t.data()), static_cast<qsizetype>(t.size()));
}

}  // namespace

// Rounds to the nearest pixel: 12 points at 96 dpi give 16, and 10 points give 13.33, so 13.
int pixelsFromPoints(double points, double dpi) {
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

QFont toQFont(const FontStyle& f) {
  QFont font;
  font.setFamilies({qtext(f.family), QStringLiteral("Noto Color Emoji")});
  // Qt refuses a pixel size of zero or less, so such a size becomes 1.
  font.setPixelSize(f.pixelSize > 0 ? f.pixelSize : 1);
  if (f.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 100, 900)));
  else font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setStyleStrategy(f.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

Surface::Surface(int width, int height) {
  // A refused size leaves the picture null, which callers see through isNull().
  if (!validSize(width, height)) return;
  img_ = QImage(width, height, QImage::Format_RGB32);
  if (!img_.isNull()) img_.fill(0xFF000000u);
}

Surface::Surface(QImage image) {
  if (image.isNull() || !validSize(image.width(), image.height())) return;
  img_ = image.format() == QImage::Format_RGB32 ? std::move(image)
                                                : image.convertToFormat(QImage::Format_RGB32);
}

bool Surface::resize(int width, int height) {
  // An unchanged size keeps the pixels and the clip. Otherwise the whole object is replaced, so
  // the clip is dropped along with the old picture, even when the new one cannot be made.
  if (!img_.isNull() && img_.width() == width && img_.height() == height) return true;
  *this = Surface(width, height);
  return !isNull();
}

uint32_t Surface::rgbAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  return row(y)[x] & 0x00FFFFFFu;
}

void Surface::setRgb(int x, int y, uint32_t rgb) {
  if (!clipRect().contains(x, y)) return;
  row(y)[x] = rgb | 0xFF000000u;
}

void Surface::fill(uint32_t rgb) { fillRect(rect(), rgb); }

void Surface::fillRect(const QRect& r, uint32_t rgb) {
  QRect a = r.normalized() & clipRect();
  if (a.isEmpty()) return;
  uint32_t v = rgb | 0xFF000000u;
  for (int y = a.top(); y <= a.bottom(); ++y) {
    uint32_t* p = row(y);
    // QRect's right edge is inclusive while std::fill stops before its end, hence the + 1: left 2
    // and width 3 give right 4, and pixels 2, 3 and 4 are written.
    std::fill(p + a.left(), p + a.right() + 1, v);
  }
}

void Surface::drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) {
  if (isNull()) return;
  QRect c = clipRect();
  uint32_t v = rgb | 0xFF000000u;
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // dy is held negative, so one error term serves both axes. From (0, 0) to (3, 1), dx is 3, dy is
  // -1 and err starts at 2; the pixels drawn are (0, 0), (1, 0) and (2, 1).
  int err = dx + dy;
  // Bresenham; the end point is not drawn.
  while (x0 != x1 || y0 != y1) {
    // The clip is tested per pixel and not by shortening the line, so the visible part has the
    // same pixels as the unclipped line.
    if (c.contains(x0, y0)) row(y0)[x0] = v;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Surface::drawPolyline(const std::vector<QPoint>& pts, uint32_t rgb) {
  for (size_t i = 1; i < pts.size(); ++i)
    drawLine(pts[i - 1].x(), pts[i - 1].y(), pts[i].x(), pts[i].y(), rgb);
}

void Surface::drawWideLine(QPointF a, QPointF b, uint32_t rgb, double width, bool antialias) {
  if (isNull()) return;
  QPainter p(&img_);
  p.setClipRect(clipRect());
  p.setRenderHint(QPainter::Antialiasing, antialias);
  p.setPen(QPen(qcolor(rgb), width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(a, b);
}

bool Surface::drawText(const QRect& r, std::u16string_view text, const FontStyle& font, uint32_t rgb,
                       uint32_t flags) {
  if (isNull() || !qGuiApp) return false;
  QPainter p(&img_);
  QRect c = clipRect();
  if (!(flags & kTextNoClip)) c &= r;
  p.setClipRect(c);
  QFont f = toQFont(font);
  p.setFont(f);
  p.setPen(qcolor(rgb));
  p.setRenderHint(QPainter::TextAntialiasing, font.antialias);
  QString s = qtext(text);
  // The font must be the one set on the painter, or the measured cut would not match the drawn
  // width.
  if ((flags & kTextEndEllipsis) && (flags & kTextSingleLine))
    s = QFontMetrics(f).elidedText(s, Qt::ElideRight, r.width());
  p.drawText(r, qtAlign(flags), s);
  return true;
}

QRect Surface::measureText(const QRect& r, std::u16string_view text, const FontStyle& font,
                           uint32_t flags) {
  if (!qGuiApp) return {};
  QFontMetrics fm(toQFont(font));
  QRect area = r;
  // A side of zero or less becomes 1048576 pixels, wide enough to stand for no limit.
  if (area.width() <= 0) area.setWidth(1 << 20);
  if (area.height() <= 0) area.setHeight(1 << 20);
  return fm.boundingRect(area, qtAlign(flags), qtext(text));
}

bool Surface::drawImage(const QRect& dst, const Surface& src, const QRect& srcRect, bool smooth) {
  if (isNull() || src.isNull() || dst.isEmpty() || srcRect.isEmpty()) return false;
  QPainter p(&img_);
  p.setClipRect(clipRect());
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p.drawImage(dst, src.image(), srcRect);
  return true;
}

bool Surface::alphaBlend(const QRect& dst, const Surface& src, const QRect& srcRect, int alpha) {
  if (isNull() || src.isNull() || dst.isEmpty() || srcRect.isEmpty()) return false;
  QPainter p(&img_);
  p.setClipRect(clipRect());
  // Alpha is cut to 0..255 first; 128 becomes an opacity of about 0.5.
  p.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(dst, src.image(), srcRect);
  return true;
}

bool Surface::drawParallelogram(QPointF p0, QPointF p1, QPointF p2, const Surface& src,
                                const QRect& srcRect) {
  if (isNull() || src.isNull() || srcRect.isEmpty()) return false;
  double w = srcRect.width(), h = srcRect.height();
  // Maps the source rectangle's corners (0,0), (w,0), (0,h) onto p0, p1, p2.
  QTransform t((p1.x() - p0.x()) / w, (p1.y() - p0.y()) / w, (p2.x() - p0.x()) / h,
               (p2.y() - p0.y()) / h, p0.x(), p0.y());
  QPainter p(&img_);
  // Set before the transform, so the clip stays in surface pixels and is not skewed with the
  // picture.
  p.setClipRect(clipRect());
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setTransform(t);
  p.drawImage(QRectF(0, 0, w, h), src.image(), QRectF(srcRect));
  return true;
}

}  // namespace plat
