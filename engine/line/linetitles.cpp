/*
 * Turns what is known of a song into names to show. A path is reduced to its file name, and a set
 * of rules tried in order finds where the title begins in it. The album block is cleared and
 * refilled from the tags, and the song index or the parsed path supplies only what the tags left
 * empty. The tags and the song-file slot must therefore be set on the record before the block is
 * filled.
 */
#include "engine/line/linetitles.h"

#include <cstring>
#include <string>

#include "engine/core/atomics.h"
#include "engine/zel_index.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxPrefixStart = 16;  // a track prefix ends before this index
constexpr size_t kMinTitleAfterPrefix = 12;
constexpr int32_t kMaxPrefixCapitals = 12;

bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSeparator(char16_t c) { return c == u'-' || c == u'_' || c == u'.'; }

// Text of a tag field worth taking: it begins with a character above a blank.
bool meaningful(const char* utf8) { return static_cast<unsigned char>(utf8[0]) > 0x20; }
bool meaningful(const char16_t* text) { return text[0] > u' '; }

void fillFromIndex(LineRecord* rec, AlbumBlock& a) {
  char16_t artist[kAlbumTextUnits] = {}, title[kAlbumTextUnits] = {};
  int32_t length = 0, type = 0;
  // The lookup uses the path as it was opened; the fallback parses `path`, which the transport may
  // have changed from a .cdg name to its .mp3.
  if (zelGetDBidFromFilename(rec->openedPath, artist, title, &length, &type) < 0) {
    char16_t disc[20] = {};
    zelParseSong(rec->path, disc, artist, title, nullptr);
  }
  artist[kAlbumTextUnits - 1] = title[kAlbumTextUnits - 1] = 0;
  if (a.artist[0] == 0) plat::copyToField(a.artist, kAlbumTextUnits, plat::u16view(artist, kAlbumTextUnits));
  if (a.songTitle[0] == 0) plat::copyToField(a.songTitle, kAlbumTextUnits, plat::u16view(title, kAlbumTextUnits));
}

}  // namespace

int32_t LineTitles::titleStart(std::u16string_view t) {
  const size_t n = t.size();
  // 1. A track number prefix: digits, capitals, separators and at most one blank.
  int32_t capitals = 0, digits = 0, separators = 0, blanks = 0;
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = t[i];
    if (isUpper(c)) {
      // A capital followed by a small letter starts a word, so the prefix ends before it.
      if (i + 1 < n && isLower(t[i + 1])) break;
      ++capitals;
    } else if (isDigit(c)) {
      ++digits;
    } else if (isSeparator(c)) {
      ++separators;
    } else if (c == u' ') {
      if (blanks == 1) break;
      ++blanks;
    } else {
      break;
    }
  }
  // Without a digit and a separator or blank this is no track number. "SC1234-05 - My Song Title"
  // stops at its second blank, index 11; the loop below moves on to 12, and 13 units remain, so 12
  // is returned.
  if (digits > 0 && separators + blanks > 0 && capitals < kMaxPrefixCapitals) {
    while (i < n && (t[i] == u' ' || isSeparator(t[i]) || isDigit(t[i]))) ++i;
    // More than 12 units must remain after the prefix, so "05 - Hello" falls through to the next
    // rule, which gives 5. Testing n first keeps the unsigned n - 12 from wrapping.
    if (i < kMaxPrefixStart && n > kMinTitleAfterPrefix && i < n - kMinTitleAfterPrefix)
      return static_cast<int32_t>(i);
  }
  // 2. "Artist - Title" and its two other spellings.
  if (n > 6) {
    // The bound leaves at least four units after the separator.
    for (size_t k = 0; k < n - 6; ++k) {
      const std::u16string_view three = t.substr(k, 3);
      if (three == u" - " || three == u"_-_" || three == u".-.") return static_cast<int32_t>(k + 3);
    }
  }
  // 3. The first dash.
  if (n > 4) {
    for (size_t k = 0; k < n - 4; ++k)
      if (t[k] == u'-') return static_cast<int32_t>(k + 1);
  }
  return 0;
}

void LineTitles::displayTitle(std::u16string_view path, char16_t* out) {
  // Cleared first, so the early return below leaves an empty title.
  std::memset(out, 0, kDisplayTitleUnits * sizeof(char16_t));
  const size_t slash = path.rfind(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot < 1) return;
  name = name.substr(0, dot);
  name = name.substr(static_cast<size_t>(titleStart(name)));
  plat::copyToField(out, kDisplayTitleUnits, name);
}

int32_t LineTitles::fillAlbum(LineRecord* rec, bool force) {
  AlbumBlock& a = rec->album;
  if (!force && meaningful(a.artist) && meaningful(a.songTitle)) return 0;
  // The empty-field tests further down rely on this clearing.
  std::memset(&a, 0, sizeof a);
  // A song held by the song-file table (an MP3, an MP3 with CD+G, an archive) has its tags.
  if (ald(rec->songFileSlot) > 0) {
    const TagRecord& t = rec->tags;
    auto take = [](char16_t* field, const char* text, size_t width) {
      if (meaningful(text)) plat::copyToField(field, kAlbumTextUnits, plat::utf8ToUtf16(plat::fieldView(text, width)));
    };
    take(a.artist, t.artist, sizeof t.artist);
    take(a.songTitle, t.title, sizeof t.title);
    take(a.albumTitle, t.album, sizeof t.album);
    a.year = t.year;
  }
  if (a.artist[0] == 0 || a.songTitle[0] == 0) fillFromIndex(rec, a);
  a.lineNumber = ald(rec->lineNumber);
  a.cover = rec->tags.coverBitmap;
  a.path = rec->path;
  return 1;
}

}  // namespace zel
