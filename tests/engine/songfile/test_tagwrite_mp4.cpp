// The display title box of an .mp4: written, replaced and removed on a real video that still
// decodes; data behind the box is never cut off; box sizes that lie are refused; the reader's
// bounds; a write killed before its rename; holders of the file and the media players' reader.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/enginehooks.h"
#include "engine/media/mediahooks.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/mp4title.h"
#include "engine/songfile/reindexhook.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "tests/engine/songfile/tagwrite_support.h"

using namespace songtest;

namespace {

std::atomic<int> g_reindexed{0};

std::string titleOf(const std::string& path, int32_t size = 200) {
  std::vector<char> out(size_t(size) + 1, '#');
  zelReadMP4Title(w(path).c_str(), out.data(), size);
  return out.data();
}

std::string box(const std::string& title) {
  uint32_t n = uint32_t(title.size() + 25);
  std::string b{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  return b + "uuidZELDisplayTitle1" + title + std::string(1, '\0');
}

class Mp4Title : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("clip.mp4");
    ASSERT_TRUE(tagtest::makeMp4(path));
    original = zeltest::readFile(path);
    zel::setSongReindexer([](std::u16string_view) { ++g_reindexed; });
    g_reindexed = 0;
  }
  void TearDown() override {
    zel::setSongReindexer(nullptr);
    EXPECT_EQ(zel::sharedFilesInUse(), 0);
  }
  int32_t write(const char* title) { return zelWriteMP4Title(w(path).c_str(), title); }
  zeltest::TempDir dir;
  std::string path, original;
};

}  // namespace

TEST_F(Mp4Title, TheBoxIsAppendedReplacedAndRemovedAndTheVideoStillPlays) {
  EXPECT_EQ(titleOf(path), "");
  ASSERT_EQ(write("H\xC3\xA9llo"), 1);
  EXPECT_EQ(zeltest::readFile(path), original + box("H\xC3\xA9llo"));
  EXPECT_EQ(titleOf(path), "H\xC3\xA9llo");
  EXPECT_TRUE(tagtest::decodesCleanly(path));

  ASSERT_EQ(write("A longer title"), 1);
  EXPECT_EQ(zeltest::readFile(path), original + box("A longer title")) << "the old box is replaced, not kept";
  char16_t shown[80];
  EXPECT_EQ(zel::songDisplayTitle(w(path), shown), 14);
  EXPECT_EQ(std::u16string(shown), u"A longer title");

  ASSERT_EQ(write(""), 1);
  EXPECT_EQ(zeltest::readFile(path), original);
  ASSERT_EQ(write(nullptr), 1);
  EXPECT_EQ(zeltest::readFile(path), original);
  EXPECT_EQ(g_reindexed.load(), 3) << "each change is indexed again, a change of nothing is not";
  EXPECT_TRUE(tagtest::decodesCleanly(path));

  std::string upper = dir.file("CLIP.MP4");
  ASSERT_EQ(::rename(path.c_str(), upper.c_str()), 0);
  EXPECT_EQ(zelWriteMP4Title(w(upper).c_str(), "Upper"), 1);
  EXPECT_EQ(titleOf(upper), "Upper");
  writeBytes(dir.file("clip.m4v"), bytes(original));
  EXPECT_EQ(zelWriteMP4Title(w(dir.file("clip.m4v")).c_str(), "x"), -1);
  EXPECT_EQ(zelWriteMP4Title(nullptr, "x"), -1);
  EXPECT_EQ(zelWriteMP4Title(u"", "x"), -1);
  EXPECT_EQ(zelWriteMP4Title(w(dir.file("missing.mp4")).c_str(), "x"), 0);
  EXPECT_FALSE(plat::fileExists(dir.file("missing.mp4"))) << "a missing file is not created";
}

// Boxes another program put behind ours, and title-like bytes inside the media, survive a write.
TEST_F(Mp4Title, DataBehindTheBoxIsNeverCutOff) {
  std::string behind = std::string("\0\0\x13\x88skip", 8) + std::string(5000 - 8, 'z');
  writeBytes(path, bytes(original + box("Old") + behind));
  EXPECT_EQ(titleOf(path), "") << "a box more than 4096 bytes from the end is not looked for";
  ASSERT_EQ(write("New"), 1);
  std::string freed = box("Old");
  freed.replace(4, 4, "free");
  EXPECT_EQ(zeltest::readFile(path), original + freed + behind + box("New"));
  EXPECT_EQ(titleOf(path), "New");
  EXPECT_TRUE(tagtest::decodesCleanly(path));

  // The marker inside the last box's data is no box of ours: nothing is cut there.
  std::string media = std::string("\0\0\0\x40skip", 8) + box("Fake") + std::string(64 - 8 - 29, 'm');
  writeBytes(path, bytes(original + media));
  ASSERT_EQ(write("Real"), 1);
  EXPECT_EQ(zeltest::readFile(path), original + media + box("Real"));
  EXPECT_EQ(titleOf(path), "Real");
}

TEST_F(Mp4Title, BoxSizesThatLieAreRefusedAndTheFileLeftAlone) {
  struct Case {
    const char* what;
    std::string tail;  // bytes appended to the video
    int32_t expect;
  } cases[] = {
      {"a size past the end of the file", std::string("\0\0\x10\0free", 8), 0},
      {"a size smaller than its header", std::string("\0\0\0\x04" "abcd", 8), 0},
      {"a 64-bit size past the end", std::string("\0\0\0\x01" "free\0\0\x01\0\0\0\0\0", 16), 0},
      {"a 64-bit size smaller than its header", std::string("\0\0\0\x01" "free\0\0\0\0\0\0\0\x08", 16), 0},
      {"a box cut short", std::string("\0\0", 2), 0},
      {"a last box running to the end (size 0)", std::string("\0\0\0\0free", 8) + "tail", 0},
      {"a valid 64-bit size", std::string("\0\0\0\x01" "free\0\0\0\0\0\0\0\x18", 16) + "12345678", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(path, bytes(original + c.tail));
    EXPECT_EQ(write("Title"), c.expect);
    if (c.expect == 0) {
      EXPECT_EQ(zeltest::readFile(path), original + c.tail);
    } else {
      EXPECT_EQ(zeltest::readFile(path), original + c.tail + box("Title"));
    }
  }
  // Removing a title from a file whose last box runs to its end has nothing to cut.
  writeBytes(path, bytes(original + std::string("\0\0\0\0free", 8)));
  EXPECT_EQ(write(""), 1);
  for (const std::string& junk : {std::string("not really a video"), std::string()}) {
    writeBytes(path, bytes(junk));
    EXPECT_EQ(write("Title"), 0);
    EXPECT_EQ(zeltest::readFile(path), junk);
  }
}

TEST_F(Mp4Title, TheReaderCutsAtWholeCharactersAndLongTitlesStayFindable) {
  ASSERT_EQ(write("W\xC3\xB6rld"), 1);
  EXPECT_EQ(titleOf(path, 3), "W") << "two bytes fit, the second would split the \xC3\xB6";
  EXPECT_EQ(titleOf(path, 4), "W\xC3\xB6");
  char untouched[4] = {'a', 'b', 'c', 0};
  zelReadMP4Title(w(path).c_str(), untouched, 0);
  EXPECT_STREQ(untouched, "abc");
  zelReadMP4Title(w(path).c_str(), nullptr, 10);
  zelReadMP4Title(nullptr, untouched, 4);
  EXPECT_STREQ(untouched, "abc");

  std::string huge = "xx";
  for (int i = 0; i < 2500; ++i) huge += "\xC3\xA9";  // 5002 bytes; byte 4071 is inside an "\xC3\xA9"
  ASSERT_EQ(write(huge.c_str()), 1);
  std::string back = titleOf(path, 8192);
  EXPECT_EQ(back.size(), zel::kMaxMp4TitleBytes - 1) << "cut at a whole character within the box limit";
  EXPECT_EQ(back, huge.substr(0, back.size()));
}

TEST_F(Mp4Title, AWriteKilledBeforeItsRenameLeavesTheVideoAndHoldersReadTheNewFile) {
  ASSERT_EQ(write("Kept"), 1);
  std::string before = zeltest::readFile(path);
  EXPECT_TRUE(tagtest::killedBeforeRename([&] { write("Lost"); }));
  EXPECT_EQ(zeltest::readFile(path), before);

  // A player holding the file through the shared table reads the new file after a write.
  int fd = -1, mode = 0;
  ASSERT_EQ(zel::openSharedFile(w(path), &fd, &mode), 1);
  ASSERT_EQ(write("Now"), 1);
  std::string now = zeltest::readFile(path);
  std::string viaHolder(now.size() + 8, '\0');
  EXPECT_EQ(::pread(fd, viaHolder.data(), viaHolder.size(), 0), ssize_t(now.size()));
  viaHolder.resize(now.size());
  EXPECT_EQ(viaHolder, now);
  zel::closeSharedFile(w(path), &fd);

  // The media players' length reader fills the display title through the engine's hooks.
  zel::installEngineHooks();
  TagRecord tags;
  zel::clearTagRecord(&tags);
  EXPECT_GT(zelGetDurationFromFname(w(path).c_str(), &tags), -1);
  EXPECT_EQ(field(tags.displayTitle, 80), "Now");
}
