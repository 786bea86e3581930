/*
 * Feeds packet streams to a decoder, has the decoder's screen drawn into a layer, and checks which
 * pixels were written and with what colour. Drawing goes in two steps: a 300 by 216 picture is
 * built from the decoder's colour indices, then scaled into the layer. Slow, plain versions of the
 * scaling and of the outline are written out here and serve as the expected result for the fast
 * ones. Later tests keep one picture object across many draws, since it remembers what it drew and
 * must still match a picture drawn from nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/cdgscaler.h"
#include "tests/support/cdgstream.h"

using zel::CdgDecoder;
using zel::CdgPicture;
using zel::CdgPictureOptions;
using zel::PixelBuffer;
using zel::PixelRect;
using zeltest::CdgStream;

namespace {

constexpr uint32_t kSentinel = 0xABCDEF;

// Packets are 24 bytes long and are interpreted in stream order, because later packets build on
// the screen, palette and offsets left by earlier ones.
std::unique_ptr<CdgDecoder> decodeAll(const CdgStream& s) {
  auto d = std::make_unique<CdgDecoder>();
  for (int32_t i = 0; i < s.count(); ++i) d->interpret(s.data() + 24 * i, 0);
  return d;
}

// A layer of scale s is 480s by 270s pixels plus four spare rows, so scale 2 gives 960 by 544. The
// sentinel fill lets written() tell drawn pixels from untouched ones.
PixelBuffer layerFor(int s) {
  PixelBuffer b(480 * s, 270 * s + 4);
  b.fill(kSentinel);
  return b;
}

// The bounding box of pixels that are not the sentinel, and whether all of them are `value`.
struct Written {
  // The box starts inside out, so a buffer nobody drew into keeps right and bottom at -1, which
  // the tests use as the sign for "nothing written". Otherwise right and bottom lie one past the
  // last written pixel.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool allEqual = true;
};
Written written(const PixelBuffer& b, uint32_t value) {
  Written w;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      uint32_t p = b.at(x, y);
      if (p == kSentinel) continue;
      w.left = std::min(w.left, x);
      w.top = std::min(w.top, y);
      w.right = std::max(w.right, x + 1);
      w.bottom = std::max(w.bottom, y + 1);
      if (p != value) w.allEqual = false;
    }
  return w;
}

// The scaling rule written out directly, pixel by pixel.
uint32_t referencePixel(const PixelBuffer& src, PixelRect from, PixelRect to, int x, int y,
                        bool smooth, bool opaque) {
  // The quotient picks the source pixel and the remainder becomes a weight in 1024ths. Going from
  // 288 to 600 columns, x = 1 gives 288 / 600 = 0, so source column from.left, with fx = 288 *
  // 1024 / 600 = 491.
  int64_t nx = int64_t(x) * from.width, ny = int64_t(y) * from.height;
  int sx = int(nx / to.width) + from.left, sy = int(ny / to.height) + from.top;
  int fx = int((nx % to.width) * 1024 / to.width), fy = int((ny % to.height) * 1024 / to.height);
  if (!smooth) return src.at(sx, sy);
  // The right neighbour is held at the last column, but the lower one is not held. A source
  // rectangle reaching down to row 215 therefore needs a row 216 to read, which the 220-row
  // buffers provide.
  int sx1 = std::min(sx + 1, src.width() - 1), sy1 = sy + 1;
  // Only w11 is rounded; the others follow by subtraction, so the four add up to exactly 1024 and
  // an even area keeps its colour. With fx = 491 and fy = 455: w11 = 218, w10 = 273, w01 = 237,
  // w00 = 296.
  int w11 = fx * fy / 1024, w10 = fx - w11, w01 = fy - w11, w00 = 1024 - w01 - w11 - w10;
  uint32_t v = 0;
  for (int shift : {16, 8, 0}) {
    auto c = [&](int px, int py) { return int(src.at(px, py) >> shift & 255); };
    int sum = w00 * c(sx, sy) + w10 * c(sx1, sy) + w11 * c(sx1, sy1) + w01 * c(sx, sy1);
    v |= uint32_t(sum / 1024) << shift;
  }
  // Raises the two darkest results when the picture is opaque. The sum above fills just 24 bits,
  // so a source of 0x01010101 arrives here as 0x010101 and is raised too. Unsmoothed pixels have
  // already returned and keep their value.
  if (opaque && (v == 0 || v == 0x010101)) v = 0x030303;
  return v;
}

// Each entry is one pixel row of six bits with 0x20 leftmost, so 0x04 is column 3; it stands in
// the sixth entry, row 5.
const CdgStream::Rows kOnePixel = {0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0};  // (3, 5) of the tile

}  // namespace

TEST(CdgScaler, MatchesTheRuleExactly) {
  // A fixed seed gives the same source picture on each run. About two thirds of the pixels come
  // from the pool, which is rich in the near-black values that the opaque rule treats specially.
  std::mt19937 rng(7);
  PixelBuffer src(300, 220);
  const uint32_t pool[] = {0, 0x01010101, 0x010101, 0xFFFFFF, 0x808080, 0x123456, 0xF0F0F0};
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 300; ++x)
      src.at(x, y) = rng() % 3 ? pool[rng() % 7] : (rng() & 0xFFFFFF);
  struct Case {
    // Rectangles are left, top, width, height: {180, 54, 600, 432} ends before column 780 and row
    // 486.
    PixelRect from, to;
    int dstW, dstH;
  } cases[] = {
      {{6, 12, 288, 192}, {180, 54, 600, 432}, 960, 544},     // scale 2
      {{0, 0, 300, 216}, {0, 0, 960, 540}, 960, 544},         // whole frame at scale 2
      {{0, 0, 300, 216}, {53, 3, 284, 211}, 390, 224},        // the preview's shrink
  };
  zel::CdgScaler scaler;
  for (auto kernel : {zel::CdgScaler::Kernel::Best, zel::CdgScaler::Kernel::Sse2,
                      zel::CdgScaler::Kernel::Plain})
  for (const Case& c : cases)
    for (bool smooth : {false, true})
      for (bool opaque : {false, true}) {
        PixelBuffer dst(c.dstW, c.dstH);
        dst.fill(kSentinel);
        scaler.useKernel(kernel);
        EXPECT_TRUE(scaler.scale(src, c.from, dst.view(), c.to, smooth, opaque));
        int bad = 0;
        for (int y = 0; y < c.to.height; ++y)
          for (int x = 0; x < c.to.width; ++x)
            if (dst.at(c.to.left + x, c.to.top + y) !=
                referencePixel(src, c.from, c.to, x, y, smooth, opaque))
              ++bad;
        EXPECT_EQ(bad, 0) << c.dstW << " smooth " << smooth << " opaque " << opaque << " kernel "
                          << static_cast<int>(kernel);
        // The box must equal the target rectangle, which shows that nothing outside it was
        // touched. The value passed is irrelevant, as allEqual is not looked at.
        Written w = written(dst, 0);
        EXPECT_EQ(w.left, c.to.left);
        EXPECT_EQ(w.top, c.to.top);
        EXPECT_EQ(w.right, c.to.left + c.to.width);
        EXPECT_EQ(w.bottom, c.to.top + c.to.height);
        // The same call again finds the pixels already in place, so it must report no change.
        EXPECT_FALSE(scaler.scale(src, c.from, dst.view(), c.to, smooth, opaque));
      }
}

TEST(CdgScaler, SmoothingNeverReadsPastTheRightEdge) {
  // The first pixel of each row is bright, everything else dark: the last column must not be
  // blended with the next row's first pixel.
  PixelBuffer src(300, 220);
  src.fill(0x101010);
  // In memory, the pixel after column 299 is column 0 of the next row. Destination columns 957 to
  // 959 are the ones that map to source column 299 (957 * 300 / 960 = 299), so a bright value
  // blended in by mistake would show there.
  for (int y = 0; y < 220; ++y) src.at(0, y) = 0xF0F0F0;
  for (auto kernel : {zel::CdgScaler::Kernel::Best, zel::CdgScaler::Kernel::Sse2,
                      zel::CdgScaler::Kernel::Plain}) {
    PixelBuffer dst(960, 540);
    zel::CdgScaler scaler;
    scaler.useKernel(kernel);
    scaler.scale(src, {0, 0, 300, 216}, dst.view(), {0, 0, 960, 540}, true, false);
    for (int y = 0; y < 540; ++y)
      for (int x = 957; x < 960; ++x) ASSERT_EQ(dst.at(x, y), 0x101010u) << x << "," << y;
  }
}

TEST(CdgPicture, ResetPaletteIsNearBlackAndDarkestWhenSmoothed) {
  CdgStream s;
  // No colour table is loaded, so the reset palette is in use. Its 0x01010101 passes through
  // unsmoothed, while smoothing drops the top byte and raises the rest to 0x030303.
  s.memoryPreset(0).borderPreset(5);
  auto d = decodeAll(s);
  CdgPicture pic;
  for (bool smooth : {false, true}) {
    PixelBuffer layer = layerFor(2);
    CdgPictureOptions o;
    o.smooth = smooth;
    EXPECT_TRUE(pic.drawKaraoke(*d, o, layer.view()));
    Written w = written(layer, smooth ? 0x030303u : 0x01010101u);
    EXPECT_TRUE(w.allEqual) << smooth;
    EXPECT_EQ(w.left, 180);
    EXPECT_EQ(w.top, 54);
    EXPECT_EQ(w.right, 780);
    EXPECT_EQ(w.bottom, 486);
  }
}

TEST(CdgPicture, WhereThePictureGoes) {
  CdgStream s;
  s.memoryPreset(0);
  auto d = decodeAll(s);
  CdgPicture pic;
  // Without options the picture is 300s by 216s at (90s, 27s): scale 3 gives 270, 81, 1170, 729.
  // At scale 2 the shift moves it 12 pixels to the right. The whole frame fills 480s by 270s, and
  // the shift then has no effect.
  struct Case {
    bool shift, whole;
    int s, left, top, right, bottom;
  } cases[] = {{false, false, 3, 270, 81, 1170, 729},
               {true, false, 2, 192, 54, 792, 486},
               {false, true, 2, 0, 0, 960, 540},
               {true, true, 4, 0, 0, 1920, 1080}};
  for (const Case& c : cases) {
    PixelBuffer layer = layerFor(c.s);
    CdgPictureOptions o;
    o.shiftForPictures = c.shift;
    o.wholeFrame = c.whole;
    pic.drawKaraoke(*d, o, layer.view());
    Written w = written(layer, 0x01010101u);
    EXPECT_EQ(w.left, c.left);
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.right, c.right);
    EXPECT_EQ(w.bottom, c.bottom);
  }
  // The test pattern owns the layer; a layer of no known scale is left alone.
  PixelBuffer layer = layerFor(2);
  CdgPictureOptions test;
  test.testPattern = true;
  EXPECT_FALSE(pic.drawKaraoke(*d, test, layer.view()));
  // 300 by 200 matches no 480s by 270s layer, so the call must return false and leave the sentinel
  // in place.
  PixelBuffer small(300, 200);
  small.fill(kSentinel);
  EXPECT_FALSE(pic.drawKaraoke(*d, CdgPictureOptions{}, small.view()));
  EXPECT_EQ(written(layer, 0).right, -1);
  EXPECT_EQ(written(small, 0).right, -1);
}

TEST(CdgPicture, VisibleAreaBorderAndOffsets) {
  CdgStream s;
  s.memoryPreset(1).borderPreset(2).loadTable(false, {0x000, 0x555, 0xF00, 0x0F0, 0, 0, 0, 0});
  // A picture pixel shows the screen pixel at its own position plus the offsets (3, 5). The tile
  // covers screen x 6 to 11 and y 12 to 23, so what remains of it in the visible area is x 6 to 8
  // and y 12 to 18.
  s.solidTile(3, 1, 1).scroll(false, 0, 0, 3, 0, 5);  // offsets only, no move
  auto d = decodeAll(s);
  CdgPicture pic;
  PixelBuffer layer = layerFor(2);
  pic.drawKaraoke(*d, CdgPictureOptions{}, layer.view());
  const PixelBuffer& p = pic.picture();
  // Read from the decoder because its palette is not the plain doubling of the table's digits:
  // 0xF00 is held as (184, 28, 28).
  const uint32_t grey = d->palette()[1], red = d->palette()[2], green = d->palette()[3];
  EXPECT_EQ(p.at(0, 0), red);      // border
  EXPECT_EQ(p.at(299, 215), red);
  EXPECT_EQ(p.at(5, 100), red);
  EXPECT_EQ(p.at(294, 100), red);
  EXPECT_EQ(p.at(6, 12), green);   // screen (9, 17), inside the tile at (6..11, 12..23)
  EXPECT_EQ(p.at(8, 18), green);   // screen (11, 23)
  EXPECT_EQ(p.at(9, 18), grey);    // screen (12, 23)
  EXPECT_EQ(p.at(8, 19), grey);
  EXPECT_EQ(p.at(0, 216), 0u);     // margin rows stay 0
  // The layer's first destination pixel is the visible area's first pixel.
  EXPECT_EQ(layer.at(180, 54), green);
  EXPECT_EQ(layer.at(779, 485), grey);

  CdgPictureOptions bright;
  bright.enhanceColours = true;
  bright.wholeFrame = true;
  pic.drawKaraoke(*d, bright, layer.view());
  EXPECT_EQ(pic.picture().at(0, 0), 0xF52525u);  // 184 * 4 / 3 = 245, 28 * 4 / 3 = 37
  EXPECT_EQ(pic.picture().at(100, 100), 0x6A6A6Au);  // 80 * 4 / 3 = 106
}

TEST(CdgPicture, TransparentBackgroundWithOutline) {
  CdgStream s;
  // 0 background black, 1 white (light), 2 a dark blue whose R + G + B is at most 40.
  s.loadTable(false, {0x000, 0xFFF, 0x001, 0, 0, 0, 0, 0}).memoryPreset(0);
  s.tile(0, 1, 2, 3, kOnePixel);                          // white at (21, 29)
  s.tile(0, 2, 10, 20, kOnePixel);                        // dark at (123, 125)
  s.tile(0, 1, 5, 5, {0, 0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0});  // two at (32, 65), (33, 65)
  auto d = decodeAll(s);
  ASSERT_LE((d->palette()[2] >> 16 & 255) + (d->palette()[2] >> 8 & 255) + (d->palette()[2] & 255),
            40u);
  CdgPicture pic;
  PixelBuffer layer = layerFor(2);
  CdgPictureOptions o;
  // With 1, background pixels become 0 and kept pixels get an outline. The outline black is
  // 0x010101 so that it stays distinct from 0, which means nothing is drawn there; dark pixels get
  // 0x404040 instead.
  o.lyricsBackground = 1;
  pic.drawKaraoke(*d, o, layer.view());
  const PixelBuffer& p = pic.picture();
  auto ring = [&](int cx, int cy) {
    std::string r;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) {
        uint32_t v = p.at(x, y);
        r += v == 0 ? '.' : v == 0x010101 ? 'o' : v == 0x404040 ? 'O' : '#';
      }
    return r;
  };
  // Rows of the 5 x 5 square around the pixel, top to bottom.
  EXPECT_EQ(ring(21, 29), "....." ".ooo." ".o#o." ".ooo." ".....");
  EXPECT_EQ(ring(123, 125), "....." ".OOO." ".O#O." ".OOO." ".....");
  // Two kept pixels side by side share one outline: it goes around the pair and does not overwrite
  // either of them.
  EXPECT_EQ(ring(32, 65), "....." ".oooo" ".o##o" ".oooo" ".....");
  EXPECT_EQ(p.at(33, 65), d->palette()[1]);

  o.lyricsBackground = 2;  // transparent without outline
  pic.drawKaraoke(*d, o, layer.view());
  EXPECT_EQ(ring(21, 29), "............#............");
  // Opaque: the background is drawn.
  pic.drawKaraoke(*d, CdgPictureOptions{}, layer.view());
  // This pixel was outline in the first drawing and empty in the second, so it shows that the same
  // picture object follows a change of options.
  EXPECT_EQ(pic.picture().at(22, 29), d->palette()[0]);
}

TEST(CdgPicture, TransparentLeavesOutTheBackgroundAndTheTransparentColour) {
  CdgStream s;
  // 3 is the transparent colour; 4 has the very value of the background colour 1.
  s.loadTable(false, {0x000, 0x00F, 0xF00, 0x0F0, 0x00F, 0xFF0, 0, 0});
  s.memoryPreset(1).transparent(3);
  s.solidTile(2, 1, 1).solidTile(3, 1, 2).solidTile(4, 1, 3).solidTile(5, 1, 4);
  auto d = decodeAll(s);
  CdgPicture pic;
  PixelBuffer layer = layerFor(2);
  CdgPictureOptions o;
  o.lyricsBackground = 2;
  pic.drawKaraoke(*d, o, layer.view());
  const PixelBuffer& p = pic.picture();
  // The four tiles lie side by side from x = 6, six pixels wide each, so x = 8, 14, 20 and 26
  // sample colours 2, 3, 4 and 5. Colour 4 vanishes because its value is compared with the
  // background's, not just its index.
  EXPECT_EQ(p.at(8, 15), d->palette()[2]);
  EXPECT_EQ(p.at(14, 15), 0u);
  EXPECT_EQ(p.at(20, 15), 0u);
  EXPECT_EQ(p.at(26, 15), d->palette()[5]);
  EXPECT_EQ(p.at(100, 100), 0u);
  EXPECT_EQ(p.at(0, 0), 0u);  // no border fill
}

TEST(CdgPicture, ColourOverride) {
  const std::array<uint16_t, 8> low = {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF};
  const std::array<uint16_t, 8> high = {0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0x888};
  CdgPicture pic;
  PixelBuffer layer = layerFor(2);
  auto draw = [&](const CdgDecoder& d, int override) {
    CdgPictureOptions o;
    o.colourOverride = override;
    o.wholeFrame = true;
    pic.drawKaraoke(d, o, layer.view());
    // The lambda returns by value, so p is a copy that the next draw does not alter.
    return pic.picture();
  };

  // Before any good table the saved palette is the reset one.
  CdgStream early;
  // Only the low half of the table is loaded, which is not enough to save a palette. Override 1
  // therefore paints border, background and tile alike in the reset colour.
  early.memoryPreset(2).loadTable(false, low).solidTile(5, 3, 3);
  auto d = decodeAll(early);
  PixelBuffer p = draw(*d, 1);
  for (int y = 0; y < 216; y += 7)
    for (int x = 0; x < 300; x += 7) ASSERT_EQ(p.at(x, y), 0x01010101u);

  // After both halves were good: that table, with the first background colour (2) standing in
  // for the later border (6) and background (4).
  CdgStream later;
  later.memoryPreset(2).loadTable(false, low).loadTable(true, high);
  later.memoryPreset(4).borderPreset(6).solidTile(5, 3, 3);
  // Changes the current palette after one has been saved, so that overrides 1 and 0 draw from
  // different tables below.
  later.loadTable(false, {0x800, 0x080, 0x008, 0x880, 0x088, 0x808, 0x888, 0x444});
  d = decodeAll(later);
  ASSERT_EQ(d->tableFlags(), 7);
  p = draw(*d, 1);
  const uint32_t* saved = d->savedPalette();
  // The border uses entry 2, the first background colour, and not entry 6, which the stream set
  // later.
  EXPECT_EQ(p.at(0, 0), saved[2]);
  EXPECT_EQ(p.at(100, 100), saved[4]);
  EXPECT_EQ(p.at(20, 40), saved[5]);
  p = draw(*d, 0);
  EXPECT_EQ(p.at(0, 0), d->palette()[6]);
  EXPECT_EQ(p.at(20, 40), d->palette()[5]);
  p = draw(*d, 2);
  // Overrides 2 and 3 look the colour index up in fixed tables, so the colours loaded by the
  // stream no longer matter.
  EXPECT_EQ(p.at(0, 0), zel::kAlternateColourTable1[6]);
  EXPECT_EQ(p.at(100, 100), 0x106000u);
  EXPECT_EQ(p.at(20, 40), 0x10FF10u);
  p = draw(*d, 3);
  EXPECT_EQ(p.at(100, 100), 0x003060u);
  EXPECT_EQ(p.at(20, 40), 0x407090u);
}

TEST(CdgPicture, ReportsWhetherTheLayerChanged) {
  CdgStream s;
  s.memoryPreset(1).loadTable(false, {0x000, 0x555, 0xF00, 0, 0, 0, 0, 0});
  auto d = decodeAll(s);
  CdgPicture pic;
  PixelBuffer layer = layerFor(2);
  for (bool smooth : {false, true}) {
    CdgPictureOptions o;
    o.smooth = smooth;
    EXPECT_TRUE(pic.drawKaraoke(*d, o, layer.view()));
    EXPECT_FALSE(pic.drawKaraoke(*d, o, layer.view()));
    CdgStream t;
    // The second round needs another colour: the tile from the first round is still on the screen,
    // and drawing colour 2 over it again would change nothing.
    t.solidTile(smooth ? 0 : 2, 5, 10);
    d->interpret(t.data(), 0);
    EXPECT_TRUE(pic.drawKaraoke(*d, o, layer.view()));
  }
}

TEST(CdgPicture, Preview) {
  CdgStream s;
  s.loadTable(false, {0x000, 0x555, 0xF00, 0x0F0, 0, 0, 0, 0}).memoryPreset(1).borderPreset(2);
  // Colour 1 is both background and transparent colour, yet the preview must still paint it, as
  // the check at (200, 110) shows.
  s.transparent(1).solidTile(3, 1, 1);
  CdgDecoder d(CdgDecoder::Kind::Preview);
  for (int32_t i = 0; i < s.count(); ++i) d.interpret(s.data() + 24 * i, 0);
  PixelBuffer preview(390, 224);
  preview.fill(kSentinel);
  CdgPicture pic;
  EXPECT_TRUE(pic.drawPreview(d, preview.view()));
  Written w = written(preview, 0);
  EXPECT_EQ(w.left, 53);
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.right, 337);
  EXPECT_EQ(w.bottom, 214);
  EXPECT_EQ(preview.at(53, 3), d.palette()[2]);  // the border, opaque whatever the options
  EXPECT_EQ(preview.at(200, 110), d.palette()[1]);
  // Seven pixels from the left edge map to 7 * 300 / 284 = 7, and twelve rows down to 12 * 216 /
  // 211 = 12, which is inside the tile.
  EXPECT_EQ(preview.at(60, 15), d.palette()[3]);  // tile (6..11, 12..23) shrunk by 284/300
  EXPECT_FALSE(pic.drawPreview(d, preview.view()));
  PixelBuffer tooSmall(300, 200);
  EXPECT_FALSE(pic.drawPreview(d, tooSmall.view()));
}

TEST(CdgPicture, RawPicture) {
  CdgStream s;
  s.loadTable(false, {0x000, 0x5A3, 0xF00, 0, 0, 0, 0, 0}).memoryPreset(1).solidTile(2, 0, 0);
  auto d = decodeAll(s);
  PixelBuffer raw(300, 216);
  CdgPicture::drawRaw(*d, raw.view());
  // The raw picture expands the table's digits in full, 0xF00 to 0xFF0000, unlike the decoder's
  // palette. It also shows the tile at (0, 0), where the karaoke picture would have its border.
  EXPECT_EQ(raw.at(0, 0), 0xFF0000u);
  EXPECT_EQ(raw.at(6, 0), 0x55AA33u);
  EXPECT_EQ(raw.at(299, 215), 0x55AA33u);
}

namespace {

// The outline as drawn pixel by pixel: each kept pixel, in reading order, gives its outline to
// those of its eight neighbours that are still 0, then gets its own value.
PixelBuffer outlinedByHand(const CdgDecoder& d, bool enhance) {
  PixelBuffer p(300, 220);
  const uint32_t* pal = d.palette();
  const int preset = d.presetColour();
  // Only the visible area, x 6 to 293 and y 12 to 203, is scanned. The outline may spill one pixel
  // beyond it, which still lies inside the buffer.
  for (int y = 12; y < 204; ++y)
    for (int x = 6; x < 294; ++x) {
      // Offsets of at most 5 and 11 keep the lookup within screen memory: 293 + 5 = 298 and 203 +
      // 11 = 214.
      int i = d.index(x + d.hOffset(), y + d.vOffset());
      uint32_t v = pal[i];
      if (i == d.transparentColour() || i == preset || v == pal[preset]) continue;
      uint32_t sum = (v >> 16 & 255) + (v >> 8 & 255) + (v & 255);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (p.at(x + dx, y + dy) == 0) p.at(x + dx, y + dy) = sum <= 40 ? 0x404040 : 0x010101;
      // Brightening comes after the darkness test, so a sum of 36 still gets the 0x404040 outline
      // although it would be about 48 afterwards. Channels stop at 255: 200 * 4 / 3 = 266 becomes
      // 255.
      if (enhance) {
        auto up = [](uint32_t c) { return std::min<uint32_t>(255, c * 4 / 3); };
        v = up(v >> 16 & 255) << 16 | up(v >> 8 & 255) << 8 | up(v & 255);
      }
      p.at(x, y) = v;
    }
  return p;
}

CdgStream randomScreen(uint32_t seed) {
  std::mt19937 rng(seed);
  CdgStream s;
  // The tables mix very dark and bright colours so that both outline shades occur. Colours 0 and 8
  // are both 0x000, which gives a second index with the background's value when the background is
  // 0.
  s.loadTable(false, {0x000, 0xFFF, 0x001, 0x112, 0xF00, 0x0F0, 0x00F, 0x888});
  s.loadTable(true, {0x000, 0x100, 0x010, 0x001, 0xFF0, 0x0FF, 0xF0F, 0x444});
  s.memoryPreset(rng() % 3).transparent(rng() % 16);
  for (int i = 0; i < 400; ++i) {
    CdgStream::Rows rows;
    for (auto& b : rows) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng() & 0x3F);
    // The compiler may evaluate these arguments in any order, so one seed can yield different
    // screens under different compilers. The tests compare two drawings of the same screen and do
    // not depend on which one it is.
    s.tile(rng() % 16, rng() % 16, rng() % 18, rng() % 50, rows, rng() % 4 == 0);
  }
  s.scroll(false, 0, 0, rng() % 6, 0, rng() % 12);
  return s;
}

}  // namespace

TEST(CdgPicture, OutlineIsThePixelByPixelOne) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    CdgStream s = randomScreen(seed);
    auto d = decodeAll(s);
    for (bool enhance : {false, true}) {
      // A new picture for each setting, so the outline is built from nothing and not carried over
      // from the previous draw.
      CdgPicture pic;
      PixelBuffer layer = layerFor(2);
      CdgPictureOptions o;
      o.lyricsBackground = 1;
      o.enhanceColours = enhance;
      pic.drawKaraoke(*d, o, layer.view());
      PixelBuffer expected = outlinedByHand(*d, enhance);
      int bad = 0;
      for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 300; ++x) bad += pic.picture().at(x, y) != expected.at(x, y);
      EXPECT_EQ(bad, 0) << seed << " " << enhance;
    }
  }
}

TEST(CdgPicture, RedrawingOnlyWhatChangedGivesTheWholePicture) {
  // One picture follows a song frame by frame; a fresh one draws each frame whole.
  CdgStream song = randomScreen(9);
  // The packets up to here are decoded before the first draw; those added below arrive in small
  // groups between draws.
  const int32_t screenDrawn = song.count();
  std::mt19937 rng(5);
  for (int i = 0; i < 150; ++i) {
    // Scrolls, screen and border presets and table loads come up about once in 30 packets each,
    // and tiles make up the rest. Most draws thus follow small changes, with now and then one that
    // affects a large part of the picture.
    int r = rng() % 30;
    if (r == 0) song.scroll(true, 0, 1 + rng() % 2, rng() % 6, 1 + rng() % 2, rng() % 12);
    else if (r == 1) song.memoryPreset(rng() % 16);
    else if (r == 2) song.borderPreset(rng() % 16);
    else if (r == 3) song.loadTable(false, {0x000, 0x0F0, 0x00F, 0x555, 0, 0xF00, 0, 0});
    else
      song.tile(rng() % 16, rng() % 16, rng() % 18, rng() % 50,
                {0x3F, 0x21, 0x12, 0x0C, 0, 0x3F, 0x01, 0x20, 0x3F, 0, 0x15, 0x2A}, rng() % 3 == 0);
  }
  struct Case {
    bool smooth, whole, shift;
    int32_t lyricsBackground, colourOverride;
    bool enhance;
  } cases[] = {{true, false, false, 0, 0, false}, {true, true, false, 1, 0, false},
               {false, false, true, 2, 0, false}, {false, false, false, 1, 1, true},
               {true, false, false, 0, 2, false}};
  for (const Case& c : cases) {
    CdgPictureOptions o;
    o.smooth = c.smooth;
    o.wholeFrame = c.whole;
    o.shiftForPictures = c.shift;
    o.lyricsBackground = c.lyricsBackground;
    o.colourOverride = c.colourOverride;
    o.enhanceColours = c.enhance;
    CdgDecoder d;
    CdgPicture following;
    PixelBuffer layer = layerFor(2);
    int32_t at = 0;
    for (; at < screenDrawn; ++at) d.interpret(song.data() + 24 * at, 0);
    while (at < song.count()) {
      // One to sixteen packets pass between draws, so a single draw has to pick up several changes
      // at once.
      int step = 1 + static_cast<int>(rng() % 16);
      for (int k = 0; k < step && at < song.count(); ++k, ++at)
        d.interpret(song.data() + 24 * at, 0);
      PixelBuffer before = layer;
      // Starts empty, so if the layer changed without a rectangle being reported, the containment
      // check below fails.
      zel::PixelRect dirty{0, 0, 0, 0};
      bool changed = following.drawKaraoke(d, o, layer.view(), &dirty);
      CdgPicture fresh;
      PixelBuffer whole = layerFor(2);
      fresh.drawKaraoke(d, o, whole.view());
      const size_t n = size_t(layer.width()) * layer.height();
      // Covers the whole layer with its untouched margins, so a stale pixel and a stray write are
      // both caught.
      ASSERT_TRUE(std::equal(layer.data(), layer.data() + n, whole.data()))
          << "packet " << at << " smooth " << c.smooth << " whole " << c.whole;
      const PixelBuffer& pa = following.picture();
      // The unscaled picture is compared as well, since a wrong pixel outside the part that is
      // scaled would not show in the layer.
      ASSERT_TRUE(std::equal(pa.data(), pa.data() + size_t(pa.width()) * pa.height(), fresh.picture().data()))
          << "the picture itself, packet " << at;
      // The result must be exact in both directions: true without a changed pixel fails just as
      // false with one does.
      ASSERT_EQ(changed, !std::equal(layer.data(), layer.data() + n, before.data())) << at;
      // Every layer pixel that changed is inside the rectangle reported.
      for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
          if (layer.at(x, y) != before.at(x, y))
            ASSERT_TRUE(x >= dirty.left && x < dirty.left + dirty.width && y >= dirty.top &&
                        y < dirty.top + dirty.height)
                << x << "," << y << " packet " << at;
    }
    // Something else cleared the layer: after invalidate() the next draw puts it all back.
    PixelBuffer expected = layer;
    // The layer is altered without the picture knowing. It draws only what it believes has
    // changed, so invalidate() has to come before the next draw to make it write everything again.
    layer.fill(0);
    following.invalidate();
    EXPECT_TRUE(following.drawKaraoke(d, o, layer.view()));
    // The comparison stays inside the drawn box, because outside it the expected layer holds the
    // sentinel while the cleared one holds 0.
    Written w = written(expected, 0);
    for (int y = w.top; y < w.bottom; ++y)
      for (int x = w.left; x < w.right; ++x) ASSERT_EQ(layer.at(x, y), expected.at(x, y));
  }
}

// Two decoders can have drawn the same number of times into a band and still differ there: a
// picture handed another decoder compares that one's memory.
TEST(CdgPicture, APictureHandedAnotherDecoderShowsThatOnesScreen) {
  CdgStream common = randomScreen(4);
  CdgStream a, b;
  // Both tiles are in tile row 3 and each decoder gets exactly one, so the two have drawn equally
  // often there and differ only in column and colour.
  a.solidTile(4, 3, 10);
  b.solidTile(5, 3, 20);
  CdgDecoder da, db;
  for (int32_t i = 0; i < common.count(); ++i) {
    da.interpret(common.data() + 24 * i, 0);
    db.interpret(common.data() + 24 * i, 0);
  }
  da.interpret(a.data(), 0);
  db.interpret(b.data(), 0);
  CdgPictureOptions o;
  o.smooth = true;
  CdgPicture following;
  PixelBuffer layer = layerFor(2);
  following.drawKaraoke(da, o, layer.view());
  // Going from one decoder to the other must both remove the tile at column 10 and add the one at
  // column 20, to match a picture that saw only the second decoder.
  following.drawKaraoke(db, o, layer.view());
  CdgPicture fresh;
  PixelBuffer whole = layerFor(2);
  fresh.drawKaraoke(db, o, whole.view());
  const size_t n = size_t(layer.width()) * layer.height();
  EXPECT_TRUE(std::equal(layer.data(), layer.data() + n, whole.data()));
}
