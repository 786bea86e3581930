#pragma once
// The "null" device plays nothing audible. "null" consumes its blocks at real time on the writer's
// own thread (no sound card, no extra thread); "null:NAME" consumes only when a test advances the
// clock of the control registered as NAME, so that tests of the mixer run in milliseconds and
// two devices can drift against each other exactly as a test wants.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/outputdevice.h"

namespace plat::audio {

class NullDevice;

// What a test holds to drive and watch the device "null:NAME". Any thread may call it.
class NullDeviceControl {
 public:
  explicit NullDeviceControl(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  std::string deviceName() const { return "null:" + name_; }

  // Plays `frames` frames from the open device's queue (silence once it runs dry) and returns the
  // frames taken from blocks; 0 while the device is closed.
  int64_t advanceFrames(int64_t frames);
  // Plays up to `blocks` whole queued blocks (a partly played block is finished first); returns
  // how many finished.
  int advanceBlocks(int blocks);

  // Every write fails (the block stays free), or every open fails with kDeviceBusy.
  void setFailWrites(bool on);
  void setFailOpen(bool on);

  bool isOpen() const;
  int openCount() const;    // opens since registration
  int closeCount() const;
  Format openFormat() const;  // of the open (or last opened) device
  // Of the open device; 0 while closed.
  uint64_t blocksWritten() const;
  uint64_t blocksPlayed() const;
  uint64_t underrunFrames() const;
  // Block i of the open device is queued (not done); false while closed.
  bool queued(int i) const;

  // Keeps every frame played from now on (interleaved stereo), across reopens.
  void setCapture(bool on);
  std::vector<int16_t> captured() const;
  void clearCapture();

 private:
  friend class NullDevice;
  void attach(NullDevice* d, const Format& f);
  void detach(NullDevice* d);

  std::string name_;
  mutable std::mutex m_;
  NullDevice* device_ = nullptr;
  Format format_;
  bool failWrites_ = false;
  bool failOpen_ = false;
  int opens_ = 0, closes_ = 0;
  bool capture_ = false;
  std::vector<int16_t> captured_;
};

// The control for "null:NAME", made on first use; the same NAME gives the same control until it
// is removed. Names may not be empty.
std::shared_ptr<NullDeviceControl> registerNullDevice(const std::string& name);
void unregisterNullDevice(const std::string& name);

class NullDevice : public OutputDevice {
 public:
  ~NullDevice() override;
  static OpenResult open(std::string_view name, const Format& format);

 private:
  friend class NullDeviceControl;
  NullDevice(std::string name, const Format& format, std::shared_ptr<NullDeviceControl> control);
  void catchUp() override;
  void waitDone(int i, std::chrono::milliseconds limit) override;
  int32_t writeError() override;
  void pausePlayer() override;
  void resumePlayer() override;

  std::shared_ptr<NullDeviceControl> control_;  // null for the real-time device
  int64_t startNs_ = 0;
  int64_t consumed_ = 0;                        // frames of device time gone (real time)
  std::atomic<bool> failWrites_{false};
  std::unique_lock<std::mutex> paused_;
};

}  // namespace plat::audio
