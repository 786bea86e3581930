// The developer tool's settings, options, index and search commands on a data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engine/zel_types.h"
#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

using zeltest::TempDir;

namespace {

using zeltest::zelcli;
using Result = zeltest::ToolRun;

// Runs the built zelcli tool on a fresh temporary folder per test and judges it by exit status,
// standard output, standard error and the files it leaves under data. One command stores something
// and a later one, or a direct look at the file, has to find it, so the order of the calls within
// a test matters. Arguments pass through a shell, which is why values with blanks are put in
// single quotes here; the quoted text must hold no single quote itself.
std::string q(const std::string& s) { return "'" + s + "'"; }

TEST(CoreZelcli, VersionSettingsAndOptions) {
  TempDir dir;
  Result r = zelcli(dir, "version");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("9100"), std::string::npos) << r.out;

  // Values chosen to be awkward on a command line or in a store: a negative number, which looks
  // like an option, and keys and texts with a blank in them.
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
  // The length is given because of the zero byte: built from the literal alone, the string would
  // stop after \x01 and the test would miss a raw value being cut there.
  zeltest::writeFile(dir.file("raw.bin"), std::string("\x01\x00\xff", 3));
  ASSERT_EQ(zelcli(dir, "settings set Data Blob --raw raw.bin").status, 0);
  EXPECT_EQ(zeltest::readFile(dir.file("data/Settings/Data/Blob.dat")), std::string("\x01\x00\xff", 3));
  // A key that was never set is an error with a message, not an empty line with status 0.
  r = zelcli(dir, "settings get Settings Missing");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("zelcli:"), std::string::npos);

  r = zelcli(dir, "options defaults --save");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.out.empty());
  EXPECT_EQ(zeltest::readFile(dir.file("data/Settings/Data/zelpopt.dat")).size(), 884u);

  // Chosen integer options over the defaults; a name that is none or a value that is no number
  // stores nothing.
  r = zelcli(dir, "options defaults --save --set ReopenMode=2 --set ConfirmExit=0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ReopenMode: 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ConfirmExit: 0\n"), std::string::npos) << r.out;
  EngineOptions stored{};
  const std::string bytes = zeltest::readFile(dir.file("data/Settings/Data/zelpopt.dat"));
  // The file is a plain image of EngineOptions, so its size must match before the copy; ASSERT
  // ends the test here rather than let memcpy read past a short file.
  ASSERT_EQ(bytes.size(), sizeof stored);
  std::memcpy(&stored, bytes.data(), sizeof stored);
  EXPECT_EQ(stored.ReopenMode, 2);
  EXPECT_EQ(stored.ConfirmExit, 0);
  // An unknown name, a value that is no number, and a name with no value at all.
  for (const char* bad : {"--set Nothing=1", "--set ReopenMode=x", "--set ReopenMode"}) {
    r = zelcli(dir, std::string("options defaults --save ") + bad);
    EXPECT_NE(r.status, 0) << bad;
  }
  // Compared whole with the bytes read before the three bad runs, so a change to any option shows,
  // not just to the two set above.
  EXPECT_EQ(zeltest::readFile(dir.file("data/Settings/Data/zelpopt.dat")), bytes);
}

TEST(CoreZelcli, IndexesAFolderAndSearchesIt) {
  TempDir dir;
  // Every song is a copy of this one recording, so only the file names tell them apart.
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
  // rfind with position 0 only tries the very start of the output, so this song must be the first
  // hit and not merely among them.
  EXPECT_EQ(r.out.rfind(dir.file("music/Karaoke/River Queen - Flow.mp3") + "\t", 0), 0u) << r.out;
  EXPECT_EQ(zelcli(dir, "search lullaby").out.find(dir.file("music/Karaoke/River Folk")), 0u);
}

TEST(CoreZelcli, AnIndexRunUpdatesTheIndexAndASearchBesideItChangesNothing) {
  TempDir dir;
  const std::string mp3 =
      zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3");
  constexpr int kSongs = 400;
  for (int i = 0; i < kSongs; ++i) {
    // Fifty songs to a folder, so 400 fill Disc0 to Disc7; song 150 is in Disc3 (150 / 50), where
    // it is deleted further down.
    plat::makeDirectories(dir.file("music/Disc" + std::to_string(i / 50)));
    zeltest::writeFile(dir.file("music/Disc" + std::to_string(i / 50) + "/Artist " +
                                std::to_string(i) + " - Song.mp3"),
                       mp3);
  }
  // Searches run the whole time the index is made, from its very start.
  const std::string tool = q(std::string(ZEL_BIN_DIR) + "/zelcli") + " --data " + q(dir.file("data"));
  // The index run goes to the background and leaves its exit status in index.rc, whose appearance
  // ends the search loop. The shell creates that file before echo fills it, so the final wait is
  // needed for the status to be there when it is read.
  zeltest::writeFile(dir.file("race.sh"),
                     "(" + tool + " index music > index.txt 2>&1; echo $? > index.rc) &\n"
                     "while [ ! -f index.rc ]; do " + tool +
                         " search artist > /dev/null 2>> search.txt || echo failed >> search.txt; done\n"
                         "wait\n");
  ASSERT_EQ(zeltest::run("cd " + q(dir.path()) + " && sh race.sh"), 0);
  EXPECT_EQ(zeltest::readFile(dir.file("index.rc")), "0\n") << zeltest::readFile(dir.file("index.txt"));
  EXPECT_NE(zeltest::readFile(dir.file("index.txt")).find("indexed: 400 files (0 karaoke, 0 video), 0 pending"),
            std::string::npos)
      << zeltest::readFile(dir.file("index.txt"));
  // A search that fails adds "failed" and any complaint on standard error lands here too, so empty
  // means that no search was disturbed by the index being written.
  EXPECT_EQ(zeltest::readFile(dir.file("search.txt")), "");

  // On an index that is there, the run is the host's update: a deleted song goes, also while
  // another search folder is empty, and nothing else is read again.
  ASSERT_TRUE(plat::removeFile(dir.file("music/Disc3/Artist 150 - Song.mp3")));
  plat::makeDirectories(dir.file("empty"));
  Result r = zelcli(dir, "index music empty");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("indexed: 399 files"), std::string::npos) << r.out;
  r = zelcli(dir, "search --form 0 artist 150");
  EXPECT_EQ(r.out.find("Artist 150 - Song.mp3"), std::string::npos) << r.out;
  // Song 151 lay beside the deleted one in Disc3, so finding it shows that one song went and not
  // its folder.
  EXPECT_NE(zelcli(dir, "search --form 0 artist 151").out.find("Artist 151 - Song.mp3"), std::string::npos);
  // The index is its owner's only.
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("data/songlist.db").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
