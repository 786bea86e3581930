// The program's number rules: halves to even, Int as the next lower whole number, division and
// remainder towards zero.
#include <gtest/gtest.h>

#include "app/shell/vbmath.h"

namespace vb = zel::app::vb;

TEST(VbMath, RoundingAndDivision) {
  struct R {
    double v;
    int32_t round, floor;
  } rows[] = {{2.5, 2, 2},     {3.5, 4, 3},   {-2.5, -2, -3}, {-3.5, -4, -4}, {0.5, 0, 0},
              {1.4999, 1, 1},  {-0.5, 0, -1}, {17.5, 18, 17}, {77.714, 78, 77}, {-0.0001, 0, -1},
              {1e12, INT32_MAX, INT32_MAX}, {-1e12, INT32_MIN, INT32_MIN}};
  for (const R& r : rows) {
    EXPECT_EQ(vb::Round(r.v), r.round) << r.v;
    EXPECT_EQ(vb::Int(r.v), r.floor) << r.v;
  }
  EXPECT_EQ(vb::IDiv(-7, 2), -3);
  EXPECT_EQ(vb::IDiv(7, 0), 0);
  EXPECT_EQ(vb::Mod(-13, 6), -1);
  EXPECT_EQ(vb::Mod(13, 6), 1);
  EXPECT_EQ(vb::Mod(13, 0), 0);
}
