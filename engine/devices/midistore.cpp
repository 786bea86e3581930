/*
 * Stores the button assignments as one text and each preset as a pair of entries, name and data,
 * in the settings store. It holds no state of its own: every call goes straight to the global
 * store, and negative store results become -1, except when loading a preset.
 */
#include "engine/devices/midistore.h"

#include <cstring>
#include <string>

#include "engine/core/settingsstore.h"
#include "platform/core/text.h"

namespace zel::MidiStore {

namespace {

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kButtonsKey = u"Midi Buttons";
constexpr const char16_t* kPresetSection = u"MIDI";

// Preset 3 with "Data" gives the key "Preset 3 Data".
std::u16string presetKey(int32_t preset, const char* what) {
  return plat::utf8ToUtf16("Preset " + std::to_string(preset) + " " + what);
}

}  // namespace

int32_t loadButtons(char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return -1;
  return SettingsStore::global().getReg(kSettings, kButtonsKey, buffer, size) >= 0 ? 0 : -1;
}

int32_t saveButtons(const char16_t* text, int32_t length) {
  if (!text || length < 0) return -1;
  // The copy provides a terminated string for c_str().
  std::u16string t(plat::u16view(text, static_cast<size_t>(length)));
  return SettingsStore::global().setReg(kSettings, kButtonsKey, t.c_str(),
                                        static_cast<int32_t>(t.size())) >= 0
             ? 0
             : -1;
}

int32_t loadPreset(int32_t preset, void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  // The store's result is dropped, so a preset that is absent still returns 0.
  SettingsStore::global().getReg(kPresetSection, presetKey(preset, "Data"), buffer, size);
  return 0;
}

int32_t savePreset(int32_t preset, const char* name, const void* data, int32_t length) {
  // Null data is accepted when the length is 0.
  if (length < 0 || (length > 0 && !data)) return -1;
  SettingsStore& s = SettingsStore::global();
  const char* n = name ? name : "";
  bool ok = s.setReg(kPresetSection, presetKey(preset, "Name"), n,
                     static_cast<int32_t>(std::strlen(n))) >= 0;
  // The store call stands before "&& ok" so that the data is written even if storing the name
  // failed.
  ok = s.setReg(kPresetSection, presetKey(preset, "Data"), data, length) >= 0 && ok;
  return ok ? 0 : -1;
}

}  // namespace zel::MidiStore
