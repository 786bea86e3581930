// File types, the shared file table and the song-file slots: loose MP3+G pairs in any letter
// case, zipped pairs, tag blocks, the frame check, the slot limit and the release of everything
// a failed load took.
#include <gtest/gtest.h>

#include <filesystem>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/messages.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/mp3length.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

// Counts the entries of the process's descriptor folder. The total includes "." and ".." and the
// descriptor opendir itself holds, so it is no exact count of open files. These extras are the
// same on each call, so two results can be compared. If the folder cannot be opened the result is
// 0.
int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

// Gives each test an empty folder, a real MP3 and a made-up CD+G stream, and checks for leaks
// around it. SetUp notes the descriptor count, the test loads under kOwner, and TearDown frees the
// slots before it compares. A test that loads under another owner has to free that slot itself,
// because TearDown's calls would be refused.
class SongSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the test opens anything, as this is the figure TearDown expects to see again.
    fds = openDescriptors();
    audio = readAll(fixture("cbr64_info.mp3"));
    // 500 packets of 24 bytes, 12,000 bytes in all; the tests further down expect exactly this
    // packet count.
    cdg = std::vector<uint8_t>(24 * 500);
    // The values repeat only after 256 bytes (byte 100 holds 700 mod 256 = 188), so data shifted
    // by a few bytes or a packet compares unequal.
    for (size_t i = 0; i < cdg.size(); ++i) cdg[i] = uint8_t(i * 7);
  }
  void TearDown() override {
    // Slot numbers start at 1, because 0 is what a failed load returns. Freeing a slot that is
    // already empty returns -1, which is ignored here, so a test may free its own slots first.
    for (int n = 1; n < zel::kSongFileSlots; ++n) zel::freeSongFileSlot(n, kOwner);
    // Must come after the loop above: a slot still in use keeps its file in the shared table.
    EXPECT_EQ(zel::sharedFilesInUse(), 0) << "a file was left open";
    EXPECT_EQ(openDescriptors(), fds) << "a descriptor was left open";
  }
  // Returns the full path in UTF-8 for the shell and file helpers; p() gives the same path in the
  // UTF-16 form the engine takes.
  std::string put(const std::string& name, const std::vector<uint8_t>& b) {
    writeBytes(dir.file(name), b);
    return dir.file(name);
  }
  std::u16string p(const std::string& name) { return w(dir.file(name)); }
  static constexpr int32_t kOwner = 7;
  zeltest::TempDir dir;
  std::vector<uint8_t> audio, cdg;
  int fds = 0;
};

}  // namespace

TEST_F(SongSlots, FileTypesByNameAndPartner) {
  // Each file holds the single byte "x", so whatever type is reported comes from the name and from
  // the files beside it, not from the content. They have to exist, since missing.mp3 is expected
  // to give 0.
  for (const char* name : {"a.mp3", "a.CDG", "b.MP3", "Song.cdg", "song.MP3", "lonely.cdg", "d.zip", "e.7Z",
                           "f.kz", "g.zipx", "h.flac", "namedflac", "i.wav", "j.WMA", "k.aac", "l.ac3",
                           "m.pls", "n.m3u", "o.ZEL", "p.mkv", "q.TS", "r.txt", "s.m3u8", "t.Mp3", "t.cDg"})
    put(name, bytes("x"));
  // As the cases have it, 3 is an MP3 with its CD+G partner, 2 an MP3 alone, 4 an archive, 1 other
  // audio, 5 video, 256 and 512 lists, and 0 nothing playable. Naming the CD+G half of a pair
  // gives 3 as well, and the path is changed to the MP3 as spelled on disk: Song.cdg becomes
  // song.MP3.
  struct Case {
    std::string name;
    int32_t type;
    std::string rewritten;  // the path afterwards when it changes
  } cases[] = {
      {"a.mp3", 3, ""},         {"a.CDG", 3, "a.mp3"},  {"b.MP3", 2, ""},
      {"Song.cdg", 3, "song.MP3"}, {"lonely.cdg", 0, ""}, {"d.zip", 4, ""},
      {"e.7Z", 4, ""},          {"f.kz", 4, ""},        {"g.zipx", 0, ""},
      {"h.flac", 1, ""},        {"namedflac", 1, ""},   {"i.wav", 1, ""},
      {"j.WMA", 1, ""},         {"k.aac", 1, ""},       {"l.ac3", 1, ""},
      {"m.pls", 256, ""},       {"n.m3u", 512, ""},     {"o.ZEL", 512, ""},
      {"p.mkv", 5, ""},         {"q.TS", 5, ""},        {"r.txt", 0, ""},
      {"s.m3u8", 512, ""},        {"t.Mp3", 3, ""},       {"missing.mp3", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Room for 260 characters and the terminator. The buffer has to be writable, because
    // zelWhatIsIt puts the partner's path into it.
    char16_t buf[261] = {};
    plat::copyToField(buf, 261, p(c.name));
    EXPECT_EQ(zelWhatIsIt(buf), c.type);
    EXPECT_EQ(std::u16string(buf), p(c.rewritten.empty() ? c.name : c.rewritten));
  }
  // The name alone is 264 characters, more than the 260 a path field holds, so the answer is 0
  // before the folder's own length even counts.
  std::u16string longPath = w(dir.path() + "/" + std::string(260, 'x') + ".mp3");
  EXPECT_EQ(zelWhatIsIt(longPath.data()), 0);
  char16_t shortPath[] = u"/a";
  EXPECT_EQ(zelWhatIsIt(shortPath), 0);
  EXPECT_EQ(zelWhatIsIt(nullptr), 0);

  // A partner made after a folder was looked at is found (the folder listing is not kept stale).
  std::u16string fresh = p("fresh.mp3");
  put("fresh.mp3", bytes("x"));
  EXPECT_EQ(zel::whatIsIt(fresh), 2);
  put("FRESH.CDG", bytes("x"));
  EXPECT_EQ(zel::whatIsIt(fresh), 3);
}

TEST_F(SongSlots, VideoTypes) {
  // A dot counts only in the last path component, so /v.d/file has no extension, and the whole
  // extension has to match: mp4x is not mp4.
  struct Case {
    std::u16string path;
    int32_t result;
  } cases[] = {{u"/v/a.MKV", 1}, {u"/v/a.ts", 1}, {u"/v/a.mpeg", 1}, {u"/v/a.mp3", 0}, {u"/v/noext", 0},
               {u"/v.d/file", 0}, {u"/v/a.mp4x", 0}, {u"/v/a.MKV", 1}, {u"/v/a.", 0}};
  for (const Case& c : cases) {
    std::u16string buf = c.path;
    EXPECT_EQ(zelIsVideoType(buf.data()), c.result) << plat::utf16ToUtf8(c.path);
  }
  // A single space asks for the filter list instead of a type, and the list is written over the
  // caller's buffer. It is 60 characters long, so 61 units just hold it with its terminator;
  // another extension in the list needs a larger buffer here.
  char16_t list[61] = u" ";
  EXPECT_EQ(zelIsVideoType(list), 0);
  EXPECT_EQ(std::u16string(list), u"*.mp4;*.mpg;*.mpeg;*.m4v;*.vob;*.mkv;*.avi;*.wmv;*.ts;*.flv;");
  // An empty string is answered with -1, as null is, and so is told apart from 0 for a path that
  // is no video.
  char16_t empty[1] = {0};
  EXPECT_EQ(zelIsVideoType(empty), -1);
  EXPECT_EQ(zelIsVideoType(nullptr), -1);
}

TEST_F(SongSlots, SharedFilesShareOneDescriptorPerFile) {
  std::string a = put("Song.mp3", audio);
  put("song.mp3", audio);
  int fd1 = -1, fd2 = -1, fd3 = -1, mode = 0;
  ASSERT_EQ(zel::openSharedFile(w(a), &fd1, &mode), 1);
  EXPECT_EQ(mode, zel::kSharedReadWrite) << "opened read-write where it can be";
  // Moves the shared position away from 0, so that a seek made by the second open would show in
  // the check below.
  ASSERT_EQ(::lseek(fd1, 100, SEEK_SET), 100);
  // The "/./" is removed before the table is searched, so this spelling finds the entry already
  // there and adds a reference to it.
  ASSERT_EQ(zel::openSharedFile(w(dir.path() + "/./Song.mp3"), &fd2, nullptr), 1);
  EXPECT_EQ(fd1, fd2);
  EXPECT_EQ(::lseek(fd1, 0, SEEK_CUR), 100) << "another holder's position is left alone";
  ASSERT_EQ(zel::openSharedFile(p("song.mp3"), &fd3, nullptr), 1);
  EXPECT_NE(fd3, fd1) << "names that differ in case are different files";
  // Three opens but two entries: Song.mp3 with two references and song.mp3 with one.
  EXPECT_EQ(zel::sharedFilesInUse(), 2);
  zel::closeSharedFile(w(a), &fd1);
  EXPECT_EQ(fd1, -1);
  EXPECT_EQ(zel::sharedFilesInUse(), 2) << "one reference is left";
  zel::closeSharedFile(w(a), &fd2);
  zel::closeSharedFile(p("song.mp3"), &fd3);
  EXPECT_EQ(zel::sharedFilesInUse(), 0);

  // Starts at a plausible descriptor number, so the -1 below proves that a failed open overwrites
  // the output.
  int fd = 5;
  EXPECT_EQ(zel::openSharedFile(u"relative/Song.mp3", &fd, nullptr), 0);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(zel::openSharedFile(p("missing.mp3"), &fd, nullptr), 0);
  EXPECT_FALSE(plat::fileExists(dir.file("missing.mp3"))) << "a reader never creates the file";
  EXPECT_EQ(zel::openSharedFile(w(dir.path()), &fd, nullptr), 0) << "a folder is not a song";
  // The mode works in both directions: going in, read-write demands write access and allows
  // creation; coming out, it tells how the file was opened. The null passed above asks for
  // neither, which is why missing.mp3 was not created.
  mode = zel::kSharedReadWrite;
  ASSERT_EQ(zel::openSharedFile(p("new.zip"), &fd, &mode), 1) << "a writer may create it";
  EXPECT_TRUE(plat::fileExists(dir.file("new.zip")));
  int ro = -1;
  ::chmod(dir.file("new.zip").c_str(), 0444);
  // Drops the last reference. The descriptor opened before the chmod kept its write access, so
  // only a fresh open meets the new permissions.
  zel::closeSharedFile(p("new.zip"), &fd);
  if (::geteuid() != 0) {  // root opens read-only files read-write all the same
    // With no mode demanded, the open falls back to read-only. The entry then stays in the table,
    // and the read-write request below is refused because of it.
    ASSERT_EQ(zel::openSharedFile(p("new.zip"), &ro, nullptr), 1);
    int rw = -1, want = zel::kSharedReadWrite;
    EXPECT_EQ(zel::openSharedFile(p("new.zip"), &rw, &want), 0) << "read-only entry, read-write asked";
    zel::closeSharedFile(p("new.zip"), &ro);
  }
}

// A song's full path is its lexical normal form, without a separator at its end.
TEST(SongPaths, FullPathsAreTheirNormalForm) {
  for (const char* p : {"/a/b.mp3", "/a//b.mp3", "/a/./b.mp3", "/a/../b.mp3", "/a/b/", "/a/b/.",
                        "/a/b/..", "/", "//a.mp3", "/.a/b..c/...mp3", "/a/.../b", "/..", "/./a",
                        "/a/b./.c", "/Ordner/Über Song.mp3"}) {
    SCOPED_TRACE(p);
    std::string want = std::filesystem::path(p).lexically_normal().string();
    // lexically_normal keeps a separator at the end: "/a/b/." becomes "/a/b/" and "/a/b/.."
    // becomes "/a/". It is cut here to match the engine's form, except for the root, which would
    // otherwise become empty.
    if (want.size() > 1 && want.back() == '/') want.pop_back();
    EXPECT_EQ(zel::fullSongPath(w(p)), want);
  }
  EXPECT_EQ(zel::fullSongPath(u"relative/a.mp3"), "");
  // The length of 8 is given because a plain literal would end at the embedded null and leave
  // "/a", a valid path. A null inside a path makes it unusable.
  EXPECT_EQ(zel::fullSongPath(std::u16string(u"/a\0b.mp3", 8)), "");
}

TEST_F(SongSlots, LooseMp3WithStackedTagsAndCdgInAnotherCase) {
  Id3Builder t1, t2, t3;
  t1.text("TIT2", 0, "First").text("TPE1", 0, "Artist");
  // The picture frame's content in order: MIME type ended by a zero, picture type 3 (front cover),
  // an empty description ended by its zero, then the image bytes the slot should hand out.
  t1.text("APIC", 0, std::string("image/jpeg") + '\0' + '\3' + '\0' + "JFIFbytes");
  t2.text("TIT2", 0, "Second");
  t3.version = 4;
  t3.text("TIT2", 3, "Third");
  std::vector<uint8_t> front = t1.build(), b2 = t2.build(), b3 = t3.build();
  // Noted before the other two blocks are appended, since the slot reports the first tag's size
  // and the size of all blocks as separate values.
  size_t firstSize = front.size();
  front.insert(front.end(), b2.begin(), b2.end());
  front.insert(front.end(), b3.begin(), b3.end());
  std::vector<uint8_t> file = front;
  file.insert(file.end(), audio.begin(), audio.end());
  std::vector<uint8_t> tail = bytes("TAG");
  // An ID3v1 tail is exactly 128 bytes, with the genre in the last one. The text fields stay zero,
  // so title and artist still come from the first ID3v2 block.
  tail.resize(128, 0);
  tail[127] = 9;  // ID3v1 genre: Metal
  file.insert(file.end(), tail.begin(), tail.end());
  put("Song.mp3", file);
  put("SONG.Cdg", cdg);

  TagRecord tags;
  int32_t n = zel::loadSongFile(p("Song.mp3"), &tags, kOwner);
  ASSERT_GE(n, 1);
  const zel::SongFileSlot* s = zel::songFileSlot(n);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->owner, kOwner);
  EXPECT_EQ(s->songPath, p("Song.mp3"));
  EXPECT_EQ(s->audioName, p("Song.mp3"));
  EXPECT_EQ(s->cdgName, p("SONG.Cdg"));
  EXPECT_EQ(s->firstTagSize, firstSize);
  EXPECT_EQ(s->tagBlocksSize, front.size());
  EXPECT_TRUE(s->tagBlocks == front) << "all three blocks are kept apart";
  EXPECT_EQ(s->cover.mime, "image/jpeg");
  EXPECT_EQ(str(s->cover.data), "JFIFbytes");
  ASSERT_TRUE(s->id3v1Tail);
  EXPECT_EQ(std::memcmp(s->id3v1Tail, "TAG", 3), 0);
  EXPECT_EQ(field(tags.title, 80), "First") << "only the first block is parsed";
  EXPECT_EQ(field(tags.artist, 80), "Artist");
  EXPECT_EQ(tags.genreNumber, 9) << "the tail's genre number wins";

  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(zel::getSongFileAudio(n, &data, &size), 0);
  // The audio handed out begins behind all three leading blocks but runs to the end of the file,
  // so the 128-byte tail belongs to it.
  std::vector<uint8_t> expect = audio;
  expect.insert(expect.end(), tail.begin(), tail.end());
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), expect);
  ASSERT_EQ(zel::getSongFileCdg(n, &data, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), cdg);
  EXPECT_EQ(size / 24, 500u);

  // The refused call comes first, and the audio query after it shows that the slot survived. Only
  // then does the real owner free it.
  EXPECT_EQ(zel::freeSongFileSlot(n, kOwner + 1), -1) << "another line's slot";
  EXPECT_EQ(zel::getSongFileAudio(n, nullptr, nullptr), 0);
  EXPECT_EQ(zel::freeSongFileSlot(n, kOwner), 0);
  EXPECT_EQ(zel::freeSongFileSlot(n, kOwner), -1) << "already free";
  EXPECT_EQ(zel::getSongFileAudio(n, &data, &size), -1);
  // A marker that is never dereferenced. A slot number out of range returns 0 and leaves the
  // outputs alone, unlike an empty slot within the range, which returns -1.
  data = reinterpret_cast<const uint8_t*>(1);
  EXPECT_EQ(zel::getSongFileAudio(64, &data, &size), 0);
  EXPECT_EQ(data, reinterpret_cast<const uint8_t*>(1)) << "outside 1..63 the outputs stay";
  EXPECT_EQ(zel::freeSongFileSlot(0, kOwner), 0);
}

TEST_F(SongSlots, TagsFromAnId3v1TailAndUnreadableCdg) {
  std::vector<uint8_t> file = audio;
  // The parts add up to 128 bytes: 3 + 30 + 30 + 30 + 4 + 28 + 3. A zero followed by a non-zero
  // byte at the end of the comment field marks a track number, here 2, and 0x11 is genre 17. The
  // title's padding spaces must not reach the record.
  std::string tail = "TAG" + std::string("Tail Title").append(20, ' ') + std::string(30, 0) +
                     std::string(30, 0) + "2003" + std::string(28, 0) + '\0' + '\2' + '\x11';
  file.insert(file.end(), tail.begin(), tail.end());
  put("v1.mp3", file);
  put("v1.cdg", {});  // there, but nothing to read
  TagRecord tags;
  int32_t n = zel::loadSongFile(p("v1.mp3"), &tags, kOwner);
  ASSERT_GE(n, 1);
  EXPECT_EQ(field(tags.title, 80), "Tail Title");
  EXPECT_EQ(tags.year, 2003);
  EXPECT_EQ(tags.track, 2);
  EXPECT_EQ(tags.genreNumber, 17);
  // An empty partner does not fail the load; the slot simply has no CD+G data to give.
  EXPECT_EQ(zel::getSongFileCdg(n, nullptr, nullptr), -1);
  EXPECT_EQ(zel::songFileSlot(n)->cdgFd, -1);
  EXPECT_EQ(zel::songFileSlot(n)->tagBlocksSize, 0u);
}

// The loader and the tag reader look for the first frame in one window, the first 65,536
// offsets behind the leading tags: a song that shows a length also plays, and one that a line
// refuses shows none. Archives with data in front of them open on a line as their tags read.
TEST_F(SongSlots, LoaderAndTagReaderFindTheFirstFrameInOneWindow) {
  Id3Builder t;
  t.text("TIT2", 0, "Behind Junk");
  const std::vector<uint8_t> tag = t.build();
  // Offsets 0 to 65,535 are searched, so 65,535 bytes of junk put the frame on the last one and
  // 65,536 just past it. The tagged case with 65,535 shows that the count starts behind the tag,
  // not at the start of the file.
  struct Case {
    size_t junk;
    bool tagged;
    bool found;
  } cases[] = {{0, false, true},       {2660, false, true},   {6760, false, true},
               {30000, true, true},    {65535, false, true},  {65535, true, true},
               {65536, false, false},  {70000, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.junk << (c.tagged ? " behind a tag" : ""));
    std::vector<uint8_t> song = c.tagged ? tag : std::vector<uint8_t>();
    // A frame header starts with 0xFF, so a filler of 0x33 can never be taken for one and the
    // first frame lies exactly at the junk's length.
    song.insert(song.end(), c.junk, 0x33);
    song.insert(song.end(), audio.begin(), audio.end());
    put("junk.mp3", song);
    int32_t n = zel::loadSongFile(p("junk.mp3"), nullptr, kOwner);
    EXPECT_EQ(n >= 1, c.found);
    if (n >= 1) zel::freeSongFileSlot(n, kOwner);
    TagRecord tags;
    zel::clearTagRecord(&tags);
    EXPECT_EQ(zel::readSongTags(p("junk.mp3"), &tags, false), c.found ? 3u : 0u);
    // Also expected for 70,000 bytes of junk, where the length is 0: the tag is read even when no
    // frame is found.
    if (c.tagged) {
      EXPECT_EQ(field(tags.title, 80), "Behind Junk");
    }
  }

  ZipBuilder z;
  z.add("Song.mp3", audio, 8).add("Song.cdg", cdg, 8);
  z.prefix = std::vector<uint8_t>(7000, 'x');  // bytes prepended to the archive
  put("prefixed.zip", z.build());
  EXPECT_EQ(zel::readSongTags(p("prefixed.zip"), nullptr, false), 3u);
  int32_t n = zel::loadSongFile(p("prefixed.zip"), nullptr, kOwner);
  ASSERT_GE(n, 1);
  EXPECT_TRUE(zel::songFileSlot(n)->cdgData == cdg);
}

TEST_F(SongSlots, ZippedPairsInEveryMethod) {
  Id3Builder t;
  t.text("TIT2", 0, "Zipped Title").text("TCON", 0, "(2)");
  std::vector<uint8_t> tagged = t.build();
  tagged.insert(tagged.end(), audio.begin(), audio.end());
  // Written to disk because 7z packs files; each pass of the loop then packs the same two under
  // another method, "Copy" being stored without compression.
  put("Song.mp3", tagged);
  put("Song.cdg", cdg);
  for (const char* method : {"Deflate64", "Deflate", "Copy"}) {
    SCOPED_TRACE(method);
    std::string zip = std::string(method) + ".kz";
    ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip -mm=" + method + " " + zip +
                           " Song.mp3 Song.cdg >/dev/null"),
              0);
    TagRecord tags;
    int32_t n = zel::loadSongFile(p(zip), &tags, kOwner);
    ASSERT_GE(n, 1);
    const zel::SongFileSlot* s = zel::songFileSlot(n);
    // For an archive the slot keeps the members' names, not full paths as for loose files.
    EXPECT_EQ(s->audioName, u"Song.mp3");
    EXPECT_EQ(s->cdgName, u"Song.cdg");
    // The unpacked CD+G data is held in memory and has no descriptor, while audioFd remains open
    // for as long as the slot is used.
    EXPECT_EQ(s->cdgFd, -1);
    EXPECT_GE(s->audioFd, 0);
    // Equal to the audio without its tag: the ID3 block is split off from the unpacked member too.
    EXPECT_TRUE(s->audioData == audio);
    EXPECT_TRUE(s->cdgData == cdg);
    EXPECT_EQ(field(tags.title, 80), "Zipped Title");
    EXPECT_EQ(tags.genreNumber, 2);
    EXPECT_EQ(zel::freeSongFileSlot(n, kOwner), 0);
  }
}

TEST_F(SongSlots, SixtyThreeSlotsAtMost) {
  put("s.mp3", audio);
  std::vector<int32_t> got;
  for (int i = 0; i < 63; ++i) got.push_back(zel::loadSongFile(p("s.mp3"), nullptr, kOwner));
  // Slots are handed out in ascending order from 1, and the next load returns 0 because none is
  // left.
  for (int i = 0; i < 63; ++i) EXPECT_EQ(got[size_t(i)], i + 1);
  EXPECT_EQ(zel::sharedFilesInUse(), 1) << "one entry for the one file";
  EXPECT_EQ(zel::loadSongFile(p("s.mp3"), nullptr, kOwner), 0);
  EXPECT_EQ(zel::freeSongFileSlot(20, kOwner), 0);
  EXPECT_EQ(zel::loadSongFile(p("s.mp3"), nullptr, kOwner), 20) << "the first free slot";
}

TEST_F(SongSlots, FailedLoadsLeaveNothingBehind) {
  put("noframe.mp3", std::vector<uint8_t>(20000, 0x11));
  put("noframe.cdg", cdg);
  put("empty.mp3", {});
  put("broken.zip", bytes("PK\x03\x04 not really a zip"));
  ZipBuilder z;
  z.add("Song.mp3", audio).add("Song.cdg", cdg);
  // Method 12 is BZip2 in the zip format. Only the CD+G member gets it, so the load has to give up
  // an archive whose MP3 member is fine.
  z.members[1].method = 12;
  put("bzip2.zip", z.build());
  ZipBuilder noFrame;
  noFrame.add("Song.mp3", std::vector<uint8_t>(9000, 0)).add("Song.cdg", cdg);
  put("noframe.zip", noFrame.build());
  // Real MP3 data under another extension, refused for its name alone.
  put("song.wav", audio);
  for (std::string name : {"noframe.mp3", "empty.mp3", "broken.zip", "bzip2.zip", "noframe.zip",
                                  "song.wav", "missing.mp3", "missing.zip"}) {
    TagRecord tags;
    std::memset(&tags, 0x44, sizeof tags);
    EXPECT_EQ(zel::loadSongFile(p(name), &tags, kOwner), 0) << name;
    // Checked after each name, so a file left open is pinned to the load that left it.
    EXPECT_EQ(zel::sharedFilesInUse(), 0) << name;
  }
  EXPECT_FALSE(plat::fileExists(dir.file("missing.mp3")));
  EXPECT_EQ(zel::loadSongFile(u"a.b", nullptr, kOwner), 0);
  EXPECT_EQ(zel::loadSongFile(u"rel/x.mp3", nullptr, kOwner), 0);
  std::u16string tooLong = w(dir.path() + "/" + std::string(260, 'x') + ".mp3");
  EXPECT_EQ(zel::loadSongFile(tooLong, nullptr, kOwner), 0);
  // The loader's extension test compares only the start of the extension.
  put("song.zipx", z.build());
  // The archive z still carries the BZip2 member, so song.zipx fails for its content and not its
  // name. zelWhatIsIt is stricter and gives 0 for a .zipx file.
  put("song.mp3x", audio);
  EXPECT_EQ(zel::loadSongFile(p("song.zipx"), nullptr, kOwner), 0) << "an archive, with BZip2";
  EXPECT_GE(zel::loadSongFile(p("song.mp3x"), nullptr, kOwner), 1);
}

TEST_F(SongSlots, SongInfoForTheTool) {
  Id3Builder t;
  // "(13)" refers to a genre by number, which the record's text field shows as "Pop".
  t.text("TIT2", 0, "T").text("TCON", 0, "(13)");
  std::vector<uint8_t> tagged = t.build();
  tagged.insert(tagged.end(), audio.begin(), audio.end());
  put("x.mp3", tagged);
  put("x.cdg", cdg);
  TagRecord tags;
  int32_t seconds = 0, packets = 0;
  EXPECT_EQ(zelReadSongInfo(p("x.mp3").c_str(), &tags, &seconds, &packets), 0);
  EXPECT_EQ(field(tags.title, 80), "T");
  EXPECT_EQ(field(tags.genreText, 40), "Pop");
  EXPECT_EQ(seconds, 3);
  EXPECT_EQ(packets, 500);
  EXPECT_EQ(zelReadSongInfo(p("nothing.mp3").c_str(), &tags, &seconds, &packets), -1);

  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip x.zip x.mp3 x.cdg >/dev/null"), 0);
  // With a null buffer and size 0 the call returns the member's size; the second call, with a
  // buffer that large, copies the data. A member that is not there gives -1, so it cannot be
  // confused with an empty one.
  int32_t n = zelZipExtract(p("x.zip").c_str(), u"x.cdg", nullptr, 0);
  ASSERT_EQ(n, int32_t(cdg.size()));
  std::vector<uint8_t> out(static_cast<size_t>(n));
  EXPECT_EQ(zelZipExtract(p("x.zip").c_str(), u"x.cdg", out.data(), n), n);
  EXPECT_TRUE(out == cdg);
  EXPECT_EQ(zelZipExtract(p("x.zip").c_str(), u"y.cdg", nullptr, 0), -1);
}

// One flipped byte in a member of an old rip: the song still loads, plays and shows its tags,
// with one error notice naming the file and the member; its tags are never saved back into the
// archive, so nothing damaged is copied into a new one.
TEST_F(SongSlots, AMemberWithAWrongCrcPlaysButIsNeverWrittenBack) {
  zeltest::RecordingWindow window;
  // Notices go to this window from here on. It is a local object, so it must be unset again before
  // the test returns.
  zel::setMessageWindow(window.handle());
  Id3Builder t;
  t.text("TIT2", 0, "Old Rip");
  std::vector<uint8_t> tagged = t.build();
  tagged.insert(tagged.end(), audio.begin(), audio.end());
  ZipBuilder z;
  z.add("Song.mp3", tagged).add("Song.cdg", cdg);
  put("good.zip", z.build());
  std::vector<uint8_t> zip = z.build();
  // The member's data starts behind the 30 fixed bytes of its local header and the 8 characters of
  // "Song.cdg"; adding 100 hits data byte 100, the one changed in the expected copy below.
  size_t flipped = z.localHeaderAt(1) + 30 + 8 + 100;  // a byte of the stored CD+G data
  zip[flipped] ^= 0x10;
  put("rip.zip", zip);

  TagRecord tags;
  int32_t n = zel::loadSongFile(p("rip.zip"), &tags, kOwner);
  ASSERT_GE(n, 1);
  EXPECT_EQ(field(tags.title, 80), "Old Rip");
  std::vector<uint8_t> damaged = cdg;
  damaged[100] ^= 0x10;
  EXPECT_TRUE(zel::songFileSlot(n)->cdgData == damaged) << "kept as it decoded";
  EXPECT_TRUE(zel::songFileSlot(n)->audioData == audio);
  TagRecord read;
  zel::clearTagRecord(&read);
  EXPECT_EQ(zel::readSongTags(p("rip.zip"), &read, false), 3u);
  EXPECT_EQ(field(read.title, 80), "Old Rip");

  // Comes after both the load and the tag read, so the single notice expected covers the two of
  // them together.
  window.pump();
  std::vector<std::string> notices;
  for (const auto& m : window.received())
    if (m.msg == ZM_ERROR_TEXT) notices.push_back(reinterpret_cast<const ErrorNotice*>(m.payload.data())->text);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("Song.cdg in " + dir.file("rip.zip")), std::string::npos) << notices[0];

  TagRecord edited = tags;
  plat::copyToField(edited.title, sizeof edited.title, "New Title");
  // 0 means nothing was saved. The same edit saved into good.zip returns 1 further down, so the
  // refusal is due to the damaged member and not to the edit.
  EXPECT_EQ(zelZipSave(n, 0, &edited), 0);
  EXPECT_TRUE(readAll(dir.file("rip.zip")) == zip) << "the archive is untouched";
  EXPECT_EQ(zel::freeSongFileSlot(n, kOwner), 0);
  // The same archive undamaged saves.
  n = zel::loadSongFile(p("good.zip"), &tags, kOwner);
  ASSERT_GE(n, 1);
  EXPECT_EQ(zelZipSave(n, 0, &edited), 1);
  zel::setMessageWindow(0);
}

// An archive a line cannot open says why: not a zip at all, or a member compressed in a way we
// do not read, or encrypted.
TEST_F(SongSlots, ARefusedArchiveSaysWhy) {
  put("Song.mp3", audio);
  put("Song.cdg", cdg);
  auto sh = [&](const std::string& cmd) { return zeltest::run("cd " + dir.path() + " && " + cmd + " >/dev/null"); };
  ASSERT_EQ(sh("7z a -tzip -mm=BZip2 bzip2.zip Song.mp3 Song.cdg"), 0);
  ASSERT_EQ(sh("7z a -tzip -mm=LZMA lzma.zip Song.mp3 Song.cdg"), 0);
  ASSERT_EQ(sh("7z a -tzip -mm=PPMd ppmd.zip Song.mp3 Song.cdg"), 0);
  ASSERT_EQ(sh("7z a -tzip -pSecret locked.zip Song.mp3 Song.cdg"), 0);
  ASSERT_EQ(sh("7z a -t7z real.7z Song.mp3 Song.cdg"), 0);
  ZipBuilder noCdg;
  // Here the MP3 is readable and the partner is absent; an archive needs both halves to load.
  noCdg.add("Song.mp3", audio);
  put("nocdg.zip", noCdg.build());
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {  // 7-Zip puts Song.cdg first, and the first member decoded speaks
      {"bzip2.zip", "Song.cdg: its compression method (BZip2) is not supported"},
      {"lzma.zip", "Song.cdg: its compression method (LZMA) is not supported"},
      {"ppmd.zip", "Song.cdg: its compression method (PPMd) is not supported"},
      {"locked.zip", "Song.cdg: it is encrypted (protected by a password)"},
      {"real.7z", "it is a 7-Zip archive, not a zip archive"},
      {"nocdg.zip", "the archive holds no CD+G file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string why;
    EXPECT_EQ(zel::loadSongFile(p(c.file), nullptr, kOwner, &why), 0);
    EXPECT_EQ(why, c.why);
    char buf[256];
    // Gives the same reason as the loader without taking a slot for the caller: -1 with the text
    // when the song cannot be loaded, 0 with an empty text when it can.
    EXPECT_EQ(zelSongLoadError(p(c.file).c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(std::string(buf), c.why);
  }
  char buf[8];
  EXPECT_EQ(zelSongLoadError(p("Song.mp3").c_str(), buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 0);
}
