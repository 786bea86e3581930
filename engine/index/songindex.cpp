#include "engine/index/songindex.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "engine/core/datafolderlock.h"
#include "engine/index/earlymatchbonus.h"
#include "engine/index/sqlstatement.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

const char* const SongIndex::kSchema =
    "CREATE TABLE songs (   id INTEGER PRIMARY KEY AUTOINCREMENT,   discid TEXT COLLATE NOCASE,"
    "   artist TEXT COLLATE NOCASE,   title TEXT COLLATE NOCASE,   track INTEGER,"
    "   kw_file TEXT COLLATE NOCASE,   kw_path TEXT COLLATE NOCASE,   kw_xtra TEXT COLLATE NOCASE,"
    "   raw_path TEXT COLLATE BINARY,   raw_file TEXT COLLATE BINARY,   ftype INTEGER,"
    "   len INTEGER,   mtime INTEGER,   last_seen INTEGER,   UNIQUE(raw_path, raw_file) );"
    "CREATE INDEX idx_artist ON songs(artist);"
    "CREATE INDEX idx_raw_file ON songs(raw_file);"
    "CREATE VIRTUAL TABLE songs_search USING fts5(   kw_file,   kw_path,   kw_xtra,"
    "   content='songs',   content_rowid='id',"
    "   tokenize = \"unicode61 tokenchars '/' remove_diacritics 2\" );"
    "CREATE TRIGGER songs_ai AFTER INSERT ON songs BEGIN"
    "   INSERT INTO songs_search(rowid, kw_file, kw_path, kw_xtra)"
    "   VALUES (new.id, new.kw_file, new.kw_path, new.kw_xtra); END;"
    "CREATE TRIGGER songs_au AFTER UPDATE ON songs FOR EACH ROW WHEN"
    " (old.kw_xtra IS NOT new.kw_xtra) BEGIN"
    "   INSERT INTO songs_search(songs_search, rowid, kw_file, kw_path, kw_xtra)"
    "   VALUES('delete', old.id, old.kw_file, old.kw_path, old.kw_xtra);"
    "   INSERT INTO songs_search(rowid, kw_file, kw_path, kw_xtra)"
    "   VALUES (new.id, new.kw_file, new.kw_path, new.kw_xtra); END;"
    "CREATE TRIGGER songs_ad AFTER DELETE ON songs BEGIN"
    "   INSERT INTO songs_search(songs_search, rowid, kw_file, kw_path, kw_xtra)"
    "   VALUES('delete', old.id, old.kw_file, old.kw_path, old.kw_xtra); END;";

namespace {

constexpr int kBusyTimeoutMs = 5000;
// A connection belongs to one thread and is used under a lease, closed only when no lease is
// held: it needs no mutex of its own.
constexpr int kThreadMode = SQLITE_OPEN_NOMUTEX;
constexpr const char* kIndexFiles[] = {"songlist.db", "songlist.db-wal", "songlist.db-shm"};
// The mark of an index made in place of a damaged one, until a full run has filled it.
constexpr int64_t kRebuildVersion = 1;
constexpr const char* kRebuildMark = "PRAGMA user_version = 1;";

// Nesting depth of the calling thread's leases: only the outermost takes the shared lock.
thread_local int t_leaseDepth = 0;

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

struct SongIndex::ThreadConnection {
  sqlite3* db = nullptr;
  uint64_t generation = 0;
  bool registered = false;
  ~ThreadConnection() { SongIndex::global().forget(this); }
};

SongIndex& SongIndex::global() {
  static SongIndex* s = new SongIndex;  // never destroyed: thread exits still reach it
  return *s;
}

SongIndex::ThreadConnection& SongIndex::threadConnection() {
  thread_local ThreadConnection c;
  return c;
}

void SongIndex::forget(ThreadConnection* c) {
  std::lock_guard<std::mutex> lk(regM_);
  if (c->db) sqlite3_close_v2(c->db);
  c->db = nullptr;
  if (c->registered) std::erase(conns_, c);
  c->registered = false;
}

bool SongIndex::configure(sqlite3* db) {
  registerEarlyMatchBonus(db);  // without it only the ranked search fails
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  execSql(db, "PRAGMA cache_size = -20000;");
  execSql(db, "PRAGMA journal_mode=WAL;");
  execSql(db, "PRAGMA synchronous=NORMAL;");
  return true;
}

namespace {

// True when the library finds the file's pages damaged: not a database at all (overwritten), or
// a structure its quick check faults (cut short, pages overwritten). A busy or locked file is
// no damage.
bool damagedDatabase(sqlite3* db) {
  auto damageCode = [](int rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
  };
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1);", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    return damageCode(rc);
  }
  rc = sqlite3_step(st);
  bool damaged = false;
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    damaged = !t || std::strcmp(reinterpret_cast<const char*>(t), "ok") != 0;
  } else {
    damaged = damageCode(rc);
  }
  sqlite3_finalize(st);
  return damaged;
}

}  // namespace

SongIndex::OpenResult SongIndex::openFile(const std::string& dataFolder, sqlite3** out) {
  std::string path = plat::joinPath(dataFolder, "songlist.db");
  bool existed = plat::fileExists(path);
  auto discardNew = [&] {
    if (existed) return;
    for (const char* f : kIndexFiles) plat::removeFile(plat::joinPath(dataFolder, f));
  };
  if (!existed) {
    // Only its owner may read it; the library gives its log files the database's own mode.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kThreadMode,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    discardNew();
    return OpenResult::Failed;
  }
  configure(db);
  if (existed && damagedDatabase(db)) {
    sqlite3_close_v2(db);
    return OpenResult::Damaged;
  }
  // An existing file is never re-schemed; one without any table (left by a failed creation)
  // gets the schema.
  int64_t objects = queryInt(db, "SELECT COUNT(*) FROM sqlite_master;");
  bool ok = objects >= 0;
  if (ok && objects == 0) {
    // Another copy may be making the schema this very moment: it is made whole inside one write
    // transaction, and only by whoever finds the file still empty once it holds the write lock.
    ok = execSql(db, "BEGIN IMMEDIATE;");
    if (ok) {
      objects = queryInt(db, "SELECT COUNT(*) FROM sqlite_master;");
      ok = objects >= 0 && (objects > 0 || execSql(db, kSchema));
      ok = execSql(db, ok ? "COMMIT;" : "ROLLBACK;") && ok;
    }
  }
  if (!ok) {
    sqlite3_close_v2(db);
    discardNew();
    return OpenResult::Failed;
  }
  *out = db;
  return OpenResult::Opened;
}

bool SongIndex::setAsideDamaged(const std::string& dataFolder) {
  // The newest damaged copy wins: the index holds nothing that the search folders cannot give
  // again, and copies of earlier damage would only pile up.
  for (const char* f : kIndexFiles) {
    std::string file = plat::joinPath(dataFolder, f);
    if (!plat::fileExists(file)) continue;
    if (std::string_view(f).ends_with("-shm")) {
      plat::removeFile(file);  // only the log's index, made again from the log
      continue;
    }
    if (::rename(file.c_str(), (file + kDamagedSuffix).c_str()) != 0) return false;
  }
  syncFolder(dataFolder);
  return true;
}

int32_t SongIndex::open(const std::string& dataFolder) {
  if (t_leaseDepth > 0 || dataFolder.empty()) return -1;
  std::unique_lock<std::shared_timed_mutex> lk(use_);
  if (open_) return -1;
  sqlite3* db = nullptr;
  OpenResult r = openFile(dataFolder, &db);
  if (r == OpenResult::Damaged) {
    // Only the copy that writes the data folder may put its index aside; a reader beside it
    // finds no index.
    if (DataFolderLock::global().acquire(dataFolder, std::chrono::milliseconds(0)) !=
            DataFolderLock::Result::Held ||
        !setAsideDamaged(dataFolder))
      return -1;
    r = openFile(dataFolder, &db);
    if (r != OpenResult::Opened) return -1;
    execSql(db, kRebuildMark);
    {
      std::lock_guard<std::mutex> dg(damageM_);
      damagedCopy_ = plat::joinPath(dataFolder, std::string("songlist.db") + kDamagedSuffix);
    }
  }
  if (r != OpenResult::Opened) return -1;
  rebuildWanted_.store(queryInt(db, "PRAGMA user_version;") == kRebuildVersion);
  path_ = plat::joinPath(dataFolder, "songlist.db");
  {
    std::lock_guard<std::mutex> rg(regM_);
    ++generation_;
    ThreadConnection& c = threadConnection();
    c.db = db;
    c.generation = generation_;
    if (!c.registered) {
      conns_.push_back(&c);
      c.registered = true;
    }
  }
  open_ = true;
  return 0;
}

std::string SongIndex::takeDamagedCopy() {
  std::lock_guard<std::mutex> dg(damageM_);
  return std::exchange(damagedCopy_, std::string());
}

bool SongIndex::rebuildWanted() { return rebuildWanted_.load(); }

void SongIndex::rebuilt() {
  if (!rebuildWanted_.exchange(false)) return;
  Lease l = lease();
  if (l) execSql(l.db(), "PRAGMA user_version = 0;");
}

int32_t SongIndex::close(std::chrono::milliseconds bound) {
  std::unique_lock<std::shared_timed_mutex> lk(use_, std::defer_lock);
  if (t_leaseDepth > 0 || !lk.try_lock_for(bound)) return open_ ? SQLITE_BUSY : -1;
  if (!open_) return -1;
  open_ = false;
  std::vector<sqlite3*> dbs;
  {
    std::lock_guard<std::mutex> rg(regM_);
    ++generation_;
    for (ThreadConnection* c : conns_) {
      if (c->db) dbs.push_back(c->db);
      c->db = nullptr;
    }
  }
  if (dbs.empty()) return 0;
  sqlite3* last = dbs.back();
  dbs.pop_back();
  for (sqlite3* db : dbs) sqlite3_close_v2(db);
  // With every other connection gone the checkpoint empties the log: the database file is
  // complete on its own. Only the copy that writes the index does that; a reader beside it
  // (a search while another copy indexes) must not write into its run.
  if (DataFolderLock::global().held(plat::parentPath(path_))) {
    execSql(last, "PRAGMA optimize");
    execSql(last, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  execSql(last, "PRAGMA shrink_memory");
  int rc = sqlite3_close(last);
  if (rc != SQLITE_OK) sqlite3_close_v2(last);
  return rc;
}

bool SongIndex::isOpen() const { return open_; }

std::string SongIndex::databasePath() const {
  std::shared_lock<std::shared_timed_mutex> lk(use_);
  return path_;
}

SongIndex::Lease::Lease(Lease&& o) noexcept : counted_(o.counted_), db_(o.db_) {
  o.counted_ = false;
  o.db_ = nullptr;
}

SongIndex::Lease::~Lease() {
  if (counted_ && --t_leaseDepth == 0) SongIndex::global().use_.unlock_shared();
}

SongIndex::Lease SongIndex::lease() {
  Lease l;
  if (t_leaseDepth == 0) use_.lock_shared();
  ++t_leaseDepth;
  l.counted_ = true;
  if (!open_) return l;
  std::lock_guard<std::mutex> rg(regM_);
  ThreadConnection& c = threadConnection();
  if (!c.db || c.generation != generation_) {
    c.db = nullptr;  // a connection of an earlier open was closed with it
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | kThreadMode, nullptr) !=
        SQLITE_OK) {
      sqlite3_close_v2(db);
      return l;
    }
    configure(db);
    c.db = db;
    c.generation = generation_;
    if (!c.registered) {
      conns_.push_back(&c);
      c.registered = true;
    }
  }
  l.db_ = c.db;
  return l;
}

std::optional<std::pair<std::u16string_view, std::u16string_view>> splitSongPath(
    std::u16string_view path) {
  size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return std::nullopt;
  return std::make_pair(path.substr(0, slash), path.substr(slash + 1));
}

void SongIndex::deleteStaleRows(const std::u16string* folder, int64_t runStart) {
  Lease l = lease();
  if (!l) return;
  if (folder) {
    std::u16string f = *folder;
    if (!f.empty() && f.back() == u'/') f.pop_back();
    SqlStatement s(l.db(), "DELETE from songs where last_seen < ? AND raw_path = ?;");
    s.bind(1, runStart);
    s.bindText(2, std::u16string_view(f));
    s.step();
  } else {
    SqlStatement s(l.db(), "DELETE from songs where last_seen < ?;");
    s.bind(1, runStart);
    s.step();
  }
}

int32_t SongIndex::countSongs(int32_t type) {
  if (type < 0 || type > 5) return -1;
  Lease l = lease();
  if (!l) return -1;
  std::string sql = type == 0 ? "SELECT COUNT(*) FROM songs where len = 0;"
                              : "SELECT COUNT(*) FROM songs where ftype = " +
                                    std::to_string(type) + " and len != 0;";
  return static_cast<int32_t>(queryInt(l.db(), sql.c_str()));
}

int32_t SongIndex::countAllSongs() {
  Lease l = lease();
  if (!l) return -1;
  return static_cast<int32_t>(queryInt(l.db(), "SELECT COUNT(*) FROM songs;"));
}

int32_t SongIndex::pendingCount() {
  Lease l = lease();
  if (!l) return -1;
  return static_cast<int32_t>(queryInt(l.db(), "SELECT COUNT(*) FROM songs WHERE len = -1;"));
}

std::optional<SongIndex::Row> SongIndex::lookup(std::u16string_view path) {
  auto parts = splitSongPath(path);
  if (!parts) return std::nullopt;
  Lease l = lease();
  if (!l) return std::nullopt;
  SqlStatement s(l.db(),
                 "SELECT id, artist, title, len, ftype FROM songs WHERE raw_path = ? and "
                 "raw_file = ?;");
  s.bindText(1, parts->first);
  s.bindText(2, parts->second);
  if (!s.stepRow()) return std::nullopt;
  Row r;
  r.id = static_cast<int32_t>(s.columnInt(0));
  r.artist = s.columnText16(1);
  r.title = s.columnText16(2);
  r.length = static_cast<int32_t>(s.columnInt(3));
  r.fileType = static_cast<int32_t>(s.columnInt(4));
  return r;
}

void SongIndex::moveToBackups(const std::string& dataFolder) {
  for (const char* f : kIndexFiles) {
    std::string path = plat::joinPath(dataFolder, f);
    std::string bak = path + ".bak";
    if (plat::fileExists(bak)) plat::removeFile(bak);
    if (plat::fileExists(path)) ::rename(path.c_str(), bak.c_str());
  }
  syncFolder(dataFolder);
}

void SongIndex::deleteIndexBackups(const std::string& dataFolder) {
  for (const char* f : kIndexFiles) {
    std::string bak = plat::joinPath(dataFolder, std::string(f) + ".bak");
    if (plat::fileExists(bak)) plat::removeFile(bak);
  }
}

}  // namespace zel
