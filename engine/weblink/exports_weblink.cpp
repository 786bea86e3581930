// Request service link and upload exports.
#include <cstring>
#include <string>
#include <vector>

#include "engine/weblink/linktempfolder.h"
#include "engine/weblink/linktransport.h"
#include "engine/weblink/requestlink.h"
#include "engine/weblink/uploads.h"
#include "engine/zel_weblink.h"
#include "platform/core/text.h"

using zel::RequestLink;
using zel::RequestUploads;

namespace {
constexpr size_t kMaxPathUnits = 4096;
}  // namespace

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

ZEL_API int32_t zelCreateServerDB(ZelUploadCallback callback, char16_t* text) {
  try {
    return RequestUploads::global().createServerDB(callback, text);
  } catch (...) {
    return -2;
  }
}

ZEL_API int32_t zelSendKarFile(const char16_t* path, char16_t* reply, ZelUploadCallback callback) {
  try {
    if (!path) return RequestUploads::global().sendKarFile(nullptr, reply, callback);
    std::string p = plat::utf16ToUtf8(plat::u16view(path, kMaxPathUnits));
    return RequestUploads::global().sendKarFile(&p, reply, callback);
  } catch (...) {
    return -1;
  }
}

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
    while (!list.empty()) {
      size_t lf = list.find('\n');
      std::string_view e = plat::trim(list.substr(0, lf));
      if (!e.empty()) entries.emplace_back(e);
      list = lf == std::string_view::npos ? std::string_view() : list.substr(lf + 1);
    }
    zel::LinkTransport::setOverrides(caFile ? caFile : "", std::move(entries));
    return 0;
  } catch (...) {
    return -1;
  }
}
