#pragma once
// Saving the tags the tag editor changed back into the song a slot holds: a loose .mp3, or the
// MP3 member of a karaoke archive (".zip", ".7z", ".kz"). The new file is written beside the old
// one and takes its place whole, so an interrupted save leaves the song as it was; an archive
// keeps all its other members byte for byte. The slot's audio buffer is never touched (a line
// may be playing it): the slot's tag blocks and tags follow the file after a save.
#include <cstdint>

#include "engine/zel_types.h"

namespace zel {

// Writes slot n's song with the fields of `edited` (texts, year, track, total, genre number)
// and its cover choice (see zel_tagwrite.h); with `dropExtraTags` the tag blocks stacked behind
// the first go. True when the file was written.
bool saveSongFile(int32_t n, bool dropExtraTags, const TagRecord& edited);

// The tag blocks behind the first at the start of slot n's song, with their bytes in all; 0
// for a bad or free slot.
int32_t checkExtraTags(int32_t n, uint32_t* bytes);

}  // namespace zel
