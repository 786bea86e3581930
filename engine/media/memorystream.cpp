/*
 * Serves a song held in memory to the media pipeline as a seekable byte source.
 * createMemoryMp3Source checks the bytes, wraps them in a stream and puts that same stream in the
 * open request, so detaching it also cuts off the pipeline's reads. The ByteSource overrides turn
 * the Result codes into plain counts, with -1 for failure. One mutex guards the data pointer and
 * the position across threads.
 */
#include "engine/media/memorystream.h"

#include <cstring>
#include <optional>

namespace zel {

MemoryStream::MemoryStream(std::shared_ptr<const uint8_t> data, uint32_t size)
    : data_(std::move(data)), size_(size) {}

MemoryStream::Result MemoryStream::read(void* buffer, uint32_t n, uint32_t* readOut) {
  std::lock_guard<std::mutex> lk(m_);
  if (readOut) *readOut = 0;
  if (!buffer) return Result::NullPointer;
  if (!data_) return Result::Detached;
  // A seek may park the position beyond the end; testing that first keeps the unsigned subtraction
  // below from wrapping.
  if (position_ >= size_) return Result::End;
  uint32_t k = std::min(size_ - position_, n);
  std::memcpy(buffer, data_.get() + position_, k);
  position_ += k;
  if (readOut) *readOut = k;
  return Result::Ok;
}

MemoryStream::Result MemoryStream::seek(int64_t move, int origin, uint64_t* newPosition) {
  std::lock_guard<std::mutex> lk(m_);
  if (!data_) return Result::Detached;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = size_; break;
    default: return Result::InvalidFunction;
  }
  // A move this large lands outside the range whatever the base; refusing it first keeps the
  // sum below from overflowing.
  if (move > static_cast<int64_t>(kMaxPosition) || move < -static_cast<int64_t>(UINT32_MAX))
    return Result::InvalidFunction;
  // With size 100, origin 2 and move -10 this gives 90; a refused move leaves the position as it
  // was.
  int64_t p = base + move;
  if (p < 0 || p > static_cast<int64_t>(kMaxPosition)) return Result::InvalidFunction;
  position_ = static_cast<uint32_t>(p);
  if (newPosition) *newPosition = static_cast<uint64_t>(p);
  return Result::Ok;
}

MemoryStream::Result MemoryStream::stat(uint64_t* sizeOut) {
  std::lock_guard<std::mutex> lk(m_);
  if (!sizeOut) return Result::NullPointer;
  if (!data_) return Result::Detached;
  *sizeOut = size_;
  return Result::Ok;
}

// Waits for the mutex, so a copy in progress finishes before this reference to the bytes is
// dropped.
void MemoryStream::detach() {
  std::lock_guard<std::mutex> lk(m_);
  data_.reset();
}

uint32_t MemoryStream::position() {
  std::lock_guard<std::mutex> lk(m_);
  return position_;
}

int MemoryStream::read(uint8_t* buf, int n) {
  if (n <= 0) return 0;
  uint32_t got = 0;
  Result r = read(static_cast<void*>(buf), static_cast<uint32_t>(n), &got);
  // End leaves got at 0, so end of data reads as 0 bytes, not as an error.
  if (r == Result::Ok || r == Result::End) return static_cast<int>(got);
  return -1;
}

int64_t MemoryStream::seek(int64_t offset, int whence) {
  uint64_t p = 0;
  return seek(offset, whence, &p) == Result::Ok ? static_cast<int64_t>(p) : -1;
}

int64_t MemoryStream::size() {
  uint64_t s = 0;
  return stat(&s) == Result::Ok ? static_cast<int64_t>(s) : -1;
}

std::optional<MemoryMp3Source> createMemoryMp3Source(std::shared_ptr<const uint8_t> bytes,
                                                  size_t size) {
  if (!bytes || size < 64) return std::nullopt;
  if (size > UINT32_MAX) return std::nullopt;
  const uint8_t* p = bytes.get();
  if (std::memcmp(p, "RIFF", 4) == 0) {
    // The aliasing pointer starts four bytes in but still owns the whole block; 64 bytes become a
    // 60-byte stream.
    bytes = std::shared_ptr<const uint8_t>(bytes, p + 4);
    size -= 4;
  }
  MemoryMp3Source src;
  src.stream = std::make_shared<MemoryStream>(std::move(bytes), static_cast<uint32_t>(size));
  src.request.bytes = src.stream;
  src.request.format = "mp3";
  return src;
}

}  // namespace zel
