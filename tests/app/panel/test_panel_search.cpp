// The list panel's song search on a real index: the status texts, what starts a search, sorting,
// best match, Find Similar and Repeat Search, the panel's keys and Ctrl+wheel font sizes.
#include <QAction>
#include <QCheckBox>
#include <QLabel>

#include "tests/app/panel/panel_fixture.h"
#include "tests/app/themetest.h"

namespace paneltest {
namespace {

using zel::app::ctlSearch;

class SearchTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    song("Rock/Queen - Bohemian Rhapsody.mp3");
    song("Rock/Queen - We Will Rock You.mp3");
    song("Queen - Killer Queen.mp3");
    song("Queen - Killer Queen.cdg");
    song("Queen - Radio Ga Ga.mp4");
    song("Toto - Africa.mp3");
    song("Abba - Waterloo.wav");
    song("Queen and Africa Medley.zip");
    moreSongs();
    index();
    start();
    // Every search that found something ends with the end marker: counted here.
    m::Panels.searchAddSong = [this](int32_t s, int32_t t) {
      if (s < 0) ++searches;
      if (m::SearchPanel) m::SearchPanel->AddSong(s, t);
    };
  }
  virtual void moreSongs() {}
  int searches = 0;
};

// With a song as deep as the index takes (its paths are shorter than 260): "related:" and its
// path pass 260 characters.
class DeepSongTest : public SearchTest {
 protected:
  void moreSongs() override {
    const std::string base = music.path() + "/";
    const std::string name = "/Waterloo Queen Medley.mp3";
    const size_t room = 258 - base.size() - name.size();
    deepPath = QString::fromStdString(
        song(std::string(room / 2, 'a') + "/" + std::string(room - room / 2 - 1, 'b') + name));
  }
  QString deepPath;
};

const char* const kSummary = "Database: 4 Music, 2 Karaoke, and 1 Video Files (Total: 7)";

TEST_F(SearchTest, StatusTextsOfTheSearches) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(status(), QString::fromUtf8(kSummary));
  EXPECT_TRUE(panel->txtSearch->isEnabled());
  type(QStringLiteral("queen"));
  EXPECT_EQ(rows(), 5);
  EXPECT_EQ(status(), QStringLiteral("Found 5 Total Results, 2 Karaoke and 1 Video"));
  // One icon per hit by its type: two plain songs, a karaoke pair, a video and an archive.
  std::vector<int32_t> icons = panel->searchIcons;
  std::sort(icons.begin(), icons.end());
  EXPECT_EQ(icons, (std::vector<int32_t>{1, 1, 2, 3, 4}));
  type(QStringLiteral("queen africa"));
  EXPECT_EQ(rows(), 1);
  type(QStringLiteral(" !?. "));
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(status(), QStringLiteral("[0 Results] ") + QString::fromUtf8(kSummary));
  type(QString());
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(status(), QString::fromUtf8(kSummary));
  // "Music Only" counts only the plain hits.
  panel->cmbSearchType->setCurrentIndex(1);
  type(QStringLiteral("queen"));
  panel->cmbSearchType_Click();
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(status(), QStringLiteral("Found 2 Results"));
  // Exactly the limit: "more than", even when there are no more.
  panel->cmbSearchType->setCurrentIndex(0);
  panel->searchLimit = 5;
  panel->tmrSearch_Timer();
  EXPECT_EQ(status(), QStringLiteral("Found more than 5 Results"));
  QLocale::setDefault(QLocale::system());
}

TEST_F(SearchTest, TheDelayedSearchRunsThreeSecondsAfterTheLastChangeOrOnEnter) {
  panel->instantSearch = 0;
  type(QStringLiteral("q"));
  type(QStringLiteral("qu"));
  type(QStringLiteral("queen"));
  EXPECT_EQ(searches, 0);
  EXPECT_TRUE(panel->tmrSearch.isActive());
  EXPECT_EQ(panel->tmrSearch.interval(), 3000);
  EXPECT_TRUE(panel->cmdSearch->isEnabled());
  // The timer's tick.
  panel->tmrSearch_Timer();
  EXPECT_EQ(searches, 1);
  EXPECT_FALSE(panel->tmrSearch.isActive());
  EXPECT_EQ(rows(), 5);
  type(QStringLiteral("toto"));
  panel->txtSearch_KeyDown(Qt::Key_Return);
  EXPECT_EQ(searches, 2);
  EXPECT_FALSE(panel->tmrSearch.isActive());
  EXPECT_EQ(rows(), 1);
  // Searching as the host types: each change searches, Enter adds nothing.
  panel->instantSearch = 1;
  type(QStringLiteral("abba"));
  EXPECT_EQ(searches, 3);
  panel->txtSearch_KeyDown(Qt::Key_Return);
  EXPECT_EQ(searches, 3);
  EXPECT_FALSE(panel->cmdSearch->isEnabled());
  EXPECT_TRUE(panel->cmdClear->isEnabled());
  panel->cmdClear_Click();
  EXPECT_EQ(panel->searchText(), QString());
  EXPECT_EQ(rows(), 0);
}

TEST_F(SearchTest, ColumnClicksSortAndAreStored) {
  type(QStringLiteral("queen"));
  // The default key 0 is the path: a first click on "Path" flips the order.
  panel->lstSearch_ColumnClick(1);
  EXPECT_EQ(panel->searchSortKey, 0);
  EXPECT_EQ(panel->searchSortOrder, 1);
  EXPECT_EQ(zelGetRegInt("Search sortOrder", -1), 1);
  panel->lstSearch_ColumnClick(0);
  EXPECT_EQ(panel->searchSortKey, 1);
  EXPECT_EQ(panel->searchSortOrder, 1);
  EXPECT_EQ(zelGetRegInt("Search sortKey", -1), 1);
  panel->lstSearch_ColumnClick(0);
  EXPECT_EQ(panel->searchSortOrder, 0);
  panel->lstSearch_ColumnClick(1);
  panel->lstSearch_ColumnClick(1);
  EXPECT_EQ(panel->searchSortKey, 0);
  EXPECT_EQ(panel->searchSortOrder, 1);
  panel->lstSearch_ColumnClick(2);
  EXPECT_EQ(panel->searchSortKey, 2);
  EXPECT_EQ(panel->searchSortOrder, 1);
  EXPECT_EQ(zelGetRegInt("Search sortKey", -1), 2);
  // By file name, ascending, without relevance first.
  panel->ctlTabStrip1_BestMatchClick(0);
  panel->lstSearch_ColumnClick(0);
  panel->lstSearch_ColumnClick(0);
  ASSERT_EQ(panel->searchSortOrder, 0);
  ASSERT_EQ(rows(), 5);
  EXPECT_TRUE(resultPath(0).endsWith(QStringLiteral("Queen - Bohemian Rhapsody.mp3")));
  EXPECT_TRUE(resultPath(4).endsWith(QStringLiteral("Queen and Africa Medley.zip")));
}

TEST_F(SearchTest, BestMatchTakesTheBoxesValue) {
  panel->ctlTabStrip1_BestMatchClick(0);
  panel->ctlTabStrip1_BestMatchClick(0);
  EXPECT_EQ(m::BestMatch, 0);
  EXPECT_EQ(zelGetRegInt("Best Match", -1), 0);
  panel->ctlTabStrip1_BestMatchClick(1);
  EXPECT_EQ(m::BestMatch, 1);
  EXPECT_EQ(zelGetRegInt("Best Match", -1), 1);
  // The box follows the setting without an event.
  zelSetRegInt("Best Match", 0);
  panel->ctlTabStrip1->UpdateBM();
  EXPECT_FALSE(panel->ctlTabStrip1->chkBestMatch->isChecked());
}

TEST_F(DeepSongTest, FindSimilarHandsTheWholePathToOneSearchOnTheFirstTab) {
  const QString path = deepPath;
  ASSERT_GT(path.size() + 8, 260);
  ASSERT_LT(path.size(), 260);
  type(QStringLiteral("waterloo medley"));
  int deepRow = -1;
  for (int r = 0; r < rows(); ++r)
    if (resultPath(r) == path) deepRow = r;
  ASSERT_GE(deepRow, 0);
  panel->lstSearch->setCurrentIndex(panel->lstSearch->cells()->index(deepRow, 0));
  panel->ctlTabStrip1->SetCurTab(3, false, false);
  panel->cmbSearchType->setCurrentIndex(3);
  // From the request list: nothing selected there, nothing searched.
  searches = 0;
  panel->nmFindSimilar_Click();
  EXPECT_EQ(searches, 0);
  panel->ctlTabStrip1->SetCurTab(0, false, false);
  panel->lstSearch->setCurrentIndex(panel->lstSearch->cells()->index(deepRow, 0));
  panel->nmFindSimilar_Click();
  EXPECT_EQ(panel->searchText(), QStringLiteral("related:") + path);
  EXPECT_EQ(searches, 1);  // the box's change did not search as well
  EXPECT_EQ(panel->cmbSearchType->currentIndex(), 0);
  EXPECT_EQ(panel->currentTab(), 0);
  // Songs that share the name's words: the queen songs and the other medley.
  QStringList found;
  for (int r = 0; r < rows(); ++r) found << resultPath(r);
  EXPECT_TRUE(found.filter(QStringLiteral("Queen - Killer Queen")).size() == 1) << found.join(u'\n').toStdString();
  EXPECT_TRUE(found.filter(QStringLiteral("Abba - Waterloo")).size() == 1) << found.join(u'\n').toStdString();
}

TEST_F(SearchTest, FindSimilarFromTheKaraokeQueue) {
  queDeleteAll(0);
  const std::u16string p = plat::utf8ToUtf16(music.file("Toto - Africa.mp3"));
  ASSERT_GE(queAddSong(0, p.c_str(), u"Ann", u"", 0, 0, -1, u"", u""), 0);
  panel->lstQueue->cells()->addRow({m::ItemPadding});
  panel->lstQueue->setCurrentIndex(panel->lstQueue->cells()->index(0, 0));
  panel->ctlTabStrip1->SetCurTab(1, false, false);
  panel->nmFindSimilar_Click();
  EXPECT_EQ(panel->currentTab(), 0);
  EXPECT_EQ(panel->searchText(), QStringLiteral("related:") + QString::fromStdU16String(p));
  QStringList found;
  for (int r = 0; r < rows(); ++r) found << resultPath(r);
  EXPECT_EQ(found.filter(QStringLiteral("Queen and Africa Medley")).size(), 1) << found.join(u'\n').toStdString();
  queDeleteAll(0);
}

TEST_F(SearchTest, RepeatSearchTakesAGuestsTermsAsWords) {
  panel->nmSearchTerms->setData(QStringLiteral("related:queen africa"));
  panel->nmSearchTerms_Click();
  EXPECT_EQ(panel->searchText(), QStringLiteral("queen africa"));
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(searches, 1);
  // Nothing to search: nothing changes.
  panel->ctlTabStrip1->SetCurTab(2, false, false);
  panel->nmSearchTerms->setData(QString());
  panel->nmSearchTerms_Click();
  EXPECT_EQ(panel->currentTab(), 2);
  EXPECT_EQ(panel->searchText(), QStringLiteral("queen africa"));
}

TEST_F(SearchTest, ThePanelsKeys) {
  using K = Qt::Key;
  const auto none = Qt::NoModifier;
  type(QStringLiteral("queen"));
  // F4 is always swallowed; F2 on the first tab too; F5 searches again and passes on.
  EXPECT_TRUE(panel->UserControl_KeyDown(K::Key_F4, none));
  EXPECT_TRUE(panel->UserControl_KeyDown(K::Key_F2, none));
  searches = 0;
  EXPECT_FALSE(panel->UserControl_KeyDown(K::Key_F5, Qt::ShiftModifier));
  EXPECT_EQ(searches, 1);
  EXPECT_FALSE(panel->UserControl_KeyDown(K::Key_Delete, none));  // the first tab's list has its own Del
  EXPECT_TRUE(panel->UserControl_KeyDown(K::Key_F6, none));
  EXPECT_EQ(panel->txtSearch->property("Tag").toString(), QStringLiteral("1"));
  EXPECT_TRUE(panel->txtSearch->textCursor().hasSelection());
  // Esc empties the box and searches once.
  searches = 0;
  EXPECT_TRUE(panel->UserControl_KeyDown(K::Key_Escape, none));
  EXPECT_EQ(panel->searchText(), QString());
  EXPECT_EQ(rows(), 0);
  // While the index is built Esc and F6 go on to the control.
  type(QStringLiteral("queen"));
  testStatus().active = 1;
  EXPECT_FALSE(panel->UserControl_KeyDown(K::Key_Escape, none));
  EXPECT_FALSE(panel->UserControl_KeyDown(K::Key_F6, none));
  EXPECT_EQ(panel->searchText(), QStringLiteral("queen"));
  // DoASearch does nothing while the index is built.
  panel->ctlTabStrip1->SetCurTab(1, false, false);
  panel->DoASearch(QStringLiteral("toto"));
  EXPECT_EQ(panel->currentTab(), 1);
  testStatus().active = 0;
  EXPECT_TRUE(panel->UserControl_KeyDown(K::Key_Delete, none));  // the queue's tab: the Delete command
  EXPECT_TRUE(panel->UserControl_KeyDown(K::Key_F4, none));
  // The results list's own keys.
  panel->ctlTabStrip1->SetCurTab(0, false, false);
  EXPECT_TRUE(panel->lstSearch_KeyDown(K::Key_A, Qt::ControlModifier));
  EXPECT_EQ(panel->lstSearch->selectionModel()->selectedRows().size(), 5);
  EXPECT_TRUE(panel->lstSearch_KeyDown(K::Key_F2, none));
  panel->updateSearchStatus();
  EXPECT_EQ(status(), QStringLiteral("5 Item(s) Selected"));
}

TEST_F(SearchTest, CtrlWheelStepsTheFontBetweenEightAndEighteen) {
  const auto ctrl = Qt::ControlModifier;
  panel->lstSearch_DblClick(1, ctrl);
  EXPECT_EQ(panel->listFontSize, 0);  // fixed columns and font
  EXPECT_TRUE(panel->pFontSize->isHidden());
  panel->listFontSize = 16;
  panel->lstSearch_DblClick(1, ctrl);
  EXPECT_EQ(panel->listFontSize, 18);
  EXPECT_FALSE(panel->pFontSize->isHidden());
  EXPECT_EQ(panel->lFontSize->text(), QStringLiteral("Font Size: 18pt"));
  EXPECT_EQ(zelGetRegInt("Search List Font Size", 0), 18);
  EXPECT_EQ(panel->lstSearch->font().pointSize(), 18);
  panel->tmrFontSize_Timer();
  panel->lstSearch_DblClick(1, ctrl);
  EXPECT_EQ(panel->listFontSize, 18);
  EXPECT_TRUE(panel->pFontSize->isHidden());  // no change, no popup
  panel->lstSearch_DblClick(2, Qt::NoModifier);
  EXPECT_EQ(panel->listFontSize, 18);
  panel->listFontSize = 8;
  panel->lstSearch_DblClick(2, ctrl);
  EXPECT_EQ(panel->listFontSize, 8);
  panel->lstSearch_DblClick(1, ctrl);
  EXPECT_EQ(panel->listFontSize, 10);
  // The popup's lower right corner 4 pixels inside the list's.
  const QRect list(panel->lstSearch->mapTo(panel.get(), QPoint(0, 0)), panel->lstSearch->size());
  EXPECT_EQ(panel->pFontSize->geometry().bottomRight() + QPoint(5, 5), list.bottomRight() + QPoint(1, 1));
}

// The popup never takes a click, and its texts keep their colour: it is not a disabled box.
TEST_F(SearchTest, TheFontSizePopupsTextIsItsOwnColour) {
  themetest::ProgramTheme theme;
  panel->listFontSize = 12;
  panel->resize(900, 400);
  panel->lstSearch_DblClick(1, Qt::ControlModifier);
  ASSERT_FALSE(panel->pFontSize->isHidden());
  EXPECT_TRUE(panel->pFontSize->testAttribute(Qt::WA_TransparentForMouseEvents));
  const QImage shot = panel->pFontSize->grab().toImage();
  int own = 0, grey = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const unsigned v = shot.pixel(x, y) & 0xFFFFFFu;
      own += v == 0x99DDFFu;  // &HFFDD99
      grey += v == 0x808080u;
    }
  EXPECT_GT(own, 200) << "the frame and the texts in &HFFDD99";
  EXPECT_EQ(grey, 0) << "no disabled grey";
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// Two songs, searched as the host types: what the list shows, pixel by pixel.
class PaintedHits : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    song("Queen - Bohemian Rhapsody.mp3");
    song("Queen - Killer Queen.mp3");
    index();
    start();
  }
  // The pixels of a band of rows that are not the list's fill.
  static int rowInk(const QImage& img, int top, int height, QRgb fill) {
    return inked(img, QRect(0, top, img.width(), height), fill);
  }
};

TEST_F(PaintedHits, TheFirstHitIsPaintedAndTheListKeepsRepainting) {
  widgets::EngineListView* list = panel->lstSearch;
  const QRgb fill = list->palette().color(QPalette::Base).rgb();
  const int rowH = list->rowPixels();
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(rowInk(onScreen(list->viewport()), 0, rowH, fill), 0) << "no rows before the search";

  type(QStringLiteral("queen"));
  ASSERT_EQ(rows(), 2);
  EXPECT_TRUE(list->updatesEnabled()) << "the search left the list's painting off";
  const QImage page = onScreen(list->viewport());
  // Row 1 shows the hit's name in the list's text colour; the rows below stay bare.
  const int firstRow = rowInk(page, 0, rowH, fill);
  EXPECT_GT(firstRow, 40) << "row 1 is the bare fill";
  EXPECT_EQ(rowInk(page, 3 * rowH, rowH, fill), 0) << "no third row";
  // The engine's picture is what the view shows.
  EXPECT_GT(rowInk(list->picture().image().convertToFormat(QImage::Format_RGB32), 0, rowH, fill), 40);

  // A sort by file name repaints the header's arrow.
  const QImage headBefore = onScreen(list->header()->viewport());
  panel->lstSearch_ColumnClick(0);
  ASSERT_EQ(rows(), 2);
  EXPECT_TRUE(onScreen(list->header()->viewport()) != headBefore) << "the sort arrow did not move";

  // Another tab's rows paint, and the search's rows are there again on the way back.
  ASSERT_GE(queAddSong(0, plat::utf8ToUtf16(music.file("Queen - Killer Queen.mp3")).c_str(), u"Ann", u"", 0, 0, -1,
                       u"", u""),
            0);
  queSave(0);
  panel->LoadQueue();
  panel->ctlTabStrip1->SetCurTab(1, false, false);
  EXPECT_GT(rowInk(onScreen(panel->lstQueue->viewport()), 0, rowH, fill), 40) << "the queue's row is not painted";
  panel->ctlTabStrip1->SetCurTab(0, false, false);
  EXPECT_GT(rowInk(onScreen(list->viewport()), 0, rowH, fill), 40);
  queDeleteAll(0);
  queSave(0);
}

}  // namespace
}  // namespace paneltest
