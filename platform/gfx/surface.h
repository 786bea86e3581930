#pragma once
// A drawing surface: a 32-bit top-down picture with the drawing operations the engine needs (what
// the engine's drawing code calls a memory device context with its bitmap selected).
//
// Pixels are Qt's RGB32, 0xffRRGGBB in memory: the top byte is not part of the colour, so compare
// colours through rgbAt() (0x00RRGGBB). Colours given to the drawing calls are 0x00RRGGBB; the
// program's COLORREF values (0x00BBGGRR) go through rgbFromColorRef().
//
// A surface belongs to one thread at a time; nothing here is shared between surfaces, so engine
// threads draw into their own surfaces freely. Text needs the application object (the program's,
// or a QGuiApplication in tools and tests): without one drawText() draws nothing and says so.
#include <QFont>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr uint32_t rgbFromColorRef(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr uint32_t colorRefFromRgb(uint32_t c) { return rgbFromColorRef(c); }

// A font by family name. Size is the character height in pixels (what the engine's drawing code
// gets from "points at the screen's pixel density"; see pixelsFromPoints).
struct FontStyle {
  std::u16string family = u"Liberation Sans";
  int pixelSize = 12;
  bool bold = false;
  bool italic = false;
  bool antialias = true;
  int weight = 0;  // 100..900 when set; overrides `bold`
};
// Points at the given density (96 for the karaoke screen, so a layout looks alike everywhere).
int pixelsFromPoints(double points, double dpi = 96.0);

// Text layout flags, after the drawing code's text-format flags.
enum TextFlags : uint32_t {
  kTextLeft = 0,
  kTextCenter = 1u << 0,
  kTextRight = 1u << 1,
  kTextTop = 0,
  kTextVCenter = 1u << 2,
  kTextBottom = 1u << 3,
  kTextSingleLine = 1u << 4,
  kTextWordBreak = 1u << 5,
  kTextEndEllipsis = 1u << 6,  // single line: "..." where the text is cut
  kTextNoClip = 1u << 7,
};

class Surface {
 public:
  Surface() = default;             // holds no picture
  Surface(int width, int height);  // black; null when the size is not positive or too large
  explicit Surface(QImage image);  // takes the picture over, converted to RGB32
  virtual ~Surface() = default;
  Surface(const Surface&) = default;
  Surface& operator=(const Surface&) = default;
  Surface(Surface&&) noexcept = default;
  Surface& operator=(Surface&&) noexcept = default;

  bool isNull() const { return img_.isNull(); }
  int width() const { return img_.width(); }
  int height() const { return img_.height(); }
  QRect rect() const { return img_.rect(); }
  // Re-made at the new size (black) when it differs; false when it cannot be made.
  bool resize(int width, int height);

  QImage& image() { return img_; }
  const QImage& image() const { return img_; }
  uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(img_.scanLine(y)); }
  const uint32_t* row(int y) const { return reinterpret_cast<const uint32_t*>(img_.constScanLine(y)); }
  // 0x00RRGGBB; 0 outside the picture.
  uint32_t rgbAt(int x, int y) const;
  void setRgb(int x, int y, uint32_t rgb);

  // Drawing is limited to the clip rectangle (the whole picture when none is set).
  void setClip(const QRect& r) { clip_ = r; hasClip_ = true; }
  void clearClip() { hasClip_ = false; }
  QRect clipRect() const { return hasClip_ ? (clip_ & rect()) : rect(); }

  void fill(uint32_t rgb);
  void fillRect(const QRect& r, uint32_t rgb);
  // One-pixel line from (x0, y0) towards (x1, y1), the end point itself left out, so joined
  // segments draw each corner once. Exact and the same on every machine.
  void drawLine(int x0, int y0, int x1, int y1, uint32_t rgb);
  // Joined segments through the points (the last point left out).
  void drawPolyline(const std::vector<QPoint>& pts, uint32_t rgb);
  // A wide or anti-aliased line through the painter.
  void drawWideLine(QPointF a, QPointF b, uint32_t rgb, double width, bool antialias);

  // Text inside `r` with the flags above. Colour emoji come from the emoji font where the named
  // family has no glyph. False when nothing could be drawn (no application object, no picture).
  bool drawText(const QRect& r, std::u16string_view text, const FontStyle& font, uint32_t rgb,
                uint32_t flags);
  // The rectangle the text takes when laid out in `r` (a width of 0 means unlimited).
  static QRect measureText(const QRect& r, std::u16string_view text, const FontStyle& font,
                           uint32_t flags);

  // `src`'s rectangle into `dst` of this surface: smoothed (bilinear) or nearest pixel.
  bool drawImage(const QRect& dst, const Surface& src, const QRect& srcRect, bool smooth);
  // The same with the source weighted by alpha/255 over what is there.
  bool alphaBlend(const QRect& dst, const Surface& src, const QRect& srcRect, int alpha);
  // The source rectangle drawn onto the parallelogram with corners p0 (top-left), p1 (top-right)
  // and p2 (bottom-left), smoothed and anti-aliased.
  bool drawParallelogram(QPointF p0, QPointF p1, QPointF p2, const Surface& src,
                         const QRect& srcRect);

  static constexpr int kMaxSide = 16384;

 private:
  QImage img_;
  QRect clip_;
  bool hasClip_ = false;
};

// The font the drawing calls use for a box (family first, then the emoji font).
QFont toQFont(const FontStyle& f);

}  // namespace plat

// A decoded picture (a cover, a singer's photo, an asset): a surface the caller owns and frees.
struct ZelImage : public plat::Surface {
  using plat::Surface::Surface;
};
