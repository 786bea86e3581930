// Settings store and options exports.
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/zel_core.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

using zel::SettingsStore;

namespace {
// Section and key names are read up to this many UTF-16 units, which bounds the scan of a string
// that lacks its terminator.
constexpr size_t kMaxName = 1024;
std::u16string_view name(const char16_t* s) { return plat::u16view(s, kMaxName); }
}  // namespace

ZEL_API int32_t zelGetReg(const char16_t* section, const char16_t* key, void* buffer,
                          int32_t size) {
  // A null buffer is accepted only with a size of 0 or less; what such a call returns is up to the
  // store's getReg.
  if (!section || !key || (size > 0 && !buffer)) return -1;
  try {
    return SettingsStore::global().getReg(name(section), name(key), buffer, size);
  } catch (...) {
    return -1;
  }
}

// Only the two names are checked here. Null data and the length go to the store as they are, so
// their meaning is decided in setReg.
ZEL_API int32_t zelSetReg(const char16_t* section, const char16_t* key, const void* data,
                          int32_t length) {
  if (!section || !key) return -1;
  try {
    return SettingsStore::global().setReg(name(section), name(key), data, length);
  } catch (...) {
    return -1;
  }
}

// The default is returned for a null name and for an exception, so the caller cannot tell these
// from a stored value equal to the default.
ZEL_API int32_t zelGetRegInt(const char* n, int32_t defaultValue) {
  if (!n) return defaultValue;
  try {
    return SettingsStore::global().getRegInt(n, defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

// Here 0 is the failure result, for a null name as for an exception, unlike zelSetReg, which
// reports -1.
ZEL_API int32_t zelSetRegInt(const char* n, int32_t value) {
  if (!n) return 0;
  try {
    return SettingsStore::global().setRegInt(n, value);
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelDelReg(const char16_t* section, const char16_t* key) {
  if (!section || !key) return -1;
  try {
    return SettingsStore::global().delReg(name(section), name(key));
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelAreThereQuestions(void) {
  try {
    return SettingsStore::global().areThereQuestions();
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelResetQuestions(void) {
  try {
    // Without a data folder there is nothing to reset: never a success.
    if (SettingsStore::global().dataFolder().empty()) return -1;
    return SettingsStore::global().resetQuestions();
  } catch (...) {
    return 0;
  }
}

// Kept for the program's calls about request submitters: nothing is stored, nobody is banned.
ZEL_API int32_t zelBanRequests(const char*, const char*, int32_t) { return 0; }
// The answer is 0 whatever the arguments, in step with zelBanRequests, which stores nothing.
ZEL_API int32_t zelIsBanned(const char*, const char*, int32_t, int32_t, int32_t) { return 0; }

// Returns 1 only for a folder; a null path, another kind of file and an exception all give 0. The
// path is converted to UTF-8 first, from at most 4096 units.
ZEL_API int32_t fileIsDirectory(const char16_t* path) {
  if (!path) return 0;
  try {
    return plat::isDirectory(plat::utf16ToUtf8(plat::u16view(path, 4096))) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelLoadOptions(EngineOptions* out, ZelWindow window) {
  try {
    return zel::loadOptions(out, window);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSaveOptions(const EngineOptions* in) {
  try {
    return zel::saveOptions(in);
  } catch (...) {
    return -1;
  }
}
