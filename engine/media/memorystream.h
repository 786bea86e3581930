#pragma once
// A read-only stream over a song someone else holds in memory (an MP3 taken from an archive),
// read by the media pipeline without copying. The player detaches it when it closes, so a
// pipeline thread that still reads gets an error instead of touching bytes that are gone.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/mediainput.h"

namespace zel {

class MemoryStream : public plat::media::ByteSource {
 public:
  enum class Result { Ok, End, NullPointer, Detached, InvalidFunction, AccessDenied, NotImplemented };
  static constexpr uint64_t kMaxPosition = 0x3fffffff;

  MemoryStream(std::shared_ptr<const uint8_t> data, uint32_t size);

  Result read(void* buffer, uint32_t n, uint32_t* readOut);
  // origin 0 from the start, 1 from the position, 2 from the end.
  Result seek(int64_t move, int origin, uint64_t* newPosition);
  Result stat(uint64_t* sizeOut);
  Result write(const void*, uint32_t) { return Result::AccessDenied; }
  void detach();
  uint32_t position();

  // ByteSource
  int read(uint8_t* buf, int n) override;
  int64_t seek(int64_t offset, int whence) override;
  int64_t size() override;

 private:
  std::mutex m_;
  std::shared_ptr<const uint8_t> data_;
  uint32_t size_;
  uint32_t position_ = 0;
};

// What the pipeline opens for a song in memory: the stream (also handed out so the player can
// detach it) and the request naming the MP3 reader. Null for fewer than 64 bytes; data that
// begins "RIFF" is read from its fifth byte.
struct MemoryMp3Source {
  std::shared_ptr<MemoryStream> stream;
  plat::media::OpenRequest request;
};
std::optional<MemoryMp3Source> createMemoryMp3Source(std::shared_ptr<const uint8_t> bytes, size_t size);

}  // namespace zel
