/*
 * Checks the arguments of two drawing calls and passes them to the platform's stretch and
 * parallelogram routines, turning their bool into 1 or 0. Negative sizes are refused, so neither
 * call mirrors through them.
 */
#include "engine/picture/imagestretch.h"

#include "platform/gfx/stretch.h"

namespace zel {

int32_t BetterStretchBlt(plat::Surface* target, int32_t x, int32_t y, int32_t width, int32_t height,
                         const plat::Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         uint32_t /*rop*/) {
  if (!target || !source || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return 0;
  return plat::stretchBicubic(*target, QRect(x, y, width, height), *source, QRect(sx, sy, sw, sh))
             ? 1
             : 0;
}

int32_t DrawImagePerspective(plat::Surface* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2, const plat::Surface* source, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh) {
  if (!target || !source || sw <= 0 || sh <= 0) return 0;
  // Only the source is clipped, the corners stay: sx = -10, sw = 50 leaves columns 0 to 39, spread
  // over the full parallelogram.
  QRect src = QRect(sx, sy, sw, sh) & source->rect();
  if (src.isEmpty()) return 0;
  return target->drawParallelogram(QPointF(x0, y0), QPointF(x1, y1), QPointF(x2, y2), *source, src)
             ? 1
             : 0;
}

}  // namespace zel
