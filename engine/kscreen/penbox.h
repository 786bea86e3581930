#pragma once
// A solid pen `width` pixels wide along axis-parallel lines: the frames around the upcoming
// singers' photos and the QR code.
#include <QPoint>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/surface.h"

namespace zel {

// Joined segments through the points, each as wide as the pen and centred on its line.
inline void drawPenPath(plat::Surface& s, const std::vector<QPoint>& pts, int width, uint32_t rgb) {
  const int w = std::max(width, 1), before = w / 2;
  for (size_t i = 1; i < pts.size(); ++i) {
    const QPoint a = pts[i - 1], b = pts[i];
    const int x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
    const int y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
    s.fillRect(QRect(QPoint(x0 - before, y0 - before), QPoint(x1 - before + w - 1, y1 - before + w - 1)),
               rgb);
  }
}

}  // namespace zel
