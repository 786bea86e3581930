/*
 * Runs the built zelcli program's play command in a shell and judges it by exit status, printed
 * text and, once, the WAV file it writes. Each test makes its media in a temporary folder, which
 * also holds the program's data folder and its captured output. The sound goes to a file or a null
 * device, so these runs need no sound card. Commands for a running player arrive through a pipe on
 * its standard input.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/media_fixtures.h"
#include "tests/support/testsupport.h"

namespace fx = zeltest::media;
using zeltest::TempDir;

namespace {

struct Result {
  int status;
  std::string out, err;
};

// input is a shell command whose output becomes the player's standard input; without one,
// /dev/null keeps the player from reading a terminal. The pipeline's status is that of zelcli, its
// last command. Changing into the folder first lets args and the expected messages use bare file
// names.
Result play(const TempDir& dir, const std::string& args, const std::string& input = "") {
  std::string cmd = "cd " + fx::q(dir.path()) + " && ";
  if (!input.empty()) cmd += "(" + input + ") | ";
  cmd += fx::q(std::string(ZEL_BIN_DIR) + "/zelcli") + " --data " + fx::q(dir.file("data")) +
         " play " + args + " > out.txt 2> err.txt" + (input.empty() ? " < /dev/null" : "");
  int rc = zeltest::run(cmd);
  return {rc, zeltest::readFile(dir.file("out.txt")), zeltest::readFile(dir.file("err.txt"))};
}

// The search goes on one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(MediaZelcli, PlaysAnMp3IntoAWavFileToTheEnd) {
  TempDir dir;
  fx::makeLameMp3(dir.file("song.mp3"), 1.0);
  Result r = play(dir, "song.mp3 --device wav:" + fx::q(dir.file("out.wav")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("play: song.mp3: audio, 44100 Hz, 2 channels"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ZM_LINE_PITCH_ENABLE 0 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("play: end of song at 0:01.0"), std::string::npos) << r.out;
  std::string wav = zeltest::readFile(dir.file("out.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // After the 44-byte header each frame takes 4 bytes, two channels of 16 bits, so one second is
  // 176400 bytes.
  EXPECT_NEAR((wav.size() - 44) / 4.0 / 44100, 1.0, 0.03);
}

TEST(MediaZelcli, PausesSeeksAndStopsOnCommand) {
  TempDir dir;
  fx::makeTone(dir.file("song.m4a"), 4.0, 48000, 2, "-c:a aac");
  // The sleeps let the player reach each state before the next command. 75 % of four seconds is
  // 0:03.0, and stopping 0.3 s later still falls within second 3.
  Result r = play(dir, "song.m4a --device null",
                  "sleep 0.4; echo p; sleep 0.3; echo p; echo s 75; sleep 0.3; echo q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("play: paused at"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("play: playing at"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("play: seek to 75 % (0:03.0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("play: stopped at 0:03."), std::string::npos) << r.out;
}

TEST(MediaZelcli, ReportsABrokenFileOnce) {
  TempDir dir;
  std::string whole = dir.file("whole.mp4");
  // With faststart the index stands before the media data, so the half file can be opened and
  // fails only during playback.
  fx::makeVideo(whole, 2.0, 25, true, "160x120", "-movflags +faststart");
  std::string bytes = zeltest::readFile(whole);
  zeltest::writeFile(dir.file("cut.mp4"), bytes.substr(0, bytes.size() / 2));
  Result r = play(dir, "cut.mp4 --device null --seconds 5");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(count(r.out, "ZM_LINE_FAILED 0 0"), 1u) << r.out;
  EXPECT_EQ(count(r.err, "zelcli:"), 1u) << r.err;

  // The repeated byte never forms an MPEG frame sync, which starts with 0xFF, so this file fails
  // at opening.
  zeltest::writeFile(dir.file("junk.mp3"), std::string(3000, '\x33'));
  r = play(dir, "junk.mp3 --device null");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(count(r.err, "An error occurred attempting to open file: junk.mp3"), 1u) << r.err;
}

TEST(MediaZelcli, StopsAfterTheGivenSecondsAndRefusesWhatItCannotPlay) {
  TempDir dir;
  fx::makeVideo(dir.file("clip.mp4"), 3.0, 25);
  Result r = play(dir, "clip.mp4 --device null --seconds 0.5");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("play: clip.mp4: video, 48000 Hz, 2 channels, 0:03.0"), std::string::npos)
      << r.out;
  // The position is matched only to the whole second, since playback need not stop at exactly 0.5.
  EXPECT_NE(r.out.find("play: 0.5 seconds passed at 0:00."), std::string::npos) << r.out;
  EXPECT_NE(play(dir, "clip.mp4 --device default").status, 0);
  EXPECT_NE(play(dir, "song.zip --device null").status, 0);
}
