/*
 * Turns ID3 metadata bytes into the fields of a TagRecord, from either an ID3v2 tag or a 128-byte
 * ID3v1 tail. For ID3v2, ParseId3Tag clears the record, undoes unsynchronisation, walks the frames
 * and hands each readable body to handleFrame, which picks the field by frame id. Texts pass
 * through decodeTextFrame, which converts them by way of UTF-16 to UTF-8 and cuts them to the
 * field. A genre is read twice: its number from the raw text first, then its display names, which
 * overwrite that text. The picture is held aside during the walk and decoded once after it.
 * unpackId3v1 is a separate path that does not clear the record.
 */
#include "engine/picture/imageload.h"
#include "engine/songfile/id3tag.h"

#include <cstring>
#include <string_view>

#include "platform/core/text.h"

namespace zel {

// The position in this list is the genre number stored in tags, so entries must not be moved,
// removed or sorted.
const char* const Id3GenreList[kId3GenreCount] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock",
    "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer",
    "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll",
    "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin",
    "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening",
    "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "A capella", "Euro-House", "Dance Hall", "", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop"};

namespace {

// Zero cannot mean "no genre" because it is the number of Blues.
constexpr int kNoGenre = -1;
constexpr int kUnnamedGenre = 126;
constexpr const char* kDisplayTitleKey = "ZEL_Display_Title";

bool acceptedGenre(long n) { return n >= 0 && n < kId3GenreCount && n != kUnnamedGenre; }

bool wideEncoding(uint8_t enc) { return enc == 1 || enc == 2; }

// End of a terminated string from `from`: a zero pair at an even distance for the UTF-16
// encodings, else a zero byte. npos when there is none.
size_t findTerminator(const uint8_t* d, size_t n, size_t from, uint8_t enc) {
  if (wideEncoding(enc)) {
    // Stepping by whole code units keeps a zero pair that straddles two characters from ending the
    // text: in 41 00 00 42 the middle zeros belong to different units. `from` must therefore be
    // the first byte of a character.
    for (size_t i = from; i + 1 < n; i += 2)
      if (d[i] == 0 && d[i + 1] == 0) return i;
  } else {
    for (size_t i = from; i < n; ++i)
      if (d[i] == 0) return i;
  }
  return std::string::npos;
}

// Decodes bytes [from, to) of a frame as text of encoding `enc`.
void decodePart(uint8_t enc, const uint8_t* d, size_t from, size_t to, char* dest, size_t cap) {
  // decodeTextFrame expects the encoding byte directly before the text, so the part is copied
  // behind one. An empty range makes a one-byte field, which leaves `dest` as it was. `from` must
  // not exceed `to`.
  std::vector<uint8_t> field;
  field.reserve(to - from + 1);
  field.push_back(enc);
  field.insert(field.end(), d + from, d + to);
  decodeTextFrame(field.data(), field.size(), dest, cap);
}

// Leading decimal number of a text ("2019-05-01" gives 2019), 0 when there is none.
int32_t leadingNumber(std::string_view s) {
  // A number outside the int32_t range counts as none and gives 0 rather than a truncated value.
  auto v = plat::parseLeadingInt(s);
  if (!v || *v > INT32_MAX || *v < INT32_MIN) return 0;
  return int32_t(*v);
}

// A genre number written as text ("17"), 0..999; -1 when the text is not one.
long genreDigits(std::string_view s) {
  // The three-digit limit also keeps the sum below from overflowing; "0017" is not taken as a
  // number.
  if (s.empty() || s.size() > 3) return -1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The name a genre reference stands for: a number of the genre list, or RX and CR; null when
// it stands for none.
const char* genreReference(std::string_view ref) {
  if (ref == "RX") return "Remix";
  if (ref == "CR") return "Cover";
  long n = genreDigits(ref);
  return n < 0 ? nullptr : id3GenreName(int(n));
}

// The genre text as tag readers show it: references to the genre list ("(17)", or "17" as
// version 2.4 writes it) by their names, followed by any text behind them ("(4)Eurodisco" gives
// "Disco, Eurodisco"; "(17)Rock" names Rock once). "((" stands for a plain "(". A reference that
// names nothing is left as written.
std::string resolveGenreText(std::string_view raw) {
  // The whole text may be one bare reference: "17" returns "Rock" and "RX" returns "Remix".
  if (const char* whole = genreReference(raw)) return whole;
  std::vector<std::string> names;
  size_t i = 0;
  // For "(4)Eurodisco" the first round finds ')' at 2, adds Disco and moves i to 3; the 'E' there
  // ends the loop and "Eurodisco" is the rest. A "((" also ends it, since that is an escaped
  // bracket and no reference.
  while (i + 1 < raw.size() && raw[i] == '(' && raw[i + 1] != '(') {
    size_t close = raw.find(')', i);
    if (close == std::string_view::npos) break;
    const char* name = genreReference(raw.substr(i + 1, close - i - 1));
    // The unknown reference and all that follows stay in the rest: "(4)(200)x" becomes "Disco,
    // (200)x".
    if (!name) break;
    names.emplace_back(name);
    i = close + 1;
  }
  std::string rest(raw.substr(i));
  if (rest.size() >= 2 && rest[0] == '(' && rest[1] == '(') rest.erase(0, 1);
  if (names.empty()) return rest;
  while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  // Only the last name is compared, ignoring ASCII case, so text that merely spells out the
  // reference before it is not shown twice.
  if (!rest.empty() && !plat::iequalsAscii(std::string_view(rest), std::string_view(names.back())))
    names.push_back(rest);
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Derives genreNumber from genreText, which must still hold the text as the tag wrote it. The
// forms are tried in order: a bare number, a leading "(n)", then a genre name found anywhere in
// the text. The first form that applies decides, even when its number is not accepted and the
// result stays -1.
void setGenre(TagRecord* r) {
  r->genreNumber = kNoGenre;
  std::string_view text = plat::fieldView(r->genreText, sizeof r->genreText);
  if (long n = genreDigits(text); n >= 0) {
    if (acceptedGenre(n)) r->genreNumber = int32_t(n);
    return;
  }
  if (text.find('(') != std::string_view::npos) {
    // Only "(n)" at the start names a genre by number.
    if (text.size() < 3 || text[0] != '(') return;
    size_t i = 1;
    long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000) n = n * 10 + (text[i++] - '0');
    // Something like "(RX)" has no digits and leaves the number at -1. The digit loop stops once n
    // reaches 1000, so a long run of digits cannot overflow and is not accepted either.
    if (i == 1 || i >= text.size() || text[i] != ')') return;
    if (acceptedGenre(n)) r->genreNumber = int32_t(n);
    return;
  }
  std::string lower = plat::toLowerAscii(text);
  for (int g = 0; g < kId3GenreCount; ++g) {
    // An empty name would be found in every text, so it has to be passed over.
    if (!*Id3GenreList[g] || g == kUnnamedGenre) continue;
    if (lower.find(plat::toLowerAscii(Id3GenreList[g])) != std::string::npos) {
      r->genreNumber = g;
      return;
    }
  }
}

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::vector<uint8_t> resync(const uint8_t* d, size_t n) {
  std::vector<uint8_t> out;
  out.reserve(n);
  // The zero is skipped only directly behind an 0xFF, and one zero for each: FF 00 00 becomes FF
  // 00. A final 0xFF has no byte after it and is kept.
  for (size_t i = 0; i < n; ++i) {
    out.push_back(d[i]);
    if (d[i] == 0xFF && i + 1 < n && d[i + 1] == 0) ++i;
  }
  return out;
}

// Stores one frame body, with its header and extra header fields already removed. Ids not listed
// are ignored, and a body too short for its layout returns without touching the record. When a
// kind of frame occurs again, the later one overwrites the field.
void handleFrame(TagRecord* r, std::string_view id, const uint8_t* d, size_t n, bool skipPictures,
                 Id3Picture* picture) {
  auto is = [&](const char* v22, const char* v23) { return id == v22 || id == v23; };
  if (is("TT2", "TIT2")) {
    decodeTextFrame(d, n, r->title, sizeof r->title);
  } else if (is("TP1", "TPE1")) {
    decodeTextFrame(d, n, r->artist, sizeof r->artist);
  } else if (is("TAL", "TALB")) {
    decodeTextFrame(d, n, r->album, sizeof r->album);
  } else if (is("TXX", "TXXX")) {
    if (n <= 2) return;
    uint8_t enc = d[0];
    size_t term = findTerminator(d, n, 1, enc);
    size_t descEnd = term == std::string::npos ? n : term;
    // Must start out zeroed: an empty description leaves the buffer untouched, and strcmp below
    // needs its NUL.
    char desc[80] = {};
    decodePart(enc, d, 1, descEnd, desc, sizeof desc);
    if (std::strcmp(desc, kDisplayTitleKey) != 0 || term == std::string::npos) return;
    // The value starts behind the terminator, which is two bytes wide in the UTF-16 encodings and
    // one otherwise.
    size_t value = term + (wideEncoding(enc) ? 2 : 1);
    if (value < n) decodePart(enc, d, value, n, r->displayTitle, sizeof r->displayTitle);
  } else if (is("TCO", "TCON")) {
    decodeTextFrame(d, n, r->genreText, sizeof r->genreText);
    // The number has to be taken before names replace the text: "(22)" gives 22, while its name
    // "Death Metal" would go through the name search and stop at Metal, number 9.
    setGenre(r);
    std::string shown = resolveGenreText(plat::fieldView(r->genreText, sizeof r->genreText));
    plat::copyToField(r->genreText, sizeof r->genreText, plat::utf8Prefix(shown, sizeof r->genreText - 1));
  } else if (is("TYE", "TYER") || id == "TDRC") {
    char buf[20] = {};
    decodeTextFrame(d, n, buf, sizeof buf);
    r->year = leadingNumber(plat::fieldView(buf, sizeof buf));
  } else if (is("TRK", "TRCK")) {
    char buf[40] = {};
    decodeTextFrame(d, n, buf, sizeof buf);
    // "3/12" sets trackTotal to 12 and is cut to "3" for the track; without a slash trackTotal is
    // not changed.
    if (char* slash = std::strchr(buf, '/')) {
      r->trackTotal = leadingNumber(slash + 1);
      *slash = 0;
    }
    r->track = leadingNumber(plat::fieldView(buf, sizeof buf));
  } else if (is("COM", "COMM")) {
    if (n < 5) return;
    uint8_t enc = d[0];
    // Byte 0 is the encoding and bytes 1 to 3 the language, so the short description starts at 4
    // and the comment text follows its terminator.
    size_t term = findTerminator(d, n, 4, enc);
    if (term == std::string::npos) return;
    size_t text = term + (wideEncoding(enc) ? 2 : 1);
    if (text >= n) return;
    decodePart(enc, d, text, n, r->comment, sizeof r->comment);
  } else if (is("PIC", "APIC")) {
    if (n <= 4 || skipPictures) return;
    uint8_t enc = d[0];
    std::string mime;
    size_t p;
    if (id == "PIC") {
      mime.assign(reinterpret_cast<const char*>(d + 1), 3);
      p = 4;
    } else {
      // The MIME type ends at a single zero byte whatever the text encoding; only the description
      // after the picture type follows `enc`. The string starts at byte 1, hence the length end -
      // 1.
      const void* z = std::memchr(d + 1, 0, n - 1);
      if (!z) return;
      size_t end = static_cast<const uint8_t*>(z) - d;
      mime.assign(reinterpret_cast<const char*>(d + 1), end - 1);
      p = end + 1;
    }
    if (p >= n) return;
    uint8_t type = d[p++];
    size_t term = findTerminator(d, n, p, enc);
    if (term == std::string::npos) return;
    size_t data = term + (wideEncoding(enc) ? 2 : 1);
    // A later picture replaces an earlier one, also when it cannot be used.
    *picture = Id3Picture{};
    if (data >= n || n - data > kMaxCoverPictureBytes) return;
    picture->mime = mime;
    picture->pictureType = type;
    picture->data.assign(d + data, d + n);
  }
}

}  // namespace

const char* id3GenreName(int n) {
  if (!acceptedGenre(n) || !*Id3GenreList[n]) return nullptr;
  return Id3GenreList[n];
}

uint32_t readBe24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
uint32_t readBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// The top bit of each byte is ignored, so the largest result is 28 bits wide. For example 00 00 02
// 01 gives 2 * 128 + 1 = 257.
uint32_t readSyncsafe32(const uint8_t* p) {
  return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) |
         (uint32_t(p[2] & 0x7F) << 7) | uint32_t(p[3] & 0x7F);
}

void clearTagRecord(TagRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->genreNumber = kNoGenre;
}

// Decoding stops at the first zero character, so of several values only the first is kept. An
// encoding byte above 3 decodes to an empty text, which still overwrites `dest`.
void decodeTextFrame(const uint8_t* field, size_t size, char* dest, size_t destSize) {
  if (!field || !dest || size < 2 || destSize < 2) return;
  uint8_t enc = field[0];
  const uint8_t* t = field + 1;
  size_t n = size - 1;
  std::u16string wide;
  if (enc == 0 || enc == 3) {
    const void* z = std::memchr(t, 0, n);
    size_t len = z ? size_t(static_cast<const uint8_t*>(z) - t) : n;
    std::string_view s(reinterpret_cast<const char*>(t), len);
    wide = enc == 0 ? plat::cp1252ToUtf16(s) : plat::utf8ToUtf16(s);
  } else if (wideEncoding(enc) && n >= 2) {
    // Encoding 1 is read as little-endian unless it starts with the bytes FE FF, so a text without
    // a mark is little-endian too.
    bool be = enc == 2 || (t[0] == 0xFE && t[1] == 0xFF);
    size_t units = n / 2;
    wide.reserve(units);
    for (size_t i = 0; i < units; ++i) {
      char16_t u = be ? char16_t((t[2 * i] << 8) | t[2 * i + 1]) : char16_t(t[2 * i] | (t[2 * i + 1] << 8));
      if (u == 0) break;
      // Once the byte order is settled, a mark reads as 0xFEFF in either order. It is dropped at
      // the start only.
      if (i == 0 && u == 0xFEFF) continue;
      wide.push_back(u);
    }
  }
  std::string utf8 = plat::utf16ToUtf8(wide);
  plat::copyToField(dest, destSize, plat::utf8Prefix(utf8, destSize - 1));
}

bool ParseId3Tag(TagRecord* record, const uint8_t* tag, size_t size, bool skipPictures,
                 Id3Picture* picture) {
  if (!record) return false;
  clearTagRecord(record);
  if (picture) *picture = Id3Picture{};
  if (!tag || size < 10 || std::memcmp(tag, "ID3", 3) != 0) return false;
  int version = tag[3];
  if (version < 2 || version > 4) return false;
  uint8_t flags = tag[5];
  size_t declared = readSyncsafe32(tag + 6);
  // The declared size leaves out the 10-byte header. Taking the smaller of it and the bytes at
  // hand keeps a truncated tag readable up to where it breaks off.
  size_t end = 10 + (declared < size - 10 ? declared : size - 10);
  if (end == 10) return true;

  // Unsynchronisation of the whole tag (2.2, 2.3) is undone before anything is read; in 2.4 it
  // is marked per frame.
  bool tagUnsync = flags & 0x80;
  std::vector<uint8_t> body;
  // Frame sizes are then counted in restored bytes, so the walk below has to run over the resynced
  // body and not the tag itself.
  if (tagUnsync && version < 4) body = resync(tag + 10, end - 10);
  else body.assign(tag + 10, tag + end);

  size_t pos = 0;
  if (flags & 0x40) {
    if (version == 2) return true;  // a compressed 2.2 tag: nothing in it can be read
    if (body.size() < 4) return true;
    // Version 2.3 states the extended header's size without the size field's own four bytes,
    // version 2.4 includes them. A 2.3 value of 6 puts the first frame at 10.
    uint32_t ext = version == 3 ? readBe32(body.data()) + 4 : readSyncsafe32(body.data());
    if (ext > body.size()) return true;
    pos = ext;
  }

  const size_t headerSize = version == 2 ? 6 : 10;
  const size_t idSize = version == 2 ? 3 : 4;
  Id3Picture found;
  while (pos + headerSize <= body.size()) {
    const uint8_t* h = body.data() + pos;
    if (h[0] == 0) break;  // padding
    // Held in 64 bits so that the bounds check on the next line cannot wrap for a huge 2.3 size.
    uint64_t frameSize = version == 2 ? readBe24(h + 3) : version == 3 ? readBe32(h + 4) : readSyncsafe32(h + 4);
    if (pos + headerSize + frameSize > body.size()) break;
    std::string_view id(reinterpret_cast<const char*>(h), idSize);
    const uint8_t* d = h + headerSize;
    size_t n = size_t(frameSize);
    // Advances before any of the `continue` statements below; a skipped frame would otherwise be
    // read again forever.
    pos += headerSize + n;

    // Lives until the end of this round because `d` may point into it when handleFrame runs.
    std::vector<uint8_t> resynced;
    if (version >= 3) {
      uint8_t format = h[9];
      bool compressed = version == 3 ? (format & 0x80) : (format & 0x08);
      bool encrypted = version == 3 ? (format & 0x40) : (format & 0x04);
      if (compressed || encrypted) continue;  // we cannot read such frames
      // The optional fields stand between the frame header and the body, so they are removed
      // before the body is resynchronised or decoded.
      size_t skip = 0;
      if (version == 3 ? (format & 0x20) : (format & 0x40)) skip += 1;  // group id
      if (version == 4 && (format & 0x01)) skip += 4;                   // data length
      if (skip > n) continue;
      d += skip;
      n -= skip;
      if (version == 4 && ((format & 0x02) || tagUnsync)) {
        resynced = resync(d, n);
        d = resynced.data();
        n = resynced.size();
      }
    }
    handleFrame(record, id, d, n, skipPictures, &found);
  }
  // Decoding has to come before the move below, which empties `found`.
  if (!skipPictures && !found.data.empty())
    record->coverBitmap = DecodeImage(found.data.data(), found.data.size());
  if (picture) *picture = std::move(found);
  return true;
}

// `tail` must give 128 readable bytes; its "TAG" mark is not checked here. Fields the old format
// has no place for, such as trackTotal and genreText, keep what they held.
void unpackId3v1(TagRecord* record, const uint8_t* tail) {
  if (!record || !tail) return;
  // Fields are fixed in width and need not end in a zero. The text stops at the first zero or at
  // the width, then trailing spaces and control bytes are trimmed.
  auto text = [](const uint8_t* p, size_t width, char* dest, size_t cap) {
    size_t n = 0;
    while (n < width && p[n]) ++n;
    while (n > 0 && p[n - 1] <= 32) --n;
    std::string_view raw(reinterpret_cast<const char*>(p), n);
    std::string utf8 = plat::isValidUtf8(raw) ? std::string(raw) : plat::cp1252ToUtf8(raw);
    plat::copyToField(dest, cap, plat::utf8Prefix(utf8, cap - 1));
  };
  text(tail + 3, 30, record->title, sizeof record->title);
  text(tail + 33, 30, record->artist, sizeof record->artist);
  text(tail + 63, 30, record->album, sizeof record->album);
  // Version 1.1 keeps the track in the last comment byte behind a zero; 1.0 has 30 comment bytes.
  bool v11 = tail[125] == 0;
  // In version 1.1 the zero at 125 and the track at 126 take the last two of the 30 comment bytes,
  // leaving 28.
  text(tail + 97, v11 ? 28 : 30, record->comment, sizeof record->comment);
  record->track = v11 ? tail[126] : 0;
  int year = 0;
  for (int i = 0; i < 4 && tail[93 + i] >= '0' && tail[93 + i] <= '9'; ++i) year = year * 10 + (tail[93 + i] - '0');
  // A missing or partial year falls outside the range and becomes 0: "19" reads as 19 and is
  // dropped.
  record->year = year >= 1776 && year <= 2060 ? year : 0;
  // The byte can be up to 255, but numbers from 148 on and 126 become -1.
  record->genreNumber = acceptedGenre(tail[127]) ? tail[127] : kNoGenre;
}

}  // namespace zel
