#pragma once
// Song names and search keywords: the text rules that turn a song file's path into search
// keywords and into disc id, artist, title and track, and a typed query into the same keyword
// form, so that the index and the search always agree. Pure functions on UTF-16 text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

enum class FoldMode { Index, Query };

// The folding reads at most this many characters of its input.
constexpr size_t kFoldMaxInput = 259;

// Lower-case letters, digits, other characters as they come, words separated by single blanks,
// path separators written as the token "/". In query mode a leading double quote (phrase), a
// leading slash (path query), a leading "related:" (output begins ":") and one trailing blank
// (the last word is complete) are kept. Returns the output's length.
size_t FoldKeywords(std::u16string_view in, std::u16string& out, FoldMode mode);

// Whether `word` is one of the blank-separated words of folded `text` (never a part of a
// longer word: "sting" is not in "testing").
bool containsWord(std::u16string_view text, std::u16string_view word);

// Past a leading track number ("07 Song", "01.Song", "(01)Song"), or the text itself.
std::u16string_view StripTrackPrefix(std::u16string_view text);
// Blanks, dashes and double quotes off both ends, then one pair of enclosing brackets,
// parentheses and up to two pairs of apostrophes; a single character left becomes empty.
std::u16string TrimNamePart(std::u16string_view text);
// Empty, one character, or two to four of digits, dots and dashes with at most two digits.
bool IsTrackNumberPart(std::u16string_view text);
// Trims every part and removes those that read as track numbers; a two-digit one is kept in
// `track` (the last one wins). Returns the number of parts left.
size_t RemoveTrackNumberParts(std::vector<std::u16string>& parts, std::u16string* track);
// Reads like a karaoke disc id: 'SC8125-05', 'CB40103', '1234567'.
bool IsDiscId(std::u16string_view text);
// 'Sinatra, Frank' becomes 'Frank Sinatra'; leading blanks are dropped.
std::u16string ReorderArtistName(std::u16string_view text);

// What a song's path says about it.
struct ParsedSong {
  bool parsed = false;  // false: the path has no folder (nothing is written)
  std::u16string discId, artist, title;  // cut to 19, 79 and 79 characters
  int32_t track = 0;                     // 1..99 from a two-digit part, else 0
};
ParsedSong parseSong(std::u16string_view path);

constexpr size_t kDiscIdUnits = 20;
constexpr size_t kArtistUnits = 80;
constexpr size_t kTitleUnits = 80;

}  // namespace zel
