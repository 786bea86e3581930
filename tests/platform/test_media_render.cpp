/*
 * Feeds small synthetic BGRA frames to the video renderer and checks the result by reading single
 * pixels, so no screen or media file is needed. Most tests call compose() directly: they fill a
 * RenderParams, hand in the address of a scaler pointer that starts null, and look at the Picture
 * it writes. The last test goes through a VideoRenderer object instead, where a Sink records what
 * is delivered and which windows are cleared.
 */
#include <gtest/gtest.h>

#include "platform/media/videorenderer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

using namespace plat::media;

namespace {

RenderParams shown(uint32_t window, Rect dest) {
  RenderParams p;
  p.window = window;
  p.dest = dest;
  return p;
}

// A BGRA frame of one colour with a differently coloured left half.
struct Frame {
  AVFrame* f = av_frame_alloc();
  Frame(int w, int h, uint32_t left, uint32_t right) {
    f->width = w;
    f->height = h;
    f->format = AV_PIX_FMT_BGRA;
    // Width, height and format must be set before this call, which sizes the buffer from them.
    // With alignment 0 the library picks the row padding, so rows are stepped by linesize and not
    // by w * 4.
    av_frame_get_buffer(f, 0);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(f->data[0] + y * f->linesize[0]);
      // On a little-endian machine the word 0xAARRGGBB lies in memory as B, G, R, A, which is the
      // frame's format. An odd width gives the extra column to the right half.
      for (int x = 0; x < w; ++x) row[x] = 0xFF000000 | (x < w / 2 ? left : right);
    }
  }
  ~Frame() { av_frame_free(&f); }
};

// The scaler compose() keeps between calls.
struct Scaler {
  SwsContext* ctx = nullptr;
  ~Scaler() { sws_freeContext(ctx); }
};

struct Sink : VideoFrameSink {
  std::shared_ptr<const Picture> last;
  std::vector<uint32_t> cleared;
  void presentFrame(uint32_t, const Rect&, std::shared_ptr<const Picture> p, Time100ns) override {
    last = p;
  }
  void clearFrame(uint32_t w) override { cleared.push_back(w); }
};

}  // namespace

TEST(MediaRender, FramesKeepTheirAspectInsideTheDestination) {
  Frame f(40, 30, 0x0000FF, 0x0000FF);  // 4:3 blue
  RenderParams p;
  p.window = 1;
  p.dest = {0, 0, 160, 90};
  p.background = 0x112233;
  Picture out;
  Scaler scaler;
  SwsContext** sws = &scaler.ctx;
  ASSERT_TRUE(VideoRenderer::compose(f.f, p, sws, &out));
  EXPECT_EQ(out.width, 160);
  EXPECT_EQ(out.height, 90);
  // A 4:3 picture 90 high is 120 wide, which leaves 40 of the 160 columns: bars at x 0-19 and
  // 140-159. Columns 5 and 154 fall inside them.
  EXPECT_EQ(out.at(5, 45), 0x112233u) << "bars in the background colour";
  EXPECT_EQ(out.at(154, 45), 0x112233u);
  EXPECT_EQ(out.at(80, 45), 0x0000FFu);
  EXPECT_EQ(out.at(80, 0), 0x0000FFu) << "the height is filled";
  for (uint32_t v : out.pixels) ASSERT_EQ(v >> 24, 0u) << "0x00RRGGBB";
}

TEST(MediaRender, TheSourceAreaIsCutOutBeforeScaling) {
  Frame f(64, 36, 0xFF0000, 0x00FF00);  // left red, right green
  RenderParams p;
  p.window = 1;
  p.dest = {0, 0, 64, 36};
  // Edges are fractions of the frame, so this takes columns 32-63. The 32x36 cut is centred in
  // 64x36 with 16 columns of bar on each side, which puts x = 5 in a bar and x = 32 in the green.
  p.source = {0.5f, 0.0f, 1.0f, 1.0f};  // the right half only
  Picture out;
  Scaler scaler;
  SwsContext** sws = &scaler.ctx;
  ASSERT_TRUE(VideoRenderer::compose(f.f, p, sws, &out));
  EXPECT_EQ(out.at(32, 18), 0x00FF00u);
  EXPECT_EQ(out.at(5, 18), 0u) << "a narrower picture gets bars";
}

TEST(MediaRender, TheOverlayReplacesTheVideoExceptWhereItIsZero) {
  Frame f(32, 18, 0x808080, 0x808080);
  auto overlay = std::make_shared<Picture>(16, 9 + 2, 0);  // two rows below the used area
  overlay->row(0)[0] = 0x010101;  // drawn black is not transparent
  overlay->row(8)[15] = 0xFF00FF;
  overlay->row(10)[0] = 0xFFFFFF;  // outside the area: never shown
  RenderParams p;
  p.window = 1;
  p.dest = {0, 0, 32, 18};
  p.overlay = overlay;
  // Stretching 16x9 to 32x18 doubles each overlay pixel: (0, 0) covers x and y 0-1, and (15, 8)
  // covers x 30-31, y 16-17. If all 11 rows were stretched, the white pixel of row 10 would land
  // on the bottom row, which the check at (0, 17) rules out.
  p.overlayArea = {0, 0, 16, 9};
  Picture out;
  Scaler scaler;
  SwsContext** sws = &scaler.ctx;
  ASSERT_TRUE(VideoRenderer::compose(f.f, p, sws, &out));
  EXPECT_EQ(out.at(0, 0), 0x010101u);
  EXPECT_EQ(out.at(1, 1), 0x010101u) << "the overlay is stretched to the destination";
  EXPECT_EQ(out.at(31, 17), 0xFF00FFu);
  EXPECT_EQ(out.at(10, 10), 0x808080u);
  EXPECT_EQ(out.at(0, 17), 0x808080u);
}

TEST(MediaRender, TheFadeScalesContrastAndSaturation) {
  Frame f(16, 9, 0xC08040, 0xC08040);
  RenderParams p;
  p.window = 1;
  p.dest = {0, 0, 16, 9};
  // Full strength is 1 << 16. For C0, 80, 40 to become 60, 40, 20, saturation must scale the
  // colour part on its own; applied on top of contrast it would leave a quarter of the colour and
  // pull the channels together.
  p.contrast = 1 << 15;
  p.saturation = 1 << 15;  // both at half: every channel at half
  Picture out;
  Scaler scaler;
  SwsContext** sws = &scaler.ctx;
  ASSERT_TRUE(VideoRenderer::compose(f.f, p, sws, &out));
  EXPECT_NEAR((out.at(8, 4) >> 16) & 0xFF, 0x60, 1);
  EXPECT_NEAR((out.at(8, 4) >> 8) & 0xFF, 0x40, 1);
  EXPECT_NEAR(out.at(8, 4) & 0xFF, 0x20, 1);
  p.contrast = 1 << 16;
  p.saturation = 0;  // no colour left: grey at the pixel's luma
  ASSERT_TRUE(VideoRenderer::compose(f.f, p, sws, &out));
  uint32_t v = out.at(8, 4);
  EXPECT_EQ((v >> 16) & 0xFF, v & 0xFF);
  EXPECT_EQ((v >> 8) & 0xFF, v & 0xFF);
  p.contrast = p.saturation = 0;
  ASSERT_TRUE(VideoRenderer::compose(f.f, p, sws, &out));
  EXPECT_EQ(out.at(8, 4), 0u);
}

TEST(MediaRender, HiddenOrDetachedVideoIsNotDeliveredAndLeavesItsWindow) {
  Frame f(16, 9, 0x123456, 0x123456);
  VideoRenderer r;
  auto sink = std::make_shared<Sink>();
  r.setSink(sink);
  EXPECT_FALSE(r.present(f.f, 0)) << "detached";
  r.setParams(shown(5, Rect{0, 0, 16, 9}));
  EXPECT_TRUE(r.present(f.f, 0));
  ASSERT_TRUE(sink->last);
  EXPECT_EQ(r.framesPresented(), 1u);
  // An empty destination hides the video while the window number stays 5. The sink is told to
  // clear that window once, and later frames are refused.
  r.updateParams([](RenderParams& p) { p.dest = {}; });
  ASSERT_EQ(sink->cleared.size(), 1u);
  EXPECT_EQ(sink->cleared[0], 5u);
  EXPECT_FALSE(r.present(f.f, 0));
  auto still = r.currentImage(8, 8);
  ASSERT_TRUE(still) << "the current frame stays available for the preview copy";
  EXPECT_EQ(still->at(4, 4), 0x123456u);
}
