// The zip reader: archives made by 7-Zip and zip against what 7-Zip extracts, the two directory
// rules, member choice, names, and archives that lie or are cut short.
#include <gtest/gtest.h>

#include <random>

#include "engine/songfile/bytesource.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/songfile/zipentryreader.h"
#include "engine/songfile/zipreader.h"
#include "engine/zel.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

// CD+G-like bytes: 24-byte packets with long runs and repeats far apart.
std::vector<uint8_t> cdgBytes(size_t packets, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(packets * 24);
  std::vector<uint8_t> scene(24 * 600);
  for (auto& b : scene) b = uint8_t(rng() % 4 == 0 ? rng() : 0x09);
  for (size_t i = 0; i < v.size(); ++i) v[i] = (i / scene.size()) % 3 == 1 ? uint8_t(rng()) : scene[i % scene.size()];
  return v;
}

class ZipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mp3 = readAll(fixture("cbr64_info.mp3"));
    cdg = cdgBytes(3000, 1);
    writeBytes(dir.file("Song.mp3"), mp3);
    writeBytes(dir.file("Song.cdg"), cdg);
  }
  void TearDown() override { EXPECT_EQ(zel::sharedFilesInUse(), 0) << "an archive was left open"; }
  std::string sh(const std::string& cmd) { return "cd " + dir.path() + " && " + cmd + " >/dev/null"; }
  std::u16string path(const std::string& name) { return w(dir.file(name)); }
  zeltest::TempDir dir;
  std::vector<uint8_t> mp3, cdg;
};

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
    uint16_t method;
  } makers[] = {
      {"d64.zip", "7z a -tzip -mm=Deflate64 d64.zip Song.mp3 Song.cdg", zel::kZipDeflate64},
      {"deflate.zip", "7z a -tzip -mm=Deflate deflate.zip Song.mp3 Song.cdg", zel::kZipDeflated},
      {"copy.zip", "7z a -tzip -mm=Copy copy.zip Song.mp3 Song.cdg", zel::kZipStored},
      {"infozip.zip", "zip -q -9 infozip.zip Song.cdg Song.mp3", zel::kZipDeflated},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.zip);
    ASSERT_EQ(zeltest::run(sh(m.command)), 0);
    std::string out = dir.file(std::string("x_") + m.zip);
    ASSERT_EQ(zeltest::run(sh(std::string("7z x -y -o") + out + " " + m.zip)), 0);
    std::vector<uint8_t> mp3By7z = readAll(out + "/Song.mp3"), cdgBy7z = readAll(out + "/Song.cdg");
    ASSERT_EQ(mp3By7z, mp3);

    zel::ZipSongPair pair;
    ASSERT_TRUE(findPair(path(m.zip), &pair));
    EXPECT_EQ(pair.mp3Name, u"Song.mp3");
    EXPECT_EQ(pair.cdgName, u"Song.cdg");
    EXPECT_TRUE(pair.mp3Data == mp3By7z);
    EXPECT_TRUE(pair.cdgData == cdgBy7z);
    EXPECT_EQ(pair.cdgSize, cdg.size());
    EXPECT_EQ(zelCheckZip(path(m.zip).c_str()), 0);

    std::vector<uint8_t> member;
    EXPECT_EQ(zel::extractZipMember(path(m.zip), u"Song.cdg", &member), zel::ZipError::None);
    EXPECT_TRUE(member == cdgBy7z);
    std::vector<uint8_t> bytes = readAll(dir.file(m.zip));
    zel::MemorySource src(bytes.data(), bytes.size());
    zel::ZipReader reader(src);
    ASSERT_TRUE(reader.locateDirectory(zel::ZipDirectoryRule::Exact));
    for (const auto& info : reader.members()) EXPECT_TRUE(!info.isCdg || info.method == m.method);

    // The in-place reader gives the same bytes in 4096-byte steps.
    auto entry = zel::ZipEntryReader::openFirstMp3(src);
    ASSERT_TRUE(entry);
    std::vector<uint8_t> inPlace(mp3.size());
    EXPECT_TRUE(entry->read(inPlace.data(), inPlace.size()));
    EXPECT_TRUE(inPlace == mp3);
    uint8_t more;
    EXPECT_FALSE(entry->read(&more, 1));
  }
}

TEST_F(ZipFiles, EndRecordAndDirectoryRules) {
  ZipBuilder z;
  z.add("Song.mp3", mp3, 8).add("Song.cdg", cdg, 8);
  z.comment = std::string(1000, 'c');
  writeBytes(dir.file("comment.zip"), z.build());
  z.comment = std::string(65514, 'c');  // the end record no longer lies in the last 65,535 bytes
  writeBytes(dir.file("longcomment.zip"), z.build());
  z.comment.clear();
  z.prefix = std::vector<uint8_t>(5000, 'x');  // a self-extractor's program in front
  writeBytes(dir.file("sfx.zip"), z.build());

  zel::ZipSongPair pair;
  EXPECT_TRUE(findPair(path("comment.zip"), &pair));
  EXPECT_FALSE(findPair(path("longcomment.zip"), &pair));
  EXPECT_EQ(zelCheckZip(path("longcomment.zip").c_str()), 1);
  EXPECT_FALSE(findPair(path("sfx.zip"), &pair)) << "the loader wants the directory where it says";
  // ...but the tags' in-place reader allows for the shift.
  TagRecord rec;
  EXPECT_EQ(zel::readSongTags(path("sfx.zip"), &rec, false), 3u);
  std::vector<uint8_t> sfx = readAll(dir.file("sfx.zip"));
  zel::MemorySource src(sfx.data(), sfx.size());
  zel::ZipReader shifted(src);
  ASSERT_TRUE(shifted.locateDirectory(zel::ZipDirectoryRule::Shifted));
  EXPECT_EQ(shifted.shift(), 5000);
  auto members = shifted.members();
  ASSERT_EQ(members.size(), 2u);
  std::vector<uint8_t> out;
  EXPECT_EQ(shifted.extract(members[1], &out), zel::ZipError::None);
  EXPECT_TRUE(out == cdg);
}

TEST_F(ZipFiles, TheFirstMp3AndCdgInDirectoryOrderAnywhereInTheArchive) {
  std::vector<uint8_t> other = readAll(fixture("vbr_xing.mp3"));
  ZipBuilder a;
  a.add("readme.txt", bytes("hello")).add("Song.mp3.txt", bytes("not audio"));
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
  EXPECT_TRUE(pair.mp3Data.empty() && pair.mp3Name.empty() && pair.fd == -1);
  EXPECT_EQ(zelCheckZip(path("b.zip").c_str()), 1);
  EXPECT_EQ(zel::readSongTags(path("b.zip"), nullptr, false), 3u) << "tags need no CD+G";

  // The caller may take names and sizes without the data.
  ASSERT_TRUE(zel::zipFindSongPair(path("a.zip"), &pair, false, true));
  EXPECT_TRUE(pair.mp3Data.empty());
  EXPECT_EQ(pair.mp3Size, mp3.size());
  EXPECT_TRUE(pair.cdgData == cdg);
  zel::closeSharedFile(path("a.zip"), &pair.fd);

  std::u16string longPath(260, u'a');
  EXPECT_EQ(zelCheckZip(longPath.c_str()), -1);
  EXPECT_EQ(zelCheckZip(path("missing.zip").c_str()), 1);
}

TEST_F(ZipFiles, MemberNamesAreDecodedByTheirFlag) {
  ZipBuilder z;
  z.add("Caf\xc3\xa9 \xe2\x99\xab.mp3", mp3).add("Caf\xe9.cdg", cdg);
  z.members[0].flags = zel::kZipFlagUtf8;
  writeBytes(dir.file("names.zip"), z.build());
  zel::ZipSongPair pair;
  ASSERT_TRUE(findPair(path("names.zip"), &pair));
  EXPECT_EQ(pair.mp3Name, u"Caf\u00e9 \u266b.mp3");
  EXPECT_EQ(pair.cdgName, u"Caf\u00e9.cdg") << "without the flag: Windows-1252";
}

// Every refusal gives the reader's failure result, leaves nothing open and allocates nothing
// like the sizes a lying directory declares.
TEST_F(ZipFiles, BrokenAndHostileArchivesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(ZipBuilder&)> change;
    std::function<void(std::vector<uint8_t>&, ZipBuilder&)> patch;
    zel::ZipError error;  // of the CD+G member (the second)
  };
  Case cases[] = {
      {"stored with differing sizes", [](ZipBuilder& z) { z.members[1].uncompressedSize = 10; }, nullptr, zel::ZipError::Corrupt},
      {"unknown method 12", [](ZipBuilder& z) { z.members[1].method = 12; }, nullptr, zel::ZipError::Method},
      {"encrypted", [](ZipBuilder& z) { z.members[1].flags = zel::kZipFlagEncrypted; }, nullptr, zel::ZipError::Encrypted},
      {"larger than the cap", [](ZipBuilder& z) {
         z.members[1].method = 8;
         z.members[1].uncompressedSize = 0xFFFFFFF0;
       }, nullptr, zel::ZipError::TooLarge},
      {"more than its compressed bytes can hold", [](ZipBuilder& z) {
         z.members[1].method = 8;
         z.members[1].uncompressedSize = 300u << 20;
       }, nullptr, zel::ZipError::TooLarge},
      {"declared larger than it decodes", [](ZipBuilder& z) {
         z.members[1].method = 8;
         z.members[1].uncompressedSize = int64_t(z.members[1].data.size()) + 1;
       }, nullptr, zel::ZipError::Corrupt},
      {"compressed size past the end", [](ZipBuilder& z) {
         z.members[1].method = 8;
         z.members[1].compressedSize = 50u << 20;
       }, nullptr, zel::ZipError::Unreadable},
      {"bad CRC", [](ZipBuilder& z) { z.members[1].crc = 1234; }, nullptr, zel::ZipError::BadCrc},
      {"corrupt deflate data", [](ZipBuilder& z) { z.members[1].method = 8; },
       [](std::vector<uint8_t>& b, ZipBuilder& z) {
         size_t data = z.localHeaderAt(1) + 30 + z.members[1].name.size();
         for (size_t i = data; i < data + 200; ++i) b[i] ^= 0x5A;
       }, zel::ZipError::Corrupt},
      {"local header missing", nullptr,
       [](std::vector<uint8_t>& b, ZipBuilder& z) { b[z.localHeaderAt(1)] = 'X'; }, zel::ZipError::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipBuilder z;
    z.add("Song.mp3", mp3, 8).add("Song.cdg", cdg);
    if (c.change) c.change(z);
    std::vector<uint8_t> bytes = z.build();
    if (c.patch) c.patch(bytes, z);
    writeBytes(dir.file("bad.zip"), bytes);
    zel::ZipSongPair pair;
    EXPECT_FALSE(findPair(path("bad.zip"), &pair));
    EXPECT_TRUE(pair.mp3Data.empty() && pair.cdgData.empty() && pair.cdgName.empty());
    std::vector<uint8_t> out;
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
  // A zip64 end record between the directory and the end record: not read.
  std::vector<uint8_t> z64 = full;
  size_t end = z64.size() - 22;
  std::vector<uint8_t> record(56, 0);
  set32(record, 0, 0x06064b50);
  z64.insert(z64.begin() + ptrdiff_t(end), record.begin(), record.end());
  writeBytes(dir.file("z64.zip"), z64);
  EXPECT_FALSE(findPair(path("z64.zip"), &pair));
}

TEST_F(ZipFiles, InPlaceReaderAcceptsAnUnknownMethodAndFailsOnReading) {
  ZipBuilder z;
  z.add("Song.mp3", mp3).add("Song.cdg", cdg);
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
  EXPECT_EQ(zel::readSongTags(path("m12.zip"), nullptr, false), 0u);
  EXPECT_EQ(zel::lowerCaseExtension("a.b/Song.MP3"), ".mp3");
  EXPECT_EQ(zel::lowerCaseExtension("Song.mp3.txt"), ".txt");
  EXPECT_EQ(zel::lowerCaseExtension("noext"), "");
}

// A deflated member may begin with more than one 4096-byte piece of input that yields no output
// (empty blocks); the in-place reader feeds on until bytes come.
TEST_F(ZipFiles, InPlaceDeflateReadsPastInputThatGivesNoOutput) {
  std::vector<uint8_t> packed;
  for (int i = 0; i < 1000; ++i) packed.insert(packed.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  std::vector<uint8_t> rest = rawDeflate(mp3);
  packed.insert(packed.end(), rest.begin(), rest.end());
  ZipBuilder z;
  z.add("Song.mp3", packed).add("Song.cdg", cdg);
  z.members[0].method = 8;
  z.members[0].packed = true;
  z.members[0].uncompressedSize = int64_t(mp3.size());
  z.members[0].crc = int64_t(::crc32(0, mp3.data(), uInt(mp3.size())));
  writeBytes(dir.file("empty-blocks.zip"), z.build());
  EXPECT_EQ(zel::readSongTags(path("empty-blocks.zip"), nullptr, false), 3u);
  std::vector<uint8_t> out;
  EXPECT_EQ(zel::extractZipMember(path("empty-blocks.zip"), u"Song.mp3", &out), zel::ZipError::None);
  EXPECT_TRUE(out == mp3);
}
