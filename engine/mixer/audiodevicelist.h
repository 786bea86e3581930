#pragma once
// The system's output devices as the program last listed them: a fresh look at index 0, and the
// same list for the indexes after it, so one pass over the list sees one consistent set.
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/devicelist.h"

namespace zel {

class AudioDeviceList {
 public:
  static AudioDeviceList& instance();
  std::optional<plat::audio::DeviceInfo> at(int index);

 private:
  std::mutex m_;
  std::vector<plat::audio::DeviceInfo> devices_;
  bool listed_ = false;
};

}  // namespace zel
