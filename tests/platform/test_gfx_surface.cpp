// Drawing on surfaces: exact geometry for fills and lines; for text only where the pixels lie and
// which colour they have (fonts differ between machines).
#include <gtest/gtest.h>

#include <thread>

#include "platform/gfx/surface.h"
#include "tests/platform/gfxtestapp.h"

namespace {

// The bounding box of pixels that differ from `back`.
QRect inked(const plat::Surface& s, uint32_t back) {
  QRect r;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.rgbAt(x, y) != back) r |= QRect(x, y, 1, 1);
  return r;
}

}  // namespace

TEST(GfxSurface, FillsLinesAndClipAreExact) {
  plat::Surface s(20, 10);
  EXPECT_EQ(s.rgbAt(0, 0), 0u);
  EXPECT_EQ(s.image().pixel(0, 0) & 0xFF000000u, 0xFF000000u);  // opaque RGB32
  s.fillRect(QRect(2, 3, 4, 2), 0x112233);
  EXPECT_EQ(inked(s, 0), QRect(2, 3, 4, 2));
  s.fill(0);
  // A frame through four corners: every corner once, the last point left out.
  s.drawPolyline({{0, 0}, {0, 9}, {19, 9}, {19, 0}}, 0x505050);
  EXPECT_EQ(s.rgbAt(0, 0), 0x505050u);
  EXPECT_EQ(s.rgbAt(0, 9), 0x505050u);
  EXPECT_EQ(s.rgbAt(19, 9), 0x505050u);
  EXPECT_EQ(s.rgbAt(19, 1), 0x505050u);
  EXPECT_EQ(s.rgbAt(19, 0), 0u);  // the end point
  s.fill(0);
  s.setClip(QRect(0, 0, 10, 10));
  s.drawLine(0, 5, 20, 5, 0xFFFFFF);
  s.fillRect(QRect(8, 0, 5, 2), 0xFF0000);
  EXPECT_EQ(inked(s, 0), QRect(0, 0, 10, 6));
  EXPECT_EQ(s.rgbAt(10, 5), 0u);
  EXPECT_EQ(s.rgbAt(9, 0), 0xFF0000u);

  EXPECT_TRUE(plat::Surface(0, 5).isNull());
  EXPECT_TRUE(plat::Surface(plat::Surface::kMaxSide + 1, 1).isNull());
  plat::Surface none;
  EXPECT_TRUE(none.isNull());
  EXPECT_TRUE(none.resize(3, 4));
  EXPECT_EQ(none.width(), 3);
  EXPECT_EQ(plat::rgbFromColorRef(0x00FF8040), 0x004080FFu);
}

TEST(GfxSurface, TextStaysInsideItsRectangleInItsColourAndAlignment) {
  gfxtest::ensureGuiApp();
  plat::FontStyle f;
  f.pixelSize = 20;
  plat::Surface s(300, 60);
  QRect box(10, 10, 280, 40);
  ASSERT_TRUE(s.drawText(box, u"Karaoke Night", f, 0x00FF00, plat::kTextSingleLine | plat::kTextVCenter));
  QRect ink = inked(s, 0);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(box.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
  EXPECT_LT(ink.left(), 40);  // left-aligned
  // Anti-aliased edges blend towards black, but only in the text's hue.
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x) {
      uint32_t p = s.rgbAt(x, y);
      EXPECT_EQ(p & 0xFF00FFu, 0u) << x << "," << y;
    }

  plat::Surface r(300, 60);
  r.drawText(box, u"Karaoke Night", f, 0xFFFFFF, plat::kTextSingleLine | plat::kTextRight | plat::kTextBottom);
  QRect rink = inked(r, 0);
  EXPECT_GT(rink.right(), 280);
  EXPECT_GT(rink.bottom(), 40);
  EXPECT_NEAR(rink.width(), ink.width(), 2);  // same text, same width, wherever it is placed

  // A text too long for its rectangle is cut there.
  plat::Surface c(300, 60);
  c.drawText(QRect(10, 10, 50, 40), u"A much longer caption than fits", f, 0xFFFFFF, plat::kTextSingleLine);
  EXPECT_LE(inked(c, 0).right(), 59);

  // Larger type measures larger.
  plat::FontStyle big = f;
  big.pixelSize = 40;
  QRect m1 = plat::Surface::measureText(QRect(0, 0, 0, 0), u"Karaoke", f, plat::kTextSingleLine);
  QRect m2 = plat::Surface::measureText(QRect(0, 0, 0, 0), u"Karaoke", big, plat::kTextSingleLine);
  EXPECT_GT(m2.width(), m1.width() * 3 / 2);
  EXPECT_GT(m2.height(), m1.height() * 3 / 2);
}

TEST(GfxSurface, EmojiComeInColourAndTextWorksOnEngineThreads) {
  gfxtest::ensureGuiApp();
  plat::FontStyle f;
  f.pixelSize = 32;
  plat::Surface s(80, 60);
  std::thread t([&] {
    EXPECT_TRUE(s.drawText(s.rect(), u"\U0001F3A4", f, 0xFFFFFF, plat::kTextCenter | plat::kTextVCenter));
  });
  t.join();
  // A white pen cannot make coloured pixels: colour comes only from the emoji font's glyph.
  int coloured = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      uint32_t p = s.rgbAt(x, y);
      int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++coloured;
    }
  EXPECT_GT(coloured, 20);
}

TEST(GfxSurface, ImagesWithAndWithoutSmoothingAndAlphaBlend) {
  plat::Surface src(2, 1);
  src.setRgb(0, 0, 0x000000);
  src.setRgb(1, 0, 0xFFFFFF);
  plat::Surface sharp(8, 1), smooth(8, 1);
  ASSERT_TRUE(sharp.drawImage(QRect(0, 0, 8, 1), src, src.rect(), false));
  ASSERT_TRUE(smooth.drawImage(QRect(0, 0, 8, 1), src, src.rect(), true));
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(sharp.rgbAt(x, 0) == 0 || sharp.rgbAt(x, 0) == 0xFFFFFFu);
  int between = 0;
  for (int x = 0; x < 8; ++x) {
    uint32_t g = smooth.rgbAt(x, 0) & 0xFF;
    between += g > 10 && g < 245;
  }
  EXPECT_GT(between, 0);

  plat::Surface white(4, 4), dst(4, 4);
  white.fill(0xFFFFFF);
  dst.fill(0x000000);
  ASSERT_TRUE(dst.alphaBlend(QRect(0, 0, 4, 4), white, white.rect(), 128));
  EXPECT_NEAR(static_cast<int>(dst.rgbAt(2, 2) & 0xFF), 128, 2);
  EXPECT_FALSE(dst.drawImage(QRect(0, 0, 4, 4), plat::Surface(), QRect(0, 0, 1, 1), true));
}

// The font library keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
