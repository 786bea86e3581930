#pragma once
// What the song index needs to know of a song file beyond its name: its file type and its length
// and tags. The song-file code of the engine provides both and registers them here once at start;
// until it has, the indexer refuses to run rather than guess.
#include <cstdint>
#include <optional>

#include "engine/zel_types.h"

namespace zel {

// File-type codes of a path.
enum SongFileType : int32_t {
  kFileTypeNone = 0,       // not recognised, too short or too long a path, or missing
  kFileTypeAudio = 1,      // other audio: flac, wav, wma, aac, ac3
  kFileTypeMp3 = 2,        // MP3 without CD+G
  kFileTypeMp3Cdg = 3,     // MP3 with a CD+G file of the same name beside it
  kFileTypeZip = 4,        // zip, 7z or kz karaoke archive
  kFileTypeVideo = 5,      // video
  kFileTypePls = 256,      // .pls playlist
  kFileTypeList = 512,     // .m3u, .m3u8 or .zel list file
};

struct SongFileProbe {
  // The file-type code of `path` (NUL-terminated, in a writable buffer of 260 units). A ".cdg"
  // path whose ".mp3" exists is rewritten to that ".mp3" and gives 3.
  int32_t (*whatIsIt)(char16_t* path) = nullptr;
  // The song's length in whole seconds, 0 when it is unknown or the file cannot be read. With
  // `tags` given, the tags of an .mp3, .zip, .kz or .7z file are read into it from the file's
  // first ID3v2 block (the record is left as passed when there is none).
  int32_t (*durationFromFname)(const char16_t* path, TagRecord* tags) = nullptr;
};

// Registers the reader (both functions must be set); a probe with a null function clears it.
void setSongFileProbe(const SongFileProbe& probe);
// The registered reader, or nullopt while none is.
std::optional<SongFileProbe> songFileProbe();

}  // namespace zel
