// Draws the decks' pictures into a folder (assets/deck): the two looks of each push button, the
// trigger, on/off, TV and channel-mode pictures, and the fader, pitch and position pieces.
//   deckart FOLDER
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&, QRectF)>;

// Greys for an untinted face. The edge colours apply to tinted faces too, since a tint replaces
// the gradient only.
const QColor kFace(0x2A, 0x2A, 0x2E), kFaceLit(0x44, 0x44, 0x4C), kEdge(0x60, 0x60, 0x68), kEdgeLit(0xC0, 0xC0, 0xFF);

// Paints one picture in memory and writes it to FOLDER/NAME.png. The draw function gets the whole
// picture as a rectangle at the origin, so the drawers below can use plain pixel coordinates.
bool save(const QString& folder, const QString& name, int w, int h, const Draw& draw) {
  QImage img(w, h, QImage::Format_ARGB32);
  // The canvas starts opaque black, so whatever a drawer leaves uncovered, such as the corners
  // outside a rounded outline, is black in the file and not transparent.
  img.fill(Qt::black);
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // image is saved.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p, QRectF(0, 0, w, h));
  }
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  // A failed write is reported and returned rather than ending the program, so main still attempts
  // the other pictures.
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "deckart: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Draws the button body that most pictures start from: a vertical gradient, lighter at the top,
// inside a thin edge. The tint counts only when lit is true; an unlit face is grey whatever tint
// is passed, and the default QColor is invalid and means no tint.
void face(QPainter& p, QRectF r, bool lit, QColor tint = QColor()) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  const QColor top = lit ? kFaceLit.lighter(130) : kFace.lighter(120);
  g.setColorAt(0, tint.isValid() && lit ? tint.lighter(110) : top);
  g.setColorAt(1, tint.isValid() && lit ? tint.darker(160) : (lit ? kFaceLit : kFace));
  p.setPen(QPen(lit ? kEdgeLit : kEdge, 1));
  p.setBrush(g);
  // A pen one pixel wide is centred on its path, so the outline is moved in by half a pixel. On a
  // 38 pixel wide picture it runs from 0.5 to 37.5 and fills the outermost pixel columns exactly;
  // without this, half of it would fall outside the image.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void label(QPainter& p, QRectF r, const QString& text, QColor colour, int pixels, bool bold = true) {
  QFont f(QStringLiteral("Liberation Sans"));
  // The size is in pixels, not points, so the text keeps its proportion to the picture at any
  // screen resolution setting.
  f.setPixelSize(pixels);
  f.setBold(bold);
  p.setFont(f);
  // The font and this pen stay set on the painter afterwards, so a drawer that adds lines after a
  // label must set its own pen.
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

void pill(QPainter& p, QRectF r, QColor fill, const QString& text, QColor textColour) {
  p.setPen(QPen(fill.lighter(140), 1));
  p.setBrush(fill);
  // The radius is half the height left after the one pixel inset, which makes both ends half
  // circles: a height of 18 gives (18 - 2) / 2 = 8.
  const qreal radius = (r.height() - 2) / 2;
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
  label(p, r, text, textColour, 10);
}

}  // namespace

// Exits with 0 when every picture was written, 1 when the folder or any picture failed, and 2 for
// wrong arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: deckart FOLDER\n");
    return 2;
  }
  // Set before the application object exists, because Qt picks its platform plugin while
  // constructing it. With the offscreen plugin no display is needed, and the application object is
  // still there for the fonts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "deckart: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  // Writes NAME_off and NAME_on from one drawer by calling it with false and then true. The &=
  // operator does not short-circuit, so later pictures are still drawn after a failure and ok
  // stays false.
  auto both = [&](const char* name, int w, int h, const std::function<void(QPainter&, QRectF, bool)>& d) {
    ok &= save(folder, QString::fromLatin1(name) + QStringLiteral("_off"), w, h, [&](QPainter& p, QRectF r) { d(p, r, false); });
    ok &= save(folder, QString::fromLatin1(name) + QStringLiteral("_on"), w, h, [&](QPainter& p, QRectF r) { d(p, r, true); });
  };

  // The points are fixed for a 38 by 34 picture: the tip at y 17 is at half the height. A new size
  // needs new points, here and in the other drawers with fixed coordinates.
  both("play", 38, 34, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on);
    QPainterPath tri;
    tri.moveTo(14, 9);
    tri.lineTo(27, 17);
    tri.lineTo(14, 25);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0x60, 0xFF, 0x60) : QColor(0x30, 0xC0, 0x30));
    p.drawPath(tri);
  });
  // The 12 pixel square at 13, 11 has its centre at 19, 17, the middle of the picture.
  both("stop", 38, 34, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0xFF, 0x60, 0x60) : QColor(0xC0, 0x30, 0x30));
    p.drawRect(QRectF(13, 11, 12, 12));
  });
  both("open", 38, 34, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on);
    const QColor c = on ? QColor(0x90, 0xC8, 0xFF) : QColor(0x50, 0x90, 0xD0);
    QPainterPath tri;
    tri.moveTo(19, 8);
    tri.lineTo(28, 18);
    tri.lineTo(10, 18);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(tri);
    p.drawRect(QRectF(10, 21, 18, 4));
  });
  // The lit face is bright with this tint, so the caption turns black to stay readable.
  both("cue", 26, 16, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on, QColor(0xC0, 0xA0, 0x00));
    label(p, r, QStringLiteral("CUE"), on ? Qt::black : QColor(0xC0, 0xC0, 0xC0), 9);
  });
  both("pad", 26, 16, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on, QColor(0xD0, 0x70, 0x00));
    label(p, r, QStringLiteral("PAD"), on ? Qt::black : QColor(0xC0, 0xC0, 0xC0), 9);
  });
  both("sidea", 27, 16, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on, QColor(0x30, 0x70, 0xE0));
    label(p, r, QStringLiteral("\u00AB A"), on ? Qt::white : QColor(0xA0, 0xA0, 0xA0), 10);
  });
  both("sideb", 27, 16, [](QPainter& p, QRectF r, bool on) {
    face(p, r, on, QColor(0x30, 0x70, 0xE0));
    label(p, r, QStringLiteral("B \u00BB"), on ? Qt::white : QColor(0xA0, 0xA0, 0xA0), 10);
  });
  // The face is unlit in both pictures; only the three bars change brightness.
  both("settings", 24, 16, [](QPainter& p, QRectF r, bool on) {
    face(p, r, false);
    p.setPen(QPen(on ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x70, 0x70, 0x70), 1.5));
    for (int y : {5, 8, 11}) p.drawLine(QPointF(7, y), QPointF(17, y));
  });
  // The position in these two arrays is the number in the file name, trigger0 to trigger4. Both
  // must keep the same order, and moving an entry changes which file shows it.
  static const char* const kTrigger[5] = {"STOP", "NEXT", "PLST", "EXT", "RPT"};
  static const QColor kTriggerColour[5] = {QColor(0x90, 0x90, 0x90), QColor(0x60, 0xE0, 0x60), QColor(0x60, 0xC0, 0xFF),
                                           QColor(0xE0, 0x90, 0xFF), QColor(0xFF, 0xD0, 0x40)};
  for (int i = 0; i < 5; ++i)
    ok &= save(folder, QStringLiteral("trigger%1").arg(i), 24, 16, [&](QPainter& p, QRectF r) {
      face(p, r, false);
      label(p, r, QString::fromLatin1(kTrigger[i]), kTriggerColour[i], 8);
    });
  // The punch pictures use a pill without a face beneath it, so their corners stay black.
  ok &= save(folder, QStringLiteral("punch0"), 56, 18, [](QPainter& p, QRectF r) {
    pill(p, r, QColor(0x50, 0x50, 0x58), QStringLiteral("XFADE"), QColor(0xE0, 0xE0, 0xE0));
  });
  ok &= save(folder, QStringLiteral("punch1"), 56, 18, [](QPainter& p, QRectF r) {
    pill(p, r, QColor(0x10, 0x90, 0x30), QStringLiteral("ON"), Qt::white);
  });
  ok &= save(folder, QStringLiteral("punch2"), 56, 18, [](QPainter& p, QRectF r) {
    pill(p, r, QColor(0xC0, 0x18, 0x18), QStringLiteral("MUTE"), Qt::white);
  });
  // All four captions are the same; the pictures differ by text colour, by the lit green face of
  // tv3 and by the stroke across tv4.
  static const char* const kTv[4] = {"TV", "TV", "TV", "TV"};
  static const QColor kTvColour[4] = {QColor(0x60, 0x60, 0x60), QColor(0xE0, 0xE0, 0xE0), QColor(0x40, 0xFF, 0x40),
                                      QColor(0xFF, 0x50, 0x50)};
  for (int i = 0; i < 4; ++i)
    ok &= save(folder, QStringLiteral("tv%1").arg(i + 1), 26, 16, [&](QPainter& p, QRectF r) {
      face(p, r, i == 2, QColor(0x10, 0x60, 0x10));
      label(p, r, QString::fromLatin1(kTv[i]), kTvColour[i], 9);
      // Drawn after the label so that the stroke crosses over the letters.
      if (i == 3) {
        p.setPen(QPen(kTvColour[i], 1.5));
        p.drawLine(QPointF(6, 13), QPointF(20, 3));
      }
    });
  static const char* const kMpx[4] = {"ST", "L", "R", "MONO"};
  // File numbers start at 1 here, as for the tv pictures, while trigger and punch start at 0. Only
  // mpx1 has an unlit face, and the four letters of MONO get a smaller size to fit.
  for (int i = 0; i < 4; ++i)
    ok &= save(folder, QStringLiteral("mpx%1").arg(i + 1), 26, 16, [&](QPainter& p, QRectF r) {
      face(p, r, i != 0, QColor(0x70, 0x40, 0x90));
      label(p, r, QString::fromLatin1(kMpx[i]), i == 0 ? QColor(0xA0, 0xA0, 0xA0) : Qt::white, i == 3 ? 8 : 9);
    });

  ok &= save(folder, QStringLiteral("fader_track"), 37, 121, [](QPainter& p, QRectF) {
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    for (int i = 0; i <= 12; ++i) {
      // The half pixel puts each one pixel line in the middle of a pixel row, which keeps it sharp
      // under antialiasing. The marks run from 16.5 to 112.5, and the wider one, i == 3, is at
      // 40.5.
      const qreal y = 16.5 + i * 8.0;
      p.drawLine(QPointF(i == 3 ? 2 : 6, y), QPointF(i == 3 ? 35 : 31, y));
    }
    // The slot is painted after the marks and hides their middle, leaving a piece on either side.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawRoundedRect(QRectF(16, 4, 5, 113), 2, 2);
  });
  ok &= save(folder, QStringLiteral("fader_knob"), 27, 33, [](QPainter& p, QRectF r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xB0, 0xB0, 0xB8));
    g.setColorAt(0.5, QColor(0x60, 0x60, 0x68));
    g.setColorAt(1, QColor(0x30, 0x30, 0x34));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    // The grip line is at half the knob's height of 33.
    p.drawLine(QPointF(3, 16.5), QPointF(24, 16.5));
  });
  ok &= save(folder, QStringLiteral("pitch_track"), 25, 73, [](QPainter& p, QRectF) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawRoundedRect(QRectF(10, 2, 5, 69), 2, 2);
    p.setPen(QPen(QColor(0x80, 0x80, 0x40), 1));
    // The mark at 36.5 is the middle of the 73 pixel height. Unlike the fader's marks it is drawn
    // over the slot.
    p.drawLine(QPointF(2, 36.5), QPointF(23, 36.5));
  });
  ok &= save(folder, QStringLiteral("pitch_knob"), 17, 25, [](QPainter& p, QRectF r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xD0, 0xC0, 0x80));
    g.setColorAt(1, QColor(0x60, 0x58, 0x30));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(2, 12.5), QPointF(15, 12.5));
  });
  ok &= save(folder, QStringLiteral("tracker_track"), 160, 27, [](QPainter& p, QRectF) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x18, 0x18, 0x20));
    // The slot spans y 10 to 17, so it is centred on 13.5, half of 27.
    p.drawRoundedRect(QRectF(2, 10, 156, 7), 3, 3);
  });
  ok &= save(folder, QStringLiteral("tracker"), 19, 25, [](QPainter& p, QRectF r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x80, 0xC0, 0xFF));
    g.setColorAt(1, QColor(0x20, 0x50, 0x90));
    p.setPen(QPen(QColor(0x10, 0x20, 0x40), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(QPen(Qt::white, 1.5));
    // This mark is upright and at half the width of 19, as the tracker lies on a horizontal track.
    p.drawLine(QPointF(9.5, 4), QPointF(9.5, 21));
  });
  return ok ? 0 : 1;
}
