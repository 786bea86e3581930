// Song file exports: file types, archives, and song information for the developer tool.
#include <cstring>
#include <vector>

#include "engine/songfile/filetypes.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/zipreader.h"
#include "engine/zel_songfile.h"
#include "platform/core/text.h"

namespace {

// Turns raw UTF-16 pointers from the caller into length-limited views, passes them to the zel song
// file functions and reduces the outcome to an integer. Each export checks its pointers first and
// catches every exception, returning a fixed number instead, so nothing is thrown across the
// library boundary. The meaning of 0 differs between the exports, so read each one's codes
// separately.
constexpr size_t kPathUnits = 260;
constexpr size_t kAnyPath = 32768;
constexpr int32_t kToolOwner = 1000;  // not a line number: the developer tool's own loads

}  // namespace

ZEL_API int32_t zelWhatIsIt(char16_t* path) {
  if (!path) return 0;
  try {
    size_t n = plat::u16nlen(path, kPathUnits + 1);
    std::u16string p(path, n);
    int32_t type = zel::whatIsIt(p);
    // The path is written back in place only if its length is unchanged, so the copy stays within
    // the units already read and needs no new terminator.
    if (type == zel::kFileMp3Cdg && p.size() == n) std::memcpy(path, p.data(), n * sizeof(char16_t));
    return type;
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelIsVideoType(char16_t* path) {
  if (!path || !path[0]) return -1;
  try {
    // A leading space marks a request for the pattern list, which overwrites the argument; the
    // buffer must hold the whole list plus a terminator.
    if (path[0] == u' ') {
      std::memcpy(path, zel::kVideoPatterns.data(), zel::kVideoPatterns.size() * sizeof(char16_t));
      path[zel::kVideoPatterns.size()] = 0;
      return 0;
    }
    return zel::isVideoType(plat::u16view(path, kAnyPath));
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelCheckZip(const char16_t* path) {
  if (!path) return 1;
  try {
    size_t n = plat::u16nlen(path, kPathUnits);
    // The count stops at 260, so 259 units is the longest path accepted.
    if (n >= kPathUnits) return -1;
    return zel::checkZip(std::u16string_view(path, n));
  } catch (...) {
    return 1;
  }
}

ZEL_API int32_t zelSongLoadError(const char16_t* path, char* why, int32_t capacity) {
  if (why && capacity > 0) why[0] = 0;
  if (!path) return -1;
  try {
    std::string reason;
    int32_t slot = zel::loadSongFile(plat::u16view(path, kPathUnits + 1), nullptr, kToolOwner, &reason);
    if (slot > 0) {
      // The load is only a test, so its slot is given back under the same owner number.
      zel::freeSongFileSlot(slot, kToolOwner);
      return 0;
    }
    if (reason.empty()) reason = "it cannot be read";
    if (why && capacity > 0) plat::copyToField(why, size_t(capacity), plat::utf8Prefix(reason, size_t(capacity) - 1));
    return -1;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelZipExtract(const char16_t* archive, const char16_t* member, uint8_t* buffer,
                              int32_t size) {
  if (!archive || !member) return -1;
  try {
    std::vector<uint8_t> data;
    zel::ZipError e = zel::extractZipMember(plat::u16view(archive, kPathUnits),
                                            plat::u16view(member, 65536), &data);
    if (e == zel::ZipError::Unreadable) return -1;
    if (e != zel::ZipError::None) return -2;
    // The size is returned even when nothing is copied: a 5000-byte member with a size of 4096
    // leaves the buffer untouched and returns 5000, so callers must compare the two.
    if (buffer && size >= 0 && data.size() <= size_t(size) && !data.empty())
      std::memcpy(buffer, data.data(), data.size());
    return int32_t(data.size());
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelZipExtractError(const char16_t* archive, const char16_t* member, char* why,
                                   int32_t capacity) {
  if (why && capacity > 0) why[0] = 0;
  if (!archive || !member) return -1;
  try {
    std::vector<uint8_t> data;
    std::string reason;
    zel::ZipError e = zel::extractZipMember(plat::u16view(archive, kPathUnits),
                                            plat::u16view(member, 65536), &data, &reason);
    // Success means the member was really extracted; the bytes are then dropped.
    if (e == zel::ZipError::None) return 0;
    if (why && capacity > 0)
      plat::copyToField(why, size_t(capacity), plat::utf8Prefix(reason, size_t(capacity) - 1));
    return -1;
  } catch (...) {
    return -1;
  }
}
