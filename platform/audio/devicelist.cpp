/*
 * Turns a stored device name into the device to open, looking it up in a list that is passed in
 * or, in the shorter overload, enumerated on the spot.
 */
#include "platform/audio/devicelist.h"

#include "platform/audio/portaudiodevice.h"

namespace plat::audio {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::vector<DeviceInfo> listOutputDevices() { return listPortAudioDevices(); }

std::optional<DeviceChoice> chooseDevice(std::string_view stored, DeviceRole role,
                                         const std::vector<DeviceInfo>& devices) {
  if (stored == kNoPreviewDevice) {
    if (role == DeviceRole::Preview) return std::nullopt;
    return DeviceChoice{"", -1, true};  // the main output always plays somewhere
  }
  DeviceChoice c;
  if (stored == "null" || stored.starts_with("null:") || stored.starts_with("wav:") || stored.starts_with("wavlive:")) {
    c.name = std::string(stored);
    return c;
  }
  for (const DeviceInfo& d : devices)
    if (d.name == stored) return DeviceChoice{d.name, d.index, false};
  // A separate pass, so an exact match late in the list beats an earlier one that differs in case.
  // The choice carries the list's spelling, not the stored one.
  for (const DeviceInfo& d : devices)
    if (iequals(d.name, stored)) return DeviceChoice{d.name, d.index, false};
  // An empty name asked for the default, so only a name that was not found counts as a fallback.
  c.fellBack = !stored.empty();
  return c;
}

std::optional<DeviceChoice> chooseDevice(std::string_view stored, DeviceRole role) {
  // These names are settled before any lookup, so enumeration is skipped. Keep the tests in step
  // with the overload above: a real name let through here would meet an empty list.
  if (stored == kNoPreviewDevice || stored.empty() || stored == "null" ||
      stored.starts_with("null:") || stored.starts_with("wav:") || stored.starts_with("wavlive:"))
    return chooseDevice(stored, role, {});
  return chooseDevice(stored, role, listOutputDevices());
}

}  // namespace plat::audio
