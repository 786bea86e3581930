// Loading a deck on the real engine: an MP3+G pair set up by the ready notice, the refusals and a
// failed open, a singer's key, "Remove on Use" after the engine took the file, drops through the
// main window's drop handling, a song dragged to another deck with its singer and key, the pitch
// control's notice, the saved singers' bookkeeping and the tag editor.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QPushButton>
#include <QMimeData>
#include <QUrl>

#include "app/mixer/frmid3.h"
#include "app/mixer/plaintextbox.h"
#include "app/widgets/droptargets.h"
#include "platform/window/window.h"
#include "tests/app/common/commontest.h"
#include "tests/app/lines/linestest.h"
#include "tests/platform/media_fixtures.h"
#include "tests/app/mixer/mixertest.h"

using namespace linestest;
using zel::app::rd;
using zel::app::wr;

namespace {

// What a drop brings to a widget: the drag entering it (which it accepts), then the drop.
void dropData(QWidget& w, const QMimeData* data) {
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &enter);
  QDropEvent e(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

class DeckLoad : public LinesTest {
 protected:
  // A drop of these files on the deck, as the desktop's drag brings it.
  void drop(ctlLine& d, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    dropData(d, &data);
  }
  std::vector<std::string> boxTitles() {
    std::vector<std::string> t;
    for (const auto& b : shelltest::boxes()) t.push_back(b.title);
    return t;
  }
};

}  // namespace

TEST_F(DeckLoad, AnMp3GPairIsSetUpWhenReady) {
  ctlLine& d = decks->add();
  decks->add();
  const std::string song = writeMp3G(dir.path(), "Ann - Song", 2.0, {4, 7});
  m::Options.DefaultTriggerMode = 2;
  wr(d.record().fadeTail, 0);
  d.ctlKnob1->setValue(50);
  d.ctlKnob1_Changed(50);
  ASSERT_EQ(d.OpenFile(QString::fromStdString(song)), 1);
  EXPECT_EQ(rd(d.record().loading), 1);
  EXPECT_EQ(d.displayLines[0].toStdString(), "Loading...");
  EXPECT_EQ(m::GetSetting(QStringLiteral("Files"), QStringLiteral("Line 1 Lastfile"), {}).toStdString(), song);
  ASSERT_TRUE(waitUntil([&] { return rd(d.record().loading) == 0; }));
  EXPECT_EQ(d.openedKind, 3);
  EXPECT_EQ(d.record().cdgChannel, 4) << "the first channel in use";
  EXPECT_EQ(rd(d.record().processingMode), 2);
  EXPECT_EQ(d.lKey->text().toStdString(), "Key: 0");
  EXPECT_EQ(d.record().fadeTail, 2) << "the default trigger";
  EXPECT_EQ(d.pan, 0);
  EXPECT_EQ(slotOf(d).pan.load(), 0) << "a new song starts centred";
  EXPECT_EQ(d.ctlKnob1->Value(), 0);
  EXPECT_TRUE(d.mnuID3->isEnabled());
  EXPECT_EQ(d.mnuID3->text().toStdString(), "View/Edit ID3 Tag...");
  EXPECT_TRUE(d.isEnabled());
  EXPECT_EQ(state(d), 1);
  EXPECT_FALSE(d.btn[0]->isHidden());
  EXPECT_FALSE(d.btn[2]->isHidden());
  EXPECT_TRUE(d.btn[1]->isHidden());

  // The tone knobs are the song's: set, stored beside it 500 ms after the last change, and shown
  // again the next time it is opened.
  d.kEQ[0]->setValue(60);
  d.kEQ_Changed(0, 60);
  d.kEQ[2]->setValue(-30);
  d.kEQ_Changed(2, -30);
  const int16_t bands[5] = {60, 30, 0, -15, -30};
  for (int b = 0; b < 5; ++b) EXPECT_EQ(d.record().eqValues[b], bands[b]) << b;
  EXPECT_TRUE(d.tmrSaveSongSettings.isActive());
  ASSERT_TRUE(waitUntil([&] { return !d.tmrSaveSongSettings.isActive(); }, 2000));
  d.mnuClear_Click();
  EXPECT_EQ(d.kEQ[0]->Value(), 0);
  ASSERT_TRUE(load(d, song));
  EXPECT_EQ(d.kEQ[0]->Value(), 60);
  EXPECT_EQ(d.kEQ[1]->Value(), 0);
  EXPECT_EQ(d.kEQ[2]->Value(), -30);
  // Bass 15 with mid 0: the deck asks for 8 between them, the engine keeps the whole part of 7.5.
  d.kEQ_Changed(2, 0);
  d.kEQ_Changed(0, 15);
  EXPECT_EQ(d.record().eqValues[1], 7);
  d.kEQ_Changed(0, -15);
  EXPECT_EQ(d.record().eqValues[1], -7);
  // Reset All flattens the tone and centres the pan.
  d.ctlKnob1->setValue(40);
  d.ctlKnob1_Changed(40);
  EXPECT_EQ(slotOf(d).pan.load(), 40);
  d.knobs_ResetAll();
  for (int b = 0; b < 5; ++b) EXPECT_EQ(d.record().eqValues[b], 0);
  EXPECT_EQ(d.ctlKnob1->Value(), 0);
  EXPECT_EQ(slotOf(d).pan.load(), 0);
}

TEST_F(DeckLoad, RefusalsAndAFailedOpenLeaveTheDeckEmpty) {
  ctlLine& d = decks->add();
  const std::string text = dir.file("notes.txt"), list = dir.file("list.m3u"), broken = dir.file("broken.mp3");
  // A queued song moved away since: the box names the file the host looks for.
  const std::string moved = dir.file("Queen - Moved Away.mp3");
  const std::string unableText = "Unable to Open File\r\n\r\n" + text;
  const std::string unableMoved = "Unable to Open File\r\n\r\n" + moved;
  zeltest::writeFile(text, "hello");
  zeltest::writeFile(list, "#EXTM3U\n");
  zeltest::writeFile(broken, std::string(4096, '\x55'));
  struct Case {
    std::string path;
    int32_t quiet;
    const char* box;  // the box's text, "" for none
    bool remembered;  // offered for re-opening
  } cases[] = {
      {text, 0, unableText.c_str(), false},
      {moved, 0, unableMoved.c_str(), false},
      {list, 0, "You cannot open a Playlist file on a regular line. You must use the Playlist player", false},
      {list, 1, "", false},
      {broken, 1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.reset();
  boxes = std::make_unique<shelltest::RecordedBoxes>();
    d.reopenFile.clear();
    m::SetCurrentSinger(QStringLiteral("Ann"), 2);
    m::QueueSourceCount = 1;
    wr(d.record().quietErrors, c.quiet);
    d.OpenFile(QString::fromStdString(c.path));
    waitUntil([&] { return d.FileName().isEmpty() && rd(d.record().loading) == 0; });
    EXPECT_TRUE(d.FileName().isEmpty());
    EXPECT_EQ(state(d), 0);
    EXPECT_EQ(m::CurrentSinger.valid, 0);
    EXPECT_EQ(m::QueueSourceCount, 0);
    EXPECT_EQ(m::DragSourceLine, -1);
    EXPECT_EQ(d.reopenFile.toStdString(), c.remembered ? c.path : std::string());
    bool shown = false;
    for (const auto& b : shelltest::boxes()) shown |= b.text == c.box;
    EXPECT_EQ(shown, *c.box != 0);
    if (!*c.box) {
      EXPECT_TRUE(shelltest::boxes().empty());
    }
    EXPECT_TRUE(d.isEnabled());
  }
  wr(d.record().quietErrors, 0);
  d.mnuClear_Click();  // again on an empty deck: harmless
  EXPECT_TRUE(d.FileName().isEmpty());
}

TEST_F(DeckLoad, ASingersKeyAndTheEntryRemovedOnlyOnceTheEngineHasTheFile) {
  ctlLine& d = decks->add();
  std::vector<std::pair<int32_t, std::string>> removed;
  zel::app::deckSeams().removeUsedEntry = [&](int32_t list, const QString& p) { removed.emplace_back(list, p.toStdString()); };
  const std::string karaoke = writeMp3G(dir.path(), "K", 2.0);
  const std::string audio = writeMp3(dir.file("Audio.mp3"), 2.0);
  const std::string broken = dir.file("broken.mp3");
  zeltest::writeFile(broken, std::string(4096, '\x55'));

  // A queue entry with key +2: key mode at 263, kept by the ready notice; the entry goes.
  m::SetCurrentSinger(QStringLiteral("Ann"), 2);
  m::QueueSourceCount = 1;
  ASSERT_EQ(d.OpenFile(QString::fromStdString(karaoke)), 1);
  EXPECT_EQ(d.pitchTop(), 263);
  ASSERT_TRUE(waitUntil([&] { return rd(d.record().loading) == 0; }));
  EXPECT_EQ(d.pitchTop(), 263);
  EXPECT_EQ(d.lKey->text().toStdString(), "Key: +2");
  EXPECT_EQ(d.singerName.toStdString(), "Ann");
  EXPECT_EQ(removed, (std::vector<std::pair<int32_t, std::string>>{{0, karaoke}}));

  // A request for a song that is not karaoke: sung to, it keeps its singer and key.
  m::Options.PitchMode = 1;
  m::Options.RemoveOnUseOther = 1;
  m::SetCurrentSinger(QStringLiteral("Bob"), 3);
  m::RequestSourceCount = 1;
  ASSERT_TRUE(load(d, audio));
  EXPECT_EQ(rd(d.record().processingMode), 2);
  EXPECT_EQ(d.lKey->text().toStdString(), "Key: +3");
  EXPECT_EQ(d.singerName.toStdString(), "Bob");
  EXPECT_EQ(removed.back(), (std::pair<int32_t, std::string>{1, audio}));
  // Without a singer it opens in the default mode.
  ASSERT_TRUE(load(d, audio));
  EXPECT_EQ(rd(d.record().processingMode), 1);
  EXPECT_EQ(d.lKey->text().toStdString(), "Tmp: 100%");
  EXPECT_TRUE(d.singerName.isEmpty());

  // A file the engine cannot open keeps the entry in its list; so does "Remove on Use" off.
  removed.clear();
  m::QueueSourceCount = 1;
  d.OpenFile(QString::fromStdString(broken));
  m::Options.RemoveOnUseQueue = 0;
  m::QueueSourceCount = 1;
  ASSERT_TRUE(load(d, karaoke));
  EXPECT_TRUE(removed.empty());
}

// "Start Now" on a karaoke queue entry with singer Ann and key +2, for songs that are not CD+G:
// an MP3, an MP3 with an empty .cdg beside it, a video. Each keeps its singer and key: the title
// names her, the key shows, the setting keeps her, the engine credits her, her history gets the
// song at its key, and the song sounds two semitones up.
TEST_F(DeckLoad, AQueuedSongKeepsItsSingerAndKeyWhateverItsType) {
  const std::string mp3 = writeMp3(dir.file("Tone.mp3"), 2.5);
  const std::string blank = writeMp3(dir.file("Blank.mp3"), 2.5);
  zeltest::writeFile(dir.file("Blank.cdg"), "");
  const std::string video = zeltest::media::makeVideo(dir.file("Clip.mp4"), 2.5);
  ASSERT_GE(m::LoadSingers(), 0);
  ctlLine& d = decks->add();
  for (const std::string& song : {mp3, blank, video}) {
    SCOPED_TRACE(song);
    const std::string out = song + ".out.wav";
    recordTo(out);
    queDeleteAll(0);
    const std::u16string path = QString::fromStdString(song).toStdU16String();
    ASSERT_GE(queAddSong(0, path.c_str(), u"Ann", nullptr, 2, 0, -1, nullptr, nullptr), 0);
    m::QueueSourceCount = 1;
    ASSERT_EQ(m::LoadSingerFromQueue(0, 0), 0);
    ASSERT_TRUE(load(d, song));
    EXPECT_EQ(d.lKey->text().toStdString(), "Key: +2");
    EXPECT_EQ(d.pFile->property("uiValue").toString().section(QStringLiteral(" | "), 0, 0).toStdString(), "Ann");
    EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Line 1 Singer"), {}).toStdString(), "Ann");
    EXPECT_EQ(QString::fromUtf16(d.record().singer).toStdString(), "Ann") << "the singer the engine credits";
    d.Pause();  // plays
    ASSERT_TRUE(waitUntil([&] { return rd(d.record().stopRequest) == 1; }, 15000)) << "played out";
    zelKillAudio();
    const Recording rec = wavLeft(out);
    const auto [first, last] = soundingSpan(rec.left);
    // A slow build (the thread sanitizer's) records less of the clip's sound before its end
    // (0.6-0.9 s of 2.5): a quarter of a second of it tells the key.
    ASSERT_GT(last - first, rec.rate / 4) << "the song is in the recording";
    const long quarter = (last - first) / 4;
    EXPECT_NEAR(toneHz(rec, first + quarter, last - quarter), 440.0 * std::pow(2.0, 2.0 / 12.0), 3.0);
    d.UpdateSingerSong();  // the engine's notice after 15 s of singing
  }
  const int32_t ann = sngGetSingerID(u"Ann");
  ASSERT_GE(ann, 0);
  for (int32_t i = 0; i < 3; ++i) {
    char16_t path[kZelSongTextUnits] = {};
    int16_t key = 0;
    ASSERT_GE(sngGetSong(ann, i, path, nullptr, nullptr, &key), 0);
    EXPECT_EQ(key, 2) << QString::fromUtf16(path).toStdString();
  }
}

TEST_F(DeckLoad, DropsFollowTheDropRulesThroughTheMainWindowsHandling) {
  ctlLine& d = decks->add();
  const std::string a = writeMp3(dir.file("a.mp3"), 3.0), b = writeMp3(dir.file("b.mp3"), 3.0);
  // From the desktop: the first file of the drop.
  drop(d, {QString::fromStdString(a), QString::fromStdString(b)});
  ASSERT_TRUE(waitUntil([&] { return d.FileName().toStdString() == a && rd(d.record().loading) == 0; }));
  EXPECT_EQ(d.doStart, 0);

  struct Case {
    int32_t refuse, autoPlay;
    int playing;  // 0 stopped, 1 playing, 2 paused
    bool taken;
    int32_t doStart;
  } cases[] = {
      {1, 0, 1, false, 0}, {1, 1, 2, false, 0}, {0, 0, 1, true, 1}, {0, 0, 2, true, 0}, {0, 1, 2, true, 1}, {0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.refuse) + " " + std::to_string(c.autoPlay) + " " + std::to_string(c.playing));
    ASSERT_TRUE(load(d, a));
    if (c.playing > 0) {
      d.Pause();
      ASSERT_EQ(state(d), 2);
      if (c.playing == 2) d.Pause();
      ASSERT_TRUE(waitUntil([&] { return rd(d.record().paused) == (c.playing == 2 ? 1 : 0); }));
    }
    m::Options.RefuseDropWhilePlaying = c.refuse;
    m::Options.AutoPlayDropped = c.autoPlay;
    m::DragSourceLine = -1;
    zel::app::deckSeams().tmrDisplay_Timer = {};
    const bool taken = d.AcceptDroppedFile(QString::fromStdString(b));
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(m::DragSourceLine, c.taken ? -1 : -2);
    if (c.taken) {
      EXPECT_EQ(d.doStart, c.doStart);
      ASSERT_TRUE(waitUntil([&] { return rd(d.record().loading) == 0; }));
      EXPECT_EQ(state(d), c.doStart ? 2 : 1) << "started when ready";
      EXPECT_EQ(d.doStart, 0);
    }
    d.DoStop();
  }
  // A file the program cannot play: the box, and nothing changes.
  const std::string text = dir.file("t.txt");
  zeltest::writeFile(text, "x");
  boxes.reset();
  boxes = std::make_unique<shelltest::RecordedBoxes>();
  EXPECT_FALSE(d.AcceptDroppedFile(QString::fromStdString(text)));
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Unknown File Type");
  EXPECT_NE(shelltest::boxes()[0].text.find("Does not appear to be a valid file for Quintaro Studio."), std::string::npos);
}

TEST_F(DeckLoad, ASongDraggedToAnotherDeckKeepsItsSingerAndKey) {
  ctlLine& from = decks->add();
  ctlLine& to = decks->add();
  const std::string song = writeMp3G(dir.path(), "Song", 3.0);
  std::unique_ptr<QMimeData> dragged;
  std::u16string sent;
  // The drag as the engine runs it, the file dropped on `target` while it runs.
  auto dragTo = [&](ctlLine& target) {
    zel::app::deckSeams().zelStartDrag = [&](const char16_t* paths) -> int32_t {
      int32_t units = 0;
      while (paths[units] != 0 || paths[units + 1] != 0) ++units;
      units += 2;
      sent.assign(paths, static_cast<size_t>(units));
      dragged.reset(widgets::mimeForPathList(paths, units));
      dropData(target, dragged.get());
      plat::post(decks->messageWindow(), plat::WindowEvent::simple(ZM_FILES_DROPPED, 0, 0));
      return 1;
    };
  };
  dragTo(to);
  m::SetCurrentSinger(QStringLiteral("Ann"), 2);
  ASSERT_TRUE(load(from, song));

  // A press on the title arms the drag; the drag starts 250 ms later.
  from.pFile_MouseDown(1, 0, 10, 10);
  EXPECT_EQ(m::DragSourceLine, 0);
  ASSERT_TRUE(waitUntil([&] { return dragged != nullptr; }, 2000));
  ASSERT_EQ(dragged->urls().size(), 1);
  EXPECT_EQ(dragged->urls()[0].toLocalFile().toStdString(), song);
  EXPECT_EQ(sent, QString::fromStdString(song).toStdU16String() + std::u16string(2, u'\0'));
  ASSERT_TRUE(waitUntil([&] { return to.FileName().toStdString() == song && rd(to.record().loading) == 0; }));
  EXPECT_EQ(to.singerName.toStdString(), "Ann");
  EXPECT_EQ(to.lKey->text().toStdString(), "Key: +2");
  ASSERT_TRUE(waitUntil([&] { return from.FileName().isEmpty(); }, 2000)) << "the stopped source is cleared";
  waitUntil([] { return m::DragSourceLine == -1; }, 1000);
  EXPECT_EQ(m::DragSourceLine, -1);

  // From a deck in tempo mode the song carries no key; a muted deck that plays keeps its song.
  to.mnuPadj2_Click();
  to.setPitchTop(260);
  to.SetPVal();
  to.setXfState(0);
  to.SetVal(0);
  to.Pause();
  ASSERT_EQ(state(to), 2);
  dragged.reset();
  dragTo(from);
  to.tmrDrag_Timer();
  EXPECT_EQ(m::CurrentSinger.key, 0);
  ASSERT_TRUE(waitUntil([&] { return from.FileName().toStdString() == song && rd(from.record().loading) == 0; }));
  EXPECT_EQ(from.lKey->text().toStdString(), "Key: 0");
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(to.FileName().toStdString(), song) << "a playing deck, muted or not, is not cleared";

  // A click on the title that starts no drag leaves no drag behind.
  from.pFile_MouseDown(1, 0, 10, 10);
  from.pFile_MouseUp(1, 0, 10, 10);
  EXPECT_EQ(m::DragSourceLine, -1);
  EXPECT_FALSE(from.tmrDrag.isActive());
  // An empty deck starts no drag.
  ctlLine& empty = decks->add();
  empty.pFile_MouseDown(1, 0, 10, 10);
  EXPECT_FALSE(empty.tmrDrag.isActive());
}

TEST_F(DeckLoad, PitchControlNoticesSingersAndRenames) {
  ctlLine& d = decks->add();
  const std::string song = writeMp3(dir.file("a.mp3"), 2.0);
  ASSERT_TRUE(load(d, song));
  d.mnuPadj2_Click();
  // Speed and tempo cannot be changed: key mode only.
  d.EnablePitch(0);
  EXPECT_FALSE(d.mnuPadj1->isEnabled());
  EXPECT_FALSE(d.mnuPadj2->isEnabled());
  EXPECT_TRUE(d.mnuPadj3->isEnabled());
  EXPECT_EQ(rd(d.record().processingMode), 2);
  for (int32_t v : {1, 255}) {
    d.EnablePitch(v);
    EXPECT_TRUE(d.mnuPadj1->isEnabled() && d.mnuPadj2->isEnabled() && d.mnuPadj3->isEnabled());
    EXPECT_FALSE(d.Slider->isHidden());
    EXPECT_TRUE(d.kEQ[1]->isEnabled());
  }
  // The clear path hides the sliders and disables the knobs and modes.
  d.EnablePitch(-1);
  EXPECT_TRUE(d.Slider->isHidden());
  EXPECT_TRUE(d.pSlider->isHidden());
  EXPECT_TRUE(d.lKey->isHidden());
  EXPECT_FALSE(d.ctlKnob1->isEnabled());
  EXPECT_FALSE(d.mnuPadj3->isEnabled());
  d.EnablePitch(1);

  // A renamed singer is renamed on the deck, whatever the letter case.
  d.singerName = QStringLiteral("Ann Lee");
  m::OldSingerName = QStringLiteral("ann lee").leftJustified(30, u' ');
  m::NewSingerName = QStringLiteral("Annie").leftJustified(30, u' ');
  d.updateSingerName();
  EXPECT_EQ(d.singerName.toStdString(), "Annie");
  m::OldSingerName = QStringLiteral("Bob").leftJustified(30, u' ');
  d.updateSingerName();
  EXPECT_EQ(d.singerName.toStdString(), "Annie");

  // The engine's notice of a performance goes to the saved singers with the deck's key.
  ASSERT_GE(m::LoadSingers(), 0);
  d.setPitchTop(257);
  d.SetPVal();
  d.UpdateSingerSong();
  const int32_t singer = sngGetSingerID(u"Annie");
  ASSERT_GE(singer, 0);
  char16_t path[kZelSongTextUnits] = {};
  int16_t key = 0;
  ASSERT_GE(sngGetSong(singer, 0, path, nullptr, nullptr, &key), 0);
  EXPECT_EQ(QString::fromUtf16(path).toStdString(), song);
  EXPECT_EQ(key, 3);
}

TEST_F(DeckLoad, TheTagEditorGetsTheWholeTagAndTheAlbumIsMadeAgainAfterASave) {
  ctlLine& d = decks->add();
  const std::string song = mixertest::makeSong(dir.file("Old Artist - Old Title.mp3"),
                                               "t.add(TIT2(encoding=3, text='Old Title'))\n"
                                               "t.add(TPE1(encoding=3, text='Old Artist'))\n");
  ASSERT_TRUE(load(d, song));
  const QString before = QString::fromUtf16(d.record().album.songTitle);
  EXPECT_EQ(before.toStdString(), "Old Title");
  commontest::whenShown<zel::app::frmID3>([&](zel::app::frmID3& f) {
    EXPECT_EQ(m::TagEditState.fileName.toStdString(), song);
    EXPECT_EQ(QString::fromUtf16(m::TagEditState.editRecord.path).toStdString(), song);
    f.txtField[1]->setText(QStringLiteral("A New Title That Is Longer Than Forty-Four Characters Of Text"));
    f.cmdSave->click();
  });
  d.mnuID3_Click();
  EXPECT_EQ(QString::fromUtf16(d.record().album.songTitle).toStdString(),
            "A New Title That Is Longer Than Forty-Four Characters Of Text");
  EXPECT_EQ(d.displayLines[3].toStdString(), "A New Title That Is Longer Than Forty-Four Characters Of Text");
  EXPECT_EQ(m::TagEditState.tagChanged, 0);
  mixertest::endReindexes();  // the saved file's own re-index ends with the test
}
