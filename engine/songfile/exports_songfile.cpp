// Song file exports: file types, archives, and song information for the developer tool.
#include <cstring>
#include <vector>

#include "engine/songfile/filetypes.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/songfile/zipreader.h"
#include "engine/zel_songfile.h"
#include "platform/core/text.h"

namespace {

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
    if (type == zel::kFileMp3Cdg && p.size() == n) std::memcpy(path, p.data(), n * sizeof(char16_t));
    return type;
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelIsVideoType(char16_t* path) {
  if (!path || !path[0]) return -1;
  try {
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
    if (n >= kPathUnits) return -1;
    return zel::checkZip(std::u16string_view(path, n));
  } catch (...) {
    return 1;
  }
}

ZEL_API int32_t zelReadSongInfo(const char16_t* path, TagRecord* tags, int32_t* lengthSeconds,
                                int32_t* cdgPackets) {
  if (tags) zel::clearTagRecord(tags);
  if (lengthSeconds) *lengthSeconds = 0;
  if (cdgPackets) *cdgPackets = 0;
  if (!path) return -1;
  try {
    std::u16string_view p = plat::u16view(path, kPathUnits);
    bool any = false;
    int32_t slot = zel::loadSongFile(p, tags, kToolOwner);
    if (slot > 0) {
      any = true;
      uint32_t cdgBytes = 0;
      if (zel::getSongFileCdg(slot, nullptr, &cdgBytes) == 0 && cdgPackets)
        *cdgPackets = int32_t(cdgBytes / 24);
      zel::freeSongFileSlot(slot, kToolOwner);
    } else if (tags) {
      zel::readSongTags(p, tags, false);
    }
    // A tag that names its genre only by number shows the list's name.
    if (tags && !tags->genreText[0])
      if (const char* g = zel::id3GenreName(tags->genreNumber))
        plat::copyToField(tags->genreText, sizeof tags->genreText, g);
    uint32_t seconds = zel::readSongTags(p, nullptr, false);
    if (lengthSeconds) *lengthSeconds = int32_t(seconds);
    return any || seconds > 0 ? 0 : -1;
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
    if (buffer && size >= 0 && data.size() <= size_t(size) && !data.empty())
      std::memcpy(buffer, data.data(), data.size());
    return int32_t(data.size());
  } catch (...) {
    return -1;
  }
}
