// The developer tool's settings, options, index and search commands on a data folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

using zeltest::TempDir;

namespace {

using zeltest::zelcli;
using Result = zeltest::ToolRun;

std::string q(const std::string& s) { return "'" + s + "'"; }

TEST(CoreZelcli, VersionSettingsAndOptions) {
  TempDir dir;
  Result r = zelcli(dir, "version");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("9100"), std::string::npos) << r.out;

  struct Case {
    std::string section, key, value;
  } cases[] = {{"Settings", "Window Left", "-1200"}, {"Settings", "Skin", "Dark Blue"},
               {"Data", "Counter", "7"}, {"Files", "Note", "some text"}};
  for (const Case& c : cases) {
    ASSERT_EQ(zelcli(dir, "settings set " + c.section + " " + q(c.key) + " " + q(c.value)).status, 0);
    r = zelcli(dir, "settings get " + c.section + " " + q(c.key));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.value + "\n") << c.key;
  }
  zeltest::writeFile(dir.file("raw.bin"), std::string("\x01\x00\xff", 3));
  ASSERT_EQ(zelcli(dir, "settings set Data Blob --raw raw.bin").status, 0);
  EXPECT_EQ(zeltest::readFile(dir.file("data/Settings/Data/Blob.dat")), std::string("\x01\x00\xff", 3));
  r = zelcli(dir, "settings get Settings Missing");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("zelcli:"), std::string::npos);

  r = zelcli(dir, "options defaults --save");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.out.empty());
  EXPECT_EQ(zeltest::readFile(dir.file("data/Settings/Data/zelpopt.dat")).size(), 884u);
}

TEST(CoreZelcli, IndexesAFolderAndSearchesIt) {
  TempDir dir;
  const std::string mp3 =
      zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3");
  plat::makeDirectories(dir.file("music/Karaoke"));
  zeltest::writeFile(dir.file("music/Karaoke/Moon Band - River Song.mp3"), mp3);
  zeltest::writeFile(dir.file("music/Karaoke/River Folk - Lullaby.mp3"), mp3);
  Result r = zelcli(dir, "index music");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("indexed: 2 files"), std::string::npos) << r.out;

  r = zelcli(dir, "search river");
  ASSERT_EQ(r.status, 0) << r.err;
  // Both match; the one whose file name begins with the word comes first.
  const std::string first = dir.file("music/Karaoke/River Folk - Lullaby.mp3") + "\t";
  const std::string second = dir.file("music/Karaoke/Moon Band - River Song.mp3") + "\t";
  ASSERT_NE(r.out.find(first), std::string::npos) << r.out;
  ASSERT_NE(r.out.find(second), std::string::npos) << r.out;
  EXPECT_LT(r.out.find(first), r.out.find(second)) << r.out;

  // A song added to the folder is found after the next run; the others stay.
  zeltest::writeFile(dir.file("music/Karaoke/River Queen - Flow.mp3"), mp3);
  ASSERT_EQ(zelcli(dir, "index music").status, 0);
  r = zelcli(dir, "search --form 0 river queen");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(dir.file("music/Karaoke/River Queen - Flow.mp3") + "\t", 0), 0u) << r.out;
  EXPECT_EQ(zelcli(dir, "search lullaby").out.find(dir.file("music/Karaoke/River Folk")), 0u);
}

}  // namespace
