/*
 * Shifts the key of one block by resampling its input and then running the result through the
 * phase vocoder.
 */
#include "engine/playback/keyprocessor.h"

#include "engine/playback/keyvocoder.h"
#include "engine/playback/lineslot.h"
#include "engine/playback/ringbuffer.h"
#include "engine/playback/speedprocessor.h"

namespace zel {

int32_t KeyProcessor::processBlock(LineSlot& slot, const LineBlock& block, float* out) const {
  const int32_t n = blockInputFrames(slot.pitch.load(std::memory_order_relaxed), 2, block.overlap);
  // Starts behind the largest possible stereo input, so resampling never overwrites frames it
  // still has to read.
  float* resampled = block.work + 2 * kMaxBlockInput;
  const int32_t got = LineBufferReadPadded(&slot, block.work, n);
  SpeedProcessor::resample(slot, block.work, n, resampled);
  if (PhaseVocoderA(&slot, resampled, out, block.overlap) < 0) {
    // A failed block plays as silence.
    for (int32_t i = 0; i < 2 * kBlockFrames; ++i) out[i] = 0.0f;
    return -1;
  }
  return got;
}

}  // namespace zel
