// Every seed of the fuzz corpora, and every crash the fuzzers ever found, replayed through the
// fuzz targets' own entry points (CI does not fuzz; this keeps what fuzzing found fixed).
#include <gtest/gtest.h>

#include "fuzz/fuzzentries.h"
#include "tests/support/testsupport.h"

namespace {

const std::string kFuzz = std::string(ZEL_TEST_DATA_DIR) + "/../../fuzz";

size_t replay(const std::string& target, int (*entry)(const uint8_t*, size_t)) {
  size_t n = 0;
  for (const char* folder : {"corpus", "crashes"}) {
    std::string dir = kFuzz + "/" + folder + "/" + target;
    for (const std::string& name : zeltest::listFolder(dir)) {
      std::string bytes = zeltest::readFile(dir + "/" + name);
      SCOPED_TRACE(dir + "/" + name);
      entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++n;
    }
  }
  return n;
}

}  // namespace

TEST(FuzzReplay, Zip) { EXPECT_GT(replay("zip", zelfuzz::fuzzZip), 0u); }
TEST(FuzzReplay, Deflate64) { EXPECT_GT(replay("deflate64", zelfuzz::fuzzDeflate64), 0u); }
TEST(FuzzReplay, Id3) { EXPECT_GT(replay("id3", zelfuzz::fuzzId3), 0u); }
TEST(FuzzReplay, Mp3Scan) { EXPECT_GT(replay("mp3scan", zelfuzz::fuzzMp3Scan), 0u); }
