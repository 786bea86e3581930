/*
 * Converts singers and their songs between records in memory and the bytes of the singer files,
 * without touching the disk. Writing appends fields to one byte vector; reading walks a ByteReader
 * through the same fields in the same order, so each serialize method and its parser must change
 * together. Lengths are checked against the bytes that remain before they are used, and the result
 * carries a status where the format has one. The previous version's file has a reader only, and
 * its layout differs: all singer records come first, then each singer's songs and notes.
 */
#include "engine/singers/singerfile.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bytereader.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// A NUL-terminated UTF-8 field of `width` bytes.
std::string fieldText(const uint8_t* p, size_t width) {
  // Without a NUL the text is the full width, so the field needs no terminator.
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// After the 4-byte magic and the 2-byte count, a singer without notes takes 104 bytes: 80 raw, 2
// for the notes length, 2 for the marker, 4 for the last update and 16 of extension.
std::vector<uint8_t> SingerFile::serialize(const std::vector<SingerRecord>& singers) {
  std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
  putLE<uint16_t>(out, static_cast<uint16_t>(singers.size()));
  for (const SingerRecord& s : singers) {
    SingerRaw raw = s.raw;
    // The raw name is cleared before the copy so that no units of an older, longer name remain
    // behind the new one. With at most 24 of 32 units copied, the stored name always ends in a
    // NUL.
    std::memset(raw.name, 0, sizeof raw.name);
    std::u16string_view name(s.name);
    std::memcpy(raw.name, name.data(), std::min(name.size(), kSingerNameChars) * 2);
    putRaw(out, raw);
    std::u16string_view notes = s.notes ? std::u16string_view(*s.notes) : std::u16string_view();
    // The length field has 16 bits, so notes are cut at 65535 units to keep the stored length and
    // the text in step.
    notes = notes.substr(0, UINT16_MAX);
    putLE<uint16_t>(out, static_cast<uint16_t>(notes.size()));
    putUtf16(out, notes);
    putLE<uint16_t>(out, kSingerMarker);
    putLE<uint32_t>(out, s.raw.lastUpdate);
    out.insert(out.end(), s.extension, s.extension + kSingerExtensionBytes);
  }
  return out;
}

SingerFile::Parsed SingerFile::parse(std::span<const uint8_t> bytes, uint32_t now) {
  Parsed r;
  if (bytes.size() < 4) {
    r.status = Status::Foreign;
    return r;
  }
  std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 4);
  if (magic == kOldMagic) {
    r.status = Status::Old;
    return r;
  }
  if (magic != kMagic) {
    r.status = Status::Foreign;
    return r;
  }
  ByteReader in(bytes);
  in.skip(4);
  uint16_t count = 0;
  if (!in.get(count)) {
    r.status = Status::Damaged;
    return r;
  }
  r.declared = count;
  // The smallest record is 82 bytes, the raw part and a notes length. The bytes present therefore
  // bound the reservation, and a damaged count cannot ask for memory the file could not fill.
  r.singers.reserve(std::min<size_t>(count, in.remaining() / (sizeof(SingerRaw) + 2)));
  for (uint16_t i = 0; i < count; ++i) {
    SingerRecord s;
    uint16_t notesLength = 0;
    std::u16string notes;
    if (!in.getRaw(s.raw) || !in.get(notesLength) || !in.getUtf16(notesLength, notes)) {
      r.status = Status::Damaged;
      return r;
    }
    // The name ends at its first NUL, and never beyond 24 characters.
    size_t n = 0;
    while (n < kSingerNameUnits && s.raw.name[n]) ++n;
    bool cut = n > kSingerNameChars;
    s.name.assign(s.raw.name, std::min(n, kSingerNameChars));
    // From here the name lives in s.name alone; serialize fills the raw field again.
    std::memset(s.raw.name, 0, sizeof s.raw.name);
    if (!notes.empty()) s.notes = std::move(notes);
    uint16_t marker = 0;
    bool gotMarker = in.get(marker);
    if (gotMarker && marker == kSingerMarker) {
      uint32_t lastUpdate = 0;
      // The record and notes are whole at this point, so the singer is kept, with the last update
      // from its raw part, although the file ends inside the trailer.
      if (!in.get(lastUpdate) || in.remaining() < kSingerExtensionBytes) {
        r.status = Status::Damaged;
        r.singers.push_back(std::move(s));
        r.nameCut.push_back(cut);
        return r;
      }
      s.raw.lastUpdate = lastUpdate;
      std::memcpy(s.extension, in.here(), kSingerExtensionBytes);
      in.skip(kSingerExtensionBytes);
    } else {
      // A record of an earlier release: the two bytes belong to the next singer.
      if (gotMarker) in.back(2);
      s.raw.lastUpdate = now;
      std::memset(s.extension, 0, sizeof s.extension);
    }
    // Set for unmarked records as well, since serialize writes the marker for every singer.
    s.marker = kSingerMarker;
    r.singers.push_back(std::move(s));
    r.nameCut.push_back(cut);
  }
  return r;
}

// No song count is written, so the reader must get it from the singer's record. The stored path
// length includes the terminator: an empty path has length 1, a path of 1022 bytes has 1023, and
// one of 1023 bytes would reach 1024 and is stored as 0.
std::vector<uint8_t> SingerFile::serializeSongs(const std::vector<SingerSong>& songs) {
  std::vector<uint8_t> out;
  for (const SingerSong& s : songs) {
    putRaw(out, s.raw);
    std::string path = plat::utf16ToUtf8(s.path);
    // The reader stops at a count of 1024 or more: a path that long is stored as none.
    uint32_t n = path.size() + 1 < kMaxSongPathBytes ? static_cast<uint32_t>(path.size() + 1) : 0;
    putLE<uint32_t>(out, n);
    if (n) {
      putBytes(out, path);
      out.push_back(0);
    }
  }
  return out;
}

std::vector<SingerSong> SingerFile::parseSongs(std::span<const uint8_t> bytes, size_t expected) {
  std::vector<SingerSong> out;
  ByteReader in(bytes);
  // A song takes at least 24 bytes, its raw part and the path length, so the file's size limits
  // what a wrong `expected` can reserve.
  out.reserve(std::min(expected, bytes.size() / (sizeof(SingerSongRaw) + 4)));
  while (out.size() < expected) {
    SingerSong s;
    uint32_t n = 0;
    if (!in.getRaw(s.raw) || !in.get(n) || n >= kMaxSongPathBytes || n > in.remaining()) break;
    s.path = plat::utf8ToUtf16(fieldText(in.here(), n));
    in.skip(n);
    // A stored 0 is turned into -1, so callers have one value to test for a song never performed.
    if (s.raw.lastPerformed == 0) s.raw.lastPerformed = kNeverPerformed;
    out.push_back(std::move(s));
  }
  return out;
}

// Works in two passes: the fixed-size records give names and dates, then the variable part is read
// in the same singer order. A singer enters the result only after its notes are read, so a file
// that ends within the third singer's songs returns two singers.
SingerFile::OldParsed SingerFile::parseOld(std::span<const uint8_t> bytes) {
  OldParsed r;
  ByteReader in(bytes);
  if (!in.skip(4)) {
    r.status = OldStatus::Truncated;
    return r;
  }
  int32_t count = 0;
  if (!in.get(count)) {
    r.status = OldStatus::Truncated;
    return r;
  }
  if (count < 0 || count > kOldMaxSingers) {
    r.status = OldStatus::Corrupt1;
    return r;
  }
  // Checked before the vector is sized, which also lets the loop below read whole records without
  // testing each one.
  if (static_cast<size_t>(count) > in.remaining() / kOldSingerBytes) {
    r.status = OldStatus::Truncated;
    return r;
  }
  std::vector<OldSinger> singers(static_cast<size_t>(count));
  for (OldSinger& s : singers) {
    const uint8_t* rec = in.here();
    s.name = fieldText(rec, 59);
    while (!s.name.empty() && s.name.back() == ' ') s.name.pop_back();
    // Copied bytewise because a field in the buffer need not be aligned for its type.
    std::memcpy(&s.created, rec + 60, 4);
    s.zel8Marker = std::memcmp(rec + 116, "Zel8", 4) == 0;
    std::memcpy(&s.lastUpdate, rec + 120, 4);
    in.skip(kOldSingerBytes);
  }
  for (OldSinger& s : singers) {
    int32_t songs = 0;
    if (!in.get(songs)) {
      r.status = OldStatus::Truncated;
      break;
    }
    if (songs < 0 || songs > kOldMaxSongs) {
      // A count out of range means the position in the file can no longer be relied on, so the
      // singers already gathered are dropped too. A file that merely ends early keeps them.
      r = OldParsed{};
      r.status = OldStatus::Corrupt2;
      return r;
    }
    if (static_cast<size_t>(songs) > in.remaining() / kOldSongBytes) {
      r.status = OldStatus::Truncated;
      break;
    }
    s.songs.resize(static_cast<size_t>(songs));
    for (OldSong& song : s.songs) {
      const uint8_t* p = in.here();
      song.path = fieldText(p, 259);
      std::memcpy(&song.length, p + 360, 4);
      std::memcpy(&song.key, p + 364, 2);
      in.skip(kOldSongBytes);
    }
    int32_t notesSize = 0;
    if (!in.skip(kOldSkippedBytes) || !in.get(notesSize)) {
      r.status = OldStatus::Truncated;
      break;
    }
    if (notesSize < 0 || notesSize > kOldMaxNotes) {
      r = OldParsed{};
      r.status = OldStatus::Corrupt3;
      return r;
    }
    if (static_cast<size_t>(notesSize) > in.remaining()) {
      r.status = OldStatus::Truncated;
      break;
    }
    // The last byte is the terminator, whatever it holds.
    if (notesSize > 0) s.notes = fieldText(in.here(), static_cast<size_t>(notesSize) - 1);
    in.skip(static_cast<size_t>(notesSize));
    // Counted only for singers that are returned, so the total matches the songs in the result.
    r.totalSongs += s.songs.size();
    r.singers.push_back(std::move(s));
  }
  return r;
}

}  // namespace zel
