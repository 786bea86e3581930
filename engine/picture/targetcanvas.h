#pragma once
// What the engine last drew for each of the program's drawing targets (the picture boxes it
// paints singer pictures and the playlist panel into). Drawing happens on the engine's side into
// the target's canvas, which is then handed to the window; a picture of a target can be saved
// from it later.
#include <functional>

#include <QSize>

#include "engine/zel_types.h"
#include "platform/gfx/surface.h"

namespace zel {

class TargetCanvas {
 public:
  // Runs `draw` on the target's canvas, made at `size` (black) when it has none of that size,
  // then shows it on the target. False for no target or a size no picture can have.
  static bool draw(ZelDC target, QSize size, const std::function<void(plat::Surface&)>& draw);
  // The size to draw at: what the target's window reported, else the canvas's, else
  // `fallback`.
  static QSize sizeFor(ZelDC target, QSize fallback);
  // A copy of the target's canvas; a null surface when the engine never drew there.
  static plat::Surface copyOf(ZelDC target);
  // Keeps a frame that another part of the engine showed on the target (a camera's preview),
  // so that it can be saved as a picture.
  static void remember(ZelDC target, const plat::Surface& frame);
  static void forget(ZelDC target);
};

}  // namespace zel
