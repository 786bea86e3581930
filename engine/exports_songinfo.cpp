// What the developer tool tells of a song: the song index's own reading of it (names, tags and
// length), and the CD+G a player line loads with it. It needs the song files, the media reader
// and the index's name rules at once, so it lives where the areas are wired together.
#include <mutex>

#include "engine/core/enginehooks.h"
#include "engine/index/rowtags.h"
#include "engine/index/songfileprobe.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/songfiles.h"
#include "engine/zel.h"
#include "platform/core/text.h"

namespace {

constexpr size_t kPathUnits = 260;
constexpr int32_t kToolOwner = 1000;  // not a line number: the developer tool's own loads

}  // namespace

ZEL_API int32_t zelReadSongInfo(const char16_t* path, TagRecord* tags, int32_t* lengthSeconds,
                                int32_t* cdgPackets) {
  if (tags) zel::clearTagRecord(tags);
  if (lengthSeconds) *lengthSeconds = 0;
  if (cdgPackets) *cdgPackets = 0;
  if (!path) return -1;
  try {
    // The index's reader reaches the song files through the hooks the engine installs when it
    // starts; the developer tool asks without starting it.
    static std::once_flag wired;
    std::call_once(wired, [] { zel::installEngineHooks(); });
    std::u16string_view p = plat::u16view(path, kPathUnits);
    const zel::SongFileProbe reader{&zelWhatIsIt, &zelGetDurationFromFname};
    zel::IndexRow row = zel::songRowForPath(p, reader);
    TagRecord read;
    zel::clearTagRecord(&read);
    zel::readRowTags(row, reader, &read);
    if (tags) {
      *tags = read;
      plat::copyToField(tags->title, sizeof tags->title, plat::utf16ToUtf8(row.title));
      plat::copyToField(tags->artist, sizeof tags->artist, plat::utf16ToUtf8(row.artist));
    }
    if (lengthSeconds) *lengthSeconds = row.length;
    bool loaded = false;
    std::u16string typed(p);
    int32_t type = zel::whatIsIt(typed);
    if (type == zel::kFileMp3 || type == zel::kFileMp3Cdg || type == zel::kFileArchive) {
      int32_t slot = zel::loadSongFile(typed, nullptr, kToolOwner);
      if (slot > 0) {
        loaded = true;
        uint32_t cdgBytes = 0;
        if (zel::getSongFileCdg(slot, nullptr, &cdgBytes) == 0 && cdgPackets)
          *cdgPackets = int32_t(cdgBytes / 24);
        zel::freeSongFileSlot(slot, kToolOwner);
      }
    }
    return loaded || row.length > 0 ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
