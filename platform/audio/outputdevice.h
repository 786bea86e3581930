#pragma once
// An output device the mixer writes to: a fixed set of blocks of 16-bit stereo frames, each queued
// in turn and marked done once it has been played, so that the writer keeps a fixed number of
// blocks ahead of the sound card.
//
// One thread (the mixer) fills blocks and calls write()/done(); another side (the sound card's
// callback, a test clock, or the writer itself for file and real-time null devices) plays them.
// Nothing on the writer's path allocates or locks: block memory is allocated at open, the queue is
// a single-producer single-consumer ring, and the done flags are atomics. The writer waits for a
// block in waitDone(), which the player side ends without a lock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/sync.h"

namespace plat::audio {

// Blocks each device holds; the mixer keeps all of them queued, so this is the output latency.
constexpr int kBlockCount = 8;
constexpr int kChannels = 2;

struct Format {
  int sampleRate = 44100;
  int maxBlockFrames = 1024;  // a block may carry fewer frames (a 48 kHz device takes 1,114/1,115)
};

// Results of open and write. The numbers are ours; `OpenResult::platformCode` has the sound
// system's own code for a message.
enum DeviceError : int32_t {
  kDeviceOk = 0,
  kDeviceFailed = 1,        // the device stopped working (unplugged, stalled, write error)
  kDeviceNotFound = 2,      // no device of that name (or no output device at all)
  kDeviceBusy = 4,          // another program holds it
  kDeviceNoMemory = 7,
  kDeviceBadParameter = 11, // block index or frame count out of range
  kDeviceBadFormat = 32,    // the device does not play this rate
  kDeviceStillPlaying = 33, // the block is still queued
};

class OutputDevice {
 public:
  virtual ~OutputDevice();
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  const std::string& name() const { return name_; }
  const Format& format() const { return format_; }

  // Block i's samples, interleaved left/right, room for format().maxBlockFrames frames. Fill it
  // only while done(i).
  int16_t* block(int i) { return blocks_.get() + static_cast<size_t>(i) * blockSamples_; }

  // Queues block i with `frames` frames behind the blocks already queued. kDeviceOk, or an error
  // with the block left free (a failed device keeps failing until it is reopened).
  int32_t write(int i, int frames);

  // True when block i is not queued: played, dropped by stop(), never written, or the device
  // has failed (so that a writer waiting for a block never waits for a dead device).
  bool done(int i);
  // Waits until block i is done (as done() tells), or at most `limit`: the sound card's callback
  // wakes it as it finishes a block, a device that plays on the writer's own clock sleeps until
  // the block's end is due.
  virtual void waitDone(int i, std::chrono::milliseconds limit);

  // Drops every queued block unplayed; the device stays open and takes writes again.
  void stop();

  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // Whether block i is queued, without letting the device catch up first (for watchers).
  bool isQueued(int i) const {
    return i >= 0 && i < kBlockCount && queued_[i].load(std::memory_order_acquire);
  }

  // Counters since open; any thread may read them.
  uint64_t blocksWritten() const { return blocksWritten_.load(std::memory_order_relaxed); }
  uint64_t blocksPlayed() const { return blocksPlayed_.load(std::memory_order_relaxed); }
  uint64_t framesPlayed() const { return framesPlayed_.load(std::memory_order_relaxed); }
  // Frames the device had to play as silence because no block was queued.
  uint64_t underrunFrames() const { return underrunFrames_.load(std::memory_order_relaxed); }

 protected:
  OutputDevice(std::string name, const Format& format);
  // False when the block memory could not be had (open then reports kDeviceNoMemory).
  bool allocated() const { return blocks_ != nullptr; }

  // Subclass hooks on the writer's thread: before write()/done() look at the queue (a device that
  // plays on the writer's thread catches up here), and after a block was queued.
  virtual void catchUp() {}
  virtual int32_t writeError() { return kDeviceOk; }  // a write refused before it is queued
  virtual int32_t afterQueued() { return kDeviceOk; }
  // Stops the player side so that stop() may empty the queue itself, then restarts it.
  virtual void pausePlayer() {}
  virtual void resumePlayer() {}

  // The player side: plays up to `frames` frames from the queue into `out` (when not null),
  // marking finished blocks done, and returns how many came from blocks; the rest of `out` is
  // zeroed and counted as underrun. One thread at a time.
  int64_t play(int16_t* out, int64_t frames);
  // Plays the rest of the head block through `sink` (file and test devices); false when the
  // queue was empty.
  template <class Sink>
  bool playHeadBlock(Sink&& sink);

  // The device stopped working: every later write fails and every block reads as done.
  void markFailed() {
    failed_.store(true, std::memory_order_seq_cst);
    played_.bump();
  }
  // Frames the player must still take before block i is done; 0 when it is not queued. Only for
  // a player that runs on the writer's thread (it reads the player's side of the queue).
  int64_t framesBeforeDone(int i) const;
  // Set by a player that may still be reading block memory after the device was marked failed.
  std::atomic<bool> playerBusy_{false};

 private:
  bool popHead(int* index);
  void finishBlock(int index, int frames);

  std::string name_;
  Format format_;
  size_t blockSamples_;
  std::unique_ptr<int16_t[]> blocks_;
  int frames_[kBlockCount] = {};
  std::atomic<bool> queued_[kBlockCount] = {};

  // Queue of block indices in write order. Capacity is a power of two above kBlockCount, so it
  // can never be full while every block is queued at most once.
  static constexpr uint32_t kQueueSize = 16;
  int8_t queue_[kQueueSize] = {};
  std::atomic<uint32_t> head_{0};  // advanced by the player
  std::atomic<uint32_t> tail_{0};  // advanced by the writer
  int headPlayed_ = 0;             // frames of the head block already played (player only)

  std::atomic<bool> failed_{false};
  plat::WakeWord played_;  // moves on with every block finished
  std::atomic<uint64_t> blocksWritten_{0}, blocksPlayed_{0}, framesPlayed_{0}, underrunFrames_{0};
};

template <class Sink>
bool OutputDevice::playHeadBlock(Sink&& sink) {
  int i;
  if (!popHead(&i)) return false;
  int from = headPlayed_;
  headPlayed_ = 0;
  sink(block(i) + static_cast<size_t>(from) * kChannels, frames_[i] - from);
  finishBlock(i, frames_[i]);
  return true;
}

struct OpenResult {
  std::unique_ptr<OutputDevice> device;  // null on failure
  int32_t error = kDeviceOk;
  int32_t platformCode = 0;              // the sound system's own error number, 0 when none
  std::string message;
};

// Opens a device by the name the options store (see devicelist.h): "" the system's default
// output, "null" a device that plays silence at real time, "null:NAME" one driven by the test
// clock registered as NAME, "wav:/absolute/path.wav" a file, or any name listOutputDevices() gives.
// Not for the writer's real-time path: it allocates and talks to the sound system.
OpenResult openDevice(std::string_view name, const Format& format);

}  // namespace plat::audio
