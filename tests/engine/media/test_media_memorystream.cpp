/*
 * Checks an in-memory byte stream by its exact results, byte counts and positions, and the MP3
 * source built on it. Most tests feed it a counting pattern, so the value of a byte tells its
 * offset. Calls on one stream build on each other, since reads and seeks move the shared position,
 * while detaching turns later calls into errors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/media/memorystream.h"

using zel::MemoryStream;
using R = zel::MemoryStream::Result;

namespace {
// Byte i holds first + i, wrapping after 255. The returned pointer shares ownership of the vector,
// so the storage lives as long as any copy of it.
std::shared_ptr<const uint8_t> bytes(size_t n, uint8_t first = 0) {
  auto v = std::make_shared<std::vector<uint8_t>>(n);
  for (size_t i = 0; i < n; ++i) (*v)[i] = static_cast<uint8_t>(first + i);
  return std::shared_ptr<const uint8_t>(v, v->data());
}
}  // namespace

TEST(MediaMemoryStream, ReadsCopyWhatIsLeftAndReportTheEnd) {
  MemoryStream s(bytes(100), 100);
  uint8_t buf[64];
  uint32_t got = 0;
  EXPECT_EQ(s.read(buf, 64, &got), R::Ok);
  EXPECT_EQ(got, 64u);
  EXPECT_EQ(s.read(buf, 64, &got), R::Ok);
  EXPECT_EQ(got, 36u);
  // The second read starts at offset 64, so its last byte is 64 + 35 = 99.
  EXPECT_EQ(buf[35], 99);
  EXPECT_EQ(s.read(buf, 64, &got), R::End);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s.read(nullptr, 4, &got), R::NullPointer);
  EXPECT_EQ(s.write(buf, 4), R::AccessDenied);
  uint64_t size = 0;
  EXPECT_EQ(s.stat(&size), R::Ok);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(s.stat(nullptr), R::NullPointer);
}

TEST(MediaMemoryStream, SeeksStayWithinTheRangeAndAFailedOneKeepsThePosition) {
  MemoryStream s(bytes(100), 100);
  struct Row {
    int64_t move;
    int origin;
    R result;
    uint64_t position;  // after the call
  } rows[] = {
      {10, 0, R::Ok, 10},
      {5, 1, R::Ok, 15},
      {-20, 1, R::InvalidFunction, 15},  // before the start
      {-100, 2, R::Ok, 0},
      {0x3fffffff, 0, R::Ok, 0x3fffffff},  // past the end is allowed; reads then find nothing
      {1, 1, R::InvalidFunction, 0x3fffffff},
      {0x40000000, 0, R::InvalidFunction, 0x3fffffff},
      {INT64_MAX, 1, R::InvalidFunction, 0x3fffffff},
      {INT64_MIN, 2, R::InvalidFunction, 0x3fffffff},
      {3, 3, R::InvalidFunction, 0x3fffffff},  // no such origin
      {50, 0, R::Ok, 50},
  };
  // The rows run on one stream and depend on their order: -20 from the current position fails
  // because the rows before it left 15, and 15 - 20 is negative.
  for (const Row& r : rows) {
    uint64_t p = 12345;
    EXPECT_EQ(s.seek(r.move, r.origin, &p), r.result) << r.move << " from " << r.origin;
    EXPECT_EQ(s.position(), r.position) << r.move << " from " << r.origin;
    if (r.result == R::Ok) {
      EXPECT_EQ(p, r.position);
    }
  }
}

TEST(MediaMemoryStream, ADetachedStreamAnswersEveryCallWithAnError) {
  MemoryStream s(bytes(100), 100);
  s.detach();
  uint8_t buf[8];
  uint32_t got = 7;
  uint64_t v = 0;
  EXPECT_EQ(s.read(buf, 8, &got), R::Detached);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s.seek(0, 0, &v), R::Detached);
  EXPECT_EQ(s.stat(&v), R::Detached);
  // Through the pipeline's side: a failed read, not the end of the data.
  EXPECT_LT(static_cast<plat::media::ByteSource&>(s).read(buf, 8), 0);
}

TEST(MediaMemoryStream, TheMemorySourceRefusesShortDataAndSkipsARiffMarker) {
  EXPECT_FALSE(zel::createMemoryMp3Source(bytes(63), 63));
  EXPECT_FALSE(zel::createMemoryMp3Source(nullptr, 1000));
  auto ok = zel::createMemoryMp3Source(bytes(64), 64);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->request.format, "mp3");
  EXPECT_EQ(ok->stream->size(), 64);

  auto v = std::make_shared<std::vector<uint8_t>>(200, 0x55);
  // The marker's four letters are dropped: 200 - 4 leaves 196 bytes, and the first one read is
  // 0x10.
  std::memcpy(v->data(), "RIFF\x10\x20\x30\x40", 8);
  auto riff = zel::createMemoryMp3Source(std::shared_ptr<const uint8_t>(v, v->data()), v->size());
  ASSERT_TRUE(riff);
  EXPECT_EQ(riff->stream->size(), 196);
  uint8_t first[4];
  uint32_t got = 0;
  ASSERT_EQ(riff->stream->read(first, 4, &got), R::Ok);
  EXPECT_EQ(first[0], 0x10) << "played from its fifth byte";
  EXPECT_EQ(first[3], 0x40);
}
