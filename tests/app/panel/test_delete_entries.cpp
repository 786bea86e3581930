// Deleting the selected entries of the karaoke queue and the request list: the question for more
// than one, its remembered answer per list, and the row selected afterwards.
#include <QPushButton>
#include <utility>

#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

using shelltest::boxes;
using shelltest::RecordedBoxes;

// The two noask settings, one per list, are set to 0 around every test, as they outlive it and a 1
// suppresses the question. Both lists get the same entries, so a delete that hit the wrong list
// would show. RecordedBoxes answers the question, and boxes() tells whether it was asked.
class DeleteEntries : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    for (const char* k : {"noask: Delete Queue Items Mulitiple", "noask: Delete Requests Mulitiple"}) zelSetRegInt(k, 0);
  }
  void TearDown() override {
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
    for (const char* k : {"noask: Delete Queue Items Mulitiple", "noask: Delete Requests Mulitiple"}) zelSetRegInt(k, 0);
  }
  // Entries s0.mp3 .. s(n-1).mp3 in both lists; the panel on `tab`.
  void startWith(int n, int tab) {
    for (int l : {0, 1}) {
      for (int i = 0; i < n; ++i) {
        const std::u16string p = plat::utf8ToUtf16(song("s" + std::to_string(i) + ".mp3"));
        ASSERT_GE(queAddSong(l, p.c_str(), u"Ann", u"", 0, 1700000000, -1, nullptr, nullptr), 0);
      }
      queSave(l);
    }
    start();
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    panel->LoadQueue();
    panel->LoadRequests();
  }
  widgets::EngineListView* view(int list) const { return list == 0 ? panel->lstQueue : panel->lstRequests; }
  // Selects the rows, the focus on `focus`, as a click would.
  void select(int list, std::initializer_list<int> rows, int focus) {
    auto* sel = view(list)->selectionModel();
    sel->clearSelection();
    for (int r : rows) sel->select(view(list)->cells()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select is given here too, so the focus row joins the selection and should be one of the
    // rows. The click handler then runs by hand, because selecting from code is no click.
    sel->setCurrentIndex(view(list)->cells()->index(focus, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (list == 0) panel->lstQueue_ItemClick();
    else panel->lstRequests_ItemClick();
  }
  QStringList names(int list) const {
    QStringList out;
    for (int i = 0; i < queGetCount(list); ++i) {
      const QString p = zel::app::ctlSearch::readQueueEntry(list, i).path;
      out << p.mid(p.lastIndexOf(u'/') + 1).chopped(4);
    }
    return out;
  }
  int selectedRow(int list) const { return zel::app::ctlSearch::selectedRow(view(list)); }
};

TEST_F(DeleteEntries, ThreeOfTenWithTheFocusOnTheMiddleOne) {
  startWith(10, 1);
  RecordedBoxes box(kZelIdYes);
  // Rows 1 and 4 go from in front of s5, which moves from row 5 to row 3 and is selected; the loss
  // of row 8 does not shift it.
  select(0, {1, 4, 8}, 4);
  panel->cmdDelete_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Are you sure you wish to delete All 3 Selected Queue Items?");
  EXPECT_EQ(names(0), (QStringList{"s0", "s2", "s3", "s5", "s6", "s7", "s9"}));
  EXPECT_EQ(panel->lstQueue->cells()->rowCount(), 7);
  EXPECT_EQ(selectedRow(0), 3);  // the entry that followed the focused one
  EXPECT_EQ(names(1).size(), 10);
}

TEST_F(DeleteEntries, OneIsDeletedWithoutAQuestionAndTheLastRowsLeaveTheNewLast) {
  startWith(5, 3);
  // The box would answer No, so the entry can only go if no question is put.
  RecordedBoxes box(kZelIdNo);
  select(1, {2}, 2);
  panel->cmdDelete_Click();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(names(1), (QStringList{"s0", "s1", "s3", "s4"}));
  EXPECT_EQ(selectedRow(1), 2);
  zelSetRegInt("noask: Delete Requests Mulitiple", 1);
  // Of four rows the last two go, so no entry follows the focused one and the selection falls back
  // to row 1, the new last.
  select(1, {2, 3}, 3);
  panel->cmdDelete_Click();
  EXPECT_EQ(names(1), (QStringList{"s0", "s1"}));
  EXPECT_EQ(selectedRow(1), 1);
}

TEST_F(DeleteEntries, NoKeepsEverythingAndTheRememberedAnswerIsPerList) {
  startWith(4, 1);
  RecordedBoxes box(kZelIdNo);
  select(0, {0, 1}, 0);
  panel->cmdDelete_Click();
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(names(0).size(), 4);
  // After a No, no wait cursor may be left behind.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  zelSetRegInt("noask: Delete Queue Items Mulitiple", 1);
  // Rows 0 and 1 are still selected, as the No changed nothing. With the setting at 1 they go and
  // the box count stays at 1; the request list's own setting is still 0, so its delete asks again.
  panel->cmdDelete_Click();
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(names(0), (QStringList{"s2", "s3"}));
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  select(1, {0, 1}, 0);
  panel->cmdDelete_Click();
  EXPECT_EQ(boxes().size(), 2u);
  EXPECT_EQ(names(1).size(), 4);
}

TEST_F(DeleteEntries, AllRowsEmptyTheListAndItsFile) {
  startWith(3, 1);
  RecordedBoxes box(kZelIdYes);
  select(0, {0, 1, 2}, 1);
  panel->cmdDelete_Click();
  EXPECT_EQ(queGetCount(0), 0);
  EXPECT_EQ(panel->lstQueue->cells()->rowCount(), 0);
  // With no entry left nothing can be selected, so the button goes off.
  EXPECT_FALSE(panel->cmdDelete->isEnabled());
  // What was saved is empty too.
  m::LoadList(0);
  EXPECT_EQ(queGetCount(0), 0);
}

// The button a host presses, on each tab it deletes from: its click runs the delete.
TEST_F(DeleteEntries, TheDeleteButtonsClickDeletesTheSelectedEntry) {
  startWith(3, 1);
  RecordedBoxes box(kZelIdYes);
  // Each pair is a tab and the list it shows; a single row is deleted in each, so no box may
  // appear.
  for (const auto& [tab, list] : {std::pair{1, 0}, std::pair{3, 1}}) {
    SCOPED_TRACE(tab);
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    select(list, {1}, 1);
    ASSERT_TRUE(panel->cmdDelete->isEnabled());
    panel->cmdDelete->click();
    EXPECT_EQ(names(list), (QStringList{"s0", "s2"}));
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(DeleteEntries, NothingWhileTheButtonIsOff) {
  startWith(2, 1);
  RecordedBoxes box(kZelIdYes);
  panel->lstQueue->selectionModel()->clearSelection();
  panel->UpdateButtons();
  // click() on a disabled button does nothing, so the handler is called directly to show that it
  // holds back by itself.
  panel->cmdDelete_Click();
  EXPECT_EQ(queGetCount(0), 2);
}

}  // namespace
}  // namespace paneltest
