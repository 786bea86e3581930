// Sound device listing export.
#include "engine/mixer/audiodevicelist.h"
#include "engine/zel_devices.h"
#include "platform/core/text.h"

// Meant to be called with indexes counting up from 0, which takes a fresh list; -1 marks the end
// as well as unusable arguments or an exception.
ZEL_API int32_t zelGetWaveOutInfo(int32_t index, char16_t* name, int32_t nameSize, char16_t* id,
                                  int32_t idSize) {
  // A field counts only with both a pointer and a positive size.
  bool wantName = name && nameSize > 0, wantId = id && idSize > 0;
  if (!wantName && !wantId) return -1;
  try {
    auto d = zel::AudioDeviceList::instance().at(index);
    if (!d) return -1;
    if (wantName) plat::copyToField(name, static_cast<size_t>(nameSize), plat::utf8ToUtf16(d->name));
    if (wantId) plat::copyToField(id, static_cast<size_t>(idSize), plat::utf8ToUtf16(d->name));
    return 0;
  } catch (...) {
    return -1;
  }
}
