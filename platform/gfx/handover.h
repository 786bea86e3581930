#pragma once
// The hand-over of finished surfaces from engine threads to the program's windows.
//
// Engine threads never paint a widget. They draw into their own surface and present it to a
// target, a window handle of the program's surface widget (the engine's drawing target). The
// widget shows the newest frame on the UI thread: a frame presented before the previous one was
// shown replaces it, so a slow UI thread never queues frames up.
#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>

#include "platform/gfx/surface.h"
#include "platform/window/window.h"

namespace plat {

// --- engine side, any thread ---

// Copies the frame for the target and asks its window to repaint. False when no window has
// attached to that handle (the frame is dropped).
bool presentSurface(WindowHandle target, const Surface& frame);
// The same for a frame that differs from the one presented to the target before only inside
// `changed` (frame coordinates): only that part is copied and repainted. A frame of another size
// is taken whole.
bool presentSurface(WindowHandle target, const Surface& frame, const QRect& changed);
// The client size and visibility the target's window reported last (an empty size when unknown).
QSize surfaceTargetSize(WindowHandle target);
bool surfaceTargetVisible(WindowHandle target);

// --- window side, UI thread ---

// `frameReady` runs on the UI thread after a frame arrived (once per burst of frames).
void attachSurfaceTarget(WindowHandle target, std::function<void()> frameReady);
void detachSurfaceTarget(WindowHandle target);
void setSurfaceTargetGeometry(WindowHandle target, QSize size, bool visible);
// Swaps the newest frame into `shown` (the previous picture is kept for reuse); false when no new
// frame came since the last call. `changed` (when given) receives the part of `shown` that may
// differ from the picture it held before (all of it when the size changed).
bool takeLatestFrame(WindowHandle target, QImage& shown, QRect* changed = nullptr);

}  // namespace plat
