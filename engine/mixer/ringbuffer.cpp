/*
 * Carries interleaved stereo float frames through each line's ring and shapes them on the way out.
 * Writing copies frames in and then advances writeIndex; reading takes frames from readIndex,
 * applies the gains, channel choice and equaliser, then advances readIndex. One frame stays free,
 * so equal indices mean empty. A flush fades the next unread frames and caps what may still be
 * read; once they are used up, the reader empties the ring and asks the line to stop.
 */
#include "engine/mixer/ringbuffer.h"

#include <algorithm>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/dsp/lineequaliser.h"

namespace zel {

namespace {

// A stored resume gain below this floor counts as no ramp and plays at full level. From 0.09, the
// per-frame rise takes about 60,000 frames to reach 1.
constexpr float kResumeFloor = 0.09f;
constexpr float kResumeRise = 1.00004f;
constexpr float kDuckFallFast = 0.999825f;  // while above 0.25
constexpr float kDuckFallSlow = 0.999995f;  // while above 0.125
constexpr float kDuckRise = 1.00004f;

// The fade-out has run out: whatever lies behind it is dropped here, by the reader, and the line
// is asked to stop.
void finishDrain(LineSlot* slot, LineRecord* rec) {
  slot->readIndex.store(slot->writeIndex.load(std::memory_order_acquire), std::memory_order_release);
  slot->flush.store(0, std::memory_order_release);
  if (rec) ast(rec->stopRequest, 1);
  slot->feedWake.bump();
}

// A slot with no record attached does not count as torn down.
bool tornDown(const LineSlot* slot) {
  const LineRecord* rec = slot->record.load(std::memory_order_acquire);
  return rec && ald(rec->state) == kZelLineTornDown;
}

int32_t rawFill(const LineSlot* slot, int32_t size) {
  const int32_t w = slot->writeIndex.load(std::memory_order_acquire);
  const int32_t r = slot->readIndex.load(std::memory_order_acquire);
  // The remainder keeps its sign: with size 8, w 2 and r 6 it is -4, which becomes 4 frames.
  int32_t f = (w - r) % size;
  return f < 0 ? f + size : f;
}

int32_t fillOf(const LineSlot* slot, int32_t size) {
  const int32_t f = rawFill(slot, size);
  // While a fade-out drains, frames behind it are still in the ring but must not be counted or
  // read.
  if (slot->flush.load(std::memory_order_acquire) == -1)
    return std::min(f, slot->drainLeft.load(std::memory_order_acquire));
  return f;
}

}  // namespace

int32_t LineBufferFill(LineSlot* slot) {
  if (!slot) return 0;
  if (tornDown(slot)) return -1;
  const int32_t size = slot->ringSize.load(std::memory_order_acquire);
  if (!slot->ring || size <= 0) return 0;
  return fillOf(slot, size);
}

int32_t LineBufferSpace(LineSlot* slot) {
  if (!slot) return 0;
  if (tornDown(slot)) return -1;
  const int32_t size = slot->ringSize.load(std::memory_order_acquire);
  if (!slot->ring || size <= 0) return 0;
  const int32_t s = slot->readIndex.load(std::memory_order_acquire) -
                    slot->writeIndex.load(std::memory_order_acquire);
  // Equal indices give the whole size, one frame more than LineBufferWrite will accept.
  return s <= 0 ? s + size : s;
}

int32_t LineBufferWrite(LineSlot* slot, const float* frames, int32_t count) {
  if (!slot) return 0;
  if (tornDown(slot)) return -1;
  const int32_t size = slot->ringSize.load(std::memory_order_acquire);
  if (!slot->ring || size <= 0) return -1;
  if (!frames || count <= 0) return 0;
  // Filling the last frame would make the indices equal and a full ring look empty. A -1 from a
  // line torn down meanwhile also ends as 0 here.
  const int32_t n = std::min({count, LineBufferSpace(slot) - 1, size - 1});
  if (n <= 0) return 0;
  int32_t w = slot->writeIndex.load(std::memory_order_relaxed);
  // Splits the copy at the ring's end: size 8, w 6 and n 5 put 2 frames at the end and 3 at the
  // start, leaving w at 3.
  const int32_t first = std::min(n, size - w);
  std::copy(frames, frames + 2 * first, slot->ring + 2 * w);
  std::copy(frames + 2 * first, frames + 2 * n, slot->ring);
  w += n;
  if (w >= size) w -= size;
  // Released after the copy, so a reader that sees the new index also sees the samples.
  slot->writeIndex.store(w, std::memory_order_release);
  return n;
}

int32_t LineBufferFlush(LineSlot* slot, int32_t n) {
  if (!slot) return 0;
  if (tornDown(slot)) return -1;
  const int32_t size = slot->ringSize.load(std::memory_order_acquire);
  if (!slot->ring || size <= 0) return -1;
  n = std::clamp(n, 0, rawFill(slot, size));
  const int32_t r = slot->readIndex.load(std::memory_order_relaxed);
  const float inv = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    // Fourth-power fade: n 4 gives gains of 1, 0.316, 0.063 and 0.004.
    float g = static_cast<float>(n - i) * inv;
    g *= g;
    g *= g;
    float* f = slot->ring + 2 * ((r + i) % size);
    f[0] *= g;
    f[1] *= g;
  }
  // Stored before flush becomes -1, so whoever sees the drain also sees its limit.
  slot->drainLeft.store(n, std::memory_order_release);
  slot->flush.store(-1, std::memory_order_release);
  slot->totalFrames.store(slot->played.load(std::memory_order_relaxed) + n,
                          std::memory_order_release);
  return 0;
}

int32_t LineBufferFlushPending(LineSlot* slot) {
  return slot && slot->flush.load(std::memory_order_acquire) != 0 ? 1 : 0;
}

int32_t LineBufferRead(LineSlot* slot, float* out, int32_t count) {
  if (!slot) return 0;
  if (tornDown(slot)) return -1;
  const int32_t size = slot->ringSize.load(std::memory_order_acquire);
  if (!slot->ring || size <= 0) return -1;
  // A pending fade-out first, so this read already takes the faded frames.
  const int32_t pending = slot->flush.load(std::memory_order_acquire);
  // A positive flush is a requested fade length; this call turns it into -1, the draining state.
  if (pending > 0) LineBufferFlush(slot, pending);
  LineRecord* rec = slot->record.load(std::memory_order_acquire);
  if (slot->flush.load(std::memory_order_acquire) == -1 &&
      slot->drainLeft.load(std::memory_order_relaxed) <= 0) {
    finishDrain(slot, rec);
    return 0;
  }
  count = std::min(std::max(count, 0), fillOf(slot, size));
  if (count == 0 || !out) return 0;

  const bool duck = rec && ald(rec->duck) != 0;
  const int32_t channelMode = rec ? ald(rec->channelMode) : 0;
  float duckGain = slot->duckGain.load(std::memory_order_relaxed);
  float resume = slot->resumeGain.load(std::memory_order_relaxed);
  if (resume < kResumeFloor) resume = 1.0f;

  // The quiet end the feed thread found, faded here as it is read: the ring keeps its samples.
  const int32_t tailCount = slot->tailFadeCount.load(std::memory_order_acquire);
  const int32_t tailEnd = slot->tailFadeEnd.load(std::memory_order_relaxed);
  const float tailInv = tailCount > 1 ? 1.0f / static_cast<float>(tailCount) : 0.0f;

  int32_t r = slot->readIndex.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    float tail = 1.0f;
    if (tailCount > 1) {
      // Frames left to the tail's end, across the wrap. At the end itself j becomes size, so later
      // frames are not faded.
      int32_t j = tailEnd - r;
      if (j <= 0) j += size;
      if (j < tailCount) {
        tail = static_cast<float>(j) * tailInv;
        tail *= tail;
        tail *= tail;
      }
    }
    if (duck) {
      if (duckGain > 0.25f) duckGain *= kDuckFallFast;
      else if (duckGain > 0.125f) duckGain *= kDuckFallSlow;
    } else if (duckGain < 1.0f) {
      duckGain *= kDuckRise;
    }
    const float* f = slot->ring + 2 * r;
    const float g = duckGain * tail;
    float left = f[0] * g, right = f[1] * g;
    if (resume < 1.0f) {
      resume *= kResumeRise;
      left *= resume;
      right *= resume;
    }
    float* o = out + 2 * i;
    switch (channelMode) {
      case 1: o[0] = o[1] = left; break;
      case 2: o[0] = o[1] = right; break;
      case 3: o[0] = o[1] = (left + right) * 0.5f; break;
      default: o[0] = left; o[1] = right; break;
    }
    if (++r == size) r = 0;
  }
  // Released only after the frames are copied out, since the writer may now overwrite them.
  slot->readIndex.store(r, std::memory_order_release);
  slot->duckGain.store(duckGain, std::memory_order_relaxed);
  slot->resumeGain.store(resume, std::memory_order_relaxed);

  int32_t played = slot->played.load(std::memory_order_relaxed) + count;
  const int32_t total = slot->totalFrames.load(std::memory_order_relaxed);
  if (total > 0 && played > total) played = total;
  slot->played.store(played, std::memory_order_release);

  if (slot->flush.load(std::memory_order_acquire) == -1) {
    // With 300 left, a read of 256 leaves 44; the next read is capped at 44 and finishes the
    // drain.
    const int32_t left = slot->drainLeft.load(std::memory_order_relaxed) - count;
    slot->drainLeft.store(left, std::memory_order_release);
    if (left <= 0) finishDrain(slot, rec);
  }
  // The last frames of a song that has ended: the feed thread reports the end at once.
  if (slot->endOfStream.load(std::memory_order_acquire) != 0 && fillOf(slot, size) == 0)
    slot->feedWake.bump();

  LineEq(slot, out, count);
  return count;
}

// Silence fills whatever the read did not supply, the whole block on -1, and the unpadded result
// is still returned.
int32_t LineBufferReadPadded(LineSlot* slot, float* out, int32_t count) {
  if (count <= 0) return 0;
  const int32_t got = LineBufferRead(slot, out, count);
  const int32_t from = got > 0 ? got : 0;
  std::fill(out + 2 * from, out + 2 * count, 0.0f);
  return got;
}

}  // namespace zel
