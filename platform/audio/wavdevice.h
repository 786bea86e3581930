#pragma once
// The "wav:PATH" device writes every block it is given to a 16-bit stereo WAV file and counts it
// played at once, so a mixer feeding it runs as fast as it can: renders, tests and headless runs.
// "wavlive:PATH" writes the same file at the pace of a sound card, for lines fed by the media
// player, which decodes at real time (a faster consumer would overtake it and record gaps).
// The file is written beside its final name and renamed into place when the device closes, so an
// interrupted run never leaves a half-written file under that name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/outputdevice.h"

namespace plat::audio {

class WavDevice : public OutputDevice {
 public:
  ~WavDevice() override;
  // `path` must be absolute.
  static OpenResult open(std::string_view path, const Format& format, bool atRealTime = false);

 private:
  WavDevice(std::string name, const Format& format, std::string path, std::string tempPath, int fd);
  int32_t afterQueued() override;
  void catchUp() override;
  void waitDone(int i, std::chrono::milliseconds limit) override;
  void pausePlayer() override;
  bool writeFrames(const int16_t* samples, int64_t frames);
  bool writeHeader();

  bool realTime_ = false;
  int64_t startNs_ = -1;  // the clock starts with the first block
  int64_t consumed_ = 0;  // frames of device time gone
  std::vector<int16_t> scratch_;

  std::string path_, tempPath_;
  int fd_ = -1;
  uint64_t dataBytes_ = 0;
};

}  // namespace plat::audio
