// Request service link and upload exports.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/weblink/linktempfolder.h"
#include "engine/weblink/linktransport.h"
#include "engine/weblink/pollreply.h"
#include "engine/weblink/requestlink.h"
#include "engine/weblink/uploads.h"
#include "engine/zel_weblink.h"
#include "platform/core/text.h"

using zel::RequestLink;
using zel::RequestUploads;

namespace {
constexpr size_t kMaxPathUnits = 4096;
// Text past the first 1,048,576 bytes of a request line is not looked at.
constexpr size_t kMaxRequestLineBytes = 1 << 20;
}  // namespace

// As in the exports below, an exception is turned into a failure code here, because none may cross
// the C interface.
ZEL_API int32_t zelInitCurl(void) {
  try {
    return zel::LinkTransport::initLibrary();
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelStartServer(const char* address) {
  if (!address) return -1;
  try {
    // The scan goes one byte past the limit, so an overlong address still arrives as too long
    // instead of being cut to a length that looks valid.
    return RequestLink::global().start(
        std::string_view(address, strnlen(address, RequestLink::kMaxAddressBytes + 1)));
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelStopServer(int32_t flag) {
  try {
    return RequestLink::global().stop(flag);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSendAction(const char* action) {
  try {
    return RequestLink::global().sendAction(action);
  } catch (...) {
    return -1;
  }
}

// Returns 0 when the line is null or names no picture, -1 when it names one that cannot be
// delivered, otherwise the name's length in UTF-16 units without the terminator.
ZEL_API int32_t zelGuestPictureName(const char* line, char16_t* name, int32_t capacity) {
  if (!line) return 0;
  try {
    const std::string_view l(line, strnlen(line, kMaxRequestLineBytes));
    if (!zel::namesPicture(l)) return 0;
    const std::optional<zel::GuestPicture> pic = zel::guestPictureOf(l);
    // The terminator needs room too: a name of 10 units takes a capacity of 11. On failure the
    // buffer is left as it was.
    if (!pic || !name || capacity <= 0 || pic->fileName.size() + 1 > static_cast<size_t>(capacity)) return -1;
    std::copy(pic->fileName.begin(), pic->fileName.end(), name);
    name[pic->fileName.size()] = 0;
    return static_cast<int32_t>(pic->fileName.size());
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelUpdateNowPlaying(const char16_t* text) {
  try {
    return RequestLink::global().updateNowPlaying(text);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSendReply(ZelWindow richEdit, const char* submitter) {
  try {
    return RequestLink::global().sendReply(richEdit, submitter);
  } catch (...) {
    return -1;
  }
}

// An exception gives -2 here, unlike the -1 of the other exports.
ZEL_API int32_t zelCreateServerDB(ZelUploadCallback callback, char16_t* text) {
  try {
    return RequestUploads::global().createServerDB(callback, text);
  } catch (...) {
    return -2;
  }
}

ZEL_API int32_t zelSendKarFile(const char16_t* path, char16_t* reply, ZelUploadCallback callback) {
  try {
    // A null path is passed on as null, so it stays distinct from an empty one.
    if (!path) return RequestUploads::global().sendKarFile(nullptr, reply, callback);
    std::string p = plat::utf16ToUtf8(plat::u16view(path, kMaxPathUnits));
    return RequestUploads::global().sendKarFile(&p, reply, callback);
  } catch (...) {
    return -1;
  }
}

// Also 0 when no temporary folder was ever made.
ZEL_API int32_t zelDeleteTempFiles(void) {
  try {
    return zel::LinkTempFolder::global().deleteUploadFolders();
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetLinkTransport(const char* caFile, const char* resolve) {
  try {
    std::vector<std::string> entries;
    std::string_view list = resolve ? std::string_view(resolve) : std::string_view();
    // Takes one entry per line, trimmed, and skips blank ones: "a\n\n b" gives "a" and "b".
    // Without a further line feed, find returns npos, so substr takes the whole rest and the loop
    // ends.
    while (!list.empty()) {
      size_t lf = list.find('\n');
      std::string_view e = plat::trim(list.substr(0, lf));
      if (!e.empty()) entries.emplace_back(e);
      list = lf == std::string_view::npos ? std::string_view() : list.substr(lf + 1);
    }
    // Null arguments become an empty string and an empty list.
    zel::LinkTransport::setOverrides(caFile ? caFile : "", std::move(entries));
    return 0;
  } catch (...) {
    return -1;
  }
}
