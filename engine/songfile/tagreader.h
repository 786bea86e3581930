#pragma once
// A song's tags and length read straight from its file, without loading it: an .mp3, or the
// first .mp3 inside a karaoke archive. The tag blocks, the audio up to its first frame (mostly
// 8 KiB; at most the search window the loader uses too) and an ID3v1 tail are read; when the first
// frame states no length the size bears out, a few windows through a constant-rate song (all of
// it in a compressed archive member) or all of another.
#include <cstdint>
#include <string_view>

#include "engine/songfile/bytesource.h"
#include "engine/zel_types.h"

namespace zel {

// Length in seconds from the song's first MPEG frame (0 when none was found or the file cannot
// be read). `path` must end ".mp3", ".zip", ".7z" or ".kz" (any case). When `record` is given
// it is filled from the first ID3v2 tag block (pictures skipped), else from an ID3v1 tail (of a
// loose file, or of a stored or Deflate64 member); without either it is left as it was. A genre
// given only by its number gets the genre list's name. With `honourZipOption`, an archive's tags are not parsed while the options say not to
// index ID3 tags in zip files (the length is still read).
uint32_t readSongTags(std::u16string_view path, TagRecord* record, bool honourZipOption);

// The same over bytes at hand: `source` holds an .mp3, or an archive when `archive`.
uint32_t readSongTagsFrom(ByteSource& source, bool archive, TagRecord* record, bool parseTags);

// The title shown for a song in the queue and the saved singers' lists: the tag's display
// title, else "artist - title" (artist cut to 59 characters, all within 79), or for an .mp4 the
// title its box holds. Writes at most 80 units with the NUL into `out`; returns the units
// produced, 0 when none.
int32_t songDisplayTitle(std::u16string_view path, char16_t* out);

}  // namespace zel
