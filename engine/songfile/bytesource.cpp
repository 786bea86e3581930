/*
 * Reads byte ranges from a file descriptor or a memory block, cutting a request off at the end of
 * the data so that the caller gets a short count.
 */
#include "engine/songfile/bytesource.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

FdSource::FdSource(int fd) : fd_(fd) {
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = static_cast<uint64_t>(st.st_size);
    valid_ = true;
  }
}

size_t FdSource::readAt(uint64_t offset, void* buffer, size_t n) {
  if (!valid_ || n == 0 || offset >= size_) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < n) {
    // pread may deliver less than asked, so each pass continues at offset + got; an interrupted
    // call is repeated, and another error ends the loop but keeps the bytes already read.
    ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

size_t MemorySource::readAt(uint64_t offset, void* buffer, size_t n) {
  if (n == 0 || offset >= size_) return 0;
  size_t have = size_ - static_cast<size_t>(offset);
  if (n > have) n = have;
  std::memcpy(buffer, data_ + offset, n);
  return n;
}

}  // namespace zel
