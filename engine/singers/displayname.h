#pragma once
// The one rule that turns a song's path into the text the lists, the saved singers and the
// karaoke screen show: artist and title from the song index (else from the file's name), with
// the disc id or track number in front unless a plain name is asked for.
#include <cstddef>
#include <string>
#include <string_view>

namespace zel {

constexpr size_t kDisplayDiscIdChars = 15;
constexpr size_t kDisplayNameChars = 42;  // artist and title each

// "DISC: Artist - Title", "Artist - 07: Title" or "Artist - Title"; plain: "Artist - Title".
std::u16string FormatSongDisplayName(std::u16string_view path, bool plain);

// The same into `out` (room for `capacity` units with the NUL); returns the length written.
size_t FormatSongDisplayName(std::u16string_view path, char16_t* out, size_t capacity, bool plain);

// At most `max` units of `s`, never ending inside a surrogate pair.
std::u16string_view cutUtf16(std::u16string_view s, size_t max);

}  // namespace zel
