// The deck's spine on the real engine: the per-line settings under their keys, the start with and
// without the last file, the queries, the reset of all files and settings, and a dead deck.
#include "tests/app/lines/linestest.h"

using namespace linestest;
using zel::app::rd;
using zel::app::wr;

namespace {

QString files(const char* key) { return m::GetSetting(QStringLiteral("Files"), QString::fromLatin1(key), QStringLiteral("?")); }
QString text(const char* key) { return m::GetSetting(QStringLiteral("Settings"), QString::fromLatin1(key), QString()); }
void setFiles(const char* key, const std::string& v) {
  m::SaveSetting(QStringLiteral("Files"), QString::fromLatin1(key), QString::fromStdString(v));
}
void setText(const char* key, const std::string& v) {
  m::SaveSetting(QStringLiteral("Settings"), QString::fromLatin1(key), QString::fromStdString(v));
}

class DeckSpine : public LinesTest {};

}  // namespace

TEST_F(DeckSpine, SettingsComeBackUnderTheirKeysAndASecondInitDoesNothing) {
  for (auto [key, v] : {std::pair{"Line 3 Trigger", 2}, {"Line 3 CUE", 1}, {"Line 3 XFState", 0}, {"Line 3 Fader", 259},
                        {"Line 1 Trigger", 1}, {"Line 1 CUE", 0}, {"Line 1 XFState", 3}, {"Line 1 Fader", 219}})
    zelSetRegInt(key, v);
  decks->add();
  decks->add();
  ctlLine& d = decks->add();  // number 2: "Line 3"
  EXPECT_EQ(d.record().fadeTail, 2);
  EXPECT_EQ(d.record().cue, 1);
  EXPECT_EQ(d.xfState(), 0);
  EXPECT_EQ(d.faderTop(), 259);
  EXPECT_EQ(d.volume, 50);
  EXPECT_EQ(d.btn[3]->look(), 2);
  EXPECT_EQ(d.initialised, 1);
  EXPECT_EQ(zel::app::rd(d.record().lineNumber), 2);
  EXPECT_NE(d.record().slot, nullptr);

  d.setFaderTop(200);
  d.Init(0);  // runs once
  EXPECT_EQ(d.faderTop(), 200);

  d.AdjustSlider(40);
  d.SetButtonLook(3, 1);
  wr(d.record().cue, 0);
  wr(d.record().processingMode, 1);
  wr(d.record().finished, 1);
  d.setPitchTop(258);
  d.setXfState(2);
  d.CleanUp();
  const std::pair<const char*, int> stored[] = {{"Line 3 Fader", 240},   {"Line 3 Pitch", 258},   {"Line 3 CUE", 0},
                                                {"Line 3 Trigger", 2},   {"Line 3 XFState", 2},   {"Line 3 Pitch Adj", 1},
                                                {"Line 3 Finished", 1}};
  for (auto [key, v] : stored) EXPECT_EQ(zelGetRegInt(key, -99), v) << key;
  EXPECT_EQ(files("Line 3 Lastfile"), QString());
  EXPECT_EQ(text("Line 3 Singer"), QString());
  EXPECT_EQ(d.record().slot->record.load(), nullptr) << "the engine let go of the record";
}

TEST_F(DeckSpine, AStartWithoutItsLastFileOffersItForReOpening) {
  const std::string song = writeMp3(dir.file("Song.mp3"), 1.0);
  // NoLoadFiles: the deck starts empty and forgets the file and its singer.
  setFiles("Line 1 Lastfile", song);
  setText("Line 1 Singer", "Ann");
  setFiles("Line 1 Reopen", "/old.mp3");
  ctlLine& a = decks->add(1);
  EXPECT_TRUE(a.FileName().isEmpty());
  EXPECT_EQ(a.reopenFile.toStdString(), song);
  EXPECT_EQ(files("Line 1 Lastfile"), QString());
  EXPECT_EQ(files("Line 1 Reopen"), QString());
  EXPECT_EQ(text("Line 1 Singer"), QString());
  EXPECT_TRUE(a.isEnabled());

  // A last file that is gone: offered, and the pitch settings are not read (the empty deck's are
  // written at the end).
  setFiles("Line 2 Lastfile", dir.file("gone.mp3"));
  zelSetRegInt("Line 2 Pitch", 250);
  zelSetRegInt("Line 2 Pitch Adj", 2);
  ctlLine& b = decks->add(0);
  EXPECT_TRUE(b.FileName().isEmpty());
  EXPECT_EQ(b.reopenFile.toStdString(), dir.file("gone.mp3"));
  EXPECT_EQ(files("Line 2 Reopen").toStdString(), dir.file("gone.mp3"));
  EXPECT_EQ(b.pitchTop(), ctlLine::kPitchNeutral);
  b.CleanUp();
  EXPECT_EQ(zelGetRegInt("Line 2 Pitch", -1), 275);
  EXPECT_EQ(zelGetRegInt("Line 2 Pitch Adj", -1), 0);

  // "Re-Open Last File" opens it and then offers nothing more.
  a.mnuReopen_Click();
  EXPECT_EQ(a.FileName().toStdString(), song);
  EXPECT_TRUE(a.reopenFile.isEmpty());
  EXPECT_EQ(files("Line 1 Reopen"), QString());
  a.mnuReopen_Click();  // nothing to re-open
  EXPECT_EQ(a.FileName().toStdString(), song);
}

TEST_F(DeckSpine, TheStartReOpensTheLastFileWithItsSingerModeAndKey) {
  m::Options.ReopenMode = 2;
  const std::string song = writeMp3G(dir.path(), "Karaoke", 2.0);
  const std::string audio = writeMp3(dir.file("Audio.mp3"), 2.0);
  struct Case {
    std::string file;
    int adj, pitch;
    const char* label;
    int top;
  } cases[] = {
      {song, 2, 263, "Key: +2", 263},   // the ready notice keeps the restored key
      {song, 1, 200, "Tmp: 116%", 240},  // restored into 240..310
      {audio, 0, 400, "Spd: 84%", 310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    decks->lines.clear();
    setFiles("Line 1 Lastfile", c.file);
    setText("Line 1 Singer", "Ann");
    zelSetRegInt("Line 1 Pitch Adj", c.adj);
    zelSetRegInt("Line 1 Pitch", c.pitch);
    zelSetRegInt("Line 1 Finished", 0);
    ctlLine& d = decks->add(0);
    ASSERT_TRUE(waitUntil([&] { return rd(d.record().loading) == 0; }));
    EXPECT_EQ(d.FileName().toStdString(), c.file);
    EXPECT_EQ(d.lKey->text().toStdString(), c.label);
    EXPECT_EQ(d.pitchTop(), c.top);
    EXPECT_EQ(rd(d.record().processingMode), c.adj);
    EXPECT_EQ(d.singerName.toStdString(), "Ann");
    EXPECT_EQ(d.record().quietErrors, 0);
    EXPECT_EQ(text("Line 1 Singer").toStdString(), "Ann");
  }
  // A last file that has become a playlist is not opened, and no box says so.
  decks->lines.clear();
  const std::string list = dir.file("list.m3u");
  zeltest::writeFile(list, "#EXTM3U\n" + song + "\n");
  setFiles("Line 1 Lastfile", list);
  boxes.reset();
  boxes = std::make_unique<shelltest::RecordedBoxes>();
  ctlLine& d = decks->add(0);
  EXPECT_TRUE(d.FileName().isEmpty());
  EXPECT_TRUE(shelltest::boxes().empty());
}

TEST_F(DeckSpine, QueriesAndTheResetOfAllFilesAndSettings) {
  ctlLine& d = decks->add();
  struct P {
    int32_t state, xf, playing;
  } table[] = {{2, 3, 1}, {2, 1, 1}, {2, 0, 0}, {1, 3, 0}, {0, 3, 0}};
  for (const P& p : table) {
    wr(d.record().state, p.state);
    d.setXfState(p.xf);
    EXPECT_EQ(d.AreYouPlaying(), p.playing) << p.state << " " << p.xf;
    EXPECT_EQ(d.IsPlaying(), p.state == 2 ? 1 : 0);
  }
  wr(d.record().state, 0);
  wr(d.record().fileType, 5);
  m::KScreenLayout.videoAsKaraoke = 0;
  EXPECT_TRUE(d.isVideo());
  EXPECT_FALSE(d.isKaraoke());
  m::KScreenLayout.videoAsKaraoke = 1;
  EXPECT_TRUE(d.isKaraoke());
  m::KScreenLayout.videoAsKaraoke = 0;
  wr(d.record().fileType, 0);
  EXPECT_EQ(d.vAddress(), &d.record());

  // Clear All Files and Settings: the file is offered again, the deck is back to its defaults.
  const std::string song = writeMp3G(dir.path(), "Song", 2.0);
  ASSERT_TRUE(load(d, song));
  d.AdjustSlider(-20);
  d.setXfState(1);
  d.setPitchTop(250);
  wr(d.record().cue, 1);
  d.ClearingAll();
  EXPECT_TRUE(d.FileName().isEmpty());
  EXPECT_EQ(d.reopenFile.toStdString(), song);
  EXPECT_EQ(files("Line 1 Reopen").toStdString(), song);
  EXPECT_EQ(files("Line 1 Lastfile"), QString());
  EXPECT_EQ(d.faderTop(), ctlLine::kFaderUnity);
  EXPECT_EQ(d.pitchTop(), ctlLine::kPitchNeutral);
  EXPECT_EQ(d.xfState(), 3);
  EXPECT_EQ(d.record().cue, 0);
  EXPECT_EQ(d.XFValue, 0);
  EXPECT_EQ(state(d), 0);
  EXPECT_FALSE(d.mnuID3->isEnabled());
}

TEST_F(DeckSpine, ADeadDeckEmptiesOnlyItsFileSettingsAndItsRecordOutlivesIt) {
  LINES_IN_OWN_PROCESS(
    ctlLine& d = decks->add();
    const std::string song = writeMp3G(dir.path(), "Song", 3.0);
    ASSERT_TRUE(load(d, song));
    d.setFaderTop(250);
    LineSlot& slot = slotOf(d);
    d.lineDead();
    EXPECT_EQ(state(d), kZelLineTornDown);
    EXPECT_FALSE(d.isEnabled());
    EXPECT_TRUE(d.btn[0]->isHidden());
    EXPECT_FALSE(d.tmrDisplay.isActive());
    d.lineDead();  // once
    // Buttons stay as they are, opens and drops are refused.
    d.UpdateButtons();
    EXPECT_TRUE(d.btn[2]->isHidden());
    m::SetCurrentSinger(QStringLiteral("Bob"), 1);
    m::QueueSourceCount = 1;
    EXPECT_EQ(d.OpenFile(QString::fromStdString(song)), 0);
    EXPECT_EQ(m::CurrentSinger.valid, 0);
    EXPECT_EQ(m::QueueSourceCount, 0);
    EXPECT_FALSE(d.AcceptDroppedFile(QString::fromStdString(song)));
    d.ClearingAll();
    EXPECT_EQ(files("Line 1 Lastfile"), QString());
    EXPECT_EQ(files("Line 1 Reopen").toStdString(), song);
    EXPECT_EQ(d.faderTop(), 250) << "a dead deck's controls stay";

    // Removed from the window: the engine no longer refers to the record, which stays readable.
    ASSERT_TRUE(waitUntil([&] { return slot.feedRunning.load() == 0; }));
    decks->lines.pop_back();
    EXPECT_EQ(slot.record.load(), nullptr);
    // The dead line's slot keeps its song until the program ends: a new deck there stays unbound.
    ctlLine& again = decks->add();
    EXPECT_EQ(again.record().slot, nullptr);
    EXPECT_EQ(again.OpenFile(QString::fromStdString(song)), 0);
  );
}
