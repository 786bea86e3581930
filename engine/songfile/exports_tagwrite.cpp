// Tag, cover and MP4 title writing exports.
#include "engine/songfile/coverart.h"
#include "engine/songfile/mp4title.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/songsave.h"
#include "engine/zel_tagwrite.h"
#include "platform/core/text.h"

namespace {

// Longest path, in UTF-16 units, that the title and tool calls hand to u16view; the cover picture
// path gets the larger bound below.
constexpr size_t kPathUnits = 260;
constexpr size_t kAnyPath = 32768;
constexpr int32_t kToolOwner = 1001;  // not a line number: the developer tool's own loads

}  // namespace

// An exception is caught here and becomes 0, so none crosses the exported boundary and a throw
// looks the same to the caller as a refused save.
ZEL_API int32_t zelZipSave(int32_t slot, int32_t dropExtraTags, const TagRecord* edited) {
  if (!edited) return 0;
  try {
    return zel::saveSongFile(slot, dropExtraTags != 0, *edited) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The byte count is stored only after the check returns, so after an exception the caller's value
// is unchanged.
ZEL_API int32_t zelCheckExtraTags(int32_t slot, int32_t* bytes) {
  if (!bytes) return 0;
  try {
    uint32_t n = 0;
    int32_t count = zel::checkExtraTags(slot, &n);
    *bytes = int32_t(n);
    return count;
  } catch (...) {
    return 0;
  }
}

ZEL_API ZelImage* zelAddCoverArt(int32_t slot, const char16_t* picturePath) {
  if (!picturePath) return nullptr;
  try {
    return zel::addCoverArt(slot, plat::u16view(picturePath, kAnyPath));
  } catch (...) {
    return nullptr;
  }
}

ZEL_API int32_t zelRemoveCoverArt(int32_t slot) {
  try {
    return zel::removeCoverArt(slot) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

ZEL_API ZelImage* zelGetSongCover(int32_t slot) {
  try {
    return zel::songCover(slot);
  } catch (...) {
    return nullptr;
  }
}

// The size test guarantees room for one char, which the handler needs to leave an empty title
// after an exception.
ZEL_API void zelReadMP4Title(const char16_t* path, char* out, int32_t outSize) {
  if (!path || !out || outSize <= 0) return;
  try {
    zel::readMp4Title(plat::u16view(path, kPathUnits), out, outSize);
  } catch (...) {
    out[0] = 0;
  }
}

ZEL_API int32_t zelWriteMP4Title(const char16_t* path, const char* title) {
  if (!path) return -1;
  try {
    return zel::writeMp4Title(plat::u16view(path, kPathUnits), title);
  } catch (...) {
    return 0;
  }
}

// Loads under the tool's owner number, the same one zelToolFreeSong passes when it frees a slot.
ZEL_API int32_t zelToolLoadSong(const char16_t* path, TagRecord* tags) {
  if (!path) return 0;
  try {
    return zel::loadSongFile(plat::u16view(path, kPathUnits), tags, kToolOwner);
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelToolFreeSong(int32_t slot) {
  try {
    return zel::freeSongFileSlot(slot, kToolOwner);
  } catch (...) {
    // An exception gives -1 here, where the load gives 0.
    return -1;
  }
}
