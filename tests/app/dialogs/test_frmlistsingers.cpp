// The singers' manager on the test data folder: its rows and columns, the three sorts, the 24-hour
// cut-off on both sides of it, deleting the first and last of three under every sort with the
// sort kept, No keeping everything, an empty store, and a singer added while it is open.
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/dialogs/frmlistsingers.h"
#include "tests/app/dialogs/singertest.h"

namespace {

using namespace singertest;
using zel::app::frmListSingers;

// Checks the singers' manager against the store behind it. A test fills the store, opens the
// dialog, which reads its rows while being constructed, then works the handlers directly and
// compares the rows, the checks and the buttons with what the store holds. Rows are addressed by
// name, because a singer's index changes when another is added or deleted before it. The fixture
// adds a temporary folder for the song files.
class ListSingers : public SingerTest {
 protected:
  void SetUp() override {
    SingerTest::SetUp();
    music = std::make_unique<zeltest::TempDir>();
  }
  void TearDown() override {
    // The base empties the store first, while the song files it names still exist; then the folder
    // goes.
    SingerTest::TearDown();
    music.reset();
  }
  void songs(const char16_t* singer, int n) {
    for (int k = 0; k < n; ++k) {
      const std::string p = music->file(plat::utf16ToUtf8(singer) + std::to_string(k) + ".mp3");
      // Zero bytes stand in for audio. The files are named by singer and number, so two songs for
      // Ann are Ann0.mp3 and Ann1.mp3.
      zeltest::writeFile(p, std::string(4096, '\0'));
      const std::u16string w = plat::utf8ToUtf16(p);
      ASSERT_GE(sngAddSong(sngGetSingerID(singer), -1, w.c_str(), 0), 0);
    }
  }
  std::unique_ptr<zeltest::TempDir> music;
};

TEST_F(ListSingers, FillsARowPerSingerWithItsDateSongsAndPicture) {
  add(u"Cat");
  // In lower case on purpose: compared by character code, "ann" would come after "Bob" and "Cat".
  add(u"ann");
  add(u"Bob");
  songs(u"Bob", 12);
  songs(u"Cat", 3);
  const std::u16string red = pictureFile(QStringLiteral("red.jpg"), 0xFFDD2020).toStdU16String();
  // Made before the dialog opens, so that the row is filled with the picture already there.
  ASSERT_EQ(zelCreateProfilePic(indexOf(u"Cat"), red.c_str()), 0);
  frmListSingers f;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Manage Singers"));
  EXPECT_EQ(f.size(), QSize(665, 332));
  EXPECT_EQ(f.rowNames(), (QStringList{"ann", "Bob", "Cat"})) << "by name, letter case aside";
  // This pointer is used again after the sort by songs, so sorting has to move the row, not make a
  // new one.
  QTreeWidgetItem* cat = f.lstSingers->topLevelItem(2);
  const int64_t created = sngGetSingerDate(indexOf(u"Cat"));
  EXPECT_EQ(cat->text(1), m::FormatUnixTime(created));
  EXPECT_EQ(cat->text(2), QStringLiteral("3"));
  EXPECT_EQ(cat->text(3), QString::number(created));
  EXPECT_EQ(cat->text(4), QStringLiteral("YES"));
  EXPECT_EQ(cat->text(5), QStringLiteral("00003"));
  // Padded with zeros, the counts sort rightly even as text: 00003 comes before 00012.
  EXPECT_EQ(f.lstSingers->topLevelItem(0)->text(4), QStringLiteral("-"));
  EXPECT_TRUE(f.lstSingers->header()->isSectionHidden(3));
  EXPECT_TRUE(f.lstSingers->header()->isSectionHidden(5));
  EXPECT_TRUE(f.opSort[0]->isChecked());
  // Songs as numbers: 0, 3, 12, never "12" before "3".
  f.lblSort_Click(2);
  EXPECT_TRUE(f.opSort[2]->isChecked());
  EXPECT_EQ(f.rowNames(), (QStringList{"ann", "Cat", "Bob"}));
  // A click shows the singer's picture.
  f.lstSingers_ItemClick(cat);
  EXPECT_TRUE(reddish(middle(f.pThumb)));
  // Every select button is there to use; delete waits for a check.
  for (QPushButton* b : f.cmdSelect) EXPECT_TRUE(b->isEnabled());
  EXPECT_FALSE(f.cmdDelete->isEnabled());
  f.setChecked(QStringLiteral("Bob"), true);
  EXPECT_TRUE(f.cmdDelete->isEnabled());
  f.setChecked(QStringLiteral("Bob"), false);
  EXPECT_FALSE(f.cmdDelete->isEnabled());
}

TEST_F(ListSingers, NewSingersAreThoseAfterTheCutOffAndOlderRowsAreUnchecked) {
  add(u"Ann");
  const int64_t created = sngGetSingerDate(indexOf(u"Ann"));
  frmListSingers f;
  struct Case {
    int64_t now;
    // A singer exactly 86400 seconds old is no longer new, and one second less still is. The first
    // case comes again last, to show the same row losing its check after it was kept.
    bool checked;
  } cases[] = {{created + 86400, false}, {created + 86399, true}, {created + 86400, false}};
  for (const Case& c : cases) {
    // Starting from a checked row shows that choosing the new singers also clears the older ones.
    f.cmdSelect_Click(0);  // everything checked first
    ASSERT_EQ(f.checkedNames(), QStringList{"Ann"});
    f.now = [&c] { return c.now; };
    f.cmdSelect_Click(2);
    EXPECT_EQ(f.checkedNames().size(), c.checked ? 1 : 0) << c.now - created;
    EXPECT_EQ(f.cmdDelete->isEnabled(), c.checked);
  }
  f.cmdSelect_Click(1);
  EXPECT_TRUE(f.checkedNames().isEmpty());
}

TEST_F(ListSingers, DeletingTheFirstAndLastOfThreeLeavesTheMiddleOneUnderEverySort) {
  for (int option = 0; option < 3; ++option) {
    // Each round leaves its middle singer in the store, so the next one starts from empty.
    clearSingers();
    add(u"Ann");
    add(u"Bob");
    add(u"Cat");
    // Two, none and one song make the order by songs Bob, Cat, Ann, so the middle row is Cat there
    // and Bob by name.
    songs(u"Ann", 2);
    songs(u"Cat", 1);
    frmListSingers f;
    f.lblSort_Click(option);
    // The order is read, not assumed: singers added within the same second have equal dates.
    const QStringList shown = f.rowNames();
    ASSERT_EQ(shown.size(), 3);
    f.setChecked(shown[0], true);
    // Deleting the first singer moves the later ones down. By name, Cat goes from 2 to 1 once Ann
    // is gone, so a deletion by indexes noted beforehand would miss it.
    f.setChecked(shown[2], true);
    ASSERT_EQ(f.checkedNames().size(), 2) << shown.join(",").toStdString();
    answer({kZelIdYes});
    f.cmdDelete_Click();
    EXPECT_EQ(boxes().back().title, "Quintaro Studio: Confirm Singer Delete");
    EXPECT_EQ(boxes().back().text,
              "Are you SURE you want to delete ALL Checked Singers, ALL of their saved songs and their Profile "
              "Picture?\r\n\r\nThis action CANNOT be undone!");
    EXPECT_EQ(f.rowNames(), QStringList{shown[1]}) << option << " " << shown.join(",").toStdString();
    ASSERT_EQ(sngGetSingerCount(), 1);
    EXPECT_GE(indexOf(shown[1].toStdU16String().c_str()), 0);
    EXPECT_EQ(f.sortOption(), option);
    EXPECT_FALSE(f.cmdDelete->isEnabled());
  }
}

TEST_F(ListSingers, TheSortStaysAfterADeleteAndNoDeletesNothing) {
  add(u"Ann");
  add(u"Bob");
  add(u"Cat");
  add(u"Dan");
  songs(u"Ann", 3);
  songs(u"Bob", 1);
  songs(u"Dan", 2);
  frmListSingers f;
  f.lblSort_Click(2);
  // With 0, 1, 2 and 3 songs this order differs from the one by name, so falling back to the name
  // sort after the delete would be noticed.
  ASSERT_EQ(f.rowNames(), (QStringList{"Cat", "Bob", "Dan", "Ann"}));
  f.setChecked(QStringLiteral("Bob"), true);
  answer({kZelIdNo});
  f.cmdDelete_Click();
  EXPECT_EQ(sngGetSingerCount(), 4);
  EXPECT_EQ(f.checkedNames(), QStringList{"Bob"}) << "the checks stay";
  answer({kZelIdYes});
  f.cmdDelete_Click();
  EXPECT_EQ(f.rowNames(), (QStringList{"Cat", "Dan", "Ann"}));
  EXPECT_TRUE(f.opSort[2]->isChecked());
}

TEST_F(ListSingers, WithNoSingersOnlyCloseCanBeUsed) {
  frmListSingers f;
  EXPECT_EQ(f.lstSingers->topLevelItemCount(), 0);
  for (QPushButton* b : f.cmdSelect) EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(f.cmdDelete->isEnabled());
  EXPECT_TRUE(f.cmdClose->isEnabled());
}

TEST_F(ListSingers, ASingerAddedWhileOpenDoesNotShiftTheDeletion) {
  add(u"Bob");
  add(u"Cat");
  frmListSingers f;
  f.setChecked(QStringLiteral("Bob"), true);
  // Bob goes from 0 to 1 after his row was filled and checked. Deleting by the old index would
  // take Aaron.
  ASSERT_EQ(add(u"Aaron"), 0) << "Bob and Cat move up one";
  answer({kZelIdYes});
  f.cmdDelete_Click();
  EXPECT_LT(indexOf(u"Bob"), 0);
  EXPECT_GE(indexOf(u"Aaron"), 0);
  EXPECT_GE(indexOf(u"Cat"), 0);
  // Aaron had no row before, so the list is read from the store again after the delete.
  EXPECT_EQ(f.rowNames(), (QStringList{"Aaron", "Cat"}));
}

}  // namespace
