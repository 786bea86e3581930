// The zip reader: archives made by 7-Zip and zip against what 7-Zip extracts, the two directory
// rules, member choice, names, and archives that lie or are cut short.
#include <gtest/gtest.h>

#include <random>

#include "engine/songfile/bytesource.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/songfile/zipentryreader.h"
#include "engine/songfile/zipreader.h"
#include "engine/zel.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

// CD+G-like bytes: 24-byte packets with long runs and repeats far apart.
std::vector<uint8_t> cdgBytes(size_t packets, unsigned seed) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(packets * 24);
  // One scene is 600 packets, 14,400 bytes, with about three quarters of its bytes 0x09 so that it
  // packs well. The 3000 packets the fixture asks for are five such stretches: scene, noise,
  // scene, scene, noise. The third stretch repeats the first from 28,800 bytes back, so a decoder
  // has to reach far into its window, while the noise hardly compresses.
  std::vector<uint8_t> scene(24 * 600);
  for (auto& b : scene) b = uint8_t(rng() % 4 == 0 ? rng() : 0x09);
  for (size_t i = 0; i < v.size(); ++i) v[i] = (i / scene.size()) % 3 == 1 ? uint8_t(rng()) : scene[i % scene.size()];
  return v;
}

// Each test gets its own directory holding Song.mp3 and Song.cdg, which the archivers pack by
// name. The same bytes stay in mp3 and cdg, for ZipBuilder and for comparing results.
class ZipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mp3 = readAll(fixture("cbr64_info.mp3"));
    cdg = cdgBytes(3000, 1);
    writeBytes(dir.file("Song.mp3"), mp3);
    writeBytes(dir.file("Song.cdg"), cdg);
  }
  // Runs after each test, so refused archives are checked for open files just like accepted ones.
  void TearDown() override { EXPECT_EQ(zel::sharedFilesInUse(), 0) << "an archive was left open"; }
  // Only builds the command line; zeltest::run executes it. The cd lets commands name files
  // without a path, and only standard output is dropped, so an archiver's error messages still
  // show.
  std::string sh(const std::string& cmd) { return "cd " + dir.path() + " && " + cmd + " >/dev/null"; }
  std::u16string path(const std::string& name) { return w(dir.file(name)); }
  zeltest::TempDir dir;
  std::vector<uint8_t> mp3, cdg;
};

// Asks for the data of both members and gives the shared file back at once, so tests need not
// close it. On failure nothing is closed here: zipFindSongPair must have left nothing open itself,
// which TearDown then checks.
bool findPair(const std::u16string& p, zel::ZipSongPair* pair) {
  bool ok = zel::zipFindSongPair(p, pair, true, true);
  if (ok) zel::closeSharedFile(p, &pair->fd);
  return ok;
}

}  // namespace

TEST_F(ZipFiles, MembersComeOutAs7ZipExtractsThem) {
  struct Maker {
    const char* zip;
    const char* command;
    // The method the CD+G member must have, which proves that the archiver really used the
    // compression this row is about.
    uint16_t method;
  } makers[] = {
      {"d64.zip", "7z a -tzip -mm=Deflate64 d64.zip Song.mp3 Song.cdg", zel::kZipDeflate64},
      {"deflate.zip", "7z a -tzip -mm=Deflate deflate.zip Song.mp3 Song.cdg", zel::kZipDeflated},
      {"copy.zip", "7z a -tzip -mm=Copy copy.zip Song.mp3 Song.cdg", zel::kZipStored},
      {"infozip.zip", "zip -q -9 infozip.zip Song.cdg Song.mp3", zel::kZipDeflated},
  };
  // The last row packs the CD+G first, so the pair must be found in either order.
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.zip);
    ASSERT_EQ(zeltest::run(sh(m.command)), 0);
    // An absolute path, joined to -o without a space as 7z requires. Each archive extracts into
    // its own directory, so one row cannot pass on files left by another.
    std::string out = dir.file(std::string("x_") + m.zip);
    ASSERT_EQ(zeltest::run(sh(std::string("7z x -y -o") + out + " " + m.zip)), 0);
    std::vector<uint8_t> mp3By7z = readAll(out + "/Song.mp3"), cdgBy7z = readAll(out + "/Song.cdg");
    // Checks the reference itself: if 7z had not given back the fixture's bytes, the comparisons
    // below would mean nothing.
    ASSERT_EQ(mp3By7z, mp3);

    zel::ZipSongPair pair;
    ASSERT_TRUE(findPair(path(m.zip), &pair));
    EXPECT_EQ(pair.mp3Name, u"Song.mp3");
    EXPECT_EQ(pair.cdgName, u"Song.cdg");
    EXPECT_TRUE(pair.mp3Data == mp3By7z);
    EXPECT_TRUE(pair.cdgData == cdgBy7z);
    EXPECT_EQ(pair.cdgSize, cdg.size());
    // 0 is the result for an archive with a usable pair; the tests below get 1 when no pair is
    // found and -1 for a path that is too long.
    EXPECT_EQ(zelCheckZip(path(m.zip).c_str()), 0);

    std::vector<uint8_t> member;
    // Takes one member by name, a different entry point from the pair search, and must give the
    // same bytes.
    EXPECT_EQ(zel::extractZipMember(path(m.zip), u"Song.cdg", &member), zel::ZipError::None);
    EXPECT_TRUE(member == cdgBy7z);
    std::vector<uint8_t> bytes = readAll(dir.file(m.zip));
    zel::MemorySource src(bytes.data(), bytes.size());
    zel::ZipReader reader(src);
    ASSERT_TRUE(reader.locateDirectory());
    // Only the CD+G member is held to the method, because an archiver may store a member that does
    // not shrink, as MP3 data often does not.
    for (const auto& info : reader.members()) EXPECT_TRUE(!info.isCdg || info.method == m.method);

    // The in-place reader gives the same bytes in 4096-byte steps.
    auto entry = zel::ZipEntryReader::openFirstMp3(src);
    ASSERT_TRUE(entry);
    std::vector<uint8_t> inPlace(mp3.size());
    // A single call asks for the whole member, so the reader has to join many steps to fill the
    // buffer.
    EXPECT_TRUE(entry->read(inPlace.data(), inPlace.size()));
    EXPECT_TRUE(inPlace == mp3);
    uint8_t more;
    // The member is used up, so even one more byte must fail rather than run on into the data
    // behind it.
    EXPECT_FALSE(entry->read(&more, 1));
  }
}

TEST_F(ZipFiles, EndRecordAndDirectoryRules) {
  ZipBuilder z;
  z.add("Song.mp3", mp3, 8).add("Song.cdg", cdg, 8);
  // The 22-byte end record stands in front of the comment, so the reader must search backwards for
  // it instead of looking only at the last 22 bytes.
  z.comment = std::string(1000, 'c');
  writeBytes(dir.file("comment.zip"), z.build());
  // 22 + 65,514 = 65,536 bytes from the record's start to the end of the file, one more than the
  // reader searches.
  z.comment = std::string(65514, 'c');  // the end record no longer lies in the last 65,535 bytes
  writeBytes(dir.file("longcomment.zip"), z.build());
  z.comment.clear();
  z.prefix = std::vector<uint8_t>(5000, 'x');  // a self-extractor's program in front
  writeBytes(dir.file("sfx.zip"), z.build());

  zel::ZipSongPair pair;
  EXPECT_TRUE(findPair(path("comment.zip"), &pair));
  EXPECT_FALSE(findPair(path("longcomment.zip"), &pair));
  // An archive whose directory is not found gives 1, the same result as one without a pair.
  EXPECT_EQ(zelCheckZip(path("longcomment.zip").c_str()), 1);
  // Data in front of the archive shifts every offset alike: the loader and the tags' in-place
  // reader find it the same way, so what shows its tags also plays.
  EXPECT_TRUE(findPair(path("sfx.zip"), &pair));
  EXPECT_TRUE(pair.cdgData == cdg);
  TagRecord rec;
  // 3 is the song's length in seconds, which readSongTags returns; 0 stands for a song it could
  // not read.
  EXPECT_EQ(zel::readSongTags(path("sfx.zip"), &rec, false), 3u);
  std::vector<uint8_t> sfx = readAll(dir.file("sfx.zip"));
  zel::MemorySource src(sfx.data(), sfx.size());
  zel::ZipReader shifted(src);
  ASSERT_TRUE(shifted.locateDirectory());
  // The stored offsets do not count the 5000 bytes in front, so the reader has to work out the
  // difference and add it.
  EXPECT_EQ(shifted.shift(), 5000);
  auto members = shifted.members();
  ASSERT_EQ(members.size(), 2u);
  std::vector<uint8_t> out;
  // Extracting the second member shows that the shift is applied to local headers too, not just to
  // the directory.
  EXPECT_EQ(shifted.extract(members[1], &out), zel::ZipError::None);
  EXPECT_TRUE(out == cdg);
}

TEST_F(ZipFiles, TheFirstMp3AndCdgInDirectoryOrderAnywhereInTheArchive) {
  std::vector<uint8_t> other = readAll(fixture("vbr_xing.mp3"));
  ZipBuilder a;
  // Only the last extension counts: Song.mp3.txt comes before the real song but must not be taken
  // for it.
  a.add("readme.txt", bytes("hello")).add("Song.mp3.txt", bytes("not audio"));
  // Extensions match in any case, and the two members need not share a folder. second.mp3 has
  // different contents, so taking it by mistake would show in the data and not just in the name.
  a.add("Folder/Sub/Song.MP3", mp3).add("Folder/Song.CDG", cdg, 8).add("second.mp3", other);
  writeBytes(dir.file("a.zip"), a.build());
  zel::ZipSongPair pair;
  ASSERT_TRUE(findPair(path("a.zip"), &pair));
  EXPECT_EQ(pair.mp3Name, u"Folder/Sub/Song.MP3");
  EXPECT_EQ(pair.cdgName, u"Folder/Song.CDG");
  EXPECT_TRUE(pair.mp3Data == mp3);

  ZipBuilder b;
  b.add("Song.mp3", mp3).add("Song.txt", bytes("no graphics"));
  writeBytes(dir.file("b.zip"), b.build());
  EXPECT_FALSE(findPair(path("b.zip"), &pair));
  // pair still holds the result of a.zip when this search starts, so empty fields show that a
  // failed search clears what it was given.
  EXPECT_TRUE(pair.mp3Data.empty() && pair.mp3Name.empty() && pair.fd == -1);
  EXPECT_EQ(zelCheckZip(path("b.zip").c_str()), 1);
  EXPECT_EQ(zel::readSongTags(path("b.zip"), nullptr, false), 3u) << "tags need no CD+G";

  // The caller may take names and sizes without the data.
  ASSERT_TRUE(zel::zipFindSongPair(path("a.zip"), &pair, false, true));
  // zipFindSongPair is called directly because findPair asks for both members' data. The MP3 is
  // skipped here but its size is still reported, and the file stays open until closeSharedFile.
  EXPECT_TRUE(pair.mp3Data.empty());
  EXPECT_EQ(pair.mp3Size, mp3.size());
  EXPECT_TRUE(pair.cdgData == cdg);
  zel::closeSharedFile(path("a.zip"), &pair.fd);

  std::u16string longPath(260, u'a');
  // A path of 260 UTF-16 units is turned down with -1, apart from the 1 that a missing file gives.
  EXPECT_EQ(zelCheckZip(longPath.c_str()), -1);
  EXPECT_EQ(zelCheckZip(path("missing.zip").c_str()), 1);
}

TEST_F(ZipFiles, MemberNamesAreDecodedByTheirFlag) {
  ZipBuilder z;
  // The first name is UTF-8. In the second, é is the single byte 0xE9, which is not valid UTF-8 in
  // front of a dot.
  z.add("Caf\xc3\xa9 \xe2\x99\xab.mp3", mp3).add("Caf\xe9.cdg", cdg);
  // Set on the first member only, so decoding must be decided for each member and not once for the
  // archive.
  z.members[0].flags = zel::kZipFlagUtf8;
  writeBytes(dir.file("names.zip"), z.build());
  zel::ZipSongPair pair;
  ASSERT_TRUE(findPair(path("names.zip"), &pair));
  EXPECT_EQ(pair.mp3Name, u"Caf\u00e9 \u266b.mp3");
  EXPECT_EQ(pair.cdgName, u"Caf\u00e9.cdg") << "not UTF-8, without the flag: Windows-1252";

  // Info-ZIP on this system stores the names in UTF-8 and sets no flag.
  writeBytes(dir.file("\xc3\x9cn\xc3\xaf.mp3"), mp3);
  writeBytes(dir.file("\xc3\x9cn\xc3\xaf.cdg"), cdg);
  // The UTF-8 locale makes zip take the names as UTF-8 whatever locale the tests run under.
  ASSERT_EQ(zeltest::run(sh("LC_ALL=C.UTF-8 zip -q infozip.zip '\xc3\x9cn\xc3\xaf.mp3' '\xc3\x9cn\xc3\xaf.cdg'")), 0);
  std::vector<uint8_t> bytes = readAll(dir.file("infozip.zip"));
  zel::MemorySource src(bytes.data(), bytes.size());
  zel::ZipReader reader(src);
  ASSERT_TRUE(reader.locateDirectory());
  // Checks the premise: without the flag, the names below come out right only if the reader
  // recognises UTF-8 by its bytes.
  for (const auto& m : reader.members()) EXPECT_EQ(m.flags & zel::kZipFlagUtf8, 0) << "no flag";
  ASSERT_TRUE(findPair(path("infozip.zip"), &pair));
  // Read as Windows-1252, the bytes C3 9C would give two characters, "Ãœ", instead of one "Ü".
  EXPECT_EQ(pair.mp3Name, u"\u00dcn\u00ef.mp3");
  EXPECT_EQ(pair.cdgName, u"\u00dcn\u00ef.cdg");
}

// Every refusal gives the reader's failure result, leaves nothing open and allocates nothing
// like the sizes a lying directory declares.
TEST_F(ZipFiles, BrokenAndHostileArchivesAreRefused) {
  struct Case {
    const char* what;
    // change alters the members before the archive is built, so headers and data are written from
    // the altered values. patch damages finished bytes, for faults the builder would not write.
    // Either may be null.
    std::function<void(ZipBuilder&)> change;
    std::function<void(std::vector<uint8_t>&, ZipBuilder&)> patch;
    zel::ZipError error;  // of the CD+G member (the second)
  };
  Case cases[] = {
      {"stored with differing sizes", [](ZipBuilder& z) { z.members[1].uncompressedSize = 10; }, nullptr, zel::ZipError::Corrupt},
      {"unknown method 12", [](ZipBuilder& z) { z.members[1].method = 12; }, nullptr, zel::ZipError::Method},
      {"encrypted", [](ZipBuilder& z) { z.members[1].flags = zel::kZipFlagEncrypted; }, nullptr, zel::ZipError::Encrypted},
      {"larger than the cap", [](ZipBuilder& z) {
         // 0xFFFFFFF0 lies just below 0xFFFFFFFF, the value that sends a reader to the zip64
         // field, so it counts as a plain 32-bit size.
         z.members[1].method = 8;
         z.members[1].uncompressedSize = 0xFFFFFFF0;
       }, nullptr, zel::ZipError::TooLarge},
      {"more than its compressed bytes can hold", [](ZipBuilder& z) {
         // 300 MiB is claimed for 72,000 bytes of graphics before packing. Deflate yields at most
         // about 1032 bytes for each input byte, so even 72,000 packed bytes could give no more
         // than about 74 MB.
         z.members[1].method = 8;
         z.members[1].uncompressedSize = 300u << 20;
       }, nullptr, zel::ZipError::TooLarge},
      {"declared larger than it decodes", [](ZipBuilder& z) {
         // One byte more than the data holds: the stream ends properly but short, which shows only
         // after decoding, hence Corrupt and not TooLarge.
         z.members[1].method = 8;
         z.members[1].uncompressedSize = int64_t(z.members[1].data.size()) + 1;
       }, nullptr, zel::ZipError::Corrupt},
      {"compressed size past the end", [](ZipBuilder& z) {
         // 50 MiB reaches far beyond this small file, so the bytes cannot be fetched and the error
         // is Unreadable, not Corrupt.
         z.members[1].method = 8;
         z.members[1].compressedSize = 50u << 20;
       }, nullptr, zel::ZipError::Unreadable},
      {"corrupt deflate data", [](ZipBuilder& z) { z.members[1].method = 8; },
       [](std::vector<uint8_t>& b, ZipBuilder& z) {
         // A local header has 30 fixed bytes and then the name. For Song.cdg the data starts 38
         // bytes after the header, so the damage leaves the header whole.
         size_t data = z.localHeaderAt(1) + 30 + z.members[1].name.size();
         for (size_t i = data; i < data + 200; ++i) b[i] ^= 0x5A;
       }, zel::ZipError::Corrupt},
      {"local header missing", nullptr,
       [](std::vector<uint8_t>& b, ZipBuilder& z) { b[z.localHeaderAt(1)] = 'X'; }, zel::ZipError::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipBuilder z;
    // The CD+G is stored unless a case changes its method; the MP3 is deflated and no case touches
    // it.
    z.add("Song.mp3", mp3, 8).add("Song.cdg", cdg);
    if (c.change) c.change(z);
    std::vector<uint8_t> bytes = z.build();
    // Runs after build, since it needs the finished bytes and the places of the local headers in
    // them.
    if (c.patch) c.patch(bytes, z);
    writeBytes(dir.file("bad.zip"), bytes);
    zel::ZipSongPair pair;
    // One bad member refuses the pair, and the good MP3 must not be left behind in it.
    EXPECT_FALSE(findPair(path("bad.zip"), &pair));
    EXPECT_TRUE(pair.mp3Data.empty() && pair.cdgData.empty() && pair.cdgName.empty());
    std::vector<uint8_t> out;
    // The pair search says only yes or no; extracting the single member tells which check refused
    // it.
    EXPECT_EQ(zel::extractZipMember(path("bad.zip"), u"Song.cdg", &out), c.error);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(zel::extractZipMember(path("bad.zip"), u"Song.mp3", &out), zel::ZipError::None)
        << "the other member is unharmed";
  }
}

TEST_F(ZipFiles, CutShortOrWalkEndedArchives) {
  ZipBuilder z;
  z.add("Song.mp3", mp3).add("Song.cdg", cdg, 8).add("extra.txt", bytes("x"));
  std::vector<uint8_t> full = z.build();
  // A directory header that is not one ends the walk; what came before still counts.
  std::vector<uint8_t> walkEnds = full;
  // Breaks the signature of the third directory header. The two before it are the song's pair, so
  // the archive still plays although its end record counts three members.
  walkEnds[z.centralHeaderAt(2)] = 'Q';
  writeBytes(dir.file("walk.zip"), walkEnds);
  zel::ZipSongPair pair;
  EXPECT_TRUE(findPair(path("walk.zip"), &pair));
  // Cut anywhere: refused.
  for (size_t keep : {size_t(0), size_t(21), full.size() / 2, full.size() - 1}) {
    writeBytes(dir.file("cut.zip"), std::vector<uint8_t>(full.begin(), full.begin() + ptrdiff_t(keep)));
    EXPECT_FALSE(findPair(path("cut.zip"), &pair)) << keep;
    EXPECT_EQ(zel::readSongTags(path("cut.zip"), nullptr, false), 0u) << keep;
  }
  // Bytes between the directory and its end record do not hide the directory.
  std::vector<uint8_t> gap = full;
  std::vector<uint8_t> junk(56, 0x5A);
  // Without a comment the end record is exactly the last 22 bytes, so the junk goes right in front
  // of it. The directory's stored offset stays true, but counting back from the end record would
  // miss the directory by 56 bytes.
  gap.insert(gap.end() - 22, junk.begin(), junk.end());
  writeBytes(dir.file("gap.zip"), gap);
  EXPECT_TRUE(findPair(path("gap.zip"), &pair));
}

// Zip64 archives (Info-ZIP's -fz, or zip writing from a pipe): the zip64 end records and the
// members' zip64 extra fields give the directory, sizes and offsets, within the same caps.
TEST_F(ZipFiles, Zip64ArchivesAreRead) {
  // The files are far too small to need zip64; -fz forces its records, so the test needs no huge
  // archive. The order of the names makes the CD+G members[1].
  ASSERT_EQ(zeltest::run(sh("zip -q -fz z64.zip Song.mp3 Song.cdg")), 0);
  std::vector<uint8_t> bytes = readAll(dir.file("z64.zip"));
  {
    zel::MemorySource src(bytes.data(), bytes.size());
    zel::ZipReader reader(src);
    ASSERT_TRUE(reader.locateDirectory());
    EXPECT_TRUE(reader.zip64());
    auto members = reader.members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members[0].zip64 && members[1].zip64);
    EXPECT_EQ(members[1].uncompressedSize, cdg.size());
  }
  zel::ZipSongPair pair;
  ASSERT_TRUE(findPair(path("z64.zip"), &pair));
  EXPECT_TRUE(pair.mp3Data == mp3);
  EXPECT_TRUE(pair.cdgData == cdg);
  EXPECT_TRUE(pair.zip64);
  EXPECT_EQ(zelCheckZip(path("z64.zip").c_str()), 0);
  EXPECT_EQ(zel::readSongTags(path("z64.zip"), nullptr, false), 3u);
  // Loads through the whole loader and not just the zip reader. The slot is freed with the same
  // last argument, 3, that it was loaded with.
  int32_t slot = zel::loadSongFile(path("z64.zip"), nullptr, 3);
  EXPECT_GE(slot, 1);
  zel::freeSongFileSlot(slot, 3);
  // The same with a self-extractor's stub in front: the zip64 records are found behind it.
  std::vector<uint8_t> stub(3000, 'x');
  // The zip64 locator holds the offset of the zip64 end record, which is now 3000 bytes too low.
  stub.insert(stub.end(), bytes.begin(), bytes.end());
  writeBytes(dir.file("z64sfx.zip"), stub);
  ASSERT_TRUE(findPair(path("z64sfx.zip"), &pair));
  EXPECT_TRUE(pair.cdgData == cdg);

  // A zip64 size beyond the cap is refused like a 32-bit one.
  size_t at = 0;
  // Searches backwards from the end record for the signature of a directory header. The first
  // index tried is size - 23, so i + 3 stays inside the buffer.
  for (size_t i = bytes.size() - 22; i-- > 0;)
    if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2) {
      at = i;  // the last central record: Song.cdg's
      break;
    }
  // 0 means nothing was found; a directory record cannot stand there, since local headers and data
  // come first.
  ASSERT_GT(at, 0u);
  // Both lengths are little-endian 16-bit values. A directory record has 46 fixed bytes, then the
  // name, then the extra fields.
  size_t nameLen = bytes[at + 28] | bytes[at + 29] << 8, extraLen = bytes[at + 30] | bytes[at + 31] << 8;
  size_t extra = at + 46 + nameLen;
  bool patched = false;
  // Each extra field is a two-byte id, a two-byte length and its data, so the step is 4 plus the
  // length. p + 12 makes sure the first 8-byte value can be overwritten in place.
  for (size_t p = extra; p + 12 <= extra + extraLen; p += 4 + (bytes[p + 2] | bytes[p + 3] << 8)) {
    // Id 1 is the zip64 field; its first value is the uncompressed size when the 32-bit field
    // leaves that open.
    if (bytes[p] != 1 || bytes[p + 1] != 0) continue;
    // The low half becomes 0 and the high half 2: 2 x 4 GiB = 8 GiB.
    set32(bytes, p + 4, 0);
    set32(bytes, p + 8, 2);  // 8 GiB
    patched = true;
    break;
  }
  ASSERT_TRUE(patched) << "zip -fz gives the uncompressed size in the zip64 field";
  writeBytes(dir.file("huge.zip"), bytes);
  std::vector<uint8_t> out;
  zel::ZipError e = zel::extractZipMember(path("huge.zip"), u"Song.cdg", &out);
  EXPECT_EQ(e, zel::ZipError::TooLarge);
  EXPECT_TRUE(out.empty());
}

TEST_F(ZipFiles, InPlaceReaderAcceptsAnUnknownMethodAndFailsOnReading) {
  ZipBuilder z;
  z.add("Song.mp3", mp3).add("Song.cdg", cdg);
  // Opening looks only for the member, so it succeeds; the unknown method comes to light at the
  // first read.
  z.members[0].method = 12;
  std::vector<uint8_t> bytes = z.build();
  zel::MemorySource src(bytes.data(), bytes.size());
  auto entry = zel::ZipEntryReader::openFirstMp3(src);
  ASSERT_TRUE(entry);
  uint8_t b[10];
  EXPECT_FALSE(entry->read(b, sizeof b));
  writeBytes(dir.file("m12.zip"), bytes);
  zel::ZipSongPair pair;
  EXPECT_FALSE(findPair(path("m12.zip"), &pair));
  // The tag reader meets that failed read and reports 0 seconds instead of guessing a length.
  EXPECT_EQ(zel::readSongTags(path("m12.zip"), nullptr, false), 0u);
  EXPECT_EQ(zel::lowerCaseExtension("a.b/Song.MP3"), ".mp3");
  EXPECT_EQ(zel::lowerCaseExtension("Song.mp3.txt"), ".txt");
  EXPECT_EQ(zel::lowerCaseExtension("noext"), "");
}

// A deflated member may begin with more than one 4096-byte piece of input that yields no output
// (empty blocks); the in-place reader feeds on until bytes come.
TEST_F(ZipFiles, InPlaceDeflateReadsPastInputThatGivesNoOutput) {
  std::vector<uint8_t> packed;
  // Each group is an empty stored block, not the last one: a type byte, length 0 and its
  // complement FFFF. 1000 of them are 5000 bytes, more than one 4096-byte piece. They end on a
  // byte boundary, so the real stream can follow directly.
  for (int i = 0; i < 1000; ++i) packed.insert(packed.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  std::vector<uint8_t> rest = rawDeflate(mp3);
  packed.insert(packed.end(), rest.begin(), rest.end());
  ZipBuilder z;
  z.add("Song.mp3", packed).add("Song.cdg", cdg);
  z.members[0].method = 8;
  // The data is deflated already and must not be packed again. The size and CRC are therefore set
  // by hand, from the unpacked song.
  z.members[0].packed = true;
  z.members[0].uncompressedSize = int64_t(mp3.size());
  z.members[0].crc = int64_t(::crc32(0, mp3.data(), uInt(mp3.size())));
  writeBytes(dir.file("empty-blocks.zip"), z.build());
  EXPECT_EQ(zel::readSongTags(path("empty-blocks.zip"), nullptr, false), 3u);
  std::vector<uint8_t> out;
  // The whole-member extraction must cope with the same stream as the in-place reader above.
  EXPECT_EQ(zel::extractZipMember(path("empty-blocks.zip"), u"Song.mp3", &out), zel::ZipError::None);
  EXPECT_TRUE(out == mp3);
}

// A deflated member is decoded only as far as its first frame needs: wherever that frame lies
// behind tags and junk, the length and tags read are those of the same song stored, or loose.
TEST_F(ZipFiles, DeflatedMembersGiveTheLengthsOfTheSameSongStoredOrLoose) {
  for (const char* name : {"cbr64_info.mp3", "vbr_xing.mp3", "mpeg2_mono.mp3", "cbr64_plain.mp3"}) {
    const std::vector<uint8_t> song = readAll(fixture(name));
    // The paddings move the end of the tag: 4030 brings it close to 4096 bytes, so what follows
    // straddles the reader's first step, and 9000 puts it several steps in.
    for (size_t padding : {size_t{0}, size_t{3000}, size_t{4030}, size_t{9000}}) {
      // The junk byte 0x5A cannot begin an MPEG frame, whose first byte is 0xFF, so the search has
      // to cross it. 70,000 bytes need many steps of decoding.
      for (size_t junk : {size_t{0}, size_t{500}, size_t{3600}, size_t{70000}}) {
        SCOPED_TRACE(std::string(name) + " padding " + std::to_string(padding) + " junk " +
                     std::to_string(junk));
        Id3Builder tag;
        tag.text("TIT2", 0, "Title").text("TPE1", 0, "Artist");
        tag.padding = padding;
        std::vector<uint8_t> bytes = tag.build();
        bytes.insert(bytes.end(), junk, 0x5A);
        bytes.insert(bytes.end(), song.begin(), song.end());
        writeBytes(dir.file("loose.mp3"), bytes);
        TagRecord loose{};
        // The loose file is the reference, so the test demands agreement between the ways of
        // reading, not a certain length.
        const uint32_t seconds = zel::readSongTags(path("loose.mp3"), &loose, false);
        for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
          ZipBuilder z;
          // The CD+G comes first here, so the song has to be found by its extension and not by its
          // place.
          z.add("Song.cdg", cdg).add("Song.mp3", bytes, method);
          writeBytes(dir.file("z.zip"), z.build());
          TagRecord packed{};
          EXPECT_EQ(zel::readSongTags(path("z.zip"), &packed, false), seconds) << method;
          EXPECT_STREQ(packed.title, loose.title);
          EXPECT_STREQ(packed.artist, loose.artist);
        }
      }
    }
  }
}
