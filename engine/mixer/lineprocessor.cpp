#include "engine/mixer/lineprocessor.h"

#include <algorithm>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/mixer/keyprocessor.h"
#include "engine/mixer/speedprocessor.h"
#include "engine/mixer/tempoprocessor.h"

namespace zel {

namespace {

const SpeedProcessor g_speed;
const TempoProcessor g_tempo;
const KeyProcessor g_key;

}  // namespace

int32_t blockInputFrames(int32_t pitch, int32_t processingMode, int32_t overlap) {
  int32_t n = std::clamp(pitch, 0, 2000) * kBlockFrames / 1000;
  if (processingMode == 1 && overlap > 0) n -= n % overlap;
  return n;
}

const LineProcessor& lineProcessorFor(int32_t processingMode) {
  switch (processingMode) {
    case 1: return g_tempo;
    case 2: return g_key;
    default: return g_speed;
  }
}

int32_t processLineBlock(LineSlot& slot, const LineBlock& block, float* out) {
  const int32_t mode = slot.processingMode.load(std::memory_order_relaxed);
  if (mode != slot.dspMode) {
    clearTempoState(slot);
    slot.dspMode = mode;
  }
  // A block that takes nothing (pitch 0, or a tempo too slow for one hop) is silence: the tempo
  // vocoder would otherwise go on sounding its last window. The vocoders keep their state, so the
  // line goes on from where it stood.
  if (blockInputFrames(slot.pitch.load(std::memory_order_relaxed), mode, block.overlap) == 0) {
    const LineRecord* rec = slot.record.load(std::memory_order_acquire);
    std::fill(out, out + 2 * kBlockFrames, 0.0f);
    return rec && ald(rec->state) == kZelLineTornDown ? -1 : 0;
  }
  return lineProcessorFor(mode).processBlock(slot, block, out);
}

void clearTempoState(LineSlot& slot) {
  slot.tempoVocoder.clear();
  slot.keyVocoder.clear();
  slot.speedResampler.clear();
}

}  // namespace zel
