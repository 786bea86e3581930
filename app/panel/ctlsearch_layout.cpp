// The panel's tabs, its layout, columns and fonts, and the preview of a list entry on line 23.
#include <QLineEdit>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>

#include "app/common/picturebutton.h"
#include "app/common/quietly.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/panelrules.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;
using panel::fromBgr;

namespace {

// Asks the style instead of a scroll bar, so the width is the same whether or not the bar is
// visible at the moment. Columns fitted with it do not jump when the bar appears.
int scrollBarWidth(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }

// Works on a copy of the button's own palette, so the other colour roles keep their values.
void setButtonFace(QPushButton* b, unsigned bgr) {
  QPalette p = b->palette();
  p.setColor(QPalette::Button, fromBgr(bgr));
  b->setPalette(p);
}

bool hasRows(widgets::EngineListView* list) { return list->cells()->rowCount() > 0; }

}  // namespace

// --- tabs ---

void ctlSearch::ctlTabStrip1_TabClick(int32_t index) {
  // Runs a step on its own: an exception is logged and the following steps still run, so one
  // failing list cannot leave the rest of the panel on the old tab.
  auto s = [&](const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("ctlTabStrip1_TabClick(): ") + QString::fromUtf8(e.what()));
    }
  };
  // The preview belongs to an entry of the tab being left, so it is stopped before anything
  // changes.
  s([&] { preStop(); });
  s([&] { cmdSaveSinger->setEnabled(false); });
  s([&] {
    // Each UID label belongs to its list's tab; the item click shows it there again.
    if (index != 3) lblUID1->hide();
    if (index != 1) lblUID2->hide();
  });
  s([&] {
    // An index outside 0 to 3 hides all four pages, and the check on the next line keeps it from
    // reaching the array.
    for (int i = 0; i < 4; ++i) pTabs[i]->setVisible(i == index);
    if (index >= 0 && index < 4) pTabs[index]->raise();
  });
  s([&] {
    switch (index) {
      case 0:
        if (hasRows(lstSearch)) {
          lstSearch->viewport()->update();
          lstSearch_ItemClick();
        }
        if (!txtSearch->isHidden() && txtSearch->isEnabled()) {
          txtSearch->setFocus();
          if (!searchText().isEmpty()) {
            QTextCursor c = txtSearch->textCursor();
            c.movePosition(QTextCursor::End);
            txtSearch->setTextCursor(c);
            // The whole text is selected so that typing at once replaces the last search.
            txtSearch->selectAll();
          }
        }
        // The height of this block differs between the tabs, and Form_Resize below places the
        // extra buttons, the singer block and the UID labels beneath it. The size must therefore
        // be set before that call.
        pMainButtons->resize(kButtonsWidth, kMainButtonsSearchHeight);
        break;
      case 1:
        if (hasRows(lstQueue)) {
          if (!lstQueue->isHidden()) lstQueue->setFocus();
          UpdateList(0);
          lstQueue->viewport()->update();
          // A list can have rows but no current one; scrolling and the item click need a valid
          // index.
          if (lstQueue->currentIndex().isValid()) {
            lstQueue->scrollTo(lstQueue->currentIndex());
            lstQueue_ItemClick();
          }
        }
        pMainButtons->resize(kButtonsWidth, kMainButtonsHeight);
        break;
      case 2:
        if (hasRows(lstSingers)) ShowSingerSongs(1);
        lstSongs->viewport()->update();
        txtSearchSaved->setGeometry(lSingerLabel->x() + lSingerLabel->width() + 4, txtSearchSaved->y(),
                                    std::max(0, lstSongs->width() - lSingerLabel->width() - 9), 14);
        shSearch->setGeometry(txtSearchSaved->x() - 1, txtSearchSaved->y() - 1, txtSearchSaved->width() + 2,
                              txtSearchSaved->height() + 2);
        pMainButtons->resize(kButtonsWidth, kMainButtonsHeight);
        break;
      case 3:
        ctlTabStrip1->FlashRed(0);
        if (hasRows(lstRequests)) {
          if (!lstRequests->isHidden()) lstRequests->setFocus();
          if (lstRequests->currentIndex().isValid()) {
            lstRequests->scrollTo(lstRequests->currentIndex());
            lstRequests_ItemClick();
          }
        }
        pMainButtons->resize(kButtonsWidth, kMainButtonsHeight);
        break;
      default:
        break;
    }
  });
  s([&] {
    // The two tabs share one box but store separate options, so it is loaded again on each change
    // to them. The search and singer tabs leave it as it stands.
    if (index == 1) chkRemove->setChecked(m::Options.RemoveOnUseQueue != 0);
    else if (index == 3) chkRemove->setChecked(m::Options.RemoveOnUseOther != 0);
  });
  s([&] { Form_Resize(0); });
  // Stacking comes after the layout, because Form_Resize raises widgets of its own and would
  // otherwise cover these blocks again.
  s([&] {
    pMainButtons->raise();
    if (!cmdPreview->isHidden()) cmdPreview->raise();
  });
  s([&] {
    pExtraButtons->setVisible(index > 0);
    if (index > 0) pExtraButtons->raise();
  });
  s([&] {
    // Only the saved singers have a picture and properties.
    pSingerExtra->setVisible(index == 2);
    if (index == 2) {
      pSingerExtra->raise();
      if (hasRows(lstSingers)) lstSingers->setFocus();
    }
  });
  // Comes last because it reads chkRemove, which was set above, and the selection that the item
  // clicks may have changed. It asks currentTab(), so the strip must already report the new tab.
  s([&] { UpdateButtons(); });
}

// --- layout ---

void ctlSearch::Form_Resize(int ActuallySizing) {
  // Counts the steps for the log; it rises before a step runs, so a failing step is logged under
  // its own number. The geometry steps build on one another: containers before their lists, the
  // button column before what hangs below it.
  int line = 0;
  auto s = [&](const std::function<void()>& fn) {
    ++line;
    try {
      fn();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("ctlSearch.Form_Resize(): ") + QString::fromUtf8(e.what()) + QStringLiteral(" line ") +
                 QString::number(line));
    }
  };
  const int W = width(), H = height();
  const int B = pMainButtons->width();
  // The page is the panel less a one-pixel border at each side and 26 pixels of height. A panel of
  // 800 x 600 gives PW = 798 and PH = 574.
  const int PW = W - 2, PH = H - 26;
  int Y = 0;
  s([&] { tmrColSize.stop(); });
  s([&] { shBorder->setGeometry(0, 0, W, H); });
  s([&] {
    for (int i = 0; i < 4; ++i) {
      pTabs[i]->setGeometry(1, kPageTop, PW, PH);
      // Leaves the button column free on the right and 31 pixels for the status line below.
      // std::max keeps the size from turning negative in a very small panel.
      pContainer[i]->setGeometry(4, 4, std::max(0, PW - B - 12), std::max(0, PH - 31));
    }
  });
  s([&] {
    const QSize c0 = pContainer[0]->size();
    lstSearch->setGeometry(0, 26, c0.width(), std::max(0, c0.height() - 26));
    lstQueue->setGeometry(QRect(QPoint(0, 0), pContainer[1]->size()));
    lstRequests->setGeometry(QRect(QPoint(0, 0), pContainer[3]->size()));
    pSingers->setGeometry(0, 20, kSingersPaneWidth, std::max(0, PH - 51));
    pSongs->setGeometry(174, 20, std::max(0, PW - 174 - B - 12), std::max(0, PH - 51));
    lstSingers->setGeometry(QRect(QPoint(0, 0), pSingers->size()));
    lstSongs->setGeometry(QRect(QPoint(0, 0), pSongs->size()));
  });
  s([&] {
    const int left = W - B - 4;
    pMainButtons->move(left, 28);
    pExtraButtons->move(left, pMainButtons->y() + pMainButtons->height() - 1);
    pSingerExtra->move(left, pExtraButtons->y() + 24);
    // Subtracting kPageTop turns the panel's vertical coordinate into the page's. pMainButtons is
    // placed in panel coordinates, so leaving this out would shift the block down by the height of
    // the strip.
    pSearchButtons->setGeometry(left - 1, pMainButtons->y() + pMainButtons->height() + 3 - kPageTop, B, 48);
    // Below the side buttons: at the height of the two boxes alone the label lies under "Save
    // Singer/Song", where no click reaches it.
    // One place for both: each shows only on its own tab.
    lblUID1->move(left + 4, pExtraButtons->y() + pExtraButtons->height() + 4);
    lblUID2->move(lblUID1->pos());
    lblUID1->raise();
    lblUID2->raise();
    // Y is the top of the Preview button, three pixels above the page's lower edge. It is declared
    // outside the steps because the next one stacks its buttons upwards from it.
    Y = kPageTop + PH - 3 - kPreviewButtonHeight;
    cmdPreview->setGeometry(left, Y, B, kPreviewButtonHeight);
    // Both occupy the same place, so the order decides: the disabled picture is raised first, and
    // a visible Preview button then goes above it.
    iPreviewDisabled->setGeometry(cmdPreview->geometry());
    iPreviewDisabled->raise();
    if (!cmdPreview->isHidden()) cmdPreview->raise();
  });
  s([&] {
    // The buttons above the Preview button, in their pages' coordinates.
    const int y = Y - kPageTop;
    // A visible shape acts as a coloured frame two pixels wide around a smaller button; otherwise
    // the button takes the full 105 x 21. With y = 500 and above = 48 the button's top is 452
    // either way, and the frame starts at 450.
    auto stack = [&](QPushButton* b, ShapeWidget* shape, int above, unsigned lit) {
      if (!shape->isHidden()) {
        shape->setGeometry(PW - 109, y - above - 2, 105, 23);
        b->setGeometry(shape->x() + 2, shape->y() + 2, 101, 19);
        setButtonFace(b, lit);
        b->raise();
      } else {
        b->setGeometry(PW - 109, y - above, 105, 21);
        setButtonFace(b, 0x404040);
      }
    };
    stack(cmdNewPics, shNewPics, 48, 0x00E0E0);
    stack(cmdReplyMessage[0], shMessage[0], 72, 0x00D000);
    stack(cmdReplyMessage[1], shMessage[1], 72, 0x00D000);
    // Measured from Y rather than y, so this one is placed in the panel's coordinates, unlike the
    // stacked buttons before it.
    cmdAddToRequests->setGeometry(PW - 107, Y - 24, 105, 21);
    cmdAddToRequests->raise();
  });
  s([&] {
    const int top = PH - 4 - kStatusHeight;
    const int full = PW - B - 12;
    const bool perc = !s2Perc->isHidden();
    // While the percentage box is visible the status text gives up that width and a gap of four
    // pixels; otherwise it runs across the full width.
    lStatus2->setGeometry(4, top, std::max(0, perc ? full - s2Perc->width() - 4 : full), kStatusHeight);
    s2Perc->setGeometry(PW - B - 8 - kPercentWidth, top, kPercentWidth, kStatusHeight);
    // The width is passed through unchanged, so a layout pass does not disturb it.
    s2PB->setGeometry(s2Perc->x() + 1, s2Perc->y() + 1, s2PB->width(), kStatusHeight - 2);
    lStatusQ->setGeometry(4, top, std::max(0, full), kStatusHeight);
    lStatusS->setGeometry(4, top, std::max(0, full), kStatusHeight);
    cmdFixPaths->setGeometry(lStatusS->x() + lStatusS->width() - kFixPathsWidth, top, kFixPathsWidth, kStatusHeight);
    cmdFixPaths->raise();
    lStatusR->setGeometry(4, top, std::max(0, full - kRequestStatusWidth - 4), kStatusHeight);
    // Starts four pixels after lStatusR. With full = 600 and a request width of 200, lStatusR is
    // 396 wide and ends at 400; this one runs from 404 to 604, where the other status lines end
    // too.
    lStatus3->setGeometry(lStatusR->width() + 8, PH - 23, kRequestStatusWidth, kStatusHeight);
    // "Account" at the strip's right end, "Connect"/"Reconnect" left of it (915 x 255 twips each).
    const QRect r = lStatus3->geometry();
    const int by = r.y() + (r.height() - kStripButtonHeight) / 2;
    cmdServer->setGeometry(r.x() + r.width() - kStripButtonWidth, by, kStripButtonWidth, kStripButtonHeight);
    cmdReconnect->setGeometry(cmdServer->x() - kStripButtonWidth - 2, by, kStripButtonWidth, kStripButtonHeight);
    cmdServer->raise();
  });
  s([&] {
    lblSavedSingers->setGeometry(0, 2, kSingersPaneWidth, 16);
    // The label has to take its final width first, since the field beside it is placed and sized
    // from that width.
    lSingerLabel->adjustSize();
    lSingerLabel->move(pSongs->x(), 2);
    // Example: a label at 174 that is 40 wide puts the field at 218. A song list 300 wide gives it
    // 251, so it ends at 469, five pixels before the list does at 474. That leaves room for the
    // frame drawn one pixel outside it.
    txtSearchSaved->setGeometry(lSingerLabel->x() + lSingerLabel->width() + 4, 3,
                                std::max(0, lstSongs->width() - lSingerLabel->width() - 9), 14);
    shSearch->setGeometry(txtSearchSaved->x() - 1, txtSearchSaved->y() - 1, txtSearchSaved->width() + 2,
                          txtSearchSaved->height() + 2);
  });
  s([&] {
    const int w = indexField(indexStatus->active) < 1 ? kIdleLookingWidth : PW - 8;
    lblLooking->resize(w, lblLooking->height());
    ctlTabStrip1->setGeometry(0, 0, W, ctlTabStrip::kHeight);
  });
  s([&] {
    const int right = lstSearch->x() + lstSearch->width();
    // The row is laid out from right to left, each control placed from its right neighbour, and
    // the text field takes what remains. Changing the order would use positions from the previous
    // size.
    cmdOptions->setGeometry(right - kRowButtonWidth, 0, kRowButtonWidth, kSearchRowHeight);
    cmdClear->setGeometry(cmdOptions->x() - 2 - kRowButtonWidth, 0, kRowButtonWidth, kSearchRowHeight);
    cmdSearch->setGeometry(cmdClear->x() - 2 - kRowButtonWidth, 0, kRowButtonWidth, kSearchRowHeight);
    cmbSearchType->setGeometry(cmdSearch->x() - 2 - kSearchTypeWidth, 0, kSearchTypeWidth, kSearchRowHeight);
    txtSearch->setGeometry(5, 1, std::max(0, cmbSearchType->x() - 10 - 5), 21);
    shSearchText->setGeometry(0, 0, txtSearch->width() + 6, txtSearch->height() + 2);
    lArrow->setGeometry(cmdOptions->x() + 12, kSearchRowHeight + 2, 24, 24);
    // The indexer's notices, where the results list stands while it is hidden.
    Label2->setGeometry(8, 32, std::max(0, pContainer[0]->width() - 16), 20);
    pIndexing->setGeometry(8, 56, 310, 104);
    lblLooking->move(4, 166);
    lblLooking->resize(lblLooking->width(), 22);
    lFeelFree->setGeometry(8, 192, std::max(0, pContainer[0]->width() - 16), 20);
    // Below the list in the stacking order, the arrow can be seen just when the list is hidden.
    // This works between widgets with the same parent.
    lArrow->stackUnder(lstSearch);
  });
  s([&] {
    // The strips are drawn again for their new size from the text, colour and label kept in their
    // properties. A strip without a stored colour gets 0xFFFFFF, as a missing property would
    // convert to 0.
    for (widgets::SurfaceWidget* b : {lStatus2, lStatusQ, lStatusS, lStatusR, lStatus3})
      drawStatus(b, b->property("StatusText").toString(),
                 b->property("StatusColour").isValid() ? b->property("StatusColour").toUInt() : 0xFFFFFFu,
                 b->property("StatusLabel").toString());
  });
  quietly([&] { lstSingers->setColumnWidth(0, std::max(0, lstSingers->width() - scrollBarWidth(lstSingers) - 8)); });
  quietly([&] {
    // The timer was stopped at the start of this method, so a run of resizes keeps postponing it
    // and the columns are fitted after the last one. Calls with 0, such as a tab change, do not
    // start it.
    if (ActuallySizing == 1) tmrColSize.start();
  });
}

// Fits the columns once resizing has paused. The four entry lists are touched only at listFontSize
// 0, the automatic setting; the single singer column follows the pane at each size.
void ctlSearch::tmrColSize_Timer() {
  tmrColSize.stop();
  if (!initDone) return;
  auto s = [](const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("tmrColSize: ") + QString::fromUtf8(e.what()));
    }
  };
  if (listFontSize == 0)
    for (widgets::EngineListView* l : {lstRequests, lstSearch, lstQueue, lstSongs}) s([&] { ValidateColumns(l, 1); });
  s([&] { zelSetLock(0); });
  // One column fills the list less the scroll bar and eight pixels: 166 wide with a 17-pixel bar
  // gives 141.
  s([&] { lstSingers->setColumnWidth(0, std::max(0, lstSingers->width() - scrollBarWidth(lstSingers) - 8)); });
  if (listFontSize == 0) s([&] { zelSetLock(1); });
}

// --- columns ---

void ctlSearch::ValidateColumns(widgets::EngineListView* list, int32_t force) {
  if (!initDone || !list) return;
  try {
    // The lock is lifted while widths are changed and set again afterwards only in automatic mode,
    // so with a fixed font size it stays off.
    zelSetLock(0);
    const QStringList tags = columnTags(list);
    if (tags.isEmpty() || tags.first().isEmpty()) return;
    std::vector<int> widths;
    for (int c = 0; c < list->cells()->columnCount(); ++c) widths.push_back(list->columnWidth(c));
    const panel::ColumnFit fit = panel::fitColumns(list->width(), scrollBarWidth(list), widths, tags, force);
    if (fit.fitted)
      for (size_t c = 0; c < fit.widths.size(); ++c)
        if (list->columnWidth(static_cast<int>(c)) != fit.widths[c])
          list->setColumnWidth(static_cast<int>(c), fit.widths[c]);
    if (listFontSize == 0) zelSetLock(1);
  } catch (...) {
  }
}

void ctlSearch::DoValidateColumns(int32_t force) {
  // Runs once unless forced. The argument overrides just this check; it is not passed on, as
  // ValidateColumns gets 0 below.
  if (columnsChecked == 1 && force == 0) return;
  columnsChecked = 1;
  for (widgets::EngineListView* l : {lstSearch, lstRequests, lstQueue, lstSongs}) {
    try {
      ValidateColumns(l, 0);
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) +
                 QStringLiteral(") in procedure DoValidateColumns of User Control ctlSearch"));
    }
  }
}

// --- the column header menu ---

void ctlSearch::ValidateMenus() {
  try {
    mnuRR[0]->setChecked(listFontSize == 0);
    // The six sizes run from 8 to 18 in steps of two, so index 3 is 14 points. mnuFSize_Click uses
    // the same formula; at size 0 none of them is ticked.
    for (int i = 0; i < 6; ++i) mnuFSize[i]->setChecked(listFontSize == 8 + 2 * i);
    for (int i : {2, 3, 4}) mnuRR[i]->setVisible(false);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("ctlSearch ValidateMenus() Error: ") + QString::fromUtf8(e.what()));
  }
}

void ctlSearch::ColumnRC(int32_t ww) {
  if (ww == kPlaylistListId) return;
  try {
    // Must come before the lines below: it hides the entries that belong to particular lists, and
    // those that fit ww are then shown again.
    ValidateMenus();
    mnuRR[2]->setVisible(ww == kQueueListId || ww == kRequestsListId);
    mnuRR[3]->setVisible(ww == kRequestsListId);
    mnuRR[4]->setVisible(ww == kQueueListId);
    const int32_t placement = m::Options.NewRequestsOnTop;
    mnuRRSort[0]->setChecked(placement == 0);
    mnuRRSort[1]->setChecked(placement == 1);
    mnuRRSort[3]->setText(placement != 0 ? QStringLiteral("Sort List Now (Newest First)")
                                         : QStringLiteral("Sort List Now (Oldest First)"));
    mnuRR[4]->setChecked(m::Options.HideSingerNumbers == 0);
    if (popupMenu) popupMenu(mnuRRPopup);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("ColumnRC(): ") + QString::fromUtf8(e.what()));
  }
}

void ctlSearch::mnuRR_Click(int index) {
  quietly([&] {
    if (index == 0) {
      if (listFontSize == 0) {
        // Clicking a checkable entry that is already ticked clears the tick, so it is set again;
        // automatic mode is left by choosing a size.
        mnuRR[0]->setChecked(true);
        return;
      }
      listFontSize = 0;
      UpdateColors();
      for (widgets::EngineListView* l : {lstSearch, lstQueue, lstSongs, lstRequests}) ValidateColumns(l, 1);
    } else if (index == 4) {
      m::Options.HideSingerNumbers = m::Options.HideSingerNumbers == 0 ? 1 : 0;
      // The option serves as a factor, so it has to be 0 or 1: shown numbers keep the full column
      // width, hidden ones take off kQueueNumbersWidth. The tag must change before
      // ValidateColumns, which fits by the tags.
      setColumnTag(lstQueue, 0, QString::number(kQueueSingerColumn - kQueueNumbersWidth * m::Options.HideSingerNumbers));
      if (listFontSize == 0) ValidateColumns(lstQueue, 1);
      const EngineOptions e = engineShare(m::Options);
      zelSaveOptions(&e);
      lstQueue->viewport()->update();
    }
  });
}

void ctlSearch::mnuFSize_Click(int index) {
  quietly([&] {
    // Set before UpdateColors, which passes this value to the engine, stores it and derives the
    // fonts from it.
    listFontSize = 8 + 2 * index;
    UpdateColors();
    for (widgets::EngineListView* l : {lstSearch, lstQueue, lstSongs, lstRequests}) ValidateColumns(l, 1);
  });
}

void ctlSearch::nmResetColumns_Click() {
  widgets::EngineListView* lists[4] = {lstSearch, lstQueue, lstSongs, lstRequests};
  const int32_t tab = currentTab();
  if (tab >= 0 && tab < 4) ValidateColumns(lists[tab], 1);
}

void ctlSearch::DoMouseUp() {
  switch (currentTab()) {
    case 0:
      lstSearch_MouseUp(Qt::LeftButton);
      break;
    case 1:
      lstQueue_MouseUp();
      break;
    case 2:
      lstSongs_MouseUp();
      break;
    case 3:
      lstRequests_MouseUp();
      break;
    default:
      break;
  }
}

void ctlSearch::ctlTabStrip1_ShowTitleClick(int32_t value) {
  quietly([&] {
    const char* caption = value == 1 ? "Song Title" : "Filename";
    // The filename column is column 1 in the request list but column 0 in the songs list. The
    // caption is a string literal, so the pointer remains valid after the call.
    zelSetColText(lstRequests->handle(), 1, caption);
    zelSetColText(lstSongs->handle(), 0, caption);
    // Before the engine paints the lists the captions are the views' own.
    lstRequests->cells()->setColumnText(1, QString::fromUtf8(caption));
    lstSongs->cells()->setColumnText(0, QString::fromUtf8(caption));
  });
  quietly([&] { zelSetTitles(value); });
  quietly([&] {
    for (widgets::EngineListView* l : {lstRequests, lstQueue, lstSongs}) l->viewport()->update();
  });
}

// --- fonts and colours ---

void ctlSearch::UpdateColors() {
  const ProgramOptions& o = m::Options;
  quietly([&] {
    zelSetSelColors(o.ColorSelectedItem, o.ColorSelectionBack, o.ColorNormalItem, listFontSize, o.ColorByFileType,
                    o.ColorKaraokeFile, o.ColorVideoFile);
  });
  quietly([&] { zelSetPlaylistFontSize(zelGetRegInt("Playlist Font Size", 12)); });
  quietly([&] { zelSetRegInt("Search List Font Size", listFontSize); });
  // 0 means automatic and is shown in 12 points. The engine and the stored setting still receive
  // the 0, so the mode survives a restart.
  const int points = listFontSize != 0 ? listFontSize : 12;
  // The list type is spelled out because the widgets have different classes, from which the
  // compiler could not deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{lstSearch, lstQueue, lstRequests, lstSingers, lstSongs, txtEditSinger})
    quietly([&] {
      QFont f = w->font();
      f.setPointSize(points);
      w->setFont(f);
    });
  if (listFontSize == 0)
    for (widgets::EngineListView* l : {lstSearch, lstQueue, lstSongs, lstRequests}) quietly([&] { ValidateColumns(l, 1); });
  for (widgets::EngineListView* l : {lstSearch, lstQueue, lstSongs, lstSingers, lstRequests})
    quietly([&] { l->viewport()->update(); });
}

void ctlSearch::ShowFontSizePopup(QWidget* list) {
  if (listFontSize == 0 || !list) return;
  quietly([&] {
    // The list may sit several parents deep, so its corner is mapped to this panel, which must be
    // one of its ancestors. A list at the origin of 600 x 400 and a popup of 120 x 30 give the
    // position 476, 366.
    const QRect r(list->mapTo(this, QPoint(0, 0)), list->size());
    const int left = r.x() + r.width() - pFontSize->width() - 4;
    const int top = r.y() + r.height() - pFontSize->height() - 4;
    // Restarting the timer gives the popup its full time again after another change of size.
    tmrFontSize.stop();
    tmrFontSize.start();
    lFontSize->setText(QStringLiteral("Font Size: ") + QString::number(listFontSize) + QStringLiteral("pt"));
    pFontSize->move(left, top);
    pFontSize->show();
    pFontSize->raise();
  });
}

void ctlSearch::tmrFontSize_Timer() {
  tmrFontSize.stop();
  pFontSize->hide();
}

// --- preview ---

bool ctlSearch::previewing() const { return std::atomic_ref<int32_t>(const_cast<int32_t&>(previewLine.state)).load() == 2; }

// The picture and the uiValue property both come from the line's own state, so callers invoke this
// after a change instead of passing the new state.
void ctlSearch::UpdatePreviewButton() {
  const bool playing = previewing();
  cmdPreview->setPicture(iPreview_[playing ? 1 : 0]);
  cmdPreview->setProperty("uiValue", playing ? QStringLiteral("playing") : QStringLiteral("idle"));
}

void ctlSearch::cmdPreview_Click() {
  const ProgramOptions& o = m::Options;
  quietly([&] {
    if (o.PlaylistPlayerShown == 1)
      if (frmMain* main = frmMain::instance())
        if (main->playlist()) main->playlist()->preStop();
  });
  if (!initDone) return;
  // The button is a switch: a click during play stops the preview and goes no further, even if
  // another entry has been selected meanwhile.
  if (previewing()) {
    preStop();
    return;
  }
  const int32_t tab = currentTab();
  int32_t type = 0;
  const QString path = selectedEntryPath(tab, &type);
  if (path.isEmpty()) return;
  // Without a preview device only karaoke and video are previewed: plain audio would be heard
  // in the main mix. The search tab follows the same rule as the other tabs.
  if (o.PreviewDeviceEnabled == 0 && type < 3) return;
  quietly([&] {
    // This just asks for the file to be opened; play begins in PreviewStarted once the result is
    // known.
    if (openPreview) openPreview(&previewLine, path);
  });
  quietly([&] {
    widgets::EngineListView* lists[4] = {lstSearch, lstQueue, lstSongs, lstRequests};
    // The click took the focus to the button; it goes back to the list so that its keys work
    // again.
    if (tab >= 0 && tab < 4) lists[tab]->setFocus();
  });
}

void ctlSearch::PreviewStarted(int32_t isgood) {
  // The tag editors open the file on this record only to read its tags.
  if (m::IsFormLoaded(QStringLiteral("frmID3")) != 0 || m::IsFormLoaded(QStringLiteral("frmMP4")) != 0) return;
  if (isgood == 1) {
    quietly([&] {
      std::atomic_ref<int32_t>(previewLine.cue).store(1);
      // Volume is set before zelPlay, so that play begins with it in place.
      zelSetVolume(&previewLine, 0.0f, 1.0f);
      zelPlay(&previewLine, 0);
      zelSetPreview(&previewLine);
      tmrCheckPreview.start();
    });
  } else {
    preStop();
  }
  UpdatePreviewButton();
}

void ctlSearch::tmrCheckPreview_Timer() {
  // The engine marks the end of play in `stopRequest` (its feed ran dry, or a stop that does not
  // reload); `finished` is the decks' own flag and never set on this line.
  int32_t state = 0, ended = 0;
  // Both values start at 0, so if reading fails the state is not 2 and the preview is ended
  // instead of being polled on.
  quietly([&] {
    state = std::atomic_ref<int32_t>(previewLine.state).load();
    ended = std::atomic_ref<int32_t>(previewLine.stopRequest).load();
  });
  if (state == 2 && ended != 1) return;
  quietly([&] { tmrCheckPreview.stop(); });
  quietly([&] { preStop(); });
}

// Ends the preview from whatever state it is in. A line with a state above 1 is stopped before it
// is closed, one that is merely open is closed, and one already torn down is left alone. The
// button is refreshed in each case, even before initDone.
void ctlSearch::preStop() {
  quietly([&] { tmrCheckPreview.stop(); });
  if (initDone) {
    const int32_t state = std::atomic_ref<int32_t>(previewLine.state).load();
    if (state != kZelLineTornDown) {
      quietly([&] {
        if (state > 1) zelStop(&previewLine, 0, 1);
      });
      quietly([&] { zelClose(&previewLine); });
    }
  }
  quietly([&] { UpdatePreviewButton(); });
}

// Unlike preStop this does not touch the line with zelStop or zelClose; it ends the polling and
// brings the button into step.
void ctlSearch::previewLineDead() {
  quietly([&] { tmrCheckPreview.stop(); });
  quietly([&] { UpdatePreviewButton(); });
}

}  // namespace zel::app
