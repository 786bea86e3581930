#include "engine/songfile/mp4title.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/songfile/bytesource.h"
#include "engine/songfile/filereplacer.h"
#include "engine/songfile/reindexhook.h"
#include "engine/songfile/sharedfiles.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kIdSize = 16;
constexpr size_t kMarker = 4 + kIdSize;  // "uuid" and the id
constexpr size_t kBoxOverhead = 4 + kMarker + 1;

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }

bool isMarker(const uint8_t* p) {
  return std::memcmp(p, "uuid", 4) == 0 && std::memcmp(p + 4, kMp4TitleId, kIdSize) == 0;
}

// Longest prefix of `s` of at most `max` bytes that ends on a character boundary.
std::string_view cutUtf8(std::string_view s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

bool hasMp4Extension(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  return dot != std::u16string_view::npos && plat::iequalsAscii(path.substr(dot), u".mp4");
}

}  // namespace

// A size past the end, below a header's size, or a walk without end makes the file no MP4 we
// change. A box of size 0 runs to the end of the file.
bool walkMp4Boxes(ByteSource& src, std::vector<Mp4Box>* boxes, bool* openEnded) {
  const uint64_t size = src.size();
  uint64_t pos = 0;
  *openEnded = false;
  while (pos < size) {
    if (boxes->size() >= kMaxMp4Boxes) return false;
    uint8_t h[16 + kMarker];
    size_t got = src.readAt(pos, h, sizeof h);
    if (got < 8) return false;
    uint64_t n = be32(h);
    size_t header = 8;
    if (n == 1) {  // a 64-bit size follows the type
      if (got < 16) return false;
      n = be64(h + 8);
      header = 16;
      if (n < header) return false;
    } else if (n == 0) {
      n = size - pos;
      *openEnded = true;
    } else if (n < header) {
      return false;
    }
    if (n > size - pos) return false;
    Mp4Box b;
    b.at = pos;
    b.size = n;
    b.ours = n >= header + kIdSize && got >= header + kIdSize && std::memcmp(h + 4, "uuid", 4) == 0 &&
             std::memcmp(h + header, kMp4TitleId, kIdSize) == 0;
    boxes->push_back(b);
    pos += n;
  }
  return !boxes->empty();
}

void readMp4Title(std::u16string_view path, char* out, int32_t outSize) {
  if (!out || outSize <= 0) return;
  std::memset(out, 0, size_t(outSize));
  if (path.empty()) return;
  int fd = -1, mode = 0;
  if (!openSharedFile(path, &fd, &mode)) return;
  {
    FdSource src(fd);
    if (src.valid()) readMp4TitleFrom(src, out, outSize);
  }
  closeSharedFile(path, &fd);
}

void readMp4TitleFrom(ByteSource& src, char* out, int32_t outSize) {
  if (!out || outSize <= 0) return;
  std::memset(out, 0, size_t(outSize));
  uint64_t size = src.size();
  size_t n = size < kMp4TitleSearch ? size_t(size) : kMp4TitleSearch;
  std::vector<uint8_t> w(n);
  if (n < kMarker || !src.readExact(size - n, w.data(), n)) return;
  // The box we write ends the file; bytes that merely look like one inside the media data
  // come before it. Without such a box, the first marker found stands.
  size_t found = n, limit = n;
  for (size_t p = 0; p + kMarker <= n; ++p) {
    if (!isMarker(&w[p])) continue;
    uint32_t box = p >= 4 ? be32(&w[p - 4]) : 0;
    bool sane = box >= kBoxOverhead && p - 4 + box <= n;
    if (found == n || (sane && p - 4 + box == n)) {
      found = p;
      limit = sane ? p - 4 + box : n;  // a size field that fits the window bounds the title
    }
    if (sane && p - 4 + box == n) break;
  }
  if (found < n) {
    const char* t = reinterpret_cast<const char*>(&w[found + kMarker]);
    std::string_view title(t, plat::fieldView(t, limit - found - kMarker).size());
    plat::copyToField(out, size_t(outSize), cutUtf8(title, size_t(outSize) - 1));
  }
}

int32_t writeMp4Title(std::u16string_view path, const char* title) {
  if (path.empty() || !hasMp4Extension(path)) return -1;
  std::string full = fullSongPath(path);
  if (full.empty()) return 0;
  std::string_view text;
  if (title) text = cutUtf8(std::string_view(title, ::strnlen(title, kMaxMp4TitleBytes + 4)), kMaxMp4TitleBytes);

  int fd = -1, mode = 0;
  if (!openSharedFile(path, &fd, &mode)) return 0;
  int32_t result = 0;
  bool written = false;
  do {
    if (!(mode & kSharedReadWrite)) break;  // a file we may not write keeps its title
    FdSource src(fd);
    std::vector<Mp4Box> boxes;
    bool openEnded = false;
    if (!src.valid() || !walkMp4Boxes(src, &boxes, &openEnded)) break;
    bool lastOurs = boxes.back().ours;
    uint64_t cut = lastOurs ? boxes.back().at : src.size();
    std::vector<uint64_t> earlier;  // our boxes with data behind them: they become free space
    for (size_t i = 0; i + (lastOurs ? 1 : 0) < boxes.size(); ++i)
      if (boxes[i].ours) earlier.push_back(boxes[i].at);
    if (text.empty() && earlier.empty() && !lastOurs) {
      result = 1;  // no title to remove
      break;
    }
    // A last box that runs to the end of the file would swallow a box behind it.
    if (!text.empty() && openEnded && !lastOurs) break;

    FileReplacer out(full);
    out.appendFromFile(fd, 0, cut);
    for (uint64_t at : earlier) out.writeAt(at + 4, "free", 4);
    if (!text.empty()) {
      std::vector<uint8_t> box;
      uint32_t n = uint32_t(text.size() + kBoxOverhead);
      for (int s : {24, 16, 8, 0}) box.push_back(uint8_t(n >> s));
      box.insert(box.end(), {'u', 'u', 'i', 'd'});
      box.insert(box.end(), kMp4TitleId, kMp4TitleId + kIdSize);
      box.insert(box.end(), text.begin(), text.end());
      box.push_back(0);
      out.append(box);
    }
    written = out.commit();
    if (written) result = 1;
  } while (false);
  closeSharedFile(path, &fd);
  if (written) requestSongReindex(path);
  return result;
}

}  // namespace zel
