/*
 * Reads the input length that pitch and overlap ask for, then has the vocoder stretch it.
 */
#include "engine/mixer/tempoprocessor.h"

#include "engine/core/lineslot.h"
#include "engine/dsp/tempovocoder.h"
#include "engine/mixer/ringbuffer.h"

namespace zel {

int32_t TempoProcessor::processBlock(LineSlot& slot, const LineBlock& block, float* out) const {
  const int32_t n = blockInputFrames(slot.pitch.load(std::memory_order_relaxed), 1, block.overlap);
  const int32_t got = LineBufferReadPadded(&slot, block.work, n);
  if (PhaseVocoderB(&slot, block.work, out, n, block.overlap) < 0) {
    // The input has already left the ring here; all 2 * 1,024 = 2,048 stereo samples are zeroed
    // before reporting -1.
    for (int32_t i = 0; i < 2 * kBlockFrames; ++i) out[i] = 0.0f;
    return -1;
  }
  return got;
}

}  // namespace zel
