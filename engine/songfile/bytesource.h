#pragma once
// Random-access bytes to parse: an open file read with positional reads (so holders of a shared
// descriptor never disturb each other's position), or a block of memory.
#include <cstddef>
#include <cstdint>

namespace zel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Up to `n` bytes from `offset`; how many were read (fewer at the end, 0 past it or on error).
  virtual size_t readAt(uint64_t offset, void* buffer, size_t n) = 0;
  bool readExact(uint64_t offset, void* buffer, size_t n) { return readAt(offset, buffer, n) == n; }
};

// A file descriptor the caller keeps open; its size is taken once, at construction.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd);
  bool valid() const { return valid_; }
  uint64_t size() const override { return size_; }
  size_t readAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  int fd_;
  uint64_t size_ = 0;
  bool valid_ = false;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t readAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace zel
