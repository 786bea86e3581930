/*
 * Finds a zip archive's directory, walks its entries and decodes whole members, checking sizes and
 * checksum. locateDirectory has to succeed before walk gives anything, and it also sets the shift
 * that dataOffset needs for archives with data in front. extract builds on dataOffset, decodes
 * into a growing buffer and compares the CRC. The functions that take a path open the file, run
 * these steps and close it again, except that zipFindSongPair hands the open descriptor to its
 * caller on success.
 */
#include "engine/songfile/zipreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>

#include "engine/songfile/deflate64.h"
#include "engine/songfile/sharedfiles.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZipAesMethod = 99;  // WinZip AES: the data is encrypted
constexpr size_t kZip64Locator = 20;
constexpr size_t kZip64End = 56;
constexpr size_t kEndRecord = 22;
constexpr size_t kCentralHeader = 46;
constexpr size_t kLocalHeader = 30;
constexpr unsigned kInflatePiece = 65535;

// The most a deflate stream can expand: 258 bytes for a two-bit match; Deflate64: 65,538 bytes
// for an 18-bit match. Block headers only lower these.
constexpr uint64_t kDeflateRatio = 1032;
// 65,538 bytes for 18 bits are about 29,128 bytes for each compressed byte, rounded up here. The
// same sum for deflate, 258 bytes for 2 bits, gives exactly 1032.
constexpr uint64_t kDeflate64Ratio = 29200;

// Put together byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of `p`.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }

// Replaces the 32-bit fields marked 0xFFFFFFFF by their values in a zip64 extra field (which
// holds, in this order, only the marked ones). False when the field is missing or too short.
bool readZip64Extra(const uint8_t* extra, size_t n, ZipMemberInfo& m, bool usize, bool csize,
                    bool offset) {
  // Each record is a two-byte id, a two-byte length and that many bytes of data. One that claims
  // to run past the end fails the whole field.
  for (size_t p = 0; p + 4 <= n;) {
    uint16_t id = le16(extra + p), len = le16(extra + p + 2);
    if (p + 4 + len > n) return false;
    if (id == kZip64ExtraId) {
      const uint8_t* v = extra + p + 4;
      // With the uncompressed size and the offset marked, for example, 16 bytes are needed: the
      // size at 0 and the offset at 8. The length is tested before `m` is touched, so a failure
      // leaves the markers in place.
      size_t need = 8 * (size_t(usize) + size_t(csize) + size_t(offset));
      if (len < need) return false;
      if (usize) m.uncompressedSize = le64(v), v += 8;
      if (csize) m.compressedSize = le64(v), v += 8;
      if (offset) m.localHeaderOffset = le64(v);
      return true;
    }
    p += 4 + size_t(len);
  }
  return false;
}

// Turns down a declared size that the compressed bytes could not produce, before memory is spent
// on it. 100 deflated bytes may declare at most 100 * 1032 + 1024 = 104,224 bytes.
bool plausibleSize(const ZipMemberInfo& m) {
  if (m.uncompressedSize > kMaxZipMemberBytes) return false;
  uint64_t c = m.compressedSize;
  switch (m.method) {
    case kZipStored: return true;  // equal sizes are checked as part of the data
    case kZipDeflated: return m.uncompressedSize <= c * kDeflateRatio + 1024;
    case kZipDeflate64: return m.uncompressedSize <= c * kDeflate64Ratio + 65536;
    default: return true;
  }
}

// First allocation for a member's output: the declared size only when the compressed bytes can
// plausibly give it at ordinary ratios; beyond that the buffer grows with what really comes out,
// so a directory that lies costs no more memory than the data behind it.
constexpr size_t kFirstOutput = 1u << 20;
// 200,000 packed bytes reserve at most 3,200,000 bytes at first, even if the directory declares
// 50,000,000.
constexpr uint64_t kOrdinaryRatio = 16;

struct GrowSink {
  std::vector<uint8_t>* out;
  size_t limit;
};
int growPiece(void* ctx, const uint8_t* p, unsigned n) {
  auto* s = static_cast<GrowSink*>(ctx);
  // The buffer never grows past the limit, so this subtraction cannot wrap around.
  if (n > s->limit - s->out->size()) return 1;
  s->out->insert(s->out->end(), p, p + n);
  return 0;
}
unsigned feedWhole(void* ctx, const uint8_t** p);

// Decodes into `out`, which ends up exactly `size` bytes long, or fails.
bool decodeGrowing(uint16_t method, const std::vector<uint8_t>& packed, uint32_t size,
                   std::vector<uint8_t>* out) {
  out->clear();
  // At least 1 MiB is allowed as the first guess, but the declared size caps it, so small members
  // reserve just what they need.
  uint64_t guess = std::max<uint64_t>(kFirstOutput, uint64_t(packed.size()) * kOrdinaryRatio);
  out->reserve(size_t(std::min<uint64_t>(size, guess)));
  if (method == kZipStored) {
    if (packed.size() != size) return false;
    out->assign(packed.begin(), packed.end());
    return true;
  }
  if (method == kZipDeflate64) {
    std::unique_ptr<uint8_t[]> window(new uint8_t[kDeflate64Window]);
    z_stream zs{};
    if (deflate64Init(&zs, window.get(), ZLIB_VERSION, int(sizeof(z_stream))) != kD64Ok) return false;
    std::pair<const uint8_t*, size_t> feed{packed.data(), packed.size()};
    GrowSink sink{out, size};
    int r = deflate64Inflate(&zs, feedWhole, &feed, growPiece, &sink);
    // Ended before the result is looked at, so that a failed run frees the decoder too.
    deflate64End(&zs);
    return r == kD64StreamEnd && out->size() == size;
  }
  // zlib counts its input in 32 bits, so a larger packed member is refused here instead of being
  // cut.
  if (method != kZipDeflated || packed.size() > UINT32_MAX) return false;
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = uInt(packed.size());
  int r = Z_OK;
  // One byte of room beyond the declared size tells a stream that is too long.
  while (r == Z_OK) {
    size_t have = out->size();
    // Leaving here keeps r at Z_OK, so a stream longer than declared fails the final test.
    if (have > size) break;
    // The buffer about doubles each round. For a declared size of 3,000,000 the steps are
    // 1,048,576, again 1,048,576, and then the 902,849 bytes left, counting the extra one.
    size_t room = std::min<size_t>(size + 1 - have, std::max<size_t>(have, kFirstOutput));
    out->resize(have + room);
    zs.next_out = out->data() + have;
    zs.avail_out = uInt(room);
    r = inflate(&zs, Z_NO_FLUSH);
    // Cut back to what was really written, so that out->size() is the true count in the next round
    // and at the end.
    out->resize(have + room - zs.avail_out);
    // Z_BUF_ERROR says that no progress was possible. With output room left the input must be used
    // up; with none left another round with more room can go on.
    if (r == Z_BUF_ERROR && zs.avail_out != 0) break;  // input ran out before the end
    if (r == Z_BUF_ERROR) r = Z_OK;
  }
  inflateEnd(&zs);
  return r == Z_STREAM_END && out->size() == size;
}

// Hands out the packed bytes in pieces without copying them, then returns 0 once nothing is left.
unsigned feedWhole(void* ctx, const uint8_t** p) {
  auto* f = static_cast<std::pair<const uint8_t*, size_t>*>(ctx);
  unsigned n = f->second < kInflatePiece ? unsigned(f->second) : kInflatePiece;
  *p = f->first;
  f->first += n;
  f->second -= n;
  return n;
}

}  // namespace

// The dot is part of the result: "Song.MP3" gives ".mp3", and a name without a dot gives an empty
// string. A dot in a folder name alone gives something like ".b/readme", which matches no
// extension looked for here.
std::string lowerCaseExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return plat::toLowerAscii(name.substr(dot));
}

// Tells whether a directory really starts at `offset` by the signature of its first entry.
bool ZipReader::directoryAt(uint64_t offset, uint64_t size) {
  if (size == 0) return true;  // an archive without members
  uint8_t sig[4];
  return src_.readExact(offset, sig, sizeof sig) && le32(sig) == kCentralSignature;
}

bool ZipReader::locateDirectory() {
  // Cleared first, so that after a failed search walk visits nothing.
  located_ = false;
  uint64_t size = src_.size();
  size_t n = size < kZipEndSearch ? size_t(size) : kZipEndSearch;
  if (n < kEndRecord) return false;
  std::vector<uint8_t> tail(n);
  uint64_t base = size - n;
  if (!src_.readExact(base, tail.data(), n)) return false;
  // Searched from the end backwards, because a comment may follow the end record. The start at n -
  // 22 leaves room for a whole record, so the reads at 12 and 16 stay inside `tail`. A signature
  // that leads to no directory is passed over and the search goes on.
  for (size_t pos = n - kEndRecord + 1; pos-- > 0;) {
    if (le32(&tail[pos]) != kEndSignature) continue;
    uint64_t recordPos = base + pos;
    uint64_t dirSize = le32(&tail[pos + 12]);
    uint64_t dirOffset = le32(&tail[pos + 16]);
    uint64_t dirEnd = recordPos;  // the directory ends where the (zip64) end record begins
    bool z64 = false;
    uint8_t loc[kZip64Locator];
    // The first test keeps the subtractions below from wrapping around in a small file.
    if (recordPos >= kZip64Locator + kZip64End &&
        src_.readExact(recordPos - kZip64Locator, loc, sizeof loc) &&
        le32(loc) == kZip64LocatorSignature) {
      // The zip64 end record: where the locator says, or (with data in front of the archive)
      // right before the locator.
      uint8_t rec[kZip64End];
      uint64_t stated = le64(loc + 8);
      uint64_t before = recordPos - kZip64Locator - kZip64End;
      uint64_t at = UINT64_MAX;
      // The stated place is tried first, and the one right before the locator only if no zip64 end
      // record is found there.
      for (uint64_t c : {stated, before})
        if (at == UINT64_MAX && c < recordPos && src_.readExact(c, rec, sizeof rec) &&
            le32(rec) == kZip64EndSignature)
          at = c;
      if (at != UINT64_MAX) {
        dirSize = le64(rec + 40);
        dirOffset = le64(rec + 48);
        dirEnd = at;
        z64 = true;
      }
    }
    // Both values now lie within the file, so the signed subtraction below cannot overflow.
    // Example: a 300-byte directory stated at 10,000 whose end record stands at 10,800 gives a
    // shift of 10,800 - 300 - 10,000 = 500, the bytes in front of the archive.
    if (dirSize > dirEnd || dirOffset > dirEnd) continue;
    // Bytes in front of the archive move everything by the same amount; bytes between the
    // directory and its end record do not.
    int64_t shift = int64_t(dirEnd - dirSize) - int64_t(dirOffset);
    // If no entry stands at the shifted place, the gap may lie between the directory and its end
    // record. Then the stated offset is right as it is, and the shift must be 0 for the members as
    // well.
    if (shift < 0 || !directoryAt(dirOffset + uint64_t(shift), dirSize)) {
      if (shift == 0 || !directoryAt(dirOffset, dirSize)) continue;
      shift = 0;
    }
    shift_ = shift;
    dirOffset_ = dirOffset + uint64_t(shift);
    endOffset_ = recordPos;
    zip64_ = z64;
    located_ = true;
    return true;
  }
  return false;
}

// Goes from entry to entry until the signature no longer fits, which at the end record is the
// normal way out; the entry count stored there is not used. The visitor returns false to stop. The
// entry it is given lives for that one call, so it must copy what it wants to keep.
void ZipReader::walk(const std::function<bool(const ZipMemberInfo&)>& visit) {
  if (!located_) return;
  uint64_t pos = dirOffset_;
  uint8_t h[kCentralHeader];
  std::string name;
  std::vector<uint8_t> extra;
  for (;;) {
    if (!src_.readExact(pos, h, kCentralHeader) || le32(h) != kCentralSignature) return;
    uint16_t nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
    name.resize(nameLen);
    if (nameLen && !src_.readExact(pos + kCentralHeader, name.data(), nameLen)) return;
    ZipMemberInfo m;
    m.centralOffset = pos;
    // Fixed part and three variable parts together: a 12-letter name without extra field or
    // comment makes 58 bytes. `pos` moves on by this much before the visitor runs.
    m.centralSize = uint32_t(kCentralHeader + nameLen + extraLen + commentLen);
    pos += m.centralSize;

    m.flags = le16(h + 8);
    m.method = le16(h + 10);
    m.crc32 = le32(h + 16);
    m.compressedSize = le32(h + 20);
    m.uncompressedSize = le32(h + 24);
    m.localHeaderOffset = le32(h + 42);
    bool bigU = m.uncompressedSize == kZip64Marker, bigC = m.compressedSize == kZip64Marker;
    bool bigOff = m.localHeaderOffset == kZip64Marker;
    if (bigU || bigC || bigOff) {
      extra.resize(extraLen);
      // When the extra field cannot be read or used, the fields keep 0xFFFFFFFF and zip64 stays
      // false; the entry is still visited.
      if (extraLen && src_.readExact(m.centralOffset + kCentralHeader + nameLen, extra.data(), extraLen))
        m.zip64 = readZip64Extra(extra.data(), extraLen, m, bigU, bigC, bigOff);
    }
    m.rawName = name.substr(0, name.find('\0'));
    // Zip programs on this system write UTF-8 names without the flag; a name that is not valid
    // UTF-8 comes from the other systems' code page.
    bool utf8 = (m.flags & kZipFlagUtf8) || plat::isValidUtf8(m.rawName);
    m.name = utf8 ? plat::utf8ToUtf16(m.rawName) : plat::cp1252ToUtf16(m.rawName);
    std::string ext = lowerCaseExtension(m.rawName);
    m.isMp3 = ext == ".mp3";
    m.isCdg = ext == ".cdg";
    if (!visit(m)) return;
  }
}

// Empty when locateDirectory has not succeeded, since walk then returns at once.
std::vector<ZipMemberInfo> ZipReader::members() {
  std::vector<ZipMemberInfo> all;
  walk([&](const ZipMemberInfo& m) {
    all.push_back(m);
    return true;
  });
  return all;
}

// The name and extra lengths are taken from the local header, as its extra field may differ in
// length from the one in the directory. A header at 0 with an 8-byte name and 28 extra bytes puts
// the data at 30 + 8 + 28 = 66. The shift found by locateDirectory is added first.
bool ZipReader::dataOffset(const ZipMemberInfo& member, uint64_t* offset) {
  if (member.localHeaderOffset > src_.size()) return false;
  int64_t at = int64_t(member.localHeaderOffset) + shift_;
  if (at < 0) return false;
  uint8_t h[kLocalHeader];
  if (!src_.readExact(uint64_t(at), h, kLocalHeader) || le32(h) != kLocalSignature) return false;
  *offset = uint64_t(at) + kLocalHeader + le16(h + 26) + le16(h + 28);
  return true;
}

// Cheap tests on the directory entry come first, then the local header, and memory is taken only
// after those. On BadCrc the decoded bytes stay in `out` so the caller can decide about them; the
// other errors leave it empty.
ZipError ZipReader::extract(const ZipMemberInfo& m, std::vector<uint8_t>* out) {
  out->clear();
  if ((m.flags & kZipFlagEncrypted) || m.method == kZipAesMethod) return ZipError::Encrypted;
  if (m.method != kZipStored && m.method != kZipDeflated && m.method != kZipDeflate64)
    return ZipError::Method;
  if (!plausibleSize(m)) return ZipError::TooLarge;
  if (m.method == kZipStored && m.compressedSize != m.uncompressedSize) return ZipError::Corrupt;
  uint64_t at;
  if (!dataOffset(m, &at)) return ZipError::Unreadable;
  // The first comparison bounds the compressed size, so that the sum in the second one does not
  // wrap around.
  if (m.compressedSize > src_.size() || at + m.compressedSize > src_.size()) return ZipError::Unreadable;
  try {
    std::vector<uint8_t> packed(size_t(m.compressedSize));
    if (!src_.readExact(at, packed.data(), packed.size())) return ZipError::Unreadable;
    // An empty member is not decoded. It still goes through the checksum, where no bytes give 0,
    // so its entry must state 0 too.
    if (m.uncompressedSize > 0 &&
        !decodeGrowing(m.method, packed, uint32_t(m.uncompressedSize), out)) {
      out->clear();
      return ZipError::Corrupt;
    }
  } catch (const std::bad_alloc&) {
    out->clear();
    return ZipError::TooLarge;
  }
  uLong crc = ::crc32(0L, nullptr, 0);
  size_t done = 0;
  while (done < out->size()) {  // crc32 takes 32-bit lengths
    // Pieces of at most 1 GiB fit the 32-bit length.
    size_t n = out->size() - done < (1u << 30) ? out->size() - done : (1u << 30);
    crc = ::crc32(crc, out->data() + done, uInt(n));
    done += n;
  }
  return uint32_t(crc) == m.crc32 ? ZipError::None : ZipError::BadCrc;
}

// Names for messages only; having a name here does not mean that extract can decode the method. An
// unlisted number such as 42 gives "method 42".
std::string zipMethodName(uint16_t method) {
  switch (method) {
    case 0: return "Stored";
    case 1: return "Shrink";
    case 6: return "Implode";
    case 8: return "Deflate";
    case 9: return "Deflate64";
    case 10: return "PKWARE DCL Implode";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 19: return "IBM LZ77";
    case 93: return "Zstandard";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case kZipAesMethod: return "AES";
    default: return "method " + std::to_string(method);
  }
}

// The texts start with "it" or "its" so that a caller can put the member's name in front, as
// zipFindSongPair does.
std::string zipErrorText(ZipError e, const ZipMemberInfo& m) {
  switch (e) {
    case ZipError::None: return {};
    case ZipError::Unreadable: return "it cannot be read (the archive is cut short)";
    case ZipError::TooLarge: return "it is too large";
    case ZipError::Encrypted: return "it is encrypted (protected by a password)";
    case ZipError::Method:
      return "its compression method (" + zipMethodName(m.method) + ") is not supported";
    case ZipError::Corrupt: return "its data is damaged";
    case ZipError::BadCrc: return "its data does not match its checksum";
  }
  return {};
}

// Decodes into a buffer of the caller's, which must have exactly the member's size: both a shorter
// and a longer result count as failure. No checksum is compared here.
bool zipDecompressMember(uint16_t method, const uint8_t* data, size_t size, uint8_t* out,
                         size_t outSize) {
  switch (method) {
    case kZipStored:
      if (size != outSize) return false;
      if (size) std::memcpy(out, data, size);
      return true;
    case kZipDeflated: return inflateRawBuffer(data, size, out, outSize);
    case kZipDeflate64: return inflate64Buffer(data, size, out, outSize);
    default: return false;
  }
}

bool inflateRawBuffer(const uint8_t* data, size_t size, uint8_t* out, size_t outSize) {
  if (size > UINT32_MAX || outSize > UINT32_MAX) return false;
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = uInt(size);
  zs.next_out = out;
  zs.avail_out = uInt(outSize);
  // Z_FINISH fits because all input and all room are given at once. If the room is too small, the
  // call does not return Z_STREAM_END and the result is false; `out` may then be partly written.
  int r = inflate(&zs, Z_FINISH);
  bool ok = r == Z_STREAM_END && zs.total_out == outSize;
  inflateEnd(&zs);
  return ok;
}

namespace {

struct BufferFeed {
  const uint8_t* data;
  size_t left;
};
unsigned feedPiece(void* ctx, const uint8_t** p) {
  auto* f = static_cast<BufferFeed*>(ctx);
  unsigned n = f->left < kInflatePiece ? unsigned(f->left) : kInflatePiece;
  *p = f->data;
  f->data += n;
  f->left -= n;
  return n;
}

struct BufferSink {
  uint8_t* out;
  size_t size;
  size_t written;
};
int sinkPiece(void* ctx, const uint8_t* p, unsigned n) {
  auto* s = static_cast<BufferSink*>(ctx);
  if (n > s->size - s->written) return 1;  // would overrun the member's declared size
  std::memcpy(s->out + s->written, p, n);
  s->written += n;
  return 0;
}

}  // namespace

bool inflate64Buffer(const uint8_t* data, size_t size, uint8_t* out, size_t outSize) {
  // Running out of memory becomes a plain false here instead of an exception.
  std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[kDeflate64Window]);
  if (!window) return false;
  z_stream zs{};
  if (deflate64Init(&zs, window.get(), ZLIB_VERSION, int(sizeof(z_stream))) != kD64Ok) return false;
  BufferFeed feed{data, size};
  BufferSink sink{out, outSize, 0};
  int r = deflate64Inflate(&zs, feedPiece, &feed, sinkPiece, &sink);
  deflate64End(&zs);
  return r == kD64StreamEnd && sink.written == outSize;
}

namespace {

// Why an archive's directory cannot be found, by what the file is instead.
std::string notAZipText(ByteSource& src) {
  // A short file may fill only part of this, so each comparison below first checks how many bytes
  // came.
  uint8_t head[8] = {};
  size_t n = src.readAt(0, head, sizeof head);
  if (n >= 6 && std::memcmp(head, "7z\xBC\xAF\x27\x1C", 6) == 0)
    return "it is a 7-Zip archive, not a zip archive";
  if (n >= 4 && std::memcmp(head, "Rar!", 4) == 0) return "it is a RAR archive, not a zip archive";
  return "it is not a zip archive (or it is cut short)";
}

}  // namespace

// Looks for the first MP3 and the first CD+G member and, when wanted, decodes them. On success the
// caller takes over the open descriptor in out->fd; on failure the file is closed and only `why`
// is filled in.
bool zipFindSongPair(std::u16string_view path, ZipSongPair* out, bool wantMp3Data,
                     bool wantCdgData, int openMode) {
  if (!out) return false;
  *out = ZipSongPair{};
  int fd = -1;
  int mode = openMode;
  if (!openSharedFile(path, &fd, &mode)) {
    out->why = "the file cannot be opened";
    return false;
  }
  bool ok = false;
  std::string why;
  {
    FdSource src(fd);
    ZipReader zip(src);
    ZipMemberInfo mp3, cdg;
    bool haveMp3 = false, haveCdg = false, mp3First = false;
    if (!src.valid()) {
      why = "the file cannot be read";
    } else if (!zip.locateDirectory()) {
      why = notAZipText(src);
    } else {
      zip.walk([&](const ZipMemberInfo& m) {
        if (m.isMp3 && !haveMp3) {
          mp3 = m;
          haveMp3 = true;
          // The MP3 comes first if no CD+G member has been seen yet; this decides the decoding
          // order below.
          mp3First = !haveCdg;
        } else if (m.isCdg && !haveCdg) {
          cdg = m;
          haveCdg = true;
        }
        return !(haveMp3 && haveCdg);
      });
      if (!haveMp3) why = "the archive holds no MP3 file";
      else if (!haveCdg) why = "the archive holds no CD+G file";
    }
    // Name and size are filled in even when the data is not wanted. A wrong checksum does not fail
    // the pair: the bytes are kept and the name goes into `damaged`. Other errors, an empty member
    // included, set `why` and fail.
    auto take = [&](const ZipMemberInfo& m, bool want, std::u16string* name,
                    std::vector<uint8_t>* data, uint32_t* size) {
      *name = m.name;
      *size = uint32_t(std::min<uint64_t>(m.uncompressedSize, UINT32_MAX));
      if (!want) return true;
      ZipError e = m.uncompressedSize == 0 ? ZipError::Corrupt : zip.extract(m, data);
      if (e == ZipError::BadCrc) {
        out->damaged.push_back(m.name);
        return true;
      }
      if (e != ZipError::None)
        why = plat::utf16ToUtf8(m.name) + ": " +
              (m.uncompressedSize == 0 ? std::string("it is empty") : zipErrorText(e, m));
      return e == ZipError::None;
    };
    ok = haveMp3 && haveCdg;
    // Decoded in directory order.
    if (ok && mp3First) ok = take(mp3, wantMp3Data, &out->mp3Name, &out->mp3Data, &out->mp3Size);
    // The two MP3 lines around this one exclude each other, so the MP3 is taken once, before or
    // after. After a failure the rest is skipped, and `why` keeps the first reason.
    if (ok) ok = take(cdg, wantCdgData, &out->cdgName, &out->cdgData, &out->cdgSize);
    if (ok && !mp3First) ok = take(mp3, wantMp3Data, &out->mp3Name, &out->mp3Data, &out->mp3Size);
    out->zip64 = zip.zip64() || mp3.zip64 || cdg.zip64;
  }
  // Results already taken are thrown away, so the caller never sees half a pair.
  if (!ok) {
    *out = ZipSongPair{};
    out->why = why;
    closeSharedFile(path, &fd);
    return false;
  }
  out->fd = fd;
  out->mode = mode;
  return true;
}

// Returns 0 when both kinds of member are listed and 1 otherwise, also when the file cannot be
// opened. Nothing is decoded, so damaged data is not noticed.
int checkZip(std::u16string_view path) {
  int fd = -1;
  int mode = 0;
  if (!openSharedFile(path, &fd, &mode)) return 1;
  bool haveMp3 = false, haveCdg = false;
  {
    FdSource src(fd);
    ZipReader zip(src);
    if (src.valid() && zip.locateDirectory()) {
      zip.walk([&](const ZipMemberInfo& m) {
        haveMp3 |= m.isMp3;
        haveCdg |= m.isCdg;
        return !(haveMp3 && haveCdg);
      });
    }
  }
  closeSharedFile(path, &fd);
  return haveMp3 && haveCdg ? 0 : 1;
}

// The name must match exactly, case included, and the first match is used. If the file or the
// member is not found, the result is Unreadable and `why` stays empty.
ZipError extractZipMember(std::u16string_view path, std::u16string_view member,
                          std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  if (why) why->clear();
  int fd = -1;
  int mode = 0;
  if (!openSharedFile(path, &fd, &mode)) return ZipError::Unreadable;
  ZipError result = ZipError::Unreadable;
  {
    FdSource src(fd);
    ZipReader zip(src);
    if (src.valid() && zip.locateDirectory()) {
      zip.walk([&](const ZipMemberInfo& m) {
        if (m.name != member) return true;
        result = zip.extract(m, out);
        if (why) *why = zipErrorText(result, m);
        return false;
      });
    }
    // Unlike in zipFindSongPair, bytes with a wrong checksum are dropped too.
    if (result != ZipError::None) out->clear();
  }
  closeSharedFile(path, &fd);
  return result;
}

}  // namespace zel
