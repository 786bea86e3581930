#pragma once
// High-quality resampling of a picture rectangle into another: separable bicubic (a = -0.5) with
// pixel centres at half-pixel positions; when shrinking, the filter widens with the scale so every
// source pixel counts (no aliasing). Edge pixels repeat outwards.
#include <QRect>

#include "platform/gfx/surface.h"

namespace plat {

// Draws `srcRect` of `src` (cut to the picture) into `dstRect` of `dst` (cut to its clip). False
// when nothing could be drawn: no picture on either side, or an empty rectangle.
bool stretchBicubic(Surface& dst, const QRect& dstRect, const Surface& src, const QRect& srcRect);

// The part of `dstRect` whose pixels a stretch of `srcRect` into it reads from `changed` (source
// coordinates; the source is not cut to any picture here). After `changed` of the source changed,
// a stretch with the destination clipped to this part gives the pixels a whole stretch would.
QRect stretchReach(const QRect& dstRect, const QRect& srcRect, const QRect& changed);

// The filter itself, for tests and callers that need the weights: Keys' cubic with a = -0.5.
double bicubicKernel(double x);

}  // namespace plat
