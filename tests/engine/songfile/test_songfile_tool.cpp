// The developer tool's song-info and zip-extract against what 7-Zip, ffprobe and mutagen say
// about the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

std::map<std::string, std::string> songInfo(const std::string& file) {
  std::string out;
  EXPECT_TRUE(capture(std::string(ZEL_BIN_DIR) + "/zelcli song-info " + quote(file), &out)) << file;
  std::map<std::string, std::string> v;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos) v[line.substr(0, colon)] = line.substr(colon + 2);
    else if (line.back() == ':') v[line.substr(0, line.size() - 1)] = "";
  }
  return v;
}

}  // namespace

TEST(SongFileTool, SongInfoAndZipExtractAgreeWithTheOutsideTools) {
  zeltest::TempDir dir;
  std::string mp3 = dir.file("Song.mp3");
  writeBytes(mp3, readAll(fixture("vbr_xing.mp3")));
  ASSERT_TRUE(mutagen("from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TDRC, TRCK\n"
                      "t = ID3()\n"
                      "t.add(TIT2(encoding=3, text='Night Song'))\n"
                      "t.add(TPE1(encoding=3, text='The Singers'))\n"
                      "t.add(TALB(encoding=3, text='Live'))\n"
                      "t.add(TCON(encoding=3, text='Pop'))\n"
                      "t.add(TDRC(encoding=3, text='2012'))\n"
                      "t.add(TRCK(encoding=3, text='5/11'))\n"
                      "t.save('" + mp3 + "', v2_version=4)\n"));
  std::vector<uint8_t> cdg(24 * 1200, 0);
  for (size_t i = 0; i < cdg.size(); i += 24) cdg[i] = 0x09;
  writeBytes(dir.file("Song.CDG"), cdg);
  std::string theirs;
  ASSERT_TRUE(mutagen("from mutagen.id3 import ID3\nt = ID3('" + mp3 + "')\n"
                      "print('%s|%s|%s|%s|%s|%s' % (t['TIT2'], t['TPE1'], t['TALB'], t['TCON'], "
                      "t['TDRC'], t['TRCK']))",
                      &theirs));
  double seconds = ffprobeSeconds(mp3);
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip -mm=Deflate64 song.zip Song.mp3 Song.CDG >/dev/null"), 0);

  for (const std::string& file : {mp3, dir.file("Song.CDG"), dir.file("song.zip")}) {
    SCOPED_TRACE(file);
    auto v = songInfo(file);
    EXPECT_EQ(v["type"], file.find(".zip") != std::string::npos ? "4" : "3");
    EXPECT_EQ(v["title"] + "|" + v["artist"] + "|" + v["album"] + "|" + v["genre"] + "|" + v["year"] + "|" +
                  v["track"] + "/11",
              theirs.substr(0, theirs.size() - 1));
    EXPECT_NEAR(std::stod(v["length_ms"]) / 1000.0, seconds, 1.0);
    EXPECT_EQ(v["length_ms"], std::to_string(int(std::floor(seconds)) * 1000));
    EXPECT_EQ(v["cdg_packets"], "1200");
  }

  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z x -y -oby7z song.zip >/dev/null"), 0);
  std::string out = dir.file("member.cdg");
  ASSERT_EQ(zeltest::run(std::string(ZEL_BIN_DIR) + "/zelcli zip-extract " + dir.file("song.zip") +
                         " Song.CDG " + out),
            0);
  EXPECT_EQ(zeltest::readFile(out), zeltest::readFile(dir.file("by7z/Song.CDG")));
  EXPECT_NE(zeltest::run(std::string(ZEL_BIN_DIR) + "/zelcli zip-extract " + dir.file("song.zip") +
                         " Missing.cdg " + out + " 2>/dev/null"),
            0);
  EXPECT_NE(zeltest::run(std::string(ZEL_BIN_DIR) + "/zelcli song-info " + dir.file("nothing.mp3") + " 2>/dev/null"), 0);
}
