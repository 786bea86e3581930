// Every seed of the engine's fuzz corpora, and every input the fuzzers ever kept, replayed through
// the fuzz targets' own entry points.
#include "fuzz/fuzzentries.h"

#include <gtest/gtest.h>

#include "engine/kscreen/kscreenhooks.h"
#include "tests/support/fuzzreplay.h"
#include "tests/support/testsupport.h"

namespace {

using zeltest::replayFuzzInputs;

// The readers that go through files get an engine of their own folders, as the fuzz programs do.
class FuzzReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::KScreenLayouts::global().resetForTesting();
    zel::kscreenHooks().layoutBackgroundChanged = nullptr;
    plat::makeDirectories(dir.file("program"));
    plat::makeDirectories(dir.file("data"));
    ASSERT_TRUE(zel::engine().initialise(plat::utf8ToUtf16(dir.file("program")),
                                         plat::utf8ToUtf16(dir.file("data"))));
  }
  void TearDown() override {
    zel::KScreenLayouts::global().resetForTesting();
    zel::engine().resetForTesting();
  }
  zeltest::TempDir dir;
};

}  // namespace

TEST(FuzzReplay, Zip) { EXPECT_GT(replayFuzzInputs("zip", zelfuzz::fuzzZip), 0u); }
TEST(FuzzReplay, Deflate64) { EXPECT_GT(replayFuzzInputs("deflate64", zelfuzz::fuzzDeflate64), 0u); }
TEST(FuzzReplay, Id3) { EXPECT_GT(replayFuzzInputs("id3", zelfuzz::fuzzId3), 0u); }
TEST(FuzzReplay, Mp3Scan) { EXPECT_GT(replayFuzzInputs("mp3scan", zelfuzz::fuzzMp3Scan), 0u); }
TEST(FuzzReplay, Image) { EXPECT_GT(replayFuzzInputs("image", zelfuzz::fuzzImage), 0u); }
TEST(FuzzReplay, Mp4Box) { EXPECT_GT(replayFuzzInputs("mp4box", zelfuzz::fuzzMp4Box), 0u); }
TEST(FuzzReplay, Cdg) { EXPECT_GT(replayFuzzInputs("cdg", zelfuzz::fuzzCdg), 0u); }
TEST_F(FuzzReplayFiles, ListFile) { EXPECT_GT(replayFuzzInputs("listfile", zelfuzz::fuzzListFile), 0u); }
TEST_F(FuzzReplayFiles, SingerFile) {
  EXPECT_GT(replayFuzzInputs("singerfile", zelfuzz::fuzzSingerFile), 0u);
}
TEST_F(FuzzReplayFiles, Layout) { EXPECT_GT(replayFuzzInputs("layout", zelfuzz::fuzzLayout), 0u); }
TEST_F(FuzzReplayFiles, SongSettings) {
  EXPECT_GT(replayFuzzInputs("songsettings", zelfuzz::fuzzSongSettings), 0u);
}
