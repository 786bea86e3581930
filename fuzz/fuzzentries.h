#pragma once
// The entry points of the fuzz targets, shared by the libFuzzer programs and the ordinary test
// that replays the corpus. Each takes arbitrary bytes and must neither crash nor break an
// invariant (a broken invariant traps).
#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "engine/picture/imageload.h"
#include "engine/songfile/bytesource.h"
#include "engine/songfile/deflate64.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/mp3length.h"
#include "engine/songfile/tagreader.h"
#include "engine/songfile/zipentryreader.h"
#include "engine/songfile/zipreader.h"

namespace zelfuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every text field ends inside its width.
inline void checkRecord(const TagRecord& r) {
  check(std::memchr(r.title, 0, sizeof r.title));
  check(std::memchr(r.artist, 0, sizeof r.artist));
  check(std::memchr(r.album, 0, sizeof r.album));
  check(std::memchr(r.comment, 0, sizeof r.comment));
  check(std::memchr(r.genreText, 0, sizeof r.genreText));
  check(std::memchr(r.displayTitle, 0, sizeof r.displayTitle));
  check(r.genreNumber >= -1 && r.genreNumber < zel::kId3GenreCount && r.genreNumber != 126);
}

// Zip reader: every member extracted, the in-place MP3 reader and the tag reader on the archive.
inline int fuzzZip(const uint8_t* data, size_t size) {
  zel::MemorySource src(data, size);
  zel::ZipReader zip(src);
  if (zip.locateDirectory()) {
    int visited = 0;
    zip.walk([&](const zel::ZipMemberInfo& m) {
      std::vector<uint8_t> out;
      zel::ZipError e = zip.extract(m, &out);
      if (e == zel::ZipError::None || e == zel::ZipError::BadCrc) check(out.size() == m.uncompressedSize);
      else check(out.empty());
      return ++visited < 64;
    });
  }
  if (auto r = zel::ZipEntryReader::openFirstMp3(src)) {
    uint8_t buf[4096];
    uint64_t total = 0;
    while (total < (4u << 20) && r->read(buf, sizeof buf)) total += sizeof buf;
  }
  TagRecord rec;
  zel::clearTagRecord(&rec);
  zel::readSongTagsFrom(src, true, &rec, true);
  checkRecord(rec);
  return 0;
}

struct PieceFeed {
  const uint8_t* data;
  size_t left;
  unsigned piece;
};
inline unsigned feedPieces(void* ctx, const uint8_t** p) {
  auto* f = static_cast<PieceFeed*>(ctx);
  unsigned n = f->left < f->piece ? unsigned(f->left) : f->piece;
  *p = f->data;
  f->data += n;
  f->left -= n;
  return n;
}
struct CollectSink {
  std::vector<uint8_t>* out;
  size_t cap;
};
inline int collectPieces(void* ctx, const uint8_t* p, unsigned n) {
  auto* s = static_cast<CollectSink*>(ctx);
  check(n > 0 && n <= zel::kDeflate64Window);
  if (s->out->size() + n > s->cap) return 1;
  s->out->insert(s->out->end(), p, p + n);
  return 0;
}

inline int inflate64All(const uint8_t* data, size_t size, unsigned piece, std::vector<uint8_t>* out,
                        size_t cap) {
  std::vector<uint8_t> window(zel::kDeflate64Window);
  z_stream zs{};
  check(zel::deflate64Init(&zs, window.data(), ZLIB_VERSION, int(sizeof(z_stream))) == 0);
  PieceFeed feed{data, size, piece};
  CollectSink sink{out, cap};
  int r = zel::deflate64Inflate(&zs, feedPieces, &feed, collectPieces, &sink);
  check(r == 1 || r == -3 || r == -5);
  check(r != -3 || zs.msg != nullptr);
  check(zs.avail_in <= size);
  zel::deflate64End(&zs);
  return r;
}

// Deflate64: the first byte picks the input piece size and the mode. In one mode the rest is a
// raw stream; in the other it is first compressed by zlib with literals only or stored blocks
// (where deflate and Deflate64 agree), and must come back unchanged.
inline int fuzzDeflate64(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned piece = 1u + (data[0] >> 1) * 37u;
  const uint8_t* body = data + 1;
  size_t n = size - 1;
  std::vector<uint8_t> out;
  if ((data[0] & 1) == 0) {
    inflate64All(body, n, piece, &out, 32u << 20);
    return 0;
  }
  z_stream zs{};
  int level = (n & 1) ? 0 : 6;
  check(deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) == Z_OK);
  std::vector<uint8_t> packed(deflateBound(&zs, uLong(n)) + 16);
  zs.next_in = const_cast<Bytef*>(body);
  zs.avail_in = uInt(n);
  zs.next_out = packed.data();
  zs.avail_out = uInt(packed.size());
  check(deflate(&zs, Z_FINISH) == Z_STREAM_END);
  packed.resize(zs.total_out);
  deflateEnd(&zs);
  check(inflate64All(packed.data(), packed.size(), piece, &out, n + 1) == 1);
  check(out.size() == n && (n == 0 || std::memcmp(out.data(), body, n) == 0));
  std::vector<uint8_t> direct(n);
  check(zel::inflate64Buffer(packed.data(), packed.size(), direct.data(), n));
  return 0;
}

// ID3: the v2 parser with and without pictures, the text decoder into small fields, the v1
// unpacker, and the tag reader on the bytes as a plain .mp3.
inline int fuzzId3(const uint8_t* data, size_t size) {
  TagRecord rec;
  zel::Id3Picture pic;
  zel::ParseId3Tag(&rec, data, size, false, &pic);
  checkRecord(rec);
  zel::FreeImage(rec.coverBitmap);
  rec.coverBitmap = nullptr;
  check(pic.data.size() <= zel::kMaxCoverPictureBytes);
  zel::ParseId3Tag(&rec, data, size, true, &pic);
  checkRecord(rec);
  check(pic.data.empty());
  for (size_t cap : {2u, 3u, 5u, 20u}) {
    char buf[20];
    std::memset(buf, 'x', sizeof buf);
    zel::decodeTextFrame(data, size, buf, cap);
    check(size < 2 || std::memchr(buf, 0, cap) != nullptr);
  }
  if (size >= 128) {
    zel::clearTagRecord(&rec);
    zel::unpackId3v1(&rec, data + size - 128);
    checkRecord(rec);
  }
  zel::MemorySource src(data, size);
  zel::clearTagRecord(&rec);
  zel::readSongTagsFrom(src, false, &rec, true);
  checkRecord(rec);
  return 0;
}

// MP3 header scan: the first-frame search, whole and in two steps, over exactly the bytes given.
inline int fuzzMp3Scan(const uint8_t* data, size_t size) {
  std::vector<uint8_t> exact(data, data + size);  // no slack behind the bytes
  if (size >= 10) zel::id3v2TagSize(exact.data());
  if (size >= 4) zel::mp3FrameInfo(uint32_t(exact[0]) << 24 | exact[1] << 16 | exact[2] << 8 | exact[3], nullptr);
  auto whole = zel::findFirstMp3Frame(exact.data(), exact.size(), exact.size() * 3u);
  check(whole.seconds == 0 || whole.offset < zel::kFirstFrameSearch);
  size_t part = size / 2;
  auto first = zel::findFirstMp3Frame(exact.data(), part, exact.size() * 3u, 0, false);
  if (first.seconds == 0) first = zel::findFirstMp3Frame(exact.data(), exact.size(), exact.size() * 3u, first.next, true);
  check(first.seconds == whole.seconds && first.offset == whole.offset);
  return 0;
}

}  // namespace zelfuzz
