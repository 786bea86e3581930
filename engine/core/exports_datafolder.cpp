// Exports of the data folder as a whole: its writer lock, whether it can be written, and why the
// last store write failed.
#include <algorithm>
#include <cstring>

#include "engine/core/datafolder.h"
#include "engine/core/datafolderlock.h"
#include "engine/core/engine.h"
#include "engine/core/storefailure.h"
#include "engine/zel_core.h"
#include "platform/core/text.h"

using zel::DataFolderLock;

// Returns 0 when the lock is held, -1 when it is in use elsewhere and -2 for another failure, an
// exception included. A negative wait counts as 0.
ZEL_API int32_t zelLockDataFolder(int32_t waitMs) {
  try {
    auto r = DataFolderLock::global().acquireNoted(zel::engine().dataFolder(),
                                                   std::chrono::milliseconds(std::max(waitMs, 0)));
    return r == DataFolderLock::Result::Held ? 0 : r == DataFolderLock::Result::InUse ? -1 : -2;
  } catch (...) {
    return -2;
  }
}

ZEL_API int32_t zelCheckDataFolder(void) {
  try {
    auto why = zel::dataFolderUnwritable(zel::engine().dataFolder());
    if (!why) return 0;
    zel::StoreFailureText(plat::utf8ToUtf16("Zel cannot save anything: " + *why));
    return -1;
  } catch (...) {
    return -1;
  }
}

// Returns the full length of the text in bytes, even when the copy was cut, so a result of `size`
// or more tells the caller to come back with a larger buffer. With size 10, at most 9 bytes and
// the terminator are written.
ZEL_API int32_t zelGetStoreError(char* buffer, int32_t size) {
  try {
    std::string text = zel::lastStoreFailure();
    if (buffer && size > 0) {
      size_t n = plat::utf8PrefixLength(text, static_cast<size_t>(size) - 1);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = 0;
    }
    return static_cast<int32_t>(text.size());
  } catch (...) {
    return 0;
  }
}
