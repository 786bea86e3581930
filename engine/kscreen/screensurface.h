#pragma once
// Small pixel helpers over the screen's surfaces. The layers keep 0 for "transparent", so clearing
// writes 0 itself; painted pixels carry an opaque top byte, and every test of a pixel's colour
// looks at its low 24 bits only.
#include <QRect>
#include <cstdint>
#include <cstring>

#include "engine/kscreen/pixelbuffer.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr uint32_t kPixelColourBits = 0x00FFFFFFu;

inline ptrdiff_t strideOf(const plat::Surface& s) { return s.image().bytesPerLine() / 4; }

inline PixelView viewOf(plat::Surface& s) {
  if (s.isNull()) return {};
  return PixelView{s.row(0), s.width(), s.height(), strideOf(s)};
}

// Sets the rectangle (cut to the surface) to 0.
inline void clearRect(plat::Surface& s, QRect r) {
  r &= s.rect();
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memset(s.row(y) + r.left(), 0, static_cast<size_t>(r.width()) * 4);
}

// Rows [top, bottom) set to 0.
inline void clearRows(plat::Surface& s, int top, int bottom) {
  clearRect(s, QRect(0, top, s.width(), bottom - top));
}

inline void fillRaw(plat::Surface& s, QRect r, uint32_t value) {
  r &= s.rect();
  for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y) {
    uint32_t* p = s.row(y);
    for (int x = r.left(); x <= r.right(); ++x) p[x] = value;
  }
}

}  // namespace zel
