#pragma once
// Stage 2 of an index run for one row: the song's length and tags, and the tag words that the
// row's keywords do not hold yet.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/index/songfileprobe.h"

namespace zel {

// The working copy of one row.
struct IndexRow {
  int64_t id = 0;
  std::u16string path, kwFile, kwPath, kwXtra, artist, title;
  int32_t track = 0;
  int32_t fileType = 0;
  int32_t length = 0;  // whole seconds; 0 = the file cannot be read
};

// Tag texts are cut to these many bytes (at a character boundary) before they are used.
constexpr size_t kTagNameBytes = 40;   // artist, title, album
constexpr size_t kTagOtherBytes = 30;  // genre, comment
constexpr size_t kMaxExtraKeywords = 299;

// Reads length and tags of the row's file and fills length, artist, title, track and kwXtra; a
// file that cannot be read leaves the row invalid (length, type and track 0, no names). The tags
// as read go to `tags` when given.
void readRowTags(IndexRow& row, const SongFileProbe& probe, TagRecord* tags = nullptr);

// The row the first stage writes for `path`: names, track and keywords from the path alone,
// length not yet read. With readRowTags after it, it is what the index holds for the file.
IndexRow songRowForPath(std::u16string_view path, const SongFileProbe& probe);

// Adds the words of `utf8` (folded as the index folds) that occur nowhere in the row's keywords.
void AddExtraKeywords(IndexRow& row, std::string_view utf8);

// `s` cut to at most `bytes` bytes without splitting a UTF-8 sequence, trailing bytes of 0x20 and
// below removed.
std::string_view trimTagText(std::string_view s, size_t bytes);

}  // namespace zel
