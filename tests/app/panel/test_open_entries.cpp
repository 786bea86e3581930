// Opening the selected entry on a deck: the decks' submenu, the take-over question, the singer and
// key handed over, and Remove on Use taking exactly the entry that was handed over, only after the
// deck took the file.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "app/lines/lineseams.h"
#include "app/shell/panels.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

using shelltest::boxes;
using shelltest::RecordedBoxes;

// A deck that keeps what it was given and answers an open as the real one does: Remove on Use once
// it has the file, then the hand-over is forgotten.
class FakeDeck : public zel::app::DeckLine {
 public:
  QWidget* widget() override { return nullptr; }
  void setNumber(int32_t) override {}
  QString FileName() override { return file; }
  int32_t xfState() override { return 0; }
  void setXfState(int32_t) override {}
  void Init(int32_t) override {}
  void CleanUp() override {}
  void UpdateButtons() override {}
  void InitDND(int32_t) override {}
  // Audible and started are kept apart, so a test can set up a deck that runs in the headphones
  // only.
  int32_t AreYouPlaying() override { return audible; }
  int32_t IsPlaying() override { return started; }
  void Pause() override {}
  void DoStop() override {}
  void mnuFadeOut_Click() override {}
  void SetXFValue(int32_t) override {}
  void ClearXF(int32_t) override {}
  void SetVal() override {}
  void lineDead() override {}
  void mnuClear_Click() override {}
  void Enable(int32_t) override {}
  void EnablePitch(int32_t) override {}
  void UpdateSingerSong() override {}
  // A drop goes through the same open as the panel's, but without a hand-over being set first.
  bool AcceptDroppedFile(const QString& path) override { return OpenFile(path) == 1; }
  void updateSingerName() override {}
  int32_t FinishedPlaying() override { return 0; }
  void DoLineText(QPainter&, int32_t) override {}
  void ClearingAll() override {}
  // The source counts are read before anything else because the end of the open clears them. An
  // entry is removed only if the deck took the file, the entry came from that list and the list's
  // option is 1. The hand-over is forgotten on failure too, so it cannot leak into the next open.
  int32_t OpenFile(const QString& fName) override {
    ++opens;
    const bool queue = m::QueueSourceCount > 0, requests = m::RequestSourceCount > 0;
    singer = m::CurrentSinger.valid == 1 ? m::CurrentSinger.name : QString();
    key = m::CurrentSinger.valid == 1 ? m::CurrentSinger.key : 0;
    // Kept because the value is reset below: tests can then tell a start asked for before the open
    // from one set again after it.
    doStartDuringOpen = doStart;
    if (takes) {
      file = fName;
      if (m::Options.RemoveOnUseQueue == 1 && queue) zel::app::lineseam::removeUsedEntry(0, fName);
      if (m::Options.RemoveOnUseOther == 1 && requests) zel::app::lineseam::removeUsedEntry(1, fName);
    }
    doStart = 0;  // the open may reset it
    m::ClearCurrentSinger();
    m::QueueSourceCount = m::RequestSourceCount = 0;
    return takes ? 1 : 0;
  }
  void setDoStart(int32_t s) override { doStart = s; }

  bool takes = true;
  // -1 in doStartDuringOpen means that no open has happened yet.
  int32_t audible = 0, started = 0, opens = 0, doStart = 0, doStartDuringOpen = -1;
  QString file, singer;
  int16_t key = 0;
};

// Entries are queued first, then startOn saves them and starts the panel, and nmOpenIn_Click or a
// menu item opens the selected row on one of the fake decks. What the deck received and what is
// left in the list are then compared.
class OpenEntries : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    // 0 has the take-over question asked, 1 answers it with yes unseen. The setting is stored
    // outside the fixture, so it is reset both here and in TearDown.
    zelSetRegInt("noask: Take Over Playing File", 0);
    m::Options.RemoveOnUseQueue = 1;
    m::Options.RemoveOnUseOther = 1;
    decks.resize(3);
    m::Panels.deckCount = [this] { return static_cast<int>(decks.size()); };
    for (const char* f : {"Anna - Karaoke.mp3", "Anna - Karaoke.cdg", "Bob - Two.mp3", "Bob - Two.cdg",
                          "Cleo - Three.zip", "Dan - Four.zip"})
      song(f);
  }
  void TearDown() override {
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    zelSetRegInt("noask: Take Over Playing File", 0);
    // The hook captures this fixture, so it must not outlive it.
    m::Panels.deckCount = nullptr;
    m::ClearCurrentSinger();
    m::QueueSourceCount = m::RequestSourceCount = 0;
  }
  void startOn(int tab) {
    for (int l : {0, 1}) queSave(l);
    start();
    // The deck is looked up at each call, as resizing the vector may move the decks. An index
    // outside the range gives null.
    panel->deckLine = [this](int32_t i) -> zel::app::DeckLine* {
      return i >= 0 && i < static_cast<int>(decks.size()) ? &decks[static_cast<size_t>(i)] : nullptr;
    };
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    if (tab == 1) panel->LoadQueue();
    if (tab == 2) panel->LoadSingers();
    if (tab == 3) panel->LoadRequests();
  }
  // An empty `rel` makes an entry without a path, which is a message only.
  void queue(int list, const std::string& rel, const char16_t* singer = u"Anna", int32_t key = 0,
             const std::u16string& message = u"") {
    const std::u16string p = rel.empty() ? std::u16string() : plat::utf8ToUtf16(music.file(rel));
    ASSERT_GE(queAddSong(list, p.c_str(), singer, message.c_str(), key, 1700000000, -1, nullptr, nullptr), 0) << rel;
  }
  static void select(widgets::EngineListView* list, int row) {
    list->selectionModel()->setCurrentIndex(list->cells()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Reduces each path to the file name up to its first dot, so ".../Bob - Two.mp3" becomes "Bob -
  // Two". An entry without a path is listed as "(message)", which keeps its place visible.
  QStringList names(int list) const {
    QStringList out;
    for (int i = 0; i < queGetCount(list); ++i) {
      const QString p = zel::app::ctlSearch::readQueueEntry(list, i).path;
      out << (p.isEmpty() ? QStringLiteral("(message)") : p.mid(p.lastIndexOf(u'/') + 1).section(u'.', 0, 0));
    }
    return out;
  }
  // What the list's file holds now.
  QStringList savedNames(int list) {
    // This replaces the list in memory with the saved one, so a test checks names() first if it
    // wants both.
    m::LoadList(list);
    return names(list);
  }
  QString path(const char* rel) const { return QString::fromStdString(music.file(rel)); }

  std::vector<FakeDeck> decks;
};

TEST_F(OpenEntries, TheSubmenuListsTheDecksOfTheMomentAndEachItemOpensOnItsDeck) {
  queue(0, "Anna - Karaoke.mp3", u"Anna", 2);
  queue(0, "Bob - Two.mp3", u"Bob", 0);
  startOn(1);
  select(panel->lstQueue, 0);
  // The count changes after the panel has started, first to 6 and then to 4, so the submenu has to
  // be rebuilt at each opening.
  decks.resize(6);
  panel->doNewRC();
  ASSERT_EQ(panel->nmOpenInItems.size(), 6u);
  EXPECT_EQ(panel->nmOpenInItems[5]->text(), QStringLiteral("Player Line #6"));
  EXPECT_EQ(panel->nmOpenInItems[5]->objectName(), QStringLiteral("nmOpenIn_5"));
  decks.resize(4);
  popups.clear();
  // The button pops up the submenu of decks by itself, not the whole item menu.
  panel->cmdOpenInPlayer_Click();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], panel->nmOpenIn);
  ASSERT_EQ(panel->nmOpenIn->actions().size(), 4);
  EXPECT_EQ(panel->nmOpenIn->actions()[0]->text(), QStringLiteral("Player Line #1"));

  // Deck 2, idle: the song with Anna's key, not started; the entry leaves the queue and its file.
  RecordedBoxes box(kZelIdNo);
  // Index 1 is deck 2. The recorded answer is No, so a question asked by mistake would also stop
  // the open.
  panel->nmOpenInItems[1]->trigger();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(decks[1].file, path("Anna - Karaoke.mp3"));
  EXPECT_EQ(decks[1].singer, QStringLiteral("Anna"));
  EXPECT_EQ(decks[1].key, 2);
  EXPECT_EQ(decks[1].doStart, 0);
  EXPECT_EQ(decks[0].opens + decks[2].opens, 0);
  EXPECT_EQ(names(0), QStringList{QStringLiteral("Bob - Two")});
  EXPECT_EQ(panel->lstQueue->cells()->rowCount(), 1);
  EXPECT_EQ(zel::app::ctlSearch::selectedRow(panel->lstQueue), 0);
  // Checked after the list in memory, because savedNames reloads it: the removal must have been
  // saved too.
  EXPECT_EQ(savedNames(0), QStringList{QStringLiteral("Bob - Two")});
}

TEST_F(OpenEntries, APlayingDeckIsTakenOverOnlyAfterYes) {
  queue(1, "Anna - Karaoke.mp3", u"Anna", 0);
  startOn(3);
  select(panel->lstRequests, 0);
  // Audible as well as started, so this deck needs the question.
  decks[1].audible = decks[1].started = 1;
  {
    RecordedBoxes box(kZelIdNo);
    panel->nmOpenIn_Click(1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Take Over Player Line #2");
    EXPECT_EQ(boxes()[0].instruction, "Take Over Line #2");
    EXPECT_EQ(boxes()[0].text,
              "This will stop the Track currently playing in Player Line #2 AND immediately start playing the new "
              "Track!\r\n\r\nDo you wish to continue?");
    EXPECT_EQ(decks[1].opens, 0);
    // Answering No must leave no hand-over behind, or a later open could take the entry out of the
    // list.
    EXPECT_EQ(m::RequestSourceCount, 0);
    EXPECT_EQ(queGetCount(1), 1);
  }
  {
    RecordedBoxes box(kZelIdYes);
    panel->nmOpenIn_Click(1);
    EXPECT_EQ(boxes().size(), 1u);
    // The start is asked for before the open and, because the deck resets it there, once more
    // afterwards; both values are checked.
    EXPECT_EQ(decks[1].doStartDuringOpen, 1);
    EXPECT_EQ(decks[1].doStart, 1);  // set again after the open
    EXPECT_EQ(queGetCount(1), 0);
  }
  // "Always Yes" remembered: no question.
  queue(1, "Bob - Two.mp3", u"Bob", 0);
  // The new entry is saved before LoadRequests so that it survives the load and shows up in the
  // view.
  queSave(1);
  panel->LoadRequests();
  select(panel->lstRequests, 0);
  zelSetRegInt("noask: Take Over Playing File", 1);
  RecordedBoxes box(kZelIdNo);
  // Cleared so that the 1 checked at the end comes from this open and not from the one before.
  decks[1].doStart = 0;
  panel->nmOpenIn_Click(1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(decks[1].file, path("Bob - Two.mp3"));
  EXPECT_EQ(decks[1].doStart, 1);
}

TEST_F(OpenEntries, StartNowOnAHeadphoneCuedDeckAsksNothing) {
  queue(0, "Anna - Karaoke.mp3");
  startOn(1);
  select(panel->lstQueue, 0);
  decks[0].started = 1;  // cued in the headphones only: not audible
  // With No as the recorded answer, the file could not reach the deck if the question were asked.
  RecordedBoxes box(kZelIdNo);
  panel->nmLaunchNow->trigger();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(decks[0].file, path("Anna - Karaoke.mp3"));
  EXPECT_EQ(decks[0].doStartDuringOpen, 1);
  EXPECT_EQ(decks[0].doStart, 1);
}

TEST_F(OpenEntries, AFailedOpenRemovesNothingAndDoesNotArmTheDeck) {
  queue(0, "Anna - Karaoke.mp3");
  startOn(1);
  select(panel->lstQueue, 0);
  decks[0].takes = false;
  // -1 goes to the first deck, as its count of opens shows.
  panel->nmOpenIn_Click(-1);
  EXPECT_EQ(decks[0].opens, 1);
  // The start must not be set again after a failed open, or the deck would play whatever it gets
  // next.
  EXPECT_EQ(decks[0].doStart, 0);
  // A later open on a deck, not from the list, removes nothing in its name.
  zel::app::lineseam::removeUsedEntry(0, path("Anna - Karaoke.mp3"));
  EXPECT_EQ(names(0), QStringList{QStringLiteral("Anna - Karaoke")});
}

TEST_F(OpenEntries, AMessageOnlyRequestOpensNothingAndRemovesNothingLater) {
  // The empty file name makes this a message without a song; the second entry is the one that a
  // wrong removal would take.
  queue(1, "", u"Anna", 0, u"Happy birthday, Bob!");
  queue(1, "Bob - Two.mp3", u"Bob", 0);
  startOn(3);
  select(panel->lstRequests, 0);
  panel->nmOpenIn_Click(0);
  EXPECT_EQ(decks[0].opens, 0);
  EXPECT_EQ(m::RequestSourceCount, 0);
  EXPECT_EQ(m::CurrentSinger.valid, 0);
  // A file dropped on a deck afterwards.
  EXPECT_TRUE(decks[2].AcceptDroppedFile(path("Bob - Two.mp3")));
  // Row 1 has this very path, so only the lack of a hand-over protects it.
  zel::app::lineseam::removeUsedEntry(1, path("Bob - Two.mp3"));
  EXPECT_EQ(names(1), (QStringList{QStringLiteral("(message)"), QStringLiteral("Bob - Two")}));
}

TEST_F(OpenEntries, TheHandedOverEntryGoesNotTheFocusedOne) {
  for (const char* f : {"Anna - Karaoke.mp3", "Bob - Two.mp3", "Cleo - Three.zip", "Dan - Four.zip"}) queue(0, f);
  startOn(1);
  select(panel->lstQueue, 1);
  // A drag of rows 2 and 3 onto a deck hands over row 2 (Cleo) while the focus stays on Bob.
  panel->noteUsedEntry(0, 2, path("Cleo - Three.zip"));
  zel::app::lineseam::removeUsedEntry(0, path("Cleo - Three.zip"));
  EXPECT_EQ(names(0), (QStringList{"Anna - Karaoke", "Bob - Two", "Dan - Four"}));
  EXPECT_EQ(zel::app::ctlSearch::selectedRow(panel->lstQueue), 1);
  EXPECT_EQ(savedNames(0), (QStringList{"Anna - Karaoke", "Bob - Two", "Dan - Four"}));
  // The handed-over index holds another file by now: nothing goes.
  panel->noteUsedEntry(0, 0, path("Dan - Four.zip"));
  panel->RemoveSelectedQueue();
  EXPECT_EQ(queGetCount(0), 3);
  // Removing the focused entry itself selects the one that followed it.
  panel->noteUsedEntry(0, 1, path("Bob - Two.mp3"));
  panel->RemoveSelectedQueue();
  EXPECT_EQ(names(0), (QStringList{"Anna - Karaoke", "Dan - Four"}));
  EXPECT_EQ(zel::app::ctlSearch::selectedRow(panel->lstQueue), 1);
  // A request list hand-over is not the queue's.
  panel->noteUsedEntry(1, 0, path("Anna - Karaoke.mp3"));
  panel->RemoveSelectedQueue();
  EXPECT_EQ(queGetCount(0), 2);
}

TEST_F(OpenEntries, ThePlaylistsPreviewStopsOnlyWhileThePlayerIsInUse) {
  queue(0, "Anna - Karaoke.mp3");
  queue(0, "Bob - Two.mp3");
  startOn(1);
  int stops = 0;
  panel->stopPlaylistPreview = [&] { ++stops; };
  // Each open uses up one of the two entries, so row 0 is a fresh one in the second round. Only
  // that round, with the player shown, may add to `stops`.
  for (int shown : {0, 1}) {
    m::Options.PlaylistPlayerShown = shown;
    select(panel->lstQueue, 0);
    panel->nmOpenIn_Click(0);
  }
  m::Options.PlaylistPlayerShown = 0;
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(decks[0].opens, 2);
}

TEST_F(OpenEntries, ASearchHitCarriesNoSingerAndASavedSongItsSingerAndKey) {
  ASSERT_GE(sngAddSinger(u"Cleo"), 0);
  const std::u16string p = plat::utf8ToUtf16(music.file("Cleo - Three.zip"));
  ASSERT_GE(sngAddSong(sngGetSingerID(u"Cleo"), -1, p.c_str(), -3), 0);
  index();
  startOn(2);
  select(panel->lstSingers, 0);
  panel->lstSingers_ItemClick();
  ASSERT_EQ(panel->lstSongs->cells()->rowCount(), 1);
  select(panel->lstSongs, 0);
  // The singer and key come from the saved song: Cleo with -3, as stored above.
  panel->nmOpenIn_Click(2);
  EXPECT_EQ(decks[2].file, QString::fromStdU16String(p));
  EXPECT_EQ(decks[2].singer, QStringLiteral("Cleo"));
  EXPECT_EQ(decks[2].key, -3);
  EXPECT_EQ(sngGetSongCount(0), 1);  // saved songs are never removed by an open

  panel->ctlTabStrip1->SetCurTab(0, false, true);
  type(QStringLiteral("bob"));
  ASSERT_EQ(rows(), 1);
  select(panel->lstSearch, 0);
  // A singer left from before must be dropped by the open, or the deck would get "Left Over" with
  // a file that belongs to nobody.
  m::SetCurrentSinger(QStringLiteral("Left Over"), 4);
  panel->nmOpenIn_Click(2);
  EXPECT_EQ(decks[2].file, path("Bob - Two.mp3"));
  EXPECT_TRUE(decks[2].singer.isEmpty());
}

}  // namespace
}  // namespace paneltest
