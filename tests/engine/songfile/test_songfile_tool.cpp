// The developer tool's song-info and zip-extract against what 7-Zip, ffprobe and mutagen say
// about the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include <sqlite3.h>

#include "tests/engine/mixer/mixer_harness.h"
#include "tests/engine/songfile/test_songfile_support.h"
#include "tests/platform/media_fixtures.h"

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

namespace {

struct Row {
  std::string artist, title;
  int length = -2;
};

// The song index's rows by file name, read straight from its database.
std::map<std::string, Row> indexRows(const std::string& db) {
  std::map<std::string, Row> rows;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(h);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT raw_file, artist, title, len FROM songs", -1, &st, nullptr);
  auto text = [&](int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
  };
  while (st && sqlite3_step(st) == SQLITE_ROW) rows[text(0)] = Row{text(1), text(2), sqlite3_column_int(st, 3)};
  sqlite3_finalize(st);
  sqlite3_close(h);
  return rows;
}

}  // namespace

// One reader of names, tags and lengths serves the song index and song-info: tags of an ID3v1
// tail are indexed (and searched), files without tags are named by their file name whatever
// their format, and every format the index measures has its length in song-info too.
TEST(SongFileTool, TheIndexAndSongInfoTellTheSameNamesTagsAndLengths) {
  zeltest::TempDir dir;
  std::string lib = dir.file("lib");
  ASSERT_EQ(zeltest::run("mkdir -p " + quote(lib)), 0);
  std::string wav = zeltest::media::makeTone(dir.file("tone.wav"), 4.0);
  struct Made {
    std::string name, codec;
  } made[] = {{"Joe Bloggs - Flac Song.flac", "-c:a flac"}, {"Joe Bloggs - Wma Song.wma", "-c:a wmav2"},
              {"Joe Bloggs - Aac Song.aac", "-c:a aac"},    {"Joe Bloggs - Ac3 Song.ac3", "-c:a ac3"},
              {"Joe Bloggs - Mp4 Song.mp4", "-c:a aac"},    {"Joe Bloggs - Wav Song.wav", "-c:a pcm_s16le"}};
  for (const Made& m : made)
    ASSERT_EQ(zeltest::run("ffmpeg -nostdin -v error -y -i " + quote(wav) + " -map_metadata -1 " + m.codec +
                           " " + quote(lib + "/" + m.name)),
              0);
  ASSERT_EQ(zeltest::run("lame --quiet " + quote(wav) + " " + quote(lib + "/Joe Bloggs - Mp3 Song.mp3")), 0);
  ASSERT_EQ(zeltest::run("lame --quiet --id3v1-only --tt 'Blue Train' --ta 'Jazz Quartet' --tg Jazz " + quote(wav) +
                         " " + quote(lib + "/track01.mp3")),
            0);

  zeltest::ToolRun r = zeltest::zelcli(dir, "index " + quote(lib));
  ASSERT_EQ(r.status, 0) << r.err;
  r = zeltest::zelcli(dir, "search quartet");
  EXPECT_NE(r.out.find("track01.mp3"), std::string::npos) << "the ID3v1 artist is a search word: " << r.out;
  std::map<std::string, Row> rows = indexRows(dir.file("data/songlist.db"));
  ASSERT_EQ(rows.size(), 8u);
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name);
    auto v = songInfo(lib + "/" + name);
    EXPECT_EQ(v["title"], row.title);
    EXPECT_EQ(v["artist"], row.artist);
    EXPECT_EQ(v["length_ms"], std::to_string(row.length * 1000));
    EXPECT_EQ(row.length, 4);
    if (name == "track01.mp3") {
      EXPECT_EQ(row.title, "Blue Train");
      EXPECT_EQ(v["genre"], "Jazz");
    } else {
      EXPECT_EQ(row.artist, "Joe Bloggs") << "named by the file";
    }
  }
}

// Damaged MP3s: one cut off plays to where it ends; one whose Info frame counts more frames
// than its bytes can hold has the length its size tells; an archive a line refuses says why,
// in the line's error notice and in song-info.
TEST(SongFileTool, DamagedSongsPlayWhatTheyHoldOrSayWhyNot) {
  zeltest::TempDir dir;
  std::string mp3 = zeltest::media::makeLameMp3(dir.file("whole.mp3"), 4.0);
  std::string bytes = zeltest::readFile(mp3);
  zeltest::writeFile(dir.file("cut.mp3"), bytes.substr(0, bytes.size() / 2));
  zeltest::ToolRun r = zeltest::zelcli(dir, "play cut.mp3 --device wav:out.wav");
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.out.find("ZM_LINE_FAILED"), std::string::npos) << r.out;
  int rate = 0;
  std::vector<int16_t> out = mixtest::readWav16(dir.file("out.wav"), &rate);
  ASSERT_GT(rate, 0);
  EXPECT_NEAR(double(out.size()) / 2 / rate, 2.0, 0.3) << "the half that is there, once";

  size_t info = bytes.find("Info");
  ASSERT_NE(info, std::string::npos);
  std::string damaged = bytes;
  damaged.replace(info + 8, 4, "\xFF\xFF\xFF\xFF");  // the frame count: 112,195,064 s
  zeltest::writeFile(dir.file("count.mp3"), damaged);
  EXPECT_EQ(songInfo(dir.file("count.mp3"))["length_ms"], "4000");

  writeBytes(dir.file("Song.mp3"), readAll(fixture("cbr64_info.mp3")));
  writeBytes(dir.file("Song.cdg"), std::vector<uint8_t>(24 * 100, 0));
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip -mm=BZip2 bz.zip Song.mp3 Song.cdg >/dev/null"), 0);
  r = zeltest::zelcli(dir, "play bz.zip --device null");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Zel was Unable to Open this File:\n\nSong.cdg: its compression method (BZip2) is not "
                       "supported"),
            std::string::npos)
      << r.out;
  r = zeltest::zelcli(dir, "song-info bz.zip");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("refused: Song.cdg: its compression method (BZip2) is not supported"), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("its compression method (BZip2) is not supported"), std::string::npos) << r.err;
}

// A playlist handed to song-info is told as a list: its kind and the songs it names, whatever
// its byte-order mark, line ends, letter case or relative paths.
TEST(SongFileTool, SongInfoTellsAListsKindAndEntries) {
  zeltest::TempDir dir;
  ASSERT_EQ(zeltest::run("mkdir -p " + quote(dir.file("sub"))), 0);
  zeltest::writeFile(dir.file("sub/First Song.mp3"), "x");
  struct Case {
    const char* name;
    std::string text;
    const char* kind;
    const char* entries;
  } cases[] = {
      {"Show.M3U8", "\xEF\xBB\xBF#EXTM3U\r\nsub/First Song.mp3\r\n#EXTINF:1,x\r\nsub/Second Song.mp3\r\n", "m3u8", "2"},
      {"lf.m3u", dir.file("sub/First Song.mp3") + "\nhttp://example.invalid/a.mp3\n", "m3u", "1"},
      {"UPPER.M3U", "SUB/THIRD SONG.MP3\r\n", "m3u", "1"},
      {"mine.zel", "", "zel", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zeltest::writeFile(dir.file(c.name), c.text);
    zeltest::ToolRun r = zeltest::zelcli(dir, std::string("song-info ") + quote(dir.file(c.name)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("type: 512\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("list: ") + c.kind + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("entries: ") + c.entries + "\n"), std::string::npos) << r.out;
  }
  zeltest::writeFile(dir.file("old.pls"), "[playlist]\nFile1=a.mp3\n");
  zeltest::ToolRun r = zeltest::zelcli(dir, "song-info " + quote(dir.file("old.pls")));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("list: pls\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("PLS playlists are not read"), std::string::npos) << r.err;
}

namespace {

// Seconds of audio a decoder gets out of a file (what plays).
double decodedSeconds(const std::string& file) {
  std::string out;
  if (!capture("ffmpeg -nostdin -v error -i " + quote(file) + " -f s16le -ac 1 -ar 44100 - | wc -c", &out)) return -1;
  return std::stod(out) / 2 / 44100;
}

// The length a line tells when it has opened the song ("play: ready: audio, 1:15.3").
double lineSeconds(const zeltest::TempDir& dir, const std::string& file) {
  zeltest::ToolRun r = zeltest::zelcli(dir, "play " + quote(file) + " --device null --seconds 0.1");
  size_t at = r.out.find("play: ready: audio, ");
  if (at == std::string::npos) return -1;
  std::string clock = r.out.substr(at + 20, r.out.find_first_of(",\n", at + 20) - at - 20);
  size_t colon = clock.find(':');
  return std::stoi(clock.substr(0, colon)) * 60 + std::stod(clock.substr(colon + 1));
}

// A VBRI header frame (the kind some encoders write in place of Xing) in front of a stream that
// has none, stating `frames` frames and the bytes of the whole stream.
std::string withVbri(const std::string& stream, uint32_t frames) {
  size_t first = stream.find("\xFF\xFB");
  EXPECT_EQ(first, 0u);
  std::string frame(417, '\0');  // 128 kbit/s at 44.1 kHz
  frame.replace(0, 4, "\xFF\xFB\x90\x64", 4);
  std::vector<uint8_t> v(frame.begin(), frame.end());
  std::memcpy(&v[36], "VBRI", 4);
  set16(v, 40, 0x0100);  // version 1, big-endian fields
  auto be32 = [&](size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
  };
  be32(46, uint32_t(v.size() + stream.size()));
  be32(50, frames);
  return std::string(v.begin(), v.end()) + stream;
}

}  // namespace

// MP3s whose first frame tells nothing trustworthy about their length: variable bit rates without
// a Xing header (lame -t, ffmpeg without it, twolame's MPEG layer II), a VBRI header, two songs
// joined behind one stale Info header, files cut off behind an Info header that states the whole;
// and constant bit rates measured by their size: without a header, two songs joined, in a stored
// and a deflated archive, and a variable bit rate whose first frames (silence) share one.
// The index, song-info and a line agree on what plays.
TEST(SongFileTool, LengthsWithoutATrustworthyHeaderAreWhatPlays) {
  ASSERT_TRUE(zeltest::haveTool("twolame")) << "twolame is in tools/packages.txt";
  zeltest::TempDir dir;
  const std::string lib = dir.file("lib");
  ASSERT_EQ(zeltest::run("mkdir -p " + quote(lib)), 0);
  // Near silence, then noise: bit rates that change a lot from frame to frame.
  const std::string wav = dir.file("src.wav");
  ASSERT_EQ(zeltest::run("ffmpeg -nostdin -v error -y -f lavfi -i anoisesrc=d=4.6:c=pink:r=44100:a=0.4 "
                         "-af \"volume='if(lt(t,1.2),0.01,1)':eval=frame\" -ac 2 " + quote(wav)),
            0);
  auto make = [&](const std::string& name, const std::string& cmd) {
    EXPECT_EQ(zeltest::run(cmd + " >/dev/null 2>&1"), 0) << cmd;
    return lib + "/" + name;
  };
  std::string lameT = make("lame-t.mp3", "lame --quiet -t -V2 " + quote(wav) + " " + quote(lib + "/lame-t.mp3"));
  make("ffmpeg-noxing.mp3", "ffmpeg -nostdin -v error -y -i " + quote(wav) +
                                " -c:a libmp3lame -q:a 2 -write_xing 0 " + quote(lib + "/ffmpeg-noxing.mp3"));
  make("twolame.mp3", "twolame --quiet -V 5 " + quote(wav) + " " + quote(lib + "/twolame.mp3"));
  std::string vbr = make("vbr.mp3", "lame --quiet -V2 " + quote(wav) + " " + quote(lib + "/vbr.mp3"));
  std::string cbr = make("cbr.mp3", "lame --quiet -b 128 " + quote(wav) + " " + quote(lib + "/cbr.mp3"));
  std::string cbrT = make("cbr-t.mp3", "lame --quiet -t -b 128 " + quote(wav) + " " + quote(lib + "/cbr-t.mp3"));
  // 10 s of digital silence first: lame gives its frames one bit rate, for more than the start
  // that a constant rate is judged on.
  const std::string silent = dir.file("silent.wav");
  ASSERT_EQ(zeltest::run("sox -n -r 44100 -c 2 " + dir.file("quiet.wav") + " trim 0 10 && sox " +
                         dir.file("quiet.wav") + " " + quote(wav) + " " + quote(silent)),
            0);
  make("vbr-silent-start.mp3", "lame --quiet -t -V2 " + quote(silent) + " " + quote(lib + "/vbr-silent-start.mp3"));
  std::string vbrBytes = zeltest::readFile(vbr), cbrBytes = zeltest::readFile(cbr);
  zeltest::writeFile(lib + "/joined.mp3", vbrBytes + zeltest::readFile(lameT));
  zeltest::writeFile(lib + "/cbr-joined.mp3", cbrBytes + cbrBytes);
  zeltest::writeFile(lib + "/vbr-cut.mp3", vbrBytes.substr(0, vbrBytes.size() / 2));
  zeltest::writeFile(lib + "/cbr-cut.mp3", cbrBytes.substr(0, cbrBytes.size() / 2));
  // Archives of lame -t's constant rate (with their CD+G, which a line needs).
  std::vector<uint8_t> cdg(24 * 1200, 0);
  writeBytes(dir.file("cbr-t.cdg"), cdg);
  ASSERT_EQ(zeltest::run("cp " + quote(cbrT) + " " + quote(dir.file("cbr-t.mp3")) + " && cd " + quote(dir.path()) +
                         " && zip -q -0 lib/cbr-stored.zip cbr-t.mp3 cbr-t.cdg && zip -q lib/cbr-deflated.zip cbr-t.mp3 cbr-t.cdg"),
            0);
  // lame -t's stream behind a VBRI header that counts its frames.
  const uint32_t frames = uint32_t(std::lround(decodedSeconds(lameT) * 44100 / 1152));
  zeltest::writeFile(lib + "/vbri.mp3", withVbri(zeltest::readFile(lameT), frames));
  for (const char* gone : {"vbr.mp3", "cbr.mp3"}) zeltest::run("rm " + quote(lib + "/" + gone));

  zeltest::ToolRun r = zeltest::zelcli(dir, "index " + quote(lib));
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, Row> rows = indexRows(dir.file("data/songlist.db"));
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name);
    const std::string file = lib + "/" + name;
    double plays = name == "vbri.mp3" ? frames * 1152 / 44100.0
                   : name.ends_with(".zip") ? decodedSeconds(cbrT) : decodedSeconds(file);
    ASSERT_GT(plays, 1.0);
    // lame's CBR songs carry their encoder's delay and padding: two of them play 9.3 s.
    double expectLong = name == "joined.mp3" ? 9.2 : name == "cbr-joined.mp3" ? 9.3
                        : name.find("-cut") != std::string::npos ? 0
                        : name.find("silent") != std::string::npos ? 14.6 : 4.6;
    if (expectLong > 0) EXPECT_NEAR(plays, expectLong, 0.1);
    EXPECT_EQ(row.length, int(std::floor(plays))) << "plays " << plays;
    EXPECT_EQ(songInfo(file)["length_ms"], std::to_string(row.length * 1000));
    EXPECT_NEAR(lineSeconds(dir, file), plays, 0.1);
  }
}

// An ID3 tag whose header claims more than the file holds, or a size no tag has: the audio is
// found behind it by its frames, its title is still read, and song-info, the index and a line
// give one answer.
TEST(SongFileTool, ASongBehindATagThatCannotFitHasOneAnswer) {
  zeltest::TempDir dir;
  const std::string lib = dir.file("lib");
  ASSERT_EQ(zeltest::run("mkdir -p " + quote(lib)), 0);
  std::string stream = zeltest::readFile(zeltest::media::makeLameMp3(dir.file("tone.mp3"), 3.5));
  auto tag = [](uint32_t claimed) {
    std::string frame = std::string("TIT2") + std::string("\0\0\0\x07\0\0", 6) + std::string("\x03Hello!", 7);
    std::string head = "ID3\x03";
    head += std::string("\0\0", 2);
    for (int shift : {21, 14, 7, 0}) head.push_back(char((claimed >> shift) & 0x7F));
    return head + frame + std::string(300, '\0');
  };
  zeltest::writeFile(lib + "/Claims More.mp3", tag(4u << 20) + stream);   // 4 MiB in a 60 KB file
  zeltest::writeFile(lib + "/No Such Size.mp3", tag(0x0FFFFFFF) + stream);  // 2^28 - 1: no tag is that big
  const double plays = decodedSeconds(dir.file("tone.mp3"));
  zeltest::ToolRun r = zeltest::zelcli(dir, "index " + quote(lib));
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, Row> rows = indexRows(dir.file("data/songlist.db"));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name);
    const std::string file = lib + "/" + name;
    auto v = songInfo(file);
    EXPECT_EQ(v["type"], "2");
    EXPECT_EQ(v["title"], "Hello!");
    EXPECT_EQ(row.title, "Hello!");
    EXPECT_EQ(row.length, int(std::floor(plays)));
    EXPECT_EQ(v["length_ms"], std::to_string(row.length * 1000));
    EXPECT_EQ(v.count("refused"), 0u);
    EXPECT_NEAR(lineSeconds(dir, file), plays, 0.1) << "a line opens it";
  }
}

// What a member or a file could not be opened for is said: zip-extract names the compression
// method or the encryption; a line that refuses a file says what it found in it.
TEST(SongFileTool, RefusalsSayWhatWasWrong) {
  zeltest::TempDir dir;
  writeBytes(dir.file("song.mp3"), readAll(fixture("cbr64_info.mp3")));
  struct Zip {
    const char* name;
    const char* options;
    const char* why;
  } zips[] = {
      {"bz.zip", "-mm=BZip2", "its compression method (BZip2) is not supported"},
      {"lzma.zip", "-mm=LZMA", "its compression method (LZMA) is not supported"},
      {"ppmd.zip", "-mm=PPMd", "its compression method (PPMd) is not supported"},
      {"secret.zip", "-mm=Deflate -pSecret", "it is encrypted (protected by a password)"},
  };
  for (const Zip& z : zips) {
    SCOPED_TRACE(z.name);
    ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip " + z.options + " " + z.name + " song.mp3 >/dev/null"), 0);
    zeltest::ToolRun r = zeltest::zelcli(dir, std::string("zip-extract ") + z.name + " song.mp3 out.mp3");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(std::string("member song.mp3 cannot be decoded: ") + z.why), std::string::npos) << r.err;
  }

  zeltest::writeFile(dir.file("junk.mp4"), std::string(40000, '\x5A'));
  zeltest::writeFile(dir.file("subs.srt"), "1\n00:00:00,000 --> 00:00:01,000\nhi\n");
  ASSERT_EQ(zeltest::run("ffmpeg -nostdin -v error -y -i " + dir.file("subs.srt") + " -c:s srt " + dir.file("subs.mkv")), 0);
  zeltest::media::makeTone(dir.file("low.avi"), 1.0, 6000, 1, "-c:a pcm_s16le");
  struct Refused {
    const char* file;
    const char* why;
  } refused[] = {
      {"junk.mp4", "it is not a media file that can be read"},
      {"subs.mkv", "no audio or video found"},
      {"low.avi", "its audio cannot be played (below 8 kHz)"},
  };
  for (const Refused& f : refused) {
    SCOPED_TRACE(f.file);
    zeltest::ToolRun r = zeltest::zelcli(dir, std::string("play ") + f.file + " --device null");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find(std::string("An error occurred attempting to open file:\n\n") + f.why), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ZM_LINE_FAILED"), std::string::npos) << r.out;
  }
}
