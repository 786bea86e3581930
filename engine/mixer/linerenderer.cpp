/*
 * Plays a whole stereo buffer through a private line and collects the result. The settings are
 * checked first, because they fix the input frames per block and so the length of the output and
 * the vocoder delay. A record, a slot and a ring are then wired together as a playing line. The
 * loop tops up the ring, processes one block and copies it to the result, shifted back by the
 * delay, until the last wanted frame has come out.
 */
#include "engine/mixer/linerenderer.h"

#include <algorithm>
#include <memory>

#include "engine/core/lineslot.h"
#include "engine/dsp/tempovocoder.h"
#include "engine/mixer/lineprocessor.h"
#include "engine/mixer/ringbuffer.h"

namespace zel {

namespace {

constexpr int32_t kRenderRingFrames = 1 << 16;

bool failWith(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool LineRenderer::render(const std::vector<float>& in, const RenderSettings& s,
                          std::vector<float>* out, int32_t* latency, std::string* error) {
  const int32_t b = s.overlap;
  if (b != 4 && b != 8 && b != 16 && b != 32 && b != 64)
    return failWith(error, "the overlap must be 4, 8, 16, 32 or 64");
  if (s.pitch < 1 || s.pitch > 2000) return failWith(error, "the speed must be 1 to 2000 per mille");
  const int32_t n = blockInputFrames(s.pitch, s.processingMode, b);
  // Tempo mode can reach 0 here although the pitch is valid: pitch 10 gives 10 frames, which an
  // overlap of 16 rounds down to 0. The check also guards the division below.
  if (n <= 0) return failWith(error, "the speed is too low to play anything");
  const int64_t inFrames = static_cast<int64_t>(in.size() / 2);
  // Rounded up, so a partial last frame still counts: at pitch 1,500 a block reads 1,536 frames,
  // and 3,001 input frames give 2,001 output frames.
  const int64_t outFrames = (inFrames * kBlockFrames + n - 1) / n;
  if (outFrames > kMaxRenderFrames) return failWith(error, "the output would be longer than an hour");
  const int32_t delay = s.processingMode == 1 || s.processingMode == 2 ? kVocoderFrame - kVocoderFrame / b : 0;

  // A line of its own, outside the engine's slots, so a render never disturbs playback.
  auto rec = std::make_unique<LineRecord>();
  auto slot = std::make_unique<LineSlot>();
  std::vector<float> ring(2 * static_cast<size_t>(kRenderRingFrames));
  slot->reset();
  rec->processingMode = s.processingMode;
  rec->keyShift = s.keyShift;
  rec->slot = slot.get();
  slot->record.store(rec.get());
  slot->ring = ring.data();
  slot->ringSize = kRenderRingFrames;
  slot->totalFrames = static_cast<int32_t>(std::min<int64_t>(inFrames, INT32_MAX));
  slot->pitch = slot->targetPitch = s.pitch;
  slot->processingMode = s.processingMode;
  slot->playing = 1;
  slot->volume = slot->targetVolume = 1.0f;
  for (int32_t j = 0; j < 5; ++j) slot->eqGains[j] = s.eqValues[j];

  std::vector<float> work(2 * static_cast<size_t>(kLineWorkFrames));
  std::vector<float> block(2 * static_cast<size_t>(kBlockFrames));
  const LineBlock lb{b, work.data()};
  out->assign(2 * static_cast<size_t>(outFrames), 0.0f);
  int64_t fed = 0, produced = 0;  // input frames written to the ring, output frames made
  // Runs `delay` frames past the output length to fetch the vocoder's late frames; once the input
  // is used up, the ring reads give silence. Surplus frames of the last block fail the range check
  // below.
  while (produced < outFrames + delay) {
    // Feeds until the ring takes no more. A short write is fine: `fed` advances by what was taken,
    // and the rest is offered again before the next block.
    while (fed < inFrames) {
      const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(inFrames - fed, 4096));
      const int32_t w = LineBufferWrite(slot.get(), in.data() + 2 * fed, chunk);
      if (w <= 0) break;
      fed += w;
    }
    processLineBlock(*slot, lb, block.data());
    // Output frame `produced + j` lands at `produced + j - delay` of the result.
    for (int32_t j = 0; j < kBlockFrames; ++j) {
      const int64_t at = produced + j - delay;
      if (at < 0 || at >= outFrames) continue;
      (*out)[2 * at] = block[2 * j];
      (*out)[2 * at + 1] = block[2 * j + 1];
    }
    produced += kBlockFrames;
  }
  // The ring's vector is destroyed before the slot, so the slot lets go of it first.
  slot->ring = nullptr;
  slot->record.store(nullptr);
  if (latency) *latency = delay;
  return true;
}

}  // namespace zel
