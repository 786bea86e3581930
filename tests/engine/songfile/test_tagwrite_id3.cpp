// The ID3 writer: the frames it writes byte for byte, the conversion of kept 2.2 and 2.4 frames
// to 2.3, the rebuilt first tag block, the ID3v1 tail and the count of stacked blocks.
#include <gtest/gtest.h>

#include "engine/songfile/id3convert.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/tagwriter.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

std::vector<uint8_t> v(const std::string& s) { return bytes(s); }
std::string b(const std::vector<uint8_t>& x) { return str(x); }
// The length is given because a plain literal would end at its first zero. z2 ends a UTF-16 text,
// z1 a Latin-1 one.
const std::string z2("\0\0", 2);
const std::string z1("\0", 1);

// Cleared first, so that a test sets just the fields it is about and the rest count as empty.
TagRecord record() {
  TagRecord r;
  zel::clearTagRecord(&r);
  return r;
}

struct Walked {
  int version = 0;
  std::vector<zel::Id3Frame> frames;
};
// Reads written tags back as a list of frames, so tests can check their order and contents without
// counting offsets.
Walked walk(const std::vector<uint8_t>& tag) {
  Walked w;
  w.version = zel::readId3Frames(tag.data(), tag.size(), &w.frames);
  return w;
}
// Gives the first frame with that id, as a pointer into w. With a temporary Walked it is good only
// until the end of the full expression, which is why the tests below use the data at once.
const zel::Id3Frame* find(const Walked& w, const std::string& id) {
  for (const auto& f : w.frames)
    if (f.id == id) return &f;
  return nullptr;
}

}  // namespace

TEST(TagWriteId3, FramesAreWrittenAsVersion23WithByteOrderMarks) {
  std::vector<uint8_t> out;
  zel::appendTextFrame(out, "TIT2", "Hi");
  // The size 9 leaves out the 10-byte frame header: 1 for the encoding, 2 for the byte order mark,
  // 4 for "Hi" and 2 for the end.
  EXPECT_EQ(b(out), std::string("TIT2\0\0\0\x09\0\0\x01", 11) + utf16le(u"Hi") + z2);
  out.clear();
  zel::appendTxxxFrame(out, "ZEL_Display_Title", "Shown");
  EXPECT_EQ(b(out), std::string("TXXX\0\0\0\x35\0\0\x01", 11) + utf16le(u"ZEL_Display_Title") + z2 +
                        utf16le(u"Shown") + z2);  // 2 (17 + 5) + 9 = 53
  out.clear();
  zel::appendCommFrame(out, "c\xC3\xA9");  // "cé"
  // The empty description still has its mark and its end: 1 + 3 + 2 + 2 + 6 + 2 = 16, or 0x10.
  EXPECT_EQ(b(out), std::string("COMM\0\0\0\x10\0\0\x01", 11) + "eng" + utf16le(u"") + z2 + utf16le(u"c\u00E9") + z2);
  out.clear();
  zel::appendApicFrame(out, "image/jpeg", v("\xFF\xD8pic"));
  // The encoding is 0, so the empty description ends with one zero byte. The 03 before it marks
  // the front cover. 1 + 10 + 1 + 1 + 1 + 5 = 19, or 0x13.
  EXPECT_EQ(b(out), std::string("APIC\0\0\0\x13\0\0\0", 11) + "image/jpeg" + z1 + "\x03" + z1 + "\xFF\xD8pic");
  // Empty texts write nothing.
  out.clear();
  zel::appendTextFrame(out, "TALB", "");
  // A user text needs both parts: this call lacks the description and the next one the value.
  zel::appendTxxxFrame(out, "", "value");
  zel::appendTxxxFrame(out, "desc", "");
  zel::appendCommFrame(out, "");
  zel::appendApicFrame(out, "image/jpeg", {});
  EXPECT_TRUE(out.empty());
}

// Every kept frame leaves in the form a version 2.3 reader expects, or not at all.
TEST(TagWriteId3, KeptFramesAreConvertedToVersion23) {
  // Status and format are the two flag bytes of a frame. Most rows leave both at zero.
  auto frame = [](const std::string& id, const std::string& data, uint8_t status = 0, uint8_t format = 0) {
    zel::Id3Frame f;
    f.id = id;
    f.status = status;
    f.format = format;
    f.data = v(data);
    return f;
  };
  // UTF-16 with a mark but without an end. A 2.3 frame must keep exactly these bytes, so an added
  // terminator would show that it had been rewritten needlessly.
  const std::string kept = "\x01" + utf16le(u"x");
  struct Case {
    const char* what;
    // The version the frame came from, which decides how its id, flags and encoding are read. The
    // 2.4 status bits sit one place lower than those of 2.3, so 0x30 becomes 0x60, and the
    // grouping bit 0x40 becomes 0x20.
    int version;
    zel::Id3Frame in;
    // When set, frameToV23 must return nothing, and out is left empty and not compared.
    bool dropped;
    zel::Id3Frame out;
  } cases[] = {
      // 2.2: three-letter ids map to their 2.3 ids; what has no 2.3 id goes.
      {"2.2 text id", 2, frame("TT1", "\0Group"), false, frame("TIT1", "\0Group")},
      {"2.2 recording code", 2, frame("TRC", "\0US1"), false, frame("TSRC", "\0US1")},
      {"2.2 lyrics", 2, frame("ULT", "\0engd\0words"), false, frame("USLT", "\0engd\0words")},
      {"2.2 JPG picture", 2, frame("PIC", std::string("\0JPG\x03\0", 6) + "jp"), false,
       frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + "jp")},
      {"2.2 PNG picture", 2, frame("PIC", std::string("\0PNG\x00\0", 6) + "pn"), false,
       frame("APIC", std::string("\0image/png\0\x00\0", 13) + "pn")},
      {"2.2 linked picture", 2, frame("PIC", std::string("\0-->\x03\0", 6) + "url"), true, {}},
      {"2.2 encrypted meta frame", 2, frame("CRM", "owner"), true, {}},
      {"2.2 link to 2.2 ids", 2, frame("LNK", "TT2url"), true, {}},
      {"2.2 unknown id", 2, frame("XYZ", "?"), true, {}},
      // 2.4: sizes and flags change form, encodings 2.3 lacks become UTF-16 with a mark.
      {"2.4 UTF-8 text", 4, frame("TSRC", "\x03US-\xC3\xA9"), false, frame("TSRC", "\x01" + utf16le(u"US-\u00E9") + z2)},
      {"2.4 UTF-16BE text", 4, frame("TCOM", "\x02" + utf16be(u"Bo")), false, frame("TCOM", "\x01" + utf16le(u"Bo") + z2)},
      {"2.4 several values", 4, frame("TPE2", std::string("\0A\0B", 4)), false, frame("TPE2", "\x01" + utf16le(u"A/B") + z2)},
      {"2.4 Latin-1 text stays", 4, frame("TPE2", std::string("\0Solo", 5)), false, frame("TPE2", std::string("\0Solo", 5))},
      {"2.4 original date", 4, frame("TDOR", "\x03" "2001-02-03"), false, frame("TORY", "\x01" + utf16le(u"2001") + z2)},
      {"2.4 credits", 4, frame("TIPL", std::string("\x03mix\0Ann", 8)), false,
       frame("IPLS", "\x01" + utf16le(u"mix") + z2 + utf16le(u"Ann") + z2)},
      {"2.4 user text, several values", 4, frame("TXXX", std::string("\x03k\0a\0b", 6)), false,
       frame("TXXX", "\x01" + utf16le(u"k") + z2 + utf16le(u"a/b") + z2)},
      {"2.4 UTF-8 comment", 4, frame("COMM", std::string("\x03" "engd\0text", 10)), false,
       frame("COMM", "\x01" "eng" + utf16le(u"d") + z2 + utf16le(u"text") + z2)},
      {"2.4 UTF-8 picture description", 4, frame("APIC", std::string("\x03image/png\0\x03" "d\0PNG", 17)), false,
       frame("APIC", std::string("\x01image/png\0\x03", 12) + utf16le(u"d") + z2 + "PNG")},
      {"2.4 UTF-8 link description", 4, frame("WXXX", std::string("\x03" "d\0http://x", 11)), false,
       frame("WXXX", "\x01" + utf16le(u"d") + z2 + "http://x")},
      {"2.4 synced lyrics in UTF-8", 4, frame("SYLT", "\x03" "eng\x02\x01"), true, {}},
      {"2.4 synced lyrics in Latin-1", 4, frame("SYLT", std::string("\0eng\x02\x01", 6)), false,
       frame("SYLT", std::string("\0eng\x02\x01", 6))},
      {"2.4 binary frame", 4, frame("PRIV", std::string("own\0\x01\x02", 6)), false, frame("PRIV", std::string("own\0\x01\x02", 6))},
      {"2.4 status flags", 4, frame("PRIV", "p", 0x30), false, frame("PRIV", "p", 0x60)},
      {"2.4 discard when the tag changes", 4, frame("PRIV", "p", 0x40), true, {}},
      {"2.4 compressed", 4, frame("PRIV", "p", 0, 0x09), true, {}},
      {"2.4 encrypted", 4, frame("PRIV", "p", 0, 0x04), true, {}},
      {"2.4 grouped", 4, frame("PRIV", "\x07p", 0, 0x40), false, frame("PRIV", "\x07p", 0, 0x20)},
      {"2.4 unsynchronised with data length", 4, frame("PRIV", std::string("\0\0\0\x02\xFF\0\xE0", 7), 0, 0x03), false,
       frame("PRIV", "\xFF\xE0")},
      {"2.4 seek point", 4, frame("SEEK", "\0\0\0\x10"), true, {}},
      {"2.4 audio index", 4, frame("ASPI", "idx"), true, {}},
      {"2.4 signature", 4, frame("SIGN", "\x01sig"), true, {}},
      {"2.4 bad id", 4, frame("ti t", "x"), true, {}},
      // 2.3: kept as they are unless marked to go or holding an encoding 2.3 lacks.
      {"2.3 as it is", 3, frame("TSRC", kept), false, frame("TSRC", kept)},
      {"2.3 UTF-8 text", 3, frame("TPE2", "\x03" "B"), false, frame("TPE2", "\x01" + utf16le(u"B") + z2)},
      {"2.3 discard when the tag changes", 3, frame("PRIV", "p", 0x80), true, {}},
      {"2.3 compressed stays", 3, frame("PRIV", "\0\0\0\x09zz", 0x40, 0x80), false, frame("PRIV", "\0\0\0\x09zz", 0x40, 0x80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the unsynchronised 2.4 row the data is a four-byte length, 00 00 00 02, and then FF 00
    // E0. The length goes, the 00 put in after FF goes, and FF E0 is left with both format bits
    // cleared.
    std::optional<zel::Id3Frame> got = zel::frameToV23(c.version, c.in);
    ASSERT_EQ(!got, c.dropped);
    if (!got) continue;
    // Flags are compared as well as data: a bit left in its 2.4 place would mean something else to
    // a 2.3 reader.
    EXPECT_EQ(got->id, c.out.id);
    EXPECT_EQ(got->status, c.out.status);
    EXPECT_EQ(got->format, c.out.format);
    EXPECT_EQ(b(got->data), b(c.out.data));
  }
}

TEST(TagWriteId3, TheFirstBlockIsRebuiltFromTheRecordKeepingOtherFrames) {
  // A 2.4 tag, unsynchronised and with an extended header, holding frames the record replaces
  // and frames it keeps.
  Id3Builder old;
  old.version = 4;
  // TSRC has no field in the record and must survive; the other three are rewritten from it.
  old.text("TIT2", 3, "Old title").text("TSRC", 3, "USX").text("TRCK", 0, "4/9").text("TDRC", 0, "1999");
  old.text("COMM", 0, std::string("engd\0old", 8)).text("TXXX", 0, std::string("ZEL_Display_Title\0old", 21));
  // Differs from the display title's description only in case. It counts as someone else's frame
  // and must be kept.
  old.text("TXXX", 0, std::string("zel_display_title\0kept", 22));
  old.frame("APIC", v(std::string("\0image/png\0\x03\0PNGDATA", 20)));
  old.frame("PRIV", v(std::string("\xFF\0\xE0", 3)));  // stored unsynchronised
  // The size of a 2.4 extended header includes its own four bytes: 4 + 1 + 1 = 6. It has to be
  // skipped, or the frames would be read from the wrong place.
  old.body.insert(old.body.begin(), {0, 0, 0, 6, 1, 0});  // extended header: size 6, no flags
  // 0x80 says the tag is unsynchronised and 0x40 that an extended header follows.
  old.flags = 0xC0;
  std::vector<uint8_t> tag = old.build();
  std::vector<uint8_t> second = Id3Builder().text("TIT2", 0, "Second block").build();
  std::vector<uint8_t> blocks = tag;
  blocks.insert(blocks.end(), second.begin(), second.end());

  TagRecord r = record();
  plat::copyToField(r.title, sizeof r.title, "New \xE2\x82\xAC");  // "New €"
  plat::copyToField(r.artist, sizeof r.artist, "Artist");
  plat::copyToField(r.genreText, sizeof r.genreText, "Pop");
  plat::copyToField(r.displayTitle, sizeof r.displayTitle, "Shown");
  r.year = 2020;
  r.track = 7;
  // The old tag says 4/9. With a total of 0 the 9 must go and not be carried over.
  r.trackTotal = 0;

  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "extra blocks dropped" : "extra blocks kept");
    zel::TagRewrite how;
    how.dropExtraTags = drop;
    // Receives the length of the new first block with its header, which is where the kept blocks
    // begin.
    uint32_t first = 0;
    std::vector<uint8_t> out = zel::RewriteId3Tag(r, blocks, how, &first);
    ASSERT_GT(first, 10u);
    // Version 3, revision 0 and no flags: the new block has neither unsynchronisation nor an
    // extended header.
    EXPECT_EQ(b(std::vector<uint8_t>(out.begin(), out.begin() + 6)), std::string("ID3\x03\0\0", 6));
    // The size in the header leaves out the header's own 10 bytes.
    EXPECT_EQ(zel::readSyncsafe32(out.data() + 6) + 10, first) << "no padding";
    EXPECT_EQ(out.size(), first + (drop ? 0 : second.size()));
    if (!drop) {
      EXPECT_EQ(b(std::vector<uint8_t>(out.begin() + first, out.end())), b(second));
    }

    Walked w = walk(std::vector<uint8_t>(out.begin(), out.begin() + first));
    EXPECT_EQ(w.version, 3);
    std::vector<std::string> ids;
    for (const auto& f : w.frames) ids.push_back(f.id);
    // Kept frames come first in their old order, then the record's own. The first TXXX is the
    // lower-case one, the second the new display title. APIC is gone because old pictures are not
    // kept by default, and COMM because the comment is empty.
    EXPECT_EQ(ids, (std::vector<std::string>{"TSRC", "TXXX", "PRIV", "TIT2", "TPE1", "TCON", "TXXX", "TYER", "TRCK"}));
    EXPECT_EQ(b(find(w, "PRIV")->data), "\xFF\xE0") << "unsynchronisation undone";
    EXPECT_EQ(b(find(w, "TSRC")->data), "\x01" + utf16le(u"USX") + z2);

    TagRecord back;
    zel::ParseId3Tag(&back, out.data(), first, true);
    EXPECT_EQ(field(back.title, 80), "New \xE2\x82\xAC");
    EXPECT_EQ(field(back.artist, 80), "Artist");
    EXPECT_EQ(field(back.genreText, 40), "Pop");
    // Only the text "Pop" was set; 13 is its number in the ID3v1 genre list, found again on
    // reading.
    EXPECT_EQ(back.genreNumber, 13);
    // With both TXXX frames in the tag, the one in lower case must not be taken for the display
    // title.
    EXPECT_EQ(field(back.displayTitle, 80), "Shown");
    EXPECT_EQ(back.year, 2020);
    EXPECT_EQ(back.track, 7);
    EXPECT_EQ(back.trackTotal, 0);
    EXPECT_EQ(field(back.comment, 80), "") << "a cleared comment removes COMM";
  }

  // Pictures: the old ones stay only when asked; a new one is the front cover.
  zel::TagRewrite keep;
  keep.keepOldPictures = true;
  uint32_t first = 0;
  std::vector<uint8_t> out = zel::RewriteId3Tag(r, blocks, keep, &first);
  ASSERT_NE(find(walk(out), "APIC"), nullptr);
  // Byte for byte the same, as a Latin-1 picture frame needs no change for 2.3.
  EXPECT_EQ(b(find(walk(out), "APIC")->data), std::string("\0image/png\0\x03\0PNGDATA", 20));
  zel::TagRewrite replace;
  std::vector<uint8_t> jpeg = v("\xFF\xD8new");
  replace.newPicture = jpeg;
  replace.newPictureMime = "image/jpeg";
  out = zel::RewriteId3Tag(r, blocks, replace, &first);
  Walked w = walk(out);
  int pictures = 0;
  // Counts instead of looking for one, since find would hide an old picture left behind the new
  // one.
  for (const auto& f : w.frames) pictures += f.id == "APIC";
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(b(find(w, "APIC")->data), std::string("\0image/jpeg\0\x03\0\xFF\xD8new", 19));
}

TEST(TagWriteId3, TrackTextAndBlocksTheRecordCannotRebuild) {
  TagRecord r = record();
  r.track = 3;
  r.trackTotal = 12;
  uint32_t first = 0;
  // No old blocks at all: the result is just the new tag, so its length equals first.
  std::vector<uint8_t> out = zel::RewriteId3Tag(r, {}, {}, &first);
  // With a total the text is "3/12"; without one it is the number alone.
  EXPECT_EQ(b(find(walk(out), "TRCK")->data), "\x01" + utf16le(u"3/12") + z2);
  EXPECT_EQ(out.size(), first);

  // A first block that is no usable ID3v2 tag (a major version 5) is carried over whole behind
  // the new one, and the blocks behind it go only when asked.
  std::vector<uint8_t> odd = Id3Builder().text("TIT2", 0, "odd").build();
  // Byte 3 of the header is the major version. The rest of the block stays well formed, so its end
  // can still be found.
  odd[3] = 5;
  std::vector<uint8_t> next = Id3Builder().text("TIT2", 0, "next").build();
  std::vector<uint8_t> old = odd;
  old.insert(old.end(), next.begin(), next.end());
  out = zel::RewriteId3Tag(r, old, {}, &first);
  EXPECT_EQ(b(std::vector<uint8_t>(out.begin() + first, out.end())), b(old));
  zel::TagRewrite drop;
  drop.dropExtraTags = true;
  out = zel::RewriteId3Tag(r, old, drop, &first);
  // The unreadable block stays even when extra blocks are dropped, because its frames could not be
  // carried into the new tag; only the one behind it goes.
  EXPECT_EQ(b(std::vector<uint8_t>(out.begin() + first, out.end())), b(odd));
}

TEST(TagWriteId3, TheVersion1TailHoldsWindows1252CutAtWholeCharacters) {
  TagRecord r = record();
  // é and € exist in Windows-1252 as E9 and 80; 日 does not and becomes a question mark.
  plat::copyToField(r.title, sizeof r.title, "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5");  // "Café € 日"
  // 31 characters but 33 bytes in UTF-8. The field takes 30 after conversion: the 29 letters and
  // one é. Cutting the UTF-8 text at 30 bytes would split that é.
  plat::copyToField(r.artist, sizeof r.artist, std::string(29, 'a') + "\xC3\xA9\xC3\xA9");
  // Version 1 has 30 bytes for the comment, but the last two hold a zero and the track number, so
  // 28 of the 40 characters fit.
  plat::copyToField(r.comment, sizeof r.comment, std::string(40, 'c'));
  // Four characters are all the year gets, so 12345 is cut to 1234.
  r.year = 12345;
  // The track has one byte: 260 - 256 = 4.
  r.track = 260;
  // No genre is written as 255.
  r.genreNumber = -1;
  std::array<uint8_t, 128> t = zel::buildId3v1Tail(r);
  std::string s(t.begin(), t.end());
  EXPECT_EQ(s.substr(0, 3), "TAG");
  EXPECT_EQ(s.substr(3, 30), std::string("Caf\xE9 \x80 ?", 8) + std::string(22, '\0'));
  EXPECT_EQ(s.substr(33, 30), std::string(29, 'a') + "\xE9");
  EXPECT_EQ(s.substr(93, 4), "1234");
  EXPECT_EQ(s.substr(97, 28), std::string(28, 'c'));
  // The zero here tells a reader that the next byte is a track number and not part of the comment.
  EXPECT_EQ(t[125], 0);
  EXPECT_EQ(t[126], 4);
  EXPECT_EQ(t[127], 255);

  TagRecord back;
  zel::clearTagRecord(&back);
  zel::unpackId3v1(&back, t.data());
  // Read back, é and € return in UTF-8, but the character that became a question mark is lost.
  EXPECT_EQ(field(back.title, 80), "Caf\xC3\xA9 \xE2\x82\xAC ?");
  EXPECT_EQ(field(back.artist, 80), std::string(29, 'a') + "\xC3\xA9");
}

TEST(TagWriteId3, StackedBlocksBehindTheFirstAreCounted) {
  std::vector<uint8_t> a = Id3Builder().text("TIT2", 0, "one").build();
  std::vector<uint8_t> b2 = Id3Builder().text("TIT2", 0, "second block").build();
  std::vector<uint8_t> c = Id3Builder().build();  // an empty 10-byte block counts too
  std::vector<uint8_t> all = a;
  all.insert(all.end(), b2.begin(), b2.end());
  all.insert(all.end(), c.begin(), c.end());
  uint32_t bytesOut = 0;
  // Counting starts behind the first block, at a.size(), so a itself is not among the two.
  EXPECT_EQ(zel::countExtraTagBlocks(all, uint32_t(a.size()), &bytesOut), 2);
  EXPECT_EQ(bytesOut, b2.size() + c.size());
  // bytesOut still holds the earlier total, so the 0 checked next shows that it is set even when
  // nothing is found.
  EXPECT_EQ(zel::countExtraTagBlocks(a, uint32_t(a.size()), &bytesOut), 0);
  EXPECT_EQ(bytesOut, 0u);
}
