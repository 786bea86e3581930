// Message boxes, window services and utilities exports.
#include <atomic>
#include <cstring>

#include "engine/core/errorreport.h"
#include "engine/core/fileops.h"
#include "engine/core/instancechannel.h"
#include "engine/core/messagebox.h"
#include "engine/core/screenlock.h"
#include "engine/core/textutils.h"
#include "engine/core/uiservices.h"
#include "engine/core/windowservices.h"
#include "engine/zel_ui.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace {
constexpr size_t kMaxText = 1 << 20;
constexpr size_t kMaxPath = 4096;
// Paths arrive as UTF-16 and the file functions take UTF-8. At most kMaxPath units are read, so a
// longer path would be cut.
std::string path8(const char16_t* p) { return plat::utf16ToUtf8(plat::u16view(p, kMaxPath)); }
std::atomic<ZelWindow> g_startupWindow{0};
}  // namespace

ZEL_API int32_t zelSetUiServices(const ZelUiServices* services) {
  zel::setUiServices(services);
  return 0;
}

ZEL_API int32_t zelMessage(ZelWindow owner, const char* text, const char* title, int32_t warning,
                           const char* kind, const char* key, int32_t question, const char* footer,
                           int32_t buttons) {
  try {
    return zel::zelMessageBox(
        zel::messageArgsOf(owner, text, title, warning, kind, key, question, footer, buttons));
  } catch (...) {
    return 0;
  }
}

// The colour travels as unsigned inside the engine and signed across the export; the casts keep
// its 32 bits. After an exception the caller gets its initial colour back, as if nothing had been
// chosen.
ZEL_API int32_t zelGetColor(ZelWindow owner, int32_t initial) {
  try {
    return static_cast<int32_t>(zel::getColor(owner, static_cast<uint32_t>(initial)));
  } catch (...) {
    return initial;
  }
}

ZEL_API int32_t zelActivatePrevInst(void) {
  try {
    zel::InstanceChannel::global().activateOther();
  } catch (...) {
  }
  return 0;
}

ZEL_API int32_t zelClaimInstance(void) {
  try {
    // The callback outlives this call, so it captures nothing and looks up the queue and the
    // program's function afresh each time. Without a UI queue the request is dropped.
    auto c = zel::InstanceChannel::global().claim([] {
      // Runs on the channel's thread: the program's function runs on its UI thread only.
      if (auto q = plat::uiQueue()) {
        q->enqueue([] {
          if (auto f = zel::uiServices().bringToFront) f();
        });
      }
    });
    switch (c) {
      case zel::InstanceChannel::Claim::First: return 1;
      case zel::InstanceChannel::Claim::AnotherRuns: return 0;
      case zel::InstanceChannel::Claim::Failed: return -1;
    }
    // Reached only if the claim holds a value outside the three cases, and counted as a failure.
    return -1;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t LockItUp(void) {
  try {
    return zel::lockItUp();
  } catch (...) {
    return 0;
  }
}

// With a null `out` this returns the encoded length without the terminator, so a result of 10
// needs a capacity of 11. Text that does not fit is not cut: `out` becomes empty and the result is
// -1. Null or empty text gives 0 and an empty `out`.
ZEL_API int32_t zelURLEncode(const char16_t* text, char16_t* out, int32_t outCapacity) {
  try {
    if (!text || !*text) {
      if (out && outCapacity > 0) out[0] = 0;
      return 0;
    }
    std::u16string e = zel::urlEncode(plat::u16view(text, kMaxText));
    if (!out) return static_cast<int32_t>(e.size());
    if (outCapacity <= 0) return -1;
    if (e.size() + 1 > static_cast<size_t>(outCapacity)) {
      out[0] = 0;
      return -1;
    }
    std::memcpy(out, e.data(), e.size() * sizeof(char16_t));
    out[e.size()] = 0;
    return static_cast<int32_t>(e.size());
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelHEXtoWCS(const char16_t* hex, char16_t* out) {
  if (!out) return 0;
  try {
    // Two hex digits make one byte, so the input is read a little past the digits that
    // kHexMaxBytes needs.
    std::u16string t = zel::hexToWide(plat::u16view(hex, 2 * zel::kHexMaxBytes + 2));
    // There is no capacity argument: the caller's buffer must have room for kHexOutChars units.
    plat::copyToField(out, zel::kHexOutChars, t);
    return static_cast<int32_t>(t.size());
  } catch (...) {
    out[0] = 0;
    return 0;
  }
}

// A null pointer or a count of 0 or less gives 0 before the cast to size_t, which would turn -1
// into a huge length.
ZEL_API int32_t zelIsWideChar(const void* bytes, int32_t count) {
  if (!bytes || count <= 0) return 0;
  return zel::isWideChar(static_cast<const uint8_t*>(bytes), static_cast<size_t>(count)) ? 1 : 0;
}

ZEL_API int32_t zelIsMouseOverMe(ZelWindow window) {
  try {
    return zel::isMouseOverWindow(window) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Returns 0 when the file was moved and -1 otherwise, null paths included. zelDeleteFile follows
// the same convention, and there a file that was already absent counts as success.
ZEL_API int32_t zelMoveFile(const char16_t* from, const char16_t* to) {
  if (!from || !to) return -1;
  try {
    return zel::moveFileReplacing(path8(from), path8(to)) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelDeleteFile(const char16_t* path) {
  if (!path) return -1;
  try {
    return zel::deleteFile(path8(path)) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetStartupWndProc(ZelWindow window) {
  g_startupWindow.store(window);
  return 0;
}

ZEL_API int32_t zelLogInfo(const char*) { return 0; }
