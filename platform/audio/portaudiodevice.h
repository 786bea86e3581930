#pragma once
// Sound cards through PortAudio: every output device of every host API it offers (ALSA, and
// through ALSA PulseAudio or PipeWire; JACK and OSS where they run), named "<host API>: <device>".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/outputdevice.h"

namespace plat::audio {

struct DeviceInfo;

// The output devices in PortAudio's order; empty when there is no sound system or card.
std::vector<DeviceInfo> listPortAudioDevices();

class PortAudioDevice : public OutputDevice {
 public:
  ~PortAudioDevice() override;
  // "" opens the system's default output device.
  static OpenResult open(std::string_view name, const Format& format);

  // Called from PortAudio's audio thread.
  int render(int16_t* out, unsigned long frames);
  void streamFinished();

 private:
  PortAudioDevice(std::string name, const Format& format);
  void catchUp() override;
  void pausePlayer() override;
  void resumePlayer() override;

  void* stream_ = nullptr;
  std::atomic<bool> closing_{false};
  std::atomic<int64_t> lastRenderNs_{0};
  uint64_t lastPlayed_ = 0;       // writer's view of progress, for the stall check
  int64_t lastProgressNs_ = 0;
};

}  // namespace plat::audio
