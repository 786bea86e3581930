// The high-quality stretch and the parallelogram drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/picture/imagestretch.h"
#include "engine/zel.h"
#include "platform/gfx/stretch.h"
#include "platform/gfx/surface.h"

namespace {

// Independent reference: for each target pixel the 4 x 4 source neighbourhood of its centre with
// Keys' cubic weights, edge pixels repeated (upscaling only, where the filter is not widened).
double reference(const plat::Surface& src, int dstW, int dstH, int x, int y, int shift) {
  double sx = (x + 0.5) * src.width() / dstW - 0.5;
  double sy = (y + 0.5) * src.height() / dstH - 0.5;
  int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
  double sum = 0, wsum = 0;
  for (int j = iy - 1; j <= iy + 2; ++j) {
    for (int i = ix - 1; i <= ix + 2; ++i) {
      double w = plat::bicubicKernel(i - sx) * plat::bicubicKernel(j - sy);
      int cx = std::clamp(i, 0, src.width() - 1), cy = std::clamp(j, 0, src.height() - 1);
      sum += w * ((src.rgbAt(cx, cy) >> shift) & 0xFF);
      wsum += w;
    }
  }
  return std::clamp(sum / wsum, 0.0, 255.0);
}

}  // namespace

TEST(ImageStretch, BicubicUpscaleMatchesTheReference) {
  plat::Surface src(2, 2);
  src.setRgb(0, 0, 0x000000);
  src.setRgb(1, 0, 0xFF0000);
  src.setRgb(0, 1, 0x00FF80);
  src.setRgb(1, 1, 0xFFFFFF);
  for (auto [w, h] : {std::pair{4, 4}, std::pair{7, 3}, std::pair{16, 9}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    plat::Surface dst(w, h);
    ASSERT_EQ(zel::BetterStretchBlt(&dst, 0, 0, w, h, &src, 0, 0, 2, 2), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int shift : {0, 8, 16})
          EXPECT_NEAR(static_cast<double>((dst.rgbAt(x, y) >> shift) & 0xFF),
                      reference(src, w, h, x, y, shift), 1.0)
              << x << "," << y << " shift " << shift;
  }
}

TEST(ImageStretch, SameSizeIsACopyAndShrinkingKeepsFlatAreasFlat) {
  plat::Surface src(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) src.setRgb(x, y, static_cast<uint32_t>(x * 20 << 16 | y * 30 << 8 | 77));
  plat::Surface same(9, 7);
  ASSERT_EQ(zel::BetterStretchBlt(&same, 0, 0, 9, 7, &src, 0, 0, 9, 7), 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(same.rgbAt(x, y), src.rgbAt(x, y));

  plat::Surface flat(300, 200);
  flat.fill(0x336699);
  plat::Surface small(31, 17);
  ASSERT_EQ(zel::BetterStretchBlt(&small, 0, 0, 31, 17, &flat, 0, 0, 300, 200), 1);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(small.rgbAt(x, y), 0x336699u);

  // A fine checkerboard shrunk by 4 averages out instead of aliasing into stripes.
  plat::Surface checker(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) checker.setRgb(x, y, ((x + y) & 1) ? 0xFFFFFF : 0);
  plat::Surface grey(16, 16);
  zel::BetterStretchBlt(&grey, 0, 0, 16, 16, &checker, 0, 0, 64, 64);
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x) EXPECT_NEAR(static_cast<int>(grey.rgbAt(x, y) & 0xFF), 128, 8);
}

TEST(ImageStretch, TargetRectangleAndClipBoundTheDrawing) {
  plat::Surface src(4, 4);
  src.fill(0xFF0000);
  plat::Surface dst(20, 20);
  dst.fill(0x0000FF);
  dst.setClip(QRect(0, 0, 12, 20));
  // Partly outside the target and cut by the clip.
  ASSERT_EQ(zel::BetterStretchBlt(&dst, 8, -5, 10, 10, &src, 0, 0, 4, 4), 1);
  EXPECT_EQ(dst.rgbAt(9, 2), 0xFF0000u);
  EXPECT_EQ(dst.rgbAt(12, 2), 0x0000FFu);  // clipped
  EXPECT_EQ(dst.rgbAt(9, 5), 0x0000FFu);   // below the target rectangle
  EXPECT_EQ(dst.rgbAt(7, 2), 0x0000FFu);   // left of it

  plat::Surface none;  // holds no picture
  EXPECT_EQ(zel::BetterStretchBlt(&dst, 0, 0, 5, 5, &none, 0, 0, 5, 5), 0);
  EXPECT_EQ(zel::BetterStretchBlt(&dst, 0, 0, 0, 5, &src, 0, 0, 4, 4), 0);
  EXPECT_EQ(zel::BetterStretchBlt(&dst, 0, 0, 5, 5, &src, 10, 10, 4, 4), 0);  // source outside
  // The raster operation is ignored: the pixels are copied.
  plat::Surface d2(4, 4);
  EXPECT_EQ(zel::BetterStretchBlt(&d2, 0, 0, 4, 4, &src, 0, 0, 4, 4, 0x00EE0086), 1);
  EXPECT_EQ(d2.rgbAt(1, 1), 0xFF0000u);
}

// After part of the source changed, a stretch clipped to the part of the target that reads it
// gives the pixels a whole stretch gives, growing and shrinking, at the edges and inside.
TEST(ImageStretch, RedrawingWhereAChangeReachesMatchesAWholeStretch) {
  struct {
    QSize source, target;
    QRect changed;
  } cases[] = {
      {{960, 540}, {390, 220}, {300, 100, 12, 24}},  // the preview of a frame
      {{960, 540}, {1920, 1080}, {0, 0, 1, 1}},      // grown, the corner pixel
      {{480, 270}, {1366, 768}, {470, 262, 10, 8}},  // to the far edge, a fraction
      {{100, 80}, {37, 23}, {40, 0, 20, 80}},        // a column all the way down
      {{64, 64}, {64, 64}, {10, 20, 3, 3}},          // the same size
  };
  std::mt19937 rng(7);
  auto scribble = [&](plat::Surface& p, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) p.setRgb(x, y, rng() & 0xFFFFFF);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " to "
                                    << c.target.width() << "x" << c.target.height());
    plat::Surface src(c.source.width(), c.source.height());
    scribble(src, src.rect());
    const QRect to(7, 3, c.target.width(), c.target.height());
    plat::Surface before(c.target.width() + 14, c.target.height() + 6);
    before.fill(0x123456);
    ASSERT_TRUE(plat::stretchBicubic(before, to, src, src.rect()));
    scribble(src, c.changed);

    plat::Surface whole(before.image().copy()), part(before.image().copy());
    ASSERT_TRUE(plat::stretchBicubic(whole, to, src, src.rect()));
    const QRect reach = plat::stretchReach(to, src.rect(), c.changed);
    ASSERT_FALSE(reach.isEmpty());
    EXPECT_TRUE(to.contains(reach));
    part.setClip(reach);
    ASSERT_TRUE(plat::stretchBicubic(part, to, src, src.rect()));
    EXPECT_TRUE(part.image() == whole.image());
    // A small change reaches a small part.
    if (c.changed.width() * 4 < c.source.width())
      EXPECT_LT(reach.width() * 2, to.width());
  }
  EXPECT_TRUE(plat::stretchReach(QRect(0, 0, 10, 10), QRect(0, 0, 20, 20), QRect(30, 30, 2, 2)).isEmpty());
  EXPECT_TRUE(plat::stretchReach(QRect(0, 0, 10, 10), QRect(0, 0, 20, 20), QRect()).isEmpty());
}

TEST(ImageStretch, ExportWorksOnPictures) {
  ZelImage* src = zelCreateImage(2, 2);
  ZelImage* dst = zelCreateImage(10, 10);
  ASSERT_TRUE(src && dst);
  src->fill(0x00FF00);
  EXPECT_EQ(BetterStretchBlt(dst, 0, 0, 10, 10, src, 0, 0, 2, 2, 0), 1);
  EXPECT_EQ(dst->rgbAt(5, 5), 0x00FF00u);
  EXPECT_EQ(BetterStretchBlt(nullptr, 0, 0, 10, 10, src, 0, 0, 2, 2, 0), 0);
  EXPECT_EQ(zelCreateImage(0, 5), nullptr);
  zelFreeImage(src);
  zelFreeImage(dst);
}

TEST(ImageStretch, PerspectiveDrawsOntoTheParallelogram) {
  plat::Surface src(40, 20);
  src.fill(0xFF0000);
  plat::Surface dst(100, 100);
  dst.fill(0);
  // Top-left (10, 10), top-right (50, 30), bottom-left (10, 50): a sheared picture.
  ASSERT_EQ(zel::DrawImagePerspective(&dst, 10, 10, 50, 30, 10, 50, &src, 0, 0, 40, 20), 1);
  auto red = [&](int x, int y) { return dst.rgbAt(x, y) == 0xFF0000u; };
  EXPECT_TRUE(red(20, 30));   // inside
  EXPECT_TRUE(red(45, 45));   // inside, near the lower right
  EXPECT_FALSE(red(45, 15));  // above the top edge, which rises to the right
  EXPECT_FALSE(red(5, 30));   // left of the left edge
  EXPECT_FALSE(red(20, 80));  // below
  plat::Surface none;
  EXPECT_EQ(zel::DrawImagePerspective(&dst, 0, 0, 1, 0, 0, 1, &none, 0, 0, 1, 1), 0);
}
