#include "engine/songfile/tagreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/options.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/mp3length.h"
#include "engine/songfile/mp4title.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/zipentryreader.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kAudioLook = 8192;  // the first look: decides for nearly every song
constexpr size_t kId3v1Bytes = 128;
constexpr size_t kDisplayUnits = 80;
constexpr size_t kArtistUnits = 59;

// The song's bytes in order: a plain file (short reads are accepted where any bytes came) or
// an archive member (every read must be whole).
class SongBytes {
 public:
  SongBytes(ByteSource& src, ZipEntryReader* member) : src_(src), member_(member) {}
  uint64_t size() const { return member_ ? member_->uncompressedSize() : src_.size(); }
  // A plain file and a stored member can be read anywhere, without disturbing the reading in
  // order; a compressed member only in order.
  bool randomAccess() const { return !member_ || member_->stored(); }
  size_t readAt(uint64_t at, uint8_t* dst, size_t n) {
    return member_ ? member_->readStoredAt(at, dst, n) : src_.readAt(at, dst, n);
  }
  uint64_t left() const { return pos_ < size() ? size() - pos_ : 0; }
  // Reads up to n bytes; `whole` demands all n from a plain file too.
  size_t read(uint8_t* dst, size_t n, bool whole) {
    if (member_) {
      if (!member_->read(dst, n)) return 0;
      pos_ += n;
      return n;
    }
    size_t got = src_.readAt(pos_, dst, n);
    pos_ += got;
    return whole && got != n ? 0 : got;
  }
  // What is left, up to n bytes (an archive member is read in whole steps).
  size_t readOn(uint8_t* dst, size_t n) {
    uint64_t l = left();
    return read(dst, size_t(n < l ? n : l), false);
  }
  bool skip(uint64_t n) {
    pos_ += n;
    if (member_) return member_->skip(n);
    return pos_ <= src_.size();
  }

 private:
  ByteSource& src_;
  ZipEntryReader* member_;
  uint64_t pos_ = 0;
};

std::u16string extensionLower(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string e(path.substr(dot));
  for (char16_t& c : e) c = plat::asciiLower(c);
  return e;
}

bool isArchiveExt(const std::u16string& e) { return e == u".zip" || e == u".7z" || e == u".kz"; }

}  // namespace

uint32_t readSongTagsFrom(ByteSource& source, bool archive, TagRecord* record, bool parseTags) {
  std::unique_ptr<ZipEntryReader> member;
  if (archive) {
    member = ZipEntryReader::openFirstMp3(source);
    if (!member) return 0;
  }
  SongBytes song(source, member.get());
  uint64_t size = song.size();
  std::vector<uint8_t> buf(kAudioLook);
  uint64_t tagBytes = 0;
  bool first = true;
  bool parsed = false;
  std::vector<uint8_t> whole;  // the song from a tag block that cannot fit on, when there is one
  Mp3Start start;
  for (;;) {
    if (song.read(buf.data(), 10, true) != 10) return 0;
    // A member may declare fewer bytes than it holds: what it declares counts.
    if (size < tagBytes + 10) return 0;
    if (id3v2TagCannotFit(buf.data(), size - tagBytes)) {
      // The audio is found behind it by its frames, as the loader finds it.
      if (size - tagBytes > kMaxSongFileBytes) return 0;
      whole.resize(size_t(size - tagBytes));
      std::memcpy(whole.data(), buf.data(), 10);
      if (whole.size() > 10 && song.read(whole.data() + 10, whole.size() - 10, true) == 0) return 0;
      start = findMp3Start(whole.data(), whole.size());
      if (first && parseTags && record) {
        ParseId3Tag(record, whole.data(), start.firstTagSize ? start.firstTagSize : whole.size(), true);
        parsed = true;
      }
      break;
    }
    uint32_t block = id3v2TagSize(buf.data());
    if (block == 0) break;
    uint64_t body = block - 10;
    if (first && parseTags && record) {
      // Never more than the song holds, whatever the header claims.
      uint64_t room = size > tagBytes + 10 ? size - tagBytes - 10 : 0;
      std::vector<uint8_t> tag(10 + size_t(body < room ? body : room));
      std::memcpy(tag.data(), buf.data(), 10);
      size_t got = tag.size() > 10 ? song.read(tag.data() + 10, tag.size() - 10, false) : 0;
      if (tag.size() > 10 && got == 0) return 0;
      ParseId3Tag(record, tag.data(), 10 + got, true);
      parsed = true;
      if (got < body && !song.skip(body - got)) return 0;
    } else if (!song.skip(body)) {
      return 0;
    }
    first = false;
    tagBytes += block;
  }

  uint64_t audio = size > tagBytes ? size - tagBytes : 0;
  Mp3Length length;
  if (!whole.empty()) {
    length = mp3AudioLength(whole.data() + start.audio, whole.size() - start.audio);
    audio = whole.size() - start.audio;
  } else {
    // The first frame, searched as the loader searches it: mostly decided in the first look,
    // otherwise on as much more as the search window needs.
    const size_t have0 = 10;
    size_t want = size_t(firstFrameBytes(audio));
    // A compressed member is decoded as it is read: its first look is what has been decoded
    // already, when that judges its first half kilobyte (as the full look judges it).
    size_t first = kAudioLook;
    if (member && !member->stored())
      first = std::clamp(have0 + member->buffered(), kFrameLookahead + 512, kAudioLook);
    size_t look = want < first ? want : first;
    size_t have = have0;
    if (look > have) {
      size_t got = song.read(buf.data() + have, look - have, false);
      if (archive && got != look - have) return 0;
      have += got;
    }
    FirstFrame frame = findFirstMp3Frame(buf.data(), have, audio, 0, have >= want);
    if (frame.seconds == 0 && have < want) {
      buf.resize(want);
      have += song.read(buf.data() + have, want - have, false);
      frame = findFirstMp3Frame(buf.data(), have, audio, frame.next, true);
    }
    // The length its header states when the song's size bears it out, else its size at a
    // constant bit rate (read in a few places where it can be), else its frames counted to the
    // end of the song.
    if (frame.seconds != 0) {
      const uint64_t streamAt = tagBytes + frame.offset;
      Mp3ReadAt readAt;
      if (song.randomAccess())
        readAt = [&](uint64_t at, uint8_t* dest, size_t max) { return song.readAt(streamAt + at, dest, max); };
      length = mp3StreamLength(buf.data() + frame.offset, have - frame.offset, audio - frame.offset,
                               [&](uint8_t* dest, size_t max) { return song.readOn(dest, max); }, readAt);
    }
  }

  if (record && parseTags) {
    // An ID3v1 tail names the song when no ID3v2 block does, and its genre byte counts beside
    // one, as when the song is loaded.
    uint8_t tail[kId3v1Bytes];
    bool haveTail = audio >= kId3v1Bytes &&
                    (member ? member->tail(tail, kId3v1Bytes)
                            : source.readExact(source.size() - kId3v1Bytes, tail, kId3v1Bytes)) &&
                    std::memcmp(tail, "TAG", 3) == 0;
    if (haveTail && !parsed) unpackId3v1(record, tail);
    else if (haveTail && tail[127] < kId3GenreCount && tail[127] != 126) record->genreNumber = tail[127];
    // A genre given only by its number is shown and indexed by its name.
    if ((parsed || haveTail) && !record->genreText[0])
      if (const char* g = id3GenreName(record->genreNumber))
        plat::copyToField(record->genreText, sizeof record->genreText, g);
  }
  return length.seconds();
}

uint32_t readSongTags(std::u16string_view path, TagRecord* record, bool honourZipOption) {
  if (path.empty()) return 0;
  std::u16string ext = extensionLower(path);
  bool archive = isArchiveExt(ext);
  if (!archive && ext != u".mp3") return 0;
  int fd = -1;
  int mode = 0;
  if (!openSharedFile(path, &fd, &mode)) return 0;
  bool parse = !(archive && honourZipOption && skipZipTags());
  uint32_t seconds = 0;
  {
    FdSource src(fd);
    if (src.valid()) seconds = readSongTagsFrom(src, archive, record, parse);
  }
  closeSharedFile(path, &fd);
  return seconds;
}

int32_t songDisplayTitle(std::u16string_view path, char16_t* out) {
  if (!out) return 0;
  std::memset(out, 0, kDisplayUnits * sizeof(char16_t));
  if (path.find(u'.') == std::u16string_view::npos) return 0;
  std::u16string ext = extensionLower(path);
  std::u16string title;
  if (ext == u".mp3" || isArchiveExt(ext)) {
    TagRecord rec;
    clearTagRecord(&rec);
    uint32_t length = readSongTags(path, &rec, true);
    std::u16string display = plat::utf8ToUtf16(plat::fieldView(rec.displayTitle, sizeof rec.displayTitle));
    std::u16string t = plat::utf8ToUtf16(plat::fieldView(rec.title, sizeof rec.title));
    if (length > 0 && !display.empty()) {
      title = display;
    } else if (!t.empty()) {
      std::u16string artist = plat::utf8ToUtf16(plat::fieldView(rec.artist, sizeof rec.artist));
      if (!artist.empty()) {
        char16_t cut[kArtistUnits + 1];
        plat::copyToField(cut, kArtistUnits + 1, artist);
        title = plat::u16view(cut, kArtistUnits + 1);
        title += u" - ";
      }
      title += t;
    }
  } else if (ext == u".mp4") {
    char buf[80] = {};
    readMp4Title(path, buf, int32_t(sizeof buf));
    title = plat::utf8ToUtf16(plat::fieldView(buf, sizeof buf));
  }
  if (title.empty()) return 0;
  plat::copyToField(out, kDisplayUnits, title);
  return int32_t(plat::u16nlen(out, kDisplayUnits));
}

}  // namespace zel
