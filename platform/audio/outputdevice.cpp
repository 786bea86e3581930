/*
 * Passes block indices through a ring from one writer to one player, and picks the kind of device
 * for a name. write() puts an index at the tail and sets the block's queued flag; play() or
 * playHeadBlock() takes frames from the head, and finishBlock() then clears the flag and bumps
 * played_, on which waitDone() sleeps. The writer may refill a block only once its flag is clear.
 */
#include "platform/audio/outputdevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/audio/nulldevice.h"
#include "platform/audio/portaudiodevice.h"
#include "platform/audio/wavdevice.h"

namespace plat::audio {

OutputDevice::OutputDevice(std::string name, const Format& format)
    : name_(std::move(name)),
      format_(format),
      blockSamples_(static_cast<size_t>(std::max(format.maxBlockFrames, 1)) * kChannels) {
  // A failed allocation leaves blocks_ null for allocated() to report, where a plain new would
  // throw.
  blocks_.reset(new (std::nothrow) int16_t[blockSamples_ * kBlockCount]());
}

OutputDevice::~OutputDevice() = default;

int32_t OutputDevice::write(int i, int frames) {
  // Comes first so that a device that plays on this thread can release the blocks that are due
  // before the queued check below.
  catchUp();
  if (i < 0 || i >= kBlockCount || frames < 1 || frames > format_.maxBlockFrames)
    return kDeviceBadParameter;
  if (failed()) return kDeviceFailed;
  if (int32_t e = writeError()) return e;
  if (queued_[i].load(std::memory_order_acquire)) return kDeviceStillPlaying;
  frames_[i] = frames;
  queued_[i].store(true, std::memory_order_relaxed);
  uint32_t t = tail_.load(std::memory_order_relaxed);
  // Head and tail only grow and the remainder picks the slot, so 17 lands in slot 1; as 16 divides
  // 2^32, the counters may wrap.
  queue_[t % kQueueSize] = static_cast<int8_t>(i);
  tail_.store(t + 1, std::memory_order_release);  // publishes the samples and the frame count
  blocksWritten_.fetch_add(1, std::memory_order_relaxed);
  return afterQueued();
}

bool OutputDevice::done(int i) {
  if (i < 0 || i >= kBlockCount) return true;
  catchUp();
  // The callback may still be copying from a block when the device fails, so blocks read as done
  // only after playerBusy_ drops.
  if (failed_.load(std::memory_order_seq_cst)) return !playerBusy_.load(std::memory_order_seq_cst);
  return !queued_[i].load(std::memory_order_acquire);
}

void OutputDevice::waitDone(int i, std::chrono::milliseconds limit) {
  const uint32_t seen = played_.value();  // before the look: a block finished after it wakes us
  if (done(i)) return;
  played_.waitPast(seen, limit);
}

int64_t OutputDevice::framesBeforeDone(int i) const {
  if (i < 0 || i >= kBlockCount || !queued_[i].load(std::memory_order_acquire)) return 0;
  // Frames already gone count as negative: with 300 of the head's 1024 played and block i next
  // with 1024, the result is -300 + 1024 + 1024 = 1748.
  int64_t frames = -headPlayed_;
  const uint32_t tail = tail_.load(std::memory_order_acquire);
  for (uint32_t h = head_.load(std::memory_order_acquire); h != tail; ++h) {
    const int b = queue_[h % kQueueSize];
    frames += frames_[b];
    if (b == i) return frames;
  }
  return 0;
}

void OutputDevice::stop() {
  // popHead() moves the player's index, so the player must rest until the ring is empty. Blocks
  // dropped here add nothing to the played counters.
  pausePlayer();
  int i;
  while (popHead(&i)) queued_[i].store(false, std::memory_order_release);
  headPlayed_ = 0;
  resumePlayer();
}

bool OutputDevice::popHead(int* index) {
  uint32_t h = head_.load(std::memory_order_relaxed);
  if (h == tail_.load(std::memory_order_acquire)) return false;
  *index = queue_[h % kQueueSize];
  head_.store(h + 1, std::memory_order_release);
  return true;
}

void OutputDevice::finishBlock(int index, int frames) {
  framesPlayed_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
  blocksPlayed_.fetch_add(1, std::memory_order_relaxed);
  // Last: once the writer sees the block done it may refill it.
  queued_[index].store(false, std::memory_order_release);
  played_.bump();
}

int64_t OutputDevice::play(int16_t* out, int64_t frames) {
  int64_t got = 0;
  while (got < frames) {
    uint32_t h = head_.load(std::memory_order_relaxed);
    if (h == tail_.load(std::memory_order_acquire)) break;
    int i = queue_[h % kQueueSize];
    // headPlayed_ carries a partly played block over to the next call: with blocks of 1114 frames
    // and calls for 512, the third call takes the last 90 and then 422 of the following block.
    int64_t take = std::min<int64_t>(frames_[i] - headPlayed_, frames - got);
    if (out)
      std::memcpy(out + got * kChannels, block(i) + static_cast<size_t>(headPlayed_) * kChannels,
                  static_cast<size_t>(take) * kChannels * sizeof(int16_t));
    headPlayed_ += static_cast<int>(take);
    got += take;
    if (headPlayed_ == frames_[i]) {
      headPlayed_ = 0;
      head_.store(h + 1, std::memory_order_release);
      // Whole blocks only: the frames of a block count once it has gone.
      finishBlock(i, frames_[i]);
    }
  }
  if (got < frames) {
    if (out)
      std::memset(out + got * kChannels, 0,
                  static_cast<size_t>(frames - got) * kChannels * sizeof(int16_t));
    underrunFrames_.fetch_add(static_cast<uint64_t>(frames - got), std::memory_order_relaxed);
  }
  return got;
}

OpenResult openDevice(std::string_view name, const Format& format) {
  OpenResult r;
  // Checked ahead of the name, so each subclass opened below gets a positive rate and block size.
  // A name without a known prefix, the empty one included, goes to PortAudio.
  if (format.sampleRate < 8000 || format.sampleRate > 192000 || format.maxBlockFrames < 1 ||
      format.maxBlockFrames > 65536) {
    r.error = kDeviceBadFormat;
    r.message = "unsupported block format";
    return r;
  }
  if (name == "null" || name.starts_with("null:")) return NullDevice::open(name, format);
  if (name.starts_with("wav:")) return WavDevice::open(name.substr(4), format);
  if (name.starts_with("wavlive:")) return WavDevice::open(name.substr(8), format, true);
  return PortAudioDevice::open(name, format);
}

}  // namespace plat::audio
