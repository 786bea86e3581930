/*
 * Turns the frames left in the song on screen into hours, minutes and seconds, paints them as
 * seven-segment digits into a small picture and stretches that into the overlay layer. draw()
 * compares the new values with those remembered from the last drawing, clears the old places where
 * needed, has paintPicture() fill the picture and copies it to the spot placeOf() gives. A caller
 * probes with argument 0 first and then draws with 1 or 2; a probe touches neither the layer nor
 * the remembered values.
 */
#include "engine/kscreen/countdown.h"

#include <algorithm>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/kscreen/screensurface.h"
#include "engine/picture/sevensegment.h"

namespace zel {

namespace {

constexpr int32_t kFramesPerSecond = 44100;
// Pen colours as pixels (0x00RRGGBB).
constexpr uint32_t kLightBlue = 0x28C0FF, kOrange = 0xFF5000, kDarkBlue = 0x001450,
                   kGrey = 0x505050;
constexpr uint32_t kPictureGround = 1;  // not 0: the whole picture covers what is below it
constexpr int kHoursX = 1, kMinutesX = 15, kMinuteUnitsX = 25, kSecondsX = 39, kSecondUnitsX = 49;
constexpr int kDigitY = 1;
constexpr int kHoursDotX = 12, kSecondsDotX = 36;
constexpr int kPositionShift = 14;  // positions 2 and 4 move right when there are no hours

// The four places a countdown can take (grid units).
constexpr QPoint kPlaces[4] = {{8, 248}, {412, 248}, {8, 6}, {412, 6}};

void dots(plat::Surface& p, int x, uint32_t rgb) {
  for (int y : {5, 6, 9, 10})
    for (int dx = 0; dx < 2; ++dx) p.row(y)[x + dx] = rgb;
}

}  // namespace

ScreenCountdown::ScreenCountdown() : picture_(kWidth, kHeight) {}

QPoint ScreenCountdown::placeOf(int32_t position, bool hours) {
  if (position < 1 || position > 4) return QPoint(-1, -1);
  QPoint p = kPlaces[position - 1];
  // Without hours only 46 of the 60 columns are copied, so the shift keeps the right edge in
  // place: 412 + 60 and 426 + 46 both end at 472.
  if (!hours && (position == 2 || position == 4)) p.rx() += kPositionShift;
  return p;
}

void ScreenCountdown::paintPicture(plat::Surface& pic, int hours, int minutes, int seconds) {
  fillRaw(pic, pic.rect(), kPictureGround);
  pic.drawPolyline({{0, 0}, {0, 15}, {59, 15}, {59, 0}}, kGrey);
  const bool withHours = hours > 0;
  // The dark 8s stand for the unlit segments. They have to be painted before the lit digits, which
  // go over them.
  if (withHours) DrawSevenSegment(pic, 8, kHoursX, kDigitY, 1, kDarkBlue);
  else pic.drawLine(kNoHoursColumn, 0, kNoHoursColumn, kHeight, kDarkBlue);
  for (int x : {kMinutesX, kMinuteUnitsX, kSecondsX, kSecondUnitsX})
    DrawSevenSegment(pic, 8, x, kDigitY, 1, kDarkBlue);
  // 30 seconds left are still light blue, 29 are orange.
  const uint32_t lit = (hours != 0 || minutes != 0 || seconds >= 30) ? kLightBlue : kOrange;
  if (withHours) DrawSevenSegment(pic, hours, kHoursX, kDigitY, 1, lit);
  // A leading zero is left unlit unless hours are shown: 5:07 keeps the dark 8 in the tens of
  // minutes, 1:05:07 lights a 0 there.
  if (minutes > 9 || withHours) DrawSevenSegment(pic, minutes / 10, kMinutesX, kDigitY, 1, lit);
  if (minutes > 0 || withHours) DrawSevenSegment(pic, minutes % 10, kMinuteUnitsX, kDigitY, 1, lit);
  DrawSevenSegment(pic, seconds / 10, kSecondsX, kDigitY, 1, lit);
  DrawSevenSegment(pic, seconds % 10, kSecondUnitsX, kDigitY, 1, lit);
  if (withHours) dots(pic, kHoursDotX, kLightBlue);
  dots(pic, kSecondsDotX, lit);
}

int32_t ScreenCountdown::draw(const OverlayFrame& f, int32_t arg) {
  const int s = f.scale;
  const int m = std::clamp<int>(f.mode, 0, 2);
  int64_t left = 0;
  if (f.screenLine) {
    if (LineSlot* slot = ald(f.screenLine->slot)) {
      const int64_t frames = static_cast<int64_t>(slot->totalFrames.load()) - slot->played.load();
      // A position past the end counts as no time left, and part seconds are dropped: 44099 frames
      // left give 0 seconds.
      left = std::max<int64_t>(frames, 0) / kFramesPerSecond;
    }
  }
  // 3725 seconds give 1:02:05. The hours have one digit, so 36000 seconds come out as 0 hours.
  const int seconds = static_cast<int>(left % 60), minutes = static_cast<int>(left / 60 % 60),
            hours = static_cast<int>(left / 3600 % 10);
  const int32_t position = f.layout ? ald(f.layout->timerPosition[m]) : 0;
  const bool hasPlace = position >= 1 && position <= 4;
  // A probe keeps the area of the last drawing; the drawing calls collect theirs from empty.
  if (arg != 0) drawnArea_ = QRect();

  if (arg != 2) {
    const bool same = hours == lastHours_ && position == lastPosition_ && s == lastScale_;
    // The minutes and seconds are left out of the probe's answer, so a plain tick does not make
    // composeOverlays() draw all overlays again.
    if (arg == 0) return same ? 0 : 1;
    if (!same)
      for (const QPoint& p : kPlaces) {
        // The full-width place also covers a picture shown without hours, since 426 to 472 lies
        // inside 412 to 472.
        const QRect place(p.x() * s, p.y() * s, kWidth * s, kHeight * s);
        clearRect(f.layer, place);
        drawnArea_ |= place;
      }
    const bool timeSame = hours == lastHours_ && minutes == lastMinutes_ && seconds == lastSeconds_;
    if (timeSame && (onScreen_ || (minutes == 0 && seconds == 0) || m == 0 || !hasPlace)) return 0;
  }
  // Remembered before the early return below, so that a countdown that is off does not report the
  // same change at the next probe.
  lastHours_ = hours;
  lastMinutes_ = minutes;
  lastSeconds_ = seconds;
  lastPosition_ = position;
  lastScale_ = s;
  if (left == 0 || m == 0 || !hasPlace || !f.screenLine) {
    onScreen_ = false;
    return 1;
  }

  paintPicture(picture_, hours, minutes, seconds);
  const bool withHours = hours > 0;
  const QPoint at = placeOf(position, withHours);
  const int srcLeft = withHours ? 0 : kNoHoursColumn;
  const int srcWidth = kWidth - srcLeft;
  const int dstW = srcWidth * s, dstH = kHeight * s;
  const int x0 = at.x() * s, y0 = at.y() * s;
  // Added to the places cleared above, so the caller learns of both the old and the new spot.
  drawnArea_ |= QRect(x0, y0, dstW, dstH) & f.layer.rect();
  // Nearest pixel, as a colour-on-colour stretch does.
  for (int dy = 0; dy < dstH; ++dy) {
    const int y = y0 + dy;
    if (y < 0 || y >= f.layer.height()) continue;
    // At scale 2 the 32 target rows read rows 0 to 15, as 31 * 16 / 32 = 15. Without hours the
    // last of 92 columns reads 14 + 91 * 46 / 92 = 59, the picture's last.
    const uint32_t* src = picture_.row(dy * kHeight / dstH);
    uint32_t* out = f.layer.row(y);
    for (int dx = 0; dx < dstW; ++dx) {
      const int x = x0 + dx;
      if (x >= 0 && x < f.layer.width()) out[x] = src[srcLeft + dx * srcWidth / dstW];
    }
  }
  onScreen_ = true;
  return 2;
}

}  // namespace zel
