/*
 * Builds a song's tag bytes in memory from a TagRecord: the ID3v2 blocks for the front of the song
 * and the 128-byte tail for its end. RewriteId3Tag reads the old first block into frames, drops
 * those the record replaces, converts the others to version 2.3 and then adds the record's own
 * fields and picture through the append functions. The size in the block's header is filled in
 * once its frames stand. Putting the bytes into a file is left to the caller.
 */
#include "engine/songfile/tagwriter.h"

#include <charconv>
#include <cstring>
#include <string>

#include "engine/songfile/id3convert.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/mp3length.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kHeader = 10;
constexpr size_t kTailSize = 128;

// Ids of the frames the record's fields replace, in every version's spelling.
constexpr std::string_view kRewrittenIds[] = {"TIT2", "TT2", "TPE1", "TP1", "TALB", "TAL", "TCON", "TCO",
                                              "TYER", "TYE", "TDRC", "TRCK", "TRK",  "COMM", "COM"};

std::string_view text(const char* field, size_t width) { return plat::fieldView(field, width); }

// Behind the encoding byte come the description and then the value, so parts[0] is the
// description. The size test comes first because data[0] and the bytes after it are read next.
bool isDisplayTitleFrame(const Id3Frame& f) {
  if ((f.id != "TXXX" && f.id != "TXX") || f.data.size() <= 2) return false;
  std::vector<std::u16string> parts = decodeId3Values(f.data[0], f.data.data() + 1, f.data.size() - 1);
  return !parts.empty() && parts[0] == plat::utf8ToUtf16(kDisplayTitleDescription);
}

// Version 2.3 stores a frame's size as four plain big-endian bytes, without the ten header bytes:
// 261 becomes 00 00 01 05. The caller must work the size out before it appends the body.
void appendFrameHeader(std::vector<uint8_t>& out, const char* id, size_t size) {
  out.insert(out.end(), id, id + 4);
  for (int s : {24, 16, 8, 0}) out.push_back(uint8_t(size >> s));
  out.push_back(0);
  out.push_back(0);
}

// Windows-1252 for the ID3v1 fields: the tag reader takes bytes that are not UTF-8 as
// Windows-1252, so what is written here reads back the same.
std::string toCp1252(std::string_view utf8, size_t maxBytes) {
  // Holds the characters of the bytes 0x80 to 0x9F in order, so an index plus 0x80 gives the byte
  // back: the euro sign stands at 0 and becomes 0x80.
  static const std::u16string high = [] {
    std::string bytes;
    for (int b = 0x80; b < 0xA0; ++b) bytes.push_back(char(b));
    return plat::cp1252ToUtf16(bytes);
  }();
  std::u16string wide = plat::utf8ToUtf16(utf8);
  std::string out;
  for (size_t i = 0; i < wide.size() && out.size() < maxBytes; ++i) {
    char16_t c = wide[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(char(c));
      continue;
    }
    size_t at = high.find(c);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) ++i;  // one mark for a pair
    out.push_back(at != std::u16string::npos && at < 0x20 ? char(0x80 + at) : '?');
  }
  return out;
}

}  // namespace

// The 5 counts the encoding byte, the byte-order mark and the two-byte terminator, so a text of
// four UTF-16 units makes a body of 13 bytes.
void appendTextFrame(std::vector<uint8_t>& frames, const char id[4], std::string_view t) {
  if (t.empty()) return;
  std::u16string u = plat::utf8ToUtf16(t);
  appendFrameHeader(frames, id, 2 * u.size() + 5);
  frames.push_back(1);
  appendUtf16(frames, u, true);
}

void appendTxxxFrame(std::vector<uint8_t>& frames, std::string_view description, std::string_view value) {
  if (description.empty() || value.empty()) return;
  std::u16string d = plat::utf8ToUtf16(description), v = plat::utf8ToUtf16(value);
  appendFrameHeader(frames, "TXXX", 2 * (d.size() + v.size()) + 9);
  frames.push_back(1);
  appendUtf16(frames, d, true);
  appendUtf16(frames, v, true);
}

// The 12 counts the encoding byte, three language letters, and a mark and terminator for each of
// two strings, the first being an empty description.
void appendCommFrame(std::vector<uint8_t>& frames, std::string_view t) {
  if (t.empty()) return;
  std::u16string u = plat::utf8ToUtf16(t);
  // Encoding 1 wants a byte-order mark in front of every string, the text's included.
  appendFrameHeader(frames, "COMM", 2 * u.size() + 12);
  frames.push_back(1);
  frames.insert(frames.end(), {'e', 'n', 'g'});
  appendUtf16(frames, u"", true);
  appendUtf16(frames, u, true);
}

void appendApicFrame(std::vector<uint8_t>& frames, std::string_view mime, std::span<const uint8_t> picture) {
  if (picture.empty()) return;
  // The 4 counts the encoding byte, the NUL behind the MIME type, the picture type and the NUL
  // that is the empty description.
  appendFrameHeader(frames, "APIC", picture.size() + mime.size() + 4);
  frames.push_back(0);
  frames.insert(frames.end(), mime.begin(), mime.end());
  frames.push_back(0);
  frames.push_back(3);  // front cover
  frames.push_back(0);  // empty description
  frames.insert(frames.end(), picture.begin(), picture.end());
}

std::vector<uint8_t> RewriteId3Tag(const TagRecord& r, std::span<const uint8_t> old, const TagRewrite& how,
                                   uint32_t* firstBlockSize) {
  std::vector<uint8_t> block(kHeader, 0);
  bool usable = old.size() > 9 && std::memcmp(old.data(), "ID3", 3) == 0 && old[3] >= 2 && old[3] <= 4;
  size_t extent = 0;
  if (usable) {
    // The stated size leaves out the ten header bytes. It is clipped to the bytes at hand, so a
    // block cut short is read no further than its end.
    size_t declared = kHeader + readSyncsafe32(old.data() + 6);
    extent = declared < old.size() ? declared : old.size();
    std::vector<Id3Frame> frames;
    int version = readId3Frames(old.data(), extent, &frames);
    // Several 2.4 credit lists become one 2.3 list of involved people.
    size_t people = std::string::npos;
    std::vector<Id3Frame> kept;
    for (const Id3Frame& f : frames) {
      bool rewritten = false;
      for (std::string_view id : kRewrittenIds) rewritten = rewritten || f.id == id;
      // The old frame goes even when the record's field is empty, and an empty field appends
      // nothing below, so clearing a field removes it from the song.
      if (rewritten || isDisplayTitleFrame(f)) continue;
      if ((f.id == "APIC" || f.id == "PIC") && !how.keepOldPictures) continue;
      std::optional<Id3Frame> v23 = frameToV23(version, f);
      if (!v23) continue;
      if (v23->id == "IPLS" && people != std::string::npos && v23->format == 0 && kept[people].format == 0 &&
          !v23->data.empty() && !kept[people].data.empty()) {
        Id3Frame& list = kept[people];
        // Both lists are decoded before list.data is overwritten. The merged list is then written
        // as UTF-16, whatever encodings the two had.
        std::vector<std::u16string> names = decodeId3Values(list.data[0], list.data.data() + 1, list.data.size() - 1);
        for (auto& n : decodeId3Values(v23->data[0], v23->data.data() + 1, v23->data.size() - 1))
          names.push_back(std::move(n));
        list.data.assign(1, 1);
        for (const auto& n : names) appendUtf16(list.data, n, true);
        continue;
      }
      // Kept as an index, since push_back may move the elements of `kept`.
      if (v23->id == "IPLS") people = kept.size();
      kept.push_back(std::move(*v23));
    }
    for (const Id3Frame& f : kept) appendV23Frame(block, f);
  }

  appendTextFrame(block, "TIT2", text(r.title, sizeof r.title));
  appendTextFrame(block, "TPE1", text(r.artist, sizeof r.artist));
  appendTextFrame(block, "TALB", text(r.album, sizeof r.album));
  appendTextFrame(block, "TCON", text(r.genreText, sizeof r.genreText));
  appendTxxxFrame(block, kDisplayTitleDescription, text(r.displayTitle, sizeof r.displayTitle));
  char num[32];
  if (r.year > 0) {
    auto end = std::to_chars(num, num + sizeof num, r.year).ptr;
    appendTextFrame(block, "TYER", std::string_view(num, size_t(end - num)));
  }
  if (r.track > 0) {
    std::string t = std::to_string(r.track);
    if (r.trackTotal >= 1) t += "/" + std::to_string(r.trackTotal);
    appendTextFrame(block, "TRCK", t);
  }
  appendCommFrame(block, text(r.comment, sizeof r.comment));
  if (!how.newPicture.empty()) appendApicFrame(block, how.newPictureMime, how.newPicture);

  uint32_t frames = uint32_t(block.size() - kHeader);
  std::memcpy(block.data(), "ID3\x03\x00\x00", 6);
  // Seven bits go into each byte and the top bit stays clear: 300 bytes of frames give 00 00 02
  // 2C.
  block[6] = uint8_t((frames >> 21) & 0x7F);
  block[7] = uint8_t((frames >> 14) & 0x7F);
  block[8] = uint8_t((frames >> 7) & 0x7F);
  block[9] = uint8_t(frames & 0x7F);
  if (firstBlockSize) *firstBlockSize = uint32_t(block.size());

  if (usable) {
    if (!how.dropExtraTags) block.insert(block.end(), old.begin() + ptrdiff_t(extent), old.end());
  } else if (!old.empty()) {
    // A first block that is no ID3v2 tag we can rebuild is not ours to change: it stays, and the
    // blocks behind it go only when asked.
    uint32_t first = old.size() >= kHeader ? id3v2TagSize(old.data()) : 0;
    // Without a usable size, or when the first block reaches the end, all old bytes stay even if
    // dropping was asked for.
    size_t keep = how.dropExtraTags && first > 0 && first < old.size() ? first : old.size();
    block.insert(block.end(), old.begin(), old.begin() + ptrdiff_t(keep));
  }
  return block;
}

std::array<uint8_t, 128> buildId3v1Tail(const TagRecord& r) {
  std::array<uint8_t, kTailSize> t{};
  std::memcpy(t.data(), "TAG", 3);
  // The array starts zeroed and toCp1252 gives at most `width` bytes, so a short text is padded
  // with zeros and a full one has no terminator.
  auto put = [&](size_t at, size_t width, std::string_view s) {
    std::string b = toCp1252(s, width);
    std::memcpy(&t[at], b.data(), b.size());
  };
  put(3, 30, text(r.title, sizeof r.title));
  put(33, 30, text(r.artist, sizeof r.artist));
  put(63, 30, text(r.album, sizeof r.album));
  if (r.year > 0) {
    char num[16];
    auto end = std::to_chars(num, num + sizeof num, r.year).ptr;
    size_t n = size_t(end - num) < 4 ? size_t(end - num) : 4;
    std::memcpy(&t[93], num, n);
  }
  put(97, 28, text(r.comment, sizeof r.comment));
  // A zero here followed by a non-zero byte is how ID3v1.1 marks a track number. Only the low byte
  // fits: track 300 is stored as 44.
  t[125] = 0;
  t[126] = uint8_t(r.track & 0xFF);
  t[127] = uint8_t(r.genreNumber & 0xFF);
  return t;
}

int32_t countExtraTagBlocks(std::span<const uint8_t> blocks, uint32_t firstBlockSize, uint32_t* bytes) {
  int32_t count = 0;
  uint64_t total = 0;
  size_t pos = firstBlockSize;
  while (pos + kHeader <= blocks.size()) {
    uint32_t n = id3v2TagSize(blocks.data() + pos);
    // A size of 0 ends the count, and without this test the loop would stand still.
    if (n == 0) break;
    ++count;
    total += n;
    pos += n;
  }
  if (bytes) *bytes = uint32_t(total);
  return count;
}

}  // namespace zel
