/*
 * Builds a song's index row in two steps: songRowForPath fills names, track and keywords from the
 * path, then readRowTags replaces names and track where the tags give better ones. Tag words go
 * through AddExtraKeywords, which compares them with kwFile and kwPath, so the path's keywords
 * must be in the row first. The functions share no state but the row passed in.
 */
#include "engine/index/rowtags.h"

#include <cstdio>

#include "engine/index/songnames.h"
#include "engine/index/songrowwriter.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxKeywordChars = 79;
constexpr size_t kMaxFoldedChars = 199;
constexpr size_t kRowNameChars = 80;
constexpr size_t kProbePathUnits = 260;

bool startsHttp(std::string_view s) {
  return s.size() >= 4 && plat::iequalsAscii(s.substr(0, 4), std::string_view("http"));
}

}  // namespace

std::string_view trimTagText(std::string_view s, size_t bytes) {
  // Cutting comes before trimming, so a blank laid bare by the cut goes too: "ab cd" at 3 bytes
  // gives "ab ", then "ab".
  s = plat::utf8Prefix(s, bytes);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

IndexRow songRowForPath(std::u16string_view path, const SongFileProbe& probe) {
  IndexRow row;
  row.path.assign(path);
  // The probe may rewrite its buffer, so it gets a copy, and row.path keeps the path as given. At
  // most 259 units are copied, which leaves the last one for the NUL.
  std::u16string buf(path.substr(0, kProbePathUnits - 1));
  buf.resize(kProbePathUnits, u'\0');
  row.fileType = probe.whatIsIt(buf.data());
  SongKeywords kw = songKeywords(path);
  row.kwFile = kw.file;
  row.kwPath = kw.path;
  ParsedSong names = parseSong(path);
  row.artist = names.artist;
  row.title = names.title;
  row.track = names.track;
  return row;
}

void readRowTags(IndexRow& row, const SongFileProbe& probe, TagRecord* tagsOut) {
  if (row.path.empty()) return;
  TagRecord tags{};
  std::u16string path = row.path;
  int32_t length = probe.durationFromFname(path.c_str(), &tags);
  if (tagsOut) *tagsOut = tags;
  row.length = length;
  // AddExtraKeywords only appends, so words of an earlier read must go first.
  row.kwXtra.clear();
  if (length <= 0) {
    row.fileType = 0;
    row.length = 0;
    row.track = 0;
    row.artist.clear();
    row.title.clear();
    return;
  }
  auto field = [](const char* f, size_t width, size_t cut) {
    return trimTagText(plat::fieldView(f, width), cut);
  };
  std::string_view artist = field(tags.artist, sizeof tags.artist, kTagNameBytes);
  std::string_view title = field(tags.title, sizeof tags.title, kTagNameBytes);
  std::string_view album = field(tags.album, sizeof tags.album, kTagNameBytes);
  std::string_view genre = field(tags.genreText, sizeof tags.genreText, kTagOtherBytes);
  // Byte tests compare unsigned values: the bytes of non-ASCII letters are text, not blanks.
  auto isText = [](std::string_view s) {
    // A tag that is empty or starts with a blank leaves the name from the path in place.
    return !s.empty() && static_cast<unsigned char>(s.front()) > 0x20;
  };
  if (isText(artist)) {
    std::u16string a = plat::utf8ToUtf16(artist);
    if (a.size() > kRowNameChars) a.resize(kRowNameChars);
    row.artist = ReorderArtistName(a);
  }
  if (isText(title)) {
    row.title = plat::utf8ToUtf16(title);
    if (row.title.size() > kRowNameChars) row.title.resize(kRowNameChars);
  }
  if (tags.track > 0) row.track = tags.track;
  std::string year;
  if (tags.year > 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", tags.year);
    year = buf;
  }
  // Web addresses in tags are no search words.
  if (startsHttp(artist)) artist = {};
  // Only the keywords lose the address: row.artist and row.title are already set.
  if (startsHttp(album)) album = {};
  if (startsHttp(title)) title = {};
  if (startsHttp(genre)) genre = {};
  // The order matters once kwXtra fills up: genre words get room first, album words last.
  AddExtraKeywords(row, genre);
  AddExtraKeywords(row, year);
  AddExtraKeywords(row, title);
  AddExtraKeywords(row, artist);
  AddExtraKeywords(row, album);
}

void AddExtraKeywords(IndexRow& row, std::string_view utf8) {
  if (utf8.empty() || static_cast<unsigned char>(utf8.front()) < '!') return;
  std::string text(utf8);
  // Slashes part words here, though the search table's tokenizer keeps '/' inside a word:
  // "Rock/Pop" gives two words.
  for (char& c : text)
    if (c == '/' || c == '\\') c = ' ';
  std::u16string wide = plat::utf8ToUtf16(text);
  if (wide.size() > kMaxKeywordChars) wide.resize(kMaxKeywordChars);
  std::u16string folded;
  FoldKeywords(wide, folded, FoldMode::Index);
  if (folded.size() < 2) return;
  if (folded.size() > kMaxFoldedChars) folded.resize(kMaxFoldedChars);
  std::u16string known = row.kwFile + u" " + row.kwPath;
  if (!row.kwXtra.empty()) known += u" " + row.kwXtra;
  std::u16string_view rest(folded);
  while (!rest.empty()) {
    size_t blank = rest.find(u' ');
    std::u16string_view word = rest.substr(0, blank);
    rest = blank == std::u16string_view::npos ? std::u16string_view() : rest.substr(blank + 1);
    if (word.empty() || containsWord(known, word)) continue;
    // The joining blank counts too: at 295 units a word of 4 needs 5 and is skipped, while a later
    // word of 3 still fits, making 299.
    size_t need = word.size() + (row.kwXtra.empty() ? 0 : 1);
    if (row.kwXtra.size() + need > kMaxExtraKeywords) continue;
    if (!row.kwXtra.empty()) row.kwXtra.push_back(u' ');
    row.kwXtra += word;
  }
}

}  // namespace zel
