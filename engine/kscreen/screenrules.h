#pragma once
// The karaoke screen's arithmetic, apart from any state: the scale of the frame, where it sits in
// the window, the background's brightness ramp, the CD+G packet due now, how long a frame waits,
// how a background picture is cut or fitted, and the composition of the picture.
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>

namespace zel {

// The screen's grid: a frame is 480 x 270 units of s pixels (s = the scale, 2..8).
constexpr int kScreenGridWidth = 480;
constexpr int kScreenGridHeight = 270;
// Rows the screen's bitmaps keep below the frame (read by the CD+G smoothing).
constexpr int kScreenMarginRows = 4;
// A window whose size is not known yet is taken to be this big.
constexpr QSize kUnknownClientSize{1920, 1080};

// The scale for a window `height` pixels high under the settings' render limit (0 up to 2160p,
// 1 up to 1080p, 2 720p, 3 480p); 2 without settings. Never 5.
int chooseScreenScale(bool haveSettings, int32_t renderLimit, int height);

// Where the 16:9 picture goes in a window of `client` size: the largest 16:9 rectangle inside
// the usable part (the window less `overscan` percent, 0..20, when more than one monitor is
// there), centred in the window. A window that is the preview window is filled whole.
QRect fitTvOutputRect(QSize client, bool isPreviewWindow, int32_t overscan, int monitors);

// The background's brightness behind the picture, percent: towards 100 by 1 every 30 ms once the
// lyrics ended (karaoke 0), down to the dim level within 2 s once they start (karaoke 1); never
// below the dim level.
int32_t pictureFadeLevel(int32_t karaoke, int32_t level, int32_t dimLevel, int64_t elapsedMs);

// The CD+G packet to show after `played` frames at 44.1 kHz (300 packets a second), with the sync
// correction, 80 packets behind the mixed sound; never below 0.
int32_t cdgTargetPacket(int64_t played, int32_t syncOffset);

// How long the screen thread waits after a frame (ms).
int32_t screenFrameInterval(bool testPattern, int32_t mode, bool cdgChanged, int32_t fadeLevel,
                            int32_t dimLevel);

// A background picture of w x h in a frame: the part of the picture drawn and where. Cropped, the
// picture is cut to 16:9 and fills the frame; fitted, it keeps its shape with bars (in the fill
// colour) above and below or left and right.
struct PicturePlacement {
  QRect source, target;
};
PicturePlacement placeBackgroundPicture(int w, int h, int frameWidth, int frameHeight, bool crop);

// One channel times level / 100, truncated (level 0..100).
inline uint32_t scaleChannel(uint32_t c, int32_t level) {
  return c * static_cast<uint32_t>(level) / 100;
}
uint32_t scaleRgb(uint32_t rgb, int32_t level);

// The output picture, w x h pixels (0xFFRRGGBB): a layer pixel that is not 0 (in its colour
// bits) wins; else, with a background, its pixel times level where the pixel is not 0 or `crop`
// is set; else the empty-area colour times level. Pixels are 32-bit, rows `stride` pixels apart.
struct ComposeInput {
  const uint32_t* layer = nullptr;
  ptrdiff_t layerStride = 0;
  const uint32_t* background = nullptr;  // null: none
  ptrdiff_t backgroundStride = 0;
  bool crop = false;
  uint32_t emptyRgb = 0;
  int32_t level = 100;
};
void composeOutput(const ComposeInput& in, uint32_t* out, ptrdiff_t outStride, int w, int h);
// The same one pixel at a time (the reference the fast form is tested against).
void composeOutputPlain(const ComposeInput& in, uint32_t* out, ptrdiff_t outStride, int w, int h);

}  // namespace zel
