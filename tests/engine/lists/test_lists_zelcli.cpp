// The developer tool drives the lists and the saved singers on a data folder: what it writes
// reloads identically, and a folder of songs moved elsewhere is found again by the path repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <string>

#include "engine/singers/singerfile.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

using zeltest::TempDir;

namespace {

std::string q(const std::string& s) { return "'" + s + "'"; }

using zeltest::zelcli;
using Result = zeltest::ToolRun;

// Two songs in "old/Karaoke" of the folder; returns the first one's path.
std::string songs(const TempDir& dir) {
  std::string mp3 = zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3");
  plat::makeDirectories(dir.file("old/Karaoke"));
  zeltest::writeFile(dir.file("old/Karaoke/Artist - Song.mp3"), mp3);
  zeltest::writeFile(dir.file("old/Karaoke/Other One.mp3"), mp3);
  return dir.file("old/Karaoke/Artist - Song.mp3");
}

TEST(ListsZelcli, QueueAndPlaylistsOnADataFolder) {
  TempDir dir;
  std::string song = songs(dir);

  Result r = zelcli(dir, "queue add 0 " + q(song) + " --singer Ann --key 2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("added at 0"), 0u) << r.out;
  ASSERT_EQ(zelcli(dir, "queue add 0 old/Karaoke/'Other One.mp3'").status, 0);
  r = zelcli(dir, "queue move 0 1 0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("moved to 0"), std::string::npos);
  r = zelcli(dir, "queue list 0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0\tUnknown Singer\tOther One\t" + dir.file("old/Karaoke/Other One.mp3")),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1\tAnn\tArtist - Song\t" + song + "\tkey 2"), std::string::npos) << r.out;
  std::string before = zeltest::readFile(dir.file("data/queue.dat"));
  r = zelcli(dir, "queue save");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("list 0: 2 entries saved"), std::string::npos) << r.out;
  EXPECT_EQ(zeltest::readFile(dir.file("data/queue.dat")), before) << "reloaded identically";
  EXPECT_NE(zelcli(dir, "queue remove 0 5").status, 0);

  r = zelcli(dir, "m3u export 0 list.m3u");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(zeltest::readFile(dir.file("list.m3u")),
            "old/Karaoke/Other One.mp3\nold/Karaoke/Artist - Song.mp3\n")
      << "relative to the playlist's folder";
  r = zelcli(dir, "m3u import 2 list.m3u");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 entries added"), std::string::npos);
  // A list file given to the queue adds nothing, and says so.
  const std::string queue = zelcli(dir, "queue list 0").out;
  r = zelcli(dir, "queue add 0 list.m3u");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("a list file adds nothing to list 0"), std::string::npos) << r.err;
  EXPECT_EQ(zelcli(dir, "queue list 0").out, queue);
}

TEST(ListsZelcli, AGuestsEntryCarriesItsRequestIdAndMessage) {
  TempDir dir;
  std::string song = songs(dir);
  Result r = zelcli(dir, "queue add 0 " + q(song) + " --singer Zoe --uid u7 --message 'Play it loud'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = zelcli(dir, "queue list 0");
  EXPECT_NE(r.out.find("\tuid u7\tmessage Play it loud\n"), std::string::npos) << r.out;
  // An id the store cannot hold is refused, and nothing is added.
  EXPECT_NE(zelcli(dir, "queue add 0 " + q(song) + " --uid ''").status, 0);
  EXPECT_NE(zelcli(dir, "queue add 0 " + q(song) + " --uid 0123456789abcdef").status, 0);
  EXPECT_EQ(zelcli(dir, "queue list 0").out, r.out);
}

TEST(ListsZelcli, SingersAndThePathRepairOnADataFolder) {
  TempDir dir;
  std::string song = songs(dir);
  Result r = zelcli(dir, "singers add Ann");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(zelcli(dir, "singers add ../Evil").status, 0);
  r = zelcli(dir, "singers add-song Ann " + q(song));
  ASSERT_EQ(r.status, 0) << r.err;
  r = zelcli(dir, "singers list");
  EXPECT_EQ(r.out, "0\tAnn\t1 songs\n");
  std::string singers = zeltest::readFile(dir.file("data/singers.dat"));
  ASSERT_EQ(zelcli(dir, "singers save").status, 0);
  EXPECT_EQ(zeltest::readFile(dir.file("data/singers.dat")), singers) << "reloaded identically";

  // The music folder moves; indexed in its new place, the repair finds the song there.
  ASSERT_EQ(std::rename(dir.file("old").c_str(), dir.file("new").c_str()), 0);
  ASSERT_EQ(zelcli(dir, "index new").status, 0);
  r = zelcli(dir, "singers fix-paths");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("singer 1 of 1: Ann (1 songs)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("checked 1, found 1"), std::string::npos) << r.out;
  r = zelcli(dir, "singers songs Ann");
  EXPECT_NE(r.out.find("Artist - Song\t" + dir.file("new/Karaoke/Artist - Song.mp3")), std::string::npos)
      << r.out;
}

// Copies of the tool at work on one data folder at the same time: each waits for the one that
// writes, so that none loses what another saved.
TEST(ListsZelcli, CopiesAtWorkTogetherLoseNothing) {
  TempDir dir;
  std::string song = songs(dir);
  constexpr int kCopies = 4, kEach = 12;
  std::string script;
  for (int c = 0; c < kCopies; ++c) {
    script += "(for i in $(seq 1 " + std::to_string(kEach) + "); do " + q(std::string(ZEL_BIN_DIR) + "/zelcli") +
              " --data " + q(dir.file("data")) + " queue add 0 " + q(song) + " --singer Copy" +
              std::to_string(c) + " >/dev/null || echo failed; " + q(std::string(ZEL_BIN_DIR) + "/zelcli") +
              " --data " + q(dir.file("data")) + " singers add S" + std::to_string(c) +
              "n$i >/dev/null || echo failed; done) >> " + q(dir.file("failures.txt")) + " 2>&1 &\n";
  }
  script += "wait\n";
  zeltest::writeFile(dir.file("copies.sh"), script);
  ASSERT_EQ(zeltest::run("sh " + q(dir.file("copies.sh"))), 0);
  EXPECT_EQ(zeltest::readFile(dir.file("failures.txt")), "");
  Result r = zelcli(dir, "queue list 0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kCopies * kEach) << r.out;
  r = zelcli(dir, "singers list");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kCopies * kEach) << r.out;
}

TEST(ListsZelcli, ACopyThatCannotWriteSaysWhyAndFails) {
  TempDir dir;
  std::string song = songs(dir);
  ASSERT_EQ(zelcli(dir, "queue add 0 " + q(song)).status, 0);
  const std::string before = zeltest::readFile(dir.file("data/queue.dat"));
  {
    // Another copy holds the data folder; this one gives up after its wait.
    int fd = ::open(dir.file("data/zel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Result r = zelcli(dir, "--wait 0.2 queue add 0 " + q(song));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("the data folder is in use by another copy"), std::string::npos) << r.err;
    r = zelcli(dir, "--wait 0.2 singers add Ann");
    EXPECT_NE(r.err.find("the data folder is in use by another copy"), std::string::npos) << r.err;
    // Reading needs no lock.
    r = zelcli(dir, "queue list 0");
    EXPECT_EQ(r.status, 0) << r.err;
    ::close(fd);
  }
  EXPECT_EQ(zeltest::readFile(dir.file("data/queue.dat")), before);

  // Saves that fail are failures, with the reason.
  plat::makeDirectories(dir.file("data/singers.dat/in-the-way"));
  Result r = zelcli(dir, "singers add Ann");
  EXPECT_NE(r.status, 0);
  // (The tool reads the singers first: a folder where the file should be is no file it can read,
  // so that is what it gives as the reason.)
  EXPECT_EQ(r.err.rfind("zelcli: the singer could not be saved: The singers file " +
                            dir.file("data/singers.dat") + " could not be read",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(zelcli(dir, "singers list").out, "");
  zeltest::writeFile(dir.file("list.m3u"), song + "\n" + song + "\n");
  plat::makeDirectories(dir.file("data/playlist.dat/in-the-way"));
  r = zelcli(dir, "m3u import 2 list.m3u");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out.find("entries added"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("could not be saved: Can't open " + dir.file("data/playlist.dat")),
            std::string::npos)
      << r.err;
  // An empty data folder name is no way to ask for the default one.
  ASSERT_EQ(zeltest::run("cd " + q(dir.path()) + " && " + q(std::string(ZEL_BIN_DIR) + "/zelcli") +
                         " --data '' version > out.txt 2> err.txt"),
            1);
  EXPECT_NE(zeltest::readFile(dir.file("err.txt")).find("--data needs a folder"), std::string::npos);
}

TEST(ListsZelcli, ASingersNotesAsTheSingersFileKeepsThem) {
  TempDir dir;
  zel::SingerRecord ann;
  ann.name = u"Ann";
  std::copy(ann.name.begin(), ann.name.end(), ann.raw.name);
  ann.raw.created = 1700000000;
  ann.notes = u"Likes ballads";
  zel::SingerRecord bob;
  bob.name = u"Bob";
  std::copy(bob.name.begin(), bob.name.end(), bob.raw.name);
  bob.raw.created = 1700000000;
  plat::makeDirectories(dir.file("data"));
  const std::vector<uint8_t> bytes = zel::SingerFile::serialize({ann, bob});
  zeltest::writeFile(dir.file("data/singers.dat"), std::string(bytes.begin(), bytes.end()));
  struct Case {
    const char* args;
    int status;
    const char* out;
  } cases[] = {{"singers notes Ann", 0, "Likes ballads\n"},
               {"singers notes ann", 0, "Likes ballads\n"},
               {"singers notes Bob", 0, "\n"},
               {"singers notes Nobody", 1, ""},
               {"singers notes", 1, ""}};
  for (const Case& c : cases) {
    Result r = zelcli(dir, c.args);
    EXPECT_EQ(r.status != 0, c.status != 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

}  // namespace
