#include "engine/songfile/headerlength.h"

#include <cstring>

#include "engine/songfile/bytesource.h"

namespace zel {

namespace {

uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }

// Reads through one block kept from the last miss: the header boxes and blocks lie close
// together, so a file takes a read or two.
class BlockReader {
 public:
  explicit BlockReader(ByteSource& src) : src_(src), size_(src.size()) {}
  uint64_t size() const { return size_; }
  bool read(uint64_t at, void* out, size_t n) {
    if (n > sizeof block_ || at > size_ || n > size_ - at) return false;
    if (at < blockAt_ || at + n > blockAt_ + blockLen_) {
      blockAt_ = at;
      blockLen_ = src_.readAt(at, block_, sizeof block_);
      if (blockLen_ < n) return false;
    }
    std::memcpy(out, block_ + (at - blockAt_), n);
    return true;
  }

 private:
  ByteSource& src_;
  uint64_t size_;
  uint64_t blockAt_ = 0;
  size_t blockLen_ = 0;
  uint8_t block_[8192];
};

// The framework's rescaling of `value` ticks of 1/`scale` s to microseconds: to the nearest,
// halves away from zero.
std::optional<int64_t> toMicros(uint64_t value, uint64_t scale) {
  if (scale == 0) return std::nullopt;
  unsigned __int128 us = (static_cast<unsigned __int128>(value) * 1000000u + scale / 2) / scale;
  if (us > static_cast<unsigned __int128>(INT64_MAX / 16)) return std::nullopt;
  return static_cast<int64_t>(us);
}

constexpr size_t kFlacStreamInfo = 34;
constexpr int kMaxFlacBlocks = 1024;

// ---- MP4 boxes ----

struct Box {
  uint64_t at = 0, body = 0, end = 0;  // where it starts, its contents, its end
  char type[4] = {};
  bool is(const char* t) const { return std::memcmp(type, t, 4) == 0; }
};

// The box at `at`, which must end within `limit`; false for a box cut short or malformed.
bool boxAt(BlockReader& r, uint64_t at, uint64_t limit, Box* b) {
  uint8_t h[16];
  if (limit < at || limit - at < 8 || !r.read(at, h, 8)) return false;
  uint64_t n = be32(h);
  uint64_t header = 8;
  if (n == 1) {
    if (limit - at < 16 || !r.read(at + 8, h + 8, 8)) return false;
    n = be64(h + 8);
    header = 16;
  } else if (n == 0) {
    n = limit - at;  // runs to the end of what holds it
  }
  if (n < header || n > limit - at) return false;
  b->at = at;
  b->body = at + header;
  b->end = at + n;
  std::memcpy(b->type, h + 4, 4);
  return true;
}

constexpr int kMaxChildren = 4096;

// Calls `each(box)` for every child box of [from, end) until it returns false; false when a
// child is cut short or there are too many.
template <class F>
bool eachChild(BlockReader& r, uint64_t from, uint64_t end, F each) {
  int count = 0;
  for (uint64_t at = from; at < end;) {
    Box b;
    if (++count > kMaxChildren || !boxAt(r, at, end, &b)) return false;
    if (!each(b)) return true;
    at = b.end;
  }
  return true;
}

// A track whose media handler is sound.
bool isSoundTrack(BlockReader& r, const Box& trak) {
  bool sound = false;
  eachChild(r, trak.body, trak.end, [&](const Box& mdia) {
    if (!mdia.is("mdia")) return true;
    eachChild(r, mdia.body, mdia.end, [&](const Box& hdlr) {
      if (!hdlr.is("hdlr")) return true;
      uint8_t h[12];
      sound = hdlr.end - hdlr.body >= 12 && r.read(hdlr.body, h, 12) && std::memcmp(h + 8, "soun", 4) == 0;
      return false;
    });
    return false;
  });
  return sound;
}

// The movie header's length of a movie that is not fragmented and has a sound track.
std::optional<int64_t> movieLength(BlockReader& r, const Box& moov) {
  std::optional<int64_t> length;
  int headers = 0;
  bool sound = false, doubt = false;
  bool whole = eachChild(r, moov.body, moov.end, [&](const Box& b) {
    if (b.is("mvhd")) {
      ++headers;
      uint8_t h[32];
      const uint64_t n = b.end - b.body;
      if (n < 4 || !r.read(b.body, h, 4)) return doubt = true, false;
      // A time scale past the signed range is taken for 1 by the framework: left to it.
      if (h[0] == 0 && n >= 20 && r.read(b.body, h, 20)) {
        const uint32_t d = be32(h + 16), scale = be32(h + 12);
        if (d != 0 && d != UINT32_MAX && scale <= INT32_MAX) length = toMicros(d, scale);
      } else if (h[0] == 1 && n >= 32 && r.read(b.body, h, 32)) {
        const uint64_t d = be64(h + 24);
        const uint32_t scale = be32(h + 20);
        if (d != 0 && d <= INT64_MAX && scale <= INT32_MAX) length = toMicros(d, scale);
      }
      if (!length) doubt = true;
      return !doubt;
    }
    // Fragments carry their own timing, a compressed movie its own boxes.
    if (b.is("mvex") || b.is("cmov")) return doubt = true, false;
    if (b.is("trak") && !sound) sound = isSoundTrack(r, b);
    return true;
  });
  if (!whole || doubt || headers != 1 || !sound || !length || *length <= 0) return std::nullopt;
  return length;
}

}  // namespace

std::optional<int64_t> flacHeaderLength(ByteSource& src) {
  BlockReader r(src);
  uint8_t h[4 + kFlacStreamInfo];
  if (!r.read(0, h, 4) || std::memcmp(h, "fLaC", 4) != 0) return std::nullopt;
  uint64_t at = 4;
  uint64_t samples = 0;
  uint32_t rate = 0;
  for (int i = 0;; ++i) {
    if (i == kMaxFlacBlocks || !r.read(at, h, 4)) return std::nullopt;
    const bool last = (h[0] & 0x80) != 0;
    const int type = h[0] & 0x7F;
    const uint32_t size = be24(h + 1);
    if (size > r.size() - at - 4) return std::nullopt;  // cut short: opening it fails
    if (i == 0) {
      // The stream information first, with the values the framework takes a FLAC file by.
      if (type != 0 || size != kFlacStreamInfo || !r.read(at + 4, h + 4, kFlacStreamInfo))
        return std::nullopt;
      const uint8_t* s = h + 4;
      const uint32_t minBlock = be16(s), maxBlock = be16(s + 2);
      rate = be24(s + 10) >> 4;
      const uint32_t bits = ((be16(s + 12) >> 4) & 0x1F) + 1;
      samples = (uint64_t(s[13] & 0x0F) << 32) | be32(s + 14);
      if (minBlock < 16 || maxBlock < minBlock || rate == 0 || rate > 655350 || samples == 0)
        return std::nullopt;
      if (bits != 8 && bits != 12 && bits != 16 && bits != 20 && bits != 24) return std::nullopt;
    } else if (type == 0 || type >= 5) {
      // A second stream information, a cue sheet or picture the framework parses and may
      // refuse, or a block of no known type.
      return std::nullopt;
    }
    at += 4 + uint64_t{size};
    if (last) break;
  }
  return toMicros(samples, rate);
}

std::optional<int64_t> mp4HeaderLength(ByteSource& src) {
  BlockReader r(src);
  const uint64_t size = r.size();
  Box first;
  if (!boxAt(r, 0, size, &first) || !first.is("ftyp")) return std::nullopt;
  std::optional<int64_t> length;
  bool movie = false, media = false, doubt = false;
  // The top-level boxes up to the first movie and media data, as the framework reads them.
  bool whole = eachChild(r, 0, size, [&](const Box& b) {
    if (b.is("moov")) {
      if (movie) return doubt = true, false;
      movie = true;
      length = movieLength(r, b);
      if (!length) return doubt = true, false;
    } else if (b.is("mdat")) {
      media = true;
    } else if (b.is("moof") || b.is("sidx")) {
      return doubt = true, false;
    }
    return !(movie && media);
  });
  if (!whole || doubt || !movie || !media) return std::nullopt;
  return length;
}

std::optional<int64_t> headerLength(ByteSource& src) {
  uint8_t h[8];
  if (!src.readExact(0, h, 8)) return std::nullopt;
  if (std::memcmp(h, "fLaC", 4) == 0) return flacHeaderLength(src);
  if (std::memcmp(h + 4, "ftyp", 4) == 0) return mp4HeaderLength(src);
  return std::nullopt;
}

}  // namespace zel
