// The singers store: name rules, adding, renaming (files follow, also in letter case only),
// combining, pinning and deleting singers with their songs and files, performances, song keys,
// sorting and the export; and the one mapping from singer names to file names.
#include "engine/singers/profilefiles.h"
#include "tests/engine/lists/test_lists_fixture.h"

using namespace liststest;
using zel::ProfileFile;
using zel::ProfileFiles;
using zel::SingerStore;

namespace {

// Gives the tests a clock they move by hand, so that the times the store records can be compared
// exactly, and short ways to reach files under the Profiles folder of the test data.
class SingersTest : public ListsTest {
 protected:
  std::string profiles(const std::string& name) { return data.file("Profiles/" + name); }
  // Makes the parent folder first, since names such as "Polaroids/ann.bmp" lie in a subfolder that
  // may not exist yet. One byte of content is enough where a test only looks at which files are
  // there.
  void touch(const std::string& path) {
    plat::makeDirectories(plat::parentPath(path));
    zeltest::writeFile(path, "x");
  }
  // The result of getSong is dropped, so pass only an index that exists.
  std::u16string songPath(int singer, int index) {
    SingerStore::SongOut o;
    s.getSong(singer, index, &o, false);
    return o.path;
  }
  int64_t clock = 1700000000;
  void SetUp() override {
    ListsTest::SetUp();
    // The lambda reads the member at each call, so a later `clock += 100` in a test reaches the
    // store without setting the clock again.
    s.setClockForTesting([this] { return clock; });
  }
};

TEST(SingerNames, RulesAndRepairs) {
  struct Row {
    const char16_t* in;
    bool strict;
    // Names already in use, matched ignoring case. "ann" against "Ann0" comes out as "ann1", the
    // digit after the one taken, while "Ann9" against "ann9" has no digit left to move to and is
    // refused.
    std::vector<std::u16string> against;
    // 0 leaves the name as it is and -1 refuses it. The other two mean it was changed: -2 in the
    // rows that cut it to 24 characters or give it a digit, -3 in those that trim it or replace
    // characters.
    int32_t result;
    // Null where the name is refused; what is then left in the string is not compared.
    const char16_t* out;
  } rows[] = {
      {u"Ann", true, {}, 0, u"Ann"},
      {u"Bob & Co (2)", true, {}, 0, u"Bob & Co (2)"},
      {u"$-money", true, {}, 0, u"$-money"},
      {u"Unknown singer", true, {}, -1, nullptr},
      {u"Unknown Singer", false, {}, -1, nullptr},
      {u"[Server Message]", false, {}, -1, nullptr},
      {u"Abcdefghijklmnopqrstuvwxy", true, {}, -1, nullptr},
      {u".Ann", true, {}, -1, nullptr},
      {u"A", true, {}, -1, nullptr},
      {u"Ann ", true, {}, -1, nullptr},
      {u"An*n", true, {}, -1, nullptr},
      {u"../x", true, {}, -1, nullptr},
      {u".Bob*x", false, {}, -3, u"Bob x"},
      {u"  Bo b  ", false, {}, -3, u"Bo b"},
      {u"Abcdefghijklmnopqrstuvwxyz", false, {}, -2, u"Abcdefghijklmnopqrstuvwx"},
      {u"A!", false, {}, -1, nullptr},
      {u"Ann", false, {u"Ann", u"Anna"}, -2, u"Ann0"},
      {u"ann", false, {u"Ann0"}, -2, u"ann1"},
      {u"Ann9", false, {u"ann9"}, -1, nullptr},
      {u"Abcdefghijklmnopqrstuvw", false, {u"abcdefghijklmnopqrstuvw"}, -1, nullptr},
      {u"Bob", false, {u"Ann"}, 0, u"Bob"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(n(r.in));
    // validateName repairs the string in place, so each row works on its own copy, which is
    // compared afterwards.
    std::u16string name = r.in;
    EXPECT_EQ(SingerStore::validateName(name, &r.against, r.strict), r.result);
    if (r.out) {
      EXPECT_EQ(name, r.out);
    }
  }
}

// A singer's name becomes part of a path, so stem gives no value for one that holds a separator or
// a tab, starts with a dot or a space, or runs to 25 characters.
TEST(SingerNames, OnlySafeNamesNameFiles) {
  for (const char16_t* bad : {u"../x", u"a/b", u".hidden", u"..", u"", u" lead", u"tab\tx",
                              u"Abcdefghijklmnopqrstuvwxy"}) {
    SCOPED_TRACE(n(bad));
    EXPECT_FALSE(ProfileFiles::stem(bad));
  }
  EXPECT_EQ(*ProfileFiles::stem(u"Bob & Co (2)"), "Bob & Co (2)");
  // The explicit length of 9 keeps the NUL and the text behind it. Without it the string would end
  // at "Ann", which is a valid name, and the check would prove nothing.
  std::u16string withNul(u"Ann\0/../x", 9);
  EXPECT_FALSE(ProfileFiles::stem(withNul));
}

TEST_F(SingersTest, AddKeepsTheOrderAndRenamesToANewSpelling) {
  EXPECT_EQ(s.addSinger(u"Zed"), 0);
  EXPECT_EQ(s.addSinger(u"ann"), 0);
  // The result is the place taken in the sorted list: Bob goes in after ann at 0 and pushes Zed
  // from 1 to 2, the index pinned below.
  EXPECT_EQ(s.addSinger(u"Bob"), 1);
  EXPECT_EQ(s.addSinger(u"bad/name"), -1);
  EXPECT_EQ(s.addSinger(u"../../etc"), -1);
  s.pinSinger(2, true);  // Zed
  s.sortSingers();
  std::u16string first;
  s.getSinger(0, &first, nullptr);
  EXPECT_EQ(first, u"Zed") << "pinned singers come first";
  touch(profiles("ann.bmp"));
  touch(profiles("ann.bmp.thumb"));
  touch(profiles("ann.dat"));
  touch(profiles("Polaroids/ann.bmp"));
  EXPECT_EQ(s.addSinger(u"ANN"), 1) << "the stored singer takes the new spelling";
  std::u16string name;
  s.getSinger(1, &name, nullptr);
  EXPECT_EQ(name, u"ANN");
  // Names match ignoring case, so the files follow a rename in case only.
  for (const char* f : {"ANN.bmp", "ANN.bmp.thumb", "ANN.dat"}) EXPECT_TRUE(plat::fileExists(profiles(f))) << f;
  for (const char* f : {"ann.bmp", "ann.bmp.thumb", "ann.dat"}) EXPECT_FALSE(plat::fileExists(profiles(f))) << f;
  // The old Polaroids picture is neither kept nor given the new spelling, unlike the three files
  // above.
  EXPECT_TRUE(zeltest::listFolder(data.file("Profiles/Polaroids")).empty());
  window.pump();
  auto msgs = messages();
  // One each for Zed, ann and Bob; the two refused names and the new spelling of ann add none.
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), ZM_SINGER_ADDED), 3);
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), ZM_SINGER_RENAMED), 1);
}

TEST_F(SingersTest, RenameMovesFilesAndRenamesInTheLists) {
  s.addSinger(u"Ann");
  s.addSinger(u"Bob");
  touch(profiles("Ann.bmp"));
  touch(profiles("WebTemp/Ann.jpg"));
  // Queued as "ann" while the store holds "Ann", so the rename below has to find the entry
  // ignoring case.
  q.addSong(0, song("a.mp3"), u"ann", {}, 0, 0, -1, {}, {});
  EXPECT_EQ(s.editSinger(0, u"Ann"), -1) << "the same spelling";
  EXPECT_EQ(s.editSinger(0, u"bob"), -1) << "another singer's name";
  EXPECT_EQ(s.editSinger(0, u"Ann!"), -1);
  EXPECT_EQ(s.editSinger(5, u"Carl"), -1);
  // Without this step lastUpdate would equal the clock even if the rename left the time of adding
  // in place.
  clock += 100;
  ASSERT_EQ(s.editSinger(0, u"Annie"), 0);
  EXPECT_TRUE(plat::fileExists(profiles("Annie.bmp")));
  EXPECT_FALSE(plat::fileExists(profiles("Ann.bmp")));
  EXPECT_TRUE(plat::fileExists(profiles("WebTemp/Ann.jpg"))) << "a guest's picture stays";
  EXPECT_EQ(q.entry(0, 0)->singer, u"Annie");
  EXPECT_EQ(s.lastUpdate(0), clock);
  // While this is on, edits and even plain reads give -1. Index 0 and the name "Anne" are both
  // valid, so the refusal comes from the flag alone.
  s.setFixing(true);
  EXPECT_EQ(s.editSinger(0, u"Anne"), -1);
  EXPECT_EQ(s.getSinger(0, nullptr, nullptr), -1);
  s.setFixing(false);
}

TEST_F(SingersTest, DeleteRemovesTheSingersFilesInAnyCase) {
  s.addSinger(u"Ann");
  s.addSinger(u"Bob");
  for (const char* f : {"Ann.bmp", "ann.bmp.thumb", "WebTemp/ANN.jpg", "Polaroids/Ann.bmp", "Ann.dat",
                        "Bob.bmp"})
    touch(profiles(f));
  // Deleting reaches further than renaming: it also takes the picture in WebTemp, which editSinger
  // leaves where it is.
  ASSERT_EQ(s.deleteSinger(0), 0);
  EXPECT_EQ(s.singerCount(), 1);
  // Comparing the whole listing shows that Ann's files went in each spelling, that Bob's picture
  // stayed and that the subfolders remain.
  EXPECT_EQ(zeltest::listFolder(data.file("Profiles")),
            (std::vector<std::string>{"Bob.bmp", "Polaroids", "WebTemp"}));
  EXPECT_TRUE(zeltest::listFolder(data.file("Profiles/WebTemp")).empty());
  EXPECT_EQ(s.deleteSinger(3), -1);
}

TEST_F(SingersTest, SongsKeysAndRefusals) {
  int bob = s.addSinger(u"Bob");
  std::u16string a = song("Artist - A.mp3"), b = song("Artist - B.zip");
  EXPECT_EQ(s.addSong(bob, -1, a, 5), 0);
  EXPECT_EQ(s.singerKey(bob, 0), 5) << "a key of +5 is kept";
  EXPECT_EQ(s.addSong(bob, -1, b, 6), 1);
  // A key of 6 is out of range and is stored as 0, not clipped to 5; the song itself is still
  // added.
  EXPECT_EQ(s.singerKey(bob, 1), 0);
  EXPECT_EQ(s.addSong(bob, 0, a, -3), zel::SingerStore::kAlreadySaved) << "already saved: only the key changes";
  EXPECT_EQ(s.songCount(bob), 2);
  EXPECT_EQ(s.singerKey(bob, 0), -3);
  EXPECT_EQ(s.addSong(bob, -1, song("list.pls"), 0), -1);
  EXPECT_EQ(s.addSong(bob, -1, song("list.m3u"), 0), -1);
  EXPECT_EQ(s.addSong(bob, -1, song("silent.mp3", 0), 0), -1);
  EXPECT_EQ(s.addSong(bob, -1, w(music.file("gone.mp3")), 0), -1);
  EXPECT_EQ(s.addSong(9, -1, a, 0), -1);
  EXPECT_EQ(s.isSongSaved(bob, a), 1);
  EXPECT_EQ(s.isSongSaved(bob, w(n(a) + "x")), 0);
  EXPECT_EQ(sngIsSongSaved(bob, nullptr), -1);
  EXPECT_EQ(s.setSingerKey(bob, 7, 1), -1);
  EXPECT_EQ(s.songType(bob, 1), zel::kFileArchive);
  EXPECT_TRUE(plat::fileExists(profiles("Bob.dat")));

  // A song whose file went is marked missing when the songs are next loaded.
  ASSERT_TRUE(plat::removeFile(n(a)));
  s.save({}, false);
  ASSERT_EQ(s.load({}), 1);
  ASSERT_EQ(s.loadSingerSongs(0, false), 2);
  // The order after loading is not taken for granted, so the missing song is found by its path,
  // and 1 - gone is the other of the two.
  int gone = songPath(0, 0) == a ? 0 : 1;
  // 2 reports a song marked missing, 0 one whose file is there.
  EXPECT_EQ(sngGetSong(0, gone, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(sngGetSong(0, 1 - gone, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(s.deleteSong(0, 1 - gone, true), 0);
  EXPECT_EQ(s.songCount(0), 1);
}

TEST_F(SingersTest, APerformanceWithinHalfAnHourCountsOnce) {
  std::u16string a = song("a.mp3");
  // Neither the singer nor the song exists yet; this one call adds both.
  ASSERT_EQ(s.updateSingerSong(u"Ann", a, 2, true), 0);
  EXPECT_EQ(s.singerCount(), 1);
  int32_t times = 0;
  s.lastPerformed(0, 0, nullptr, nullptr, &times);
  EXPECT_EQ(times, 1);
  EXPECT_EQ(s.singerKey(0, 0), 2);
  clock += 1800;
  s.updateSingerSong(u"ann", a, 0, true);
  s.lastPerformed(0, 0, nullptr, nullptr, &times);
  EXPECT_EQ(times, 1) << "1800 s later is the same performance";
  // Now 1801 s after the second call and 3601 s after the first, so past the half hour whichever
  // of them the store measures from.
  clock += 1801;
  s.updateSingerSong(u"Ann", a, 0, true);
  s.lastPerformed(0, 0, nullptr, nullptr, &times);
  EXPECT_EQ(times, 2);
  s.updateSingerSong(u"Ann", a, 0, false);
  s.lastPerformed(0, 0, nullptr, nullptr, &times);
  EXPECT_EQ(times, 2) << "not marked: no performance";
  EXPECT_EQ(s.lastUpdate(0), clock);
  window.pump();
  auto got = window.received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().msg, ZM_SINGER_SONG_UPDATED);
  EXPECT_EQ(got.back().wParam, 0);
  EXPECT_EQ(s.updateSingerSong(u"", a, 0, true), 0);
  EXPECT_EQ(s.singerCount(), 1);
}

TEST_F(SingersTest, CombineCarriesSongsOverAndKeepsTheTargetsKeys) {
  int ann = s.addSinger(u"Ann");
  std::u16string shared = song("shared.mp3"), own = song("own.mp3");
  std::u16string later = song("later.mp3");
  s.addSong(ann, -1, shared, 4);
  // Bob sorts behind Ann, so the index held in `ann` stays valid.
  int bob = s.addSinger(u"Bob");
  s.addSong(bob, -1, shared, -2);
  s.addSong(bob, -1, own, 1);
  s.addSong(bob, -1, later, 0);
  clock += 5000;
  s.markPerformed(bob, own);
  ASSERT_TRUE(plat::removeFile(n(later)));  // gone now: its history still comes along
  touch(profiles("Bob.bmp"));
  // The first singer stays and takes over the songs; the second is removed together with its
  // files.
  ASSERT_EQ(s.combineSingers(ann, bob), 0);
  ASSERT_EQ(s.singerCount(), 1);
  EXPECT_FALSE(plat::fileExists(profiles("Bob.bmp")));
  EXPECT_FALSE(plat::fileExists(profiles("Bob.dat")));
  // Ann's one song and Bob's three, with shared.mp3 counted once.
  ASSERT_EQ(s.songCount(0), 3);
  EXPECT_EQ(s.singerKey(0, 0), 4) << "the target's own key stays";
  EXPECT_EQ(songPath(0, 1), own);
  EXPECT_EQ(s.singerKey(0, 1), 1);
  int32_t times = 0;
  s.lastPerformed(0, 1, nullptr, nullptr, &times);
  EXPECT_EQ(times, 1);
  EXPECT_EQ(songPath(0, 2), later);
  EXPECT_EQ(s.combineSingers(0, 0), -1);
  EXPECT_EQ(s.combineSingers(0, 3), -1);
}

TEST_F(SingersTest, SongsSortByKeyWithTiesByName) {
  int ann = s.addSinger(u"Ann");
  s.addSong(ann, -1, song("x/Band - Bravo.mp3", 100), 0);
  s.addSong(ann, -1, song("x/Band - Alpha.mp3", 100), 0);
  s.addSong(ann, -1, song("x/Band - Charlie.mp3", 50), 0);
  ASSERT_GE(s.sortSongs(ann, 2, false), 0);
  // Reads the names from the store anew at each call, so it shows the order after the latest sort
  // or move.
  auto order = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < s.songCount(ann); ++i) out.push_back(n(zel::songFileName(songPath(ann, i))));
    return out;
  };
  EXPECT_EQ(order(), (std::vector<std::string>{"Band - Charlie.mp3", "Band - Alpha.mp3", "Band - Bravo.mp3"}));
  s.sortSongs(ann, 2, true);
  // Descending turns the ties round as well: Bravo now stands before Alpha.
  EXPECT_EQ(order(), (std::vector<std::string>{"Band - Bravo.mp3", "Band - Alpha.mp3", "Band - Charlie.mp3"}));
  s.sortSongs(ann, 1, false);
  EXPECT_EQ(order(), (std::vector<std::string>{"Band - Alpha.mp3", "Band - Bravo.mp3", "Band - Charlie.mp3"}));
  EXPECT_EQ(s.moveMultiple(ann, 0, 0, -1), 0) << "the end is not a target for songs";
  // Moves the range from 0 to 0, the single song Alpha, to place 1, which brings Bravo to the
  // front.
  EXPECT_EQ(s.moveMultiple(ann, 0, 0, 1), 1);
  EXPECT_EQ(order()[0], "Band - Bravo.mp3");
}

TEST_F(SingersTest, ExportWritesTheSongList) {
  int ann = s.addSinger(u"Ann");
  std::u16string a = song("x/One.mp3"), b = song("y/Two.mp3");
  s.addSong(ann, -1, a, 0);
  s.addSong(ann, -1, b, 0);
  std::string out = music.file("ann.txt");
  // With true the lines hold full paths, with false just the file names. The second export goes to
  // the same file and must replace its content.
  ASSERT_EQ(s.exportSongs(ann, true, out), 0);
  EXPECT_EQ(zeltest::readFile(out), "# 2 Songs for Singer: Ann\r\n\r\n" + n(a) + "\r\n" + n(b) +
                                        "\r\n\r\n# End of Song List\r\n");
  ASSERT_EQ(s.exportSongs(ann, false, out), 0);
  EXPECT_EQ(zeltest::readFile(out),
            "# 2 Songs for Singer: Ann\r\n\r\nOne.mp3\r\nTwo.mp3\r\n\r\n# End of Song List\r\n");
  EXPECT_EQ(s.exportSongs(4, false, out), -1);
}

TEST_F(SingersTest, NotesAndPins) {
  int ann = s.addSinger(u"Ann");
  std::u16string notes = u"likes ballads";
  ASSERT_EQ(s.setNotes(ann, &notes), 0);
  std::u16string got;
  // The result is the length of the notes, 13 characters here, and 0 once they are cleared with
  // null.
  EXPECT_EQ(s.getNotes(ann, &got), 13);
  EXPECT_EQ(got, notes);
  s.setNotes(ann, nullptr);
  EXPECT_EQ(s.getNotes(ann, &got), 0);
  EXPECT_EQ(s.getNotes(3, &got), -1);
  EXPECT_EQ(s.pinSinger(ann, true), 0);
  int32_t pinned = 0;
  s.getSinger(ann, nullptr, &pinned);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(s.singerDate(ann), clock);
  EXPECT_EQ(s.lastUpdate(7), -1);
}

}  // namespace
