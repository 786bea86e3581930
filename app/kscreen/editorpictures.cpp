/*
 * Paints the layout editor's list icons and mock-up pictures in code, so no image files are
 * loaded. The two functions at the end are the way in; each picks a builder that starts from a
 * blank pixmap and draws on it, some through the shared helpers for a person and a photo. Nothing
 * is cached, so each call paints again. As with any QPixmap, the GUI application object must exist
 * first.
 */
#include "app/kscreen/editorpictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <cstdint>

namespace zel::app {

namespace {

// A new QPixmap holds undefined pixels, so the fill is needed even for a transparent one.
QPixmap blank(int w, int h, const QColor& fill = Qt::transparent) {
  QPixmap p(w, h);
  p.fill(fill);
  return p;
}

// A head and shoulders in `r`, the way a profile picture is framed.
void person(QPainter& g, const QRectF& r, const QColor& colour) {
  g.save();
  // The shoulders run from 0.58 to 1.18 of the height, so the clip cuts off their lower rounded
  // corners at the frame. The save and restore around it keep the clip, pen and brush from leaking
  // into the caller's drawing.
  g.setClipRect(r);
  g.setPen(Qt::NoPen);
  g.setBrush(colour);
  // All sizes scale with `r`: for the 50 x 60 frame in singer() the head is 25.2 across with its
  // top at y = 11.2, and the shoulders are 30 wide from y = 38.8.
  const double head = r.height() * 0.42;
  g.drawEllipse(QRectF(r.center().x() - head / 2, r.top() + r.height() * 0.12, head, head));
  g.drawRoundedRect(QRectF(r.center().x() - r.width() * 0.3, r.top() + r.height() * 0.58,
                           r.width() * 0.6, r.height() * 0.6),
                    r.width() * 0.2, r.width() * 0.2);
  g.restore();
}

// A photograph on white paper, turned by `angle` degrees about its centre.
void photo(QPainter& g, const QPointF& centre, double w, double h, double angle,
           const QColor& sky) {
  g.save();
  // Moving the origin to the centre before turning makes the photo rotate about its own middle;
  // the rectangles below are therefore centred on (0, 0).
  g.translate(centre);
  g.rotate(angle);
  g.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  g.setBrush(QColor(0xF4, 0xF4, 0xF0));
  g.drawRect(QRectF(-w / 2, -h / 2, w, h));
  // The border is 7% of the width, with a further 12% of the height below the picture. A 150 x 180
  // photo has a border of 10.5 and an inner picture of 129 x 137.4.
  const double m = w * 0.07;
  const QRectF inner(-w / 2 + m, -h / 2 + m, w - 2 * m, h - 2 * m - h * 0.12);
  QLinearGradient grad(inner.topLeft(), inner.bottomLeft());
  grad.setColorAt(0, sky);
  grad.setColorAt(1, sky.darker(180));
  g.setPen(Qt::NoPen);
  g.setBrush(grad);
  g.drawRect(inner);
  // The clip set in there follows the current rotation, so the person stays inside the tilted
  // picture.
  person(g, inner, QColor(0x30, 0x28, 0x28));
  g.restore();
}

QPixmap singer() {
  QPixmap p = blank(90, 64);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient grad(0, 0, 0, 64);
  grad.setColorAt(0, QColor(0x3A, 0x6E, 0xA5));
  grad.setColorAt(1, QColor(0x1B, 0x32, 0x4D));
  g.fillRect(p.rect(), grad);
  // The frame ends at y = 64, the bottom edge of the pixmap, so the shoulders run right to it.
  person(g, QRectF(20, 4, 50, 60), QColor(0xE0, 0xC8, 0xA8));
  return p;
}

QPixmap threePhotos() {
  QPixmap p = blank(480, 270);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  photo(g, {110, 135}, 150, 180, -8, QColor(0xC0, 0x60, 0x40));
  photo(g, {370, 135}, 150, 180, 7, QColor(0x40, 0x80, 0xB0));
  // Painted last so that it lies over the inner edges of the other two.
  photo(g, {240, 140}, 160, 190, -2, QColor(0x60, 0xA0, 0x50));
  return p;
}

QPixmap twoPhotos() {
  QPixmap p = blank(480, 270);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // Both photos are centred on x = 70, which leaves the right part of the pixmap transparent.
  photo(g, {70, 65}, 100, 116, -5, QColor(0xC0, 0x60, 0x40));
  photo(g, {70, 200}, 100, 116, 4, QColor(0x40, 0x80, 0xB0));
  return p;
}

// Not a readable code: finder squares and a fixed scatter of modules, to show where it goes.
QPixmap qrCode() {
  // 21 modules of 3 pixels cover 63, from pixel 3 to 65 of the 72; the white fill remains as the
  // margin.
  constexpr int kModules = 21, kScale = 3, kQuiet = 3;
  QPixmap p = blank(72, 72, Qt::white);
  QPainter g(&p);
  auto module = [&](int x, int y) { g.fillRect(kQuiet + x * kScale, kQuiet + y * kScale, kScale, kScale, Qt::black); };
  auto finder = [&](int x0, int y0) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        // Cells 1 and 5 inside the ring belong to neither test, which leaves the white band
        // between ring and core.
        const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
        const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
        if (ring || core) module(x0 + x, y0 + y);
      }
  };
  finder(0, 0);
  finder(kModules - 7, 0);
  finder(0, kModules - 7);
  // The fixed seed gives the same pattern on every call; the unsigned arithmetic below wraps by
  // definition.
  uint32_t seed = 0x2545F491u;
  for (int y = 0; y < kModules; ++y)
    for (int x = 0; x < kModules; ++x) {
      // Eight cells, not seven, so that a white line one module wide separates each finder from
      // the scatter.
      const bool inFinder = (x < 8 && y < 8) || (x >= kModules - 8 && y < 8) || (x < 8 && y >= kModules - 8);
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, and the values 0 to 6 paint, so about 7 in 16 of the free
      // cells turn black.
      if (!inFinder && (seed >> 28) < 7) module(x, y);
    }
  return p;
}

QPixmap countdown() {
  QPixmap p = blank(46, 16, QColor(0x10, 0x10, 0x10));
  QPainter g(&p);
  QFont f(QStringLiteral("Liberation Sans"));
  // Sized in pixels, so the text keeps fitting the 16-pixel height whatever the screen's DPI.
  f.setPixelSize(12);
  f.setBold(true);
  g.setFont(f);
  g.setPen(QColor(0xFF, 0xD0, 0x40));
  g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("0:30"));
  return p;
}

QPixmap albumArt() {
  QPixmap p = blank(250, 218, QColor(0x18, 0x18, 0x20));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The disc half out of its sleeve.
  const QPointF c(150, 109);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0xB8, 0xBC, 0xC4));
  g.drawEllipse(c, 90, 90);
  g.setBrush(QColor(0x90, 0x94, 0x9C));
  g.drawEllipse(c, 60, 60);
  g.setBrush(QColor(0x18, 0x18, 0x20));
  g.drawEllipse(c, 10, 10);
  QLinearGradient sleeve(20, 29, 180, 189);
  sleeve.setColorAt(0, QColor(0xD0, 0x40, 0x60));
  sleeve.setColorAt(1, QColor(0x50, 0x20, 0x80));
  g.setBrush(sleeve);
  // The disc spans x = 60 to 240 and the opaque sleeve, drawn over it, ends at 180, so only the
  // right-hand part of the disc shows.
  g.drawRect(QRectF(20, 29, 160, 160));
  // An alpha of 0x50 is about 31%, so the sleeve's gradient shows through the circle.
  g.setBrush(QColor(0xFF, 0xFF, 0xFF, 0x50));
  g.drawEllipse(QPointF(100, 109), 44, 44);
  return p;
}

QPixmap iconPixmap(BackgroundIcon icon) {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  switch (icon) {
    case BackgroundIcon::Picture:  // a landscape: sky, sun and a hill
      g.fillRect(1, 2, 14, 12, QColor(0x60, 0xA8, 0xE8));
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(0xFF, 0xE0, 0x40));
      g.drawEllipse(QPointF(11, 5.5), 2, 2);
      g.setBrush(QColor(0x40, 0xA0, 0x40));
      g.drawEllipse(QRectF(-2, 8, 14, 10));
      g.setPen(QColor(0x40, 0x40, 0x40));
      g.setBrush(Qt::NoBrush);
      // The half-pixel coordinates centre the one-pixel pen on whole pixels; at integer ones
      // antialiasing would blur the frame over two.
      g.drawRect(QRectF(1.5, 2.5, 13, 11));
      break;
    case BackgroundIcon::Video:  // a strip of film
      g.fillRect(2, 1, 12, 14, QColor(0x30, 0x30, 0x30));
      g.fillRect(5, 3, 6, 10, QColor(0x70, 0x90, 0xD0));
      // Holes start at y = 2, 5, 8 and 11, each two pixels high with one between.
      for (int y = 2; y < 14; y += 3) {
        g.fillRect(3, y, 1, 2, Qt::white);
        g.fillRect(12, y, 1, 2, Qt::white);
      }
      break;
    case BackgroundIcon::Camera:  // a camera body with its lens
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(0x40, 0x40, 0x48));
      g.drawRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
      g.drawRect(QRectF(5, 2, 6, 3));
      g.setBrush(QColor(0x90, 0xC0, 0xF0));
      g.drawEllipse(QPointF(8, 9), 3.2, 3.2);
      g.setBrush(QColor(0xE0, 0x30, 0x30));
      g.drawEllipse(QPointF(13, 6), 1, 1);
      break;
    case BackgroundIcon::NoBackground:  // a plain fill, struck through
      g.fillRect(2, 2, 12, 12, QColor(0x20, 0x20, 0x20));
      g.setPen(QPen(QColor(0xE0, 0x30, 0x30), 2));
      g.drawLine(QPointF(3, 13), QPointF(13, 3));
      g.setPen(QColor(0x90, 0x90, 0x90));
      g.setBrush(Qt::NoBrush);
      g.drawRect(QRectF(1.5, 1.5, 12, 12));
      break;
    case BackgroundIcon::Collage:  // three pictures laid over each other
      g.setPen(QColor(0x50, 0x50, 0x50));
      g.setBrush(QColor(0xE8, 0x80, 0x60));
      g.drawRect(QRectF(0.5, 1.5, 8, 8));
      g.setBrush(QColor(0x60, 0xB0, 0xE0));
      g.drawRect(QRectF(7.5, 2.5, 8, 8));
      g.setBrush(QColor(0x80, 0xD0, 0x70));
      g.drawRect(QRectF(4.5, 6.5, 8, 8));
      break;
    case BackgroundIcon::None:
      break;
  }
  return p;
}

}  // namespace

QIcon backgroundIcon(BackgroundIcon icon) {
  // Headings get a null icon instead of a transparent picture.
  if (icon == BackgroundIcon::None) return {};
  return QIcon(iconPixmap(icon));
}

QPixmap mockupPicture(MockupPicture which) {
  switch (which) {
    case MockupPicture::Singer: return singer();
    case MockupPicture::ThreePhotos: return threePhotos();
    case MockupPicture::TwoPhotos: return twoPhotos();
    case MockupPicture::QrCode: return qrCode();
    case MockupPicture::Countdown: return countdown();
    case MockupPicture::AlbumArt: return albumArt();
  }
  // Reached only when `which` matches no case above; the result is a null pixmap.
  return {};
}

}  // namespace zel::app
