#pragma once
// The "wav:PATH" device writes every block it is given to a 16-bit stereo WAV file and counts it
// played at once, so a mixer feeding it runs as fast as it can: renders, tests and headless runs.
// The file is written beside its final name and renamed into place when the device closes, so an
// interrupted run never leaves a half-written file under that name.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/outputdevice.h"

namespace plat::audio {

class WavDevice : public OutputDevice {
 public:
  ~WavDevice() override;
  // `path` must be absolute.
  static OpenResult open(std::string_view path, const Format& format);

 private:
  WavDevice(std::string name, const Format& format, std::string path, std::string tempPath, int fd);
  int32_t afterQueued() override;
  bool writeHeader();

  std::string path_, tempPath_;
  int fd_ = -1;
  uint64_t dataBytes_ = 0;
};

}  // namespace plat::audio
