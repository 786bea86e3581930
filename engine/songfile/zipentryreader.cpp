/*
 * Reads one member of a zip archive from front to back without extracting it first. openFirstMp3
 * finds the member and starts its decoder; read and skip then take bytes from out_ and call refill
 * when it is used up. Stored and deflated members come piece by piece, while a Deflate64 member is
 * decoded in one run through the two callbacks. The byte source is held by reference, so it must
 * outlive the reader.
 */
#include "engine/songfile/zipentryreader.h"

#include <algorithm>
#include <cstring>

#include "engine/songfile/deflate64.h"
#include "engine/songfile/zipreader.h"

namespace zel {

ZipEntryReader::ZipEntryReader(ByteSource& src, uint64_t dataAt, uint64_t compressed,
                               uint32_t uncompressed, uint16_t method)
    : src_(src),
      dataAt_(dataAt),
      next_(dataAt),
      left_(compressed),
      compressed_(compressed),
      uncompressed_(uncompressed),
      method_(method) {}

// The flags are set only after a decoder has started, so what is ended here did begin. window_ is
// freed after this body, when the decoder no longer needs it.
ZipEntryReader::~ZipEntryReader() {
  if (zlibOn_) inflateEnd(&zs_);
  if (d64On_) deflate64End(&zs_);
}

std::unique_ptr<ZipEntryReader> ZipEntryReader::openFirstMp3(ByteSource& archive) {
  ZipReader zip(archive);
  if (!zip.locateDirectory()) return nullptr;
  ZipMemberInfo mp3;
  bool found = false;
  zip.walk([&](const ZipMemberInfo& m) {
    if (!m.isMp3) return true;
    mp3 = m;
    found = true;
    return false;
  });
  uint64_t at;
  // The size limit is tested before the size is narrowed to 32 bits below. dataOffset comes last
  // because it has to read the archive.
  if (!found || (mp3.flags & kZipFlagEncrypted) || mp3.uncompressedSize > kMaxZipMemberBytes ||
      !zip.dataOffset(mp3, &at))
    return nullptr;
  std::unique_ptr<ZipEntryReader> r(new ZipEntryReader(archive, at, mp3.compressedSize,
                                                       uint32_t(mp3.uncompressedSize), mp3.method));
  if (!r->start()) return nullptr;
  return r;
}

bool ZipEntryReader::start() {
  out_.resize(kPiece);
  if (method_ == kZipDeflated) {
    // The negative window size asks zlib for raw deflate data, as zip members have no zlib header;
    // 15 means a 32 KiB window.
    if (inflateInit2(&zs_, -15) != Z_OK) return false;
    zlibOn_ = true;
  } else if (method_ == kZipDeflate64) {
    window_.reset(new uint8_t[kDeflate64Window]);
    if (deflate64Init(&zs_, window_.get(), ZLIB_VERSION, int(sizeof(z_stream))) != kD64Ok)
      return false;
    d64On_ = true;
    d64Cap_ = std::min<size_t>(uncompressed_, kMaxZipMemberBytes);
  }
  return true;
}

// Returns 0 when the member's bytes are used up or a read fails. Each call overwrites in_, so the
// piece handed out before is gone.
unsigned ZipEntryReader::pullInput(void* self, const uint8_t** p) {
  auto* r = static_cast<ZipEntryReader*>(self);
  size_t n = size_t(std::min<uint64_t>(r->left_, kPiece));
  n = n ? r->src_.readAt(r->next_, r->in_, n) : 0;
  r->next_ += n;
  r->left_ -= n;
  *p = r->in_;
  return unsigned(n);
}

int ZipEntryReader::pushOutput(void* self, const uint8_t* p, unsigned n) {
  auto* r = static_cast<ZipEntryReader*>(self);
  if (n > r->d64Cap_ - r->outAvail_) return 1;  // more than the member declares
  if (r->out_.size() < r->outAvail_ + n) r->out_.resize(r->outAvail_ + n);
  std::memcpy(r->out_.data() + r->outAvail_, p, n);
  r->outAvail_ += n;
  return 0;
}

// Bytes still unread in the buffer are discarded, which is why read and skip call this only when
// none are left.
bool ZipEntryReader::refill() {
  outPos_ = 0;
  outAvail_ = 0;
  switch (method_) {
    case kZipStored: {
      if (left_ == 0) return false;
      size_t n = src_.readAt(next_, out_.data(), size_t(std::min<uint64_t>(left_, kPiece)));
      next_ += n;
      left_ -= n;
      outAvail_ = n;
      return n > 0;
    }
    case kZipDeflated: {
      // Feed input until some output comes: a block header alone may use a whole piece.
      for (;;) {
        if (zs_.avail_in == 0 && left_ > 0) {
          size_t n = src_.readAt(next_, in_, size_t(std::min<uint64_t>(left_, kPiece)));
          if (n == 0) return false;
          next_ += n;
          left_ -= n;
          zs_.next_in = in_;
          zs_.avail_in = uInt(n);
        }
        // Each round writes from the start of out_ again. That is allowed because zlib keeps its
        // own copy of the history that matches refer to.
        zs_.next_out = out_.data();
        zs_.avail_out = uInt(kPiece);
        int r = inflate(&zs_, Z_NO_FLUSH);
        outAvail_ = kPiece - zs_.avail_out;
        if (r != Z_OK && r != Z_STREAM_END) return false;
        if (outAvail_ > 0) return true;
        if (r == Z_STREAM_END || (zs_.avail_in == 0 && left_ == 0)) return false;
      }
    }
    case kZipDeflate64: {
      // One run yields the whole member, so a second refill can only mean its end.
      if (d64Done_) return false;
      d64Done_ = true;
      out_.clear();
      deflate64Inflate(&zs_, pullInput, this, pushOutput, this);
      d64Size_ = outAvail_;
      return outAvail_ > 0;  // what came before an error still counts
    }
    default:
      return false;
  }
}

bool ZipEntryReader::tail(uint8_t* dest, size_t n) {
  if (n > uncompressed_) return false;
  if (method_ == kZipStored) return src_.readExact(dataAt_ + uncompressed_ - n, dest, n);
  // d64Size_ is used because a later refill sets outAvail_ to 0 while the decoded bytes stay in
  // out_. A member that came out short has no known tail.
  if (method_ == kZipDeflate64 && d64Done_ && d64Size_ == uncompressed_ && out_.size() >= d64Size_) {
    std::memcpy(dest, out_.data() + d64Size_ - n, n);
    return true;
  }
  return false;
}

bool ZipEntryReader::stored() const { return method_ == kZipStored; }

size_t ZipEntryReader::readStoredAt(uint64_t at, uint8_t* dest, size_t n) {
  // Never past what the member declares, nor past the bytes its entry holds.
  uint64_t size = std::min<uint64_t>(uncompressed_, compressed_);
  // This test also keeps `size - at` from wrapping around below.
  if (method_ != kZipStored || at >= size) return 0;
  return src_.readAt(dataAt_ + at, dest, size_t(std::min<uint64_t>(n, size - at)));
}

bool ZipEntryReader::read(uint8_t* dest, size_t n) {
  while (n > 0) {
    if (outPos_ >= outAvail_ && !refill()) return false;
    size_t k = std::min(n, outAvail_ - outPos_);
    std::memcpy(dest, out_.data() + outPos_, k);
    outPos_ += k;
    dest += k;
    n -= k;
  }
  return true;
}

// Skipped bytes are still read or decoded, so the cost grows with `n` for stored members too.
bool ZipEntryReader::skip(uint64_t n) {
  while (n > 0) {
    if (outPos_ >= outAvail_ && !refill()) return false;
    size_t k = size_t(std::min<uint64_t>(n, outAvail_ - outPos_));
    outPos_ += k;
    n -= k;
  }
  return true;
}

}  // namespace zel
