/*
 * Reads the block's input from the ring, resamples it to block length with the speed mode's
 * resampler and lets the key vocoder write `out`.
 */
#include "engine/mixer/keyprocessor.h"

#include "engine/core/lineslot.h"
#include "engine/dsp/keyvocoder.h"
#include "engine/mixer/ringbuffer.h"
#include "engine/mixer/speedprocessor.h"

namespace zel {

int32_t KeyProcessor::processBlock(LineSlot& slot, const LineBlock& block, float* out) const {
  const int32_t n = blockInputFrames(slot.pitch.load(std::memory_order_relaxed), 2, block.overlap);
  // Starts behind the largest possible input (2,048 stereo frames), so input and resampled block
  // never overlap.
  float* resampled = block.work + 2 * kMaxBlockInput;
  const int32_t got = LineBufferReadPadded(&slot, block.work, n);
  SpeedProcessor::resample(slot, block.work, n, resampled);
  if (PhaseVocoderA(&slot, resampled, out, block.overlap) < 0) {
    for (int32_t i = 0; i < 2 * kBlockFrames; ++i) out[i] = 0.0f;
    return -1;
  }
  return got;
}

}  // namespace zel
