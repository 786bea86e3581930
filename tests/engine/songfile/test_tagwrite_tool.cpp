// The developer tool's tag-set and mp4-title on an .mp3, a zipped MP3+G pair and an .mp4, checked
// by mutagen, unzip and ffmpeg.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/engine/songfile/tagwrite_support.h"

using namespace songtest;

namespace {

// Joins stderr to stdout, so one string holds both results and error messages for the checks. The
// shell reads args as they stand, so paths and titles with spaces must come already quoted.
std::string zelcli(const std::string& args, bool* ok) {
  std::string out;
  *ok = capture(std::string(ZEL_BIN_DIR) + "/zelcli " + args + " 2>&1", &out);
  return out;
}

}  // namespace

TEST(TagWriteTool, TagSetAndMp4TitleChangeSongsThatStillPlay) {
  zeltest::TempDir dir;
  std::string mp3 = dir.file("Song.mp3");
  writeBytes(mp3, readAll(fixture("vbr_xing.mp3")));
  writeBytes(dir.file("Song.cdg"), std::vector<uint8_t>(24 * 200, 0x09));
  writeBytes(dir.file("lyrics.txt"), bytes("la la la\n"));
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && zip -q pair.zip Song.mp3 Song.cdg lyrics.txt"), 0);
  QImage pic(640, 480, QImage::Format_RGB32);
  pic.fill(0xFF2040C0u);
  ASSERT_TRUE(pic.save(QString::fromStdString(dir.file("cover.png")), "PNG"));
  double length = ffprobeSeconds(mp3);

  bool ok = false;
  std::string out = zelcli("tag-set " + quote(mp3) + " --title 'New T\xC3\xAEtle' --artist Band --album Live --cover " +
                               quote(dir.file("cover.png")),
                           &ok);
  ASSERT_TRUE(ok) << out;
  // The 640x480 picture is reported as 480x480: the cover becomes a square with the side of the
  // shorter edge.
  EXPECT_EQ(out, "title: New T\xC3\xAEtle\nartist: Band\nalbum: Live\ncover: 480x480\n");
  std::string theirs;
  ASSERT_TRUE(mutagen("from mutagen.id3 import ID3\nt = ID3('" + mp3 + "')\n"
                      "print(t.version[1], t['TIT2'], t['TPE1'], t['TALB'], t['APIC:'].mime)",
                      &theirs));
  // The leading 3 is the minor version, so the tag is ID3v2.3, and the PNG given as cover is
  // stored as a JPEG.
  EXPECT_EQ(theirs, "3 New T\xC3\xAEtle Band Live image/jpeg\n");
  // The new tag changes the size of the file but must not change the playing time measured before
  // it.
  EXPECT_NEAR(ffprobeSeconds(mp3), length, 0.05);
  EXPECT_TRUE(tagtest::decodesCleanly(mp3));

  std::string zip = dir.file("pair.zip");
  out = zelcli("tag-set " + quote(zip) + " --title Zipped", &ok);
  ASSERT_TRUE(ok) << out;
  // The first 14 characters are exactly "title: Zipped" and its newline; whatever the tool prints
  // after them is left open.
  EXPECT_EQ(out.substr(0, 14), "title: Zipped\n");
  EXPECT_EQ(zeltest::run("unzip -tq " + quote(zip) + " >/dev/null"), 0);
  // Unpacking into a folder of its own keeps the files packed earlier from standing in for the
  // archive's members.
  EXPECT_EQ(zeltest::run("cd " + dir.path() + " && mkdir x && cd x && unzip -q ../pair.zip"), 0);
  EXPECT_EQ(zeltest::readFile(dir.file("x/lyrics.txt")), "la la la\n");
  EXPECT_TRUE(tagtest::decodesCleanly(dir.file("x/Song.mp3")));

  std::string mp4 = dir.file("clip.mp4");
  ASSERT_TRUE(tagtest::makeMp4(mp4));
  out = zelcli("mp4-title " + quote(mp4) + " 'A Video Title'", &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "title: A Video Title\n");
  EXPECT_TRUE(tagtest::decodesCleanly(mp4));

  out = zelcli("mp4-title " + quote(dir.file("lyrics.txt")) + " x", &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("not an .mp4"), std::string::npos) << out;
  out = zelcli("tag-set " + quote(dir.file("lyrics.txt")) + " --title x", &ok);
  EXPECT_FALSE(ok);
  // The song itself is valid here, so the failure comes from the text file offered as a cover.
  out = zelcli("tag-set " + quote(mp3) + " --cover " + quote(dir.file("lyrics.txt")), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("not a picture"), std::string::npos) << out;
}
