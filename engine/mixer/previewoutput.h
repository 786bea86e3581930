#pragma once
// The preview (headphone) device: opened when a line is cued, closed again when idle, and kept
// fed although its clock differs from the primary device's.
//
// The mixer thread drives it once per block and never opens or closes a device itself: opening
// talks to the sound system (locks, allocations), so a helper thread does it and hands the open
// device over through an atomic pointer, and takes closed devices back the same way. The helper is
// woken through a POSIX semaphore, which posts without a lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore.h>
#include <string>
#include <thread>

#include "platform/audio/outputdevice.h"

namespace zel {

// Blocks the device stays open after the last block that needed it (with PreviewDeviceAutoOff),
// and the countdown a block that needs it starts from.
constexpr int32_t kPreviewKeep = 250;
// Without auto-off, a block that does not need the preview still keeps it open.
constexpr int32_t kPreviewKeepIdle = 10;
// Failure counts: +4 per failed write, -1 per good one; above the limit the device is given up.
constexpr int32_t kWriteFailureCost = 4;
constexpr int32_t kWriteFailureLimit = 64;
// Blocks written without the drift checks after the preview ran ahead or lagged.
constexpr int32_t kForcedAfterAhead = 4;
constexpr int32_t kForcedAfterLag = 8;

class PreviewOutput {
 public:
  PreviewOutput() = default;
  ~PreviewOutput();
  PreviewOutput(const PreviewOutput&) = delete;
  PreviewOutput& operator=(const PreviewOutput&) = delete;

  // At the mixer thread's start: the device to open when needed (none for nullopt) and its format.
  // Starts the helper thread. False when the helper or the block memory could not be had: the
  // mixer then runs without a preview device.
  bool configure(const std::optional<std::string>& device, const plat::audio::Format& format);
  // At the mixer thread's end: stops and closes the device and ends the helper.
  void shutdown();

  // A preview device is configured and has not been given up.
  bool haveDevice() const { return haveDevice_; }
  // The device is open and takes this block's preview.
  bool active() const { return dev_ != nullptr; }
  // The countdown the next block starts from (auto-off).
  int32_t countdown() const { return countdown_; }
  // Where the mixer puts this block's preview frames (format.maxBlockFrames frames).
  int16_t* stage() { return stage_.get(); }

  // Once per block after the primary block `primaryBlock` was written: gives up a failing device,
  // opens and closes on demand, counts down and writes this block, dropping or doubling a block
  // when the preview clock lags or runs ahead of the primary's.
  void endBlock(int32_t keep, bool autoOff, int32_t frames, plat::audio::OutputDevice& primary,
                int32_t primaryBlock);

  // Any thread.
  uint64_t blocksWritten() const { return blocksWritten_.load(std::memory_order_relaxed); }
  bool isOpen() const { return open_.load(std::memory_order_relaxed); }

 private:
  enum OpenPhase : int32_t { kIdle = 0, kAsked = 1, kOpened = 2, kFailed = 3 };
  void adopt(int32_t frames);
  void retire();
  bool writeBlock(int32_t frames, bool fromStage);
  void countWrite(bool ok);
  void wake();
  void helperLoop();

  std::string name_;
  plat::audio::Format format_;
  bool haveDevice_ = false;
  std::unique_ptr<int16_t[]> stage_;

  // Mixer thread.
  plat::audio::OutputDevice* dev_ = nullptr;
  int32_t current_ = 0;   // the block the next write goes to
  int32_t forced_ = 0;    // writes left without the drift checks
  int32_t failures_ = 0;
  int32_t countdown_ = 0;

  // Hand-over with the helper thread.
  std::atomic<int32_t> phase_{kIdle};
  std::atomic<plat::audio::OutputDevice*> ready_{nullptr};    // opened, for the mixer to take
  std::atomic<plat::audio::OutputDevice*> retired_{nullptr};  // for the helper to close
  std::atomic<bool> stop_{false};
  sem_t wake_{};
  bool wakeReady_ = false;
  std::thread helper_;

  std::atomic<uint64_t> blocksWritten_{0};
  std::atomic<bool> open_{false};
};

}  // namespace zel
