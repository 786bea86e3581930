// The upcoming singers' and the QR code's exports.
#include "engine/core/engine.h"
#include "engine/kscreen/qrcode.h"
#include "engine/kscreen/screenthreads.h"
#include "engine/kscreen/upcomingassets.h"
#include "engine/kscreen/upcomingelements.h"
#include "engine/zel_upcoming.h"
#include "platform/core/text.h"

namespace {

constexpr size_t kMaxPathChars = 32768;

}  // namespace

ZEL_API int32_t zelSetUpcoming(int32_t index, const char16_t* name) {
  try {
    return zel::upcomingSingers().setName(index, name);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetUCChanged(int32_t flag) { return zel::upcomingSingers().setChanged(flag); }

ZEL_API int32_t zelSetUCText(const char16_t* text) {
  try {
    return zel::upcomingSingers().setText(text);
  } catch (...) {
    return 0;
  }
}

// Collects the running screen's mode, layout and video settings and the program folder for the QR
// code, and passes on its answer. An exception counts as 0.
ZEL_API int32_t zelAddQRCode(int32_t mode) {
  try {
    zel::ScreenThreads& t = zel::ScreenThreads::global();
    return zel::qrCode().add(mode, t.screen().mode(), t.ports().layout(), t.ports().videoSettings(),
                             zel::engine().programFolder());
  } catch (...) {
    return 0;
  }
}

// Returns a picture, or null when there is none. `text` then tells two different things: the
// address in UTF-8 with a picture, the reason without one, so the caller has to look at the result
// first.
ZEL_API ZelImage* zelGetQRCode(char* text, int32_t textSize) {
  try {
    std::u16string address;
    std::string why;
    auto pic = zel::qrCode().picture(&address, &why);
    if (text && textSize > 0)
      plat::copyToField(text, static_cast<size_t>(textSize), pic ? plat::utf16ToUtf8(address) : why);
    // The caller receives an image object of its own and has to free it.
    return pic ? new ZelImage(pic->image()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

ZEL_API int32_t zelMakeUpcomingAssets(const char16_t* folder, char* message, int32_t messageSize) {
  try {
    // Set beforehand for a null folder: the && below then skips the call that would fill in a
    // reason.
    std::string why = "no folder";
    const bool ok = folder && zel::writeUpcomingAssets(plat::utf16ToUtf8(plat::u16view(folder, kMaxPathChars)), &why);
    if (message && messageSize > 0) plat::copyToField(message, static_cast<size_t>(messageSize), ok ? "" : why);
    return ok ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
