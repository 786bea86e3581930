/*
 * Passes decoded audio from one writer to one reader through a ring and steers the playback rate
 * by the drift measured on the way. The write and read counts only grow and are masked just for
 * indexing, so their difference is the fill. Other threads never move the read count: they leave a
 * mark and raise a generation, which the reader applies at its next read() or readerFill(). End
 * signals carry the epoch they arose in, so emptying the ring makes older ones void.
 */
#include "engine/media/samplegrabber.h"

#include <algorithm>

#include "engine/core/lineslot.h"

namespace zel {

namespace {
// Works as a modulo because the ring size is a power of two: count 2,097,154 lands on index 2.
constexpr uint64_t kMask = SampleGrabber::kRingValues - 1;
constexpr int32_t kPlaying = 3;  // PlayerState Playing
std::atomic<int32_t> g_syncOffset{0};
}  // namespace

void setKaraokeSyncOffset(int32_t packets) { g_syncOffset.store(packets); }
int32_t karaokeSyncOffset() { return g_syncOffset.load(); }

int32_t lineBufferFill(const LineSlot* slot) {
  if (!slot) return 0;
  int32_t size = slot->ringSize.load();
  if (size <= 0) return 0;
  // The indexes wrap, so the difference can be negative: write 100, read 900 and size 1000 give
  // -800, corrected to 200.
  int32_t f = (slot->writeIndex.load() - slot->readIndex.load()) % size;
  return f < 0 ? f + size : f;
}

SampleGrabber::SampleGrabber() : ring_(new int16_t[kRingValues]()) {}
SampleGrabber::~SampleGrabber() = default;

// Leaves the ring, epochs, clock and rate services as they are.
void SampleGrabber::configure(const Setup& s) {
  slotIndex_.store(s.slotIndex);
  duration_.store(s.duration);
  hasVideo_.store(s.hasVideo);
  rate_.store(s.rate);
  channels_.store(s.channels);
  bits_.store(s.bits);
  lineSlot_.store(s.lineSlot);
  playerState_.store(s.playerState);
  baseRate_.store(1.0f);
  ratePending_.store(0);
}

void SampleGrabber::setClock(GrabberClock* clock) { clock_.store(clock); }

void SampleGrabber::setRateServices(GrabberRateControl* rate, float minRate, float maxRate) {
  minRate_.store(minRate);
  maxRate_.store(maxRate);
  // Stored last, so a writer that sees the new services also sees their bounds.
  rateControl_.store(rate);
}

void SampleGrabber::dropRateServices() { rateControl_.store(nullptr); }

void SampleGrabber::setRateBounds(float minRate, float maxRate) {
  minRate_.store(minRate);
  maxRate_.store(maxRate);
}

// Sums in 32 bits and clamps at the end, so loud channels saturate instead of wrapping. Mono goes
// to both sides; with 5 or 7 channels the values from the fifth on are not used.
void SampleGrabber::downmix(const int16_t* s, uint32_t c, int16_t* left, int16_t* right) {
  int32_t l = s[0];
  int32_t r = c >= 2 ? s[1] : s[0];
  if (c >= 3) {
    int32_t t = (s[2] * 724) >> 10;  // centre at about 0.707
    l += t;
    r += t;
  }
  if (c >= 4) {
    int32_t t = s[3] >> 2;
    l += t;
    r += t;
  }
  if (c == 6) {
    l += s[4] >> 1;
    r += s[5] >> 1;
  }
  if (c == 8) {
    l += (s[6] >> 2) + (s[4] >> 2);
    r += (s[7] >> 2) + (s[5] >> 2);
  }
  *left = static_cast<int16_t>(std::clamp(l, -32768, 32767));
  *right = static_cast<int16_t>(std::clamp(r, -32768, 32767));
}

float SampleGrabber::correctedRate(int32_t d, float base, float minRate, float maxRate) {
  float rate = 0.0f;
  if (minRate < 0.99f) {
    if (d < -900) rate = base * 0.5f;
    else if (d < -250) rate = base * 0.8f;
    else if (d < -100) rate = base * 0.9f;
  } else if (d < 0) {
    rate = base;  // cannot slow down
  }
  if (maxRate > 1.01f) {
    if (d > 900) rate = base * 2.0f;
    else if (d > 250) rate = base * 1.22f;
    else if (d > 100) rate = base * 1.11f;
  } else if (d > 0) {
    rate = base;  // cannot speed up
  }
  // Close to zero the rate returns to base. From 10 to 100 either way the result stays 0 when both
  // directions are adjustable, so a running correction goes on until the gap is nearly closed.
  if (d >= -9 && d <= 9) rate = base;
  return rate;
}

int32_t SampleGrabber::driftFormula(int64_t sampleMs, int64_t clockMs, int64_t grabberMs,
                                    int64_t lineMs, int32_t syncOffset) {
  // A packet lasts 10/3 ms, so 30 packets add 100 ms.
  int64_t sync = static_cast<int64_t>(syncOffset) * 2000 / 600;
  // Sample 5000, clock 4000, 500 ms in this ring, 200 ms in the line and no sync offset give 60.
  return static_cast<int32_t>(sampleMs - clockMs - grabberMs - lineMs - 240 + sync);
}

uint64_t SampleGrabber::effectiveReadForWriter() {
  uint64_t r = read_.load(std::memory_order_acquire);
  if (resetGen_.load(std::memory_order_acquire) != appliedGen_.load(std::memory_order_acquire)) {
    // A reset the reader has not applied yet frees what lies before its mark.
    std::lock_guard<std::mutex> lk(resetMutex_);
    // The mark can lie behind what was already read, so the larger count wins.
    r = std::max(r, resetMark_);
  }
  return r;
}

void SampleGrabber::onSamples(const int16_t* values, size_t bytes, plat::media::Time100ns time,
                              plat::media::Time100ns) {
  uint32_t c = channels_.load();
  if (c == 0 || !values) return;
  // Six channels take 12 bytes a frame, so 100 bytes give 8 frames and the last 4 bytes are
  // ignored.
  size_t frames = bytes / (2u * c);  // whole frames only
  uint64_t w = write_.load(std::memory_order_relaxed);
  uint64_t r = effectiveReadForWriter();
  for (size_t i = 0; i < frames; ++i) {
    if (w - r >= kRingValues - kFullGap) break;  // full: the rest of the sample is dropped
    int16_t left, right;
    downmix(values + i * c, c, &left, &right);
    ring_[w & kMask] = left;
    ring_[(w + 1) & kMask] = right;
    w += 2;
  }
  // Published after the values are in place, so a reader that sees the new count finds them
  // written.
  write_.store(w, std::memory_order_release);

  int32_t drift = driftMs_.load();
  if (GrabberClock* clock = clock_.load()) {
    LineSlot* line = lineSlot_.load();
    // During a flush the drift counts as 0, which steers the rate back to base.
    if (line && line->flush.load() != 0) {
      drift = 0;
    } else {
      int64_t clockMs = clock->clockTime() / 10000;
      int64_t lineMs = static_cast<int64_t>(lineBufferFill(line)) * 10 / 441;
      uint32_t rate = rate_.load();
      int64_t fill = static_cast<int64_t>(w - r);
      // Two values make a frame: 96,000 values at 48,000 Hz are 1000 ms. The test avoids dividing
      // by zero for rates below 100.
      int64_t grabberMs = rate / 100 > 0 ? (fill / 2) * 10 / (rate / 100) : 0;
      drift = driftFormula(time / 10000, clockMs, grabberMs, lineMs, karaokeSyncOffset());
    }
    driftMs_.store(drift);
  }

  GrabberRateControl* rc = rateControl_.load();
  float minRate = minRate_.load(), maxRate = maxRate_.load();
  // One request at a time: nothing more is asked until clearRatePending().
  if (rc && ratePending_.load() == 0 && minRate != maxRate) {
    float wanted = correctedRate(drift, baseRate_.load(), minRate, maxRate);
    if (wanted > 0.0f) {
      float target = std::max(std::min(wanted, maxRate), minRate);
      if (rc->currentRate() != target) {
        // Set before the request, so a completion arriving during the call is not overwritten.
        ratePending_.store(1);
        rc->requestRate(target);
      }
    }
  }
}

// Callers hold resetMutex_, which keeps the mark and its generation together.
void SampleGrabber::requestReset(uint64_t mark) {
  resetMark_ = mark;
  resetGen_.fetch_add(1, std::memory_order_acq_rel);
}

void SampleGrabber::empty() {
  std::lock_guard<std::mutex> lk(resetMutex_);
  uint64_t m = write_.load(std::memory_order_acquire);
  epochMark_.store(m);
  // The new epoch voids any end signal from before.
  epoch_.fetch_add(1, std::memory_order_acq_rel);
  requestReset(m);
}

void SampleGrabber::dropStale() {
  std::lock_guard<std::mutex> lk(resetMutex_);
  requestReset(epochMark_.load());
}

void SampleGrabber::applyReset() {
  uint32_t g = resetGen_.load(std::memory_order_acquire);
  if (g == appliedGen_.load(std::memory_order_relaxed)) return;
  uint64_t mark;
  {
    std::lock_guard<std::mutex> lk(resetMutex_);
    mark = resetMark_;
    // Read again under the lock to match the mark; a later reset raises it once more and is
    // applied next time.
    g = resetGen_.load(std::memory_order_relaxed);
  }
  if (mark > read_.load(std::memory_order_relaxed)) read_.store(mark, std::memory_order_release);
  // Lets the end be reported again after a reset, even one that kept the epoch, as dropStale()
  // does.
  endedEpoch_ = kNoEpoch;
  appliedGen_.store(g, std::memory_order_release);
}

void SampleGrabber::onClockStart(plat::media::Time100ns offset) {
  // A start from the current position keeps the buffered audio.
  if (offset != plat::media::kCurrentPosition) empty();
}

void SampleGrabber::onClockStop() {
  const std::atomic<int32_t>* state = playerState_.load();
  if (state && state->load() == kPlaying) {
    // The presentation ended while playing: the next empty read is the end.
    stopEpoch_.store(epoch_.load(), std::memory_order_release);
  } else {
    std::lock_guard<std::mutex> lk(resetMutex_);
    // Only moves the mark; the audio stays until dropStale() is called.
    epochMark_.store(write_.load(std::memory_order_acquire));  // what came before is stale
  }
}

// Resuming after a pause keeps what was buffered: that audio is still wanted.
void SampleGrabber::onClockRestart() {}

void SampleGrabber::onEndOfStream() {
  eosEpoch_.store(epoch_.load(), std::memory_order_release);
}

int32_t SampleGrabber::read(int32_t count, int16_t* out) {
  if (count <= 0 || !out) return 0;
  applyReset();
  uint32_t e = epoch_.load(std::memory_order_acquire);
  // The end is tested before the write count is loaded. The other way round, samples written in
  // between could be missed and the end reported too early.
  bool ended = eosEpoch_.load(std::memory_order_acquire) == e ||
               stopEpoch_.load(std::memory_order_acquire) == e;
  uint64_t w = write_.load(std::memory_order_acquire);
  uint64_t r = read_.load(std::memory_order_relaxed);
  if (r == w) {
    if (!ended || endedEpoch_ == e) return 0;
    endedEpoch_ = e;
    return -1;
  }
  int32_t copied = 0;
  // Only whole pairs are copied: a count of 5 gives 4 values, a count of 1 gives none.
  while (copied + 2 <= count && r < w) {
    out[copied] = ring_[r & kMask];
    out[copied + 1] = ring_[(r + 1) & kMask];
    copied += 2;
    r += 2;
  }
  // Frees the space for the writer only after the values were copied out.
  read_.store(r, std::memory_order_release);
  return copied;
}

uint32_t SampleGrabber::readerFill() {
  // Moves the read count when a reset is pending, so only the reader thread may call this.
  applyReset();
  return static_cast<uint32_t>(write_.load(std::memory_order_acquire) -
                               read_.load(std::memory_order_relaxed));
}

}  // namespace zel
