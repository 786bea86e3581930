/*
 * Turns decoded frames into BGRA pictures, cropped, letterboxed, colour-adjusted and overlaid, and
 * hands them to a sink for a window. The last frame is kept by reference, so it can be composed
 * again after a parameter change or copied out as a still image. renderMutex_ guards that frame
 * and the scaler contexts, while paramsMutex_ guards the parameters and sink. Where both are held,
 * renderMutex_ is taken first.
 */
#include "platform/media/videorenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace plat::media {

namespace {

// A frame that names no matrix, or one not listed here, gets the scaler's default, BT.601.
int colorspaceOf(const AVFrame* f) {
  switch (f->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    default: return SWS_CS_DEFAULT;
  }
}

// The YUVJ formats imply full range by themselves, even when color_range is left unset.
bool fullRange(const AVFrame* f) {
  if (f->color_range == AVCOL_RANGE_JPEG) return true;
  switch (f->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
  }
}

bool scaleTight(const AVFrame* f, SwsContext** sws, uint32_t* dst, int iw, int ih);

// Scales the whole of `f` into a BGRA area of iw x ih starting at dst with the given row pitch.
// The scaler copies whole blocks when it need not scale and both pitches agree, so an area
// narrower than its rows goes through a buffer of its own.
bool scaleInto(const AVFrame* f, SwsContext** sws, uint32_t* dst, int pitchPixels, int iw, int ih) {
  if (pitchPixels == iw) return scaleTight(f, sws, dst, iw, ih);
  std::vector<uint32_t> tmp(static_cast<size_t>(iw) * ih);
  if (!scaleTight(f, sws, tmp.data(), iw, ih)) return false;
  for (int y = 0; y < ih; ++y)
    std::copy_n(tmp.data() + static_cast<size_t>(y) * iw, iw, dst + static_cast<size_t>(y) * pitchPixels);
  return true;
}

bool scaleTight(const AVFrame* f, SwsContext** sws, uint32_t* dst, int iw, int ih) {
  const int pitchPixels = iw;
  *sws = sws_getCachedContext(*sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), iw,
                              ih, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!*sws) return false;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  // RGB input needs no YUV matrix, so its colour details stay at the scaler's defaults.
  if (d && !(d->flags & AV_PIX_FMT_FLAG_RGB)) {
    const int* coeffs = sws_getCoefficients(colorspaceOf(f));
    // Output is full range with neutral brightness, contrast and saturation (1 << 16 is 1.0); the
    // user's adjustments are applied later by procAmp.
    sws_setColorspaceDetails(*sws, coeffs, fullRange(f) ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, 0, 1 << 16, 1 << 16);
  }
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(dst), nullptr, nullptr, nullptr};
  int strides[4] = {pitchPixels * 4, 0, 0, 0};
  return sws_scale(*sws, f->data, f->linesize, 0, f->height, planes, strides) > 0;
}

// c and s are 16.16 fixed-point factors: c scales the luma y, s each channel's distance from it.
// Pure red has y = 76; with c at 1.0 and s at 0.5, red becomes 76 + 89 = 165 and green and blue
// 38. The sums are 64-bit so that large factors cannot overflow before the clamp.
inline uint32_t procAmp(uint32_t px, int32_t c, int32_t s) {
  int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  int y = (77 * r + 150 * g + 29 * b) >> 8;
  auto one = [&](int v) {
    int64_t o = (static_cast<int64_t>(c) * y + static_cast<int64_t>(s) * (v - y)) >> 16;
    return static_cast<uint32_t>(std::clamp<int64_t>(o, 0, 255));
  };
  return (one(r) << 16) | (one(g) << 8) | one(b);
}

}  // namespace

VideoRenderer::VideoRenderer() = default;

VideoRenderer::~VideoRenderer() {
  if (sws_) sws_freeContext(sws_);
  if (swsCopy_) sws_freeContext(swsCopy_);
  if (current_) av_frame_free(&current_);
}

void VideoRenderer::setSink(std::shared_ptr<VideoFrameSink> sink) {
  std::lock_guard<std::mutex> lk(paramsMutex_);
  sink_ = std::move(sink);
}

RenderParams VideoRenderer::params() const {
  std::lock_guard<std::mutex> lk(paramsMutex_);
  return params_;
}

void VideoRenderer::setParams(const RenderParams& p) {
  updateParams([&p](RenderParams& q) { q = p; });
}

// The change runs under paramsMutex_, which is not recursive, so it must not call back into
// params() or setSink(). The lock is released before changed(), which takes it again.
void VideoRenderer::updateParams(const std::function<void(RenderParams&)>& change) {
  RenderParams before;
  {
    std::lock_guard<std::mutex> lk(paramsMutex_);
    before = params_;
    change(params_);
  }
  changed(before);
}

void VideoRenderer::changed(const RenderParams& before) {
  std::shared_ptr<VideoFrameSink> sink;
  bool gone;
  {
    std::lock_guard<std::mutex> lk(paramsMutex_);
    sink = sink_;
    // Counts as gone when a visible video changes window or its destination becomes empty; moving
    // or resizing within the same window does not.
    gone = before.window != 0 && !before.dest.empty() &&
           (params_.window != before.window || params_.dest.empty());
  }
  // The window keeps no stale picture of a video that left it.
  if (gone && sink) sink->clearFrame(before.window);
}

// Returns false without touching out when there is no area or no usable frame. Otherwise out is
// filled with the background first, which is what shows as bars around the picture.
bool VideoRenderer::compose(const AVFrame* frame, const RenderParams& p, SwsContext** sws,
                            Picture* out) {
  int w = p.dest.width(), h = p.dest.height();
  if (p.dest.empty() || !frame || frame->width <= 0 || frame->height <= 0) return false;
  *out = Picture(w, h, p.background & 0xFFFFFF);

  int fw = frame->width, fh = frame->height;
  // Source edges are fractions of the frame: 0.25 of a width of 1920 is column 480. Values outside
  // 0 to 1 are clamped to the frame.
  auto px = [](float v, int size) {
    return std::clamp(static_cast<int>(std::lround(v * static_cast<float>(size))), 0, size);
  };
  int cl = px(p.source.left, fw), cr = px(p.source.right, fw);
  int ct = px(p.source.top, fh), cb = px(p.source.bottom, fh);
  int x0 = 0, y0 = 0, iw = 0, ih = 0;
  // An empty source rectangle skips the video but still yields the background and overlay.
  if (cr > cl && cb > ct) {
    // The clone shares the pixel buffers but has its own crop fields and data pointers, so
    // cropping leaves the caller's frame as it was.
    AVFrame* f = av_frame_clone(frame);
    if (!f) return false;
    f->crop_left = static_cast<size_t>(cl);
    f->crop_right = static_cast<size_t>(fw - cr);
    f->crop_top = static_cast<size_t>(ct);
    f->crop_bottom = static_cast<size_t>(fh - cb);
    // Without the unaligned flag the left crop may be rounded down to keep the data pointers
    // aligned.
    if (av_frame_apply_cropping(f, AV_FRAME_CROP_UNALIGNED) < 0) {
      av_frame_free(&f);
      return false;
    }
    double sar = frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0
                     ? static_cast<double>(frame->sample_aspect_ratio.num) /
                           frame->sample_aspect_ratio.den
                     : 1.0;
    double dispW = f->width * sar, dispH = f->height;
    // Compares aspect ratios by cross-multiplying. A 1920x1080 frame with square pixels in an
    // 800x800 area gives 1,536,000 > 864,000, so it fills the width at 800x450 and starts at row
    // 175. The minimum of 1 keeps a very thin picture from vanishing.
    if (dispW * h > w * dispH) {
      iw = w;
      ih = std::max(1, static_cast<int>(std::lround(w * dispH / dispW)));
    } else {
      ih = h;
      iw = std::max(1, static_cast<int>(std::lround(h * dispW / dispH)));
    }
    iw = std::min(iw, w);
    ih = std::min(ih, h);
    x0 = (w - iw) / 2;
    y0 = (h - ih) / 2;
    bool ok = scaleInto(f, sws, out->row(y0) + x0, w, iw, ih);
    av_frame_free(&f);
    // A failed scale may have written some rows, so the background is restored; the zero size
    // skips the colour pass, and the overlay is still drawn.
    if (!ok) {
      iw = ih = 0;
      std::fill(out->pixels.begin(), out->pixels.end(), p.background & 0xFFFFFF);
    }
  }

  bool amp = p.contrast != (1 << 16) || p.saturation != (1 << 16);
  // Only the picture's rectangle is adjusted, so the bars keep the exact background colour. Both
  // branches clear the top byte the scaler filled with alpha.
  for (int y = y0; y < y0 + ih; ++y) {
    uint32_t* r = out->row(y) + x0;
    if (amp) {
      for (int x = 0; x < iw; ++x) r[x] = procAmp(r[x] & 0xFFFFFF, p.contrast, p.saturation);
    } else {
      for (int x = 0; x < iw; ++x) r[x] &= 0xFFFFFF;
    }
  }

  // Drawn after the colour pass, so contrast and saturation do not affect it, and across the whole
  // area, bars included.
  if (p.overlay && p.overlay->width > 0 && p.overlay->height > 0) {
    const Picture& o = *p.overlay;
    int ow = o.width, oh = o.height;
    if (!p.overlayArea.empty()) {
      ow = std::min(ow, p.overlayArea.right);
      oh = std::min(oh, p.overlayArea.bottom);
    }
    bool same = ow == w && oh == h;
    for (int y = 0; y < h && ow > 0 && oh > 0; ++y) {
      uint32_t* r = out->row(y);
      // Nearest-neighbour lookup: with 360 overlay rows over 720, row 719 reads row 359, so the
      // index stays below oh.
      const uint32_t* orow = o.row(same ? y : static_cast<int>(static_cast<int64_t>(y) * oh / h));
      for (int x = 0; x < w; ++x) {
        int ox = same ? x : static_cast<int>(static_cast<int64_t>(x) * ow / w);
        uint32_t v = orow[ox] & 0xFFFFFF;
        if (v != 0) r[x] = v;  // 0 is the colour key: transparent
      }
    }
  }
  return true;
}

// The caller holds renderMutex_, also during presentFrame, so the sink must not call back into
// methods that take it. Parameters are copied first, so setters need not wait for the composition.
bool VideoRenderer::presentLocked(const AVFrame* frame, Time100ns time) {
  RenderParams p;
  std::shared_ptr<VideoFrameSink> sink;
  {
    std::lock_guard<std::mutex> lk(paramsMutex_);
    p = params_;
    sink = sink_;
  }
  if (!sink || p.window == 0 || p.dest.empty()) return false;
  auto pic = std::make_shared<Picture>();
  if (!compose(frame, p, &sws_, pic.get())) return false;
  ++presented_;
  sink->presentFrame(p.window, p.dest, std::move(pic), time);
  return true;
}

bool VideoRenderer::present(const AVFrame* frame, Time100ns time) {
  std::lock_guard<std::mutex> lk(renderMutex_);
  if (!current_) current_ = av_frame_alloc();
  // Unreferencing current_ when it is the frame passed in would empty the picture about to be
  // shown.
  if (current_ && current_ != frame) {
    av_frame_unref(current_);
    // If the reference fails, current_ is left empty and refresh() has nothing to repeat.
    if (av_frame_ref(current_, frame) < 0) av_frame_unref(current_);
  }
  currentTime_ = time;
  // The frame is already stored, so one that arrives without a window or sink can still be shown
  // by a later refresh().
  return presentLocked(frame, time);
}

bool VideoRenderer::refresh() {
  std::lock_guard<std::mutex> lk(renderMutex_);
  if (!current_ || !current_->buf[0]) return false;
  return presentLocked(current_, currentTime_);
}

// Stretches the whole stored frame to the requested size, without crop, bars, adjustments or
// overlay; a size of zero or less means the frame's own. It has its own scaler context, so stills
// of another size do not force the presentation's context to be rebuilt.
std::shared_ptr<Picture> VideoRenderer::currentImage(int width, int height) {
  std::lock_guard<std::mutex> lk(renderMutex_);
  if (!current_ || !current_->buf[0]) return nullptr;
  if (width <= 0 || height <= 0) {
    width = current_->width;
    height = current_->height;
  }
  auto pic = std::make_shared<Picture>(width, height);
  if (!scaleInto(current_, &swsCopy_, pic->pixels.data(), width, width, height)) return nullptr;
  for (uint32_t& v : pic->pixels) v &= 0xFFFFFF;
  return pic;
}

void VideoRenderer::clearCurrent() {
  std::lock_guard<std::mutex> lk(renderMutex_);
  // Drops the pixel buffers but keeps the AVFrame itself for the next present(); an empty buf[0]
  // then marks that no picture is held.
  if (current_) av_frame_unref(current_);
}

bool VideoRenderer::hasCurrent() const {
  std::lock_guard<std::mutex> lk(renderMutex_);
  return current_ && current_->buf[0];
}

uint64_t VideoRenderer::framesPresented() const {
  std::lock_guard<std::mutex> lk(renderMutex_);
  return presented_;
}

}  // namespace plat::media
