#pragma once
// Reading one zip member in place, decoding as it goes, so that the tag reader touches only the
// beginning of a song's MP3: stored and deflated members move at most 4096 bytes per refill. A
// Deflate64 member is decoded whole at the first refill (its decoder runs to the end).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

#include "engine/songfile/bytesource.h"

namespace zel {

class ZipEntryReader {
 public:
  static constexpr size_t kPiece = 4096;

  ~ZipEntryReader();
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;

  // The first member whose extension is ".mp3", found as the loader finds it (data in
  // front of the archive is allowed). Null when there is none, its local header is missing, it
  // is encrypted, or its decoder cannot start. A member of an unknown method is accepted here
  // and fails at its first read.
  static std::unique_ptr<ZipEntryReader> openFirstMp3(ByteSource& archive);

  uint32_t uncompressedSize() const { return uncompressed_; }
  bool stored() const;
  // Exactly `n` decoded bytes into `dest`, refilling as needed; false when fewer could be had
  // (what was copied before stays in `dest`).
  bool read(uint8_t* dest, size_t n);
  // Steps over `n` decoded bytes; false when fewer were left.
  bool skip(uint64_t n);
  // Decoded bytes waiting in the output buffer: read() takes them without decoding more.
  size_t buffered() const { return outAvail_ - outPos_; }
  // New decoded bytes into the output buffer; false when none came.
  bool refill();
  // The member's last `n` bytes (an ID3v1 tail) without decoding up to them: possible for a
  // stored member, and for a Deflate64 member once decoded (which its first refill does whole).
  // False otherwise.
  bool tail(uint8_t* dest, size_t n);
  // Up to `n` of a stored member's bytes from its byte `at` on, read in place without moving the
  // reader; how many came (0 for a compressed member).
  size_t readStoredAt(uint64_t at, uint8_t* dest, size_t n);

 private:
  ZipEntryReader(ByteSource& src, uint64_t dataAt, uint64_t compressed, uint32_t uncompressed,
                 uint16_t method);
  bool start();
  static unsigned pullInput(void* self, const uint8_t** p);
  static int pushOutput(void* self, const uint8_t* p, unsigned n);

  ByteSource& src_;
  uint64_t dataAt_;        // archive offset of the member's data
  uint64_t next_;          // archive offset of the next compressed byte
  uint64_t left_;          // compressed bytes not yet read
  uint64_t compressed_;
  uint32_t uncompressed_;
  uint16_t method_;
  z_stream zs_{};
  bool zlibOn_ = false;
  bool d64On_ = false;
  bool d64Done_ = false;
  std::unique_ptr<uint8_t[]> window_;
  uint8_t in_[kPiece];
  std::vector<uint8_t> out_;
  size_t outAvail_ = 0;
  size_t outPos_ = 0;
  size_t d64Cap_ = 0;
  size_t d64Size_ = 0;  // what the Deflate64 decoder gave
};

}  // namespace zel
