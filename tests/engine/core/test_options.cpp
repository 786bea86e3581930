/*
 * Checks that the engine options are kept as one binary record of 884 bytes in the data folder.
 * Saving writes the caller's record and refreshes the engine's own copy; loading fills both from
 * the file. The option, snapshot and flag functions read that copy, which is process-wide, so the
 * fixture resets it and then starts the engine on a fresh folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

namespace {

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    std::u16string data(dir.path().begin(), dir.path().end());
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
  }
  void store(size_t bytes) {
    ASSERT_TRUE(plat::makeDirectories(dir.file("Settings/Data")));
    std::string rec(bytes, '\0');
    // The bytes run from 1 to 251 and start again, so byte 251 is 1 and none is 0. Shifted or
    // zeroed data therefore shows.
    for (size_t i = 0; i < bytes; ++i) rec[i] = static_cast<char>(i % 251 + 1);
    zeltest::writeFile(dir.file("Settings/Data/zelpopt.dat"), rec);
  }
  zeltest::TempDir dir;
};

}  // namespace

TEST_F(OptionsTest, LoadResultsBySizeStored) {
  struct Case {
    long stored;  // -1: nothing
    // Fewer than 8 bytes count as nothing stored, 8 to 883 as a record too short, and bytes beyond
    // 884 are ignored.
    int32_t result;
  } cases[] = {{-1, -1}, {4, -1}, {7, -1}, {8, -2}, {500, -2}, {883, -2}, {884, 0}, {1000, 0}};
  for (const Case& c : cases) {
    if (c.stored >= 0) store(static_cast<size_t>(c.stored));
    else plat::removeFile(dir.file("Settings/Data/zelpopt.dat"));
    EngineOptions out;
    // A known fill shows whether a failed load touched the caller's record.
    std::memset(&out, 0xAB, sizeof out);
    EXPECT_EQ(zelLoadOptions(&out, 0), c.result) << c.stored;
    auto* b = reinterpret_cast<const uint8_t*>(&out);
    if (c.result == 0) {
      for (size_t i = 0; i < sizeof out; ++i) ASSERT_EQ(b[i], i % 251 + 1) << i;
      EXPECT_EQ(zel::option(&EngineOptions::Reserved4), out.Reserved4);
    } else {
      for (size_t i = 0; i < sizeof out; ++i) ASSERT_EQ(b[i], 0xAB) << "out changed";
      EXPECT_EQ(zel::option(&EngineOptions::Reserved4), 0) << "engine copy zeroed";
    }
  }
}

TEST_F(OptionsTest, SaveThenLoadGivesTheSameBytesAndSetsDerivedFlags) {
  // Both flags are the reverse of an option, so cleared options make them true, and setting
  // IndexZipId3 and HideSingerNumbers makes them false.
  EXPECT_TRUE(zel::skipZipTags());
  EXPECT_TRUE(zel::showSingerNumbers());
  EngineOptions in{};
  in.CueMode = 1;
  in.MasterMono = 1975;
  in.IndexZipId3 = 1;
  in.HideSingerNumbers = 1;
  std::memcpy(in.TagTitleLine, "%A - %T             ", 20);
  EXPECT_EQ(zelSaveOptions(&in), 0);
  EXPECT_FALSE(zel::skipZipTags());
  EXPECT_FALSE(zel::showSingerNumbers());
  EXPECT_EQ(zel::option(&EngineOptions::MasterMono), 1975);
  // The file is the record's bytes alone, with no header, so a change to the layout changes the
  // file format.
  EXPECT_EQ(zeltest::readFile(dir.file("Settings/Data/zelpopt.dat")),
            std::string(reinterpret_cast<const char*>(&in), 884));

  EngineOptions out{};
  EXPECT_EQ(zelLoadOptions(&out, 0), 0);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
  EngineOptions snap = zel::optionsSnapshot();
  EXPECT_EQ(std::memcmp(&in, &snap, sizeof in), 0);
}

TEST_F(OptionsTest, TheWindowIsTakenWhateverTheLoadGives) {
  // A null record asks for no options, so the call gives 0 although nothing is stored, and still
  // takes the window.
  EXPECT_EQ(zelLoadOptions(nullptr, 77), 0);
  EXPECT_EQ(zel::messageWindow(), 77u);
  EngineOptions out{};
  EXPECT_EQ(zelLoadOptions(&out, 78), -1);
  EXPECT_EQ(zel::messageWindow(), 78u);
  EXPECT_EQ(zelLoadOptions(&out, 0), -1);
  EXPECT_EQ(zel::messageWindow(), 78u);  // 0 leaves the last one
}

TEST_F(OptionsTest, ASaveThatCannotBeStoredReportsFailure) {
  // A folder of the same name makes the write fail even for a user whom file permissions would not
  // stop.
  ASSERT_TRUE(plat::makeDirectories(dir.file("Settings/Data/zelpopt.dat")));  // a folder in the way
  EngineOptions in{};
  EXPECT_EQ(zelSaveOptions(&in), -1);
  EXPECT_EQ(zelSaveOptions(nullptr), -1);
}
