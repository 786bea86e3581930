#pragma once
// The output devices by the names the options keep ("Audio Device Pri" and "Audio Device Sec"),
// and how a stored name becomes the device to open.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::audio {

struct DeviceInfo {
  std::string name;     // what the options store and openDevice() takes: "<host API>: <device>"
  std::string deviceName;  // the device's own name within its host API
  std::string hostApi;
  bool isDefault = false;  // the system's default output device
  int index = 0;           // position in the list
};

// The sound system's output devices, freshly enumerated (a device plugged in since the last call
// shows up unless a device is open at the moment). Empty on a machine without sound: not an
// error. The devices of our own ("null", "wav:PATH") are not listed.
std::vector<DeviceInfo> listOutputDevices();

// The stored preview name that means "no preview device"; it never names a real device.
inline constexpr std::string_view kNoPreviewDevice = "none";

enum class DeviceRole { Primary, Preview };

struct DeviceChoice {
  std::string name;       // for openDevice(); "" is the system's default output device
  int index = -1;         // position in listOutputDevices(), -1 for the default or our own
  bool fellBack = false;  // the stored name was not found: the default device stands in
};

// A stored name is looked up exactly, then ignoring ASCII case; our own devices ("null",
// "null:NAME", "wav:PATH") are taken as they are; an empty or unknown name gives the default
// device. A preview of kNoPreviewDevice gives nullopt (and so does nothing else).
std::optional<DeviceChoice> chooseDevice(std::string_view stored, DeviceRole role,
                                         const std::vector<DeviceInfo>& devices);
std::optional<DeviceChoice> chooseDevice(std::string_view stored, DeviceRole role);

}  // namespace plat::audio
