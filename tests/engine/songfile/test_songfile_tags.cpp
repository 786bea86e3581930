// The tag reader: ID3v2 frames of every kind the record holds, the text encodings and cuts,
// ID3v1 tails, tags written by mutagen in each version, archives and the zip option, and the
// display title.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/options.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/zel.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

// Fills the record with 0x55 first, so a field that ParseId3Tag neither clears nor sets shows up
// as garbage in the checks. The parser's own result is dropped; tests that need it call
// ParseId3Tag directly.
TagRecord parse(const std::vector<uint8_t>& tag, bool skipPictures = true, zel::Id3Picture* pic = nullptr) {
  TagRecord r;
  std::memset(&r, 0x55, sizeof r);
  zel::ParseId3Tag(&r, tag.data(), tag.size(), skipPictures, pic);
  return r;
}

// Each euro sign takes three bytes. An 80-byte field holds 79 beside its zero, so 26 signs fit in
// 78 bytes and a 27th would be split, which is why a title of 40 is expected to end after 26.
std::string utf8Euro(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xe2\x82\xac";
  return s;
}

}  // namespace

// Each case builds one tag, parses it into a fresh record and checks just the fields it is about,
// so one frame's result cannot hide another's.
TEST(Id3Tags, FramesFillTheirFields) {
  using Check = std::function<void(const TagRecord&)>;
  struct Case {
    const char* what;
    std::vector<uint8_t> tag;
    Check check;
  };
  // Zero bytes come from these strings because a literal turned into std::string ends at its first
  // zero, which would lose a description's terminator and the text after it.
  std::string nul(1, '\0'), nul2(2, '\0');
  auto v = [](int version) {
    Id3Builder b;
    b.version = version;
    return b;
  };
  // The last case tells the two size forms apart: one encoding byte and 200 letters make 201,
  // stored as 00 00 01 49. Read as a plain number that is 329, more than the rest of the tag
  // holds, and TPE1 would be lost. In the genre cases -1 means that the text led to no number, as
  // with 126 or with a parenthesis that is not at the start.
  std::vector<Case> cases = {
      {"UTF-16 with FF FE", v(3).text("TIT2", 1, utf16le(u"Hello")).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), "Hello"); }},
      {"UTF-16 big-endian by its mark", v(3).text("TIT2", 1, utf16be(u"Hello", true)).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), "Hello"); }},
      {"encoding 2", v(4).text("TPE1", 2, utf16be(u"\u00c5sa")).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.artist, 80), "\xc3\x85sa"); }},
      {"encoding 0 is Windows-1252", v(3).text("TALB", 0, "Caf\xe9 \x80").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.album, 80), "Caf\xc3\xa9 \xe2\x82\xac"); }},
      {"encoding 3", v(4).text("TALB", 3, "\xe2\x99\xab").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.album, 80), "\xe2\x99\xab"); }},
      {"unknown encoding gives nothing", v(3).text("TIT2", 7, "abc").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), ""); }},
      {"genre (17)", v(3).text("TCON", 0, "(17)").build(),
       [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, 17); EXPECT_EQ(field(r.genreText, 40), "Rock"); }},
      {"genre 17 as version 2.4 writes it", v(4).text("TCON", 3, "17").build(),
       [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, 17); EXPECT_EQ(field(r.genreText, 40), "Rock"); }},
      {"genre (126)", v(3).text("TCON", 0, "(126)").build(), [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, -1); }},
      {"genre (17)Rock", v(3).text("TCON", 0, "(17)Rock").build(), [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, 17); }},
      {"genre with ( not at its start", v(3).text("TCON", 0, "Rock (live)").build(),
       [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, -1); }},
      {"genre Classic Rock", v(4).text("TCON", 3, "Classic Rock").build(), [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, 1); }},
      {"genre Pop-Folk finds Pop first", v(3).text("TCON", 0, "Pop-Folk").build(),
       [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, 13); }},
      {"genre ignores case", v(3).text("TCON", 0, "hip-hop").build(), [](const TagRecord& r) { EXPECT_EQ(r.genreNumber, 7); }},
      {"track 3/12", v(3).text("TRCK", 0, "3/12").build(),
       [](const TagRecord& r) { EXPECT_EQ(r.track, 3); EXPECT_EQ(r.trackTotal, 12); }},
      {"track 7", v(3).text("TRCK", 0, "7").build(),
       [](const TagRecord& r) { EXPECT_EQ(r.track, 7); EXPECT_EQ(r.trackTotal, 0); }},
      {"TDRC 2019-05-01", v(4).text("TDRC", 3, "2019-05-01").build(), [](const TagRecord& r) { EXPECT_EQ(r.year, 2019); }},
      {"TYER", v(3).text("TYER", 0, "1999").build(), [](const TagRecord& r) { EXPECT_EQ(r.year, 1999); }},
      {"display title", v(3).text("TXXX", 0, "ZEL_Display_Title" + nul + "Shown").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.displayTitle, 80), "Shown"); }},
      {"display title in UTF-16", v(3).text("TXXX", 1, utf16le(u"ZEL_Display_Title") + nul2 + utf16le(u"Sh\u00f6wn")).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.displayTitle, 80), "Sh\xc3\xb6wn"); }},
      {"display title key is exact", v(3).text("TXXX", 0, "zel_display_title" + nul + "Shown").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.displayTitle, 80), ""); }},
      {"comment after a UTF-16 description", v(3).text("COMM", 1, "eng" + utf16le(u"desc") + nul2 + utf16le(u"Said")).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.comment, 80), "Said"); }},
      {"comment with an empty description", v(3).text("COMM", 0, "eng" + nul + "Plain").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.comment, 80), "Plain"); }},
      {"comment without a terminator", v(3).text("COMM", 0, "engdesc").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.comment, 80), ""); }},
      {"100 ASCII characters are cut to 79", v(3).text("TIT2", 0, std::string(100, 'a')).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), std::string(79, 'a')); }},
      {"40 three-byte characters are cut to 26", v(4).text("TIT2", 3, utf8Euro(40)).build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), utf8Euro(26)); }},
      {"version 2.2 ids", v(2).text("TT2", 0, "T").text("TP1", 0, "A").text("TAL", 0, "L").text("TCO", 0, "(9)")
                              .text("TYE", 0, "1984").text("TRK", 0, "2/9").text("COM", 0, "eng" + nul + "C").build(),
       [](const TagRecord& r) {
         // One letter comes from each of the four text frames, so an empty or swapped field
         // changes the joined string.
         EXPECT_EQ(field(r.title, 80) + field(r.artist, 80) + field(r.album, 80) + field(r.comment, 80), "TALC");
         EXPECT_EQ(r.genreNumber, 9);
         EXPECT_EQ(r.year, 1984);
         EXPECT_EQ(r.track, 2);
         EXPECT_EQ(r.trackTotal, 9);
       }},
      {"4-character ids are not read in 2.2", v(2).text("TIT", 0, "x").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), ""); }},
      {"2.4 sizes are syncsafe", v(4).text("TIT2", 0, std::string(200, 'b')).text("TPE1", 0, "after").build(),
       [](const TagRecord& r) { EXPECT_EQ(field(r.artist, 80), "after"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(parse(c.tag));
  }
}

TEST(Id3Tags, TheWalkStopsAtWhatDoesNotFit) {
  TagRecord empty;
  // The comparison below covers the whole record byte by byte, so the parser has to turn parse's
  // 0x55 fill into exactly what this call leaves.
  zel::clearTagRecord(&empty);
  Id3Builder padded;
  padded.padding = 100;
  // Ten zero bytes are as long as one version 3 frame header. A valid TIT2 follows them, so a walk
  // that skipped zeros instead of ending there would fill the title and fail.
  padded.body.assign(10, 0);
  padded.text("TIT2", 0, "after padding");
  TagRecord r = parse(padded.build());
  EXPECT_EQ(std::memcmp(&r, &empty, sizeof r), 0) << "a first frame of padding: an empty record";

  Id3Builder over;
  over.text("TIT2", 0, "kept").text("TPE1", 0, "lost");
  std::vector<uint8_t> tag = over.build();
  // The index is ten header bytes, 15 for the TIT2 frame (ten, the encoding byte and "kept"), and
  // four for TPE1's id. It hits the high byte of the size and makes it more than two billion.
  tag[10 + 15 + 4] = 0x7F;  // TPE1's size now runs past the tag's end
  r = parse(tag);
  EXPECT_EQ(field(r.title, 80), "kept");
  EXPECT_EQ(field(r.artist, 80), "");

  // The declared size is believed only as far as the bytes go, and never past them.
  Id3Builder big;
  big.text("TIT2", 0, "short");
  // Declares 134217728 bytes, which the 28 bits of a syncsafe size can still hold, while only 16
  // follow the header.
  r = parse(big.build(1u << 27));
  EXPECT_EQ(field(r.title, 80), "short");
  // Not a tag, or an unknown version: cleared and nothing read.
  EXPECT_FALSE(zel::ParseId3Tag(&r, reinterpret_cast<const uint8_t*>("ID3\x05\0\0\0\0\0\x05xxxxx"), 15, true));
  // -1 is the mark for no genre, since 0 is itself a number in the genre list.
  EXPECT_EQ(r.genreNumber, -1);
  EXPECT_FALSE(zel::ParseId3Tag(&r, reinterpret_cast<const uint8_t*>("ID"), 2, true));
}

// Extended headers, unsynchronisation and per-frame flags are handled, so such tags read as
// what they hold instead of as garbage.
TEST(Id3Tags, ExtendedHeaderUnsynchronisationAndFrameFlags) {
  Id3Builder v3;
  v3.flags = 0x40;
  v3.body = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};  // extended header of 6 bytes after its size
  v3.text("TIT2", 0, "ext3");
  // Taken for a frame, the extended header would begin with a zero byte like padding, and the walk
  // would end before the title.
  EXPECT_EQ(field(parse(v3.build()).title, 80), "ext3");

  Id3Builder v4;
  v4.version = 4;
  v4.flags = 0x40;
  // The same 6 means another length than above: version 3 leaves the four size bytes out and takes
  // ten in all, version 4 counts them and takes six. Mixing the rules up would start the frame
  // walk four bytes off.
  v4.body = {0, 0, 0, 6, 1, 0};  // syncsafe size including itself
  v4.text("TIT2", 0, "ext4");
  EXPECT_EQ(field(parse(v4.build()).title, 80), "ext4");

  // 2.3: the whole tag is unsynchronised. The title holds the bytes FF E0 in Windows-1252.
  Id3Builder u3;
  u3.flags = 0x80;
  u3.frame("TIT2", {0, 'a', 0xFF, 0x00, 0xE0, 'b'});  // stored as FF 00 E0
  // frame() wrote 6 here, the count of stored bytes. The id fills indexes 0 to 3 and the size 4 to
  // 7, so this is the size's low byte.
  u3.body[7] = 5;  // the frame's size counts its bytes with unsynchronisation undone
  TagRecord r = parse(u3.build());
  // FF becomes c3 bf and E0 becomes c3 a0, with the 00 between them gone. The literal is split
  // because b is a hex digit and would be read into the escape before it.
  EXPECT_EQ(field(r.title, 80), "a\xc3\xbf\xc3\xa0" "b");

  // 2.4: per frame, with a data length indicator.
  Id3Builder u4;
  u4.version = 4;
  // The size of 10 from frame() stands here, as it counts stored bytes: four for the length
  // indicator and six of content. Without the 00 after FF five are left, the number the indicator
  // gives.
  u4.frame("TIT2", {0, 0, 0, 5, 0, 'a', 0xFF, 0x00, 0xE0, 'b'}, 0x0003);
  u4.frame("TALB", {0, 'z'}, 0x0008);  // compressed: skipped
  // Comes after the skipped frame to show that its size is still stepped over and the walk goes
  // on.
  u4.text("TPE1", 0, "next");
  r = parse(u4.build());
  EXPECT_EQ(field(r.title, 80), "a\xc3\xbf\xc3\xa0" "b");
  EXPECT_EQ(field(r.album, 80), "");
  EXPECT_EQ(field(r.artist, 80), "next");
}

TEST(Id3Tags, PicturesAreKeptUnlessSkipped) {
  std::string nul(1, '\0');
  Id3Builder b;
  // The type byte is a literal of its own, because joined to "front" its hex escape would take in
  // the f.
  b.text("APIC", 0, "image/png" + nul + "\x03" + "front" + nul + "first");
  // The MIME type is plain text with one zero after it whatever the encoding byte says; only the
  // description follows the encoding, so in UTF-16 it ends with two.
  b.text("APIC", 1, "image/jpeg" + nul + "\x04" + utf16le(u"back") + std::string(2, '\0') + "\xff\xd8picture");
  zel::Id3Picture pic;
  TagRecord r = parse(b.build(), false, &pic);
  EXPECT_EQ(pic.mime, "image/jpeg");
  EXPECT_EQ(pic.pictureType, 4);
  EXPECT_EQ(str(pic.data), "\xff\xd8picture") << "the later picture replaces the earlier";
  EXPECT_EQ(r.coverBitmap, nullptr);
  // pic still holds the last picture here, so a parse told to skip pictures has to empty it, not
  // merely leave it alone.
  parse(b.build(), true, &pic);
  EXPECT_TRUE(pic.data.empty());

  Id3Builder p2;
  p2.version = 2;
  // Version 2.2 has a three-letter format without a terminator in place of the MIME type. The type
  // byte follows, then a description that is empty here.
  p2.text("PIC", 0, "JPG\x03" + nul + "jpegbytes");
  parse(p2.build(), false, &pic);
  EXPECT_EQ(pic.mime, "JPG");
  EXPECT_EQ(str(pic.data), "jpegbytes");
  Id3Builder bad;
  bad.text("APIC", 0, "image/png" + nul + "\x03" + "front" + nul + "first");
  bad.text("APIC", 0, "image/png");  // no terminator: not a picture, and it replaces nothing
  parse(bad.build(), false, &pic);
  EXPECT_EQ(str(pic.data), "first");
}

TEST(Id3Tags, Id3v1Tails) {
  // Builds a 128-byte tail: 3 + 3 * 30 + 4 + 28 + 3. A zero in the third byte from the end makes
  // the next one a track number; otherwise both belong to the comment, as in the version 1.0 case,
  // where 28 letters become 30.
  auto tail = [](const std::string& title, const std::string& year, const std::string& comment,
                 uint8_t zero, uint8_t track, uint8_t genre) {
    std::string t = "TAG";
    // resize cuts as well as fills, so a text that is too long cannot shift the fields after it.
    auto pad = [](std::string s, size_t n, char c) {
      s.resize(n, c);
      return s;
    };
    // The artist is filled up with spaces and the title and album with zeros, so both kinds of
    // filler have to be trimmed.
    t += pad(title, 30, '\0') + pad("Artist   ", 30, ' ') + pad("Album", 30, '\0') + pad(year, 4, ' ');
    t += pad(comment, 28, '\0');
    t += char(zero);
    t += char(track);
    t += char(genre);
    return bytes(t);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> tail;
    std::function<void(const TagRecord&)> check;
  } cases[] = {
      {"fields, trimmed", tail("Title", "2001", "Comment", 0, 5, 17), [](const TagRecord& r) {
         EXPECT_EQ(field(r.title, 80), "Title");
         EXPECT_EQ(field(r.artist, 80), "Artist");
         EXPECT_EQ(field(r.album, 80), "Album");
         EXPECT_EQ(field(r.comment, 80), "Comment");
         EXPECT_EQ(r.year, 2001);
         EXPECT_EQ(r.track, 5);
         EXPECT_EQ(r.genreNumber, 17);
       }},
      {"year 1700", tail("T", "1700", "", 0, 0, 0), [](const TagRecord& r) { EXPECT_EQ(r.year, 0); }},
      {"year 2060", tail("T", "2060", "", 0, 0, 0), [](const TagRecord& r) { EXPECT_EQ(r.year, 2060); }},
      {"28 spaces are an empty comment", tail("T", "", std::string(28, ' '), 0, 0, 0),
       [](const TagRecord& r) { EXPECT_EQ(field(r.comment, 80), ""); }},
      {"Windows-1252 becomes UTF-8", tail("Caf\xe9", "", "", 0, 0, 255),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), "Caf\xc3\xa9"); EXPECT_EQ(r.genreNumber, -1); }},
      {"UTF-8 stays as it is", tail("Caf\xc3\xa9", "", "", 0, 0, 126),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80), "Caf\xc3\xa9"); EXPECT_EQ(r.genreNumber, -1); }},
      {"30 Windows-1252 characters fit", tail(std::string(30, '\xe9'), "", "", 0, 0, 147),
       [](const TagRecord& r) { EXPECT_EQ(field(r.title, 80).size(), 60u); EXPECT_EQ(r.genreNumber, 147); }},
      {"version 1.0: a 30-byte comment and no track", tail("T", "", std::string(28, 'c'), 'c', 'd', 1),
       [](const TagRecord& r) { EXPECT_EQ(field(r.comment, 80), std::string(29, 'c') + "d"); EXPECT_EQ(r.track, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagRecord r;
    // Gives each field a known start, so one that unpackId3v1 leaves alone reads as cleared and
    // not as whatever was on the stack.
    zel::clearTagRecord(&r);
    zel::unpackId3v1(&r, c.tail.data());
    c.check(r);
  }
}

class TagFiles : public ::testing::Test {
 protected:
  void SetUp() override { audio = readAll(fixture("cbr64_info.mp3")); }
  // Runs after each test of this fixture, so a shared file that is still held fails the very test
  // that left it.
  void TearDown() override { EXPECT_EQ(zel::sharedFilesInUse(), 0); }
  // Puts the given bytes in front of the fixture's audio, replaces any file of that name and
  // returns its path. An empty front gives the plain audio without an added tag.
  std::string make(const std::string& name, const std::vector<uint8_t>& front) {
    std::vector<uint8_t> b = front;
    b.insert(b.end(), audio.begin(), audio.end());
    writeBytes(dir.file(name), b);
    return dir.file(name);
  }
  zeltest::TempDir dir;
  std::vector<uint8_t> audio;
};

// Tags written by mutagen, read back by our reader, give what mutagen wrote.
TEST_F(TagFiles, AgreeWithMutagenInEveryVersion) {
  struct Version {
    const char* save;
    bool v1only;
  } versions[] = {{"t.save(p, v2_version=3)", false},
                  {"t.save(p, v2_version=4)", false},
                  {"t.save(p, v1=2); delete(p, delete_v1=False, delete_v2=True)", true}};
  for (const Version& v : versions) {
    SCOPED_TRACE(v.save);
    std::string p = dir.file("m.mp3");
    // Each round starts from the bare audio, because the file name is the same and the tags of the
    // round before would still be in it.
    writeBytes(p, audio);
    std::string program =
        "from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TDRC, TRCK, COMM, delete\n"
        "p = '" + p + "'\n"
        "t = ID3()\n"
        "t.add(TIT2(encoding=3, text='Caf\\u00e9 Song'))\n"
        "t.add(TPE1(encoding=1, text='The \\u00c5rtist'))\n"
        "t.add(TALB(encoding=0, text='Album'))\n"
        "t.add(TCON(encoding=3, text='Rock'))\n"
        "t.add(TDRC(encoding=3, text='1997'))\n"
        "t.add(TRCK(encoding=3, text='4/10'))\n"
        "t.add(COMM(encoding=3, lang='eng', desc='', text='A comment'))\n" +
        std::string(v.save) + "\n";
    ASSERT_TRUE(mutagen(program));
    TagRecord r;
    // readSongTags leaves the record as given when it finds no tag; without this the checks below
    // would then read uninitialised memory.
    zel::clearTagRecord(&r);
    // Without an ID3v2 block the tail names the song, as when it is loaded.
    EXPECT_EQ(zel::readSongTags(w(p), &r, false), 3u);
    EXPECT_EQ(field(r.title, 80), "Caf\xc3\xa9 Song");
    EXPECT_EQ(field(r.artist, 80), "The \xc3\x85rtist");
    EXPECT_EQ(field(r.album, 80), "Album");
    // mutagen's ID3v1 writer takes no comment from a COMM frame with a language.
    EXPECT_EQ(field(r.comment, 80), v.v1only ? "" : "A comment");
    EXPECT_EQ(r.genreNumber, 17);
    EXPECT_EQ(r.year, 1997);
    EXPECT_EQ(r.track, 4);
    EXPECT_EQ(field(r.genreText, 40), "Rock") << "a tail's genre number by its name";
    // An ID3v1 tail keeps the track in a single byte and has no place for the total.
    if (!v.v1only) {
      EXPECT_EQ(r.trackTotal, 10);
    }
  }
  // mutagen writes no 2.2 tags; it reads them. A hand-made one reads the same for both.
  Id3Builder b;
  b.version = 2;
  b.text("TT2", 1, utf16le(u"Z\u00fcrich")).text("TP1", 0, "Art\xe9").text("TCO", 0, "(8)").text("TRK", 0, "6");
  std::string p22 = make("v22.mp3", b.build());
  std::string theirs;
  ASSERT_TRUE(mutagen("from mutagen.id3 import ID3\nt = ID3('" + p22 + "')\n"
                      "import sys\nsys.stdout.buffer.write(('%s|%s|%s|%s' % (t['TIT2'], t['TPE1'], "
                      "t['TCON'].genres[0], t['TRCK'])).encode())",
                      &theirs));
  TagRecord r;
  EXPECT_EQ(zel::readSongTags(w(p22), &r, false), 3u);
  // Both sides are joined into one UTF-8 string, so the u-umlaut from UTF-16 and the accent from
  // Windows-1252 must come out alike, and (8) must lead both readers to the same genre name.
  EXPECT_EQ(field(r.title, 80) + "|" + field(r.artist, 80) + "|" + zel::id3GenreName(r.genreNumber) + "|" +
                std::to_string(r.track),
            theirs);
}

// Genres given by their number in the genre list read as every tag reader shows them (mutagen
// here), with any text that follows the reference kept.
TEST_F(TagFiles, NumericGenresReadAsTheirNames) {
  // The expected text comes from mutagen, with several names joined by a comma and a space:
  // (17)(18) gives "Rock, Techno", while (17)Rock names the genre just once.
  for (const char* tcon : {"(17)", "17", "(17)Rock", "(4)Eurodisco", "(17)(18)", "(RX)", "((foo)",
                           "Rock (live)", "Classic Rock"}) {
    SCOPED_TRACE(tcon);
    std::string p = dir.file("g.mp3");
    writeBytes(p, audio);
    std::string theirs;
    // The script saves the tag and then opens the file again to print the genres, so both readers
    // work from the same bytes on disk.
    ASSERT_TRUE(mutagen("from mutagen.id3 import ID3, TCON\nimport sys\n"
                        "t = ID3()\nt.add(TCON(encoding=0, text='" + std::string(tcon) + "'))\n"
                        "t.save('" + p + "', v2_version=3)\n"
                        "sys.stdout.buffer.write(', '.join(ID3('" + p + "')['TCON'].genres).encode())",
                        &theirs));
    TagRecord r;
    zel::clearTagRecord(&r);
    EXPECT_EQ(zel::readSongTags(w(p), &r, false), 3u);
    EXPECT_EQ(field(r.genreText, 40), theirs);
  }
}

TEST_F(TagFiles, StackedTagsAndTagsPastTheEnd) {
  Id3Builder first, second;
  first.text("TIT2", 0, "first");
  second.text("TIT2", 0, "second");
  std::vector<uint8_t> two = first.build(), s = second.build();
  two.insert(two.end(), s.begin(), s.end());
  TagRecord r;
  // The second tag changes neither the title nor the length: 3 is what the same audio gives with
  // one tag or none.
  EXPECT_EQ(zel::readSongTags(w(make("two.mp3", two)), &r, false), 3u);
  EXPECT_EQ(field(r.title, 80), "first");

  // A tag that says it is far longer than the file: what is there is read, no length.
  Id3Builder liar;
  liar.text("TIT2", 0, "partial");
  std::vector<uint8_t> tag = liar.build(15u << 20);
  writeBytes(dir.file("liar.mp3"), tag);
  EXPECT_EQ(zel::readSongTags(w(dir.file("liar.mp3")), &r, false), 0u);
  EXPECT_EQ(field(r.title, 80), "partial");

  // No tag: the record stays as given.
  TagRecord untouched;
  // A fill unlike a cleared record, so clearing it would be noticed as much as filling it.
  std::memset(&untouched, 0x33, sizeof untouched);
  TagRecord copy = untouched;
  EXPECT_EQ(zel::readSongTags(w(make("none.mp3", {})), &untouched, false), 3u);
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);

  // Neither of these two files exists, and no record is passed; the call still has to answer with
  // a length of 0.
  EXPECT_EQ(zel::readSongTags(w(dir.file("none.wav")), nullptr, false), 0u);
  EXPECT_EQ(zel::readSongTags(w(dir.file("missing.mp3")), nullptr, false), 0u);
  EXPECT_FALSE(zeltest::readFile(dir.file("missing.mp3")).size()) << "asking never creates a file";
  // The three are two.mp3, liar.mp3 and none.mp3, so the calls on absent names left nothing
  // behind.
  EXPECT_EQ(zeltest::listFolder(dir.path()).size(), 3u);
}

TEST_F(TagFiles, ArchivesAndTheZipOption) {
  zel::engine().resetForTesting();
  zel::resetOptionsForTesting();
  std::u16string data = w(dir.path());
  // The engine and options are reset before this, so nothing an earlier test set takes part, and
  // the engine gets this test's own folder to work with.
  ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
  Id3Builder b;
  b.text("TIT2", 0, "Zipped").text("TPE1", 0, "Singer");
  make("Song.mp3", b.build());
  writeBytes(dir.file("Song.cdg"), std::vector<uint8_t>(2400, 9));
  for (const char* method : {"Deflate64", "Deflate", "Copy"}) {
    SCOPED_TRACE(method);
    std::string zip = dir.file(std::string(method) + ".zip");
    // 7z runs from inside the folder so that the members carry bare names. Copy stores them
    // unpacked, so the three rounds cover two packed forms and one plain one.
    ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip -mm=" + method + " " + zip +
                           " Song.mp3 Song.cdg >/dev/null"),
              0);
    for (int indexZipTags : {1, 0}) {
      // The other options stay zero, so the two rounds differ in this one field.
      EngineOptions o{};
      o.IndexZipId3 = indexZipTags;
      ASSERT_EQ(zelSaveOptions(&o), 0);
      TagRecord r;
      zel::clearTagRecord(&r);
      // The length is 3 with the option off too: the option holds back the tag, not the measuring
      // of the song.
      EXPECT_EQ(zel::readSongTags(w(zip), &r, true), 3u);
      EXPECT_EQ(field(r.title, 80), indexZipTags ? "Zipped" : "") << "option " << indexZipTags;
      // Cleared again so that a title left by the call above cannot pass for the result of the
      // next one.
      zel::clearTagRecord(&r);
      EXPECT_EQ(zel::readSongTags(w(zip), &r, false), 3u);
      EXPECT_EQ(field(r.title, 80), "Zipped") << "the option is honoured only when asked";
    }
  }
  // The last round saved IndexZipId3 as 0, which would otherwise stay in force for later tests in
  // the same process.
  zel::resetOptionsForTesting();
}

TEST_F(TagFiles, DisplayTitles) {
  std::string nul(1, '\0');
  // The cases fix the order of choice: a display title wins over the title, an artist is joined
  // only to a title, and an artist alone gives nothing. In the long case 70 letters of artist are
  // cut to 59, the separator takes 3, and the title gets the 17 left of 79, which leaves the last
  // of the 80 units for the zero.
  struct Case {
    const char* what;
    std::vector<uint8_t> tag;
    std::u16string expect;
  } cases[] = {
      {"artist - title", Id3Builder().text("TIT2", 0, "Song").text("TPE1", 0, "Band").build(), u"Band - Song"},
      {"title alone", Id3Builder().text("TIT2", 0, "Song").build(), u"Song"},
      {"no title", Id3Builder().text("TPE1", 0, "Band").build(), u""},
      {"display title first", Id3Builder().text("TIT2", 0, "Song").text("TXXX", 0, "ZEL_Display_Title" + nul + "Shown").build(), u"Shown"},
      {"long artist and title",
       Id3Builder().text("TPE1", 0, std::string(70, 'a')).text("TIT2", 3, std::string(50, 't')).build(),
       std::u16string(59, u'a') + u" - " + std::u16string(17, u't')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = make("t.mp3", c.tag);
    char16_t out[80];
    // Filled with a visible character so that the zero checked at out[n] must have been written by
    // the call.
    std::fill(std::begin(out), std::end(out), u'#');
    int32_t n = zel::songDisplayTitle(w(p), out);
    EXPECT_EQ(std::u16string(out, size_t(n)), c.expect);
    EXPECT_EQ(out[n], 0);
  }
  char16_t out[80];
  EXPECT_EQ(zel::songDisplayTitle(w(dir.file("noext")), out), 0);
  writeBytes(dir.file("clip.mp4"), bytes("not really"));
  EXPECT_EQ(zel::songDisplayTitle(w(dir.file("clip.mp4")), out), 0) << "no title box";
  // The title box at the end of an .mp4: size, "uuid", the id, the title and a zero byte.
  std::vector<uint8_t> clip = bytes("not really");
  // The size byte 0x22 is 34: four for the size, four for "uuid", 16 for the id, and ten for the
  // title with its zero. The explicit length of 24 is needed because the literal starts with zero
  // bytes.
  std::string box = std::string("\0\0\0\x22uuidZELDisplayTitle1", 24) + "Box Title" + std::string(1, '\0');
  clip.insert(clip.end(), box.begin(), box.end());
  writeBytes(dir.file("clip.mp4"), clip);
  // The result counts the nine characters of the title without the closing zero, just as it does
  // for the tag titles above.
  EXPECT_EQ(zel::songDisplayTitle(w(dir.file("clip.mp4")), out), 9);
  EXPECT_EQ(std::u16string(out), u"Box Title");
  // No such file was written, so the title of clip.mp4 beside it must not be taken for this name.
  EXPECT_EQ(zel::songDisplayTitle(w(dir.file("clip.wav")), out), 0);
}
