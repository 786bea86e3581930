#pragma once
// The five-band equaliser of a line, run on every read from the line's ring.
#include <atomic>
#include <cstdint>

#include "engine/core/slotstate.h"

struct LineSlot;

namespace zel {

class LineEqualiser {
 public:
  // Processes count interleaved stereo frames in place with the slot's gains (2^(value / 6) of
  // each eqGains value, no ramp); with bandMeters the first meter row follows each band's level.
  static void process(LineSlot& slot, float* frames, int32_t count, bool bandMeters);
  // Filter state and meters back to zero.
  static void reset(LineSlot& slot);
  // Every band at unity (value 0): the state of a line whose song settings are not loaded.
  static void setUnityGains(LineSlot& slot);
};

// The line equaliser as the ring read calls it: a null buffer resets it; -1 for a torn-down
// record, else 0. Band meters follow the options' EqBandMeters.
int32_t LineEq(LineSlot* slot, float* frames, int32_t count);

}  // namespace zel
