// Dragging from the panel's lists: the search hits, a saved singer's songs, the karaoke queue and
// the request list. Each start records where the drag comes from (the shell's drag state, the
// current singer, the source list's contiguity mark and which targets refuse it) and runs the
// engine's drag of the rows' files, which returns when the drag is over.
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Stands for a guest message in a request drag. It is an item of its own, after the paths, so
// that no receiver reads it as part of a path and the first item stays a file when there is one.
constexpr char16_t kMessageMarker[] = u"[MSG]";

const char* const kTagProperty = "Tag";

QString trimmedUnits(const char16_t* s, size_t units) {
  // The view ends at the first NUL.
  return m::TrimBlanks(QString::fromStdU16String(std::u16string(plat::u16view(s, units))));
}

void append(std::u16string& list, const QString& item) {
  list += item.toStdU16String();
  list.push_back(u'\0');
}

bool rowSelected(const widgets::EngineListView* list, int row) {
  return list->selectionModel()->isRowSelected(row, list->rootIndex());
}

// Whether a request entry is a file: a path rather than a guest's message.
bool isRequestFile(const QString& path) { return path.startsWith(u'/'); }

}  // namespace

void ctlSearch::connectDnD() {
  startDrag = [](const char16_t* paths) { return ::zelStartDrag(paths); };
  connect(lstSearch, &widgets::EngineListView::dragStartRequested, this, [this] { lstSearch_OLEStartDrag(); });
  connect(lstSongs, &widgets::EngineListView::dragStartRequested, this, [this] { lstSongs_OLEStartDrag(); });
  connect(lstQueue, &widgets::EngineListView::dragStartRequested, this, [this] { lstQueue_OLEStartDrag(); });
  connect(lstRequests, &widgets::EngineListView::dragStartRequested, this, [this] { lstRequests_OLEStartDrag(); });
  connect(cmdUp, &QPushButton::clicked, this, [this] { cmdMove_Click(1); });
  connect(cmdDown, &QPushButton::clicked, this, [this] { cmdMove_Click(0); });
  for (widgets::EngineListView* l : {lstSearch, lstSongs, lstQueue, lstRequests}) l->setDragEnabled(true);
}

void ctlSearch::lstSearch_OLEStartDrag() {
  auto step = [](const std::function<void()>& f) { m::GuardedStep(QStringLiteral("lstSearch.OLEStartDrag: "), f); };
  step([] { m::ClearCurrentSinger(); });
  std::u16string list;
  int32_t count = 0;
  const int rows = lstSearch->cells()->rowCount();
  for (int r = 0; r < rows; ++r) {
    if (!rowSelected(lstSearch, r)) continue;
    step([&] {
      char16_t path[kPathUnits + 1] = {};
      if (zelGetResultByIndex(r, path, nullptr, nullptr) < 0) return;
      const QString p = trimmedUnits(path, kPathUnits);
      if (!m::FileExists(p)) return;
      append(list, p);
      ++count;
    });
  }
  if (count == 0) return;
  list.push_back(u'\0');
  step([&] { startDrag(list.c_str()); });
}

void ctlSearch::lstSongs_OLEStartDrag() {
  const int32_t singerRow = selectedRow(lstSingers);
  const QModelIndex focused = lstSongs->currentIndex();
  if (singerRow < 0 || !focused.isValid() || static_cast<size_t>(focused.row()) >= songRowNumbers.size()) return;
  const int32_t songNumber = songRowNumbers[static_cast<size_t>(focused.row())];
  m::SongSourceSinger = singerRow + 1;
  m::SongSourceSong = songNumber;
  m::LoadSingerFromStore(singerRow, songNumber - 1);
  std::vector<QString> paths;
  const int rows = std::min<int>(lstSongs->cells()->rowCount(), static_cast<int>(songRowNumbers.size()));
  for (int r = 0; r < rows; ++r) {
    if (!rowSelected(lstSongs, r)) continue;
    char16_t path[kZelSongTextUnits] = {};
    if (sngGetSong(singerRow, songRowNumbers[static_cast<size_t>(r)] - 1, path, nullptr, nullptr, nullptr) < 0)
      continue;
    const QString p = trimmedUnits(path, kZelSongTextUnits);
    if (m::FileExists(p)) paths.push_back(p);
  }
  if (paths.empty()) {
    m::ResetDragState();
    m::ClearCurrentSinger();
    return;
  }
  std::u16string list;
  for (const QString& p : paths) append(list, p);
  list.push_back(u'\0');
  startDrag(list.c_str());
}

void ctlSearch::lstQueue_OLEStartDrag() {
  try {
    const int rows = lstQueue->cells()->rowCount();
    if (rows == 0 || !lstQueue->currentIndex().isValid()) return;
    bool contiguous = true, gap = false;
    int32_t selected = 0;
    std::vector<m::DragEntryRecord> carried;
    for (int r = 0; r < rows; ++r) {
      if (!rowSelected(lstQueue, r)) {
        if (selected > 0) gap = true;
        continue;
      }
      char16_t path[kZelQueuePathUnits] = {};
      queGetSong(0, r, path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      const QString p = trimmedUnits(path, kZelQueuePathUnits);
      if (m::FileExists(p)) carried.push_back({0, r, p});
      ++selected;
      if (gap) contiguous = false;
    }
    lstQueue->setProperty(kTagProperty, contiguous ? QStringLiteral("cont") : QString());
    if (!contiguous) zelInitListDnD(lstQueue->handle(), 3, 1);
    // Only the entries the drag carries count: the removal after a drop on a deck reads them.
    const int32_t count = static_cast<int32_t>(carried.size());
    if (count == 1)
      m::LoadSingerFromQueue(0, carried.front().index);
    else
      m::ClearCurrentSinger();
    m::QueueSourceCount = count;
    m::DragEntries = carried;
    // A deck the drag is dropped on opens the first path: that entry goes on Remove on Use.
    if (count > 0) noteUsedEntry(0, carried.front().index, carried.front().path);
    if (count == 0) {
      m::ResetDragState();
      m::ClearCurrentSinger();
      ReRegLists();
      return;
    }
    std::u16string list;
    for (const m::DragEntryRecord& e : carried) append(list, e.path);
    list.push_back(u'\0');
    startDrag(list.c_str());
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("lstQueue_OLEStartDrag: ") + QString::fromUtf8(e.what()));
  }
}

void ctlSearch::lstRequests_OLEStartDrag() {
  try {
    const int rows = lstRequests->cells()->rowCount();
    if (rows == 0 || !lstRequests->currentIndex().isValid()) return;
    bool contiguous = true, gap = false;
    int32_t selected = 0, messages = 0;
    std::vector<m::DragEntryRecord> carried;
    for (int r = 0; r < rows; ++r) {
      if (!rowSelected(lstRequests, r)) {
        if (selected > 0) gap = true;
        continue;
      }
      char16_t path[kZelQueuePathUnits] = {};
      queGetSong(1, r, path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      const QString p = trimmedUnits(path, kZelQueuePathUnits);
      if (!isRequestFile(p))
        ++messages;
      else if (m::FileExists(p))
        carried.push_back({1, r, p});
      ++selected;
      if (gap) contiguous = false;
    }
    lstRequests->setProperty(kTagProperty, contiguous ? QStringLiteral("cont") : QString());
    if (!contiguous) zelInitListDnD(lstRequests->handle(), 5, 1);
    const int32_t files = static_cast<int32_t>(carried.size());
    if (files == 1)
      m::LoadSingerFromQueue(1, carried.front().index);
    else
      m::ClearCurrentSinger();
    if (files == 0 && messages == 0) {
      m::ResetDragState();
      m::ClearCurrentSinger();
      ReRegLists();
      return;
    }
    if (files == 0) {
      // Messages alone can only be moved within the request list.
      m::MessageDragFlag = 1;
      if (auto* host = dynamic_cast<MainWindowHost*>(m::MainForm)) host->InitDND(1);
      zelInitListDnD(lstSongs->handle(), 1, 1);
      zelInitListDnD(lstSingers->handle(), 2, 1);
      zelInitListDnD(lstQueue->handle(), 3, 1);
      m::RequestSourceCount = -1;
    } else {
      m::RequestSourceCount = files;
    }
    m::DragEntries = carried;
    if (files > 0) noteUsedEntry(1, carried.front().index, carried.front().path);
    std::u16string list;
    for (const m::DragEntryRecord& e : carried) append(list, e.path);
    for (int32_t i = 0; i < messages; ++i) append(list, QString::fromUtf16(kMessageMarker));
    list.push_back(u'\0');
    startDrag(list.c_str());
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("lstRequests_OLEStartDrag: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace zel::app
