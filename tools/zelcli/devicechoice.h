/*
 * Switches two stored sound device settings for the lifetime of one object: the first to the given
 * device, the second to "none". The constructor reads the old values before it overwrites them,
 * and the destructor puts them back. Copying is deleted, so a second object cannot restore them
 * again.
 */
#pragma once
// The sound devices a command plays through, and the user's own choice put back afterwards.
#include <optional>
#include <string>

#include "engine/zel.h"
#include "platform/core/text.h"

namespace zelcli {

class DeviceChoice {
 public:
  explicit DeviceChoice(const std::string& primary)
      : pri_(stored(u"Audio Device Pri")), sec_(stored(u"Audio Device Sec")) {
    store(u"Audio Device Pri", plat::utf8ToUtf16(primary));
    store(u"Audio Device Sec", u"none");
  }
  ~DeviceChoice() {
    restore(u"Audio Device Pri", pri_);
    restore(u"Audio Device Sec", sec_);
  }
  DeviceChoice(const DeviceChoice&) = delete;
  DeviceChoice& operator=(const DeviceChoice&) = delete;

 private:
  // A negative result becomes nullopt, which keeps "not set" apart from an empty value: restore()
  // then deletes the key.
  static std::optional<std::u16string> stored(const char16_t* key) {
    char16_t buf[1024] = {};
    if (zelGetReg(u"Settings", key, buf, 1024) < 0) return std::nullopt;
    return std::u16string(plat::u16view(buf, 1024));
  }
  static void store(const char16_t* key, const std::u16string& v) {
    zelSetReg(u"Settings", key, v.c_str(), static_cast<int32_t>(v.size()));
  }
  static void restore(const char16_t* key, const std::optional<std::u16string>& v) {
    if (v) store(key, *v);
    else zelDelReg(u"Settings", key);
  }
  std::optional<std::u16string> pri_, sec_;
};

}  // namespace zelcli
