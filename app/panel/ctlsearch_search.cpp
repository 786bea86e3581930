// The song search of the "Music Database" tab, the panel's keys and DoASearch, and the index's
// status and re-indexing.
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>

#include "app/common/picturebutton.h"

#include "app/common/quietly.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/frmsearchoptions.h"
#include "app/panel/panelrules.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kTag = QStringLiteral("Tag");
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xC0C0C0, kSearching = 0xAAFFAA;
// Marks a query that asks for songs like a given file. nmFindSimilar_Click puts it before a path,
// and nmSearchTerms_Click strips it from terms.
const QString kRelated = QStringLiteral("related:");

// The cursor while a search or a sort runs.
struct Hourglass {
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- the search box ---

QString ctlSearch::searchText() const {
  std::u16string buffer(static_cast<size_t>(kQueryUnits) + 1, u'\0');
  if (zelGetRTFText(txtSearch->handle(), buffer.data(), kQueryUnits) < 0) return txtSearch->toPlainText();
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return QString::fromStdU16String(buffer);
}

// Writes by the same route as searchText reads, with the same fallback. A new text can set off
// txtSearch_Change, so callers that run their own search raise suppressChangeSearch_ around this
// call.
void ctlSearch::setSearchText(const QString& text) {
  const std::u16string t = text.toStdU16String();
  if (zelSetRTFText(txtSearch->handle(), t.c_str()) < 0) txtSearch->setPlainText(text);
}

// Touches the list only where its state differs from the one wanted, so repeated calls from the
// index timer cost nothing visible.
void ctlSearch::searchListVisible(bool on) {
  if (lstSearch->isHidden() == on) lstSearch->setVisible(on);
  if (lstSearch->isEnabled() != on) lstSearch->setEnabled(on);
}

// Holds the rule for both buttons, which is why the change handler and DoASearch call it too.
// Clear needs text and an index with files; Search needs instant search to be off as well.
void ctlSearch::txtSearch_GotFocus() {
  const bool text = !searchText().isEmpty();
  const bool files = indexField(indexStatus->fileCount) > 0;
  cmdSearch->setEnabled(text && files && instantSearch == 0);
  cmdClear->setEnabled(text && files);
}

// The buttons are updated even while searches are suppressed. With instant search off, each
// keystroke restarts tmrSearch, so a burst of typing leads to one search after it pauses. An
// emptied box, or instant search, runs the search at once.
void ctlSearch::txtSearch_Change() {
  quietly([&] { txtSearch_GotFocus(); });
  if (suppressChangeSearch_) return;
  quietly([&] {
    if (!searchText().isEmpty() && instantSearch == 0) {
      tmrSearch.stop();
      tmrSearch.start();
    } else {
      tmrSearch_Timer();
    }
  });
}

// Enter skips the wait of tmrSearch. With instant search on, the change handler has already
// searched for the present text.
void ctlSearch::txtSearch_KeyDown(int key) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && instantSearch == 0) tmrSearch_Timer();
}

void ctlSearch::txtSearch_LostFocus() { txtSearch->setProperty("Tag", QStringLiteral("0")); }

void ctlSearch::txtSearch_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) m::selAll(txtSearch);
}

void ctlSearch::cmdSearch_Click() {
  quietly([&] { preStop(); });
  quietly([&] { tmrSearch_Timer(); });
  quietly([&] { lstSearch->setFocus(); });
}

// The change handler is held off while the text goes, so that the explicit run below is the only
// search.
void ctlSearch::cmdClear_Click() {
  quietly([&] { preStop(); });
  quietly([&] {
    suppressChangeSearch_ = true;
    setSearchText(QString());
    suppressChangeSearch_ = false;
  });
  quietly([&] { tmrSearch_Timer(); });
  quietly([&] { txtSearch->setFocus(); });
}

void ctlSearch::cmbSearchType_Click() {
  quietly([&] { txtSearch->setFocus(); });
  quietly([&] { tmrSearch_Timer(); });
}

// --- the search run ---

void ctlSearch::tmrSearch_Timer() {
  try {
    tmrSearch.stop();
    preStop();
    const QString query = searchText();
    const bool files = indexField(indexStatus->fileCount) > 0;
    if (query.isEmpty()) {
      statCnt = 0;
      searchListVisible(files);
    }
    Hourglass wait;
    // AddSong raises the two hit counts as the results come in, so they must be zero before the
    // engine is called and are read only after it returns.
    statCnt = 0;
    karaokeHits = 0;
    videoHits = 0;
    // An instant search runs on each change of the text and so uses the user's limit; an explicit
    // one may return up to kMostResults.
    const int32_t limit = instantSearch == 1 ? searchLimit : kMostResults;
    drawStatus(lStatus2, QStringLiteral("Searching..."), kSearching);
    const std::u16string q = query.toStdU16String();
    // A combo box with nothing chosen reports -1, which is passed as type 0. The sort key and
    // order go along because the engine returns the rows already ordered.
    int32_t n = zelFindSong(q.c_str(), limit, std::max(0, cmbSearchType->currentIndex()), &m::mvResult,
                            searchSortKey, searchSortOrder);
    // An emptied box is no search with zero hits: -1 keeps the call's result from being reported
    // as a count.
    if (query.isEmpty()) n = -1;
    // A zero here gives the result text time on the strip: during the second indexing stage
    // tmrCheckDB_Timer draws its own text only once statCnt has climbed past kStatusGate.
    statCnt = 0;
    const panel::IndexCounts c{indexField(indexStatus->fileCount), indexField(indexStatus->karaokeCount),
                               indexField(indexStatus->videoCount)};
    drawStatus(lStatus2,
               panel::searchResultText(n, limit, cmbSearchType->currentIndex(), karaokeHits, videoHits, c), kWhite);
    searchListVisible(indexField(indexStatus->fileCount) > 0);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("tmrSearch_timer Error: ") + QString::fromUtf8(e.what()));
  }
}

// Receives the results one by one: a song number of 0 or more adds a row, a negative one closes
// the fill. Each step catches its own exceptions, so a failed row is logged and the counting still
// goes on.
void ctlSearch::AddSong(int32_t song, int32_t fileType) {
  auto step = [&](const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("AddSong(") + QString::number(song) + QStringLiteral(", ") +
                 QString::number(fileType) + QStringLiteral("): ") + QString::fromUtf8(e.what()));
    }
  };
  if (song >= 0) {
    step([&] {
      if (!searchHidesSelection_) searchHidesSelection_ = true;
    });
    step([&] {
      const int32_t icon = panel::TypeToIcon(fileType);
      lstSearch->cells()->addRow({m::ItemPadding}, typeIcons_[static_cast<size_t>(icon)]);
      // Kept in step with the rows, one icon number for each row added. If addRow throws, this
      // line is skipped too.
      searchIcons.push_back(icon);
    });
    step([&] {
      // Types 3 and 4 count as karaoke, 5 as video, and the rest in neither. Results of types 1,
      // 3, 4 and 5 give karaokeHits 2 and videoHits 1.
      if (fileType == 3 || fileType == 4) ++karaokeHits;
      else if (fileType == 5) ++videoHits;
    });
    return;
  }
  step([&] {
    if (searchHidesSelection_) searchHidesSelection_ = false;
    // The engine held the list's painting while it filled it.
    lstSearch->viewport()->update();
  });
}

// --- status of the selection ---

void ctlSearch::updateSearchStatus() {
  try {
    // While indexing runs and statCnt has reached the gate, the strip belongs to the progress
    // text. A caller that wants the selection shown anyway sets statCnt to 0 first, as
    // lstSearch_ItemClick does.
    if (indexField(indexStatus->active) != 0 && statCnt >= kStatusGate) return;
    const int32_t selected = m::AreMultipleSelected(lstSearch, 0);
    if (selected >= 2) {
      drawStatus(lStatus2, QString::number(selected) + QStringLiteral(" Item(s) Selected"), kWhite);
      return;
    }
    const QModelIndex current = lstSearch->currentIndex();
    if (!current.isValid() || selected == 0) {
      const panel::IndexCounts c{indexField(indexStatus->fileCount), indexField(indexStatus->karaokeCount),
                                 indexField(indexStatus->videoCount)};
      drawStatus(lStatus2, panel::indexSummary(c), kWhite);
      return;
    }
    std::u16string path(static_cast<size_t>(kPathUnits) + 1, u'\0');
    zelGetResultByIndex(current.row(), path.data(), nullptr, nullptr);
    QString text = QString::fromStdU16String(path);
    m::TrimBuffer(text);
    drawStatus(lStatus2, text, kWhite);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("updateSearchStatus Error: ") + QString::fromUtf8(e.what()));
  }
}

// --- the results list ---

void ctlSearch::lstSearch_MouseDown(Qt::MouseButton button, QPoint at) {
  if (button != Qt::LeftButton) return;
  quietly([&] {
    const bool onRow = lstSearch->indexAt(at).isValid();
    if (lstSearch->cells()->rowCount() == 0 || !onRow || !lstSearch->currentIndex().isValid()) {
      updateSearchStatus();
      lstSearch->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
  });
}

// The order matters: with statCnt still at the gate, updateSearchStatus would return early and a
// click during indexing would show nothing.
void ctlSearch::lstSearch_ItemClick() {
  try {
    preStop();
    statCnt = 0;
    updateSearchStatus();
    UpdateButtons();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("lstSearch.itemClick: ") + QString::fromUtf8(e.what()));
  }
}

void ctlSearch::lstSearch_MouseUp(Qt::MouseButton button) {
  quietly([&] {
    if (button == Qt::LeftButton) {
      m::SetSelItem(lstSearch);
      lstSearch_ItemClick();
    }
  });
  quietly([&] {
    if (button == Qt::RightButton && lstSearch->cells()->rowCount() > 0 && lstSearch->currentIndex().isValid())
      doNewRC();
  });
}

// A right click on the strip acts like one on the list, so it needs a current row too.
void ctlSearch::lStatus2_MouseUp(Qt::MouseButton button) {
  if (button == Qt::RightButton) lstSearch_MouseUp(Qt::RightButton);
}

// Returns true when the list itself must not see the key. Enter starts a preview if that button is
// shown, yet is still passed on.
bool ctlSearch::lstSearch_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  bool swallowed = false;
  quietly([&] {
    if (key == Qt::Key_Delete) {
      cmdDelete_Click();
      swallowed = true;
    } else if (key == Qt::Key_F2) {
      // Search rows are never edited in place.
      swallowed = true;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (!cmdPreview->isHidden()) cmdPreview_Click();
    } else if (key == Qt::Key_A && (modifiers & Qt::ControlModifier) &&
               !(modifiers & (Qt::ShiftModifier | Qt::AltModifier))) {
      lstSearch->selectAll();
      swallowed = true;
    }
  });
  return swallowed;
}

// With Ctrl held, steps the list's font size in the direction of mark. A size of 0 is left alone,
// and a step that changes nothing ends before the popup and the recolouring.
void ctlSearch::lstSearch_DblClick(int mark, Qt::KeyboardModifiers modifiers) {
  try {
    if (mark > 0) lstSearch->setFocus();
    if (!(modifiers & Qt::ControlModifier) || listFontSize == 0) return;
    const int32_t size = panel::steppedFontSize(listFontSize, mark, true);
    if (size == listFontSize) return;
    listFontSize = size;
    ShowFontSizePopup(lstSearch);
    UpdateColors();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("lstSearch_DblClick - ") + QString::fromUtf8(e.what()));
  }
}

void ctlSearch::lstSearch_ColumnClick(int column) {
  quietly([&] { m::ClickMainWindow(); });
  Hourglass wait;
  quietly([&] {
    // A second click on the same column flips the order between 0 and 1. A click on another column
    // changes the key but keeps the order. Only the value that changed is saved, and the search is
    // then run again to get the rows in the new order.
    const int32_t key = panel::searchSortKeyOfColumn(column);
    if (key == searchSortKey) {
      searchSortOrder = 1 - searchSortOrder;
      zelSetRegInt("Search sortOrder", searchSortOrder);
    } else {
      searchSortKey = key;
      zelSetRegInt("Search sortKey", searchSortKey);
    }
  });
  quietly([&] { ShowSearchSortIndicator(); });
  quietly([&] { tmrSearch_Timer(); });
}

void ctlSearch::ShowSearchSortIndicator() {
  zelSetColumnSort(lstSearch->handle(), panel::searchSortColumnOfKey(searchSortKey), searchSortOrder);
}

void ctlSearch::ctlTabStrip1_BestMatchClick(int32_t checked) {
  // The box's value, so that the box and the order always agree.
  quietly([&] {
    // Reduces the box's value to 0 or 1: a Qt check state of 2 is stored, saved and passed to the
    // engine as 1.
    m::BestMatch = checked != 0 ? 1 : 0;
    zelSetRegInt("Best Match", m::BestMatch);
    zelSetBestMatch(m::BestMatch);
  });
  quietly([&] { tmrSearch_Timer(); });
}

// --- Find Similar and Repeat Search ---

QString ctlSearch::selectedEntryPath(int32_t tab, int32_t* fileType) {
  int32_t type = 0;
  std::u16string path(static_cast<size_t>(kPathUnits) + 1, u'\0');
  auto row = [](widgets::EngineListView* list) {
    if (list->cells()->rowCount() == 0) return -1;
    const QModelIndex i = list->currentIndex();
    return i.isValid() ? i.row() : -1;
  };
  switch (tab) {
    case 0: {
      const int r = row(lstSearch);
      if (r < 0) return {};
      zelGetResultByIndex(r, path.data(), &type, nullptr);
      break;
    }
    case 1:
    case 3: {
      const int r = row(tab == 1 ? lstQueue : lstRequests);
      if (r < 0) return {};
      // The queue reports its type in 16 bits, the other lists in 32, so it is read into a
      // variable of its own and widened.
      int16_t t = 0;
      queGetSong(tab == 1 ? 0 : 1, r, path.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &t, nullptr,
                 nullptr, nullptr);
      type = t;
      break;
    }
    case 2: {
      const int singer = row(lstSingers);
      const int r = row(lstSongs);
      // The shown row isn't the song's number here: songRowNumbers maps it to one counted from 1,
      // and the engine counts from 0. If row 2 holds 7, song 6 is read. The size check covers a
      // row without a number.
      if (singer < 0 || r < 0 || r >= static_cast<int>(songRowNumbers.size())) return {};
      sngGetSong(singer, songRowNumbers[static_cast<size_t>(r)] - 1, path.data(), nullptr, &type, nullptr);
      break;
    }
    default:
      return {};
  }
  if (fileType) *fileType = type;
  QString text = QString::fromStdU16String(path);
  m::TrimBuffer(text);
  return text;
}

void ctlSearch::nmFindSimilar_Click() {
  try {
    const QString path = selectedEntryPath(currentTab(), nullptr);
    // The whole path goes to the search: the engine takes the file name from its end.
    if (!path.isEmpty()) DoASearch(kRelated + path);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("mnuFindSimilar Error: ") + QString::fromUtf8(e.what()));
  }
}

// The prefix is stripped in a loop because one removal can uncover another: "related: related:love
// song" becomes "related:love song" and then "love song".
void ctlSearch::nmSearchTerms_Click() {
  QString terms = nmSearchTerms->data().toString();
  // The terms came with a guest's request: they are words, never a file to find songs like.
  while (terms.startsWith(kRelated, Qt::CaseInsensitive)) terms = terms.mid(kRelated.size()).trimmed();
  DoASearch(terms);
}

// Runs a search on behalf of another part of the panel and brings the search tab forward. It does
// nothing for empty terms, during the first indexing stage or without files; the second stage
// (active == 2) doesn't stop it.
void ctlSearch::DoASearch(const QString& Terms) {
  if (Terms.isEmpty() || indexField(indexStatus->active) == 1) return;
  const panel::IndexCounts c{indexField(indexStatus->fileCount), indexField(indexStatus->karaokeCount),
                             indexField(indexStatus->videoCount)};
  // Any song counts: an index of karaoke files alone is searched too.
  if (c.files <= 0) return;
  Hourglass wait;
  quietly([&] { cmbSearchType->setCurrentIndex(0); });
  // The box's change must not search as well: the run below is the one search.
  quietly([&] {
    suppressChangeSearch_ = true;
    setSearchText(Terms);
    suppressChangeSearch_ = false;
    txtSearch_GotFocus();
  });
  // Lowered once more outside the step, because an exception in setSearchText would skip the line
  // that lowers it and leave the box deaf to typing.
  suppressChangeSearch_ = false;
  quietly([&] { ctlTabStrip1->SetCurTab(0, false, false); });
  quietly([&] { tmrSearch_Timer(); });
}

// --- the panel's keys ---

bool ctlSearch::UserControl_KeyDown(int key, Qt::KeyboardModifiers) {
  bool swallowed = false;
  const int32_t tab = currentTab();
  const bool building = indexField(indexStatus->active) == 1;
  quietly([&] {
    if (key == Qt::Key_F4) {
      // F4 counts as used even when nothing can be added. On tab 1 the selection is already in the
      // queue.
      if (tab != 1 && cmdAddQueue->isEnabled()) AddSelectionToQueueEnd();
      swallowed = true;
    } else if (key == Qt::Key_F6 && tab == 0 && !building) {
      // A delayed search is dropped, since the user is about to type a new query. Focus alone
      // doesn't search.
      tmrSearch.stop();
      txtSearch->setFocus();
      if (!searchText().isEmpty()) {
        QTextCursor c = txtSearch->textCursor();
        c.movePosition(QTextCursor::End);
        txtSearch->setTextCursor(c);
        txtSearch->selectAll();
      }
      txtSearch->setProperty("Tag", QStringLiteral("1"));
      swallowed = true;
    } else if (key == Qt::Key_Escape && tab == 0 && !building) {
      // Same order as Clear: suppress, empty the box, then one explicit search.
      suppressChangeSearch_ = true;
      setSearchText(QString());
      suppressChangeSearch_ = false;
      txtSearch_GotFocus();
      tmrSearch_Timer();
      txtSearch->setFocus();
      swallowed = true;
    }
  });
  suppressChangeSearch_ = false;
  if (swallowed) return true;
  quietly([&] {
    // F2 is taken on each tab, also on the search tab where it edits nothing. F5 refreshes but is
    // not reported as used.
    if (key == Qt::Key_F2) {
      if (tab == 1) lstQueue_KeyDown(Qt::Key_F2);
      else if (tab == 2) lstSingers_KeyDown(Qt::Key_F2);
      else if (tab == 3) lstRequests_KeyDown(Qt::Key_F2);
      swallowed = true;
    } else if (key == Qt::Key_F5) {
      if (tab == 0) {
        if (!searchText().isEmpty()) tmrSearch_Timer();
      } else if (tab == 1) {
        // The list files are read again: another program (or copy) may have written them.
        LoadQueue();
      } else if (tab == 2) {
        ShowSingerSongs(1);
      } else if (tab == 3) {
        LoadRequests();
      }
    } else if (key == Qt::Key_Delete && (tab == 1 || tab == 3) && txtEditSinger->isHidden()) {
      cmdDelete_Click();
      swallowed = true;
    }
  });
  return swallowed;
}

// --- the index ---

int32_t ctlSearch::indexState() {
  const int32_t a = indexField(indexStatus->active);
  return a == 1 || a == 2 ? a : 0;
}

// Starts the polling afresh at its normal interval; tmrCheckDB_Timer stops it when the index is
// idle.
void ctlSearch::doCheckDB() {
  quietly([&] {
    tmrCheckDB.stop();
    tmrCheckDB.setInterval(kCheckDBMs);
    tmrCheckDB.start();
  });
}

void ctlSearch::setLookingText(const QString& text) {
  // Elided to the box's width: a deep folder still shows its ends.
  const QFontMetrics fm(lblLooking->font());
  const QString shown = fm.elidedText(text, Qt::ElideMiddle, std::max(40, lblLooking->width() - 8));
  const std::u16string t = shown.toStdU16String();
  if (zelSetRTFText(lblLooking->handle(), t.c_str()) < 0) lblLooking->setPlainText(shown);
  // The full text is kept beside the elided one, so that tmrCheckDB_Timer can tell whether its
  // hint is already set. Comparing with the shown text would fail whenever it had been shortened.
  lblLooking->setProperty("uiValue", text);
}

// Starts the indexing run. While the main window is still loading it returns before stopping its
// timer, so the run isn't cancelled.
void ctlSearch::tmrDoIndex_Timer() {
  if (mainWindowLoading && mainWindowLoading()) return;
  quietly([&] { tmrDoIndex.stop(); });
  if (m::NoBackgroundIndex != 0) {
    // The flag skips a single run: it is cleared here, and the next time the timer fires the index
    // is built.
    m::NoBackgroundIndex = 0;
    setIndexField(indexStatus->mode, 0);
    setIndexField(indexStatus->active, 0);
  } else {
    quietly([&] {
      tmrCheckDB.stop();
      // The first check after a start has its own interval; tmrCheckDB_Timer sets the normal one
      // again as its first step.
      tmrCheckDB.setInterval(kIndexStartCheckMs);
      tmrCheckDB.start();
    });
    quietly([&] { m::LogInfo(QStringLiteral("Starting Reindex from tmrDoIndex_Timer()...")); });
    // Must come before zelReIndex, so that a stop request from the options dialog's run doesn't
    // carry over into the new one.
    quietly([&] { setIndexField(indexStatus->stopRequest, 0); });
    quietly([&] { zelReIndex(); });
  }
  // Lets waiting paints and timers through but holds back clicks and keys, so no user action cuts
  // in before the strip and buttons are updated.
  quietly([&] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  quietly([&] { updateSearchStatus(); });
  quietly([&] { UpdateButtons(); });
}

// Polls the indexer's shared fields and makes the panel match. Stage 1 locks the search and shows
// the indexing panel, stage 2 gives the search back with a progress bar beside the strip, and idle
// draws the summary and ends the polling.
void ctlSearch::tmrCheckDB_Timer() {
  int line = 0;
  // Steps are numbered as they run, so a number depends on the branch: step 2 is the locking of
  // the search box in stage 1, but the options button otherwise.
  auto s = [&](const std::function<void()>& fn) { trapStep("tmrCheckDB_Timer", ++line, fn); };
  s([&] { tmrCheckDB.setInterval(kCheckDBMs); });
  const int32_t active = indexField(indexStatus->active);
  const int32_t files = indexField(indexStatus->fileCount);
  const panel::IndexCounts c{files, indexField(indexStatus->karaokeCount), indexField(indexStatus->videoCount)};
  // The strip's width when no percentage stands beside it. A tab of 900 with buttons of 120 gives
  // 768.
  const int statusWidth = pTabs[0]->width() - pMainButtons->width() - 12;

  if (active == 1) {
    s([&] {
      // The text box stands for all four controls, which are switched together; once it is off,
      // later ticks leave them alone.
      if (txtSearch->isEnabled()) {
        for (QWidget* w : {static_cast<QWidget*>(txtSearch), static_cast<QWidget*>(cmbSearchType),
                           static_cast<QWidget*>(cmdSearch), static_cast<QWidget*>(cmdClear)})
          w->setEnabled(false);
      }
    });
    s([&] {
      if (cmdOptions->isEnabled()) cmdOptions->setEnabled(false);
      if (!lstSearch->isHidden()) lstSearch->hide();
      if (pIndexing->isHidden()) {
        pIndexing->show();
        pIndexing->raise();
      }
    });
    s([&] {
      // Wraps after the last frame, so the index stays within iSpinner_.
      spinnerFrame = spinnerFrame >= kSpinnerFrames - 1 ? 0 : spinnerFrame + 1;
      imgSpinner->setPixmap(iSpinner_[static_cast<size_t>(spinnerFrame)]);
    });
    s([&] {
      // Read up to its end, whatever its length: a deep folder still has a name.
      if (std::atomic_ref<char16_t*>(indexStatus->currentFolder).load()) indexFolderText = m::TrimBlanks(currentIndexFolder());
    });
    s([&] { drawStatus(lStatus2, QStringLiteral("Indexing Music - Please Wait..."), kGrey); });
    s([&] {
      const int32_t counts[4] = {c.music(), c.karaoke, c.video, c.files};
      for (int i = 0; i < 4; ++i) {
        const QString t = panel::FormatCount(counts[i]);
        if (lFNum[i]->text() != t) lFNum[i]->setText(t);
      }
    });
    s([&] {
      QString folder = indexFolderText;
      if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
      setLookingText(QStringLiteral("Looking In ") + folder + QStringLiteral("..."));
      if (lblLooking->isHidden()) lblLooking->show();
    });
    s([&] {
      // Hides what an earlier second stage left, gives the strip its full width again and redraws
      // its text for that width.
      if (!s2Perc->isHidden()) {
        s2Perc->hide();
        s2PB->hide();
        lStatus2->resize(statusWidth, lStatus2->height());
        drawStatus(lStatus2, lStatus2->property("StatusText").toString(), lStatus2->property("StatusColour").toUInt());
      }
    });
    return;
  }

  s([&] {
    if (!cmdOptions->isEnabled()) cmdOptions->setEnabled(true);
  });
  s([&] {
    const bool f = files > 0;
    // Acts only when the box or the list disagrees with the file count, so a tick doesn't disturb
    // a user who is typing. The buttons follow the rule in txtSearch_GotFocus.
    if (txtSearch->isEnabled() != f || lstSearch->isHidden() == f) {
      const bool text = !searchText().isEmpty();
      txtSearch->setEnabled(f);
      cmbSearchType->setEnabled(f);
      cmdSearch->setEnabled(text && f && instantSearch == 0);
      cmdClear->setEnabled(text && f);
      searchListVisible(f);
    }
  });
  s([&] {
    if (!pIndexing->isHidden()) pIndexing->hide();
  });
  s([&] {
    if (files == 0) {
      if (lArrow->isHidden()) lArrow->show();
      // The width comes before the text, because setLookingText shortens to the width it finds.
      if (lblLooking->width() != kIdleLookingWidth) lblLooking->resize(kIdleLookingWidth, lblLooking->height());
      if (lblLooking->property("uiValue").toString() != QStringLiteral("Click 'Options' to choose folders to index"))
        setLookingText(QStringLiteral("Click 'Options' to choose folders to index"));
      if (lblLooking->isHidden()) lblLooking->show();
    } else {
      // The results are back: the first-use hint and the last scanned folder are stale.
      if (!lArrow->isHidden()) lArrow->hide();
      if (!lblLooking->isHidden()) lblLooking->hide();
    }
  });
  s([&] {
    if (!lFeelFree->isHidden()) {
      lFeelFree->hide();
      Label2->hide();
    }
  });

  if (active == 2) {
    s([&] {
      // Counts ticks since the last click or search, up to a ceiling. It must rise before the
      // early return below, or a slow file would also hold up the gate.
      if (statCnt < kStatusCountMax) ++statCnt;
    });
    const int32_t remaining = indexField(indexStatus->filesRemaining);
    // With no file finished since the last tick, the text, percentage and bar would not move, so
    // the rest is skipped.
    if (remaining == lastFilesRemaining) return;
    lastFilesRemaining = remaining;
    s([&] {
      if (statCnt > kStatusGate)
        drawStatus(lStatus2, panel::stage2Text(remaining, indexField(indexStatus->secondsLeft)), kGrey);
    });
    s([&] {
      if (s2Perc->isHidden()) {
        s2Perc->show();
        s2PB->show();
        // The strip makes room for the percentage: 768 less a label of 40 and a gap of 4 leaves
        // 724.
        lStatus2->resize(statusWidth - s2Perc->width() - 4, lStatus2->height());
        s2PB->raise();
        s2Perc->raise();
      }
    });
    s([&] {
      const int32_t p = indexField(indexStatus->progress);
      const QString caption = panel::progressCaption(p);
      if (s2Perc->text() != caption) s2Perc->setText(caption);
      const int bar = panel::progressBarWidth(p);
      if (s2PB->width() != bar) s2PB->resize(bar, s2PB->height());
    });
    return;
  }

  s([&] { unsetCursor(); });
  s([&] { drawStatus(lStatus2, panel::indexSummary(c), kWhite); });
  s([&] {
    // Idle ends the polling. doCheckDB or tmrDoIndex_Timer starts it again.
    tmrCheckDB.stop();
    if (!pIndexing->isHidden()) pIndexing->hide();
    m::LogInfo(QStringLiteral("Indexing DONE - tmrCheckDB enabled = False"));
  });
  s([&] {
    if (!s2Perc->isHidden()) {
      s2Perc->hide();
      s2PB->hide();
      lStatus2->resize(statusWidth, lStatus2->height());
      drawStatus(lStatus2, lStatus2->property("StatusText").toString(), lStatus2->property("StatusColour").toUInt());
    }
  });
}

// Stops the indexer on a second thread and returns at once; finishOptions carries on with the
// dialog. stopping_ guards the time between, since the polling started here may enable the button
// again before the indexer has stopped.
void ctlSearch::cmdOptions_Click() {
  if (stopping_) return;
  try {
    preStop();
    if (m::Options.PlaylistPlayerShown == 1)
      if (frmMain* main = frmMain::instance())
        if (main->playlist()) main->playlist()->preStop();
    setCursor(Qt::WaitCursor);
    // Without this a pending run could start indexing again while the stop is under way.
    tmrDoIndex.stop();
    if (!searchText().isEmpty()) setSearchText(QString());
    doCheckDB();
    // startIndexRunAfterOptions reads this flag after the dialog to choose the kind of run, so an
    // old change must not count again.
    sChanged = false;
    cmdOptions->setEnabled(false);
    lstEditSinger->clear();
    // The indexer may wait on a slow file for a long time: it is stopped off this thread and the
    // dialog opens when it has stopped.
    stopping_ = true;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier one is
    // joined first.
    if (stopThread_.joinable()) stopThread_.join();
    // The answer is made here, on this thread, and handed back through the UI queue; it finds
    // the panel gone if the panel went meanwhile.
    QPointer<ctlSearch> self(this);
    std::function<void()> done = [self] {
      if (self) self->finishOptions();
    };
    // The thread works on copies and doesn't touch the panel, which may be destroyed while the
    // stop waits.
    std::function<int32_t()> stop = stopIndexer;
    stopThread_ = std::thread([stop, done = std::move(done)]() mutable {
      if (stop) stop();
      widgets::postToUiThread(std::move(done));
    });
  } catch (const std::exception& e) {
    stopping_ = false;
    unsetCursor();
    m::LogInfo(QStringLiteral("cmdOptions_Click(): ") + QString::fromUtf8(e.what()));
  }
}

// Runs on the UI thread once the stop has returned. Posting this call was the thread's last act,
// so the join is short. The flag and cursor are reset after the catch, so a failing dialog doesn't
// lock the options for good.
void ctlSearch::finishOptions() {
  if (stopThread_.joinable()) stopThread_.join();
  try {
    if (showSearchOptions) showSearchOptions();
    startIndexRunAfterOptions();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("cmdOptions_Click(): ") + QString::fromUtf8(e.what()));
  }
  stopping_ = false;
  unsetCursor();
}

// Takes over the search settings the dialog may have changed, then picks the mode of the next run:
// 2 when the folders did not change, otherwise 1 if onlychecked is set and 0 if not.
void ctlSearch::startIndexRunAfterOptions() {
  instantSearch = panel::instantSearchFrom(m::GetSetting(kSettings, QStringLiteral("Search SOD"), QStringLiteral("1")));
  searchLimit = panel::boundedSearchLimit(m::GetSetting(kSettings, QStringLiteral("Search Limit"), QStringLiteral("250")));
  ctlTabStrip1->UpdateBM();
  auto word = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
  m::LogInfo(QStringLiteral("sChanged = ") + word(sChanged) + QStringLiteral(" onlychecked = ") + word(onlychecked));
  if (sChanged) {
    lFeelFree->show();
    lblLooking->show();
    Label2->show();
    lArrow->hide();
    lblLooking->resize(pTabs[0]->width() - 8, lblLooking->height());
    setIndexField(indexStatus->mode, onlychecked ? 1 : 0);
  } else {
    setIndexField(indexStatus->mode, 2);
  }
  // Started last, so that the mode is in place when tmrDoIndex_Timer calls the indexer.
  tmrDoIndex.start();
}

}  // namespace zel::app
