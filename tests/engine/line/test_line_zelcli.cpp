// zelcli play: a song on a line through the mixer, with every engine message printed.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/line/line_fixture.h"
#include "tests/engine/mixer/mixer_harness.h"
#include "tests/platform/media_fixtures.h"
#include "tests/support/testsupport.h"

namespace {

using linetest::Song;
using zeltest::TempDir;

using Result = zeltest::ToolRun;

// The arguments follow "play " on the tool's command line, and the file names in them are relative
// to the test's folder. The input is a snippet of shell whose output the tool reads as its
// commands, so the sleeps in it decide when each one arrives.
Result play(const TempDir& dir, const std::string& args, const std::string& input = "") {
  return zeltest::zelcli(dir, "play " + args, input);
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tests use it where a message must come exactly once, which has() can't tell.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The output file as left-channel values, and its rate.
std::vector<int16_t> leftOf(const std::string& path, int* rate) {
  // The samples are interleaved and two channels are taken for granted: frame i has its left value
  // at 2 * i. The size of l is taken from all, so all must be declared first.
  std::vector<int16_t> all = mixtest::readWav16(path, rate), l(all.size() / 2);
  for (size_t i = 0; i < l.size(); ++i) l[i] = all[2 * i];
  return l;
}

// The first and the last sample of the tone.
std::pair<size_t, size_t> soundSpan(const std::vector<int16_t>& l) {
  // Output with no value beyond 1000 gives {0, 0}. That would pass a check on the first sample
  // alone, so the tests also check the distance between the two.
  size_t first = 0, last = 0;
  for (size_t i = 0; i < l.size(); ++i)
    if (std::abs(l[i]) > 1000) {
      if (!first) first = i;
      last = i;
    }
  return {first, last};
}

TEST(LineZelcli, PlaysAnMp3ToAFileFromWhereTheAudioStartsToWhereTheSongEnds) {
  TempDir dir;
  // Two seconds of silence and four of tone make the 0:06.0 of the ready line, and the end of the
  // silence is the 0:02.0 where playing starts.
  linetest::writeMp3(dir.file("song.mp3"), Song().level(2.0, 0.0f).tone(4.0, 0.5f));
  Result r = play(dir, "song.mp3 --line 3 --device wav:out.wav");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(has(r.out, "play: song.mp3 on line 3")) << r.out;
  EXPECT_EQ(count(r.out, "ZM_LINE_READY 3 0"), 1u) << r.out;
  EXPECT_TRUE(has(r.out, "play: ready: audio, 0:06.0")) << r.out;
  EXPECT_TRUE(has(r.out, "play: playing from 0:02.0")) << r.out;
  // The text stops at the dot, so the tenths of the end time are left open.
  EXPECT_TRUE(has(r.out, "play: end of song at 0:06.")) << r.out;
  int rate = 0;
  const std::vector<int16_t> l = leftOf(dir.file("out.wav"), &rate);
  ASSERT_GT(rate, 0);
  ASSERT_FALSE(l.empty());
  // The two silent seconds were skipped: the tone starts at once and lasts its 4 s.
  const auto [first, last] = soundSpan(l);
  // A tenth of a second, 4410 frames at 44100 Hz. Had the silence been written, the tone would
  // start near frame 88200.
  EXPECT_LT(first, static_cast<size_t>(rate / 10)) << "starts where the audio starts";
  EXPECT_NEAR(static_cast<double>(last - first) / rate, 4.0, 0.1);
  EXPECT_NEAR(static_cast<double>(l.size()) / rate, 4.0, 0.25) << "ends where the song ends";
}

TEST(LineZelcli, SeeksPausesResumesAndStopsAKaraokeZip) {
  TempDir dir;
  linetest::writeKaraokeZip(dir.path(), "song", Song().tone(10.0, 0.5f));
  // The times are positions in the song, counted from its start also after a seek.
  Result r = play(dir, "song.zip --device null --seek 5.05 --pause-at 5.5 --resume-at 5.8 --stop-at 6.3");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // CD+G carries 300 packets a second, so ten seconds hold 3000.
  EXPECT_TRUE(has(r.out, "play: ready: audio, 0:10.0, 3000 CD+G packets")) << r.out;
  // A seek goes to a whole percent: 5.05 s of 10 s is 50.5 %, which is expected as 50 % and so as
  // position 5.0.
  EXPECT_TRUE(has(r.out, "play: seek to 50 %")) << r.out;
  EXPECT_TRUE(has(r.out, "play: playing from 0:05.0")) << r.out;
  EXPECT_TRUE(has(r.out, "play: paused at 0:05.5")) << r.out;
  // The position stands still during a pause, so it is still 5.5 here although --resume-at names
  // 5.8.
  EXPECT_TRUE(has(r.out, "play: resumed at 0:05.5")) << r.out;
  EXPECT_TRUE(has(r.out, "play: stopped at 0:06.3")) << r.out;
  EXPECT_EQ(count(r.out, "ZM_LINE_READY 0 0"), 1u) << r.out;
}

TEST(LineZelcli, TakesCommandsFromItsInput) {
  TempDir dir;
  linetest::writeWav(dir.file("song.wav"), Song().tone(8.0, 0.5f));
  // The first p pauses and the second resumes. 75 % of 8 s is 6.0 s, and q comes 0.3 s later, so
  // the stop falls within second 6.
  Result r = play(dir, "song.wav --device null",
                  "sleep 0.5; echo p; sleep 0.3; echo p; echo s 75; sleep 0.3; echo q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "play: paused at")) << r.out;
  EXPECT_TRUE(has(r.out, "play: resumed at")) << r.out;
  EXPECT_TRUE(has(r.out, "play: seek to 75 %")) << r.out;
  EXPECT_TRUE(has(r.out, "play: stopped at 0:06.")) << r.out;
}

TEST(LineZelcli, ReportsABrokenSongOnceAndRefusesWhatItCannotUse) {
  TempDir dir;
  // An MPEG audio frame starts with eleven set bits, which a run of 0x33 never holds, so the
  // decoder finds no frame.
  zeltest::writeFile(dir.file("junk.mp3"), std::string(3000, '\x33'));
  Result r = play(dir, "junk.mp3 --device null");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(count(r.out, "ZM_LINE_FAILED 0 0"), 1u) << r.out;
  EXPECT_TRUE(has(r.out, "Zel was Unable to Open this File")) << r.out;
  EXPECT_EQ(count(r.err, "zelcli:"), 1u) << r.err;

  const std::string whole = dir.file("whole.mp4");
  // faststart puts the MP4 index at the front. Without it the index would be in the half that is
  // cut off, and the file could not be opened at all.
  zeltest::media::makeVideo(whole, 2.0, 25, true, "160x120", "-movflags +faststart");
  const std::string bytes = zeltest::readFile(whole);
  zeltest::writeFile(dir.file("cut.mp4"), bytes.substr(0, bytes.size() / 2));
  // A file cut short is no failure: it plays to where it ends.
  r = play(dir, "cut.mp4 --device null --seconds 5");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count(r.out, "ZM_LINE_FAILED"), 0u) << r.out;
  // The clip is shorter than the five seconds allowed, so the end of the song has to come before
  // that limit.
  EXPECT_TRUE(has(r.out, "play: end of song at")) << r.out;

  linetest::writeWav(dir.file("song.wav"), Song().tone(2.0, 0.5f));
  EXPECT_NE(play(dir, "song.wav").status, 0) << "no device";
  EXPECT_NE(play(dir, "song.wav --device null:clock").status, 0) << "nobody drives that clock";
  EXPECT_NE(play(dir, "song.wav --device null --line 25").status, 0);
  // A resume time is refused without a pause time to go with it.
  EXPECT_NE(play(dir, "song.wav --device null --resume-at 1").status, 0);
  // Running out of --seconds is a normal end with status 0, even in the middle of a song.
  r = play(dir, "song.wav --device null --seconds 0.5");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "play: 0.5 seconds passed at 0:00.")) << r.out;
}

TEST(LineZelcli, PlaysAVideosSoundOnALine) {
  TempDir dir;
  zeltest::media::makeVideo(dir.file("clip.mp4"), 2.0);
  Result r = play(dir, "clip.mp4 --device wav:out.wav");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(count(r.out, "ZM_LINE_READY 0 0"), 1u) << r.out;
  EXPECT_TRUE(has(r.out, "play: ready: video, 0:02.0")) << r.out;
  // The seconds are left open here; the length of the written file bounds them below.
  EXPECT_TRUE(has(r.out, "play: end of song at 0:0")) << r.out;
  int rate = 0;
  const std::vector<int16_t> l = leftOf(dir.file("out.wav"), &rate);
  ASSERT_GT(rate, 0);
  const auto [first, last] = soundSpan(l);
  EXPECT_LT(first, static_cast<size_t>(rate / 10));
  // Sound played a second time would move the last loud sample and make this span longer than 2 s.
  EXPECT_NEAR(static_cast<double>(last - first) / rate, 2.0, 0.1) << "the whole sound, once";
  // The end comes on the picture's clock, a little after the sound has run out.
  EXPECT_LT(static_cast<double>(l.size()) / rate, 3.0);
}

// A line admits the song types only; --slot plays whatever the media player reads.
TEST(LineZelcli, PlaysThroughASlotAloneWhatALineDoesNotAdmit) {
  TempDir dir;
  zeltest::media::makeTone(dir.file("song.m4a"), 2.0, 48000, 2, "-c:a aac");
  Result r = play(dir, "song.m4a --device null");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(has(r.out, "Invalid or Unsupported File Type [1]")) << r.out;

  r = play(dir, "--slot song.m4a --device wav:out.wav");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(has(r.out, "play: song.m4a: audio, 48000 Hz, 2 channels")) << r.out;
  EXPECT_TRUE(has(r.out, "play: end of song at 0:02.0")) << r.out;
  int rate = 0;
  const std::vector<int16_t> l = leftOf(dir.file("out.wav"), &rate);
  EXPECT_EQ(rate, 48000);
  EXPECT_NEAR(static_cast<double>(l.size()) / 48000, 2.0, 0.05);

  zeltest::media::makeTone(dir.file("long.m4a"), 4.0, 48000, 2, "-c:a aac");
  r = play(dir, "--slot long.m4a --device null",
           "sleep 0.4; echo p; sleep 0.3; echo p; echo s 75; sleep 0.3; echo q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "play: paused at")) << r.out;
  // A slot words the second p as "playing at", where a line says "resumed at".
  EXPECT_TRUE(has(r.out, "play: playing at")) << r.out;
  EXPECT_TRUE(has(r.out, "play: seek to 75 % (0:03.0)")) << r.out;
  EXPECT_TRUE(has(r.out, "play: stopped at 0:03.")) << r.out;

  zeltest::writeFile(dir.file("junk.ogg"), std::string(3000, '\x33'));
  r = play(dir, "--slot junk.ogg --device null");
  EXPECT_NE(r.status, 0);
  // In slot mode the open error is looked for on the error stream; a line's failure text is looked
  // for in the normal output.
  EXPECT_EQ(count(r.err, "An error occurred attempting to open file: junk.ogg"), 1u) << r.err;
  EXPECT_NE(play(dir, "--slot song.m4a --device default").status, 0) << "null or wav: only";
}

}  // namespace
