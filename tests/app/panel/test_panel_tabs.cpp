// The panel's tabs and layout, its columns and the column menu, and the preview's choices and
// states on line 23.
#include <QAction>
#include <QCheckBox>
#include <QLabel>

#include "app/common/picturebutton.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

class TabsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    song("Queen - One.mp3");
    song("Queen - Two.mp3");
    song("Queen - Two.cdg");
    index();
    start();
  }
};

TEST_F(TabsTest, EachTabShowsItsPageAndButtons) {
  auto& p = *panel;
  EXPECT_EQ(p.currentTab(), 0);
  p.ctlTabStrip1->SetCurTab(1, false, false);
  EXPECT_TRUE(p.pTabs[0]->isHidden());
  EXPECT_FALSE(p.pTabs[1]->isHidden());
  EXPECT_EQ(p.pMainButtons->height(), 101);
  EXPECT_FALSE(p.pExtraButtons->isHidden());
  p.ctlTabStrip1->SetCurTab(2, false, false);
  EXPECT_FALSE(p.pSingerExtra->isHidden());
  p.ctlTabStrip1->SetCurTab(3, false, false);
  EXPECT_TRUE(p.pSingerExtra->isHidden());
  p.ctlTabStrip1->FlashRed(1);
  p.ctlTabStrip1->SetCurTab(3, false, false);  // the current request tab again: the arrow stops
  EXPECT_FALSE(p.ctlTabStrip1->arrowShown());
  type(QStringLiteral("queen"));
  p.ctlTabStrip1->SetCurTab(0, false, false);
  EXPECT_EQ(p.pMainButtons->height(), 69);
  EXPECT_TRUE(p.pExtraButtons->isHidden());
  EXPECT_TRUE(p.txtSearch->hasFocus() || !p.isActiveWindow());
  EXPECT_TRUE(p.txtSearch->textCursor().hasSelection());
  // The layout's rules: the pages below the strip, the search row right-aligned to the list.
  EXPECT_EQ(p.pTabs[0]->geometry(), QRect(1, 24, p.width() - 2, p.height() - 26));
  EXPECT_EQ(p.cmdOptions->geometry().right(), p.lstSearch->geometry().right());
  EXPECT_EQ(p.cmdClear->geometry().right() + 2 + 1, p.cmdOptions->x());
  EXPECT_EQ(p.txtSearch->x() + p.txtSearch->width() + 10, p.cmbSearchType->x());
  EXPECT_EQ(p.lStatus2->geometry().bottom() + 1 + 4, p.pTabs[0]->height());
  // The tab is kept at shut-down.
  p.ctlTabStrip1->SetCurTab(2, false, false);
  p.SaveSettings();
  EXPECT_EQ(zelGetRegInt("Search Tab", -1), 2);
  EXPECT_EQ(zelGetRegInt("Search Col 3 Width", -1), p.lstSearch->columnWidth(2));
}

TEST_F(TabsTest, TheButtonPanelsHoldTheirButtons) {
  auto& p = *panel;
  // The search tab's 69 pixels hold the first three main buttons whole.
  EXPECT_EQ(p.pMainButtons->height(), 69);
  EXPECT_LE(p.cmdOpenInPlayer->geometry().bottom(), 68);
  // "Stay in This Tab", its second line and "Open in Folder" one under the other.
  EXPECT_LE(p.chkNoSwitchonAdd->geometry().bottom(), p.lblNoSwitchonAdd->y());
  EXPECT_LE(p.lblNoSwitchonAdd->geometry().bottom(), p.cmdOpenInFolder->y());
  EXPECT_EQ(p.lblNoSwitchonAdd->font().pixelSize(), p.font().pixelSize()) << "in the panel's own font";
  // On the singers tab the singer's picture and its button lie over the lower buttons.
  p.ctlTabStrip1->SetCurTab(2, false, false);
  EXPECT_EQ(p.pThumbnail->size(), QSize(68, 50));
  EXPECT_TRUE(p.pSingerExtra->autoFillBackground());
  for (QWidget* under : {static_cast<QWidget*>(p.chkRemove), static_cast<QWidget*>(p.cmdSaveSinger)}) {
    const QRect r(under->mapTo(&p, QPoint(0, 0)), under->size());
    EXPECT_TRUE(p.pSingerExtra->geometry().contains(r)) << under->objectName().toStdString();
  }
  const QObjectList& order = p.children();
  EXPECT_GT(order.indexOf(p.pSingerExtra), order.indexOf(p.pExtraButtons)) << "in front of them";
}

TEST_F(TabsTest, ColumnsFitOnceThenOnlyWhenForced) {
  auto& p = *panel;
  p.lstSearch->setColumnWidth(0, 700);
  p.DoValidateColumns();
  const int fitted = p.lstSearch->columnWidth(0);
  EXPECT_LT(fitted, 700);
  EXPECT_EQ(p.lstSearch->columnWidth(2), 66);
  p.lstSearch->setColumnWidth(0, 700);
  p.DoValidateColumns();
  p.DoValidateColumns();
  EXPECT_EQ(p.lstSearch->columnWidth(0), 700);  // only the first call fits
  p.nmResetColumns_Click();                    // the first tab's list, forced
  EXPECT_EQ(p.lstSearch->columnWidth(0), fitted);
  // The column menu: what each list shows.
  p.ColumnRC(zel::app::ctlSearch::kPlaylistListId);
  EXPECT_TRUE(popups.empty());
  p.ColumnRC(zel::app::ctlSearch::kSearchListId);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_TRUE(p.mnuRR[0]->isChecked());
  EXPECT_FALSE(p.mnuRR[2]->isVisible());
  EXPECT_FALSE(p.mnuRR[4]->isVisible());
  p.ColumnRC(zel::app::ctlSearch::kQueueListId);
  EXPECT_TRUE(p.mnuRR[4]->isVisible());
  EXPECT_FALSE(p.mnuRR[3]->isVisible());
  p.ColumnRC(zel::app::ctlSearch::kRequestsListId);
  EXPECT_TRUE(p.mnuRR[3]->isVisible());
  EXPECT_EQ(p.mnuRRSort[3]->text(), QStringLiteral("Sort List Now (Oldest First)"));
  p.mnuFSize_Click(3);
  EXPECT_EQ(p.listFontSize, 14);
  p.ValidateMenus();
  EXPECT_TRUE(p.mnuFSize[3]->isChecked());
  EXPECT_FALSE(p.mnuRR[0]->isChecked());
  p.mnuRR_Click(0);
  EXPECT_EQ(p.listFontSize, 0);
  EXPECT_EQ(zelGetRegInt("Search List Font Size", -1), 0);
  // Queue numbers off and on again: the Singer column's tag returns to 207.
  const int32_t hide = m::Options.HideSingerNumbers;
  p.mnuRR_Click(4);
  EXPECT_EQ(p.columnTags(p.lstQueue).first(), QString::number(hide == 0 ? 180 : 207));
  p.mnuRR_Click(4);
  EXPECT_EQ(p.columnTags(p.lstQueue).first(), QString::number(hide == 0 ? 207 : 180));
  EXPECT_EQ(m::Options.HideSingerNumbers, hide);
  // Friendly titles rename the request list's and the songs' title columns.
  p.ctlTabStrip1_ShowTitleClick(0);
  EXPECT_EQ(p.lstRequests->cells()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Filename"));
  p.ctlTabStrip1_ShowTitleClick(1);
  EXPECT_EQ(p.lstSongs->cells()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Song Title"));
}

TEST_F(TabsTest, PreviewOpensTheSelectedEntryOnLineTwentyThreeUnlessItIsRefused) {
  auto& p = *panel;
  QString opened;
  p.openPreview = [&](LineRecord* line, const QString& path) {
    EXPECT_EQ(line, &p.previewLine);
    opened = path;
  };
  auto openedPath = [&] { return opened; };
  EXPECT_EQ(p.previewLine.lineNumber, 23);
  // Nothing selected: nothing opens.
  p.cmdPreview_Click();
  EXPECT_EQ(openedPath(), QString());
  type(QStringLiteral("queen one"));
  ASSERT_EQ(rows(), 1);
  p.lstSearch->setCurrentIndex(p.lstSearch->cells()->index(0, 0));
  // Without a preview device plain audio is refused here as on the other tabs.
  m::Options.PreviewDeviceEnabled = 0;
  p.cmdPreview_Click();
  EXPECT_EQ(openedPath(), QString());
  type(QStringLiteral("queen two"));
  p.lstSearch->setCurrentIndex(p.lstSearch->cells()->index(0, 0));
  p.cmdPreview_Click();  // a karaoke song is previewed
  EXPECT_TRUE(openedPath().endsWith(QStringLiteral("Queen - Two.mp3"))) << openedPath().toStdString();
  // The engine's answer: a failure leaves the panel idle.
  p.PreviewStarted(0);
  EXPECT_FALSE(p.tmrCheckPreview.isActive());
  EXPECT_EQ(p.cmdPreview->property("uiValue").toString(), QStringLiteral("idle"));
  // A ready notice while a tag editor is open is not the preview's.
  QWidget editor;
  editor.setObjectName(QStringLiteral("frmID3"));
  editor.show();
  p.PreviewStarted(1);
  EXPECT_FALSE(p.tmrCheckPreview.isActive());
  EXPECT_EQ(p.previewLine.cue, 0);
  editor.hide();
  editor.setObjectName(QString());
  // The end check on an idle line closes it and stops.
  p.tmrCheckPreview.start();
  p.tmrCheckPreview_Timer();
  EXPECT_FALSE(p.tmrCheckPreview.isActive());
  p.preStop();
  EXPECT_EQ(p.cmdPreview->property("uiValue").toString(), QStringLiteral("idle"));
}

}  // namespace
}  // namespace paneltest
