#pragma once
// The countdown of the time left in the song on screen: seven-segment digits in a small picture,
// light blue, orange in the last 30 seconds, in one of the four corners of the karaoke and video
// screens.
#include <cstdint>

#include "engine/kscreen/screenelements.h"
#include "platform/gfx/surface.h"

namespace zel {

class ScreenCountdown {
 public:
  static constexpr int kWidth = 60, kHeight = 16;
  static constexpr int kNoHoursColumn = 14;  // without hours the picture starts here

  ScreenCountdown();
  // 0 only tells: 1 when the hours, the position or the scale changed. 1 draws what changed
  // (the minutes and seconds too), 2 draws. 2 when drawn, 1 when taken off, else 0.
  int32_t draw(const OverlayFrame& f, int32_t arg);
  bool onScreen() const { return onScreen_; }
  // The layer pixels the last draw() wrote or cleared (empty when none).
  QRect drawnArea() const { return drawnArea_; }

  // The picture for a time left (hours 0..9).
  static void paintPicture(plat::Surface& picture, int hours, int minutes, int seconds);
  // Grid position of a timer position (1..4) and whether hours are shown; x -1 for none.
  static QPoint placeOf(int32_t position, bool hours);

 private:
  plat::Surface picture_;
  int lastHours_ = -1, lastMinutes_ = -1, lastSeconds_ = -1, lastPosition_ = -1, lastScale_ = -1;
  bool onScreen_ = false;
  QRect drawnArea_;
};

}  // namespace zel
