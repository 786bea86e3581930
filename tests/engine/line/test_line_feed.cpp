// The feed thread on real lines: the leading-silence skip, the singer's credit, the end of the
// song with its quiet tail, and songs that cannot be played.
#include <gtest/gtest.h>

#include "engine/zel_messages.h"
#include "tests/engine/line/line_fixture.h"
#include "tests/platform/media_fixtures.h"

namespace linetest {
namespace {

TEST_F(LineTest, LeadingSilenceIsSkippedWhereTheSongStartsAndFadedIn) {
  struct Case {
    const char* name;
    Song song;
    int32_t ready;
    int32_t startsAt;  // frames skipped
    float firstLoud;   // the value the fade-in begins on
  };
  std::vector<Case> cases;
  cases.push_back({"2 s of silence", Song().level(2.0, 0.0f).level(4.0, 0.5f), 0, 88200, 0.5f});
  // Quiet for 10 s: the skip gives up after 8 s and fades in what is there.
  cases.push_back({"10 s quiet", Song().level(10.0, 0.01f).level(2.0, 0.5f), 0, 352800, 0.01f});
  // One channel at or above the threshold (0.02) ends the skip.
  cases.push_back({"left -0.03", Song().level(1.0, 0.0f).level(5.0, -0.03f, 0.0f), 0, 44100, -0.03f});
  // Songs under 5 s and lines opened ready play from their first frame.
  cases.push_back({"4 s song", Song().level(1.0, 0.0f).level(3.0, 0.5f), 0, 0, 0.0f});
  cases.push_back({"opened ready", Song().level(2.0, 0.0f).level(4.0, 0.5f), 1, 0, 0.0f});

  std::vector<LineRecord*> lines;
  for (size_t i = 0; i < cases.size(); ++i) {
    lines.push_back(line(static_cast<int32_t>(i)));
    const std::string path = writeWav(file("skip" + std::to_string(i) + ".wav"), cases[i].song);
    ASSERT_EQ(open(lines[i], path, cases[i].ready), 0) << cases[i].name;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    LineRecord* r = lines[i];
    ASSERT_TRUE(ready(r)) << c.name;
    LineSlot& s = slot(r);
    EXPECT_EQ(s.played.load(), c.startsAt) << c.name;
    EXPECT_EQ(s.readIndex.load(), c.startsAt) << c.name;
    EXPECT_EQ(ald(r->audioReady), 1) << c.name;
    if (c.startsAt == 0) continue;
    // The first 1,024 frames rise linearly from 0; the next one is untouched.
    const float v = static_cast<float>(toSample(c.firstLoud)) / 32768.0f;
    const float* f = s.ring + 2 * s.readIndex.load();
    EXPECT_EQ(f[0], 0.0f) << c.name;
    EXPECT_FLOAT_EQ(f[2 * 512], v * 0.5f) << c.name;
    EXPECT_FLOAT_EQ(f[2 * 1023], v * 1023.0f / 1024.0f) << c.name;
    EXPECT_FLOAT_EQ(f[2 * 1024], v) << c.name;
  }
  // A line is ready before its message reaches the window.
  pumpUntil([&] { return countOf(ZM_LINE_READY) >= cases.size(); });
  EXPECT_EQ(countOf(ZM_LINE_READY), cases.size());
}

TEST_F(LineTest, SingerIsCreditedOnceFifteenSecondsIn) {
  struct Case {
    const char16_t* singer;
    int32_t noCredit;
    float volume;
    int32_t ready;
    bool credited;
  };
  const Case cases[] = {
      {u"Alice", 0, 1.0f, 0, true},          {u"Unknown Singer", 0, 1.0f, 0, false},
      {u"Bob", 1, 1.0f, 0, false},           {u"Carol", 0, 0.1f, 0, false},
      {u"Dave", 0, 1.0f, 1, false},          {u"", 0, 1.0f, 0, false},
  };
  const std::string path = writeWav(file("song.wav"), Song().level(17.0, 0.1f));
  std::vector<LineRecord*> lines;
  for (size_t i = 0; i < std::size(cases); ++i) {
    LineRecord* r = line(static_cast<int32_t>(i));
    plat::copyToField(r->singer, 32, cases[i].singer);
    r->noSingerCredit = cases[i].noCredit;
    ASSERT_EQ(open(r, path, cases[i].ready), 0);
    lines.push_back(r);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(ready(lines[i]));
    zelSetVolume(lines[i], cases[i].volume, 1.0f);
  }
  start();
  for (LineRecord* r : lines) ASSERT_EQ(zelPlay(r, 0), 0);

  // By the line's own position (the mixer runs eight blocks ahead of the device).
  LineSlot& first = slot(lines[0]);
  ASSERT_TRUE(playUntil([&] { return first.played.load() >= 650000; }, 16 * kRate));
  ASSERT_LT(first.played.load(), zel::kSingerCreditFrames);
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(countOf(ZM_SINGER_PERFORMED), 0u) << "before 15 s";
  ASSERT_TRUE(playUntil([&] { return first.played.load() >= 665000; }, kRate));
  EXPECT_TRUE(pumpUntil([&] { return countOf(ZM_SINGER_PERFORMED) > 0; }, 3000));
  // Pausing and resuming does not credit the singer again.
  zelPause(lines[0], 0);
  play(kRate / 10);
  zelPause(lines[0], 0);
  play(kRate / 2);
  pumpUntil([] { return false; }, 300);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(countOf(ZM_SINGER_PERFORMED, static_cast<intptr_t>(i)), cases[i].credited ? 1u : 0u)
        << plat::utf16ToUtf8(cases[i].singer);
}

TEST_F(LineTest, EndOfTheSongFindsItsQuietTailAndTheMixerFadesIt) {
  // 16 s loud, then 3 s below the trigger level (-18 dB: 0.125).
  const std::string path = writeWav(file("song.wav"), Song().level(16.0, 0.5f).level(3.0, 0.05f));
  LineRecord* r = line(0);
  r->fadeTail = 1;
  ASSERT_EQ(open(r, path), 0);
  ASSERT_TRUE(ready(r));
  start();
  ASSERT_EQ(zelPlay(r, 0), 0);
  LineSlot& s = slot(r);
  // The player hands its audio over at most 18 s ahead of its own clock: the end of this song
  // comes a second after the start, while the line plays.
  play(3 * kRate);
  ASSERT_TRUE(pumpUntil([&] { return s.endOfStream.load() != 0; }, 5000));
  ASSERT_TRUE(playUntil([&] { return ald(r->endTail) != 0; }, int64_t{kRate} * 14));

  const int32_t total = 19 * kRate;
  const int32_t quiet = 3 * kRate;
  EXPECT_EQ(s.totalFrames.load(), total) << "the true length";
  EXPECT_EQ(ald(r->endTail), 300);
  ASSERT_EQ(s.tailFadeCount.load(), quiet + 1);
  // The tail is faded as the mixer reads it: the ring keeps the song's own samples.
  const float q = static_cast<float>(toSample(0.05f)) / 32768.0f;
  const int32_t size = s.ringSize.load();
  for (int32_t j : {1, quiet / 2, quiet}) {
    const int32_t at = ((s.tailFadeEnd.load() - j) % size + size) % size;
    EXPECT_FLOAT_EQ(s.ring[2 * at], q) << j;
  }

  ASSERT_TRUE(playUntil([&] { return ald(r->stopRequest) != 0; }, int64_t{kRate} * 17)) << "ran dry";
  play(16 * kBlock);  // what the mixer queued last is heard
  const std::vector<int16_t> out = left();
  int64_t lastLoud = -1;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] > expected(0.25f)) lastLoud = static_cast<int64_t>(i);
  ASSERT_GT(lastLoud, 0);
  ASSERT_GT(out.size(), static_cast<size_t>(lastLoud + 1 + quiet));
  // The frame j before the end sounds at (j / count)^4 of its value.
  const double count = quiet + 1;
  for (int32_t m : {0, quiet / 4, quiet / 2, quiet - 2000}) {
    const double j = quiet - m;
    const double want = q * std::pow(j / count, 4.0) * zel::kOutputScale;
    EXPECT_NEAR(out[static_cast<size_t>(lastLoud + 1 + m)], want, 2.0) << m;
  }
  EXPECT_TRUE(mixtest::waitFor([&] { return s.feedRunning.load() == 0; })) << "the feed ended";
}

TEST_F(LineTest, ABrokenSongIsReportedFailedOnce) {
  // Not an MP3 at all: the song-file table refuses it.
  zeltest::writeFile(file("junk.mp3"), std::string(3000, '\x33'));
  LineRecord* junk = line(0);
  EXPECT_EQ(open(junk, file("junk.mp3")), -1);
  EXPECT_EQ(ald(junk->openStatus), -1);
  EXPECT_EQ(ald(junk->state), 0);
  // A video cut in half is no broken song: it plays to where the file ends.
  const std::string whole = file("whole.mp4");
  zeltest::media::makeVideo(whole, 2.0, 25, true, "160x120", "-movflags +faststart");
  const std::string bytes = zeltest::readFile(whole);
  zeltest::writeFile(file("cut.mp4"), bytes.substr(0, bytes.size() / 2));
  LineRecord* cut = line(1);
  ASSERT_EQ(open(cut, file("cut.mp4")), 0);
  ASSERT_TRUE(ready(cut));
  start();
  zelPlay(cut, 0);
  EXPECT_TRUE(pumpUntil([&] { return ald(cut->stopRequest) != 0; }, 8000)) << "it ran to its end";
  pumpUntil([] { return false; }, 500);
  h->window.pump();
  EXPECT_EQ(countOf(ZM_LINE_FAILED, 0), 1u);
  EXPECT_EQ(countOf(ZM_LINE_FAILED, 1), 0u);
  EXPECT_EQ(countOf(ZM_LINE_READY, 0), 0u);
  bool told = false;
  for (auto& m : h->window.received())
    if (m.msg == ZM_ERROR_TEXT && m.payload.find("Zel was Unable to Open this File") != std::string::npos)
      told = true;
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace linetest
