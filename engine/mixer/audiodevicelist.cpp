/*
 * Hands out output devices by index from a cached list, which index 0 or the first call refreshes;
 * one mutex covers refresh and lookup together.
 */
#include "engine/mixer/audiodevicelist.h"

namespace zel {

AudioDeviceList& AudioDeviceList::instance() {
  static AudioDeviceList* l = new AudioDeviceList;
  return *l;
}

std::optional<plat::audio::DeviceInfo> AudioDeviceList::at(int index) {
  std::lock_guard<std::mutex> lk(m_);
  if (index == 0 || !listed_) {
    devices_ = plat::audio::listOutputDevices();
    listed_ = true;
  }
  if (index < 0 || index >= static_cast<int>(devices_.size())) return std::nullopt;
  return devices_[static_cast<size_t>(index)];
}

}  // namespace zel
