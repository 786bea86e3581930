#pragma once
// Drawing pictures with the high-quality stretch and onto tilted parallelograms (the polaroids).
#include <cstdint>

#include "platform/gfx/surface.h"

namespace zel {

// The source rectangle into the target rectangle with the bicubic stretch; the raster operation
// is ignored (pixels are copied). 1 when drawn, 0 otherwise (also when the source holds no
// picture).
int32_t BetterStretchBlt(plat::Surface* target, int32_t x, int32_t y, int32_t width, int32_t height,
                         const plat::Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         uint32_t rop = 0);

// The source rectangle onto the parallelogram with the corners (x0, y0) top-left, (x1, y1)
// top-right and (x2, y2) bottom-left, smoothed. 1 when drawn, else 0.
int32_t DrawImagePerspective(plat::Surface* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2, const plat::Surface* source, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh);

}  // namespace zel
