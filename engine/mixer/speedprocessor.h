#pragma once
// Speed mode: the block's frames resampled to 1,024, so speed and pitch change together.
#include "engine/mixer/lineprocessor.h"

namespace zel {

class SpeedProcessor final : public LineProcessor {
 public:
  int32_t processBlock(LineSlot& slot, const LineBlock& block, float* out) const override;
  // The resampling step on frames already read (the key mode runs it too).
  static void resample(LineSlot& slot, const float* in, int32_t frames, float* out);
};

}  // namespace zel
