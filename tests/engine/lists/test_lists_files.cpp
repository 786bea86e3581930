// The list files and M3U playlists: byte-exact round trips of files written from the layout
// table, what a load changes, damaged and hostile files, a save killed half way, and M3U import
// and export with relative, absolute and UTF-8 paths.
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/lists/listfile.h"
#include "engine/lists/m3u.h"
#include "tests/engine/lists/test_lists_fixture.h"

using namespace liststest;
using zel::ListFile;
using zel::QueueStore;

namespace {

// The fixtures are read from the source tree's data folder and are the reference for the byte
// comparisons, so a change to the file layout needs new ones.
std::string fixture(const std::string& name) {
  return zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/lists/" + name);
}

// Works on the list files behind the store's back: a test puts bytes on disk, has q load them, and
// compares what q writes. List 0 is the queue, 1 the requests and 2 the playlist.
class ListFilesTest : public ListsTest {
 protected:
  // Only the file changes. The entries in memory stay as they were until the test calls q.load.
  void install(int list, const std::string& bytes) {
    zeltest::writeFile(QueueStore::listFilePath(list), bytes);
  }
  std::string stored(int list) { return zeltest::readFile(QueueStore::listFilePath(list)); }
};

TEST_F(ListFilesTest, FilesFromTheLayoutTableRoundTripByteForByte) {
  for (auto [list, name] : {std::pair{0, "queue.dat"}, std::pair{1, "requests.dat"}}) {
    SCOPED_TRACE(name);
    std::string bytes = fixture(name);
    install(list, bytes);
    ASSERT_EQ(q.load(list), 0);
    ASSERT_EQ(q.save(list), 0);
    // Equality of all bytes also means that fields with no meaning to the store survive, such as
    // the reserved byte 0x5A checked below.
    EXPECT_EQ(stored(list), bytes);
  }
  // What the queue's entries hold.
  ASSERT_EQ(q.count(0), 3);
  const zel::QueueEntry* e = q.entry(0, 1);
  EXPECT_EQ(e->singer, u"Ann");
  EXPECT_EQ(e->title, u"SC8125-05: Artist - Song");
  ASSERT_TRUE(e->message);
  EXPECT_EQ(*e->message, u"Happy birthday!");
  EXPECT_EQ(e->note, u"two words");
  EXPECT_EQ(std::string(e->raw.uid), "u-1234567890abc");
  EXPECT_EQ(e->raw.key, 3);
  EXPECT_EQ(e->raw.trigger, 2);
  EXPECT_EQ(e->raw.flags, zel::kQueueMissing | zel::kQueueStopAfter | zel::kQueueSingerMarked);
  EXPECT_EQ(e->timeAdded(), 1600000100);
  EXPECT_EQ(q.entry(0, 0)->raw.reserved30, 0x5A);
  EXPECT_EQ(q.entry(0, 0)->position, 0) << "a '-' singer is not numbered";
  EXPECT_EQ(q.entry(0, 1)->position, 1);
  EXPECT_EQ(q.entry(0, 2)->position, 2);
  EXPECT_EQ(q.isMessage(0, 2), 1);
  EXPECT_EQ(*q.entry(1, 0)->message, u"für dich");
  EXPECT_EQ(q.entry(1, 0)->path, u"/zel-fixture/music/Ünïcödé – Sóng.mp3");
  // The texts are compared as UTF-16, but the uid is a plain byte array holding UTF-8.
  EXPECT_EQ(std::string(q.entry(1, 0)->raw.uid), "gäst-7");
}

TEST_F(ListFilesTest, PlaylistComesBackWithPlayCountsCleared) {
  install(2, fixture("playlist.dat"));
  ASSERT_EQ(q.load(2), 0);
  EXPECT_EQ(q.entry(2, 0)->raw.playCount, 0);
  // The load clears the play count and nothing else that is checked here: the trigger keeps its
  // 99.
  EXPECT_EQ(q.entry(2, 0)->raw.trigger, 99);
  ASSERT_EQ(q.save(2), 0);
  // With the play counts gone the saved bytes differ from the ones loaded, so the expected result
  // is a fixture of its own.
  EXPECT_EQ(stored(2), fixture("playlist-saved.dat"));
}

TEST_F(ListFilesTest, LoadChecksEachFile) {
  std::u16string here = song("here.mp3"), gone = song("gone.mp3");
  q.addSong(0, here, u"Ann", {}, 0, 0, -1, {}, {});
  q.addSong(0, gone, u"Bob", {}, 0, 0, -1, {}, {});
  // Two values that don't fit a file that exists: a length of 0 and the missing flag. The load has
  // to put both right and still keep the stop-after flag, which is the user's setting and not a
  // finding about the file.
  q.entry(0, 0)->raw.length = 0;
  q.entry(0, 0)->raw.flags = zel::kQueueMissing | zel::kQueueStopAfter;
  ASSERT_EQ(q.save(0), 0);
  ASSERT_TRUE(plat::removeFile(n(gone)));
  ASSERT_EQ(q.load(0), 0);
  EXPECT_EQ(q.entry(0, 0)->raw.length, -1) << "measured again";
  EXPECT_EQ(q.entry(0, 0)->raw.flags, zel::kQueueStopAfter);
  // A missing file can't be measured, so its length stays 0 and is not set to -1.
  EXPECT_EQ(q.entry(0, 1)->raw.length, 0);
  EXPECT_EQ(q.entry(0, 1)->raw.flags, zel::kQueueMissing);

  install(1, "LSTv8.00\1\0\0\0");
  EXPECT_EQ(q.load(1), -1);
  EXPECT_EQ(q.count(1), 0);
  EXPECT_EQ(q.load(2), -1) << "no file";
  // The length is given because the text holds NULs. Eight bytes of magic and a count of zero make
  // a valid, empty list, so the load succeeds.
  install(2, std::string("LSTv9.00\0\0\0\0", 12));
  EXPECT_EQ(q.load(2), 0);
  EXPECT_EQ(q.count(2), 0);
}

TEST_F(ListFilesTest, TruncatedFilesLoadWhatIsWhole) {
  for (const char* name : {"queue.dat", "requests.dat", "playlist.dat"}) {
    std::string bytes = fixture(name);
    install(2, bytes);
    ASSERT_EQ(q.load(2), 0);
    std::vector<std::u16string> whole;
    // The paths of the undamaged file are the reference: each shortened file must give a leading
    // part of them, in the same order.
    for (int i = 0; i < q.count(2); ++i) whole.push_back(q.entry(2, i)->path);
    for (size_t cut = 0; cut < bytes.size(); cut += 64) {
      SCOPED_TRACE(testing::Message() << name << " cut at " << cut);
      install(2, bytes.substr(0, cut));
      int32_t r = q.load(2);
      // In steps of 64 only the cut at 0 leaves fewer than the eight bytes of the magic. From 64
      // on the header is whole and the load returns 0, however many entries are lost.
      EXPECT_EQ(r, cut < 8 ? -1 : 0);
      // This has to be an assertion that ends the test, since the next line uses the entry number
      // as an index into whole.
      ASSERT_LE(q.count(2), static_cast<int>(whole.size()));
      for (int i = 0; i < q.count(2); ++i) EXPECT_EQ(q.entry(2, i)->path, whole[static_cast<size_t>(i)]);
      if (cut >= 12) {
        EXPECT_TRUE(plat::fileExists(QueueStore::listFilePath(2) + ".damaged"));
      }
    }
  }
  window.pump();
  auto got = window.received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().msg, ZM_ERROR_TEXT) << "a damaged file is reported";
}

// Every kind of damage is treated alike: the host is told once and the file is kept aside as it
// was, before the next save writes over it; what was whole still loads.
TEST_F(ListFilesTest, EveryKindOfDamageIsToldAndKept) {
  const std::string whole = fixture("queue.dat");
  std::string trailing = whole + "junk";
  std::string negative = whole;
  // The count is the four bytes behind the magic, lowest byte first, so these make it -2.
  negative.replace(8, 4, std::string("\xFE\xFF\xFF\xFF", 4));
  // A file whose magic is not recognised gives -1. Behind a good magic the result is 0 even if the
  // rest is damaged: five bytes off the end break the third entry, and the two before it are
  // loaded.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t result;
    int entries;
  } cases[] = {
      {"garbage", std::string("\x13\x37 not a list at all, just bytes \x00\xFF", 36), -1, 0},
      {"another magic", "LSTv8.00\1\0\0\0", -1, 0},
      {"empty", "", -1, 0},
      {"cut in the magic", "LSTv9", -1, 0},
      {"cut in an entry", whole.substr(0, whole.size() - 5), 0, 2},
      {"a negative count", negative, 0, 0},
      {"bytes behind the last entry", trailing, 0, 3},
  };
  const std::string copy = QueueStore::listFilePath(0) + ".damaged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy of the case before must go, or its presence would prove nothing about this one.
    plat::removeFile(copy);
    // Messages still under way are fetched first, so that the count taken next is a true start and
    // exactly one more can be demanded after the load.
    window.pump();
    const size_t before = window.received().size();
    install(0, c.bytes);
    EXPECT_EQ(q.load(0), c.result);
    EXPECT_EQ(q.count(0), c.entries);
    ASSERT_TRUE(plat::fileExists(copy));
    // The copy holds the file as it was found, not what the load made of it.
    EXPECT_EQ(zeltest::readFile(copy), c.bytes);
    window.pump();
    auto got = window.received();
    ASSERT_EQ(got.size(), before + 1);
    EXPECT_EQ(got.back().msg, ZM_ERROR_TEXT);
  }
  // A whole file and a missing one are no damage.
  for (const std::string* bytes : {&whole, static_cast<const std::string*>(nullptr)}) {
    // The null pointer stands for the missing file. Both rounds start without a copy, so one found
    // afterwards could only come from this load.
    plat::removeFile(copy);
    window.pump();
    const size_t before = window.received().size();
    if (bytes) install(0, *bytes);
    else plat::removeFile(QueueStore::listFilePath(0));
    q.load(0);
    window.pump();
    EXPECT_FALSE(plat::fileExists(copy));
    EXPECT_EQ(window.received().size(), before);
  }
}

TEST_F(ListFilesTest, HostileLengthsAreCutOrRefused) {
  zel::QueueEntry e;
  e.path = u"/x/a.mp3";
  e.title = std::u16string(400, u't');
  e.singer = std::u16string(60, u's');
  e.note = std::u16string(99, u'n');
  // The texts are written at their full length; the limits are applied when parsing. Offsets into
  // these bytes therefore count 400 and 60, not the shortened sizes.
  std::vector<uint8_t> bytes = ListFile::serialize({e, e});
  // The uid's last byte set, as a damaged file might have it.
  size_t uidLast = 12 + 16 + 2 * (e.path.size() + 400 + 60) + 18 + 15;
  bytes[uidLast] = 'X';
  ListFile::Parsed p = ListFile::parse(bytes);
  // A text over its limit is no damage as long as the file really holds it: it is shortened and
  // the status stays Ok.
  ASSERT_EQ(p.status, ListFile::Status::Ok);
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[0].title.size(), 260u);
  EXPECT_EQ(p.entries[0].singer.size(), 39u);
  EXPECT_EQ(p.entries[0].note.size(), 30u);
  EXPECT_EQ(p.entries[0].raw.noteLength, 30);
  // The last byte is forced to zero, so the uid can be read as a C string whatever the file had
  // there.
  EXPECT_EQ(p.entries[0].raw.uid[15], 0);
  EXPECT_EQ(p.entries[1].path, u"/x/a.mp3") << "the second entry starts where the first ended";

  // A count beyond the file, a text length beyond it, and a negative note length.
  std::vector<uint8_t> more = bytes;
  // Changes the count from 2 to 65535. The two entries that are there must still come out, with
  // the status telling that more were promised.
  more[8] = 0xFF;
  more[9] = 0xFF;
  p = ListFile::parse(more);
  EXPECT_EQ(p.status, ListFile::Status::Damaged);
  EXPECT_EQ(p.entries.size(), 2u);
  std::vector<uint8_t> longText = bytes;
  // The top byte of the first length turns 8 into 0x7F000008, over two thousand million units.
  // Doubled to bytes it no longer fits a signed 32-bit number, so the check against the file's end
  // must not overflow.
  longText[12 + 3] = 0x7F;
  p = ListFile::parse(longText);
  EXPECT_EQ(p.status, ListFile::Status::Damaged);
  EXPECT_TRUE(p.entries.empty());
  std::vector<uint8_t> badNote = bytes;
  // The fixed part starts behind the texts at 964, and the note's length is 44 bytes into it, at
  // 1008. Four bytes of 0xFF make it -1.
  size_t noteLength = 12 + 16 + 2 * (e.path.size() + 400 + 60) + 44;
  std::memset(&badNote[noteLength], 0xFF, 4);
  p = ListFile::parse(badNote);
  EXPECT_EQ(p.status, ListFile::Status::Damaged);
  // The second entry is intact, but its start is known only from the lengths of the first, so
  // nothing can be loaded.
  EXPECT_TRUE(p.entries.empty());
}

// A save that is killed half way leaves the previous file whole.
TEST_F(ListFilesTest, KilledSaveLeavesThePreviousFileWhole) {
  // So many entries make a save last long enough to be caught in the middle.
  constexpr int kEntries = 20000;
  // Each entry carries the version as its message, so any entry of a loaded file tells which save
  // it came from.
  auto fill = [&](const char16_t* version) {
    q.freeList(0);
    for (int i = 0; i < kEntries; ++i)
      q.addSong(0, u"[Message]", u"Singer", version, 0, 1, -1, {}, std::u16string(30, u'x'));
  };
  // A temporary file beside queue.dat marks a save in progress. rfind with position 0 tests for a
  // prefix only.
  auto writing = [&] {
    for (const std::string& f : zeltest::listFolder(data.path()))
      if (f.rfind("queue.dat.tmp", 0) == 0) return true;
    return false;
  };
  fill(u"v0");
  ASSERT_EQ(q.save(0), 0);
  // From here the disk has v0 and the memory v1, so the two outcomes of a killed save can be told
  // apart.
  fill(u"v1");
  for (int round = 0; round < 3; ++round) {
    // A killed child can leave its temporary file behind. Were it still there, writing() would be
    // true at once and the next child might be killed before it began to save.
    for (const std::string& f : zeltest::listFolder(data.path()))
      if (f.rfind("queue.dat.tmp", 0) == 0) plat::removeFile(data.file(f));
    // The child gets its own copy of the filled list. Its saves touch nothing in the parent but
    // the files on disk.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop never ends, so the child can't return into the test runner and run the remaining
      // tests a second time.
      for (;;) q.save(0);  // until it is killed
    }
    // Killed while its temporary file is there, that is in the middle of a save.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writing() && std::chrono::steady_clock::now() < deadline) ::usleep(50);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the signal ended the child and not an exit of its own.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(q.load(0), 0);
    ASSERT_EQ(q.count(0), kEntries);
    std::u16string version = *q.entry(0, 0)->message;
    // Both are right: v0 if no save was completed before the kill, v1 if one was. The first and
    // the last entry must agree, which a half-written file would not manage.
    EXPECT_TRUE(version == u"v0" || version == u"v1");
    EXPECT_EQ(*q.entry(0, kEntries - 1)->message, version) << "one version, whole";
    // The load has replaced the list in memory, possibly with v0, so v1 is put back for the next
    // child to save.
    fill(u"v1");
  }
}

// --- M3U ---

TEST_F(ListFilesTest, M3uImportSkipsCommentsAndAddressesAndJoinsRelativePaths) {
  std::u16string bare = song("lists/Söng Ünï.mp3");
  std::u16string deeper = song("lists/sub/deeper.mp3");
  std::u16string elsewhere = song("elsewhere/abs.mp3");
  std::u16string first = song("lists/first.mp3");
  std::string m3u = music.file("lists/party.m3u");
  // Line ends of both kinds are mixed on purpose. "short" has only five characters and is passed
  // over as too short for a path.
  zeltest::writeFile(m3u, "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - Song\r\n"
                          "http://example.invalid/stream.mp3\r\nSöng Ünï.mp3\r\n" +
                              n(elsewhere) + "\nshort\nsub/deeper.mp3\n");
  // The same song twice gives the import something to go between: inserted at 1, its three songs
  // take places 1 to 3 and the second copy moves to 4.
  q.addSong(2, first, {}, {}, 0, 0, -1, {}, {});
  q.addSong(2, first, {}, {}, 0, 0, -1, {}, {});
  EXPECT_EQ(q.loadM3U(w(m3u), 1), 3);
  ASSERT_EQ(q.count(2), 5);
  EXPECT_EQ(q.entry(2, 1)->path, bare);
  EXPECT_EQ(q.entry(2, 2)->path, elsewhere);
  EXPECT_EQ(q.entry(2, 3)->path, deeper);
  EXPECT_EQ(q.entry(2, 1)->raw.flags, 0);
  // The import saves the playlist itself; the test has not called save.
  EXPECT_TRUE(plat::fileExists(QueueStore::listFilePath(2)));
  EXPECT_EQ(q.loadM3U(w(music.file("none.m3u")), -1), -1);

  // A playlist file given as a song is loaded into the playlist; the queue takes none.
  std::string m3u8 = music.file("lists/more.m3u8");
  zeltest::writeFile(m3u8, "first.mp3\n");
  // Relative names are joined to the folder of the playlist file, so "first.mp3" is found in
  // lists. The result is the number of songs added.
  EXPECT_EQ(queAddSong(2, w(m3u8).c_str(), nullptr, nullptr, 0, 0, -1, nullptr, nullptr), 1);
  EXPECT_EQ(queAddSong(0, w(m3u).c_str(), nullptr, nullptr, 0, 0, -1, nullptr, nullptr), -2);
  EXPECT_EQ(queAddSong(1, w(m3u).c_str(), nullptr, nullptr, 0, 0, 0, nullptr, nullptr), -2);
  EXPECT_EQ(q.count(0), 0);
  EXPECT_EQ(q.count(1), 0);
}

// A playlist that names itself, or one that names it back, is read once: its songs come in and
// the host does not go down.
TEST_F(ListFilesTest, M3uNamingItselfOrEachOtherIsReadOnce) {
  std::u16string a = song("lists/a.mp3"), b = song("lists/b.mp3");
  std::string self = music.file("lists/self.m3u"), one = music.file("lists/one.m3u"),
              two = music.file("lists/two.m3u");
  // The file names itself in two spellings, so it has to be recognised by where the path leads and
  // not by its text.
  zeltest::writeFile(self, "self.m3u\n" + n(a) + "\n../lists/self.m3u\n");
  EXPECT_EQ(q.loadM3U(w(self), -1), 1);
  ASSERT_EQ(q.count(2), 1);
  EXPECT_EQ(q.entry(2, 0)->path, a);
  zeltest::writeFile(one, n(a) + "\ntwo.m3u\n");
  zeltest::writeFile(two, n(b) + "\none.m3u\n");
  EXPECT_EQ(q.loadM3U(w(one), -1), 2);
  // One song is left from the first import. The new ones follow in reading order: the songs of
  // two.m3u come in where its line stands.
  ASSERT_EQ(q.count(2), 3);
  EXPECT_EQ(q.entry(2, 1)->path, a);
  EXPECT_EQ(q.entry(2, 2)->path, b);
}

TEST_F(ListFilesTest, M3uOfOtherProgramsFileUrlsBackslashesAndTheWindowsCodePage) {
  std::u16string spaced = song("lists/My Songs/Über #1.mp3");
  std::u16string nested = song("lists/Sub Dir/deeper.mp3");
  std::u16string cafe = song("lists/Café.mp3");
  std::u16string here = song("lists/here.mp3");
  std::string m3u = music.file("lists/other.m3u");
  std::string encoded = n(spaced);
  // "file://" + the path with its blanks, its "#" and its UTF-8 bytes percent-encoded.
  std::string url = "file://";
  // The byte must be unsigned. As a signed char the UTF-8 bytes would be negative, and the test
  // for 0x80 and above would miss them.
  for (unsigned char c : encoded) {
    if (c == ' ' || c == '#' || c >= 0x80) {
      // Room for the percent sign, two digits and the closing NUL; "#" becomes "%23".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    } else {
      url += static_cast<char>(c);
    }
  }
  zeltest::writeFile(m3u, url + "\r\n" +                           // a local file URL
                              "file://localhost" + n(here) + "\n" +  // the same, host named
                              "file://nas.local/music/x.mp3\n" +     // another machine's: skipped
                              "Sub Dir\\deeper.mp3\n" +               // Windows separators
                              "Caf\xE9.mp3\n");                       // Windows-1252, not UTF-8
  EXPECT_EQ(q.loadM3U(w(m3u), -1), 4);
  ASSERT_EQ(q.count(2), 4);
  EXPECT_EQ(q.entry(2, 0)->path, spaced);
  EXPECT_EQ(q.entry(2, 1)->path, here);
  EXPECT_EQ(q.entry(2, 2)->path, nested);
  EXPECT_EQ(q.entry(2, 3)->path, cafe);
  // A cleared missing flag shows that each decoded path leads to a real file and doesn't just look
  // right.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.entry(2, i)->raw.flags & zel::kQueueMissing, 0) << i;
  // The slash before a drive letter belongs to the URL and is dropped; in front of other paths it
  // is the root and stays.
  EXPECT_EQ(zel::M3u::localFileUrl("file:///C:/Music/a%20b.mp3"), "C:/Music/a b.mp3");
  // An escape that isn't hexadecimal is kept as plain text, but one that decodes to NUL makes the
  // whole URL unusable.
  EXPECT_EQ(zel::M3u::localFileUrl("file:///bad%zzname.mp3"), "/bad%zzname.mp3");
  EXPECT_EQ(zel::M3u::localFileUrl("file:///nul%00.mp3"), std::nullopt);
  EXPECT_EQ(zel::M3u::localFileUrl("http://host/a.mp3"), std::nullopt);
}

TEST_F(ListFilesTest, ASaveThatFailsReachesItsCaller) {
  std::u16string a = song("a.mp3");
  std::string m3u = music.file("list.m3u");
  zeltest::writeFile(m3u, n(a) + "\n" + n(a) + "\n");
  // The playlist's file cannot be replaced: a folder stands where it goes.
  plat::makeDirectories(QueueStore::listFilePath(2) + "/in-the-way");
  // The folder isn't empty, so renaming a file over it fails. Reading has worked by then, hence -2
  // and not the -1 of a playlist that can't be read.
  EXPECT_EQ(queLoadM3U(w(m3u).c_str(), -1), -2) << "read, but not saved";
  EXPECT_EQ(q.count(2), 2) << "the songs stay in the playlist";
  char why[512] = {};
  EXPECT_GT(zelGetStoreError(why, sizeof why), 0);
  EXPECT_NE(std::string(why).find("Can't open " + QueueStore::listFilePath(2) + " for Writing"),
            std::string::npos)
      << why;
  // Each of these calls changes the list and then saves it, so each has to pass the failed save
  // on.
  EXPECT_EQ(queSave(2), -1);
  EXPECT_EQ(queMoveMultiple(2, 0, 0, 2), -1);
  EXPECT_EQ(queSortPlaylist(0), -1);
  EXPECT_EQ(queResetPlayCount(2), -1);
  EXPECT_EQ(queDeleteAll(2), -1);
  // With the folder gone the same calls succeed, so the earlier failure has left nothing behind
  // that blocks later saves.
  ASSERT_EQ(zeltest::run("rm -rf '" + QueueStore::listFilePath(2) + "'"), 0);
  q.addSong(2, a, {}, {}, 0, 0, -1, {}, {});
  EXPECT_EQ(queSave(2), 0);
  EXPECT_EQ(queDeleteAll(2), 0);
  // The list files are their owner's only.
  struct stat st {};
  ASSERT_EQ(::stat(QueueStore::listFilePath(2).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ListFilesTest, M3uExportWritesRelativePathsInsideItsFolder) {
  // The four songs lie in the folder of the export, below it, outside it, and in "listsx", which
  // shares its first letters. A comparison without the closing slash would take the last one for a
  // path inside.
  q.addSong(2, song("lists/a.mp3"), {}, {}, 0, 0, -1, {}, {});
  q.addSong(2, song("lists/sub/b.mp3"), {}, {}, 0, 0, -1, {}, {});
  q.addSong(2, song("other/c.mp3"), {}, {}, 0, 0, -1, {}, {});
  q.addSong(2, song("listsx/d.mp3"), {}, {}, 0, 0, -1, {}, {});
  std::string m3u = music.file("lists/out.m3u");
  ASSERT_EQ(q.saveToM3U(2, w(m3u)), 0);
  // "a.mp3" alone would be too short for a reader to take for a path.
  EXPECT_EQ(zeltest::readFile(m3u), music.file("lists/a.mp3") + "\nsub/b.mp3\n" +
                                        music.file("other/c.mp3") + "\n" +
                                        music.file("listsx/d.mp3") + "\n");
  // And back: the same songs.
  q.freeList(2);
  EXPECT_EQ(q.loadM3U(w(m3u), -1), 4);
  EXPECT_EQ(q.entry(2, 1)->path, w(music.file("lists/sub/b.mp3")));
  std::string empty = music.file("lists/empty.m3u");
  // An empty list is refused before any file is created.
  EXPECT_EQ(q.saveToM3U(1, w(empty)), -1);
  EXPECT_FALSE(plat::fileExists(empty));
}

// Names the reader would take for something else are written so that they read back: whole, or
// as a local file URL when they hold a line break.
TEST(M3uText, EveryWrittenPathReadsBack) {
  const std::u16string folder = u"/m/lists/";
  // Cut to the folder, the first four would read back wrongly: as a comment, as an absolute path,
  // as something with a URL scheme, and without the mark. They are written whole. In the URLs "%"
  // itself becomes "%25", or decoding would change it, while blanks may stay.
  const struct {
    std::u16string path;
    std::string line;
  } cases[] = {
      {u"/m/lists/#1 Crush.mp3", "/m/lists/#1 Crush.mp3"},
      {u"/m/lists//double.mp3", "/m/lists//double.mp3"},
      {u"/m/lists/ab:cd.mp3", "/m/lists/ab:cd.mp3"},
      {u"/m/lists/\uFEFFmark.mp3", "/m/lists/\xEF\xBB\xBFmark.mp3"},
      {u"/m/lists/sub/plain.mp3", "sub/plain.mp3"},
      {u"/m/a\nb 100%.mp3", "file:///m/a%0Ab 100%25.mp3"},
      {u"C:/Music/a\rb.mp3", "file:///C:/Music/a%0Db.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::utf16ToUtf8(c.path));
    const std::string text = zel::M3u::format({c.path}, folder);
    EXPECT_EQ(text, c.line + "\n");
    // The text is parsed with the same folder it was written for, since relative lines have no
    // meaning without it.
    EXPECT_EQ(zel::M3u::parse(text, folder), std::vector<std::u16string>{c.path});
  }
}

// Playlists joined one after another keep a byte-order mark at the start of each; a line with a
// NUL (a UTF-16 playlist) names no file.
TEST(M3uText, MarksInsideAndNulLines) {
  // The second mark stands before a comment and the third right before a path, so it must be
  // dropped at the start of any line. The last piece has its length given, 13 bytes, as it would
  // otherwise end at its first NUL.
  const std::string text = std::string("\xEF\xBB\xBF#EXTM3U\n/m/a.mp3\n\xEF\xBB\xBF#EXTM3U\n") +
                           "\xEF\xBB\xBF/m/b.mp3\n" + std::string("/\0m\0/\0c\0.mp3\n", 13);
  EXPECT_EQ(zel::M3u::parse(text, u"/m/"), (std::vector<std::u16string>{u"/m/a.mp3", u"/m/b.mp3"}));
}

}  // namespace
