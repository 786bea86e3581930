// The zip writer: new archives from the numbered writers that other archivers read, one member
// rewritten in archives made by other programs (data descriptors, Deflate64, extra fields, a
// self-extractor's stub, an archive comment) with everything else kept, and archives that cannot
// be read whole left alone.
#include <gtest/gtest.h>

#include "engine/songfile/zipreader.h"
#include "engine/songfile/zipwriter.h"
#include "platform/core/fileio.h"
#include "tests/engine/songfile/tagwrite_support.h"

using namespace songtest;

namespace {

// Gives 5 March 2024, 13:45:58. tm_year counts from 1900 and tm_mon from 0, so 2 is March. The
// second is even because DOS times go in steps of two, and an odd one would not come back the
// same.
bool fixedClock(std::tm* t) {
  *t = std::tm{};
  t->tm_year = 2024 - 1900;
  t->tm_mon = 2;
  t->tm_mday = 5;
  t->tm_hour = 13;
  t->tm_min = 45;
  t->tm_sec = 58;
  return true;
}

// Makes the same bytes for the same length on every run, so results can be compared with a second
// call. Byte 40 is 280 ^ 1 = 281, of which the low eight bits, 25, are kept.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = uint8_t((i * 7) ^ (i >> 5));
  return d;
}

}  // namespace

TEST(TagWriteZip, NumberedWritersMakeArchivesOtherProgramsRead) {
  zeltest::TempDir dir;
  // The replacement clock stays in force until it is set back to nullptr below, after the last
  // entry has been added.
  zel::setZipClockForTesting(fixedClock);
  std::string path = dir.file("upload.zip");
  std::vector<uint8_t> big = pattern(100000);
  int32_t wr = zel::zipWriterCreate(w(path));
  ASSERT_GT(wr, 0);
  EXPECT_EQ(zel::zipWriterAddEntry(wr, u"plain.txt", 0, reinterpret_cast<const uint8_t*>("stored"), 6), 1);
  EXPECT_EQ(zel::zipWriterAddEntry(wr, u"F\u00FCr/c\u00F6d\u00E9.bin", 8, big.data(), uint32_t(big.size())), 1);
  EXPECT_EQ(zel::zipWriterAddEntry(wr, u"empty", 8, nullptr, 0), 1);
  // A refused entry does not spoil the writer: the archive is still finished and lists only the
  // three accepted members.
  EXPECT_EQ(zel::zipWriterAddEntry(wr, u"shrunk", 12, big.data(), 10), 0) << "only stored and deflated";
  EXPECT_FALSE(plat::fileExists(path)) << "the archive appears only once finished";
  EXPECT_EQ(zel::zipWriterFinish(wr), 1);
  // Finishing gives up the number, so a second finish and a late entry are both refused.
  EXPECT_EQ(zel::zipWriterFinish(wr), 0);
  EXPECT_EQ(zel::zipWriterAddEntry(wr, u"late", 0, big.data(), 1), 0);
  zel::setZipClockForTesting(nullptr);

  EXPECT_EQ(zeltest::run("unzip -tq " + quote(path) + " >/dev/null"), 0);
  EXPECT_EQ(zeltest::run("7z t " + quote(path) + " >/dev/null"), 0);
  std::string listing;
  // Bit 0x800 marks a name as UTF-8 and prints as 2048; the number after it is the compression
  // method, 0 for stored and 8 for deflated.
  ASSERT_TRUE(mutagen("import zipfile\n"
                      "for i in zipfile.ZipFile('" + path + "').infolist():\n"
                      "  print(i.filename, i.flag_bits & 0x800, i.compress_type, '%d-%d-%d %d:%d:%d' % i.date_time)\n",
                      &listing));
  // The literal is split before "dé" because d is a hex digit and would otherwise be read as part
  // of the \xB6 escape.
  EXPECT_EQ(listing,
            "plain.txt 2048 0 2024-3-5 13:45:58\n"
            "F\xC3\xBCr/c\xC3\xB6" "d\xC3\xA9.bin 2048 8 2024-3-5 13:45:58\n"
            "empty 2048 8 2024-3-5 13:45:58\n");
  std::vector<uint8_t> back;
  EXPECT_EQ(zel::extractZipMember(w(path), u"F\u00FCr/c\u00F6d\u00E9.bin", &back), zel::ZipError::None);
  EXPECT_EQ(back, big);
  std::tm t;
  fixedClock(&t);
  zel::DosDateTime d = zel::dosDateTime(t);
  // Hours start at bit 11, minutes at bit 5, and seconds are halved: 26624 + 1440 + 29 = 28093.
  EXPECT_EQ(d.time, 13 * 2048 + 45 * 32 + 29);
  // Years count from 1980 and start at bit 9, months at bit 5: 22528 + 96 + 5 = 22629.
  EXPECT_EQ(d.date, (2024 - 1980) * 512 + 3 * 32 + 5);

  // 63 writers at once; each finished one is free again.
  std::vector<int32_t> all;
  for (int i = 0; i < 63; ++i) {
    int32_t n = zel::zipWriterCreate(w(dir.file("w" + std::to_string(i) + ".zip")));
    ASSERT_GT(n, 0);
    all.push_back(n);
  }
  EXPECT_EQ(zel::zipWriterCreate(w(dir.file("one-too-many.zip"))), 0);
  for (int32_t n : all) EXPECT_EQ(zel::zipWriterFinish(n), 1);
  EXPECT_GT(zel::zipWriterCreate(w(dir.file("again.zip"))), 0);
  EXPECT_EQ(zel::zipWriterCreate(u"relative.zip"), 0);
}

TEST(TagWriteZip, RewritingOneMemberKeepsEveryOtherAsItWas) {
  zeltest::TempDir dir;
  writeBytes(dir.file("song.mp3"), pattern(3000));
  writeBytes(dir.file("descriptor.bin"), pattern(5000));
  writeBytes(dir.file("deflate64.bin"), pattern(70000));
  writeBytes(dir.file("plain.txt"), bytes("kept as it is\n"));
  // Putting this in front of base.zip moves every member by its length; zip -A then corrects the
  // offsets in the directory to match.
  writeBytes(dir.file("stub"), bytes("#!/bin/sh\necho self-extractor\nexit 0\n"));
  std::string arc = dir.file("song.zip");
  // Each step rewrites what came before, so the member with a data descriptor comes last.
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip -mm=Deflate64 base.zip deflate64.bin >/dev/null"
                         " && zip -q base.zip plain.txt song.mp3"
                         " && echo 'comment of the archive' | zip -q -z base.zip"
                         " && cat stub base.zip > song.zip && rm base.zip && zip -q -A song.zip"
                         " && zip -q -fd song.zip descriptor.bin"),
            0);
  auto before = tagtest::zipRecords(arc);
  ASSERT_EQ(before.size(), 6u);
  ASSERT_EQ(before["(prefix)"].first.substr(0, 9), "#!/bin/sh");
  std::vector<zel::ZipMemberInfo> members;
  {
    // The reader works on this buffer, so the member list is copied out before both go at the end
    // of the block.
    std::vector<uint8_t> all = readAll(arc);
    zel::MemorySource src(all.data(), all.size());
    zel::ZipReader r(src);
    ASSERT_TRUE(r.locateDirectory());
    members = r.members();
  }
  ASSERT_EQ(members.size(), 4u);
  // The directory lists members in the order they were added: the Deflate64 one first, the one
  // with the descriptor last.
  EXPECT_EQ(members[0].method, zel::kZipDeflate64);
  EXPECT_TRUE(members[3].flags & 0x0008) << "the last member carries a data descriptor";

  std::vector<uint8_t> fresh = pattern(4321);
  auto pick = [](const zel::ZipMemberInfo& m) { return m.rawName == "song.mp3"; };
  // The second round rewrites the result of the first, so an archive this code wrote must itself
  // be fit for rewriting.
  for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
    SCOPED_TRACE(method);
    // The first byte becomes 0 or 8, so data left over from the first round cannot pass for that
    // of the second.
    fresh[0] = uint8_t(method);
    ASSERT_TRUE(zel::rewriteZipMember(w(arc), pick, fresh, method));
    EXPECT_EQ(zeltest::run("unzip -tq " + quote(arc) + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(zeltest::run("7z t " + quote(arc) + " >/dev/null"), 0);
    auto after = tagtest::zipRecords(arc);
    ASSERT_EQ(after.size(), 6u);
    for (const auto& [name, rec] : before) {
      SCOPED_TRACE(name);
      if (name == "song.mp3") continue;
      // Compared with the records from before the first round, so small changes cannot add up
      // unseen.
      EXPECT_EQ(after[name], rec);
    }
    std::vector<uint8_t> back;
    ASSERT_EQ(zel::extractZipMember(w(arc), u"song.mp3", &back), zel::ZipError::None);
    EXPECT_EQ(back, fresh);
  }
  // The six are the four inputs, the stub and song.zip; base.zip was removed while the archive was
  // made.
  EXPECT_EQ(zeltest::listFolder(dir.path()).size(), 6u) << "no temporary file left";
}

TEST(TagWriteZip, ArchivesThatCannotBeReadWholeAreLeftAlone) {
  auto base = [] {
    ZipBuilder z;
    z.add("a.mp3", pattern(500)).add("b.cdg", pattern(480), 8).add("c.txt", bytes("third"));
    return z;
  };
  // Each case builds its archive when called and names the member to rewrite. Apart from the first
  // case that member exists and is itself undamaged, so the refusal must come from a check of the
  // whole archive.
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
    const char* pick;
  } cases[] = {
      {"no member to rewrite", [&] { return base().build(); }, "missing.mp3"},
      {"a directory cut short", [&] {
         ZipBuilder z = base();
         std::vector<uint8_t> a = z.build();
         a[z.centralHeaderAt(2)] = 'X';  // the third record is no record: the end record counts three
         return a;
       }, "a.mp3"},
      {"a member whose local header is gone", [&] {
         ZipBuilder z = base();
         std::vector<uint8_t> a = z.build();
         // Overwrites the first byte of the header's signature; the directory still lists the
         // third member, but its offset no longer leads to a local header.
         a[z.localHeaderAt(2)] = 'X';
         return a;
       }, "a.mp3"},
      {"a descriptor that is not there", [&] {
         ZipBuilder z = base();
         z.members[2].flags = 0x0008;
         return z.build();
       }, "a.mp3"},
      {"data in front the directory does not account for", [&] {
         ZipBuilder z = base();
         // These four bytes move every member while the directory keeps its old offsets, unlike
         // the self-extractor above, whose offsets zip -A corrected.
         z.prefix = bytes("stub");
         return z.build();
       }, "a.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zeltest::TempDir dir;
    std::string arc = dir.file("song.zip");
    std::vector<uint8_t> bytesBefore = c.make();
    writeBytes(arc, bytesBefore);
    std::string pick = c.pick;
    // A refusal has three parts: the call returns false, the archive keeps its bytes, and no other
    // file remains in the folder.
    EXPECT_FALSE(zel::rewriteZipMember(w(arc), [&](const zel::ZipMemberInfo& m) { return m.rawName == pick; },
                                       pattern(10), 0));
    EXPECT_EQ(readAll(arc), bytesBefore);
    EXPECT_EQ(zeltest::listFolder(dir.path()), std::vector<std::string>{"song.zip"});
  }
}
