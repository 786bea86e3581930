// The singer files: byte-exact round trips of files written from the layout tables, singers of
// an earlier release, picture flags and orphan pictures, songs files, damaged and crafted files,
// and the conversion of the previous version's file.
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/singers/profilefiles.h"
#include "engine/singers/singerfile.h"
#include "tests/engine/lists/test_lists_fixture.h"

using namespace liststest;
using zel::SingerFile;
using zel::SingerStore;

namespace {

// The store's clock is fixed at this value, so times stamped during a load match the saved fixture
// byte for byte.
constexpr int64_t kLoadTime = 1700000000;  // as make-fixtures.py writes the saved file

std::string fixture(const std::string& name) {
  return zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/lists/" + name);
}

// Runs each test on the store with a stopped clock and a Profiles folder already made, so tests
// can put singer, songs and picture files in place before they load.
class SingerFileTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    s.setClockForTesting([] { return kLoadTime; });
    plat::makeDirectories(data.file("Profiles/Polaroids"));
  }
  std::string profiles(const std::string& name) { return data.file("Profiles/" + name); }
  // Makes the parent folder first, so names such as WebTemp/Someone.jpg work. The content is a
  // single letter, not a picture: these tests depend on whether files exist, not on what is in
  // them.
  void touch(const std::string& path) {
    plat::makeDirectories(plat::parentPath(path));
    zeltest::writeFile(path, "x");
  }
  std::string singersFile() { return SingerStore::singersFilePath(); }
  std::u16string nameOf(int i) {
    std::u16string n;
    s.getSinger(i, &n, nullptr);
    return n;
  }
};

// Loads files built from the layout tables, reads fields back through the store, then saves and
// compares whole files, so a shifted or dropped field shows even if no getter covers it.
TEST_F(SingerFileTest, FilesFromTheLayoutTableRoundTrip) {
  zeltest::writeFile(singersFile(), fixture("singers.dat"));
  zeltest::writeFile(profiles("Ann.dat"), fixture("Ann.dat"));
  ASSERT_EQ(s.load({}), 3);
  EXPECT_EQ(nameOf(0), u"Zed");
  EXPECT_EQ(nameOf(1), u"Ann");
  EXPECT_EQ(nameOf(2), u"bob");
  int32_t pinned = 0;
  EXPECT_EQ(s.getSinger(0, nullptr, &pinned), 0);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(s.singerDate(1), 1500000100);
  EXPECT_EQ(s.lastUpdate(1), 1600000100);
  EXPECT_EQ(s.lastUpdate(2), kLoadTime) << "an earlier release's singer is stamped at the load";
  std::u16string notes;
  s.getNotes(1, &notes);
  EXPECT_EQ(notes, u"Likes ballads\r\nüñí");
  // Loading with true skips the disk check that the display load at the end makes, so the songs
  // can be saved again as they were stored.
  ASSERT_EQ(s.loadSingerSongs(1, true), 2);
  SingerStore::SongOut o;
  s.getSong(1, 1, &o, false);
  EXPECT_EQ(o.path, u"/zel-fixture/music/Ünïcödé/Sóng.mp3");
  EXPECT_EQ(o.key, 2);
  ASSERT_EQ(s.save({}, true), 0);
  // Compared with a fixture of its own and not with singers.dat, since the load has given bob an
  // update time that the first file lacked.
  EXPECT_EQ(zeltest::readFile(singersFile()), fixture("singers-saved.dat"));
  EXPECT_EQ(zeltest::readFile(profiles("Ann.dat")), fixture("Ann.dat"));
  // Loaded for display, the songs are checked against the disk (all are gone).
  ASSERT_EQ(s.loadSingerSongs(1, false), 2);
  // The result 2 reports a song whose file is gone.
  EXPECT_EQ(sngGetSong(1, 0, nullptr, nullptr, nullptr, nullptr), 2);
}

TEST_F(SingerFileTest, PictureFlagsAndOrphansFollowTheDisk) {
  zeltest::writeFile(singersFile(), fixture("singers.dat"));
  touch(profiles("ANN.bmp"));  // Ann's, in another case
  // Zed is a singer, yet this thumbnail is swept because it has no Zed.bmp beside it. The polaroid
  // below goes for the same reason.
  touch(profiles("Zed.bmp.thumb"));
  touch(profiles("Polaroids/Zed.bmp"));
  touch(profiles("Someone.bmp"));
  touch(profiles("Someone.bmp.thumb"));
  touch(profiles("Polaroids/Someone.bmp"));
  touch(profiles("notes.txt"));
  touch(profiles("WebTemp/Someone.jpg"));
  ASSERT_EQ(s.load({}), 3);
  EXPECT_EQ(sngIsSingerPic(1, 0), 1);
  EXPECT_EQ(sngIsSingerPic(0, 0), 0);
  // Ann's picture stays under the name it has on disk, and notes.txt stays because only pictures
  // are swept. The WebTemp folder is left alone, even though its file belongs to no singer.
  EXPECT_EQ(zeltest::listFolder(data.file("Profiles")),
            (std::vector<std::string>{"ANN.bmp", "Polaroids", "WebTemp", "notes.txt"}));
  EXPECT_TRUE(zeltest::listFolder(data.file("Profiles/Polaroids")).empty());
  EXPECT_TRUE(plat::fileExists(profiles("WebTemp/Someone.jpg")));
}

TEST_F(SingerFileTest, SongsFilesAreReadNoFurtherThanTheyAreSound) {
  zel::SingerSong a, b;
  a.path = u"/zel-fixture/a.mp3";
  a.raw.length = 0;
  a.raw.missing = 1;
  a.raw.lastPerformed = 0;  // read as "never"
  b.path = u"/zel-fixture/b.mp3";
  std::vector<uint8_t> bytes = SingerFile::serializeSongs({a, b});
  // The count asks for five songs while the bytes hold two. The opposite case comes further down,
  // where a count of 1 reads only the first of them.
  auto songs = SingerFile::parseSongs(bytes, 5);
  ASSERT_EQ(songs.size(), 2u) << "a file shorter than the count gives what it holds";
  EXPECT_EQ(songs[0].raw.lastPerformed, zel::kNeverPerformed);
  EXPECT_EQ(SingerFile::parseSongs(bytes, 1).size(), 1u);
  // A path count of 1024 or more ends the file.
  std::vector<uint8_t> big = bytes;
  uint32_t n = 1024;
  // The first song's path count is at byte 20, just ahead of the path at byte 24. Overwriting it
  // leaves the first song unreadable, and since the start of the next one depends on it, nothing
  // is returned.
  std::memcpy(&big[20], &n, 4);
  EXPECT_TRUE(SingerFile::parseSongs(big, 2).empty());
  // A path without its terminator ends at the count.
  std::vector<uint8_t> open = bytes;
  // The path has 18 characters, so byte 24 + 18 is its terminator. The count covers that place
  // too, which is why the x becomes part of the path read back.
  open[24 + a.path.size()] = 'x';
  songs = SingerFile::parseSongs(open, 2);
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].path, a.path + u"x");
  // A path too long for a reader is stored as none, and the songs after it still read.
  zel::SingerSong longOne;
  // With the slash this makes 1101 characters, beyond the 1024 at which a reader stops. Writing it
  // as it is would cost the songs behind it as well.
  longOne.path = u"/" + std::u16string(1100, u'p');
  songs = SingerFile::parseSongs(SingerFile::serializeSongs({longOne, b}), 2);
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_TRUE(songs[0].path.empty());
  EXPECT_EQ(songs[1].path, b.path);

}

TEST_F(SingerFileTest, LengthZeroSongsReportAsUnreadable) {
  // A singers file claiming two songs, and the songs file behind it.
  std::string singers = fixture("singers.dat");
  zeltest::writeFile(singersFile(), singers);
  zel::SingerSong a, b;
  a.path = u"/zel-fixture/a.mp3";
  a.raw.length = 0;
  a.raw.missing = 1;
  b.path = u"/zel-fixture/b.mp3";
  b.raw.length = 10;
  b.raw.missing = 1;
  std::vector<uint8_t> bytes = SingerFile::serializeSongs({a, b});
  zeltest::writeFile(profiles("Ann.dat"), std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(s.load({}), 3);
  ASSERT_EQ(s.loadSingerSongs(1, true), 2);
  // This song is marked missing as well as having length 0, and the answer is 3: the zero length
  // is reported ahead of the missing file. The second song, with a length of 10, gives 2.
  EXPECT_EQ(sngGetSong(1, 0, nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(sngGetSong(1, 1, nullptr, nullptr, nullptr, nullptr), 2);
}

TEST_F(SingerFileTest, AShortSongsFileGivesItsSongsAndIsKeptAside) {
  zeltest::writeFile(singersFile(), fixture("singers.dat"));
  std::string songs = fixture("Ann.dat");
  // Ten bytes less cut into the second song only, so the first is still whole and is the one
  // returned.
  zeltest::writeFile(profiles("Ann.dat"), songs.substr(0, songs.size() - 10));
  ASSERT_EQ(s.load({}), 3);
  EXPECT_EQ(s.loadSingerSongs(1, true), 1);
  EXPECT_EQ(s.songCount(1), 1);
  // The copy holds the short file exactly as it was found, so nothing is lost when the store later
  // writes its own version.
  EXPECT_EQ(zeltest::readFile(profiles("Ann.dat.damaged")), songs.substr(0, songs.size() - 10));
}

// Tells an unreadable songs file apart from an absent one. The first blocks each change to the
// songs until it reads again; the second simply means no songs.
TEST_F(SingerFileTest, ASongsFileThatCannotBeReadIsNeverWrittenOver) {
  int ann = s.addSinger(u"Ann");
  std::u16string first = song("first.mp3"), second = song("second.mp3"), third = song("third.mp3");
  ASSERT_EQ(s.addSong(ann, -1, first, 0), 0);
  ASSERT_EQ(s.addSong(ann, -1, second, 0), 1);
  // The history is there but cannot be read (here: larger than any songs file can be, so the
  // reader refuses it; a failing disk or a folder without access does the same).
  std::string history = profiles("Ann.dat");
  // Stretches the file to one byte past the limit. The old content stays at the front, and the
  // size is what gets it refused.
  ASSERT_EQ(::truncate(history.c_str(), static_cast<off_t>(SingerFile::kMaxFileBytes) + 1), 0);
  const off_t size = static_cast<off_t>(SingerFile::kMaxFileBytes) + 1;
  s.load({});
  // Looked up again by name, since a load rebuilds the list and an index from before it may not
  // hold.
  ann = s.singerId(u"Ann");
  ASSERT_GE(ann, 0);
  // This count comes from the singers file, so it is known even when the songs file is not
  // readable.
  EXPECT_EQ(s.songCount(ann), 2) << "the singer still has two songs";
  EXPECT_EQ(sngGetSong(ann, 0, nullptr, nullptr, nullptr, nullptr), -1) << "out of reach";
  // Delivers the messages waiting for the window; received() can only be counted after that.
  window.pump();
  size_t notices = 0;
  for (auto& m : window.received()) notices += m.msg == ZM_ERROR_TEXT;
  EXPECT_EQ(notices, 1u) << "told once";

  // Every change to the songs is refused with the reason; the file stays as it was.
  EXPECT_EQ(sngAddSong(ann, -1, third.c_str(), 0), -1);
  char why[512] = {};
  zelGetStoreError(why, sizeof why);
  EXPECT_NE(std::string(why).find("The songs of Ann could not be read from"), std::string::npos) << why;
  EXPECT_EQ(s.updateSingerSong(u"Ann", third, 0, true), -1);
  EXPECT_EQ(s.deleteSong(ann, 0, false), -1);
  EXPECT_EQ(s.setSingerKey(ann, 0, 2), -1);
  int bob = s.addSinger(u"Bob");
  EXPECT_EQ(s.combineSingers(s.singerId(u"Ann"), bob), -1) << "no songs can go into it";
  EXPECT_EQ(s.save({}, true), 0) << "the singers file itself is written";
  struct stat st {};
  ASSERT_EQ(::stat(history.c_str(), &st), 0);
  // The size is still one past the limit, so none of the refused calls, nor the save, replaced the
  // file.
  EXPECT_EQ(st.st_size, size);

  // Once it reads again, the history is all there.
  std::vector<uint8_t> good;
  {
    zel::SingerSong a, b;
    a.path = first;
    a.raw.length = 200;
    b.path = second;
    b.raw.length = 200;
    good = SingerFile::serializeSongs({a, b});
  }
  zeltest::writeFile(history, std::string(good.begin(), good.end()));
  ann = s.singerId(u"Ann");
  // No new load of the store is needed: the refusal ends as soon as the songs file can be read.
  EXPECT_EQ(s.loadSingerSongs(ann, true), 2);
  // Position -1 appends, and the index 2 shows that both earlier songs were kept in front of the
  // new one.
  EXPECT_EQ(s.addSong(ann, -1, third, 0), 2);
  // A songs file that is not there at all is a singer without songs.
  plat::removeFile(history);
  s.load({});
  EXPECT_EQ(s.loadSingerSongs(s.singerId(u"Ann"), true), 0);
  EXPECT_EQ(s.songCount(s.singerId(u"Ann")), 0);
}

TEST_F(SingerFileTest, ASingersFileThatCannotBeReadIsNeverWrittenOver) {
  s.addSinger(u"Ann");
  s.addSinger(u"Bob");
  std::string file = singersFile();
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(SingerFile::kMaxFileBytes) + 1), 0);
  // The load reports no singers, though two are on disk. That makes the next add the dangerous
  // step: saving a list of one would wipe out both.
  EXPECT_EQ(s.load({}), 0);
  EXPECT_EQ(sngAddSinger(u"Carl"), -1) << "a one-singer file would replace both";
  EXPECT_EQ(s.singerCount(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(SingerFile::kMaxFileBytes) + 1);
  char why[512] = {};
  zelGetStoreError(why, sizeof why);
  EXPECT_NE(std::string(why).find("could not be read, so it is not written over"), std::string::npos)
      << why;
}

TEST_F(SingerFileTest, ASaveThatFailsReachesItsCallerAndKeepsNothingHalfMade) {
  // The singers file cannot be replaced: a folder stands where it goes.
  plat::makeDirectories(singersFile() + "/in-the-way");
  EXPECT_EQ(sngAddSinger(u"Ann"), -1);
  EXPECT_EQ(s.singerCount(), 0) << "a singer the file does not hold is not kept";
  char why[512] = {};
  zelGetStoreError(why, sizeof why);
  EXPECT_NE(std::string(why).find("Can't open " + singersFile()), std::string::npos) << why;
  ASSERT_EQ(zeltest::run("rm -rf '" + singersFile() + "'"), 0);
  int ann = s.addSinger(u"Ann");
  // Index 0 confirms that the failed attempt above left no entry behind.
  ASSERT_EQ(ann, 0);
  // The same for a songs file, and for the singer's removal.
  plat::makeDirectories(profiles("Ann.dat/in-the-way"));
  EXPECT_EQ(sngAddSong(ann, -1, song("one.mp3").c_str(), 0), -1);
  // The failed add must be undone in memory too, or the count would promise a song that the file
  // does not hold.
  EXPECT_EQ(s.songCount(ann), 0);
  ASSERT_EQ(zeltest::run("rm -rf '" + profiles("Ann.dat") + "'"), 0);
  ASSERT_EQ(s.addSong(ann, -1, song("one.mp3"), 0), 0);
  // Files the engine makes in the data folder are its owner's only.
  for (const std::string& f : {singersFile(), profiles("Ann.dat")}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    // The mask keeps the nine permission bits; 0600 is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  // A removal the singers file cannot take keeps the singer and the songs file.
  ASSERT_TRUE(plat::removeFile(singersFile()));
  plat::makeDirectories(singersFile() + "/in-the-way");
  // The singers file has to be written before any songs file is deleted. In the other order this
  // failure would leave a singer whose history is gone.
  EXPECT_EQ(sngDeleteSinger(ann), -1);
  EXPECT_EQ(s.singerCount(), 1);
  EXPECT_TRUE(plat::fileExists(profiles("Ann.dat")));
}

TEST_F(SingerFileTest, TruncatedFilesNeverCostAPicture) {
  std::string bytes = fixture("singers.dat");
  for (const char* f : {"Zed.bmp", "Ann.bmp", "bob.bmp", "Polaroids/bob.bmp"}) touch(profiles(f));
  // Each round loads a longer beginning of the same file, from empty upwards in steps of 64 bytes.
  // A singer missing from a cut list must not have its picture taken for an orphan and swept.
  for (size_t cut = 0; cut < bytes.size(); cut += 64) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    zeltest::writeFile(singersFile(), bytes.substr(0, cut));
    int32_t count = s.load({});
    ASSERT_LE(count, 3);
    static const std::u16string kOrder[] = {u"Zed", u"Ann", u"bob"};
    // Those that do load must be the first ones of the file, in order, with no half-read name
    // among them.
    for (int i = 0; i < count; ++i) EXPECT_EQ(nameOf(i), kOrder[i]);
    for (const char* f : {"Zed.bmp", "Ann.bmp", "bob.bmp", "Polaroids/bob.bmp"})
      EXPECT_TRUE(plat::fileExists(profiles(f))) << f;
    // With steps of 64 this leaves out only the empty file; the other cuts must be kept aside as
    // damaged.
    if (cut >= 6) {
      EXPECT_TRUE(plat::fileExists(singersFile() + ".damaged"));
    }
  }
  std::string old = fixture("old-singers.dat");
  touch(profiles("Keep.bmp"));
  // Keep.bmp belongs to no singer, so a sound conversion would sweep it. Its survival shows that a
  // cut file does not start the sweep.
  for (size_t cut = 0; cut < old.size(); cut += 64) {
    SCOPED_TRACE(testing::Message() << "old file cut at " << cut);
    std::string path = music.file("old.dat");
    zeltest::writeFile(path, old.substr(0, cut));
    ASSERT_LE(s.load(w(path)), 3);
    EXPECT_TRUE(plat::fileExists(profiles("Keep.bmp")));
  }
}

TEST_F(SingerFileTest, CraftedNamesNeverReachOutsideTheProfiles) {
  std::vector<zel::SingerRecord> crafted(3);
  // Joined to the Profiles path, this name would point into the data folder, where the two outside
  // files are placed as witnesses.
  crafted[0].name = u"../outside";
  crafted[1].name = u"Ann";
  crafted[2].name = u"ann";
  std::vector<uint8_t> bytes = SingerFile::serialize(crafted);
  zeltest::writeFile(singersFile(), std::string(bytes.begin(), bytes.end()));
  touch(data.file("outside.bmp"));
  touch(data.file("outside.dat"));
  touch(profiles("Ann.bmp"));
  ASSERT_EQ(s.load({}), 3);
  std::vector<std::u16string> names = s.singerNames();
  for (const std::u16string& name : names) {
    SCOPED_TRACE(n(name));
    // Each name must be one from which ProfileFiles can make a file name; the crafted one has to
    // be changed during the load to pass.
    EXPECT_TRUE(zel::ProfileFiles::stem(name));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), u"Ann"), names.end());
  // Ann and ann differ only in case and would share their files, so the second gets a 0 added to
  // its name.
  EXPECT_NE(std::find(names.begin(), names.end(), u"ann0"), names.end()) << "one name, one singer";
  while (s.singerCount() > 0) s.deleteSinger(0);
  // Deleting a singer also removes the files under its name, so these checks come after all
  // singers are gone.
  EXPECT_TRUE(plat::fileExists(data.file("outside.bmp")));
  EXPECT_TRUE(plat::fileExists(data.file("outside.dat")));
  EXPECT_FALSE(plat::fileExists(singersFile() + ".damaged")) << "the file itself was whole";
}

TEST_F(SingerFileTest, PreviousVersionFileIsConverted) {
  std::string path = music.file("old-singers.dat");
  zeltest::writeFile(path, fixture("old-singers.dat"));
  touch(profiles(".Bob.bmp"));
  touch(profiles("Stranger.bmp"));
  // Started at -1, so the values checked below must have been written by the conversion.
  int32_t singers = -1, songs = -1, percent = -1;
  zel::SingerImportProgress progress{&singers, &songs, &percent};
  ASSERT_EQ(s.load(w(path), &progress), 3);
  EXPECT_EQ(singers, 3);
  EXPECT_EQ(songs, 2);
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(nameOf(0), u"Bob") << "renamed without its dot, and pinned first";
  int32_t pinned = 0;
  s.getSinger(0, nullptr, &pinned);
  EXPECT_EQ(pinned, 1);
  std::u16string notes;
  s.getNotes(0, &notes);
  // The old name is kept in front of the existing notes, so a renamed singer can still be
  // recognised.
  EXPECT_EQ(notes, u"Singer Name from Zel8 was \".Bob\"\nName Must be 2 to 25 Characters\n\nold notes");
  EXPECT_EQ(sngIsSingerPic(0, 0), 1) << "the picture moved to the new name";
  EXPECT_TRUE(plat::fileExists(profiles("Bob.bmp")));
  EXPECT_FALSE(plat::fileExists(profiles("Stranger.bmp"))) << "a sound conversion sweeps orphans";
  EXPECT_EQ(nameOf(1), u"01 Invalid Name");
  EXPECT_EQ(nameOf(2), u"Carol");
  EXPECT_EQ(s.singerDate(2), kLoadTime) << "a creation time in the future";
  EXPECT_EQ(s.lastUpdate(2), kLoadTime) << "the Zel8 marker";
  EXPECT_EQ(s.singerDate(0), 1400000000);
  ASSERT_EQ(s.loadSingerSongs(2, true), 2);
  SingerStore::SongOut o;
  s.getSong(2, 0, &o, false);
  EXPECT_EQ(o.path, u"E:/Karaoke/Gone Song.zip");
  EXPECT_EQ(o.type, zel::kFileArchive);
  EXPECT_EQ(o.key, 2);
  int32_t times = -1;
  EXPECT_EQ(s.lastPerformed(2, 0, nullptr, nullptr, &times), -1) << "length unknown";
  EXPECT_EQ(times, 0);
  EXPECT_EQ(sngGetSong(2, 0, nullptr, nullptr, nullptr, nullptr), 2);
  s.getSong(2, 1, &o, false);
  EXPECT_EQ(o.type, zel::kFileMp3);
  EXPECT_EQ(s.lastPerformed(2, 1, nullptr, nullptr, nullptr), 190);
  // The converted store was saved in today's form.
  EXPECT_EQ(zeltest::readFile(singersFile()).substr(0, 4), "v900");
  EXPECT_TRUE(plat::fileExists(profiles("Carol.dat")));
}

TEST_F(SingerFileTest, CorruptPreviousVersionFilesLoadNothing) {
  std::string old = fixture("old-singers.dat");
  // Returns a fresh copy of the sound file with one 32-bit number overwritten, so each bad file
  // has a single fault.
  auto patch = [&](size_t at, int32_t v) {
    std::string b = old;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // Where the data after the singers begins: an 8-byte head, then three singer records of fixed
  // size. The second and third patches are placed relative to it.
  const size_t blocks = 8 + 3 * SingerFile::kOldSingerBytes;
  touch(profiles("Keep.bmp"));
  for (const std::string& bad : {patch(4, 70000), patch(blocks, 70000),
                                 patch(blocks + 4 + SingerFile::kOldSkippedBytes, 20000)}) {
    std::string path = music.file("old.dat");
    zeltest::writeFile(path, bad);
    // One impossible number discards the whole file. No singers are taken from the part before it,
    // and with none loaded the orphan sweep must not run either.
    EXPECT_EQ(s.load(w(path)), 0);
    EXPECT_EQ(s.singerCount(), 0);
    EXPECT_TRUE(plat::fileExists(profiles("Keep.bmp")));
  }
}

}  // namespace
