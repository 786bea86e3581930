// The panel's start (DoInit), the restore of the last tab, the settings it keeps at shut-down and
// its end (Uninit).
#include <QListWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "app/common/picturebutton.h"
#include "app/common/visualstyles.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/frmsearchoptions.h"
#include "app/panel/panelrules.h"
#include "app/panel/requestintake.h"
#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

const QString kSettings = QStringLiteral("Settings");

// One column's saved state: the settings key, the width used when nothing is stored, and the text
// handed to setColumnTag. A row's place in its table is the column index, so "Col 1" in a key is
// column 0.
struct ColumnSetting {
  const char* key;
  int width;
  const char* tag;
};

const ColumnSetting kSearchColumns[] = {
    {"Search Col 1 Width", 250, "0"}, {"Search Col 2 Width", 360, "0"}, {"Search Col 3 Width", 66, "66"}};
const ColumnSetting kRequestColumns[] = {{"Requests Col 1 Width", 180, "180"},
                                         {"Requests Col 2 Width", 250, "0"},
                                         {"Requests Col 3 Width", 66, "66"},
                                         {"Requests Col 4 Width", 40, "40"},
                                         {"Requests Col 5 Width", 95, "95"}};
const ColumnSetting kQueueColumns[] = {{"Karaoke Col 1 Width", 207, "207"},
                                       {"Karaoke Col 2 Width", 300, "0"},
                                       {"Karaoke Col 3 Width", 66, "66"},
                                       {"Karaoke Col 4 Width", 40, "40"},
                                       {"Karaoke Col 5 Width", 95, "95"}};
const ColumnSetting kSongColumns[] = {{"Singers Col 1 Width", 300, "0"}, {"Singers Col 2 Width", 66, "66"},
                                      {"Singers Col 3 Width", 40, "40"}, {"Singers Col 4 Width", 95, "95"},
                                      {"Singers Col 5 Width", 95, "95"}, {"Singers Col 6 Width", 45, "45"}};

// The column count comes from the table itself. The same tables drive applyColumnSettings, which
// keeps the keys written at shut-down equal to those read at start.
template <size_t N>
void saveWidths(widgets::EngineListView* list, const ColumnSetting (&columns)[N]) {
  for (size_t i = 0; i < N; ++i)
    zelSetRegInt(columns[i].key, list->columnWidth(static_cast<int>(i)));
}

QString textSetting(const char* key, const char* fallback) {
  return m::GetSetting(kSettings, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

}  // namespace

// No panel is built here; the shell receives a function that builds one when called.
void registerPanelForms() {
  formFactories().listPanel = [](QWidget* parent) -> ListPanel* { return new ctlSearch(parent); };
}

void ctlSearch::applyColumnSettings() {
  auto apply = [this](widgets::EngineListView* list, const ColumnSetting* columns, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      int width = columns[i].width;
      QString tag = QString::fromUtf8(columns[i].tag);
      // The Singer column is narrower without the position numbers.
      if (list == lstQueue && i == 0 && m::Options.HideSingerNumbers != 0) {
        // This changes the fallback width and the tag, not a stored width: a value under the key
        // still decides how wide the column is shown, while the tag follows the reduced default.
        width -= kQueueNumbersWidth;
        tag = QString::number(width);
      }
      list->setColumnWidth(static_cast<int>(i), zelGetRegInt(columns[i].key, width));
      setColumnTag(list, static_cast<int>(i), tag);
    }
  };
  apply(lstSearch, kSearchColumns, std::size(kSearchColumns));
  apply(lstRequests, kRequestColumns, std::size(kRequestColumns));
  apply(lstQueue, kQueueColumns, std::size(kQueueColumns));
  apply(lstSongs, kSongColumns, std::size(kSongColumns));
}

// Runs the start-up steps in a fixed order, each through trapStep. Later steps rely on earlier
// ones: the index record is loaded before its file count is read, and the stores before the lists
// that show them.
void ctlSearch::DoInit() {
  const char* const proc = "DoInit";
  try {
    // This check comes before initDone is set, so an idle copy leaves the flag untouched. An
    // exception from the check counts as idle.
    if (isIdleCopy()) return;
  } catch (...) {
    return;
  }
  if (initDone) return;
  // Set before the steps run, so a call that arrives while they are under way returns at once.
  initDone = true;
  // Counts steps, not source lines: the first step reports 1 although its comment says 3. A step
  // inserted in the middle shifts the number reported for those after it.
  int line = 0;
  auto s = [&](const std::function<void()>& fn) { trapStep(proc, ++line, fn); };

  // 3. The theme for every control of the panel (the tab strip themes its own inside).
  s([&] {
    VisualStyles::ApplyControlTheme(this);
    for (QWidget* c : findChildren<QWidget*>()) {
      bool inStrip = false;
      // The walk starts at the parent, so the strip itself is still themed here and its
      // descendants are skipped.
      for (QWidget* p = c->parentWidget(); p && p != this; p = p->parentWidget()) inStrip = inStrip || p == ctlTabStrip1;
      if (!inStrip) VisualStyles::ApplyControlTheme(c);
    }
  });
  // 4. Colours.
  s([&] {
    setBackground(pIndexing, 0x404040);
    setTextColour(Label4[0], 0xC0C000);
    setTextColour(lFNum[0], 0xC0C000);
    setTextColour(lblUID1, 0xFFCC40);
    setTextColour(lblUID2, 0xFFCC40);
    setTextColour(Label4[1], 0xC0C0);
    setTextColour(lFNum[1], 0xC0C0);
    setTextColour(Label4[2], 0x80FF);
    setTextColour(lFNum[2], 0x80FF);
    for (QLabel* l : {Label4[3], lFNum[3], Label5}) setTextColour(l, 0xFFFFFF);
  });
  s([&] {
    zelSubclassRTF(lblLooking->handle());
    zelSetRTFTextA(lblLooking->handle(), "Click 'Options' to choose Folders to Index");
  });
  s([&] {
    setBackground(pAllowed, 0xD5F8F9);
    for (QLabel* l : pAllowedLabels) setTextColour(l, 0);
    setBackground(txtSearch, 0x202020);
    // A QPlainTextEdit draws its text area in a separate viewport widget, which needs the colour
    // as well as the frame.
    setBackground(txtSearch->viewport(), 0x202020);
  });
  s([&] { zelSubclassRTF(txtSearch->handle()); });
  s([&] {
    // The prepared box wraps; this one is one line.
    txtSearch->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblLooking->setLineWrapMode(QPlainTextEdit::NoWrap);
    setTextColour(lstEditSinger, 0);
    setBackground(lstEditSinger, 0xFFFFFF);
    setBackground(this, 0x404040);
    for (QWidget* p : pTabs) setBackground(p, 0x404040);
    setBackground(cmdFixPaths, 0x6060FF);
    for (widgets::EngineListView* l : {lstRequests, lstQueue, lstSearch, lstSongs, lstSingers}) setBackground(l, 0);
    setBackground(pFontSize, 0x404040);
    setTextColour(lFontSize, 0xFFDD99);
    setTextColour(lFontSize2, 0xFFDD99);
    setTextColour(lblSavedSingers, 0xFF8060);
    setBackground(cmdServer, 0x202020);
    setBackground(cmdReconnect, 0x202020);
  });
  // 5. The preview line.
  s([&] {
    previewLine.quietErrors = 0;
    // These fields are filled in before zelInitLine receives the record in step 10.
    previewLine.lineNumber = kPreviewLine;
    previewLine.lineWindow = widgets::windowOf(pEvent);
  });
  // 6. The show lists' timers.
  s([&] {
    tmrChecknewPic.start();
    tmrCheckFocus.start();
  });
  // 7. The views draw double-buffered of themselves.
  // 8. The engine paints the lists.
  s([&] {
    // Uninit calls zelRestoreListViewProc for these same five lists; a list added here needs
    // adding there too.
    zelSetListViewProc(lstRequests->handle(), 0, 0);
    zelSetListViewProc(lstSongs->handle(), 0, 0);
    zelSetListViewProc(lstQueue->handle(), 0, 0);
    zelSetListViewProc(lstSearch->handle(), 1, 0);
    zelSetListViewProc(lstSingers->handle(), 0, 0);
  });
  // 9. Drop targets, and the search list's id.
  s([&] {
    zelInitListDnD(lstSongs->handle(), 1, 0);
    zelInitListDnD(lstSingers->handle(), 2, 0);
    zelInitListDnD(lstQueue->handle(), 3, 0);
    zelInitListDnD(lstRequests->handle(), 5, 0);
    plat::setWindowUserData(widgets::windowOf(pContainer[0]), kSearchListId);
  });
  // 10.
  s([&] {
    // Without a main form the line is initialised with a zero window handle.
    const ZelWindow main = m::MainForm ? FormHandle::of(m::MainForm) : 0;
    zelInitLine(&previewLine, main, nullptr, nullptr);
  });
  // 11.
  s([&] { instantSearch = panel::instantSearchFrom(textSetting("Search SOD", "1")); });
  // 12. The song index and the record the indexer reports through.
  s([&] {
    // Must come before steps 17, 23 and 27, which use indexStatus.
    sqlInitialize();
    zelLoadDB(indexStatus);
  });
  // 13.
  s([&] {
    cmbSearchType->clear();
    cmbSearchType->addItems({QStringLiteral("All Files"), QStringLiteral("Music Only"), QStringLiteral("CDG/ZIP Only"),
                             QStringLiteral("Video Only"), QStringLiteral("CDG & VID")});
    // The entries are added first, because an empty combo box cannot hold a selection. The stored
    // number is a position in this list, so reordering the entries would change what a saved
    // choice means.
    cmbSearchType->setCurrentIndex(panel::foldSearchType(zelGetRegInt("Search Search Type", 0)));
  });
  // 14.
  s([&] { searchLimit = panel::boundedSearchLimit(textSetting("Search Limit", "250")); });
  // 15. The stores through the shell, so that shut-down saves only what was loaded.
  s([&] { m::LoadSingers(); });
  s([&] { LoadSingers(); });
  // The playlist is read once, here, whether or not its player is shown: shut-down saves it
  // only when it was.
  s([&] { m::LoadList(2); });
  s([&] { LoadQueue(); });
  // 16.
  s([&] { chkNoSwitchonAdd->setChecked(panel::wholeNumber(textSetting("No Switch Tab on Add", "0")) == 1); });
  // 17.
  s([&] {
    // With nothing indexed the search controls are disabled, and tmrSetTab_Timer then leaves the
    // focus where it is.
    const bool files = indexField(indexStatus->fileCount) > 0;
    txtSearch->setEnabled(files);
    cmbSearchType->setEnabled(files);
  });
  // 18.
  s([&] {
    for (widgets::SurfaceWidget* b : {lStatus2, lStatusS, lStatusQ, lStatus3, lStatusR}) drawStatus(b, {}, 0xFFFFFF);
  });
  // 19. No entry shown in these status lines yet.
  s([&] {
    lStatusR->setProperty("Tag", QStringLiteral("-1"));
    lStatusQ->setProperty("Tag", QStringLiteral("-1"));
  });
  // 20.
  s([&] { updateStatus(0, QStringLiteral("Not Enabled")); });
  // 21.
  s([&] { LoadRequests(); });
  // 22.
  s([&] { applyColumnSettings(); });
  // 23.
  s([&] {
    if (indexField(indexStatus->fileCount) == 0) {
      // Step 27 reverses this when it starts a reindex: it hides the arrow and widens the line to
      // the tab, so it has to run later.
      lArrow->show();
      lblLooking->resize(kIdleLookingWidth, lblLooking->height());
    }
  });
  // 24.
  s([&] {
    // The C++ remainder keeps the sign of the dividend, so one % 3 is not enough: a stored -1
    // gives -1, then 2 after adding 3, and the last % 3 leaves 2. A stored 5 goes 2, 5, 2.
    const int32_t clean = ((zelGetRegInt("Queue Auto Cleanup", 0) % 3) + 3) % 3;
    for (int i = 0; i < 3; ++i) nmQueAutoClean[static_cast<size_t>(i)]->setChecked(i == clean);
  });
  // 25.
  s([&] { ctlTabStrip1_ShowTitleClick(zelGetRegInt("Show Friendly Titles", 1)); });
  // 26.
  s([&] { UpdateList(1); });
  // 27. What the first index run does.
  s([&] {
    // Both settings must agree: a reindex count above zero and indexing at startup equal to 1.
    // With neither stored the count is 0, and the other branch runs with mode 2.
    if (panel::wholeNumber(textSetting("Search Reindex Count", "0")) > 0 &&
        panel::wholeNumber(textSetting("Search Index At Startup", "1")) == 1) {
      setSearchText(QString());
      // Cleared after the text is emptied, so that this change does not count as a search waiting
      // to be done.
      sChanged = false;
      lstEditSinger->clear();
      lFeelFree->show();
      lblLooking->show();
      Label2->show();
      lArrow->hide();
      lblLooking->resize(pTabs[0]->width() - 8, lblLooking->height());
      doCheckDB();
      // The mode is written before the timer starts, so the first tick already finds it.
      setIndexField(indexStatus->mode, 1);
      tmrDoIndex.start();
    } else {
      doCheckDB();
      setIndexField(indexStatus->mode, 2);
      tmrDoIndex.start();
    }
  });
  // 28.
  s([&] {
    // Key and order are both read before the indicator is drawn from them.
    searchSortKey = panel::wholeNumber(textSetting("Search sortKey", "0"));
    searchSortOrder = panel::wholeNumber(textSetting("Search sortOrder", "0"));
    ShowSearchSortIndicator();
  });
  // 29.
  s([&] {
    songsSortKey = panel::wholeNumber(textSetting("Songs sortKey", "1"));
    songsSortOrder = panel::wholeNumber(textSetting("Songs sortOrder", "0"));
    zelSetColumnSort(lstSongs->handle(), songsSortKey, songsSortOrder);
    // The singers were shown before the order was read: the store gets it now.
    songsOrderGiven = false;
    if (shownSingerRow > 0) ShowSingerSongs(1);
  });
  // 30.
  s([&] { Form_Resize(0); });
  // 31.
  s([&] {
    listFontSize = zelGetRegInt("Search List Font Size", 0);
    UpdateColors();
  });
  // 32.
  s([&] {
    m::ResetDragState();
    // Row -1 means that no edit is open; BuildSingerSuggestions tests it and returns without
    // touching the list.
    editRow = -1;
    editList = nullptr;
    editListNo = -1;
  });
  // 33.
  s([&] { txtSearch->show(); });
  // The request intake's arrow; its other views come with the request list.
  s([&] {
    if (frmMain* main = frmMain::instance()) {
      RequestIntake::Hooks hooks;
      // The hook is handed to the main form and may outlive the strip. A QPointer turns null when
      // the strip is destroyed, and the call then does nothing.
      QPointer<ctlTabStrip> strip = ctlTabStrip1;
      hooks.flashNewRequest = [strip] {
        if (strip) strip->FlashRed(1);
      };
      main->setRequestIntakeHooks(std::move(hooks));
    }
  });
  s([&] {
    // One filter per panel: a second would pass each key event to previewKey twice.
    if (keyPreview_) return;
    struct KeyPreview : QObject {
      explicit KeyPreview(ctlSearch* panel) : QObject(panel), panel_(panel) {}
      bool eventFilter(QObject* watched, QEvent* e) override { return panel_->previewKey(watched, e); }
      ctlSearch* panel_;
    };
    keyPreview_ = new KeyPreview(this);
    // Installed on the application, the filter sees events for objects outside this panel too, so
    // previewKey gets the watched object to judge by. A true result stops the event there.
    qApp->installEventFilter(keyPreview_);
  });
  // 34.
  s([&] { ctlTabStrip1->SetCurTab(0, false, true); });
  // 35.
  s([&] { tmrSetTab.start(); });
}

// Runs once, started by the last step of DoInit, which has shown tab 0 just before. The saved tab
// is therefore restored from the event loop, after the start-up steps are over.
void ctlSearch::tmrSetTab_Timer() {
  tmrSetTab.stop();
  // A hand-edited negative value still names a tab.
  const int32_t tab = panel::foldTab(zelGetRegInt("Search Tab", 0));
  ctlTabStrip1->SetCurTab(tab, false, true);
  // Visibility is checked because Qt remembers setFocus on a hidden widget and would hand it the
  // focus later, when it is shown.
  if (txtSearch->isEnabled() && txtSearch->isVisible()) txtSearch->setFocus();
}

// An idle copy writes nothing, so its values cannot replace those of the panel in use. An
// exception from the check is treated the same way.
void ctlSearch::SaveSettings() {
  try {
    if (isIdleCopy()) return;
  } catch (...) {
    return;
  }
  int line = 0;
  auto s = [&](const std::function<void()>& fn) { trapStep("SaveSettings", ++line, fn); };
  // A combo box without a selection reports -1, which is stored as 0, the first entry.
  s([&] { zelSetRegInt("Search Search Type", std::max(0, cmbSearchType->currentIndex())); });
  s([&] {
    const int32_t tab = ctlTabStrip1->CurTab;
    // Tabs 0 to 3 are stored as they are; another value, such as -1 or 4, becomes 0.
    zelSetRegInt("Search Tab", tab >= 0 && tab <= 3 ? tab : 0);
  });
  s([&] { saveWidths(lstSearch, kSearchColumns); });
  s([&] { saveWidths(lstRequests, kRequestColumns); });
  s([&] { saveWidths(lstQueue, kQueueColumns); });
  s([&] { saveWidths(lstSongs, kSongColumns); });
}

// Undoes the outside connections made by DoInit: the list procedures and the application-wide key
// filter. Each action has its own catch, so a failure in one does not keep the rest from running.
void ctlSearch::Uninit() {
  try {
    if (isIdleCopy()) return;
  } catch (...) {
    return;
  }
  auto quiet = [](const std::function<void()>& fn) {
    try {
      fn();
    } catch (...) {
    }
  };
  // Comes first, while the lists and the key filter are still connected.
  quiet([&] { preStop(); });
  for (widgets::EngineListView* l : {lstRequests, lstSongs, lstSearch, lstQueue, lstSingers})
    quiet([&] { zelRestoreListViewProc(l->handle()); });
  quiet([&] {
    // Deleting the filter also takes it out of the panel's children, so Qt does not delete it
    // again with the panel. The pointer is then cleared, which makes a second call harmless here.
    if (keyPreview_) qApp->removeEventFilter(keyPreview_);
    delete keyPreview_;
    keyPreview_ = nullptr;
  });
}

}  // namespace zel::app
