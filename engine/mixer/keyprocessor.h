#pragma once
// Key mode: speed mode, then the key vocoder shifts the block by the record's keyShift.
#include "engine/mixer/lineprocessor.h"

namespace zel {

class KeyProcessor final : public LineProcessor {
 public:
  // The key vocoder runs on every block of the mode, also without a shift (then it passes the
  // block through with its window's delay): that keeps the delay steady and lets it release.
  int32_t processBlock(LineSlot& slot, const LineBlock& block, float* out) const override;
};

}  // namespace zel
