// Every seed of the fuzz corpora of the readers that reach into the program, and every input the
// fuzzers ever kept, replayed through the fuzz targets' own entry points.
#include "fuzz/fuzzentries_program.h"

#include <gtest/gtest.h>

#include "tests/support/fuzzreplay.h"
#include "tests/support/testsupport.h"

namespace {

class FuzzReplayProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    plat::makeDirectories(dir.file("program"));
    plat::makeDirectories(dir.file("data"));
    ASSERT_TRUE(zel::engine().initialise(plat::utf8ToUtf16(dir.file("program")),
                                         plat::utf8ToUtf16(dir.file("data"))));
  }
  void TearDown() override {
    zel::resetOptionsForTesting();
    zel::engine().resetForTesting();
  }
  zeltest::TempDir dir;
};

}  // namespace

TEST_F(FuzzReplayProgram, PollReply) {
  EXPECT_GT(zeltest::replayFuzzInputs("pollreply", zelfuzz::fuzzPollReply), 0u);
}
TEST_F(FuzzReplayProgram, Options) {
  EXPECT_GT(zeltest::replayFuzzInputs("options", zelfuzz::fuzzOptions), 0u);
}
