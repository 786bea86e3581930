/*
 * Takes artist and title from the index or, failing that, from the path, cuts each part to its
 * limit and joins them behind or around the disc id or track number. The buffer form cuts the
 * finished text once more to the room it has.
 */
#include "engine/singers/displayname.h"

#include <cstdio>

#include "engine/index/indexer.h"
#include "engine/index/songnames.h"
#include "platform/core/text.h"

namespace zel {

std::u16string_view cutUtf16(std::u16string_view s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  // s[n] is the first unit left out; if it is the second half of a pair, the first half before it
  // must go too.
  if (n > 0 && s[n] >= 0xDC00 && s[n] <= 0xDFFF) --n;
  return s.substr(0, n);
}

std::u16string FormatSongDisplayName(std::u16string_view path, bool plain) {
  std::u16string artist, title;
  if (auto row = Indexer::global().lookup(path)) {
    artist = row->artist;
    title = row->title;
  }
  ParsedSong parsed = parseSong(path);
  // The parsed names step in when both are empty, so a row with just a title is not mixed with a
  // parsed artist.
  if (artist.empty() && title.empty()) {
    artist = parsed.artist;
    title = parsed.title;
  }
  std::u16string disc(cutUtf16(parsed.discId, kDisplayDiscIdChars));
  artist = std::u16string(cutUtf16(artist, kDisplayNameChars));
  title = std::u16string(cutUtf16(title, kDisplayNameChars));
  if (!artist.empty() && !title.empty()) artist += u" - ";

  std::u16string out;
  // The disc id wins over the track number.
  if (!plain && !disc.empty()) {
    out = disc + u": " + artist + title;
  } else if (!plain && parsed.track > 0) {
    char num[16];
    std::snprintf(num, sizeof num, "%02d: ", parsed.track);
    out = artist + plat::utf8ToUtf16(num) + title;
  } else {
    out = artist + title;
  }
  return out;
}

size_t FormatSongDisplayName(std::u16string_view path, char16_t* out, size_t capacity,
                             bool plain) {
  if (!out || capacity == 0) return 0;
  std::u16string s = FormatSongDisplayName(path, plain);
  plat::copyToField(out, capacity, cutUtf16(s, capacity - 1));
  return plat::u16nlen(out, capacity);
}

}  // namespace zel
