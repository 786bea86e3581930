// Saving a slot's song: loose .mp3s and zipped pairs with tags of every version read back by
// mutagen, stacked tag blocks, the ID3v1 tail, archives that keep their other members, the cover
// choices, a save killed before its rename, and a slot whose song is playing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "engine/picture/imageload.h"
#include "engine/songfile/bytesource.h"
#include "engine/songfile/id3convert.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/zipreader.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "tests/engine/songfile/tagwrite_support.h"

using namespace songtest;

namespace {

constexpr int32_t kOwner = 11;

// The version 2 tag as mutagen reads it, without its own translations or the ID3v1 tail:
// "version" and one entry per frame key ("APIC:" keys give MIME type and byte count).
std::map<std::string, std::string> mutagenTags(const std::string& path) {
  std::string out;
  bool ok = mutagen("from mutagen.id3 import ID3\n"
                    "t = ID3()\n"
                    "t.load('" + path + "', translate=False, load_v1=False)\n"
                    "print('version=%d.%d' % t.version[:2])\n"
                    "for k in sorted(t.keys()):\n"
                    "  f = t[k]\n"
                    "  if k.startswith('APIC'): print('%s=%s %d' % (k, f.mime, len(f.data)))\n"
                    "  elif hasattr(f, 'text'): print('%s=%s' % (k, '|'.join(str(x) for x in f.text)))\n"
                    "  else: print('%s=?' % k)\n",
                    &out);
  EXPECT_TRUE(ok) << "mutagen cannot read " << path;
  std::map<std::string, std::string> v;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return v;
}

std::vector<uint8_t> pngFile(int w, int h, uint32_t rgb) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFF000000u | rgb);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::vector<uint8_t>(out.begin(), out.end());
}

class TagSave : public ::testing::Test {
 protected:
  void SetUp() override { audio = readAll(fixture("cbr64_info.mp3")); }
  void TearDown() override {
    for (int n = 1; n < zel::kSongFileSlots; ++n) zel::freeSongFileSlot(n, kOwner);
    EXPECT_EQ(zel::sharedFilesInUse(), 0) << "a file was left open";
  }
  std::string put(const std::string& name, const std::vector<uint8_t>& b) {
    writeBytes(dir.file(name), b);
    return dir.file(name);
  }
  std::vector<uint8_t> withAudio(const std::vector<uint8_t>& tags, const std::vector<uint8_t>& tail = {}) {
    std::vector<uint8_t> f = tags;
    f.insert(f.end(), audio.begin(), audio.end());
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
  }
  int32_t load(const std::string& path, TagRecord* tags = nullptr) {
    TagRecord t;
    int32_t n = zel::loadSongFile(w(path), tags ? tags : &t, kOwner);
    EXPECT_GT(n, 0) << "cannot load " << path;
    return n;
  }
  static void edit(TagRecord& t) {
    plat::copyToField(t.title, sizeof t.title, "N\xC3\xBC" "e Title");  // "Nüe Title"
    plat::copyToField(t.artist, sizeof t.artist, "The \xC3\x84rtists");
    plat::copyToField(t.album, sizeof t.album, "Album");
    plat::copyToField(t.comment, sizeof t.comment, "A comment");
    plat::copyToField(t.genreText, sizeof t.genreText, "Rock");
    plat::copyToField(t.displayTitle, sizeof t.displayTitle, "Shown Title");
    t.year = 2021;
    t.track = 3;
    t.trackTotal = 10;
  }
  zeltest::TempDir dir;
  std::vector<uint8_t> audio;
};

}  // namespace

// Whatever tag a song came with, the saved one is a version 2.3 tag that an independent reader
// takes in whole, with the frames the editor does not touch still readable, the audio unchanged
// and one ID3v1 tail.
TEST_F(TagSave, SongsWithEveryKindOfTagReadBackInAnotherReader) {
  struct Case {
    std::string what;
    std::string mutagenSave;           // a program writing the song's tags, or empty
    std::vector<uint8_t> tags;         // else these bytes in front of the audio
    std::vector<uint8_t> tail;
    std::string keptFrame, keptValue;  // a frame the save must keep
  };
  std::vector<uint8_t> v1(128, 0);
  std::memcpy(v1.data(), "TAGOld v1 title", 15);
  Id3Builder v22;
  v22.version = 2;
  v22.text("TT2", 0, "Old").text("TP1", 1, utf16le(u"Band")).text("TRC", 0, "GBV2200001");
  v22.frame("PIC", bytes(std::string("\0PNG\x03\0", 6) + str(pngFile(2, 2, 0x112233))));
  const std::string frames =
      "t.add(TIT2(encoding=3, text='Old'))\n"
      "t.add(TSRC(encoding=3, text='US-\\u00e9-1'))\n"
      "t.add(TXXX(encoding=3, desc='mine', text=['a', 'b']))\n"
      "t.add(COMM(encoding=3, lang='eng', desc='', text='old comment'))\n"
      "t.add(TDRC(encoding=3, text='1999-05-01'))\n"
      "t.add(TRCK(encoding=3, text='9/9'))\n"
      "t.add(TXXX(encoding=3, desc='long', text='x' * 300))\n";  // a 2.4 size that is not a 2.3 one
  const std::string head = "from mutagen.id3 import ID3, TIT2, TSRC, TXXX, COMM, TDRC, TRCK\nt = ID3()\n";
  std::vector<Case> cases = {
      {"no tags", "", {}, {}, "", ""},
      {"ID3v1 only", "", {}, v1, "", ""},
      {"version 2.2", "", v22.build(), {}, "TSRC", "GBV2200001"},
      {"version 2.3", head + frames + "t.save(P, v2_version=3, v1=2)\n", {}, {}, "TSRC", "US-\xC3\xA9-1"},
      {"version 2.4", head + frames + "t.save(P, v2_version=4)\n", {}, {}, "TSRC", "US-\xC3\xA9-1"},
  };
  double length = ffprobeSeconds(fixture("cbr64_info.mp3"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = put("song.mp3", withAudio(c.tags, c.tail));
    if (!c.mutagenSave.empty()) {
      std::string prog = c.mutagenSave;
      prog.replace(prog.find("P,"), 1, "'" + p + "'");
      ASSERT_TRUE(mutagen(prog));
    }
    TagRecord t;
    int32_t slot = load(p, &t);
    ASSERT_GT(slot, 0);
    edit(t);
    ASSERT_EQ(zelZipSave(slot, 0, &t), 1);

    auto got = mutagenTags(p);
    EXPECT_EQ(got["version"], "2.3");
    EXPECT_EQ(got["TIT2"], "N\xC3\xBC" "e Title");
    EXPECT_EQ(got["TPE1"], "The \xC3\x84rtists");
    EXPECT_EQ(got["TALB"], "Album");
    EXPECT_EQ(got["TCON"], "Rock");
    EXPECT_EQ(got["TYER"], "2021");
    EXPECT_EQ(got["TRCK"], "3/10");
    EXPECT_EQ(got["COMM::eng"], "A comment");
    EXPECT_EQ(got["TXXX:ZEL_Display_Title"], "Shown Title");
    EXPECT_EQ(got.count("TDRC"), 0u);
    if (!c.keptFrame.empty()) {
      EXPECT_EQ(got[c.keptFrame], c.keptValue);
    }
    if (c.what == "version 2.2") {
      EXPECT_EQ(got["APIC:"].substr(0, 10), "image/png ") << "the 2.2 picture, kept as a 2.3 one";
    }
    if (!c.mutagenSave.empty()) {
      EXPECT_EQ(got["TXXX:mine"], "a/b");
      EXPECT_EQ(got["TXXX:long"], std::string(300, 'x'));
    }

    // The audio is the old audio, behind the new tag and in front of one new tail.
    std::vector<uint8_t> file = readAll(p);
    uint32_t tagSize = zel::readSyncsafe32(file.data() + 6) + 10;
    ASSERT_EQ(file.size(), tagSize + audio.size() + 128);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), file.begin() + tagSize));
    EXPECT_EQ(str(std::vector<uint8_t>(file.end() - 128, file.end() - 95)),
              std::string("TAGN\xFC" "e Title") + std::string(21, '\0'));
    EXPECT_NEAR(ffprobeSeconds(p), length, 0.05);

    // The slot follows the file: a second save gives the same file, tail and all.
    ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
    EXPECT_EQ(readAll(p), file);
    TagRecord again;
    zel::freeSongFileSlot(slot, kOwner);
    ASSERT_GT(load(p, &again), 0);
    EXPECT_EQ(field(again.title, 80), "N\xC3\xBC" "e Title");
    EXPECT_EQ(field(again.displayTitle, 80), "Shown Title");
    EXPECT_EQ(again.trackTotal, 10);
    for (int n = 1; n < zel::kSongFileSlots; ++n) zel::freeSongFileSlot(n, kOwner);
  }
}

TEST_F(TagSave, StackedBlocksStayUnlessDroppedAndASmallerTagShrinksTheFile) {
  std::vector<uint8_t> first = Id3Builder().text("TIT2", 0, "one").build();
  Id3Builder big;
  big.text("TIT2", 0, "two");
  big.padding = 5000;
  std::vector<uint8_t> second = big.build(), third = Id3Builder().text("TALB", 0, "three").build();
  std::vector<uint8_t> blocks = first;
  blocks.insert(blocks.end(), second.begin(), second.end());
  blocks.insert(blocks.end(), third.begin(), third.end());
  std::string p = put("stack.mp3", withAudio(blocks));
  TagRecord t;
  int32_t slot = load(p, &t);
  int32_t extra = 0;
  EXPECT_EQ(zelCheckExtraTags(slot, &extra), 2);
  EXPECT_EQ(size_t(extra), second.size() + third.size());

  ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
  std::vector<uint8_t> file = readAll(p);
  uint32_t tagSize = zel::readSyncsafe32(file.data() + 6) + 10;
  EXPECT_EQ(str(std::vector<uint8_t>(file.begin() + tagSize, file.begin() + tagSize + second.size() + third.size())),
            str(second) + str(third));
  EXPECT_EQ(zelCheckExtraTags(slot, &extra), 2);

  ASSERT_EQ(zelZipSave(slot, 1, &t), 1);
  file = readAll(p);
  tagSize = zel::readSyncsafe32(file.data() + 6) + 10;
  EXPECT_EQ(file.size(), tagSize + audio.size() + 128) << "exactly the new tag, the audio and its tail";
  EXPECT_EQ(zelCheckExtraTags(slot, &extra), 0);
  EXPECT_EQ(extra, 0);
}

// The save replaces the file whole: the player's buffer stays put, a reader of the old file keeps
// reading it, the slot's shared descriptor reads the new one, and the song keeps its permissions.
TEST_F(TagSave, ThePlayingSlotKeepsItsAudioAndItsDescriptorFollowsTheNewFile) {
  std::string p = put("playing.mp3", withAudio(Id3Builder().text("TIT2", 0, "Before").build()));
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  std::vector<uint8_t> before = readAll(p);
  TagRecord t;
  int32_t slot = load(p, &t);
  const uint8_t* playing = nullptr;
  uint32_t playingSize = 0;
  ASSERT_EQ(zel::getSongFileAudio(slot, &playing, &playingSize), 0);
  std::vector<uint8_t> played(playing, playing + playingSize);
  int oldReader = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(oldReader, 0);

  plat::copyToField(t.title, sizeof t.title, "After");
  ASSERT_EQ(zelZipSave(slot, 0, &t), 1);

  const uint8_t* now = nullptr;
  uint32_t nowSize = 0;
  ASSERT_EQ(zel::getSongFileAudio(slot, &now, &nowSize), 0);
  EXPECT_EQ(now, playing) << "the audio a player streams is never moved";
  EXPECT_EQ(std::vector<uint8_t>(now, now + nowSize), played);

  std::vector<uint8_t> after = readAll(p);
  std::vector<uint8_t> old(before.size());
  EXPECT_EQ(::pread(oldReader, old.data(), old.size(), 0), ssize_t(old.size()));
  EXPECT_EQ(old, before);
  ::close(oldReader);

  const zel::SongFileSlot* s = zel::songFileSlot(slot);
  ASSERT_NE(s, nullptr);
  struct stat viaSlot {}, onDisk {};
  ASSERT_EQ(::fstat(s->audioFd, &viaSlot), 0);
  ASSERT_EQ(::stat(p.c_str(), &onDisk), 0);
  EXPECT_EQ(viaSlot.st_ino, onDisk.st_ino);
  std::vector<uint8_t> shared(after.size());
  EXPECT_EQ(::pread(s->audioFd, shared.data(), shared.size(), 0), ssize_t(shared.size()));
  EXPECT_EQ(shared, after);
  EXPECT_EQ(onDisk.st_mode & 07777, 0640u);
  EXPECT_EQ(zeltest::listFolder(dir.path()), std::vector<std::string>{"playing.mp3"}) << "no temporary file left";
}

TEST_F(TagSave, AnArchiveKeepsEveryOtherMemberByteForByte) {
  std::string mp3 = put("S\xC3\xB3ng.mp3", withAudio(Id3Builder().text("TIT2", 0, "Zipped").build()));
  std::vector<uint8_t> cdg(24 * 300);
  for (size_t i = 0; i < cdg.size(); ++i) cdg[i] = uint8_t(i * 13);
  put("S\xC3\xB3ng.cdg", cdg);
  put("notes.txt", bytes("read me, I am kept\n"));
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && zip -q -X pair.zip 'S\xC3\xB3ng.mp3' 'S\xC3\xB3ng.cdg' notes.txt"
                         " && echo 'the archive comment' | zip -q -z pair.zip"), 0);
  std::string zipPath = dir.file("pair.zip");

  auto records = tagtest::zipRecords;
  auto before = records(zipPath);
  ASSERT_EQ(before.size(), 5u);

  TagRecord t;
  int32_t slot = load(zipPath, &t);
  edit(t);
  ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
  EXPECT_EQ(zeltest::run("unzip -tq " + quote(zipPath) + " >/dev/null"), 0);
  EXPECT_EQ(zeltest::run("7z t " + quote(zipPath) + " >/dev/null"), 0);
  auto after = records(zipPath);
  ASSERT_EQ(after.size(), 5u);
  for (const auto& [name, rec] : before) {
    SCOPED_TRACE(name);
    ASSERT_EQ(after.count(name), 1u) << "the member keeps its name as stored";
    if (name.find(".mp3") != std::string::npos) continue;
    EXPECT_EQ(after[name].first, rec.first);
    EXPECT_EQ(after[name].second, rec.second);
  }
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && mkdir out && cd out && unzip -q ../pair.zip"), 0);
  std::string out = dir.file("out/S\xC3\xB3ng.mp3");
  EXPECT_EQ(mutagenTags(out)["TIT2"], "N\xC3\xBC" "e Title");
  EXPECT_NEAR(ffprobeSeconds(out), ffprobeSeconds(fixture("cbr64_info.mp3")), 0.05);

  // Saved again from the same slot, and loaded afresh.
  plat::copyToField(t.title, sizeof t.title, "Second save");
  ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
  zel::freeSongFileSlot(slot, kOwner);
  TagRecord again;
  ASSERT_GT(load(zipPath, &again), 0);
  EXPECT_EQ(field(again.title, 80), "Second save");
  EXPECT_EQ(records(zipPath)["notes.txt"], before["notes.txt"]);
}

// A save killed after the new file is complete and before it is renamed leaves the song exactly
// as it was, loose or zipped.
TEST_F(TagSave, ASaveKilledBeforeTheRenameLeavesTheSongAsItWas) {
  std::string mp3 = put("Song.mp3", withAudio(Id3Builder().text("TIT2", 0, "Original").build()));
  put("Song.cdg", std::vector<uint8_t>(24 * 100, 9));
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && zip -q song.zip Song.mp3 Song.cdg"), 0);
  for (const std::string& p : {mp3, dir.file("song.zip")}) {
    SCOPED_TRACE(p);
    std::vector<uint8_t> before = readAll(p);
    EXPECT_TRUE(tagtest::killedBeforeRename([&] {
      TagRecord t;
      int32_t slot = zel::loadSongFile(w(p), &t, kOwner);
      plat::copyToField(t.title, sizeof t.title, "Never saved");
      zelZipSave(slot, 1, &t);
    }));
    EXPECT_EQ(readAll(p), before);
  }
}

// The cover written follows what the editor shows: the old picture, none, or the new one; a new
// picture that was removed or undone is not written.
TEST_F(TagSave, TheCoverWrittenFollowsTheEditorsChoice) {
  std::vector<uint8_t> oldPng = pngFile(4, 4, 0x00FF00);
  Id3Builder tag;
  tag.text("TIT2", 0, "Covered");
  tag.frame("APIC", bytes(std::string("\0image/png\0\x03\0", 13) + str(oldPng)));
  std::string picture = put("new.png", pngFile(40, 30, 0xFF0000));
  enum Shown { Own, None, Returned };
  struct Case {
    const char* what;
    bool attach, remove;
    Shown shown;
    const char* expect;  // "old", "new" or "none"
  } cases[] = {
      {"untouched", false, false, Own, "old"},
      {"removed", false, false, None, "none"},
      {"replaced (the editor clears its cover)", true, false, None, "new"},
      {"replaced (the editor shows the new cover)", true, false, Returned, "new"},
      {"replaced, then undone", true, false, Own, "old"},
      {"replaced, then removed", true, true, None, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = put("covered.mp3", withAudio(tag.build()));
    TagRecord t;
    int32_t slot = load(p, &t);
    ASSERT_NE(t.coverBitmap, nullptr);
    ZelImage* const own = t.coverBitmap;
    ASSERT_EQ(zelGetSongCover(slot), own);
    ZelImage* added = nullptr;
    if (c.attach) {
      added = zelAddCoverArt(slot, w(picture).c_str());
      ASSERT_NE(added, nullptr);
    }
    if (c.remove) {
      EXPECT_EQ(zelRemoveCoverArt(slot), 1);
    }
    t.coverBitmap = c.shown == Own ? t.coverBitmap : c.shown == None ? nullptr : added;
    ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
    std::string pic = mutagenTags(p)["APIC:"];
    std::string expect = std::string(c.expect) == "old" ? "image/png " + std::to_string(oldPng.size())
                         : std::string(c.expect) == "new" ? "image/jpeg" : "";
    EXPECT_EQ(pic.substr(0, expect.size()), expect);
    if (expect.empty()) {
      EXPECT_EQ(pic, "");
    }
    // The slot shows the cover its file holds now, and so does the song loaded afresh; the
    // cover it replaced stays readable for the copies of the tags that still hold it.
    const QSize side = std::string(c.expect) == "old" ? QSize(4, 4) : QSize(30, 30);
    auto sizeOf = [](ZelImage* cover) {
      int32_t width = 0, height = 0;
      zelImageSize(cover, &width, &height);
      return QSize(width, height);
    };
    if (expect.empty()) {
      EXPECT_EQ(zelGetSongCover(slot), nullptr);
    } else {
      ASSERT_NE(zelGetSongCover(slot), nullptr);
      EXPECT_EQ(sizeOf(zelGetSongCover(slot)), side);
    }
    EXPECT_EQ(sizeOf(own), QSize(4, 4));
    {
      TagRecord again;
      int32_t fresh = load(p, &again);
      EXPECT_EQ(again.coverBitmap != nullptr, !expect.empty());
      if (again.coverBitmap) {
        EXPECT_EQ(sizeOf(again.coverBitmap), side);
      }
      zel::freeSongFileSlot(fresh, kOwner);
    }
    // An undone picture is let go: a later save without a cover writes none.
    if (std::string(c.what) == "replaced, then undone") {
      t.coverBitmap = nullptr;
      ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
      EXPECT_EQ(mutagenTags(p)["APIC:"], "");
    }
    if (added) zelFreeImage(added);
    zel::freeSongFileSlot(slot, kOwner);
  }
}

TEST_F(TagSave, BadSlotsAndFilesAreRefusedAndLeftAlone) {
  TagRecord t;
  zel::clearTagRecord(&t);
  int32_t bytesOut = 7;
  for (int32_t slot : {0, -1, 64, 63}) {
    EXPECT_EQ(zelZipSave(slot, 0, &t), 0);
    EXPECT_EQ(zelCheckExtraTags(slot, &bytesOut), 0);
  }
  std::string p = put("x.mp3", withAudio({}));
  int32_t slot = load(p, &t);
  EXPECT_EQ(zelZipSave(slot, 0, nullptr), 0);
  EXPECT_EQ(zelCheckExtraTags(slot, nullptr), 0);
  // A ".zipx" loads as an archive but is no song file we write.
  put("x.cdg", std::vector<uint8_t>(240, 1));
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && zip -q x.zipx x.mp3 x.cdg"), 0);
  std::vector<uint8_t> zipx = readAll(dir.file("x.zipx"));
  int32_t z = load(dir.file("x.zipx"), &t);
  EXPECT_EQ(zelZipSave(z, 0, &t), 0);
  EXPECT_EQ(readAll(dir.file("x.zipx")), zipx);
}

TEST_F(TagSave, ASongReachedThroughALinkIsSavedWhereItLies) {
  ASSERT_TRUE(plat::makeDirectory(dir.file("real")));
  std::string target = put("real/song.mp3", withAudio({}));
  std::string link = dir.file("link.mp3");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  TagRecord t;
  int32_t slot = load(link, &t);
  plat::copyToField(t.title, sizeof t.title, "Linked");
  ASSERT_EQ(zelZipSave(slot, 0, &t), 1);
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(mutagenTags(target)["TIT2"], "Linked");
  EXPECT_EQ(zeltest::listFolder(dir.file("real")), std::vector<std::string>{"song.mp3"});
}
