#pragma once
// Tempo mode: the block's frames stretched to 1,024 by the tempo vocoder, pitch kept.
#include "engine/mixer/lineprocessor.h"

namespace zel {

class TempoProcessor final : public LineProcessor {
 public:
  int32_t processBlock(LineSlot& slot, const LineBlock& block, float* out) const override;
};

}  // namespace zel
