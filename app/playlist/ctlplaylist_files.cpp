// The playlist's file commands: adding chosen files or a folder tree at the end, opening a
// playlist file (replacing the list or appending to it) and saving the list as one.
#include <sys/stat.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/playlist/playlistfilecalls.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;
namespace fs = std::filesystem;

namespace {

PlaylistFileCalls*& currentFileCalls() {
  static PlaylistFileCalls* c = nullptr;
  return c;
}

std::u16string wide(const QString& s) { return s.toStdU16String(); }

struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kPlaylistFilter = QStringLiteral("Playlist Files|*.m3u;*.m3u8;*.zel|All Files (*.*)|*.*");

bool endsNoCase(const QString& name, const char* ending) {
  return name.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

// A folder's identity: a link or a second name of one already entered leads to the same pair.
using FolderId = std::pair<dev_t, ino_t>;

// The rows a batch appended, from `first` (1-based) to the end, held as one selected range: a
// selection of one range per row makes every further row cost as much as all before it.
void selectAppended(widgets::EngineListView* list, int32_t first) {
  QItemSelectionModel* sel = list->selectionModel();
  const int32_t last = list->cells()->rowCount();
  if (!sel || first < 1 || first > last) return;
  sel->select(QItemSelection(list->cells()->index(first - 1, 0), list->cells()->index(last - 1, 0)),
              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool nameOrderLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      qsizetype ie = i, je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      // The values: leading zeros aside, the longer run is the larger; then digit by digit.
      qsizetype ia = i, jb = j;
      while (ia + 1 < ie && a[ia] == u'0') ++ia;
      while (jb + 1 < je && b[jb] == u'0') ++jb;
      if (ie - ia != je - jb) return ie - ia < je - jb;
      for (; ia < ie; ++ia, ++jb)
        if (a[ia] != b[jb]) return a[ia] < b[jb];
      i = ie;
      j = je;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  const qsizetype restA = a.size() - i, restB = b.size() - j;
  if (restA != restB) return restA < restB;
  return a < b;
}

// --- the program's file calls ---

QString PlaylistFileCalls::OpenFileDialog(QWidget* owner, const QString& filter, const QString& title,
                                          const QString& initialFolder, bool multiSelect, bool chooseFolder) {
  return m::OpenFileDialog(owner, filter, title, 0, initialFolder, multiSelect, chooseFolder);
}
QString PlaylistFileCalls::SaveFileDialog(QWidget* owner, const QString& filter, const QString& title,
                                          const QString& initialName, const QString& defaultExt) {
  return m::SaveFileDialog(owner, filter, title, 0, initialName, defaultExt);
}
int32_t PlaylistFileCalls::GetFileKind(const QString& path) { return m::GetFileKind(path); }
int32_t PlaylistFileCalls::zelCheckZip(const QString& path) { return ::zelCheckZip(wide(path).c_str()); }
int32_t PlaylistFileCalls::queLoadM3U(const QString& path, int32_t position) {
  return ::queLoadM3U(wide(path).c_str(), position);
}
int32_t PlaylistFileCalls::queCountM3U(const QString& path) { return ::queCountM3U(wide(path).c_str()); }
int32_t PlaylistFileCalls::queSaveToM3U(int32_t list, const QString& path) {
  return ::queSaveToM3U(list, wide(path).c_str());
}
QString PlaylistFileCalls::GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
  return m::GetSetting(section, key, defaultValue);
}
int32_t PlaylistFileCalls::SaveSetting(const QString& section, const QString& key, const QString& value) {
  return m::SaveSetting(section, key, value);
}
int32_t PlaylistFileCalls::message(const QString& text, const QString& title, int32_t warning, const QString& heading,
                                   int32_t question, const QString& footer, int32_t buttons) {
  return ::zelMessage(playlistCalls().messageWindow(), text.toUtf8().constData(), title.toUtf8().constData(), warning,
                      heading.toUtf8().constData(), "", question, footer.toUtf8().constData(), buttons);
}

PlaylistFileCalls& playlistFileCalls() {
  static PlaylistFileCalls program;
  return currentFileCalls() ? *currentFileCalls() : program;
}
void setPlaylistFileCalls(PlaylistFileCalls* calls) { currentFileCalls() = calls; }

// --- adding ---

void ctlPlaylist::mnuAddFiles_Click() {
  PlaylistFileCalls& f = playlistFileCalls();
  const QString answer = f.OpenFileDialog(
      this,
      QStringLiteral("Music & Karaoke|") + m::AudioPatterns + m::KaraokePatterns + QStringLiteral("|Videos|") +
          m::VideoPatterns + QStringLiteral("|Playlists|*.pls;*.m3u;*.zel|All Files|*.*"),
      QStringLiteral("Open File(s)"), {}, true, false);
  if (answer.isEmpty()) return;
  WaitCursor wait;
  if (!listHasRows()) UpdateLabel(QStringLiteral("Loading..."));
  const int32_t firstNew = rowCount() + 1;
  lstPlaylist->selectionModel()->clearSelection();
  for (const QString& path : answer.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
    try {
      AddToPlaylist(path, {}, 0, -1);
      selectAppended(lstPlaylist, firstNew);
    } catch (const std::exception& e) {
      log(QStringLiteral("Error 0 (%1) in procedure mnuAddFiles_Click of User Control ctlPlaylist")
              .arg(QString::fromUtf8(e.what())));
    }
  }
  // The additions save nothing themselves: the whole batch is written once, here.
  addSavePending = false;
  playlistCalls().queSave(2);
  scrollToRow(firstNew);
}

void ctlPlaylist::mnuAddFolder_Click() {
  PlaylistFileCalls& f = playlistFileCalls();
  const QString last = f.GetSetting(QStringLiteral("Files"), QStringLiteral("Playlist Last Folder"), {});
  const QString folder = f.OpenFileDialog(this, {}, QStringLiteral("Add Folder to Playlist"), last, false, true);
  if (folder.isEmpty()) return;
  auto step = [this](auto&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      log(QStringLiteral("Error 0 (%1) in procedure mnuAddFolder_Click of User Control ctlPlaylist")
              .arg(QString::fromUtf8(e.what())));
    }
  };
  WaitCursor wait;
  const int32_t firstNew = rowCount() + 1;
  step([&] { lstPlaylist->selectionModel()->clearSelection(); });
  int32_t n = 0;
  step([&] { n = AddFolderToPlaylist(folder); });
  if (n > 0) {
    step([&] { scrollToRow(firstNew); });
    step([&] {
      addSavePending = false;
      playlistCalls().queSave(2);
    });
  }
  f.SaveSetting(QStringLiteral("Files"), QStringLiteral("Playlist Last Folder"), folder);
}

int32_t ctlPlaylist::AddFolderToPlaylist(const QString& folder) {
  std::set<FolderId> entered;
  const int32_t firstNew = rowCount() + 1;
  // Depth first, each folder in name order; a folder whose device and inode were entered already
  // (a link back up, a second link to the same music) is not entered again.
  std::function<int32_t(const QString&)> scan = [&](const QString& dirIn) -> int32_t {
    const QString dir = dirIn.endsWith(u'/') ? dirIn : dirIn + u'/';
    const std::string native = dir.toStdString();
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !entered.insert({st.st_dev, st.st_ino}).second) return 0;
    std::error_code ec;
    fs::directory_iterator it(fs::path(native), fs::directory_options::skip_permission_denied, ec);
    if (ec) return 0;
    // The folder's entries by name, folders among the files, whatever order the file system
    // keeps them in.
    std::vector<std::pair<QString, bool>> names;  // name, is a folder
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code tec;
      names.emplace_back(QString::fromStdString(it->path().filename().string()), it->is_directory(tec));
    }
    std::sort(names.begin(), names.end(), [](const auto& x, const auto& y) { return nameOrderLess(x.first, y.first); });
    int32_t count = 0;
    for (const auto& [name, isFolder] : names) {
      try {
        const QString path = dir + name;
        if (isFolder) {
          if (!name.startsWith(u'.')) count += scan(path);
          continue;
        }
        // A ".cdg" comes in with its MP3; a ".zip" only when it holds an MP3 and CD+G pair.
        if (endsNoCase(name, ".cdg")) continue;
        // A ".zip" that holds its pair is an archive song already; any other file by its kind.
        if (endsNoCase(name, ".zip")) {
          if (playlistFileCalls().zelCheckZip(path) != 0) continue;
        } else {
          const int32_t kind = playlistFileCalls().GetFileKind(path);
          if (kind < 1 || kind > 4) continue;
        }
        AddToPlaylist(path, {}, 0, -1);
        selectAppended(lstPlaylist, firstNew);
        ++count;
      } catch (const std::exception& e) {
        log(QStringLiteral("Error 0 (%1) in procedure AddFolderToPlaylist of User Control ctlPlaylist")
                .arg(QString::fromUtf8(e.what())));
      }
    }
    return count;
  };
  return scan(folder);
}

// --- playlist files ---

void ctlPlaylist::mnuOpenList_Click() {
  PlaylistFileCalls& f = playlistFileCalls();
  PlaylistCalls& c = playlistCalls();
  const QString path = f.OpenFileDialog(this, kPlaylistFilter, QStringLiteral("Open Playlist File"), {}, false, false);
  if (path.isEmpty()) return;
  const int32_t kind = f.GetFileKind(path);
  if (kind == 256) {
    f.message(QStringLiteral("Sorry, but the PLS playlist format is long deprecated, and is no longer supporting in "
                             "Quintaro Studio.\r\n\r\nPlease use .m3u or .m3u8 file types in the future."),
              QStringLiteral("Unsupported Format"), 1, QStringLiteral("Unsupported Playlist"), 0, {}, 0);
    return;
  }
  if (kind != 512) return;
  auto loadError = [&] {
    f.message(QStringLiteral("There was an error loading the selected playlist."), QStringLiteral("Playlist Load Error"),
              1, QStringLiteral("Playlist Error"), 0, {}, 0);
  };
  bool replace = false;
  if (listHasRows()) {
    const int32_t a = f.message(
        QStringLiteral("Do you want to REPLACE the current list?\r\n\r\nClick \"YES\" to stop any playback and load the "
                       "new list\r\nClick \"NO\" to ADD the list to the end of the existing list, without affecting "
                       "playback."),
        QStringLiteral("Load Playlist into Current List"), 0, QStringLiteral("Add or Replace?"), 1,
        QStringLiteral("Click \"Cancel\" to do nothing"), 1);
    if (a != 1 && a != 0) return;
    replace = a == 1;
  }
  WaitCursor wait;
  if (replace) {
    // The list goes only once the file is known to give entries: a file that cannot be read or
    // holds none leaves the playlist as it was.
    if (f.queCountM3U(path) < 1) return loadError();
    try {
      c.zelClose(&slot(0));
      c.zelClose(&slot(1));
    } catch (const std::exception&) {
    }
    lstPlaylist->cells()->clear();
    c.queDeleteAll(2);
    c.zelSetPlayingIndex(-1);  // the old current entry is gone with its list
    FileName_.clear();
    singerName.clear();
  } else {
    lstPlaylist->selectionModel()->clearSelection();
  }
  const bool wasEmpty = !listHasRows();
  if (wasEmpty) UpdateLabel(QStringLiteral("Loading..."));
  const int32_t before = rowCount();
  f.queLoadM3U(path, -1);
  // The store's count, not the call's result: entries it added but could not save are rows too.
  const int32_t added = c.queGetCount(2) - before;
  if (added < 1) {
    if (wasEmpty) UpdateLabel({});
    return loadError();
  }
  QItemSelectionModel* sel = lstPlaylist->selectionModel();
  sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  for (int32_t i = 0; i < added; ++i) {
    lstPlaylist->cells()->addRow({QStringLiteral("PD") + m::ItemPadding, QStringLiteral("PT")});
    UpdateOneIcon(before + i + 1, 1);
  }
  if (!wasEmpty) {
    const QModelIndex first = lstPlaylist->cells()->index(before, 0);
    const QModelIndex last = lstPlaylist->cells()->index(before + added - 1, 0);
    sel->select(QItemSelection(first, last), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  }
  if (listHasRows() && !sel->currentIndex().isValid()) selectRow(1);
  if (wasEmpty) SetCI(c.queGetPlayable(2, -1, 0, 0));
  lstPlaylist->viewport()->update();
}

void ctlPlaylist::mnuSaveList_Click() {
  PlaylistFileCalls& f = playlistFileCalls();
  QString path = f.SaveFileDialog(this, kPlaylistFilter, QStringLiteral("Save to Playlist File"), {},
                                  QStringLiteral(".m3u8"));
  if (path.isEmpty()) return;
  // Only the file's own name decides: a dot in a folder name is no extension.
  if (!m::FileNameOfPath(path).contains(u'.')) path += QStringLiteral(".m3u8");
  if (f.queSaveToM3U(2, path) < 0)
    f.message(QStringLiteral("An unknown error has occurred writing the Playlist File. Please make sure you have write "
                             "permissions in the folder you selected."),
              QStringLiteral("Error Writing Playlist"), 1, QStringLiteral("Write Error"), 0, {}, 0);
}

}  // namespace zel::app
