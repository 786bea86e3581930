/*
 * Sizes its ring read from the slot's pitch and the block's overlap, then resamples those frames
 * to one block. The return value counts ring frames only; frames padded with silence are resampled
 * too.
 */
#include "engine/mixer/speedprocessor.h"

#include "engine/core/lineslot.h"
#include "engine/dsp/resampler.h"
#include "engine/mixer/ringbuffer.h"

namespace zel {

void SpeedProcessor::resample(LineSlot& slot, const float* in, int32_t frames, float* out) {
  resampleLinear(slot.speedResampler, in, out, frames, kBlockFrames);
}

int32_t SpeedProcessor::processBlock(LineSlot& slot, const LineBlock& block, float* out) const {
  const int32_t n = blockInputFrames(slot.pitch.load(std::memory_order_relaxed), 0, block.overlap);
  const int32_t got = LineBufferReadPadded(&slot, block.work, n);
  resample(slot, block.work, n, out);
  return got;
}

}  // namespace zel
