// The "Saved Singers" tab on the engine's singers store: the list, a singer's songs and the
// commands, with the message boxes answered by the test.
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/shell/panels.h"
#include "engine/listview/dragdrop.h"
#include "app/widgets/darktaskdialog.h"
#include "tests/app/dispatch_host.h"
#include "engine/singers/singerstore.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

using shelltest::boxes;
using shelltest::RecordedBoxes;

// The singers store is shared by the whole process and kept in a file, so the singers are cleared
// both before and after each test. Tests fill the store first and then call startOnSingers, which
// reads it into the lists.
class SingersTab : public PanelTest {
 protected:
  // The sort settings are read when a panel starts and the two "noask" values silence a question
  // for good, so both kinds go back to their starting values before any panel exists.
  void SetUp() override {
    PanelTest::SetUp();
    clearSingers();
    zelSetRegInt("Songs sortKey", 1);
    zelSetRegInt("Songs sortOrder", 0);
    zelSetRegInt("noask: Remove Multiple Songs", 0);
    zelSetRegInt("noask: Delete Missing File", 0);
  }
  // A test may end with the repair flag still on, as AnswerBelowZeroShowsNoSongsForThisSinger
  // does. It goes off first, so that the panel closes and the singers are deleted on a store that
  // answers normally.
  void TearDown() override {
    zel::SingerStore::global().setFixing(false);
    PanelTest::TearDown();
    clearSingers();
  }
  // Deletes from the last index down, since removing a singer moves the later ones up. A count of
  // zero or below runs no turn.
  static void clearSingers() {
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  // A singer's ID is its place in the store's order, so adding, renaming, pinning or merging can
  // change it. Look it up by name at each use rather than keeping it.
  static int32_t id(const char16_t* name) { return sngGetSingerID(name); }
  // An ASSERT here leaves this helper alone and not the calling test, which goes on with the
  // failure recorded.
  void addSong(const char16_t* singer, const std::string& rel) {
    const std::u16string p = plat::utf8ToUtf16(song(rel));
    ASSERT_GE(sngAddSong(id(singer), -1, p.c_str(), 0), 0) << rel;
  }
  // The explicit load makes the list match the store at this moment. Songs added later through the
  // store do not show until the panel is told.
  void startOnSingers() {
    start();
    panel->ctlTabStrip1->SetCurTab(2, false, true);
    panel->LoadSingers();
  }
  // Reads what the list displays, not the store, so a test comparing it also checks that the panel
  // redrew.
  QStringList singerRows() const {
    QStringList r;
    for (int i = 0; i < panel->lstSingers->cells()->rowCount(); ++i) r << panel->lstSingers->cells()->cellText(i, 0);
    return r;
  }
  // An empty string means that no row is selected.
  QString selectedSinger() const {
    const int r = zel::app::ctlSearch::selectedRow(panel->lstSingers);
    return r < 0 ? QString() : panel->lstSingers->cells()->cellText(r, 0);
  }
  // A click on a row: the selection moves, the view's item click follows.
  void clickSinger(const QString& name) {
    // The row is found by the name shown, because pins and renames reorder the list. A name that
    // is not there gives -1 and stops the helper before an invalid index reaches the view.
    const int r = static_cast<int>(singerRows().indexOf(name));
    ASSERT_GE(r, 0) << name.toStdString();
    panel->lstSingers->selectionModel()->setCurrentIndex(panel->lstSingers->cells()->index(r, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // The first row replaces the selection and the others are added to it, so all stay selected and
  // the last one given becomes current. {1, 0} selects both rows with row 0 current.
  void selectSongs(std::initializer_list<int> rows) {
    auto* sel = panel->lstSongs->selectionModel();
    sel->clearSelection();
    bool first = true;
    for (int r : rows) {
      const QModelIndex i = panel->lstSongs->cells()->index(r, 0);
      sel->setCurrentIndex(i, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                  QItemSelectionModel::Rows);
      first = false;
    }
  }
  int songRows() const { return panel->lstSongs->cells()->rowCount(); }
  // The status line carries its parts as dynamic properties on the label; one that is not set
  // reads as an empty string.
  QString statusText() const { return panel->lStatusS->property("StatusText").toString(); }
  QString statusLabel() const { return panel->lStatusS->property("StatusLabel").toString(); }
  // Loads the singer's songs and reads their paths in the store's current order. Entry i belongs
  // to the row whose number in songRowNumbers is i + 1. The buffer has 261 zeroed units and at
  // most 260 are viewed; a count below zero gives an empty list.
  std::vector<std::string> storedSongs(const char16_t* singer) {
    std::vector<std::string> out;
    const int32_t s = id(singer);
    const int32_t n = sngLoadSingerSongs(s, 0);
    for (int32_t i = 0; i < n; ++i) {
      char16_t p[261] = {};
      sngGetSong(s, i, p, nullptr, nullptr, nullptr);
      out.push_back(plat::utf16ToUtf8(plat::u16view(p, 260)));
    }
    return out;
  }
  // Ann (s1, s2), Bob (s3), Cleo (none).
  void threeSingers() {
    // Gives Ann index 0, Bob 1 and Cleo 2 as long as nobody is pinned or renamed. The tests below
    // rely on these numbers.
    ASSERT_GE(sngAddSinger(u"Ann"), 0);
    addSong(u"Ann", "s1.mp3");
    addSong(u"Ann", "s2.mp3");
    ASSERT_GE(sngAddSinger(u"Bob"), 0);
    addSong(u"Bob", "s3.mp3");
    ASSERT_GE(sngAddSinger(u"Cleo"), 0);
  }
};

// The pairs lie on both sides of each change of form. Minutes have no leading zero below an hour
// and get one from 3600 on: 3725 = 3600 + 2 * 60 + 5 gives "1:02:05".
TEST(SingerSongDuration, Table) {
  const std::pair<int, const char*> cases[] = {{0, "0:00"},     {59, "0:59"},       {185, "3:05"},
                                               {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}};
  for (auto [s, t] : cases) EXPECT_EQ(zel::app::ctlSearch::SongDuration(s), QString::fromUtf8(t)) << s;
}

TEST_F(SingersTab, ListsSingersPinnedFirstAndShowsTheSelectedSingersSongs) {
  threeSingers();
  ASSERT_GE(sngAddSinger(u"zed"), 0);
  // By name "zed" would come last; the pin puts it at index 0 and moves Ann to 1, which is the
  // index expected after the click.
  sngPinSinger(id(u"zed"), 1);
  startOnSingers();
  EXPECT_EQ(singerRows(), (QStringList{"zed", "Ann", "Bob", "Cleo"}));
  clickSinger("Ann");
  EXPECT_EQ(zel::app::mdlAPI::SelectedSingerIndex, 1);
  EXPECT_EQ(songRows(), 2);
  EXPECT_EQ(panel->lSingerLabel->text(), QStringLiteral("Ann's Songs:"));
  // The row text holds the singer index and a song number from 0, while songRowNumbers counts the
  // same songs from 1. Mixing the two picks the neighbouring song.
  EXPECT_TRUE(panel->lstSongs->cells()->cellText(0, 0).startsWith(QStringLiteral("SI: 1 SN: 0")));
  EXPECT_EQ(panel->lstSongs->cells()->cellText(0, 1), QStringLiteral("2:00"));
  EXPECT_EQ(panel->lstSongs->cells()->cellText(0, 2), QStringLiteral("0"));
  EXPECT_EQ(panel->songRowNumbers, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(statusText().startsWith(QStringLiteral("2 Songs - Singer First Added: "))) << statusText().toStdString();
  EXPECT_EQ(statusLabel(), QStringLiteral("Ann"));
  clickSinger("Bob");
  // One song has its own wording; zero takes the plural.
  EXPECT_TRUE(statusText().startsWith(QStringLiteral("1 Song - "))) << statusText().toStdString();
  clickSinger("Cleo");
  EXPECT_TRUE(statusText().startsWith(QStringLiteral("0 Songs - ")));
  EXPECT_EQ(songRows(), 0);
  // A singer with no songs switches off the song list but keeps Properties, which needs a singer
  // and not a song.
  EXPECT_FALSE(panel->lstSongs->isEnabled());
  EXPECT_TRUE(panel->cmdSingerProp->isEnabled());
}

TEST_F(SingersTab, AMouseClickOnAnotherRowShowsThatSingersSongs) {
  threeSingers();
  startOnSingers();
  ASSERT_EQ(selectedSinger(), QStringLiteral("Ann"));
  // The view moves the current row on the press and selects it after: the songs follow.
  QWidget* viewport = panel->lstSingers->viewport();
  // The point is in the viewport's coordinates, and the events go to the viewport too, because an
  // item view takes its mouse events there and not on its outer widget.
  const QPoint at = panel->lstSingers->visualRect(panel->lstSingers->cells()->index(1, 0)).center();
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // On the release the left button is the one that caused the event but is no longer among those
    // held, so the held buttons are passed as none.
    QMouseEvent e(t, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &e);
  }
  EXPECT_EQ(selectedSinger(), QStringLiteral("Bob"));
  // The label, the rows and the shared index must all have moved to Bob. A panel that read the
  // selection at the moment the current row changed would still show Ann.
  EXPECT_EQ(panel->lSingerLabel->text(), QStringLiteral("Bob's Songs:"));
  EXPECT_EQ(songRows(), 1);
  EXPECT_EQ(zel::app::mdlAPI::SelectedSingerIndex, 1);
}

TEST_F(SingersTab, AClickOnTheRowSelectedAtTheStartNamesThatSinger) {
  threeSingers();
  startOnSingers();
  // Clears the index by hand. The first row is current already, so clicking it changes no
  // selection and the clicked signal alone has to set the index again.
  zel::app::mdlAPI::SelectedSingerIndex = -1;
  const QModelIndex first = panel->lstSingers->cells()->index(0, 0);
  ASSERT_EQ(panel->lstSingers->currentIndex().row(), 0);
  emit panel->lstSingers->clicked(first);
  EXPECT_EQ(zel::app::mdlAPI::SelectedSingerIndex, 0);
}

TEST_F(SingersTab, TheSongsLabelShowsAnAmpersandAsItIs) {
  ASSERT_GE(sngAddSinger(u"Rock & Roll"), 0);
  startOnSingers();
  EXPECT_EQ(panel->lSingerLabel->text(), QStringLiteral("Rock & Roll's Songs:"));
  // A QLabel with a buddy takes "&" as the mark of a shortcut key and hides it. Without one the
  // name is drawn as typed.
  EXPECT_FALSE(panel->lSingerLabel->buddy());
}

TEST_F(SingersTab, EmptyStoreLeavesBothListsEmptyAndPropertiesOff) {
  startOnSingers();
  EXPECT_EQ(panel->lstSingers->cells()->rowCount(), 0);
  EXPECT_EQ(songRows(), 0);
  EXPECT_FALSE(panel->cmdSingerProp->isEnabled());
  // -1 is the value for no singer; 0 would name the first one.
  EXPECT_EQ(zel::app::mdlAPI::SelectedSingerIndex, -1);
}

TEST_F(SingersTab, AReloadFindsTheSelectedSingerInAnotherCase) {
  threeSingers();
  startOnSingers();
  clickSinger("Bob");
  // Respelled elsewhere (the queue's respelling): the same singer stays selected.
  ASSERT_GE(zel::SingerStore::global().editSinger(id(u"Bob"), u"BOB"), 0);
  panel->LoadSingers();
  EXPECT_EQ(selectedSinger(), QStringLiteral("BOB"));
  EXPECT_EQ(panel->lSingerLabel->text(), QStringLiteral("BOB's Songs:"));
}

// The handler answers true when the typed text is not to stay in the edited row, false when the
// rename was accepted. The steps build on each other: Bob becomes Aaron, and Aaron is then merged
// into Cleo.
TEST_F(SingersTab, RenameTable) {
  threeSingers();
  startOnSingers();
  RecordedBoxes box(kZelIdNo);
  // Its own name in another case: nothing asked, nothing changed.
  clickSinger("Bob");
  // The case-only change is turned down silently: the list keeps "Bob" and no box opens, not even
  // the one for a taken name.
  EXPECT_TRUE(panel->lstSingers_AfterLabelEdit(QStringLiteral("bob")));
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo"}));
  EXPECT_TRUE(boxes().empty());
  // An invalid name: the name message only, no combine question.
  EXPECT_TRUE(panel->lstSingers_AfterLabelEdit(QStringLiteral("Ann!")));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Invalid Singer Name");
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo"}));
  boxes().clear();
  // A new name: renamed, re-sorted and still selected.
  EXPECT_FALSE(panel->lstSingers_AfterLabelEdit(QStringLiteral("Aaron")));
  EXPECT_EQ(singerRows(), (QStringList{"Aaron", "Ann", "Cleo"}));
  EXPECT_EQ(selectedSinger(), QStringLiteral("Aaron"));
  EXPECT_TRUE(boxes().empty());
  // A taken name: No changes nothing.
  EXPECT_TRUE(panel->lstSingers_AfterLabelEdit(QStringLiteral("CLEO")));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].instruction, "Combine Singers?");
  EXPECT_NE(boxes()[0].text.find("combine the Songs from \"Aaron\" into the singer \"CLEO\""), std::string::npos);
  EXPECT_EQ(singerRows(), (QStringList{"Aaron", "Ann", "Cleo"}));
  // Yes merges; the source lay above the target, so the target's index moved up.
  shelltest::boxAnswer() = kZelIdYes;
  // A merge also answers true: the edited row is gone, so there is no row to take the text. Cleo
  // keeps her own spelling. Aaron at 0 is removed, which takes Cleo from index 2 to 1.
  EXPECT_TRUE(panel->lstSingers_AfterLabelEdit(QStringLiteral("CLEO")));
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Cleo"}));
  EXPECT_EQ(selectedSinger(), QStringLiteral("Cleo"));
  EXPECT_EQ(songRows(), 1) << "Bob's song went to Cleo";
  EXPECT_EQ(zel::app::mdlAPI::SelectedSingerIndex, 1);
}

TEST_F(SingersTab, F2EditEndsThroughTheLabelEditMessage) {
  threeSingers();
  startOnSingers();
  clickSinger("Bob");
  // singerEditRow marks a running edit: row 1 while Bob is edited, -1 otherwise.
  panel->lstSingers_KeyDown(Qt::Key_F2);
  EXPECT_EQ(panel->singerEditRow, 1);
  // Despite its name this call carries the text of the finished edit and applies it to the marked
  // row. The mark is then cleared, which is why the same call with "Dave" has no row to rename.
  panel->editCancelled("Carl");
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Carl", "Cleo"}));
  EXPECT_EQ(panel->singerEditRow, -1);
  // A cancelled edit (no text) and a message with no edit running change nothing.
  panel->editCancelled("Dave");
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Carl", "Cleo"}));
}

TEST_F(SingersTab, PinMovesIntoTheTopGroupAndDeleteAnsweredNoKeeps) {
  threeSingers();
  startOnSingers();
  clickSinger("Cleo");
  // The right click sets the menu's check mark from the selected singer's pin before the menu
  // shows, so the mark is tested after a click each time.
  panel->lstSingers_MouseUp(Qt::RightButton);
  EXPECT_FALSE(panel->mnuPinSinger->isChecked());
  // The command toggles. Pinned, Cleo goes above the alphabetical rest; a second call puts her
  // back at the end, and the selection stays with her.
  panel->mnuPinSinger_Click();
  EXPECT_EQ(singerRows(), (QStringList{"Cleo", "Ann", "Bob"}));
  EXPECT_EQ(selectedSinger(), QStringLiteral("Cleo"));
  panel->lstSingers_MouseUp(Qt::RightButton);
  EXPECT_TRUE(panel->mnuPinSinger->isChecked());
  panel->mnuPinSinger_Click();
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo"}));

  RecordedBoxes box(kZelIdNo);
  // The Delete key and the menu command lead to the same question. No leaves all three singers,
  // and the answer is then switched to Yes for the menu command.
  panel->lstSingers_KeyDown(Qt::Key_Delete);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "This action will delete \"Cleo\" and all profile information/saved songs.\r\n\r\nAre you sure?");
  EXPECT_EQ(singerRows().size(), 3);
  shelltest::boxAnswer() = kZelIdYes;
  panel->mnuDeleteSinger_Click();
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob"}));
}

TEST_F(SingersTab, RightClickOnAnEmptyListOffersOnlyANewSinger) {
  startOnSingers();
  panel->lstSingers_MouseUp(Qt::RightButton);
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back(), panel->mnuSavedSingers);
  // These commands need a singer and are off. A new singer needs none, so that one stays on; the
  // menu opens all the same.
  for (QAction* a : {panel->mnuSSExport, panel->mnuRenameSinger, panel->mnuPinSinger, panel->mnuSingerProp,
                     panel->mnuDeleteSinger})
    EXPECT_FALSE(a->isEnabled());
  EXPECT_TRUE(panel->mnuSSNewEmpty->isEnabled());
}

TEST_F(SingersTab, NewEmptySingerAsksAgainAfterARefusal) {
  threeSingers();
  startOnSingers();
  RecordedBoxes box;
  // "Bob" is taken and "Dana" is free. Once both are used the empty string stands for Cancel.
  QStringList answers{"Bob", "Dana"};
  QStringList defaults;
  panel->askInput = [&](const QString&, const QString& def, const QString&) {
    defaults << def;
    return answers.isEmpty() ? QString() : answers.takeFirst();
  };
  panel->mnuSSNewEmpty_Click();
  // Two entries show that the refusal asked again within the same command, offering the same
  // default and not the refused name.
  EXPECT_EQ(defaults, (QStringList{"New Singer", "New Singer"}));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Duplicate Singer Name");
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo", "Dana"}));
  EXPECT_EQ(selectedSinger(), QStringLiteral("Dana"));
  EXPECT_EQ(songRows(), 0);
  // The empty answer ends the command without a box or another question, and the four singers
  // remain.
  panel->mnuSSNewEmpty_Click();  // Cancel
  EXPECT_EQ(singerRows().size(), 4);
}

TEST_F(SingersTab, FilterMatchesAnyPartOfThePathIgnoringCaseAndEscGivesAllBack) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  addSong(u"Ann", "Drive A/one.mp3");
  addSong(u"Ann", "other/two.mp3");
  startOnSingers();
  EXPECT_EQ(songRows(), 2);
  // "DRIVE" matches a folder name in a different case; the file name alone would not match.
  panel->txtSearchSaved->setPlainText(QStringLiteral("DRIVE"));
  ASSERT_EQ(songRows(), 1);
  // Taken once, since filtering hides rows without changing the store. The row number less 1 is
  // the index into these paths: with one row shown, row 0 can belong to either song, so commands
  // must go through songRowNumbers.
  const auto paths = storedSongs(u"Ann");
  EXPECT_NE(paths[static_cast<size_t>(panel->songRowNumbers[0] - 1)].find("Drive A"), std::string::npos)
      << "the row keeps its store number";
  panel->txtSearchSaved->setPlainText(QStringLiteral("two"));
  ASSERT_EQ(songRows(), 1);
  EXPECT_NE(paths[static_cast<size_t>(panel->songRowNumbers[0] - 1)].find("two"), std::string::npos);
  // Esc in the list is used up when it clears a filter and passed on when the box is already
  // empty; the return value tells which.
  EXPECT_TRUE(panel->lstSongs_KeyDown(Qt::Key_Escape));
  EXPECT_EQ(songRows(), 2);
  EXPECT_FALSE(panel->lstSongs_KeyDown(Qt::Key_Escape)) << "an empty box: nothing";
  panel->txtSearchSaved->setPlainText(QStringLiteral("one"));
  // The same key pressed inside the filter box clears it too.
  panel->txtSearchSaved_KeyDown(Qt::Key_Escape);
  EXPECT_EQ(songRows(), 2);
}

TEST_F(SingersTab, KeyStaysWithinLimitsAndOnlyTheSelectedSongChanges) {
  threeSingers();
  startOnSingers();
  clickSinger("Ann");
  selectSongs({1, 0});  // both selected, row 0 current
  // Seven steps up from 0 stop at 5. The twelve down that follow would reach 5 - 12 = -7 and stop
  // at -5. Both rows are selected, yet the key of row 1 stays 0: the change applies to the current
  // row.
  for (int i = 0; i < 7; ++i) panel->lstSongs_KeyDown(Qt::Key_Plus);
  EXPECT_EQ(panel->lstSongs->cells()->cellText(0, 2), QStringLiteral("5"));
  EXPECT_EQ(sngGetSingerKey(id(u"Ann"), 0), 5);
  EXPECT_EQ(sngGetSingerKey(id(u"Ann"), 1), 0);
  for (int i = 0; i < 12; ++i) panel->lstSongs_KeyDown(Qt::Key_Minus);
  EXPECT_EQ(sngGetSingerKey(id(u"Ann"), 0), -5);
  // Saved at once: read back from the file.
  ASSERT_GE(sngLoad(nullptr), 0);
  EXPECT_EQ(sngGetSingerKey(id(u"Ann"), 0), -5);
}

TEST_F(SingersTab, SortTransitionsAndTheirSettings) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  addSong(u"Ann", "b.mp3");
  addSong(u"Ann", "a.mp3");
  startOnSingers();
  // Column numbers count from 1 here, while cellText counts from 0: column 3 is the key, shown in
  // cell 2. It cannot be sorted by, so the setting stays.
  panel->lstSongs_ColumnClick(3);  // Key: nothing
  EXPECT_EQ(panel->songsSortKey, 1);
  // A click on the column already sorted by reverses the order, 0 to 1 and back; the stored
  // setting follows at once.
  panel->lstSongs_ColumnClick(1);
  EXPECT_EQ(panel->songsSortOrder, 1);
  EXPECT_EQ(zelGetRegInt("Songs sortOrder", -1), 1);
  panel->lstSongs_ColumnClick(1);
  EXPECT_EQ(panel->songsSortOrder, 0);
  // Another column becomes the sort key with order 0, and the next click on it reverses that
  // order.
  panel->lstSongs_ColumnClick(2);
  EXPECT_EQ(panel->songsSortKey, 2);
  EXPECT_EQ(zelGetRegInt("Songs sortKey", -1), 2);
  EXPECT_EQ(panel->songsSortOrder, 0);
  panel->lstSongs_ColumnClick(2);
  EXPECT_EQ(zelGetRegInt("Songs sortOrder", -1), 1);
  // Both songs are still listed after the repeated sorting.
  EXPECT_EQ(songRows(), 2);
}

TEST_F(SingersTab, RemovesSeveralSongsAfterOneQuestionAndOneWithout) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  for (const char* s : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) addSong(u"Ann", s);
  startOnSingers();
  RecordedBoxes box(kZelIdNo);
  // The rows are deliberately not all neighbours. Removing 0, then 2, then 3 from a list that
  // shrinks meanwhile would take "a" and "d" and leave "b", "c" and "e"; the right result is "b"
  // and "e".
  selectSongs({0, 2, 3});
  panel->RemoveSingerSongs();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Are you sure you wish to REMOVE 3 Songs from singer \"Ann\"?");
  EXPECT_EQ(songRows(), 5);
  shelltest::boxAnswer() = kZelIdYes;
  // The rows are selected afresh so that this step does not depend on what the refused removal
  // left selected.
  selectSongs({0, 2, 3});
  panel->RemoveSingerSongs();
  const auto left = storedSongs(u"Ann");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(endsWith(left[0], "b.mp3"));
  EXPECT_TRUE(endsWith(left[1], "e.mp3"));
  boxes().clear();
  // A single song goes without a question even though no answer was remembered.
  selectSongs({1});
  panel->RemoveSingerSongs();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(storedSongs(u"Ann").size(), 1u);
  EXPECT_EQ(songRows(), 1);
}

TEST_F(SingersTab, MissingSongStatusAndRemoveMissingFile) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  // Named so that the stored order (by title) keeps them in this order.
  addSong(u"Ann", "Abba - Here.mp3");
  addSong(u"Ann", "Abba - Lost.mp3");
  addSong(u"Ann", "Abba - Lost Again.mp3");
  // The files are deleted after the songs were stored, so the store holds entries whose files are
  // gone.
  ASSERT_TRUE(plat::removeFile(music.file("Abba - Lost.mp3")));
  ASSERT_TRUE(plat::removeFile(music.file("Abba - Lost Again.mp3")));
  ASSERT_GE(sngLoad(nullptr), 0);  // a fresh load tests the files
  startOnSingers();
  ASSERT_EQ(songRows(), 3);
  // One flag per row, in the order shown. A missing song has no duration text.
  EXPECT_EQ(panel->songMissing, (std::vector<uint8_t>{0, 1, 1}));
  EXPECT_TRUE(panel->lstSongs->cells()->cellText(1, 1).isEmpty());
  selectSongs({0});
  // A song that is there shows its path with no label; the label is kept for the missing case.
  EXPECT_TRUE(statusLabel().isEmpty());
  EXPECT_TRUE(endsWith(statusText().toStdString(), "Here.mp3"));
  selectSongs({1});
  EXPECT_EQ(statusLabel(), QStringLiteral("Missing:"));
  // The resize rebuilds the status text from its parts. If the label were lost there, "Missing:"
  // would vanish at the first change of size.
  panel->Form_Resize(1);  // the status lines are drawn again at the new size, label and all
  EXPECT_EQ(statusLabel(), QStringLiteral("Missing:"));
  EXPECT_TRUE(panel->lStatusS->property("uiValue").toString().startsWith(QStringLiteral("Missing: ")));
  // isHidden asks whether the button itself was hidden, so the check does not depend on the panel
  // being on screen.
  EXPECT_FALSE(panel->cmdFixPaths->isHidden());
  EXPECT_EQ(panel->lStatusS->property("StatusColour").toUInt(), 0xFF6060u);
  EXPECT_FALSE(panel->lstSongs_KeyDown(Qt::Key_Plus)) << "no key on a missing song";
  // A missing song gets a menu of its own in place of the usual one.
  panel->lstSongs_MouseUp(Qt::RightButton);
  EXPECT_EQ(popups.back(), panel->mnuBadFile);

  int fixes = 0;
  // Stands in for the repair dialog and counts how often it would open.
  panel->showFixPaths = [&] { ++fixes; };
  // The three answers differ: Cancel leaves everything, No opens the path repair for this singer
  // and Yes removes the song.
  RecordedBoxes box(kZelIdCancel);
  panel->mnuBadDel_Click();
  EXPECT_EQ(songRows(), 3);
  EXPECT_EQ(fixes, 0);
  shelltest::boxAnswer() = kZelIdNo;
  panel->mnuBadDel_Click();
  EXPECT_EQ(fixes, 1);
  // Ann is the one singer in the store, so the repair is given index 0.
  EXPECT_EQ(zel::app::mdlAPI::fixPathsSinger, 0);
  shelltest::boxAnswer() = kZelIdYes;
  selectSongs({1});
  panel->mnuBadDel_Click();
  EXPECT_EQ(songRows(), 2);
  // A remembered Yes removes at once.
  zelSetRegInt("noask: Delete Missing File", 1);
  boxes().clear();
  // After the first removal the other missing song has moved up to row 1, so the same row number
  // now means "Lost Again".
  selectSongs({1});
  panel->mnuBadDel_Click();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(songRows(), 1);
}

TEST_F(SingersTab, AnswerBelowZeroShowsNoSongsForThisSinger) {
  threeSingers();
  startOnSingers();
  clickSinger("Ann");
  selectSongs({0});
  // With the flag on, the store answers requests for songs with a value below zero. The row click
  // has to turn that into a grey message and not into a count. TearDown switches the flag off.
  zel::SingerStore::global().setFixing(true);
  panel->lstSongs_ItemClick(true);
  EXPECT_EQ(statusText(), QStringLiteral("No Songs for This Singer"));
  EXPECT_EQ(panel->lStatusS->property("StatusColour").toUInt(), 0xC0C0C0u);
}

TEST_F(SingersTab, ARunningPathRepairNeitherEmptiesTheListNorOffersABlankSinger) {
  threeSingers();
  startOnSingers();
  clickSinger("Bob");
  zel::SingerStore::global().setFixing(true);
  // While a repair runs the store cannot supply the names. The load keeps the old rows, disables
  // the list and starts a timer that tries again later.
  panel->LoadSingers();
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo"}));
  EXPECT_FALSE(panel->lstSingers->isEnabled());
  EXPECT_TRUE(panel->tmrSingersBusy.isActive());
  RecordedBoxes box(kZelIdYes);
  // With the store busy, Delete must not ask a question it could not carry out, even though the
  // box here would answer Yes.
  panel->mnuDeleteSinger_Click();
  EXPECT_TRUE(boxes().empty());
  // True turns the new name down, and "Zoe" is not kept for later: the list after the repair still
  // has the old names.
  EXPECT_TRUE(panel->lstSingers_AfterLabelEdit(QStringLiteral("Zoe")));
  zel::SingerStore::global().setFixing(false);
  // Fires the timer by hand, so the test need not wait for it. QTimer's timeout is a private
  // signal that other code cannot emit, hence the call by name.
  QMetaObject::invokeMethod(&panel->tmrSingersBusy, "timeout");
  EXPECT_TRUE(panel->lstSingers->isEnabled());
  EXPECT_FALSE(panel->tmrSingersBusy.isActive());
  // The selection made before the repair is still there once the list is loaded again.
  EXPECT_EQ(selectedSinger(), QStringLiteral("Bob"));
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo"}));
}

TEST_F(SingersTab, ExportWritesTheListByteForByte) {
  ASSERT_GE(sngAddSinger(u"Zoe"), 0);
  addSong(u"Zoe", "one.mp3");
  // The two escaped bytes are one letter in UTF-8. They have to reach the exported file unchanged.
  addSong(u"Zoe", "dir/tw\xC3\xB6.mp3");
  startOnSingers();
  zeltest::TempDir out;
  const QString file = QString::fromStdString(out.file("list.m3u"));
  QString start;
  // Hands back the chosen file and notes the suggested one, which is built from the singer's name.
  panel->askSaveFile = [&](const QString&, const QString& title, const QString& s) {
    EXPECT_EQ(title, QStringLiteral("Save Songlist to File"));
    start = s;
    return file;
  };
  QStringList shown;
  panel->showInFolder = [&](const QString& f) { shown << f; };
  {
    // One answer serves both boxes: Yes to full paths, then Yes to opening the folder.
    RecordedBoxes box(kZelIdYes);  // full paths; then open the folder
    panel->mnuSSExport_Click();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].instruction, "Saved Song List");
  }
  EXPECT_TRUE(start.endsWith(QStringLiteral("/Zoe.m3u"))) << start.toStdString();
  EXPECT_EQ(shown, QStringList{file});
  // In the store's current order.
  const auto order = storedSongs(u"Zoe");
  ASSERT_EQ(order.size(), 2u);
  // Cuts a path after its last slash: "/x/one.mp3" becomes "one.mp3".
  const auto name = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
  // The whole file is compared, so the CR LF line ends, the blank lines around the songs and the
  // closing remark are all part of the format.
  EXPECT_EQ(zeltest::readFile(out.file("list.m3u")),
            "# 2 Songs for Singer: Zoe\r\n\r\n" + order[0] + "\r\n" + order[1] + "\r\n\r\n# End of Song List\r\n");
  {
    RecordedBoxes box(kZelIdNo);  // names only; do not open
    // Writes to the same file again. Names alone are shorter than full paths, so anything left
    // over from the first export would show in the comparison.
    panel->mnuSSExport_Click();
  }
  EXPECT_EQ(zeltest::readFile(out.file("list.m3u")), "# 2 Songs for Singer: Zoe\r\n\r\n" + name(order[0]) + "\r\n" +
                                                         name(order[1]) + "\r\n\r\n# End of Song List\r\n");
  EXPECT_NE(zeltest::readFile(out.file("list.m3u")).find("tw\xC3\xB6.mp3\r\n"), std::string::npos);
  // Still one entry, from the first export: No to the second box does not open the folder.
  EXPECT_EQ(shown.size(), 1);
  // Cancel writes nothing.
  const QString other = QString::fromStdString(out.file("other.m3u"));
  panel->askSaveFile = [&](const QString&, const QString&, const QString&) { return other; };
  {
    // Cancel at the question about full paths stops the export before the file is created; even an
    // empty file would fail the next check.
    RecordedBoxes box(kZelIdCancel);
    panel->mnuSSExport_Click();
  }
  EXPECT_FALSE(QFile::exists(other));
  // An unwritable target.
  panel->askSaveFile = [&](const QString&, const QString&, const QString&) {
    // The parent folders do not exist, so the file cannot be opened for writing. The second box is
    // then the error with the path in it, in place of the success box.
    return QString::fromStdString(out.file("no/such/dir/list.m3u"));
  };
  {
    RecordedBoxes box(kZelIdYes);
    panel->mnuSSExport_Click();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].instruction, "File Save Error");
    EXPECT_NE(boxes()[1].text.find("no/such/dir/list.m3u"), std::string::npos);
  }
}

TEST_F(SingersTab, SongUpdateRedrawsOnlyTheShownSinger) {
  threeSingers();
  startOnSingers();
  clickSinger("Ann");
  // Added straight to the store, so the panel still lists Ann's two old songs.
  addSong(u"Ann", "s4.mp3");
  // The notice names another singer and must leave the list alone: the count stays 2 although a
  // redraw would give 3.
  panel->updateSingersIfVisible(id(u"Bob"));
  EXPECT_EQ(songRows(), 2);
  panel->updateSingersIfVisible(id(u"Ann"));
  EXPECT_EQ(songRows(), 3);
}

TEST_F(SingersTab, TheSingerDialogsAreTheFormsRegisteredForThem) {
  threeSingers();
  startOnSingers();
  clickSinger("Bob");
  // The registry is shared by the whole process, so a copy is kept and put back. The checks up to
  // there are all EXPECTs, which do not leave the test early; the registered lambdas hold local
  // counters by reference and must not stay behind.
  zel::app::FormFactories& f = zel::app::formFactories();
  const zel::app::FormFactories saved = f;
  int props = 0, fixes = 0, lists = 0;
  // The form gets no singer as an argument. It reads the shared index, which therefore has to be
  // set before the form is called: 1 for Bob.
  f.singerProperties = [&](QWidget*) {
    ++props;
    EXPECT_EQ(zel::app::mdlAPI::SelectedSingerIndex, 1);
  };
  // The repair form has its own shared index, set by the command that opens it.
  f.fixPaths = [&](QWidget*) {
    ++fixes;
    EXPECT_EQ(zel::app::mdlAPI::fixPathsSinger, 1);
  };
  f.listSingers = [&](QWidget*) { ++lists; };
  // The button and a double click on the list open the same form, hence a count of 2.
  panel->cmdSingerProp_Click();
  panel->lstSingers_DblClick();
  panel->cmdFixPaths_Click();
  // Of the two mouse buttons one opens the list of singers, so the count is 1.
  panel->lblSavedSingers_MouseUp(Qt::LeftButton);
  panel->lblSavedSingers_MouseUp(Qt::RightButton);
  EXPECT_EQ(props, 2);
  EXPECT_EQ(fixes, 1);
  EXPECT_EQ(lists, 1);
  f = saved;
  // None registered: nothing shown, and the list stays.
  panel->cmdSingerProp_Click();
  EXPECT_EQ(singerRows(), (QStringList{"Ann", "Bob", "Cleo"}));
}

TEST_F(SingersTab, TheStoredSortOrderIsTheOrderShown) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  for (const char* f : {"Queen - Bohemian Rhapsody.mp3", "Toto - Africa.mp3", "Abba - Waterloo.mp3"}) addSong(u"Ann", f);
  // The files were added in neither of these orders, so the order of adding cannot pass for a
  // sorted one. Order 0 goes from A to Z by title and order 1 is its reverse.
  const std::pair<int, std::vector<std::string>> cases[] = {{0, {"Abba - Waterloo.mp3", "Queen - Bohemian Rhapsody.mp3", "Toto - Africa.mp3"}},
                                                            {1, {"Toto - Africa.mp3", "Queen - Bohemian Rhapsody.mp3", "Abba - Waterloo.mp3"}}};
  for (const auto& [order, want] : cases) {
    // The store was left in the other order; the panel's settings win.
    ASSERT_GE(sngSortSongs(id(u"Ann"), 1, 1 - order), 0);
    zelSetRegInt("Songs sortKey", 1);
    zelSetRegInt("Songs sortOrder", order);
    // From the second turn on a panel exists. It is shut down and released before the next one
    // starts, because the sort settings are taken over at the start.
    if (panel) {
      panel->Uninit();
      panel.reset();
    }
    startOnSingers();
    EXPECT_EQ(panel->songsSortOrder, order);
    const auto paths = storedSongs(u"Ann");
    ASSERT_EQ(songRows(), 3);
    // Goes from the row shown to its store number and from there to the path, so the check is on
    // the order on screen and not just on the store.
    for (int r = 0; r < 3; ++r)
      EXPECT_TRUE(endsWith(paths[static_cast<size_t>(panel->songRowNumbers[static_cast<size_t>(r)] - 1)],
                           want[static_cast<size_t>(r)].c_str()))
          << "order " << order << " row " << r << ": " << paths[static_cast<size_t>(r)];
  }
}

TEST_F(SingersTab, TheSongsTakeNoDropsWhileFiltered) {
  threeSingers();
  startOnSingers();
  clickSinger("Ann");
  // The engine registers an id once per process: the panels of earlier tests held it.
  zelInitListDnD(panel->lstSongs->handle(), 1, 1);
  zelInitListDnD(panel->lstSongs->handle(), 1, 0);
  // The drops are taken by the list's parent widget, so that is where acceptDrops is checked.
  QWidget* target = panel->lstSongs->parentWidget();
  ASSERT_TRUE(target);
  EXPECT_TRUE(zel::DragDrop::global().targetRegistered(1));
  EXPECT_TRUE(target->acceptDrops());
  // Under a filter a row's position is not the song's position in the store, so a drop between
  // rows has no clear place. Both the engine's registration and the widget's own flag go off.
  panel->txtSearchSaved->setPlainText(QStringLiteral("s1"));
  EXPECT_EQ(songRows(), 1);
  EXPECT_FALSE(zel::DragDrop::global().targetRegistered(1));
  EXPECT_FALSE(target->acceptDrops());
  // Clearing the filter has to bring both back, or the list would refuse drops from then on.
  EXPECT_TRUE(panel->lstSongs_KeyDown(Qt::Key_Escape));
  EXPECT_EQ(songRows(), 2);
  EXPECT_TRUE(zel::DragDrop::global().targetRegistered(1));
  EXPECT_TRUE(target->acceptDrops());
}

class SingersThumbnail : public SingersTab {
 protected:
  // Writes a plain picture in one colour, so that a single pixel is enough to tell which picture
  // is shown.
  QString picture(const std::string& name, QColor colour) {
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(colour);
    const QString p = QString::fromStdString(music.file(name));
    EXPECT_TRUE(image.save(p, "PNG"));
    return p;
  }
  // A drag over the thumbnail and its drop, as the window system delivers them; whether the
  // drag was taken.
  bool drop(QMimeData* mime) {
    // A window system sends no drop where the drag was refused on entering, so the helper stops
    // there and returns false. True means the drag was taken, not that its content was used. The
    // mime data stays with the caller.
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->pThumbnail, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->pThumbnail, &dropped);
    return true;
  }
  bool dropUrls(const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    return drop(&mime);
  }
  // Looks at the middle, away from any border. With no picture it returns an invalid colour, whose
  // parts are all 0 and so not near red.
  QColor thumbnailCentre() const {
    const QImage i = panel->pThumbnail->pixmap().toImage();
    return i.isNull() ? QColor() : i.pixelColor(i.width() / 2, i.height() / 2);
  }
  // Allows each channel to be off by less than 40, since scaling and storing a picture can shift
  // its colours a little. Red and green differ by 255 in two channels, so they cannot be confused.
  static bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
  }
};

TEST_F(SingersThumbnail, ADropTakesTheFirstLocalFileAndARefusedOneKeepsThePicture) {
  threeSingers();
  startOnSingers();
  clickSinger("Ann");
  const QString red = picture("red.png", Qt::red), green = picture("green.png", Qt::green);
  // The name says picture and the content does not, so a check of the extension alone would let it
  // through.
  zeltest::writeFile(music.file("fake.png"), "not a picture at all");
  const QString fake = QString::fromStdString(music.file("fake.png"));

  // Of several files only the first.
  EXPECT_TRUE(dropUrls({QUrl::fromLocalFile(red), QUrl::fromLocalFile(green)}));
  // The picture must be in the store under Ann and not just on the tab; Bob must have none.
  EXPECT_EQ(sngIsSingerPic(id(u"Ann"), 0), 1);
  EXPECT_TRUE(near(thumbnailCentre(), Qt::red)) << thumbnailCentre().name().toStdString();
  EXPECT_EQ(sngIsSingerPic(id(u"Bob"), 0), 0);

  // A file that is not a picture, a remote address and a drag with no addresses change nothing.
  EXPECT_TRUE(dropUrls({QUrl::fromLocalFile(fake)}));
  EXPECT_TRUE(dropUrls({QUrl(QStringLiteral("https://example.com/green.png"))}));
  {
    QMimeData text;
    // The text is a valid path to a picture. As plain text and not an address it is refused on
    // entering already.
    text.setText(green);
    EXPECT_FALSE(drop(&text));
  }
  EXPECT_EQ(sngIsSingerPic(id(u"Ann"), 0), 1);
  EXPECT_TRUE(near(thumbnailCentre(), Qt::red));

  // The store's thumbnail is what the tab shows when it comes back to the singer.
  clickSinger("Bob");
  EXPECT_FALSE(near(thumbnailCentre(), Qt::red));
  clickSinger("Ann");
  EXPECT_TRUE(near(thumbnailCentre(), Qt::red));
}

TEST_F(SingersThumbnail, ADropWithNoSingerSelectedChangesNothing) {
  startOnSingers();
  const QString red = picture("red.png", Qt::red);
  // The drag is taken as usual; with no singer to receive the picture nothing is stored, and no
  // singer is created for it.
  EXPECT_TRUE(dropUrls({QUrl::fromLocalFile(red)}));
  EXPECT_EQ(sngGetSingerCount(), 0);
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// Answers the message boxes as a host does: each box that opens is found on screen and one of its
// buttons clicked, the answers taken in turn (OK when none is left).
class BoxAnswerer : public QObject {
 public:
  // A modal box holds up the code that opened it but runs its own event loop, so a timer can still
  // find the box and click it. It looks every 20 ms, and each box is answered once.
  explicit BoxAnswerer(std::vector<int32_t> answers) : answers_(std::move(answers)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<widgets::DarkTaskDialog*>(w);
        // A box that was clicked may stay visible for a while. The property keeps the next tick
        // from spending a second answer on it.
        if (!d || !d->isVisible() || d->property("answered").toBool()) continue;
        // Set before the click, as the click may run other events and with them this timer again.
        d->setProperty("answered", true);
        titles << d->windowTitle();
        const int32_t id = answers_.empty() ? kZelIdOk : answers_.front();
        if (!answers_.empty()) answers_.erase(answers_.begin());
        // A box without the wanted button is rejected, so the test goes on and does not hang.
        if (QPushButton* b = d->button(id)) b->click();
        else d->reject();
      }
    });
    timer_.start(20);
  }
  // The titles in the order the boxes were answered; a test compares them to see that exactly the
  // expected boxes came.
  QStringList titles;

 private:
  std::vector<int32_t> answers_;
  QTimer timer_;
};

// The Saved Singers tab in a host that takes the engine's notices as the main window does, the
// singers renamed through the list's own editor and the real message boxes.
class SingersInPlace : public SingersTab {
 protected:
  // The host gets a plain pointer to the panel and so has to be given it after startOnSingers has
  // made one.
  void SetUp() override {
    SingersTab::SetUp();
    host_ = std::make_unique<apptest::DispatchHost>();
    threeSingers();
    startOnSingers();
    host_->panel = panel.get();
  }
  // The host goes first, since the base class takes down the panel the host still points to.
  void TearDown() override {
    host_.reset();
    SingersTab::TearDown();
  }
  // The open editor (a closed one may linger hidden until it is deleted).
  QLineEdit* editor() const {
    // The list places its editor on the viewport, so the search starts there. Hidden ones are
    // passed over; without that a finished edit would look like an open one.
    for (QLineEdit* e : panel->lstSingers->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  // F2 on the singer, the new name typed over the old one, Return; then the event loop runs until
  // the edit and every box it brought have closed.
  void renameInPlace(const QString& from, const QString& to) {
    // The panel's window is the active one, so a box takes the focus from the editor as on a
    // desktop.
    panel->activateWindow();
    // Focus is given to an active window, and the checks on the editor's focus and later on the
    // list's would fail without waiting for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    clickSinger(from);
    QTest::keyClick(panel->lstSingers, Qt::Key_F2);
    QLineEdit* e = editor();
    ASSERT_NE(e, nullptr) << "F2 opened no editor";
    ASSERT_EQ(e->text(), from);
    ASSERT_TRUE(e->hasFocus());
    // Selects the old name so that the typed one replaces it and is not added to it.
    e->selectAll();
    QTest::keyClicks(e, to);
    QTest::keyClick(e, Qt::Key_Return);
    // Both conditions are needed: the editor can be closed while a question is still open, and the
    // answer to a box can be what ends the edit.
    ASSERT_TRUE(shelltest::processUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<widgets::DarkTaskDialog*>(w) && w->isVisible()) return false;
      return editor() == nullptr;
    }));
    // Lets work that was queued while the box and the editor closed run before the caller checks
    // the list.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // A full click through the view, press and release, and not just a change of selection as in
  // clickSinger.
  void mouseOnSinger(const QString& name, Qt::MouseButton button) {
    const int row = static_cast<int>(singerRows().indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    const QRect r = panel->lstSingers->visualRect(panel->lstSingers->cells()->index(row, 0));
    QTest::mouseClick(panel->lstSingers->viewport(), button, Qt::NoModifier, r.center());
  }
  std::unique_ptr<apptest::DispatchHost> host_;
};

// The order of the cases matters. The first two leave Bob in place for the next one, and the
// merge, which removes him, comes last. There Ann's two songs and Bob's one make 3.
TEST_F(SingersInPlace, ARefusedOrTakenNameEndsTheEditAndTheProgramGoesOn) {
  struct Case {
    const char* typed;
    std::vector<int32_t> answers;
    const char* box;
    QStringList rows;
    const char* selected;
    int songs;  // of the selected singer
  } cases[] = {
      {"B!", {}, "Quintaro Studio: Invalid Singer Name", {"Ann", "Bob", "Cleo"}, "Bob", 1},
      {"ann", {kZelIdNo}, "Quintaro Studio: Combine Singers into One", {"Ann", "Bob", "Cleo"}, "Bob", 1},
      {"ann", {kZelIdYes}, "Quintaro Studio: Combine Singers into One", {"Ann", "Cleo"}, "Ann", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.answers.empty() ? "" : c.answers[0] == kZelIdYes ? " Yes" : " No"));
    // Made anew for each case, so that answers and titles do not carry over into the next one.
    BoxAnswerer answer(c.answers);
    renameInPlace(QStringLiteral("Bob"), QString::fromUtf8(c.typed));
    // One title means one question: an edit that ended twice, once by Return and once by losing
    // the focus to the box, would bring a second.
    EXPECT_EQ(answer.titles, QStringList{QString::fromUtf8(c.box)});
    EXPECT_EQ(singerRows(), c.rows);
    EXPECT_EQ(selectedSinger(), QString::fromUtf8(c.selected));
    EXPECT_EQ(songRows(), c.songs);
    EXPECT_EQ(editor(), nullptr) << "the editor stays open";
    // The box took the focus from the editor, which is gone by now. It has to return to the list,
    // or the arrow keys and F2 would have no effect.
    EXPECT_TRUE(panel->lstSingers->hasFocus()) << "after the box the keys go nowhere";
  }
}

TEST_F(SingersInPlace, ARenamedSingerStaysSelected) {
  BoxAnswerer answer({});
  // The new name moves the row from last to first, so staying on the old row number would select
  // Bob.
  renameInPlace(QStringLiteral("Cleo"), QStringLiteral("Aaron"));
  EXPECT_TRUE(answer.titles.isEmpty());
  EXPECT_EQ(singerRows(), (QStringList{"Aaron", "Ann", "Bob"}));
  EXPECT_EQ(selectedSinger(), QStringLiteral("Aaron"));
  EXPECT_EQ(panel->lSingerLabel->text(), QStringLiteral("Aaron's Songs:"));
  // The opposite way, from the middle to the end. Ann's two songs come along under the new name.
  renameInPlace(QStringLiteral("Ann"), QStringLiteral("Zara"));
  EXPECT_EQ(singerRows(), (QStringList{"Aaron", "Bob", "Zara"}));
  EXPECT_EQ(selectedSinger(), QStringLiteral("Zara"));
  EXPECT_EQ(songRows(), 2);
}

TEST_F(SingersInPlace, AfterAPinOrANewSingerAClickShowsTheClickedSinger) {
  panel->askInput = [](const QString&, const QString&, const QString&) { return QStringLiteral("Dana"); };
  // Both commands reload the list and select a singer themselves, Cleo for the pin and Dana for
  // the new one. A click just afterwards must win over that selection.
  const std::function<void()> commands[] = {[&] { panel->mnuPinSinger_Click(); },
                                            [&] { panel->mnuSSNewEmpty_Click(); }};
  int n = 0;
  for (const auto& command : commands) {
    SCOPED_TRACE(n++ == 0 ? "pin" : "new empty singer");
    // The host's clicks: the right button on Cleo's row opens the singers' menu, whose command
    // runs; then the left button on Ann's row.
    const size_t menus = popups.size();
    mouseOnSinger("Cleo", Qt::RightButton);
    ASSERT_EQ(selectedSinger(), QStringLiteral("Cleo"));
    // Once: a menu that opens again after its command takes the next click for itself.
    ASSERT_EQ(popups.size(), menus + 1) << "one right click opened the menu " << popups.size() - menus << " times";
    EXPECT_EQ(popups.back(), panel->mnuSavedSingers);
    // Run directly after the right click, in place of choosing the entry in the opened menu. In
    // the second turn Cleo is still pinned from the first.
    command();
    // Lets anything the command put off run before the click; the same loop after the click
    // catches work that would take the selection back.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    mouseOnSinger("Ann", Qt::LeftButton);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(selectedSinger(), QStringLiteral("Ann"));
    // The status, the label and the rows are checked as well as the selection, because the list
    // could mark Ann while the songs shown still belong to the singer of the command.
    EXPECT_EQ(statusLabel(), QStringLiteral("Ann"));
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("2 Songs - "))) << statusText().toStdString();
    EXPECT_EQ(panel->lSingerLabel->text(), QStringLiteral("Ann's Songs:"));
    EXPECT_EQ(songRows(), 2);
  }
}

}  // namespace
}  // namespace paneltest
