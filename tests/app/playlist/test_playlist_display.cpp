// The player's display: its heading and template lines, the pitch label's colours, the remaining
// time, and the buttons it hides while the next song is preloaded.
#include <cstring>

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Puts the four templates into both option sets. Each buffer is cleared first so nothing of a
// longer earlier template stays behind a shorter one. Keep a template under 20 characters: strncpy
// writes no terminator once all 20 bytes are used.
void setTemplates(const std::array<const char*, 4>& tag, const std::array<const char*, 4>& noTag) {
  for (size_t i = 0; i < 4; ++i) {
    std::memset(m::Options.TagDisplayLines[i], 0, 20);
    std::memset(m::Options.NoTagDisplayLines[i], 0, 20);
    std::strncpy(m::Options.TagDisplayLines[i], tag[i], 20);
    std::strncpy(m::Options.NoTagDisplayLines[i], noTag[i], 20);
  }
}

TEST_F(PlaylistTest, TemplateLines) {
  struct Row {
    const char *tag, *noTag;
    std::string want;
  } rows[] = {
      {"%X", "", "22"},                    // the player's line number
      {"%Q%%", "", "Q%"},                  // an unknown code drops its "%"
      {"%D1", "", "Pop"},                  // the folder holding the file
      {"%D2", "", "music"},
      {"%D0%D5", "x", "x"},                // nothing, so the line falls back
      {"%G", "", "Genre Unknown"},
      {"   %F", "%F!", "b!"},              // blank at first: the without-tags line
      {"%A", "%D1", "Pop"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    // A fresh fake engine for each row, so neither the song nor the shown lines of the row before
    // can satisfy the checks. The templates have to be in the options before start() shows them.
    e = FakeEngine{};
    setTemplates({"", r.tag, "", ""}, {"", r.noTag, "", ""});
    e.list.push_back({"/music/Pop/b.mp3"});
    start();
    EXPECT_EQ(e.shown[1], r.want);
    EXPECT_EQ(e.shown[0], "Playlist Track: 1");
    p.reset();
  }
}

TEST_F(PlaylistTest, TheHeading) {
  setTemplates({"", "", "", ""}, {"", "", "", ""});
  songs({"a.mp3", "k.mp3"});
  e.cdg = {"k.mp3"};
  start(1);
  EXPECT_EQ(e.shown[0], "Playlist Player") << "nothing loaded";
  p->SetCI(1);
  p->UpdateButtons();
  EXPECT_EQ(e.shown[0], "Unknown Singer") << "a karaoke song without a singer";
  p->singerName = QStringLiteral("Ann");
  p->UpdateButtons();
  EXPECT_EQ(e.shown[0], "Ann");
  // With the option at 0 the singer is passed over although one is set, and the heading counts
  // from 1: index 1 reads as track 2.
  e.reg["Show Singer"] = 0;
  p->UpdateButtons();
  EXPECT_EQ(e.shown[0], "Playlist Track: 2");
}

TEST_F(PlaylistTest, PitchLabelCaptionsAndColours) {
  start();
  struct Row {
    int32_t mode, top, key;
    const char* text;
    uint32_t bgr;
  } rows[] = {
      {0, 275, 0, "Spd: 100%", 0x80C0FF}, {0, 276, 0, "Spd: 99%", 0x80FF},  {1, 275, 0, "Tmp: 100%", 0xFFFFA0},
      {1, 269, 0, "Tmp: 102%", 0xFFFF00}, {2, 275, 0, "Key: 0", 0xC0FFFF},  {2, 287, -2, "Key: -2", 0xFFFF},
      {2, 263, 2, "Key: +2", 0xFFFF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // The caption follows from mode and knob position together, with 275 as neutral. In mode 2 a
    // semitone is 6 pixels, so 287 lies 12 below neutral and reads -2. Neutral has the paler
    // colour of each pair.
    wr(p->cur().processingMode, r.mode);
    p->setPitchTop(r.top);
    p->SetPVal();
    EXPECT_EQ(p->lKey->text(), QString::fromLatin1(r.text));
    const QColor c = p->lKey->palette().color(QPalette::WindowText);
    // The low byte is red: 0x80C0FF means red 0xFF, green 0xC0, blue 0x80.
    EXPECT_EQ(c, QColor(r.bgr & 0xFF, (r.bgr >> 8) & 0xFF, (r.bgr >> 16) & 0xFF));
  }
}

TEST_F(PlaylistTest, TimeRemainingAsText) {
  start();
  struct Row {
    int32_t left;
    const char* text;
  } rows[] = {{18700, "3:07"}, {450000, "75:00"}, {99, "0:00"}, {6000, "1:00"}};
  // The time left is in hundredths of a second and is cut, not rounded: 18700 is 187 s, so 3:07,
  // and 99 is still 0:00. Minutes never turn into hours.
  for (const Row& r : rows) {
    wr(p->cur().timeLeft, r.left);
    EXPECT_EQ(p->GetTimeRemain(), QString::fromLatin1(r.text)) << r.left;
  }
}

TEST_F(PlaylistTest, APreloadHidesPlayStepAndTracker) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  playFirst();
  p->UpdateButtons();
  EXPECT_FALSE(p->btn[6]->isHidden());
  EXPECT_FALSE(p->pTracker->isHidden());
  // The play button and tracker were visible just before, so the checks below see the preload hide
  // them.
  tick(500, 300);
  p->UpdateButtons();
  for (int i : {0, 5, 6}) EXPECT_TRUE(p->btn[static_cast<size_t>(i)]->isHidden()) << i;
  EXPECT_TRUE(p->pTracker->isHidden());
  EXPECT_FALSE(p->btn[1]->isHidden()) << "stop stays";
}

TEST_F(PlaylistTest, AHiddenCrossfaderLeavesNoSide) {
  start();
  m::Options.ShowCrossfader = 0;
  // Only a side is replaced by 3 when the crossfader is hidden; state 0 has to survive the same
  // update.
  p->xfState_ = 1;
  p->UpdateButtons();
  EXPECT_EQ(p->xfState_, 3);
  EXPECT_TRUE(p->btn[19]->isHidden());
  p->xfState_ = 0;
  p->UpdateButtons();
  EXPECT_EQ(p->xfState_, 0);
  EXPECT_EQ(rd(p->slot(0).noSingerCredit), 1);
  EXPECT_EQ(rd(p->slot(1).noSingerCredit), 1);
}

}  // namespace
