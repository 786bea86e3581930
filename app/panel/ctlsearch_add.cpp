// Adding the selected entries of a tab to the karaoke queue, the request list or the playlist,
// the side buttons that pop the add menus, and the two options that steer the adds.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <functional>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/requestintake.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A label that answers a click, as the box's caption does.
class ClickLabel : public QLabel {
 public:
  ClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {}

 protected:
  // The base handler runs first, then the callback; an empty callback leaves a plain label.
  void mouseReleaseEvent(QMouseEvent* e) override {
    QLabel::mouseReleaseEvent(e);
    if (onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// Cuts a fixed buffer at its first NUL and trims blanks. With no NUL, find gives npos and min
// falls back to the full size, so a completely filled buffer is still read only to its end.
QString fromUnits(const char16_t* units, size_t size) {
  std::u16string_view v(units, size);
  v = v.substr(0, std::min(v.size(), v.find(u'\0')));
  return m::TrimBlanks(QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size())));
}

// The selected rows of a view, top to bottom.
std::vector<int> selectedRows(const widgets::EngineListView* view) { return m::SelectedRows(view); }

// Rows first .. first + count - 1 (from 0) selected, the rest not; `first` current and shown.
void selectBlock(widgets::EngineListView* view, int first, int count) {
  // The count is clamped to the view: with 10 rows, first 8 and count 3 the block is rows 8 to 9.
  // A count of 0 leaves the block empty, so ClearAndSelect just drops the old selection, while
  // `first` still becomes current.
  QItemSelectionModel* sel = view->selectionModel();
  const int n = view->cells()->rowCount();
  QItemSelection block;
  if (count > 0 && first < n)
    block.select(view->cells()->index(first, 0),
                 view->cells()->index(std::min(n, first + count) - 1, view->cells()->columnCount() - 1));
  {
    // With the model's signals held back, no selection handler runs for a change made by code. The
    // view does not hear of it either, which is why the scroll and the repaint below are done by
    // hand.
    const QSignalBlocker quiet(sel);
    sel->select(block, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the block selected just above.
    if (first < n) sel->setCurrentIndex(view->cells()->index(first, 0), QItemSelectionModel::NoUpdate);
  }
  if (view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
  view->viewport()->update();
}

// Walk direction: a fixed insertion point takes the rows from the last, so the block keeps the
// source's order; appends take them from the first.
std::vector<int> walkOrder(std::vector<int> rows, bool fromLast) {
  // Rows 2, 5, 7 put in one after the other at the same spot must go in as 7, 5, 2: each new one
  // pushes the earlier ones down, and the result reads 2, 5, 7.
  if (fromLast) std::reverse(rows.begin(), rows.end());
  return rows;
}

// Gives an empty string when the engine has no result for the row; the add loops skip such rows.
QString hitPath(int row) {
  char16_t p[ctlSearch::kPathUnits + 1] = {};
  if (zelGetResultByIndex(row, p, nullptr, nullptr) < 0) return {};
  return fromUnits(p, ctlSearch::kPathUnits + 1);
}

}  // namespace

// Connects the add and delete controls to their handlers. The buttons, check boxes, menu actions
// and pSearchButtons are used here, so they have to be created before this runs.
void ctlSearch::buildAdd() {
  lblNoSwitchonAdd = new ClickLabel(QStringLiteral("On Add to Lists"), pSearchButtons, [this] { lblNoSwitchonAdd_Click(); });
  lblNoSwitchonAdd->setObjectName(QStringLiteral("lblNoSwitchonAdd"));
  lblNoSwitchonAdd->setAccessibleName(QStringLiteral("On Add to Lists"));
  lblNoSwitchonAdd->setGeometry(19, 14, kButtonsWidth - 21, 11);
  for (int i = 0; i < 2; ++i) {
    // The captured i becomes the handler's Index: 0 adds at the top, 1 at the end.
    connect(nmAddToQueue[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { nmAddToQueue_Click(i); });
    connect(nmAddToRequest[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { nmAddToRequest_Click(i); });
  }
  for (int i = 0; i < 3; ++i)
    connect(nmAddToPlaylist[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { nmAddToPlaylist_Click(i); });
  connect(cmdAddQueue, &QPushButton::clicked, this, [this] { cmdAddQueue_Click(); });
  connect(cmdAddPlaylist, &QPushButton::clicked, this, [this] { cmdAddPlaylist_Click(); });
  connect(cmdAddToRequests, &QPushButton::clicked, this, [this] { cmdAddToRequests_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  // `clicked` answers the user only, not setChecked, so code can set the box without writing the
  // setting.
  connect(chkNoSwitchonAdd, &QCheckBox::clicked, this, [this] { chkNoSwitchonAdd_Click(); });
  connect(chkRemove, &QCheckBox::clicked, this, [this] { chkRemove_Click(); });
  // The player is looked up at each use, not stored, so a main window that comes or goes later is
  // respected. A null result makes the playlist add do nothing.
  playlistPlayer = [] {
    frmMain* main = frmMain::instance();
    return main ? main->playlist() : nullptr;
  };
}

void ctlSearch::AddSelectionToQueueEnd() { nmAddToQueue_Click(1); }

// The stored setting is the negative: "0", also the default, means switch. It is read afresh for
// each add, and any other text keeps the current tab.
bool ctlSearch::switchOnAdd() {
  return m::GetSetting(QStringLiteral("Settings"), QStringLiteral("No Switch Tab on Add"), QStringLiteral("0")) ==
         QStringLiteral("0");
}

// Takes the selection of the current tab: search results (0) and a singer's songs (2) are added
// one by one, requests (3) go through AcceptDnD. On other tabs only the final UpdateList runs.
void ctlSearch::nmAddToQueue_Click(int Index) {
  if (Index != 0 && Index != 1) return;
  // Each step gets its own trap, so a failure is logged and the later steps, such as saving and
  // reloading the queue, still run.
  auto trap = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("mnuAddQueue1 Error: ") + QString::fromUtf8(e.what()));
    }
  };
  const int32_t tab = currentTab();
  // Index 0 gives position 0, the top; Index 1 gives -1, the end.
  const int32_t position = -Index;
  int first = -1, count = 0;
  // A store answer of 0 and more is an entry; -2 (a list file) and -1 add nothing.
  auto added = [&](int32_t at) {
    if (at < 0) return;
    // Counted before finish reloads the view: with 12 rows shown, the first appended entry lands
    // on row 12, and three adds select rows 12 to 14. For adds at the top `first` stays -1, which
    // finish reads as row 0.
    if (first < 0 && Index == 1) first = lstQueue->cells()->rowCount() + count;
    ++count;
  };
  // The order matters: the selection refers to the rows as they stand after LoadQueue. It also
  // runs when nothing was added; the count of 0 then clears the selection.
  auto finish = [&] {
    trap([&] { queSave(0); });
    trap([&] { LoadQueue(); });
    trap([&] { selectBlock(lstQueue, first < 0 ? 0 : first, count); });
  };
  if (tab == 0) {
    trap([&] {
      for (int r : walkOrder(selectedRows(lstSearch), Index == 0)) {
        const std::u16string p = hitPath(r).toStdU16String();
        if (p.empty()) continue;
        added(queAddSong(0, p.c_str(), u"Unknown Singer", nullptr, 0, 0, position, nullptr, nullptr));
      }
    });
    finish();
    if (switchOnAdd()) {
      trap([&] {
        preStop();
        ctlTabStrip1->SetCurTab(1, false, false);
        // Just a single new entry has its singer edit armed, on the row where it landed. After an
        // add at the top, that is row 0.
        if (count == 1) armSingerEdit(first < 0 ? 0 : first, 0, false);
      });
    }
  } else if (tab == 2) {
    trap([&] {
      preStop();
      const int32_t singer = selectedRow(lstSingers);
      // This return leaves only the trapped step; finish and the tab change below still run.
      if (singer < 0) return;
      char16_t name[kZelSingerNameUnits] = {};
      if (sngGetSinger(singer, name, nullptr, 0) < 0) return;
      for (int r : walkOrder(selectedRows(lstSongs), Index == 0)) {
        // songRowNumbers turns a view row into a song number counted from 1, while sngGetSong
        // counts from 0: a row holding 8 reads song 7. Rows beyond the table are skipped.
        if (r >= static_cast<int>(songRowNumbers.size())) continue;
        char16_t p[kZelSongTextUnits] = {};
        int16_t key = 0;
        if (sngGetSong(singer, songRowNumbers[static_cast<size_t>(r)] - 1, p, nullptr, nullptr, &key) < 0) continue;
        const std::u16string path = fromUnits(p, kZelSongTextUnits).toStdU16String();
        // Unlike an add from the search tab, the entry carries the singer's name and the key
        // stored with the song.
        added(queAddSong(0, path.c_str(), name, nullptr, key, 0, position, nullptr, nullptr));
      }
    });
    finish();
    // From the singers tab the switch happens whatever switchOnAdd says.
    trap([&] { ctlTabStrip1->SetCurTab(1, false, false); });
  } else if (tab == 3) {
    trap([&] {
      preStop();
      // Set before AcceptDnD, which takes over the transfer here. The position follows the same 0
      // or -1 rule, and finish is not called on this path.
      m::RequestSourceCount = 1;
      AcceptDnD(kQueueListId, nullptr, 0, position);
      ctlTabStrip1->SetCurTab(1, false, false);
      if (lstQueue->currentIndex().isValid()) lstQueue->scrollTo(lstQueue->currentIndex());
    });
  }
  trap([&] { UpdateList(0); });
}

// Files one request through the main window's intake if there is one, else through the panel's
// own. The caller counts an add only when the result is 1. FirstLast is 0 for the top and 1 for
// the end.
int32_t ctlSearch::AddRequest(const QString& reqName, const QString& reqFilename, int32_t reqKey, int32_t FirstLast) {
  const std::u16string name = reqName.toStdU16String(), file = reqFilename.toStdU16String();
  if (frmMain* main = frmMain::instance())
    if (RequestIntake* intake = main->requestIntake())
      return intake->addRequest(name, u"", file, reqKey, u"", 0, u"", FirstLast);
  // Without the main window (a panel on its own) the panel files it through an intake of its own.
  if (!ownIntake_) {
    // Built on the first need and kept for later requests. The hooks capture this panel, so the
    // intake must not call them after the panel is gone.
    RequestIntake::Hooks hooks;
    hooks.log = [](const std::string& line) { m::LogInfo(QString::fromStdString(line)); };
    hooks.requestRowAdded = [this](int32_t at) { addRequestRow(at); };
    hooks.updateButtons = [this] { UpdateButtons(); };
    // Evaluated when the intake asks, so it reflects the load state at that moment and not at
    // creation.
    hooks.requestListLoaded = [] { return m::ListLoaded[1] == 1; };
    ownIntake_ = std::make_shared<RequestIntake>(m::Options, m::DataFolder.toStdString(), std::move(hooks));
  }
  return ownIntake_->addRequest(name, u"", file, reqKey, u"", 0, u"", FirstLast);
}

// Runs like nmAddToQueue_Click, but AddRequest takes Index itself as 0 or 1, whereas AcceptDnD
// takes the negated form. Mixing the two would change where entries land.
void ctlSearch::nmAddToRequest_Click(int Index) {
  if (Index != 0 && Index != 1) return;
  auto trap = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("nmAddToRequests Error: ") + QString::fromUtf8(e.what()));
    }
  };
  const int32_t tab = currentTab();
  int first = -1, count = 0;
  auto added = [&](int32_t result) {
    if (result != 1) return;
    // Here the view is counted after the new row has gone in, hence the minus 1: 5 rows after the
    // first append make it row 4. The queue add counts before its reload and needs no such step.
    if (first < 0 && Index == 1) first = lstRequests->cells()->rowCount() - 1;
    ++count;
  };
  auto finish = [&] {
    trap([&] {
      // A request at the top shifts the entries under the rows there: their icons follow.
      const int n = lstRequests->cells()->rowCount();
      for (int r = 0; r < n; ++r)
        lstRequests->cells()->setRowIcon(r, typeIcons_[static_cast<size_t>(RequestEntryIcon(r))]);
      selectBlock(lstRequests, first < 0 ? 0 : first, count);
    });
  };
  if (tab == 0) {
    trap([&] {
      for (int r : walkOrder(selectedRows(lstSearch), Index == 0)) {
        const QString p = hitPath(r);
        // nmAddToPlaylist_Click compares against this exact text to leave the singer blank, so
        // both places must keep the same wording.
        if (!p.isEmpty()) added(AddRequest(QStringLiteral("[Added by DJ]"), p, 0, Index));
      }
    });
    finish();
    if (switchOnAdd()) {
      trap([&] {
        preStop();
        ctlTabStrip1->SetCurTab(3, false, false);
        if (count == 1) armSingerEdit(first < 0 ? 0 : first, 1, false);
      });
    }
  } else if (tab == 2) {
    trap([&] {
      preStop();
      const int32_t singer = selectedRow(lstSingers);
      if (singer < 0) return;
      char16_t name[kZelSingerNameUnits] = {};
      if (sngGetSinger(singer, name, nullptr, 0) < 0) return;
      const QString singerName = fromUnits(name, kZelSingerNameUnits);
      for (int r : walkOrder(selectedRows(lstSongs), Index == 0)) {
        if (r >= static_cast<int>(songRowNumbers.size())) continue;
        char16_t p[kZelSongTextUnits] = {};
        int16_t key = 0;
        if (sngGetSong(singer, songRowNumbers[static_cast<size_t>(r)] - 1, p, nullptr, nullptr, &key) < 0) continue;
        added(AddRequest(singerName, fromUnits(p, kZelSongTextUnits), key, Index));
      }
    });
    finish();
    trap([&] { ctlTabStrip1->SetCurTab(3, false, false); });
  } else if (tab == 1) {
    trap([&] {
      preStop();
      // The counterpart of the request-to-queue path: the source count is set first, then
      // AcceptDnD moves the selection to the position 0 or -1.
      m::QueueSourceCount = 1;
      AcceptDnD(kRequestsListId, nullptr, 0, -Index);
      ctlTabStrip1->SetCurTab(3, false, false);
      if (lstRequests->currentIndex().isValid()) lstRequests->scrollTo(lstRequests->currentIndex());
    });
  }
  trap([&] { UpdateList(0); });
}

// Index 0 inserts at the top, 1 at the place AddStart reports, 2 appends. Nothing is touched while
// the playlist player is switched off or absent.
void ctlSearch::nmAddToPlaylist_Click(int Index) {
  if (Index < 0 || Index > 2) return;
  if (m::Options.PlaylistPlayerShown == 0) return;
  PlaylistPlayer* player = playlistPlayer ? playlistPlayer() : nullptr;
  if (!player) return;
  try {
    const int32_t tab = currentTab();
    const int32_t start = player->AddStart();
    if (start == -1) Index = 2;
    // With start 4 and rows 2 and 5 chosen, row 5 goes in at 4, then row 2 at 4 pushes it to 5, so
    // the source order holds. The value -1 appends.
    const int32_t insPos = Index == 0 ? 0 : Index == 1 ? start : -1;
    // Chosen after AddStart: an empty playlist appends, so the rows go from the first.
    const bool fromLast = Index != 2;
    if (tab == 0) {
      for (int r : walkOrder(selectedRows(lstSearch), fromLast)) {
        const QString p = hitPath(r);
        if (!p.isEmpty()) player->AddToPlaylist(p, QString(), 0, insPos);
      }
    } else if (tab == 2) {
      const int32_t singer = selectedRow(lstSingers);
      char16_t name[kZelSingerNameUnits] = {};
      // A condition and not an early return, so AddDone and UpdateList below still run when no
      // singer can be read.
      if (singer >= 0 && sngGetSinger(singer, name, nullptr, 0) >= 0) {
        const QString singerName = fromUnits(name, kZelSingerNameUnits);
        for (int r : walkOrder(selectedRows(lstSongs), fromLast)) {
          if (r >= static_cast<int>(songRowNumbers.size())) continue;
          char16_t p[kZelSongTextUnits] = {};
          int16_t key = 0;
          if (sngGetSong(singer, songRowNumbers[static_cast<size_t>(r)] - 1, p, nullptr, nullptr, &key) < 0) continue;
          player->AddToPlaylist(fromUnits(p, kZelSongTextUnits), singerName, key, insPos);
        }
      }
    } else if (tab == 1 || tab == 3) {
      // The engine numbers the queue as list 0 and the requests as list 1, unlike the tab numbers
      // 1 and 3.
      const int32_t list = tab == 1 ? 0 : 1;
      widgets::EngineListView* view = tab == 1 ? lstQueue : lstRequests;
      const std::vector<int> rows = selectedRows(view);
      // A message-only request is no song: it neither becomes a playlist entry nor goes.
      std::vector<int> used;
      for (int r : rows)
        if (queIsFile(list, r) == 1) used.push_back(r);
      for (int r : walkOrder(used, fromLast)) {
        char16_t p[kZelQueuePathUnits] = {}, s[kZelQueueSingerUnits] = {};
        int16_t key = 0;
        if (queGetSong(list, r, p, nullptr, s, nullptr, nullptr, &key, nullptr, nullptr, nullptr, nullptr) < 0) continue;
        QString singer = fromUnits(s, kZelQueueSingerUnits);
        // The placeholder that nmAddToRequest_Click writes is no singer's name, so the playlist
        // entry gets an empty one.
        if (singer == QStringLiteral("[Added by DJ]")) singer.clear();
        player->AddToPlaylist(fromUnits(p, kZelQueuePathUnits), singer, key, insPos);
      }
      if (chkRemove->isChecked()) {
        // Deleting waits until the songs have been read, because it renumbers the rows. It goes
        // from the bottom: with rows 1 and 4, removing 4 first leaves 1 valid.
        for (auto it = used.rbegin(); it != used.rend(); ++it) queDeleteSong(list, *it);
        if (!used.empty()) rebuildShowListRows(list);
      }
      queSave(list);
      if (tab == 3) UpdateButtons();
    }
    player->AddDone();
    UpdateList(0);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("nmAddToPlaylist Error: ") + QString::fromUtf8(e.what()));
  }
}

// `at` is in panel coordinates. A popupMenuAt callback gets it unchanged and replaces the normal
// popup; otherwise it is mapped to the screen, and exec returns once the menu closes.
void ctlSearch::popUnder(QMenu* menu, QPoint at) {
  if (popupMenuAt) popupMenuAt(menu, at);
  else menu->exec(mapToGlobal(at));
}

void ctlSearch::cmdAddQueue_Click() {
  if (currentTab() == 1) {
    // "Start Now on #1": the selected entry on line 1 at once.
    nmOpenIn_Click(-1);
    return;
  }
  preStop();
  // The button's position is relative to pMainButtons, so that offset is added: a container at (4,
  // 300) with a 24 high button at (10, 2) opens the menu at (14, 326).
  popUnder(nmAddQueue->menu(), QPoint(pMainButtons->x() + cmdAddQueue->x(),
                                      pMainButtons->y() + cmdAddQueue->y() + cmdAddQueue->height()));
}

void ctlSearch::cmdAddPlaylist_Click() {
  if (m::Options.PlaylistPlayerShown == 0) return;
  preStop();
  // The player has a preStop of its own, called as well before the menu opens.
  if (PlaylistPlayer* player = playlistPlayer ? playlistPlayer() : nullptr) player->preStop();
  popUnder(nmAddPlaylist->menu(), QPoint(pMainButtons->x() + cmdAddPlaylist->x(),
                                         pMainButtons->y() + cmdAddPlaylist->y() + cmdAddPlaylist->height()));
}

void ctlSearch::cmdAddToRequests_Click() {
  preStop();
  popUnder(nmAddRequest->menu(), QPoint(cmdAddToRequests->x(), cmdAddToRequests->y() + cmdAddToRequests->height()));
}

void ctlSearch::chkNoSwitchonAdd_Click() {
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("No Switch Tab on Add"),
                 QString::number(chkNoSwitchonAdd->isChecked() ? 1 : 0));
}

// setChecked does not emit `clicked`, so the handler is called directly to save the new state.
void ctlSearch::lblNoSwitchonAdd_Click() {
  chkNoSwitchonAdd->setChecked(!chkNoSwitchonAdd->isChecked());
  chkNoSwitchonAdd_Click();
}

// One box serves two options: on the queue tab it sets RemoveOnUseQueue, on other tabs
// RemoveOnUseOther. Only the queue tab's state changes the request button's caption, as an add
// from there then moves the entry.
void ctlSearch::chkRemove_Click() {
  try {
    const int32_t on = chkRemove->isChecked() ? 1 : 0;
    if (currentTab() == 1) {
      m::Options.RemoveOnUseQueue = on;
      const QString caption = on ? QStringLiteral("Move to Requests") : QStringLiteral("Add to Requests");
      cmdAddToRequests->setText(caption);
      cmdAddToRequests->setAccessibleName(caption);
    } else {
      m::Options.RemoveOnUseOther = on;
    }
    // The engine saves its own structure, so the changed options are converted first.
    const EngineOptions e = engineShare(m::Options);
    zelSaveOptions(&e);
  } catch (...) {
  }
}

}  // namespace zel::app
