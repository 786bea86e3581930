// The inline singer-name editor over the queue and request rows, its saved-singer suggestions and
// the commit with its rename of a saved singer, on the engine's stores with QTest keys.
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

using shelltest::boxes;
using shelltest::RecordedBoxes;
using zel::app::ctlSearch;

// Drives the in-place singer editor through a live panel and reads the result back from the
// engine's stores. A test fills the lists with add and the saved singers with saved, then calls
// open, which saves both lists before the panel loads them, so entries are added before it or
// saved and loaded again by the test. After that f2 or an armed timer opens the box, keys or a
// focus change end the edit, and singer and savedNames show what was stored. The stores and the
// options are shared by the whole process, so they are reset around each test.
class EditSinger : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    zelSetRegInt("Queue Auto Cleanup", 2);
    clearStores();
    // The options are globals that SuggestionsCapOptionsRebuildsAndPlace switches off, so they are
    // set again before each test.
    m::Options.SuggestionsOnQueueAdd = 1;
    m::Options.SuggestionThumbnails = 1;
  }
  void TearDown() override {
    PanelTest::TearDown();
    clearStores();
  }
  static void clearStores() {
    queDeleteAll(0);
    queDeleteAll(1);
    // Deleting runs from the last index down, since a deletion from the front would shift the
    // singers behind it. With three singers the calls are for 2, 1 and 0.
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  // Puts one entry in a list, 0 for the queue and 1 for the requests. The check uses ASSERT, which
  // gtest allows only in functions returning void, so the new index is not handed back.
  void add(int32_t list, const char16_t* singer, const std::string& rel) {
    const std::u16string p = plat::utf8ToUtf16(song(rel));
    ASSERT_GE(queAddSong(list, p.c_str(), singer, u"", 0, 1700000000, -1, nullptr, nullptr), 0);
  }
  // Stores a singer with the given number of songs, each with a path of its own: Annie with 2 gets
  // saved/Annie0.mp3 and saved/Annie1.mp3. With 0 the singer is saved without songs.
  void saved(const char16_t* name, int songs) {
    const int32_t id = sngAddSinger(name);
    ASSERT_GE(id, 0);
    for (int i = 0; i < songs; ++i) {
      const std::u16string p = plat::utf8ToUtf16(song("saved/" + plat::utf16ToUtf8(name) + std::to_string(i) + ".mp3"));
      ASSERT_GE(sngAddSong(id, -1, p.c_str(), 0), 0);
    }
  }
  // The panel on `tab` with its lists loaded, shown and active, so focus moves as for the host.
  void open(int tab = 1) {
    queSave(0);
    queSave(1);
    start();
    // No request service is handed to the panel, so the request list holds only what the test
    // added.
    panel->requestService = [] { return nullptr; };
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    panel->LoadQueue();
    panel->LoadRequests();
    panel->LoadSingers();
    panel->activateWindow();
    // Qt gives the keyboard focus only inside the active window, so the focus checks of the tests
    // would mean nothing before this wait is over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  }
  // Tab 1 is the queue and every other number gives the request list; the tests pass 3 for it.
  // These are tab numbers, while add and singer take list numbers 0 and 1.
  widgets::EngineListView* list(int tab) const { return tab == 1 ? panel->lstQueue : panel->lstRequests; }
  void select(int tab, int row) {
    list(tab)->setFocus();
    // ClearAndSelect drops an earlier selection, such as one made by selectAll, so exactly this
    // row is selected afterwards.
    list(tab)->selectionModel()->setCurrentIndex(list(tab)->cells()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Opens the editor by calling the menu item's handler, without a key press. The real F2 key is
  // sent only in F2WhileOpenOpensAgainOnTheSelectedRow.
  void f2(int tab, int row) {
    select(tab, row);
    panel->nmEditSinger_Click();
    ASSERT_TRUE(panel->txtEditSinger->isVisible());
  }
  QLineEdit* box() const { return panel->txtEditSinger; }
  QString singer(int32_t l, int32_t i) const { return ctlSearch::readQueueEntry(l, i).singer; }
  // A hidden box is not enough: the row and the list it was editing must be dropped too, or a
  // later commit or focus check would still find a target.
  bool closed() const { return box()->isHidden() && panel->editRow == -1 && panel->editList == nullptr; }
  // The focus goes to the list under the editor, and the panel answers it.
  void leave(int tab) {
    list(tab)->setFocus();
    // Two outcomes end the wait. An accepted or dropped edit hides the box, while a refused name
    // brings the focus back to it and would never meet the first condition.
    ASSERT_TRUE(shelltest::processUntil([&] { return box()->isHidden() || QApplication::focusWidget() == box(); }));
  }
  // The plain names come from the user data of the items, because the visible text carries the
  // song count as well, as in "Ann  (1 Saved Song)".
  QStringList suggestionKeys() const {
    QStringList k;
    for (int i = 0; i < panel->lstEditSinger->count(); ++i) k << panel->lstEditSinger->item(i)->data(Qt::UserRole).toString();
    return k;
  }
  // Names in the order of the store's own indexes, not sorted, so the tests can compare the order
  // of the suggestions with it.
  QStringList savedNames() const {
    QStringList n;
    for (int32_t i = 0; i < sngGetSingerCount(); ++i) {
      char16_t b[kZelSingerNameUnits] = {};
      sngGetSinger(i, b, nullptr, 0);
      n << QString::fromStdU16String(std::u16string(plat::u16view(b, kZelSingerNameUnits)));
    }
    return n;
  }
};

TEST_F(EditSinger, EnterTrimsAndEscAfterF2ChangesNothing) {
  add(0, u"Ann", "a/One.mp3");
  add(0, u"Bob", "a/Two.mp3");
  open();
  f2(1, 1);
  EXPECT_EQ(box()->text(), QStringLiteral("Bob"));
  // The whole name is selected on opening, so typing replaces it. That is why the keys below give
  // "Bobby" and not "BobBobby".
  EXPECT_EQ(box()->selectedText(), QStringLiteral("Bob"));
  EXPECT_EQ(panel->editRow, 1);
  EXPECT_EQ(panel->editListNo, 0);
  EXPECT_EQ(panel->editList, panel->lstQueue);
  // Over the singer cell of the row, after its painted number.
  const QRect cell = panel->lstQueue->visualRect(panel->lstQueue->cells()->index(1, 0));
  const QPoint at = panel->lstQueue->viewport()->mapTo(panel.get(), cell.topLeft());
  EXPECT_EQ(box()->x(), at.x() + 2 + zelGetIndexOffset(2));
  // One pixel is allowed for rounding. A 20 pixel high rectangle at 0 has its bottom at 19, so its
  // centre is 9, while half the height is 10.
  EXPECT_LE(std::abs(box()->geometry().center().y() - (at.y() + cell.height() / 2)), 1);

  QTest::keyClicks(box(), QStringLiteral("Bobby"));
  QTest::keyClick(box(), Qt::Key_Escape);
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(0, 1), QStringLiteral("Bob"));
  EXPECT_EQ(QApplication::focusWidget(), panel->lstQueue);

  f2(1, 0);
  // The spaces around the name are typed into the box and taken off by the commit, so the entry
  // gets "Zed".
  QTest::keyClicks(box(), QStringLiteral("  Zed  "));
  QTest::keyClick(box(), Qt::Key_Return);
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(0, 0), QStringLiteral("Zed"));
  // The commit must leave the edited row selected.
  EXPECT_EQ(ctlSearch::selectedRow(panel->lstQueue), 0);

  // At most what the entry holds.
  f2(1, 0);
  // The 45 characters replace the selected "Zed" and overrun the limit, so the box holds exactly
  // the limit and the surplus is dropped.
  QTest::keyClicks(box(), QString(45, u'x'));
  EXPECT_EQ(box()->text().size(), ctlSearch::kEditSingerLength);
}

TEST_F(EditSinger, RefusedCharactersPasteAndTheTip) {
  add(0, u"Bob", "a/One.mp3");
  open();
  f2(1, 0);
  // End drops the selection, so the keys that follow add to "Bob" instead of replacing it.
  QTest::keyClick(box(), Qt::Key_End);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> refused = {
      {"dollar", [&] { QTest::keyClicks(box(), QStringLiteral("$")); }},
      {"accented", [&] {
         // As an input method delivers it: no key code of its own.
         QKeyEvent e(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
         QApplication::sendEvent(box(), &e);
       }},
  };
  for (const Case& c : refused) {
    c.act();
    EXPECT_EQ(box()->text(), QStringLiteral("Bob")) << c.what;
    EXPECT_TRUE(panel->pAllowed->isVisible()) << c.what;
    // QRect's bottom is the last row inside the box, so one more is the first row below it and the
    // tip touches the box without covering it.
    EXPECT_EQ(panel->pAllowed->y(), box()->geometry().bottom() + 1) << c.what;
    EXPECT_TRUE(panel->tmrAllowedTimer.isActive()) << c.what;
    // The accepted "y" makes "Boby" and the Backspace below takes it off again, so the next case
    // starts from "Bob" with the tip hidden.
    QTest::keyClicks(box(), QStringLiteral("y"));
    EXPECT_TRUE(panel->pAllowed->isHidden()) << "an accepted key hides the tip: " << c.what;
    QTest::keyClick(box(), Qt::Key_Backspace);
  }
  // What arrives without a key is filtered all the same.
  QApplication::clipboard()->setText(QStringLiteral("O'N\u00e9il $1"));
  // The clipboard's "O'Néil $1" loses the accented letter and the dollar sign and keeps its space,
  // which gives "O'Nil 1" after "Bob". Something was dropped, so the tip comes up as for a refused
  // key.
  QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box()->text(), QStringLiteral("BobO'Nil 1"));
  EXPECT_TRUE(panel->pAllowed->isVisible());
  // Backspace takes off the "1" and leaves the space at the end. The paste of a lone "$" then adds
  // nothing, so the text stays "BobO'Nil " with that space.
  QTest::keyClick(box(), Qt::Key_Backspace);
  QApplication::clipboard()->setText(QStringLiteral("$"));
  box()->paste();  // the mouse's paste
  EXPECT_EQ(box()->text(), QStringLiteral("BobO'Nil "));
  // Select all is the box's own.
  panel->pAllowed->hide();
  // The tip is hidden first, so finding it hidden afterwards proves that Ctrl+A was not taken for
  // a refused character.
  QTest::keyClick(box(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box()->selectedText(), box()->text());
  EXPECT_TRUE(panel->pAllowed->isHidden());
  EXPECT_EQ(qobject_cast<QLabel*>(panel->pAllowedLabels[1])->text(), QStringLiteral("( ' , - . & )"));
  // Near the panel's bottom the tip goes above the editor.
  panel->pAllowed->hide();
  // Only two pixels are left under the box, which is too little for the tip.
  box()->move(box()->x(), panel->height() - box()->height() - 2);
  QTest::keyClicks(box(), QStringLiteral("%"));
  EXPECT_EQ(panel->pAllowed->geometry().bottom() + 1, box()->y());
  EXPECT_EQ(panel->tmrAllowedTimer.interval(), 5000);
}

// An armed edit opens from a timer, and here its handler is called directly instead of waiting.
// The flag onlyUnnamed limits the opening to entries without a real singer.
TEST_F(EditSinger, AutomaticOpeningAndItsCommits) {
  add(0, u"Ann", "a/One.mp3");
  add(0, u"Unknown Singer", "a/Two.mp3");
  add(0, u"[Karaoke]", "a/Three.mp3");
  open();
  struct Case {
    int row;
    bool onlyUnnamed, both;
    bool opens;
  };
  // The rows are Ann, "Unknown Singer" and "[Karaoke]". With onlyUnnamed, rows 1 and 2 open, so a
  // name starting with "[" counts as unnamed, and row 0 does not. Row 1 stays closed once several
  // rows are selected. Without onlyUnnamed, Ann's row opens as well.
  for (const Case c : {Case{1, true, false, true}, Case{2, true, false, true}, Case{0, true, false, false},
                       Case{1, true, true, false}, Case{0, false, false, true}}) {
    select(1, c.row);
    // This comes after select, which would otherwise reduce the selection to one row again.
    if (c.both) panel->lstQueue->selectAll();
    panel->armSingerEdit(c.row, 0, c.onlyUnnamed);
    EXPECT_TRUE(panel->tmrDoEdit.isActive());
    panel->tmrDoEdit_Timer();
    // The timer fires once for each arming, whether or not the editor opened.
    EXPECT_FALSE(panel->tmrDoEdit.isActive());
    EXPECT_EQ(box()->isVisible(), c.opens) << c.row << c.onlyUnnamed << c.both;
    if (c.opens) {
      // This mark separates an automatic opening from F2: with it Escape commits, without it
      // Escape discards.
      EXPECT_EQ(panel->editAutoCommit, 1);
      QTest::keyClick(box(), Qt::Key_Escape);  // commits the entry's own name
    }
    QCoreApplication::processEvents();  // the commit's own focus change settles
    panel->tmrCheckFocus_Timer();       // a target left set is dropped by the focus check
    EXPECT_TRUE(closed()) << c.row << c.onlyUnnamed << c.both << " focus "
                          << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  }
  EXPECT_EQ(singer(0, 0), QStringLiteral("Ann"));
  // Row 2 was opened and committed with its own "[Karaoke]", a name the queue does not keep, so it
  // became "Unknown Singer".
  EXPECT_EQ(singer(0, 2), QStringLiteral("Unknown Singer")) << "\"[\" in the queue";

  // Esc commits what was typed; an emptied box losing the focus names the entry "Unknown Singer".
  select(1, 1);
  panel->armSingerEdit(1, 0, false);
  panel->tmrDoEdit_Timer();
  QTest::keyClicks(box(), QStringLiteral("Kim"));
  QTest::keyClick(box(), Qt::Key_Escape);
  EXPECT_EQ(singer(0, 1), QStringLiteral("Kim"));
  select(1, 1);
  panel->armSingerEdit(1, 0, false);
  panel->tmrDoEdit_Timer();
  // The whole name is selected, so a single Backspace empties the box.
  QTest::keyClick(box(), Qt::Key_Backspace);
  leave(1);
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(0, 1), QStringLiteral("Unknown Singer"));
  // After F2 the same changes nothing.
  f2(1, 0);
  QTest::keyClick(box(), Qt::Key_Backspace);
  // The way the box was opened decides what happens to an empty box that loses the focus. Opened
  // with F2, the entry keeps "Ann"; opened by the timer, the entry above lost "Kim".
  leave(1);
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(0, 0), QStringLiteral("Ann"));
}

TEST_F(EditSinger, FocusLossChecksTheNameAndTheFocusCheckCloses) {
  add(0, u"Ann", "a/One.mp3");
  open();
  RecordedBoxes boxesSeen;
  f2(1, 0);
  // The apostrophe may be typed, yet the name check on losing the focus refuses it. Enter skips
  // that check, as the end of this part shows.
  QTest::keyClicks(box(), QStringLiteral("O'Neil"));
  leave(1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Invalid Singer Name");
  EXPECT_TRUE(box()->isVisible()) << "a refused name keeps the edit";
  EXPECT_EQ(QApplication::focusWidget(), box());
  EXPECT_EQ(box()->selectedText(), QStringLiteral("O'Neil"));
  // The focus is back in the box, so the check has no reason to close the edit.
  panel->tmrCheckFocus_Timer();
  EXPECT_TRUE(box()->isVisible());
  QTest::keyClick(box(), Qt::Key_Return);  // Enter takes it as it stands
  EXPECT_EQ(singer(0, 0), QStringLiteral("O'Neil"));

  // The focus gone to another window: the check closes the edit, saving nothing.
  f2(1, 0);
  QTest::keyClicks(box(), QStringLiteral("Zed"));
  QWidget other;
  other.setWindowTitle(QStringLiteral("another window"));
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QCoreApplication::processEvents();
  // Losing the focus to another window does not end the edit at once. Only the focus check that
  // follows closes it, and "Zed" is not stored.
  EXPECT_TRUE(box()->isVisible());
  panel->tmrCheckFocus_Timer();
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(0, 0), QStringLiteral("O'Neil"));
}

// While the edit's own box is up the focus is in the box and the focus check ticks.
zel::app::ctlSearch* g_boxPanel = nullptr;
// The answer and the panel are globals because the box function is installed as a plain function
// pointer and cannot capture them.
int32_t g_boxAnswer = kZelIdOk;
// Takes the place of the message box and acts out the risky moment: a real window takes the focus
// and the focus check runs while it is up. It records the request, gives the activation back to
// the panel and returns the answer set by the test.
int32_t boxWithFocusCheck(const ZelMessageBoxRequest* r, int32_t* checked) {
  shelltest::boxes().push_back({r->title ? r->title : "", r->instruction ? r->instruction : "", r->text ? r->text : ""});
  if (checked) *checked = 0;
  QWidget modal;
  modal.setFocusPolicy(Qt::StrongFocus);
  modal.show();
  modal.activateWindow();
  QTest::qWaitForWindowActive(&modal);
  modal.setFocus();
  QCoreApplication::processEvents();
  // The focus is outside the panel here, just as in the test with another window, where this check
  // closes the edit. While the panel's own box is up the edit has to stay open.
  g_boxPanel->tmrCheckFocus_Timer();
  modal.hide();
  // As a closed modal box hands the activation back to its owner.
  g_boxPanel->activateWindow();
  // The box call returns only once the panel is active again, so the code after it can put the
  // focus back into the editor.
  QTest::qWaitForWindowActive(g_boxPanel);
  return g_boxAnswer;
}

// Runs the refusal box and the rename question in turn, with the focus check ticking inside both
// of them.
TEST_F(EditSinger, AnEditOutlastsItsOwnBoxes) {
  saved(u"Ann", 0);
  add(0, u"Ann", "a/One.mp3");
  open();
  g_boxPanel = panel.get();
  ZelUiServices services{};
  services.messageBox = &boxWithFocusCheck;
  zelSetUiServices(&services);
  boxes().clear();
  f2(1, 0);
  QTest::keyClicks(box(), QStringLiteral("O'Neil"));
  leave(1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(box()->isVisible()) << "the refused name keeps its edit";
  EXPECT_EQ(panel->editRow, 0);
  EXPECT_EQ(QApplication::focusWidget(), box());
  // The question, with Yes: the rename reaches the entry and the saved singer.
  g_boxAnswer = kZelIdYes;
  box()->selectAll();
  QTest::keyClicks(box(), QStringLiteral("Annabel"));
  QTest::keyClick(box(), Qt::Key_Return);
  // The first box refused "O'Neil" and the second asked about the rename, since "Ann" is a saved
  // singer and "Annabel" is not.
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(singer(0, 0), QStringLiteral("Annabel"));
  EXPECT_EQ(savedNames(), QStringList{QStringLiteral("Annabel")});
  EXPECT_TRUE(closed());
  // The services are set for the whole engine, so the test's box function is taken out and the
  // usual ones are installed again for the tests that follow.
  zelSetUiServices(nullptr);
  widgets::installEngineUiServices();
}

TEST_F(EditSinger, F2WhileOpenOpensAgainOnTheSelectedRow) {
  add(0, u"Ann", "a/One.mp3");
  add(0, u"Bob", "a/Two.mp3");
  open();
  f2(1, 0);
  QTest::keyClicks(box(), QStringLiteral("Typed"));
  // Changing the current row through the selection model does not move the focus. The box stays
  // open on row 0 and is the one to get the F2 key.
  panel->lstQueue->selectionModel()->setCurrentIndex(panel->lstQueue->cells()->index(1, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(box(), Qt::Key_F2);
  EXPECT_EQ(box()->text(), QStringLiteral("Bob"));
  EXPECT_EQ(panel->editRow, 1);
  // Opening again on another row drops what was typed, so "Typed" never reaches the first entry.
  EXPECT_EQ(singer(0, 0), QStringLiteral("Ann"));
}

TEST_F(EditSinger, SuggestionsChosenByKeyAndClick) {
  saved(u"Ann", 1);
  saved(u"Annie", 2);
  saved(u"Bob", 0);
  add(0, u"Zoe", "a/One.mp3");
  add(1, u"Yan", "a/Two.mp3");
  open();
  f2(1, 0);
  QTest::keyClicks(box(), QStringLiteral("an"));
  ASSERT_TRUE(panel->lstEditSinger->isVisible());
  EXPECT_EQ(suggestionKeys(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Annie")}));
  EXPECT_EQ(panel->lstEditSinger->item(0)->text(), QStringLiteral("Ann  (1 Saved Song)"));
  EXPECT_EQ(panel->lstEditSinger->item(1)->text(), QStringLiteral("Annie  (2 Saved Songs)"));
  // Up from the box changes nothing; only Down leads into the list, onto its first row.
  QTest::keyClick(box(), Qt::Key_Up);
  EXPECT_EQ(box()->text(), QStringLiteral("an"));
  QTest::keyClick(box(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), panel->lstEditSinger);
  EXPECT_EQ(panel->lstEditSinger->currentRow(), 0);
  EXPECT_TRUE(box()->isVisible()) << "the list taking the focus keeps the edit";
  QTest::keyClick(panel->lstEditSinger, Qt::Key_Return);
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(0, 0), QStringLiteral("Ann"));
  // Closing the editor also empties the list, so no old suggestions are left for the next opening.
  EXPECT_EQ(panel->lstEditSinger->count(), 0);

  // A click on a row of the request list's suggestions.
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  f2(3, 0);
  // The text may match anywhere in a name and in any case: "NIE" is found in "Annie" but not in
  // "Ann", so a single row is left to click.
  QTest::keyClicks(box(), QStringLiteral("NIE"));
  ASSERT_EQ(panel->lstEditSinger->count(), 1);
  const QRect r = panel->lstEditSinger->visualItemRect(panel->lstEditSinger->item(0));
  QTest::mouseClick(panel->lstEditSinger->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_TRUE(closed());
  EXPECT_EQ(singer(1, 0), QStringLiteral("Annie"));
}

TEST_F(EditSinger, SuggestionMatchesAndTexts) {
  struct Case {
    const char* name;
    const char* typed;
    bool match;
  };
  // Typed text is trimmed first, and empty text or "unknown singer" in any case offers everyone.
  // Otherwise the name must contain the typed text, not the other way round: "Joanna" matches
  // "ANN", but "An" does not match "Ann".
  for (const Case& c : {Case{"Ann", "", true}, Case{"Ann", "  ", true}, Case{"Ann", "UNKNOWN singer", true},
                        Case{"Joanna", "ANN", true}, Case{"Ann", " nn ", true}, Case{"An", "Ann", false},
                        Case{"Bob", "an", false}})
    EXPECT_EQ(ctlSearch::singerSuggestionMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.typed)), c.match)
        << c.name << " / " << c.typed;
  EXPECT_EQ(ctlSearch::singerSuggestionText(QStringLiteral("Ann"), 0), QStringLiteral("Ann  (0 Saved Songs)"));
  EXPECT_EQ(ctlSearch::singerSuggestionText(QStringLiteral("Ann"), 1), QStringLiteral("Ann  (1 Saved Song)"));
  EXPECT_EQ(ctlSearch::singerSuggestionText(QStringLiteral("Ann"), 2), QStringLiteral("Ann  (2 Saved Songs)"));
}

TEST_F(EditSinger, SuggestionsCapOptionsRebuildsAndPlace) {
  // The names are added from "Sam 25" down to "Sam 1", so the order of adding is not the order of
  // the names. With Ann and Annie there are 27 singers, more than the 20 that are offered.
  for (int i = 0; i < 25; ++i) saved(plat::utf8ToUtf16("Sam " + std::to_string(25 - i)).c_str(), 0);
  saved(u"Ann", 0);
  saved(u"Annie", 0);
  add(0, u"Unknown Singer", "a/One.mp3");
  open();
  f2(1, 0);
  QStringList first;
  for (int i = 0; i < 20; ++i) first << savedNames()[i];
  EXPECT_EQ(suggestionKeys(), first) << "\"Unknown Singer\" offers the first 20 in store order";
  // None of these singers was given a picture, so the icon is the stock one.
  EXPECT_FALSE(panel->lstEditSinger->item(0)->icon().isNull());
  // Below the editor in the upper half of the panel.
  EXPECT_EQ(panel->lstEditSinger->y(), box()->geometry().bottom() + 1);

  // The "a" replaces the selected name and still matches every Sam. The "n" then leaves only Ann
  // and Annie.
  QTest::keyClicks(box(), QStringLiteral("a"));
  QTest::keyClicks(box(), QStringLiteral("n"));
  ASSERT_EQ(suggestionKeys(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Annie")}));
  // Both counters are read once the list shows the two matches, so any later rise comes from the
  // next keys alone.
  const int rebuilds = panel->suggestionRebuilds, loads = panel->suggestionPictureLoads;
  QTest::keyClicks(box(), QStringLiteral("n"));
  EXPECT_EQ(panel->suggestionRebuilds, rebuilds) << "the same matches: nothing made again";
  EXPECT_EQ(panel->suggestionPictureLoads, loads);
  // From "ann" two Backspaces go back to "a", which brings the Sams back, and "nnie" narrows the
  // list to Annie. The list is made again on the way, but no picture is loaded.
  QTest::keyClick(box(), Qt::Key_Backspace);
  QTest::keyClick(box(), Qt::Key_Backspace);
  QTest::keyClicks(box(), QStringLiteral("nnie"));
  EXPECT_EQ(suggestionKeys(), QStringList{QStringLiteral("Annie")});
  EXPECT_EQ(panel->suggestionPictureLoads, loads) << "thumbnails come from the cache";

  // In the lower half without room for three rows below, the list goes above.
  box()->move(box()->x(), panel->height() - box()->height() - 10);
  // The box was moved by hand, so the text has to change before the list is placed again. Going
  // from "annie" to "ann" brings back two matches.
  QTest::keyClick(box(), Qt::Key_Backspace);
  QTest::keyClick(box(), Qt::Key_Backspace);
  ASSERT_EQ(panel->lstEditSinger->count(), 2);
  EXPECT_EQ(panel->lstEditSinger->geometry().bottom() + 1, box()->y());

  m::Options.SuggestionThumbnails = 0;
  // Going from "ann" to "an" keeps the same two matches and would leave the old icons in place.
  // The second Backspace reaches "a", where the matches differ and the rows are made again without
  // pictures.
  QTest::keyClick(box(), Qt::Key_Backspace);
  QTest::keyClick(box(), Qt::Key_Backspace);
  ASSERT_GT(panel->lstEditSinger->count(), 2);
  EXPECT_TRUE(panel->lstEditSinger->item(0)->icon().isNull());
  m::Options.SuggestionsOnQueueAdd = 0;
  QTest::keyClicks(box(), QStringLiteral("nn"));
  EXPECT_TRUE(panel->lstEditSinger->isHidden());
  EXPECT_EQ(panel->lstEditSinger->count(), 0);
}

TEST_F(EditSinger, ThumbnailsAreCachedByPathAndTime) {
  saved(u"Ann", 0);
  saved(u"Bob", 0);
  QImage photo(320, 240, QImage::Format_RGB32);
  photo.fill(Qt::red);
  const std::string file = music.file("ann.png");
  ASSERT_TRUE(photo.save(QString::fromStdString(file)));
  ASSERT_GE(zelCreateProfilePic(sngGetSingerID(u"Ann"), plat::utf8ToUtf16(file).c_str()), 0);
  add(0, u"Zoe", "a/One.mp3");
  open();
  f2(1, 0);
  QTest::keyClicks(box(), QStringLiteral("Ann"));
  ASSERT_EQ(suggestionKeys(), QStringList{QStringLiteral("Ann")});
  const QString thumb = ctlSearch::singerPicturePath(sngGetSingerID(u"Ann"));
  ASSERT_TRUE(QFileInfo::exists(thumb));
  // The pixel lies near the middle of the icon, so a margin around a picture of another shape
  // cannot be hit.
  EXPECT_EQ(panel->lstEditSinger->item(0)->icon().pixmap(68, 50).toImage().pixelColor(30, 25), QColor(Qt::red));
  const int loads = panel->suggestionPictureLoads;
  box()->selectAll();
  QTest::keyClicks(box(), QStringLiteral("Bob"));
  box()->selectAll();
  QTest::keyClicks(box(), QStringLiteral("Ann"));
  // Ann's picture was loaded before the count was taken, so going to Bob and back adds one load.
  EXPECT_EQ(panel->suggestionPictureLoads, loads + 1) << "Bob's stock picture only";
  // A thumbnail made again is read again.
  QFile f(thumb);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The time is moved a full minute ahead so that it differs from the cached one even where file
  // times are coarse. Qt needs the file open to set it.
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
  f.close();
  box()->selectAll();
  // The detour over Bob is needed because unchanged matches rebuild nothing. Bob's picture is
  // still cached, so the one further load is Ann's.
  QTest::keyClicks(box(), QStringLiteral("Bob"));
  box()->selectAll();
  QTest::keyClicks(box(), QStringLiteral("Ann"));
  EXPECT_EQ(panel->suggestionPictureLoads, loads + 2);
}

TEST_F(EditSinger, SuggestionsForARequestWithTheQueueEmpty) {
  saved(u"Ann", 0);
  // Only the request list gets an entry, so the suggestions cannot lean on anything in the queue.
  add(1, u"Yan", "a/One.mp3");
  open(3);
  f2(3, 0);
  QTest::keyClicks(box(), QStringLiteral("A"));
  EXPECT_TRUE(panel->lstEditSinger->isVisible());
  EXPECT_EQ(suggestionKeys(), QStringList{QStringLiteral("Ann")});
}

// Calls the commit directly with each name, past the box and its key filter, so empty and
// bracketed names reach it as well. One panel serves all cases, and the stores are filled again
// for each.
TEST_F(EditSinger, RenameOutcomes) {
  struct Case {
    const char* what;
    int32_t list;
    const char16_t* before;
    const char* committed;
    int32_t answer;
    const char* entry;       // the entry afterwards
    bool asked;
    const char* savedAfter;  // the saved singers afterwards, in store order
    const char* otherAfter;  // the singer of the queue's second entry ("ann" at the start)
  };
  // Among these cases the question comes only in the queue, when a saved singer gets a name that
  // is not saved yet. A change of case alone renames the saved singer without asking, and "bob"
  // takes the saved spelling "Bob". The requests never rename a saved singer.
  const std::vector<Case> cases = {
      {"unsaved to unsaved", 0, u"Zoe", "Yan", kZelIdYes, "Yan", false, "Ann,Bob", "ann"},
      {"saved to new, Yes", 0, u"Ann", "Annabel", kZelIdYes, "Annabel", true, "Annabel,Bob", "Annabel"},
      {"saved to new, No", 0, u"Ann", "Annabel", kZelIdNo, "Annabel", true, "Ann,Bob", "ann"},
      {"to a saved name", 0, u"Zoe", "Bob", kZelIdYes, "Bob", false, "Ann,Bob", "ann"},
      {"own singer, case only", 0, u"Ann", "ANN", kZelIdYes, "ANN", false, "ANN,Bob", "ANN"},
      {"another singer in another case", 0, u"Zoe", "bob", kZelIdYes, "Bob", false, "Ann,Bob", "ann"},
      {"unchanged", 0, u"Ann", "Ann", kZelIdYes, "Ann", false, "Ann,Bob", "ann"},
      {"empty in the queue", 0, u"Ann", "", kZelIdYes, "Unknown Singer", false, "Ann,Bob", "ann"},
      {"\"[\" in the queue", 0, u"Ann", "[Mic]", kZelIdYes, "Unknown Singer", false, "Ann,Bob", "ann"},
      {"\"[\" in the requests", 1, u"Ann", "[Mic]", kZelIdYes, "[Mic]", false, "Ann,Bob", "ann"},
      {"empty in the requests", 1, u"Ann", "", kZelIdYes, "Unknown Singer", false, "Ann,Bob", "ann"},
      {"new name in the requests", 1, u"Ann", "Annabel", kZelIdYes, "Annabel", false, "Ann,Bob", "ann"},
      {"refused by the store, Yes", 0, u"Ann", "O'Brien", kZelIdYes, "O'Brien", true, "Ann,Bob", "ann"},
  };
  open();
  RecordedBoxes seen;
  for (const Case& c : cases) {
    clearStores();
    saved(u"Ann", 0);
    saved(u"Bob", 0);
    add(c.list, c.before, "a/One.mp3");
    // A request case leaves the first place in the queue free, so "Cy" fills it and "ann" is the
    // second entry there in every case.
    if (c.list == 1) add(0, u"Cy", "a/Three.mp3");
    add(0, u"ann", "a/Two.mp3");
    queSave(0);
    queSave(1);
    panel->ctlTabStrip1->SetCurTab(c.list == 0 ? 1 : 3, false, true);
    panel->LoadQueue();
    panel->LoadRequests();
    panel->LoadSingers();
    // The boxes of the case before are dropped, as the checks below look at the first box and at
    // the count.
    boxes().clear();
    shelltest::boxAnswer() = c.answer;
    f2(c.list == 0 ? 1 : 3, 0);
    panel->DoQueueSingerRename(QString::fromUtf8(c.committed), 0, c.list);
    EXPECT_TRUE(closed()) << c.what;
    EXPECT_EQ(singer(c.list, 0), QString::fromUtf8(c.entry)) << c.what;
    // The title tells the rename question apart from other boxes, such as the message about a
    // refused rename.
    const bool asked = !boxes().empty() && boxes()[0].title == "Quintaro Studio: Renaming Existing Singer";
    EXPECT_EQ(asked, c.asked) << c.what;
    if (asked && std::string(c.committed) == "Annabel") {
      EXPECT_EQ(boxes()[0].instruction, "Singer Name Change");
      EXPECT_NE(boxes()[0].text.find("Click \"Yes\" to Rename \"Ann\" to \"Annabel\" Globally"), std::string::npos);
    }
    // After "No" the edited entry alone has the new name. After "Yes" the saved singer changes,
    // and so does the other queue entry, though it is written "ann" in lower case.
    EXPECT_EQ(savedNames().join(u','), QString::fromUtf8(c.savedAfter)) << c.what;
    EXPECT_EQ(singer(0, 1), QString::fromUtf8(c.otherAfter)) << c.what;
    // The first box is the question and the second the message. The entry still gets "O'Brien",
    // while the saved singer stays "Ann".
    if (std::string(c.what) == "refused by the store, Yes")
      EXPECT_EQ(boxes().size(), 2u) << "the host is told why the rename did not happen";
  }
}

// Tabs 0 and 2 show neither the queue nor the requests, so the command must leave no edit behind,
// although the queue holds an entry.
TEST_F(EditSinger, NothingOnTheOtherTabs) {
  add(0, u"Ann", "a/One.mp3");
  open(0);
  panel->nmEditSinger_Click();
  EXPECT_TRUE(closed());
  panel->ctlTabStrip1->SetCurTab(2, false, true);
  panel->nmEditSinger_Click();
  EXPECT_TRUE(closed());
}

}  // namespace
}  // namespace paneltest
