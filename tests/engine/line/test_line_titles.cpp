// Titles of a line's song, the album block, and the small level, list and path utilities.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/line/linetitles.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace {

std::string narrow(const char16_t* s, size_t n) { return plat::utf16ToUtf8(plat::u16view(s, n)); }

TEST(LineTitles, WhereTheSongTitleBeginsInAFileName) {
  struct Case {
    const char16_t* name;
    int32_t start;
  };
  const Case cases[] = {
      {u"01 - Artist - Title", 5},           // a track number, then the artist
      {u"AB-01 Song Name Is Long", 6},       // capitals and digits of a disc id
      {u"07 Song", 0},                       // too little after the prefix
      {u"Artist - Title", 9},
      {u"Artist_-_Title", 9},
      {u"Artist.-.Title", 9},
      {u"ArtistName-Title", 11},
      {u"Hello", 0},
      {u"Ab - c", 0},                        // a separator in the last six counts for nothing
      {u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zelCleanUpSongTitle(c.name), c.start) << narrow(c.name, 80);
  EXPECT_EQ(zelCleanUpSongTitle(nullptr), 0);
}

TEST(LineTitles, DisplayTitleFromTheFileName) {
  struct Case {
    const char16_t* path;
    const char* title;
  };
  const Case cases[] = {
      {u"/music/01 - Artist - Title.mp3", "Artist - Title"},
      {u"/music/Artist - Title.cdg.zip", "Title.cdg"},
      {u"/music/noext", ""},
      {u"/music/.hidden", ""},
      {u"/music/A very long name of a song that goes on and on.mp3",
       "A very long name of a song that goes on"},
  };
  for (const Case& c : cases) {
    char16_t out[zel::kDisplayTitleUnits];
    std::memset(out, 0xFF, sizeof out);
    zel::LineTitles::displayTitle(plat::u16view(c.path), out);
    EXPECT_EQ(narrow(out, zel::kDisplayTitleUnits), c.title) << narrow(c.path, 260);
    EXPECT_EQ(out[zel::kDisplayTitleUnits - 1], 0);
  }
}

TEST(LineTitles, AlbumBlockFromTagsElseFromTheFileName) {
  zeltest::TempDir data;
  zel::engine().resetForTesting();
  const std::u16string folder = plat::utf8ToUtf16(data.path());
  ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", folder.c_str()), 1);
  auto rec = std::make_unique<LineRecord>();
  rec->lineNumber = 4;
  ASSERT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), 0);
  plat::copyToField(rec->path, 260, u"/music/The Band - Their Song.zip");
  plat::copyToField(rec->openedPath, 260, u"/music/The Band - Their Song.zip");

  // A song the song-file table holds brings its tags.
  rec->songFileSlot = 7;
  std::strcpy(rec->tags.artist, "Tag Artist");
  std::strcpy(rec->tags.title, "Tag Title");
  std::strcpy(rec->tags.album, " ");  // a blank text is none
  rec->tags.year = 1999;
  EXPECT_EQ(zelSetAlbumInfo(rec.get()), 1);
  EXPECT_EQ(narrow(rec->album.artist, 80), "Tag Artist");
  EXPECT_EQ(narrow(rec->album.songTitle, 80), "Tag Title");
  EXPECT_EQ(narrow(rec->album.albumTitle, 80), "");
  EXPECT_EQ(rec->album.year, 1999);
  EXPECT_EQ(rec->album.lineNumber, 4);
  EXPECT_EQ(rec->album.path, rec->path);
  // A complete block is kept unless forced.
  std::strcpy(rec->tags.artist, "Other");
  EXPECT_EQ(zelSetAlbumInfo(rec.get()), 0);
  EXPECT_EQ(narrow(rec->album.artist, 80), "Tag Artist");

  // Without tags (and with no song index open) the file name is split.
  rec->songFileSlot = 0;
  EXPECT_EQ(zel::LineTitles::fillAlbum(rec.get(), true), 1);
  EXPECT_EQ(narrow(rec->album.artist, 80), "The Band");
  EXPECT_EQ(narrow(rec->album.songTitle, 80), "Their Song");
  EXPECT_EQ(rec->album.year, 0);
  zel::engine().resetForTesting();
}

TEST(EngineUtils, LevelsPathsAndDroppedFileLists) {
  const std::pair<int32_t, int32_t> levels[] = {{100, 0}, {50, -6}, {200, 6}, {0, -96}, {-5, -96},
                                                {1, -40}};
  for (auto [percent, db] : levels) EXPECT_EQ(zelDec2DB(percent), db) << percent;

  EXPECT_EQ(zelStripPath(u"/music/a.mp3"), 7);
  EXPECT_EQ(zelStripPath(u"a.mp3"), 0);
  EXPECT_EQ(zelStripPath(nullptr), 0);

  // Dropped files: only absolute paths that fit a path buffer count.
  std::u16string longPath = u"/" + std::u16string(300, u'x');
  std::u16string list = u"/music/a.mp3";
  list += u'\0';
  list += u"smb://host/b.mp3";
  list += u'\0';
  list += longPath;
  list += u'\0';
  list += u"/music/c.mp3";
  list += u'\0';
  list += u'\0';
  char16_t out[260] = {};
  EXPECT_EQ(zelGrabFileFromPointer(list.c_str(), -1, nullptr), 2);
  EXPECT_EQ(zelGrabFileFromPointer(list.c_str(), 5, out), 2);
  EXPECT_EQ(zelGrabFileFromPointer(list.c_str(), 1, out), 0);
  EXPECT_EQ(narrow(out, 260), "/music/c.mp3");
  EXPECT_EQ(zelGrabFileFromPointer(list.c_str(), 0, nullptr), 0);
  EXPECT_EQ(zelGrabFileFromPointer(nullptr, -1, out), 0);
  EXPECT_EQ(zelGrabFileFromPointer(u"", -1, out), 0);

  char from[5] = "abcd", to[5] = {};
  EXPECT_EQ(zelCopyMemory(to, from, 4), 4);
  EXPECT_STREQ(to, "abcd");
  EXPECT_EQ(zelCopyMemory(nullptr, from, 4), 0);
  EXPECT_EQ(zelCopyMemory(to, from, -1), 0);
  // Overlapping, it still copies as memmove does.
  char buf[9] = "abcdefgh";
  EXPECT_EQ(zelCopyMemory(buf + 1, buf, 4), 4);
  EXPECT_STREQ(buf, "aabcdfgh");
}

// A record an engine thread keeps writing (a layout the screen places its list in) is copied
// word by word, as that thread writes it: under ThreadSanitizer a plain copy is a data race.
TEST(LineExports, ACopyOfARecordAnEngineThreadWritesIsTakenAWordAtATime) {
  int32_t live[64] = {}, copy[64] = {};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int32_t v = 1; !stop.load(); ++v) zel::ast(live[7], v);
  });
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(zelCopyMemory(copy, live, sizeof live), static_cast<int32_t>(sizeof live));
  stop = true;
  writer.join();
  EXPECT_EQ(copy[0], 0);
}

}  // namespace
