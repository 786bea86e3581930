// The decks' automation and menus: the display tick over real lines and songs the tests make
// (the time and level methods, the skipping search, repeat, a user's fade, muted and previewing
// decks), the trigger table, the menus' contents, the channel-mode cycle and the karaoke channels.
#include <QDir>
#include <QMenu>
#include <QTimer>

#include "app/lines/linemenus.h"
#include "tests/app/lines/linestest.h"

namespace {

using namespace linestest;
using zel::app::rd;
using zel::app::wr;

// Fixture for triggers and menus. It replaces the popup and the playlist trigger with recorders,
// so a test can inspect a menu without one opening on screen.
class DeckMenusTest : public LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    zel::app::installDeckMenus();
    zel::app::lineTriggerSeams() = {};
    // Keeps the menu and its position and returns at once. A real popup would wait for a choice.
    zel::app::lineTriggerSeams().popup = [this](QMenu* mn, QPoint at) {
      popped = mn;
      poppedAt = at;
    };
    zel::app::lineTriggerSeams().playlistTrigger = [this] { ++playlistTriggers; };
  }
  void TearDown() override {
    // The recorders hold a pointer to this fixture, so they must be gone before it is destroyed.
    zel::app::lineTriggerSeams() = {};
    LinesTest::TearDown();
  }
  // Decks that count as loaded without a song (the trigger logic reads only their marks).
  void fakeLoaded(ctlLine& d, bool finished = false) {
    // Sets the name directly instead of calling OpenFile, so the engine loads nothing and the deck
    // can be marked at will.
    d.FileName_ = QStringLiteral("/songs/x.mp3");
    wr(d.record().finished, finished ? 1 : 0);
  }
  // Counts how often a deck was triggered, by the line it leaves in the host's log. Deck numbers
  // start at 0, and the count runs on until the log is cleared.
  int triggered(int deck) const {
    return static_cast<int>(std::count(decks->log.begin(), decks->log.end(), "EnsureLineVisible " + std::to_string(deck)));
  }
  // Returns the object names in menu order, without separators and hidden items, so one comparison
  // checks both the choice and the order of items.
  static QStringList visibleItems(QMenu* mn) {
    QStringList out;
    for (QAction* a : mn->actions())
      if (!a->isSeparator() && a->isVisible()) out << a->objectName();
    return out;
  }
  // Calls the display timer's handler directly, so a test needs no waiting and knows exactly when
  // the tick happened.
  void tick(ctlLine& d) { d.tmrDisplay_Timer(); }

  QMenu* popped = nullptr;
  QPoint poppedAt;
  int playlistTriggers = 0;
};

// --- the trigger table ---

TEST_F(DeckMenusTest, TheSkippingSearchWrapsPassesEmptyAndFinishedDecksAndNeverPicksItself) {
  // From deck 1 the search visits 2, 3 and then 0. The marks below are set so that each stop has a
  // different reason to be passed over or taken.
  m::Options.TriggerSkipsEmpty = 1;
  for (int i = 0; i < 4; ++i) decks->add();
  ctlLine& d1 = (*decks)[1];
  fakeLoaded(d1);
  fakeLoaded((*decks)[3], true);  // finished
  wr(d1.record().fadeTail, 1);
  int32_t flag = 0;
  // Only itself and a finished deck have songs: nothing qualifies, the mode stays pending.
  EXPECT_EQ(d1.DoTheTrigger(flag), 0);
  // The mode is still 1, so a later tick can try again once a deck qualifies.
  EXPECT_EQ(rd(d1.record().fadeTail), 1);
  EXPECT_EQ(triggered(1) + triggered(2) + triggered(3) + triggered(0), 0);
  // Deck 0, reached by wrapping past the empty deck 2 and the finished deck 3.
  fakeLoaded((*decks)[0]);
  EXPECT_EQ(d1.DoTheTrigger(flag), 1);
  EXPECT_EQ(triggered(0), 1);
  EXPECT_EQ(triggered(3), 0);
  // -1 marks a trigger that has fired. It keeps later ticks from firing the same trigger again.
  EXPECT_EQ(rd(d1.record().fadeTail), -1);
  EXPECT_EQ(rd(d1.record().finished), 1) << "the overlay shows while the tail still plays";
  // With the flag the search takes a finished deck.
  wr(d1.record().fadeTail, 1);
  wr(d1.record().finished, 0);
  // The mode had to be set to 1 again above, because the last call left it fired. With the flag
  // the search stops at deck 3 before it gets to deck 0.
  flag = 1;
  EXPECT_EQ(d1.DoTheTrigger(flag), 1);
  EXPECT_EQ(triggered(3), 1);
}

// The search makes two passes: the first accepts a loaded deck that has not finished, the second
// accepts finished ones too.
TEST_F(DeckMenusTest, APlaylistTriggerOnAnEmptyDeckPushesOnAndTheSecondPassTakesFinishedDecks) {
  m::Options.TriggerSkipsEmpty = 1;
  for (int i = 0; i < 4; ++i) decks->add();
  fakeLoaded((*decks)[2], true);
  fakeLoaded((*decks)[3], true);
  // Deck 0 is empty, so the request moves on. Deck 1 is empty as well and decks 2 and 3 are
  // finished, so the first pass finds nothing and the second takes deck 2.
  EXPECT_EQ((*decks)[0].Trigger(1), 1);
  EXPECT_EQ(triggered(2), 1) << "the first deck with a song, finished or not";
  EXPECT_EQ(triggered(3), 0);
  // A deck that has not finished comes first.
  decks->log.clear();
  // Marked again because a playlist trigger clears the mark of the deck it takes. Now deck 2 is
  // finished and deck 3 is not.
  wr((*decks)[2].record().finished, 1);
  fakeLoaded((*decks)[3]);
  EXPECT_EQ((*decks)[0].Trigger(1), 1);
  // Deck 3 wins although deck 2 comes earlier in the order, since the first pass ends before
  // finished decks are considered.
  EXPECT_EQ(triggered(3), 1);
  EXPECT_EQ(triggered(2), 0);
}

// The argument tells who asks: 0 is an ordinary trigger, 1 is the playlist.
TEST_F(DeckMenusTest, TriggerRefusesAnEmptyDeckAndAFinishedOneUnlessThePlaylistAsks) {
  ctlLine& d = decks->add();
  EXPECT_EQ(d.Trigger(0), 0);
  EXPECT_EQ(d.Trigger(1), 0) << "no pushing on without skipping";
  fakeLoaded(d, true);
  EXPECT_EQ(d.Trigger(0), 0);
  EXPECT_EQ(rd(d.record().finished), 1);
  EXPECT_EQ(d.Trigger(1), 1);
  // A trigger that is accepted clears the finished mark, while the refused one above left it set.
  EXPECT_EQ(rd(d.record().finished), 0);
  EXPECT_EQ(triggered(0), 1);
}

TEST_F(DeckMenusTest, TheLastDeckStartsDeckZeroAndModesEndFired) {
  for (int i = 0; i < 3; ++i) decks->add();
  ctlLine& last = (*decks)[2];
  fakeLoaded((*decks)[0]);
  fakeLoaded(last);
  int32_t flag = 0;
  wr(last.record().fadeTail, 1);
  // Without skipping the call returns 0 even though it fired, so the log and the mode are what
  // show the result. The deck after number 2 of three is number 0.
  EXPECT_EQ(last.DoTheTrigger(flag), 0);
  EXPECT_EQ(triggered(0), 1);
  EXPECT_EQ(rd(last.record().fadeTail), -1);
  // The playlist player, only while it is in use.
  for (int inUse : {1, 0}) {
    m::Options.PlaylistPlayerShown = inUse;
    // Mode 2 hands over to the playlist player. It is set again for each round because firing
    // turns it into -1.
    wr(last.record().fadeTail, 2);
    last.DoTheTrigger(flag);
    // The mode ends fired in both rounds, also when the player is not in use and nothing was
    // started.
    EXPECT_EQ(rd(last.record().fadeTail), -1);
  }
  EXPECT_EQ(playlistTriggers, 1);
  // Off the main output nothing fires and the mode stays.
  wr(last.record().noSingerCredit, 1);
  wr(last.record().fadeTail, 1);
  EXPECT_EQ(last.DoTheTrigger(flag), 0);
  // With the deck off the main output the trigger is held back and not used up, so the mode keeps
  // its 1. The count checked next is still the one from the first trigger.
  EXPECT_EQ(rd(last.record().fadeTail), 1);
  EXPECT_EQ(triggered(0), 1);
}

// Mode 3 asks for the outside app. When it can't be used, the backup option decides: 1 starts the
// next deck, 2 the playlist player, and 0 nothing.
TEST_F(DeckMenusTest, TheOutsideAppMissingTakesTheBackupMode) {
  decks->add();
  ctlLine& d = decks->add();
  fakeLoaded((*decks)[0]);
  fakeLoaded(d);
  int32_t flag = 0;
  struct Case {
    int backup, playlist, deck0;
  };
  // Deck 1 is the last of two, so the next deck in the third case is deck 0.
  for (const Case& c : {Case{2, 1, 0}, Case{0, 0, 0}, Case{1, 0, 1}}) {
    SCOPED_TRACE(c.backup);
    playlistTriggers = 0;
    decks->log.clear();
    m::Options.ExtAppBackupTrigger = c.backup;
    wr(d.record().fadeTail, 3);
    EXPECT_EQ(d.DoTheTrigger(flag), 0);
    // The mode counts as fired even with backup 0, so the missing app is not asked for again on
    // each tick.
    EXPECT_EQ(rd(d.record().fadeTail), -1);
    EXPECT_EQ(playlistTriggers, c.playlist);
    EXPECT_EQ(triggered(0), c.deck0);
  }
}

TEST_F(DeckMenusTest, TheMarkerFollowsThePercentage) {
  ctlLine& d = decks->add();
  // The expected positions fit a start at 2 and 1.4 pixels for each percent: 50 gives 2 + 70 = 72,
  // and 99 gives 2 + 138.6, rounded to 141.
  for (auto [percent, left] : {std::pair{0, 2}, {50, 72}, {99, 141}}) {
    wr(d.record().percent, percent);
    wr(d.record().paused, 0);
    tick(d);
    EXPECT_EQ(d.trackerLeft(), left) << percent;
  }
  // Paused before the percentage changes, so the tick would move the marker to 72 if it ignored
  // the pause.
  wr(d.record().paused, 1);
  wr(d.record().percent, 50);
  tick(d);
  EXPECT_EQ(d.trackerLeft(), 141) << "a paused line's marker stays";
}

// --- the tick over real lines ---

class DeckTickTest : public DeckMenusTest {
 protected:
  // Starts the line in the engine, where 0 means success, and then updates the buttons to match.
  bool play(ctlLine& d) {
    if (zelPlay(&d.record(), 0) != 0) return false;
    d.UpdateButtons();
    return true;
  }
  // True once the engine has left the playing state and the overlay is up. The overlay shows that
  // the display tick has handled the end, which may come after the engine's own stop.
  bool ended(ctlLine& d) { return rd(d.record().state) != 2 && d.lblFinished->isVisibleTo(&d); }
};

TEST_F(DeckTickTest, TheTimeMethodFiresOnceSecondsBeforeTheEnd) {
  m::Options.TriggerMethod = 0;
  m::Options.TriggerSeconds = 1;
  ctlLine& a = decks->add();
  ctlLine& b = decks->add();
  ASSERT_TRUE(load(a, writeWav(dir.file("a.wav"), 2.2)));
  ASSERT_TRUE(load(b, writeWav(dir.file("b.wav"), 6.0, 0.3, 660)));
  decks->log.clear();
  // The modes are set after the loads. Deck b gets 0 so that it starts nothing when its turn
  // comes.
  wr(a.record().fadeTail, 1);
  wr(b.record().fadeTail, 0);
  ASSERT_TRUE(play(a));
  ASSERT_TRUE(waitUntil([&] { return state(b) == 2; }, 4000));
  EXPECT_EQ(state(a), 2) << "fired before the end";
  // timeLeft counts hundredths of a second, so one second before the end is 100. The lower bound
  // allows half a second for a late tick.
  EXPECT_GT(rd(a.record().timeLeft), 50);
  EXPECT_LE(rd(a.record().timeLeft), 100);
  EXPECT_EQ(rd(a.record().fadeTail), -1);
  ASSERT_TRUE(waitUntil([&] { return ended(a); }, 5000));
  EXPECT_EQ(rd(a.record().finished), 1);
  EXPECT_EQ(rd(a.record().fadeTail), 0) << "the end of play resets a fired trigger";
  // Still one: the end of play did not fire the trigger a second time.
  EXPECT_EQ(triggered(1), 1);
  zelStop(&b.record(), 0, 0);
}

TEST_F(DeckTickTest, TheLevelMethodFiresAtAQuietTailOrElseAtTheEndOfPlay) {
  m::Options.TriggerMethod = 1;
  ctlLine& a = decks->add();
  ctlLine& b = decks->add();
  ctlLine& c = decks->add();
  // 1 s of tone, then 1.2 s of silence.
  std::string quiet = writeWav(dir.file("quiet.wav"), 2.2);
  {
    std::string s = zeltest::readFile(quiet);
    // Keeps the 44-byte header and the first second, at 4 bytes for each sample pair, and zeroes
    // the rest. The length stays 2.2 s, so the time left at the start of the silence is 1.2 s.
    std::fill(s.begin() + 44 + kRate * 4, s.end(), '\0');
    zeltest::writeFile(quiet, s);
  }
  ASSERT_TRUE(load(a, quiet));
  ASSERT_TRUE(load(b, writeWav(dir.file("loud.wav"), 1.0)));
  ASSERT_TRUE(load(c, writeWav(dir.file("c.wav"), 6.0)));
  decks->log.clear();
  // A chain: a starts b and b starts c. Deck c has mode 0, so the chain stops there.
  wr(a.record().fadeTail, 1);
  wr(b.record().fadeTail, 1);
  wr(c.record().fadeTail, 0);
  // The songs are buffered whole before they start: the tail is scanned once the line plays.
  shelltest::processUntil([] { return false; }, 300);
  ASSERT_TRUE(play(a));
  ASSERT_TRUE(waitUntil([&] { return state(b) == 2; }, 4000)) << "the quiet tail starts the next deck";
  EXPECT_EQ(state(a), 2);
  // The silence begins with 120 hundredths left. The limit of 125 leaves a little room for the
  // reading.
  EXPECT_LE(rd(a.record().timeLeft), 125) << "not before the tone ended";
  EXPECT_GT(rd(a.record().timeLeft), 50);
  // No trigger point known: the trigger waits for the end of play, and fires once.
  QTimer unknown;
  // Repeated every millisecond rather than set once, so a value written while b plays does not
  // last.
  QObject::connect(&unknown, &QTimer::timeout, [&] { wr(b.record().endTail, 0); });
  unknown.start(1);
  ASSERT_TRUE(waitUntil([&] { return state(c) == 2; }, 5000));
  // Deck b had already stopped when c started, which shows that the end of play fired the trigger.
  EXPECT_NE(state(b), 2);
  EXPECT_TRUE(waitUntil([&] { return ended(a) && ended(b); }, 4000));
  EXPECT_EQ(triggered(1), 1);
  EXPECT_EQ(triggered(2), 1);
  zelStop(&c.record(), 0, 0);
}

TEST_F(DeckTickTest, MutedAndPreviewingDecksStopWithoutFiringAndAFadedOneShowsNoOverlay) {
  m::Options.TriggerMethod = 0;
  m::Options.TriggerSeconds = 1;
  ctlLine& muted = decks->add();
  ctlLine& preview = decks->add();
  ctlLine& faded = decks->add();
  ctlLine& target = decks->add();
  for (ctlLine* d : {&muted, &preview, &faded, &target}) {
    ASSERT_TRUE(load(*d, writeWav(dir.file("s" + std::to_string(d->number) + ".wav"), 1.5)));
    // Every deck is given a trigger to the next one at first, so for the muted and the previewing
    // deck silence at the end is a real refusal.
    wr(d->record().fadeTail, 1);
  }
  m::Options.TriggerSkipsEmpty = 1;
  decks->log.clear();
  wr(target.record().fadeTail, 0);
  muted.setXfState(0);
  muted.UpdateButtons();
  // Crossfader state 0 takes the deck off the main output. The mark that the trigger logic reads
  // is set by UpdateButtons, hence the call before this check.
  ASSERT_EQ(rd(muted.record().noSingerCredit), 1);
  preview.Previewing = true;
  // The preview state is built by hand: 2 is the side to return to, while the deck itself is moved
  // to 0 below.
  preview.savedXfState = 2;
  preview.savedCue = 0;
  preview.setXfState(0);
  wr(faded.record().fadeTail, 0);
  for (ctlLine* d : {&muted, &preview, &faded}) ASSERT_TRUE(play(*d));
  faded.mnuFadeOut_Click();
  // State 1 is a loaded deck that is not playing, so all three lines have ended in the engine by
  // now.
  ASSERT_TRUE(waitUntil([&] { return state(muted) == 1 && state(preview) == 1 && state(faded) == 1; }, 6000));
  // The decks' display ticks see the ends; on a loaded machine they may come late.
  shelltest::processUntil([&] { return rd(muted.record().finished) == 1 && !preview.Previewing && faded.fadingOut == 0; });
  // Gives a late trigger another 250 ms to show itself. Without the wait the checks for nothing
  // started could pass too early.
  shelltest::processUntil([] { return false; }, 250);
  EXPECT_EQ(state(target), 1) << "nothing triggered";
  EXPECT_EQ(triggered(3), 0);
  EXPECT_EQ(rd(muted.record().finished), 1);
  EXPECT_FALSE(preview.Previewing);
  EXPECT_EQ(preview.xfState(), 2) << "the crossfader side is back";
  EXPECT_EQ(rd(faded.record().finished), 0) << "a track the user faded out shows no overlay";
  EXPECT_EQ(faded.fadingOut, 0);
}

TEST_F(DeckTickTest, RepeatRestartsTheTrackAndIsNeverCleared) {
  // Auto clear would empty a deck whose track has ended. It is switched on to prove that a
  // repeating deck is exempt.
  m::Options.AutoClearLine = 1;
  m::Options.TriggerMethod = 0;
  m::Options.TriggerSeconds = 0;
  ctlLine& d = decks->add();
  ASSERT_TRUE(load(d, writeWav(dir.file("r.wav"), 1.0)));
  wr(d.record().fadeTail, 4);
  ASSERT_TRUE(play(d));
  int wraps = 0, last = 0;
  waitUntil([&] {
    const int p = rd(d.record().percent);
    // A restart shows as a large drop in the percentage, for example from 95 to 0. The margin of
    // 30 keeps small steps back from being counted.
    if (p + 30 < last) ++wraps;
    last = p;
    return wraps >= 2;
  }, 6000);
  EXPECT_GE(wraps, 2);
  EXPECT_FALSE(d.FileName().isEmpty());
  // Repeat stays armed at 4, unlike the modes that turn into -1 when they fire, so the track can
  // restart again and again.
  EXPECT_EQ(rd(d.record().fadeTail), 4);
  zelStop(&d.record(), 0, 0);
}

// --- the menus ---

TEST_F(DeckMenusTest, TheSettingsMenuShowsWhatTheLineCanDo) {
  ctlLine& d = decks->add();
  const std::string song = writeWav(dir.file("m.wav"), 3.0);
  auto open = [&](int alignToTop) {
    // Cleared before each call, so a refused menu returns null and not the one from the call
    // before.
    popped = nullptr;
    zel::app::DoSettingsMenu(d, alignToTop);
    return popped;
  };
  zel::app::LineMenus& mn = zel::app::menusOf(d);
  struct Row {
    const char* what;
    std::function<void()> prepare;
    int alignToTop;
    QStringList shown;
    const char* def;
  };
  const QStringList loadedItems{"mnuID3", "mnuDisplay", "mnuEditSinger", "mnuFadeOut", "mnuAudMix", "mnuChannel"};
  // The rows share one deck and build on each other: empty, file remembered, loaded, playing,
  // finished. Their order must be kept, as "from the title display" relies on the song loaded one
  // row earlier.
  std::vector<Row> rows{
      {"empty", [] {}, 0, {"mnuOpen", "mnuAbout", "mnuCancel1"}, "mnuOpen"},
      {"empty, a file remembered", [&] { d.reopenFile = QString::fromStdString(song); }, 0,
       {"mnuReopen", "mnuOpen", "mnuAbout", "mnuCancel1"}, "mnuReopen"},
      {"stopped", [&] { ASSERT_TRUE(load(d, song)); }, 0,
       QStringList{"mnuClear", "mnuOpenInFolder", "mnuOpen"} + loadedItems + QStringList{"mnuAbout", "mnuCancel1"},
       "mnuClear"},
      {"from the title display", [] {}, 1,
       {"mnuClear", "mnuOpenInFolder", "mnuOpen", "mnuID3", "mnuDisplay", "mnuEditSinger", "mnuCancel1"}, "mnuClear"},
      {"playing", [&] { ASSERT_EQ(zelPlay(&d.record(), 0), 0); }, 0,
       QStringList{"mnuOpen"} + loadedItems + QStringList{"mnuAbout", "mnuCancel1"}, "mnuOpen"},
      {"finished", [&] {
         zelStop(&d.record(), 0, 0);
         settle(d);
         // Marked by hand after the stop, so the row does not have to wait for the track to play
         // to its end.
         wr(d.record().finished, 1);
       }, 0, {"mnuClear", "mnuOpenInFolder", "mnuOpen", "mnuAbout", "mnuCancel1"}, "mnuClear"},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.prepare();
    ASSERT_EQ(open(r.alignToTop), mn.mnuRC);
    EXPECT_EQ(visibleItems(mn.mnuRC), r.shown);
    EXPECT_EQ(mn.mnuRC->defaultAction()->objectName(), QString::fromLatin1(r.def));
  }
  // The last row used alignment 0, which puts the menu at the lower left corner of button 24. From
  // the title display it opens at a fixed point of the deck instead.
  EXPECT_EQ(poppedAt, d.mapToGlobal(QPoint(0, d.btn[24]->height())) + d.btn[24]->pos());
  open(1);
  EXPECT_EQ(poppedAt, d.mapToGlobal(QPoint(1, 70)));
  // Nothing opens while a menu is open.
  m::MenuOpen = 1;
  EXPECT_EQ(open(0), nullptr);
  // Has to go back to 0, or every later menu would be refused.
  m::MenuOpen = 0;
  // Karaoke channels: a song without graphics offers none.
  EXPECT_FALSE(mn.mnuChannel->menuAction()->isEnabled());
}

TEST_F(DeckMenusTest, TheFadeHintNamesTheFirstTenDecksKeys) {
  ctlLine& d = decks->add();
  // The key is the deck's number plus one, with 0 standing for the tenth deck: number 9 gives 0
  // and number 10 gets no hint. The doubled ampersand shows as a single one in a menu.
  for (auto [number, text] : {std::pair{0, "Fade Out && Stop\t(CTRL+SHIFT+1)"},
                              {9, "Fade Out && Stop\t(CTRL+SHIFT+0)"},
                              {10, "Fade Out && Stop"}}) {
    // The number is changed on the same deck, which saves building eleven. It is put back after
    // the loop.
    d.number = number;
    zel::app::DoSettingsMenu(d, 0);
    EXPECT_EQ(d.mnuFadeOut->text(), QString::fromLatin1(text));
  }
  d.number = 0;
}

TEST_F(DeckMenusTest, TheKaraokeChannelMenuOffersTheChannelsTheSongUses) {
  ctlLine& d = decks->add();
  ASSERT_TRUE(load(d, writeMp3G(dir.path(), "k", 3.0, {1, 4})));
  zel::app::LineMenus& mn = zel::app::menusOf(d);
  wr(d.record().cdgChannel, 0);
  zel::app::DoSettingsMenu(d, 0);
  ASSERT_TRUE(mn.mnuChannel->menuAction()->isEnabled());
  // The song was written with channels 1 and 4. Channel 0 is offered as well, because it is the
  // default choice.
  EXPECT_EQ(visibleItems(mn.mnuChannel), (QStringList{"mnuCH_0", "mnuCH_1", "mnuCH_4"}));
  EXPECT_EQ(mn.mnuCH[0]->text(), QStringLiteral("Channel 0 Only (Default)"));
  EXPECT_EQ(mn.mnuCH[4]->text(), QStringLiteral("Channel 4"));
  // Any position other than 0 would do: it makes the reset visible when the channel changes.
  wr(d.record().karaokePosition, 500);
  mn.mnuCH[4]->trigger();
  EXPECT_EQ(rd(d.record().cdgChannel), 4);
  EXPECT_EQ(rd(d.record().karaokePosition), 0);
  // The check marks are set when the menu is prepared, so it must be opened again to show the new
  // choice.
  zel::app::DoSettingsMenu(d, 0);
  EXPECT_TRUE(mn.mnuCH[0]->isChecked()) << "channel 0 is always drawn";
  EXPECT_TRUE(mn.mnuCH[4]->isChecked());
  EXPECT_FALSE(mn.mnuCH[1]->isChecked());
  // From the title display the submenu is left disabled.
  zel::app::DoSettingsMenu(d, 1);
  EXPECT_FALSE(mn.mnuChannel->menuAction()->isEnabled());
}

TEST_F(DeckMenusTest, TheChannelModeButtonCyclesAndStoresEachStepInTheSongsSettings) {
  ctlLine& d = decks->add();
  // The song gets a folder of its own, so the text file found there can only be its settings.
  const std::string folder = dir.file("mpx");
  QDir().mkpath(QString::fromStdString(folder));
  ASSERT_TRUE(load(d, writeWav(folder + "/song.wav", 2.0)));
  auto stored = [&] {
    const QStringList files = QDir(QString::fromStdString(folder)).entryList({"*.txt"});
    return files.isEmpty() ? std::string() : zeltest::readFile(folder + "/" + files[0].toStdString());
  };
  // Starts at mode 0 and goes once round. The picture's number is the mode plus one, so mode 3
  // shows mpx4 and the step back to 0 shows mpx1.
  for (int step : {1, 2, 3, 0}) {
    zel::app::mpxMouse(d, 1, 1);
    EXPECT_EQ(rd(d.record().channelMode), step);
    EXPECT_EQ(d.mpx->pictureName(), QStringLiteral("mpx%1").arg(step + 1));
    if (step) {
      EXPECT_NE(stored().find("Multiplex=" + std::to_string(step)), std::string::npos) << stored();
    } else {
      // Mode 0 is the default and leaves no entry, so the entry from step 3 must have been
      // removed.
      EXPECT_EQ(stored().find("Multiplex"), std::string::npos) << stored();
    }
  }
  // The right button opens "MultiPlex" with its Cancel item.
  zel::app::mpxMouse(d, 2, 0);
  zel::app::LineMenus& mn = zel::app::menusOf(d);
  EXPECT_EQ(popped, mn.mnuAudMix);
  EXPECT_TRUE(d.mnuCancel[7]->isVisible());
  // The menu sets a mode directly. From 0 the button would have gone to 1, so 2 proves that the
  // choice was not just another step.
  mn.mnuMono[2]->trigger();
  EXPECT_EQ(rd(d.record().channelMode), 2);
  EXPECT_EQ(d.mpx->pictureName(), QStringLiteral("mpx3"));
}

TEST_F(DeckMenusTest, ButtonMenusPadPreviewAndTrigger) {
  ctlLine& d = decks->add();
  zel::app::LineMenus& mn = zel::app::menusOf(d);
  // The pad takes the chosen entry, whichever it was.
  for (auto [entry, pad] : {std::pair{0, 0}, {1, 1}, {1, 1}, {0, 0}}) {
    mn.mnuBoost[static_cast<size_t>(entry)]->trigger();
    EXPECT_EQ(rd(d.record().duck), pad);
  }
  zel::app::showButtonMenu(d, 4, 0);
  EXPECT_EQ(popped, mn.mnuBoost6);
  // Preview: "Never" is kept at once.
  m::Options.PreviewMutesMain = 1;
  zel::app::showButtonMenu(d, 3, 0);
  EXPECT_EQ(popped, mn.mnuPreviewPopup);
  EXPECT_TRUE(mn.mnuPreviewMute1->isChecked());
  EXPECT_EQ(mn.mnuPreviewPopup->defaultAction(), mn.mnuPreviewTitle);
  mn.mnuPreviewMute3->trigger();
  EXPECT_EQ(m::Options.PreviewMutesMain, 0);
  // Trigger: with the outside app off its items are greyed and a default of 3 becomes 1.
  zelSetRegInt("External App Enabled", 0);
  m::Options.DefaultTriggerMode = 3;
  zel::app::showButtonMenu(d, 22, 1);
  EXPECT_EQ(popped, mn.mnuTrigger);
  EXPECT_FALSE(d.mnuTrigMode[3]->isEnabled());
  EXPECT_FALSE(d.mnuDefTrigMode[3]->isEnabled());
  // A default that can't be carried out is replaced when the menu opens, and the option itself
  // changes, not just the check mark.
  EXPECT_EQ(m::Options.DefaultTriggerMode, 1);
  EXPECT_TRUE(d.mnuDefTrigMode[1]->isChecked());
  zelSetRegInt("External App Enabled", 1);
  zel::app::showButtonMenu(d, 22, 1);
  EXPECT_TRUE(d.mnuTrigMode[3]->isEnabled());
  // The items.
  d.mnuTrigMode[5]->trigger();
  // Menu index and mode are not the same number throughout: item 5 sets mode 4, the repeat, while
  // item 2 sets mode 2.
  EXPECT_EQ(rd(d.record().fadeTail), 4);
  EXPECT_TRUE(d.mnuTrigMode[5]->isChecked());
  d.mnuTrigMode[2]->trigger();
  EXPECT_EQ(rd(d.record().fadeTail), 2);
  d.mnuDefTrigMode[5]->trigger();
  EXPECT_EQ(m::Options.DefaultTriggerMode, 4);
  m::Options.TriggerSkipsEmpty = 0;
  mn.mnuTriggerSkipsEmpty->trigger();
  EXPECT_EQ(m::Options.TriggerSkipsEmpty, 1);
  // The text follows the option: with skipping on, the item speaks of the next available line.
  EXPECT_EQ(d.mnuTrigMode[1]->text(), QStringLiteral("Trigger Next Available Line"));
  zelSetRegInt("External App Enabled", 0);
}

TEST_F(DeckMenusTest, TheFinishedMenuRestoresOrClears) {
  ctlLine& d = decks->add();
  zel::app::LineMenus& mn = zel::app::menusOf(d);
  fakeLoaded(d);
  // -1 is a trigger that has fired. The first reset must leave it alone because the deck is not
  // marked finished.
  wr(d.record().fadeTail, -1);
  mn.mnuResetLine->trigger();
  EXPECT_EQ(rd(d.record().fadeTail), -1) << "a line that is not finished is left alone";
  wr(d.record().finished, 1);
  m::Options.DefaultTriggerMode = 2;
  zel::app::lblFinishedPress(d);
  EXPECT_EQ(popped, mn.mnuFinished);
  EXPECT_EQ(mn.mnuFinished->defaultAction(), mn.mnuResetLine);
  mn.mnuResetLine->trigger();
  EXPECT_EQ(rd(d.record().finished), 0);
  // The fired -1 is replaced by the default mode, so a restored deck will trigger again at its
  // next end.
  EXPECT_EQ(rd(d.record().fadeTail), 2);
  // Marked again because the restore above cleared the mark, and clearing is to be tried on a
  // finished deck.
  wr(d.record().finished, 1);
  mn.mnuResetClear->trigger();
  EXPECT_TRUE(d.FileName().isEmpty());
}

}  // namespace
