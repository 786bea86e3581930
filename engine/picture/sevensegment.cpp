/*
 * Draws a digit by walking its seven table entries and stroking two lines for each segment whose
 * entry equals the requested state. The segment lines and the digit table share one segment order,
 * so a change to either order must be made in both.
 */
#include "engine/picture/sevensegment.h"

namespace zel {

namespace {

// Offsets span 1 to 8 across and 1 to 12 down.
struct Line {
  int x0, y0, x1, y1;
};

// Two lines per segment, relative to the digit's corner, in the table's segment order.
constexpr Line kSegmentLines[kSegments][2] = {
    {{2, 1, 8, 1}, {3, 2, 7, 2}},      // top
    {{1, 2, 1, 7}, {2, 3, 2, 6}},      // upper left
    {{8, 2, 8, 7}, {7, 3, 7, 6}},      // upper right
    {{3, 6, 8, 6}, {2, 7, 7, 7}},      // middle
    {{1, 7, 1, 12}, {2, 8, 2, 11}},    // lower left
    {{7, 8, 7, 11}, {8, 7, 8, 12}},    // lower right
    {{3, 11, 7, 11}, {2, 12, 8, 12}},  // bottom
};

}  // namespace

const std::array<std::array<uint8_t, kSegments>, kSevenSegmentDigits>& sevenSegmentTable() {
  static constexpr std::array<std::array<uint8_t, kSegments>, kSevenSegmentDigits> kTable{{
      {1, 1, 1, 0, 1, 1, 1},  // 0
      {0, 0, 1, 0, 0, 1, 0},  // 1
      {1, 0, 1, 1, 1, 0, 1},  // 2
      {1, 0, 1, 1, 0, 1, 1},  // 3
      {0, 1, 1, 1, 0, 1, 0},  // 4
      {1, 1, 0, 1, 0, 1, 1},  // 5
      {1, 1, 0, 1, 1, 1, 1},  // 6
      {1, 0, 1, 0, 0, 1, 0},  // 7
      {1, 1, 1, 1, 1, 1, 1},  // 8
      {1, 1, 1, 1, 0, 1, 1},  // 9
      {0, 0, 0, 1, 0, 0, 0},  // 10: minus
      {0, 0, 0, 1, 1, 1, 0},  // 11
  }};
  return kTable;
}

void DrawSevenSegment(plat::Surface& s, int digit, int x, int y, int state, uint32_t rgb) {
  if (digit < 0 || digit >= kSevenSegmentDigits) return;
  const auto& entries = sevenSegmentTable()[static_cast<size_t>(digit)];
  for (int seg = 0; seg < kSegments; ++seg) {
    // Digit 1 with state 1 draws the two right-hand segments; with state 0 it draws the other
    // five.
    if (entries[static_cast<size_t>(seg)] != state) continue;
    // At x = 100, y = 50 the top segment's first line goes from (102, 51) to (108, 51).
    for (const Line& l : kSegmentLines[seg]) s.drawLine(x + l.x0, y + l.y0, x + l.x1, y + l.y1, rgb);
  }
}

}  // namespace zel
