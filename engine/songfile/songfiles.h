#pragma once
// The table of songs loaded for the player lines. A song opened on a line is read into memory
// once and kept for as long as the line holds it: the MP3 audio without its leading tag blocks,
// the CD+G graphics that belong to it, a copy of those tag blocks and the parsed tags. A song is
// a loose .mp3 (with a .cdg of the same name beside it, any letter case) or a karaoke archive
// (".zip", ".7z", ".kz") holding an MP3 and a CD+G member.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/songfile/id3tag.h"
#include "engine/zel_types.h"

namespace zel {

constexpr int32_t kSongFileSlots = 64;  // slot 0 is never used: numbers 1..63, 0 = none
constexpr uint32_t kMaxSongFileBytes = 1u << 30;  // a loose .mp3 or .cdg read into memory

struct SongFileSlot {
  int32_t audioFd = -1;   // the .mp3, or the archive, open in the shared file table
  int32_t cdgFd = -1;     // a loose .cdg beside the .mp3, else -1
  int32_t owner = -1;     // the line that loaded the slot; -1 when free
  std::u16string songPath;   // the path given to the loader; empty = free
  std::u16string audioName;  // the .mp3's path, or the MP3 member's name
  std::u16string cdgName;    // the .cdg's path, or the CD+G member's name; empty without CD+G
  std::vector<uint8_t> tagBlocks;  // all tag blocks that stood at the start of the MP3 data
  std::vector<uint8_t> audioData;  // MP3 data without them
  std::vector<uint8_t> cdgData;
  uint32_t firstTagSize = 0;   // the first leading tag block, header included
  uint32_t audioSize = 0;
  uint32_t cdgSize = 0;        // 24 bytes per CD+G packet
  uint32_t tagBlocksSize = 0;
  const uint8_t* id3v1Tail = nullptr;  // the 128-byte ID3v1 tail inside audioData, or null
  std::unique_ptr<TagRecord> tags;     // owns coverBitmap and newCoverData (malloc'd)
  Id3Picture cover;  // the picture of the first tag block, from which coverBitmap is made
  // Covers a save replaced: the program's copies of the tags may still point at them, so they
  // go only with the slot.
  std::vector<ZelImage*> replacedCovers;
  // Archive members that decoded but failed their CRC-32: the song plays as it decoded, but
  // nothing is written back into its archive.
  std::vector<std::u16string> damaged;
};

// Loads the song at `path` into a free slot for line `owner`: 1..63, or 0 on failure (nothing
// is then left open or held), with the reason in `why` (when given) in words for the host.
// `tagsOut` (optional) receives a copy of the song's tags; it shares the cover bitmap with the
// slot, which keeps ownership. An archive member with a wrong CRC-32 still loads, with one
// error notice naming the file and the member.
int32_t loadSongFile(std::u16string_view path, TagRecord* tagsOut, int32_t owner,
                     std::string* why = nullptr);

// The slot's MP3 data: 0 with pointer and size; 0 without touching them for n outside 1..63;
// -1 when the slot holds no audio. The pointer stays valid until the slot is freed.
int32_t getSongFileAudio(int32_t n, const uint8_t** data, uint32_t* size);
// The same for the CD+G bytes (cdgSize / 24 packets).
int32_t getSongFileCdg(int32_t n, const uint8_t** data, uint32_t* size);
// Releases slot n for `owner`: 0 when done or n is outside 1..63; -1 when the slot is free or
// belongs to another line.
int32_t freeSongFileSlot(int32_t n, int32_t owner);

// A filled slot as it stands (null for a free slot or n outside 1..63); valid until freed.
const SongFileSlot* songFileSlot(int32_t n);

// Runs `change` on filled slot n under the table's lock (the tag writer's commit after a save);
// false for a free slot or n outside 1..63. The audio buffer must stay as it is: a player may be
// reading it.
bool updateSongFileSlot(int32_t n, const std::function<void(SongFileSlot&)>& change);

}  // namespace zel
