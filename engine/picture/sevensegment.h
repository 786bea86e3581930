#pragma once
// Seven-segment digits drawn with lines, as the karaoke screen's countdown draws them: the caller
// draws every segment of an "8" in the unlit colour, then the digit's lit segments over it.
#include <array>
#include <cstdint>

#include "platform/gfx/surface.h"

namespace zel {

constexpr int kSevenSegmentDigits = 12;  // 0..9, 10 a minus, 11 the lower half of a box
// Segment order: top, upper left, upper right, middle, lower left, lower right, bottom.
constexpr int kSegments = 7;

// The segment table: each digit's seven entries, 1 for a segment that belongs to it.
const std::array<std::array<uint8_t, kSegments>, kSevenSegmentDigits>& sevenSegmentTable();

// Draws at (x, y), in `rgb` (0x00RRGGBB, the pen's colour), every segment whose table entry for
// the digit equals `state`; each segment is two one-pixel lines without their end points. A digit
// outside 0..11 draws nothing.
void DrawSevenSegment(plat::Surface& s, int digit, int x, int y, int state, uint32_t rgb);

}  // namespace zel
