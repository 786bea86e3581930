/*
 * Checks that randomValue stays between 0 and kRandomValueMax, comes near both ends in 20000
 * draws, and repeats its first ten values after the same seed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/randomvalue.h"

TEST(RandomValues, InTheRangeTheFormulasAssumeAndRepeatableWhenSeeded) {
  zel::seedRandomValues(42);
  std::vector<int32_t> first;
  bool low = false, high = false;
  for (int i = 0; i < 20000; ++i) {
    const int32_t v = zel::randomValue();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, zel::kRandomValueMax);
    low |= v < 1000;
    high |= v > 31767;
    if (i < 10) first.push_back(v);
  }
  EXPECT_TRUE(low && high);
  zel::seedRandomValues(42);
  for (int32_t v : first) EXPECT_EQ(zel::randomValue(), v);
}
