#include "engine/index/indexer.h"

#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/atomics.h"
#include "engine/core/datafolderlock.h"
#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/core/uiservices.h"
#include "engine/index/folderpresence.h"
#include "engine/index/folderscanner.h"
#include "engine/index/indexerror.h"
#include "engine/index/indexreport.h"
#include "engine/index/rowtags.h"
#include "engine/index/songfileprobe.h"
#include "engine/index/songrowwriter.h"
#include "engine/index/sqlstatement.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxFolderListBytes = 65535;
constexpr size_t kMaxReindexFolderUnits = 259;
constexpr int kBelowNormalNice = 10;

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The current-folder buffers handed to the program's records; they live as long as the process
// (the program keeps its record for as long).
std::mutex g_bufferM;
std::vector<std::unique_ptr<char16_t[]>> g_folderBuffers;

std::u16string wideFromBytes(const std::vector<uint8_t>& b, size_t maxUnits) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size() && s.size() < maxUnits; i += 2) {
    char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// `outer` holds `inner` as a subfolder.
bool folderContains(const std::u16string& outer, const std::u16string& inner) {
  if (outer.empty() || outer.size() >= inner.size()) return false;
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return outer.back() == u'/' || inner[outer.size()] == u'/';
}

}  // namespace

std::vector<std::u16string> splitFolderList(std::u16string_view text) {
  std::vector<std::u16string> out;
  while (!text.empty()) {
    size_t end = text.find_first_of(u"\n", 0);
    size_t nul = text.find(u'\0');
    if (nul < end) end = nul;
    std::u16string line(text.substr(0, end));
    text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == u'\r' || line.back() == u' ')) line.pop_back();
    if (!line.empty()) out.push_back(std::move(line));
  }
  return out;
}

Indexer& Indexer::global() {
  static Indexer* i = new Indexer;  // never destroyed: its thread may outlive static teardown
  return *i;
}

void Indexer::setActive(int32_t v) {
  IndexStatus* s = status_.load();
  if (!s) return;
  std::lock_guard<std::mutex> lk(m_);
  ast(s->active, v);
  cv_.notify_all();
}

bool Indexer::stopRequested() const {
  IndexStatus* s = status_.load();
  return s && ald(s->stopRequest) != 0;
}

bool Indexer::waitWhile(const std::function<bool()>& keepWaiting, int rounds) {
  std::unique_lock<std::mutex> lk(m_);
  for (int r = 1; r <= rounds; ++r) {
    if (!keepWaiting()) return true;
    cv_.wait_for(lk, std::chrono::milliseconds(r), [&] { return !keepWaiting(); });
  }
  return !keepWaiting();
}

bool Indexer::claimBusy() {
  bool expected = false;
  if (busy_.compare_exchange_strong(expected, true)) return true;
  // A run is going on: ask it to stop and wait for it.
  IndexStatus* s = status_.load();
  bool asked = false;
  for (int r = 1; r <= kNewRunWaitRounds; ++r) {
    if (s) {
      ast(s->stopRequest, 1);
      asked = true;
    }
    {
      std::unique_lock<std::mutex> lk(m_);
      cv_.wait_for(lk, std::chrono::milliseconds(r), [&] { return !busy_.load(); });
    }
    expected = false;
    if (busy_.compare_exchange_strong(expected, true)) {
      // The request was for the run before this one.
      if (asked) {
        int32_t ours = 1;
        std::atomic_ref<int32_t>(s->stopRequest).compare_exchange_strong(ours, 0);
      }
      return true;
    }
  }
  return false;
}

void Indexer::releaseBusy() {
  std::lock_guard<std::mutex> lk(m_);
  busy_.store(false);
  cv_.notify_all();
}

int32_t Indexer::openIndex() {
  SongIndex& idx = SongIndex::global();
  int32_t r = idx.open(engine().dataFolder());
  // A tool is told at once. The program's box waits for the first run, which the program starts
  // once its window has loaded: in the middle of the start-up nobody could answer it.
  if (!uiServices().messageBox)
    if (std::string copy = idx.takeDamagedCopy(); !copy.empty()) IndexReport::showDamagedNotice(copy);
  return r;
}

int32_t Indexer::closeIndex() {
  // Files just saved reach the index before it closes, unless a full run holds it; then the
  // queue's thread ends and is joined, so no re-index outlives the close or races it.
  if (!busy_.load()) waitForQueuedFiles(kQueueDrainBound);
  stopFileQueue();
  if (busy_.load()) {
    if (IndexStatus* s = status_.load()) ast(s->stopRequest, 2);
    waitWhile([&] { return busy_.load(); }, kStopWaitRounds);
  }
  return SongIndex::global().close();
}

int32_t Indexer::deleteIndex(int32_t guard) {
  if (guard != kZelDeleteIndexGuard) return kZelDeleteIndexBadGuard;
  if (!DataFolderLock::global().requireForWriting(engine().dataFolder())) return -1;
  IndexStatus* s = status_.load();
  if (s && ald(s->active) != 0) {
    ast(s->stopRequest, 2);
    if (!waitWhile([&] { return ald(s->active) != 0; }, kResetWaitRounds))
      return postIndexError("Couldn't cleanly close the database [1]...");
  }
  SongIndex& idx = SongIndex::global();
  if (idx.isOpen()) {
    closeIndex();
    if (idx.isOpen()) return postIndexError("Couldn't cleanly close the database [2]...");
  }
  SongIndex::moveToBackups(engine().dataFolder());
  return openIndex();
}

int32_t Indexer::clearIndex() {
  IndexStatus* s = status_.load();
  if (!s) return 0;
  if (!ald(s->currentFolder)) {
    std::lock_guard<std::mutex> lk(g_bufferM);
    g_folderBuffers.push_back(std::make_unique<char16_t[]>(kZelIndexFolderUnits));
    ast(s->currentFolder, g_folderBuffers.back().get());
  }
  ast(s->fileCount, 0);
  ast(s->filesRemaining, 0);
  ast(s->videoCount, 0);
  ast(s->karaokeCount, 0);
  ast(s->mode, 0);
  ast(s->progress, 0);
  ast(s->secondsLeft, 0);
  ast(ald(s->currentFolder)[0], u'\0');
  return 0;
}

int32_t Indexer::loadDB(IndexStatus* status) {
  if (status) status_.store(status);
  else if (!status_.load()) return -1;  // nothing bound yet: refused, the process goes on
  clearIndex();
  SongIndex& idx = SongIndex::global();
  IndexStatus* s = status_.load();
  if (idx.isOpen()) {
    ast(s->fileCount, idx.countAllSongs() - idx.countSongs(0));
    ast(s->karaokeCount, idx.countSongs(4) + idx.countSongs(3));
    ast(s->videoCount, idx.countSongs(5));
  }
  return 0;
}

int32_t Indexer::reIndex() {
  std::lock_guard<std::mutex> lk(threadM_);
  // A thread still at work would make a new one return at once.
  if (threadActive_.load()) return 0;
  if (thread_.joinable()) thread_.join();
  threadActive_.store(true);
  thread_ = std::thread([this] {
    ReindexThread();
    std::lock_guard<std::mutex> lk(m_);
    threadActive_.store(false);
    cv_.notify_all();
  });
  return 0;
}

bool Indexer::joinThread(std::chrono::milliseconds timeout) {
  {
    std::unique_lock<std::mutex> lk(m_);
    if (!cv_.wait_for(lk, timeout, [&] { return !threadActive_.load(); })) return false;
  }
  std::lock_guard<std::mutex> lk(threadM_);
  if (thread_.joinable()) thread_.join();
  return true;
}

void Indexer::ReindexThread() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormalNice);
  if (busy_.load()) return;
  IndexStatus* s = status_.load();
  if (!s) return;
  std::vector<std::u16string> folders;
  try {
    SettingsStore& store = SettingsStore::global();
    // An index made anew in place of a damaged one is filled from every search folder.
    if (std::string copy = SongIndex::global().takeDamagedCopy(); !copy.empty())
      IndexReport::showDamagedNotice(copy);
    if (SongIndex::global().rebuildWanted()) ast(s->mode, 0);
    int32_t mode = ald(s->mode);
    if (mode == 0) {
      auto raw = store.getRaw(u"Files", u"Search Folders", kMaxFolderListBytes);
      if (raw) folders = splitFolderList(wideFromBytes(*raw, kMaxFolderListBytes / 2));
      if (folders.empty()) {
        clearIndex();
        setActive(0);
        return;
      }
    } else if (mode == 1) {
      if (ald(s->fileCount) < 1) {
        setActive(0);
        return;
      }
      int count = 0;
      if (auto c = store.getText(u"Settings", u"Search Reindex Count"); c && !c->empty()) {
        char16_t d = (*c)[0];
        if (d >= u'0' && d <= u'9') count = d - u'0';
      }
      for (int i = 1; i <= count; ++i) {
        std::u16string key = plat::utf8ToUtf16("Search Reindex " + std::to_string(i));
        auto raw = store.getRaw(u"Files", key, (kMaxReindexFolderUnits + 1) * 2);
        if (!raw) continue;
        std::u16string f = wideFromBytes(*raw, kMaxReindexFolderUnits);
        for (auto& one : splitFolderList(f)) folders.push_back(std::move(one));
      }
    }
  } catch (const std::bad_alloc&) {
    postIndexError("Can't Allocate Memory!");
    return;
  }
  run(folders, nullptr);
  ast(s->stopRequest, 0);
}

int32_t Indexer::createDB(std::u16string_view text) {
  // One file when the text names an existing file, or a song file that is gone: a folder whose
  // name has a dot must never be taken for a file, nor a file for a (then empty) folder list.
  std::string path8 = plat::utf16ToUtf8(text);
  if (text.find(u'\n') == std::u16string_view::npos && !text.empty() &&
      (plat::isRegularFile(path8) ||
       (FolderScanner::isMediaName(text) && !plat::isDirectory(path8)))) {
    std::u16string one(text);
    return run({}, &one);
  }
  return run(splitFolderList(text), nullptr);
}

int32_t Indexer::reindexSongFile(std::u16string_view path) {
  if (path.empty()) return 0;
  std::lock_guard<std::mutex> lk(queueM_);
  if (std::find(queued_.begin(), queued_.end(), path) == queued_.end()) queued_.emplace_back(path);
  if (!queueRunning_) {
    if (queueThread_.joinable()) queueThread_.join();  // it has ended: its flag says so
    queueRunning_ = true;
    queueThread_ = std::thread([this] { FileQueueThread(); });
  }
  queueCv_.notify_all();
  return 0;
}

void Indexer::FileQueueThread() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormalNice);
  for (;;) {
    std::u16string path;
    {
      std::lock_guard<std::mutex> lk(queueM_);
      if (queued_.empty() || queueStop_.load()) {
        queueRunning_ = false;
        queueCv_.notify_all();
        return;
      }
      path = std::move(queued_.front());
      queued_.pop_front();
      ++queueWorking_;
    }
    // A run in progress goes on to its end; the file waits for it.
    if (claimBusyPatiently()) {
      if (SongIndex::global().lookup(path)) {
        run({}, &path, true);
      } else {
        releaseBusy();
      }
    }
    std::lock_guard<std::mutex> lk(queueM_);
    --queueWorking_;
    queueCv_.notify_all();
  }
}

void Indexer::stopFileQueue() {
  queueStop_.store(true);
  {
    std::lock_guard<std::mutex> lk(m_);
    cv_.notify_all();  // a file waiting for a run to end gives up
  }
  std::unique_lock<std::mutex> lk(queueM_);
  // Once stopped the thread ends after the file at hand; it takes the lock no more after it
  // said so, so it is joined under the lock, where no new request can start another.
  queueCv_.wait(lk, [&] { return !queueRunning_; });
  queued_.clear();
  if (queueThread_.joinable()) queueThread_.join();
  queueStop_.store(false);
}

bool Indexer::claimBusyPatiently() {
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    if (queueStop_.load()) return false;
    bool expected = false;
    if (busy_.compare_exchange_strong(expected, true)) return true;
    cv_.wait_for(lk, std::chrono::milliseconds(50));
  }
}

bool Indexer::waitForQueuedFiles(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lk(queueM_);
  return queueCv_.wait_for(lk, timeout,
                           [&] { return queued_.empty() && queueWorking_ == 0 && !queueRunning_; });
}

std::optional<SongIndex::Row> Indexer::lookup(std::u16string_view path) {
  IndexStatus* s = status_.load();
  if (path.empty() || !s || ald(s->active) != 0) return std::nullopt;
  return SongIndex::global().lookup(path);
}

int32_t Indexer::stopStage2() {
  IndexStatus* s = status_.load();
  if (!s || ald(s->active) == 0) return 0;
  ast(s->stopRequest, 2);
  waitWhile([&] { return ald(s->active) != 0; }, kStopWaitRounds);
  return 0;
}

void Indexer::setReportFolder(std::string folder) {
  std::lock_guard<std::mutex> lk(reportM_);
  reportFolder_ = std::move(folder);
}

std::string Indexer::reportFolder() {
  std::lock_guard<std::mutex> lk(reportM_);
  return reportFolder_.empty() ? IndexReport::documentsFolder() : reportFolder_;
}

int32_t Indexer::estimateSecondsLeft(int64_t elapsedMs, int64_t doneShare) {
  if (doneShare <= 0) return 0;
  return static_cast<int32_t>((elapsedMs / doneShare) * (10000 - doneShare) / 1000);
}

int32_t Indexer::run(const std::vector<std::u16string>& folders, const std::u16string* oneFile,
                     bool claimed) {
  SongIndex& idx = SongIndex::global();
  IndexStatus* s = status_.load();
  auto refuse = [&](int32_t r) {
    if (claimed) releaseBusy();
    return r;
  };
  if (!idx.isOpen() || !s) return refuse(-1);
  std::optional<SongFileProbe> probe = songFileProbe();
  if (!probe)
    return refuse(postIndexError(
        "The song index cannot be built: no reader of song file types and tags is registered."));
  // The index is written only by the copy that holds the data folder.
  if (!DataFolderLock::global().requireForWriting(engine().dataFolder())) return refuse(-1);
  if (!claimed && !claimBusy()) return -1;
  noticeCount_.store(0);

  SongIndex::Lease lease = idx.lease();
  if (!lease) {
    releaseBusy();
    return -1;
  }
  sqlite3* db = lease.db();
  // Rows not seen by this run are those seen last before it started. A run that starts within
  // the second of the one before it, or after the clock went back, must still start later than
  // every row's last sighting, or the rows it did not see would survive its sweep.
  const int64_t start = std::max(nowSeconds(), queryInt(db, "SELECT MAX(last_seen) FROM songs;") + 1);
  runStart_.store(start);
  int32_t mode;
  if (oneFile) {
    mode = 1;
    ast(s->mode, 1);
  } else {
    mode = ald(s->mode);
    clearIndex();
    ast(s->mode, mode);
    if (mode == 0) execSql(db, "update songs set len = -1 where len = 0");  // try them again
  }
  setActive(1);

  if (mode != 2 || oneFile) {
    SongRowWriter writer(db, *probe, s, start);
    if (!writer.ok()) {
      setActive(0);
      releaseBusy();
      return -1;
    }
    execSql(db, "BEGIN TRANSACTION;");
    bool missingDisk = false;
    int scanned = 0;
    if (oneFile) {
      struct stat st {};
      std::string path8 = plat::utf16ToUtf8(*oneFile);
      if (::stat(path8.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          FolderScanner::isMediaName(*oneFile) && st.st_mtim.tv_sec >= 0)
        writer.insertSongRow(*oneFile, st.st_mtim.tv_sec);
    } else {
      FolderScanner scanner(writer, s);
      for (size_t i = 0; i < folders.size() && !stopRequested(); ++i) {
        const std::u16string& f = folders[i];
        bool covered = false;
        for (size_t k = 0; k < folders.size() && !covered; ++k)
          covered = k != i && (folderContains(folders[k], f) || (k < i && folders[k] == f));
        if (covered) continue;  // the scan of the folder that holds it reaches it
        if (!FolderPresence::present(plat::utf16ToUtf8(f))) {
          missingDisk = true;
          continue;
        }
        if (scanner.ScanFolder(f) == 0 && !stopRequested()) {
          writer.flush();
          idx.deleteStaleRows(&f, start);
          // The sweep of every folder needs one that was really read: a list of folders that are
          // all gone must not empty the index.
          if (plat::isDirectory(plat::utf16ToUtf8(f))) ++scanned;
        }
      }
    }
    writer.flush();  // what was found before a stop is kept
    bool stopped = stopRequested();
    if (stopped) {
      setActive(0);
      postMessage(ZM_INDEX_STATUS, 0, 0);
    }
    execSql(db, "COMMIT;");
    if (!oneFile) {
      if (stopped) {
        loadDB(nullptr);
        releaseBusy();
        return 0;
      }
      // Only a complete run replaces the backup of an index that was reset, and only a complete
      // full run over disks that are all there knows which files are gone everywhere.
      SongIndex::deleteIndexBackups(engine().dataFolder());
      if (mode == 0 && !missingDisk && scanned > 0) idx.deleteStaleRows(nullptr, start);
      if (mode == 0) idx.rebuilt();
    }
  }

  setActive(2);
  notifyProgram(ZM_INDEX_STATUS, 0, 0);
  IndexStage2(oneFile);
  setActive(0);
  ast(s->mode, 0);
  loadDB(nullptr);
  { SongIndex::Lease done = std::move(lease); }
  // A stop asked of a file's own re-index is not left for the next run to find.
  if (oneFile && claimed) ast(s->stopRequest, 0);
  releaseBusy();
  postMessage(ZM_INDEX_STATUS, 0, 0);
  // Shown last, once nothing waits for this run any more.
  if (int32_t n = noticeCount_.exchange(0); n > 0) IndexReport::showNotice(n);
  return 0;
}

int32_t Indexer::IndexStage2(const std::u16string* oneFile) {
  SongIndex& idx = SongIndex::global();
  SongIndex::Lease lease = idx.lease();
  if (!lease) return -1;
  IndexStatus* s = status_.load();
  if (!s) return -2;
  std::optional<SongFileProbe> probe = songFileProbe();
  if (!probe) return -1;
  sqlite3* db = lease.db();
  ast(s->progress, 0);
  ast(s->secondsLeft, 0);
  int32_t songs = idx.countAllSongs();
  ast(s->fileCount, songs);

  constexpr const char* kColumns =
      "SELECT id, raw_path, raw_file, artist, title, track, ftype, kw_file, kw_path FROM songs ";
  SqlStatement select;
  std::optional<std::pair<std::u16string_view, std::u16string_view>> one;
  int64_t total;
  if (oneFile) {
    // A file's own re-index reads that file only, however many rows wait.
    one = splitSongPath(*oneFile);
    if (!one) return -1;
    select = SqlStatement(db, std::string(kColumns) +
                                  "WHERE len = -1 AND raw_path = ? AND raw_file = ?;");
    select.bindText(1, one->first);
    select.bindText(2, one->second);
    total = select.stepRow() ? 1 : 0;
    select.reset();
  } else {
    // Rows in batches by id: the transaction can be committed between them with no statement
    // open.
    select = SqlStatement(db, std::string(kColumns) +
                                  "WHERE len = -1 AND id > ? ORDER BY id LIMIT " +
                                  std::to_string(kCommitEvery) + ";");
    total = idx.pendingCount();
  }
  ast(s->filesRemaining, total > 0 ? total : 0);
  if (total <= 0 || !select.ok()) return -1;
  SqlStatement update(db,
                      "UPDATE songs SET len = ?, kw_xtra = ?, ftype = ?, artist = ?, title = ? , "
                      "track = ? WHERE id = ?;");
  if (!update.ok()) return -1;

  const auto startTick = std::chrono::steady_clock::now();
  execSql(db, "BEGIN TRANSACTION;");
  int64_t done = 0, lastShare = -1, lastId = 0, sinceCommit = 0;
  bool more = true;
  while (more && !stopRequested()) {
    std::vector<IndexRow> batch;
    if (oneFile) {
      select.bindText(1, one->first);
      select.bindText(2, one->second);
      more = false;
    } else {
      select.bind(1, lastId);
    }
    while (select.stepRow()) {
      IndexRow r;
      r.id = select.columnInt(0);
      std::u16string folder = select.columnText16(1);
      r.path = folder + u"/" + select.columnText16(2);
      r.artist = select.columnText16(3);
      r.title = select.columnText16(4);
      r.track = static_cast<int32_t>(select.columnInt(5));
      r.fileType = static_cast<int32_t>(select.columnInt(6));
      r.kwFile = select.columnText16(7);
      r.kwPath = select.columnText16(8);
      batch.push_back(std::move(r));
    }
    select.reset();
    if (batch.empty()) break;
    for (IndexRow& r : batch) {
      if (stopRequested()) break;
      readRowTags(r, *probe);
      update.bind(1, r.length);
      update.bindText(2, std::u16string_view(r.kwXtra));
      update.bind(3, r.fileType);
      update.bindText(4, std::u16string_view(r.artist));
      update.bindText(5, std::u16string_view(r.title));
      update.bind(6, r.track);
      update.bind(7, r.id);
      update.step();
      update.reset();
      lastId = r.id;
      ++done;
      int32_t pending = afetchAdd(s->filesRemaining, -1) - 1;
      if (++sinceCommit == kCommitEvery) {
        execSql(db, "COMMIT; BEGIN TRANSACTION;");
        sinceCommit = 0;
      }
      int64_t share = done * 10000 / total;
      if (share >= 46 && share <= 9999 && share != lastShare) {
        int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - startTick)
                         .count();
        ast(s->secondsLeft, estimateSecondsLeft(ms, share));
        lastShare = share;
      }
      ast(s->progress, songs > 0 ? static_cast<int32_t>(int64_t(songs - pending) * 10000 / songs)
                                 : 0);
    }
  }
  execSql(db, "COMMIT;");
  select.finalize();
  update.finalize();

  if (oneFile || stopRequested() || idx.pendingCount() > 0) return 0;
  int32_t invalid = idx.countSongs(0);
  if (invalid <= 0) return 0;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  if (!IndexReport::write(db, reportFolder(), invalid, local)) return -1;
  noticeCount_.store(invalid);
  return 0;
}

void Indexer::resetForTesting() {
  IndexStatus* s = status_.load();
  if (s) ast(s->stopRequest, 2);
  stopFileQueue();
  joinThread(std::chrono::seconds(30));
  if (s) ast(s->stopRequest, 0);
  SongIndex::global().close();
  status_.store(nullptr);
  busy_.store(false);
  noticeCount_.store(0);
  setReportFolder("");
}

}  // namespace zel
