#pragma once
// The song index database, "songlist.db" in the data folder: its schema, the connections, the
// deletion of rows not seen again, the lookups by path, the counts and the backup files.
//
// Every thread that uses the index gets a connection of its own (write-ahead log mode): a reader
// never sees the indexer's open transaction and never waits for it. A use of the index holds a
// Lease, which keeps the index open; closing waits (bounded) until no lease is held.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zel {

class SongIndex {
 public:
  static SongIndex& global();

  // The schema of a new index, run as one batch. The path and file-name columns compare exactly:
  // two files whose names differ only in letter case are two rows.
  static const char* const kSchema;

  // Opens (and, when new, creates) "songlist.db" in `dataFolder`: 0, or -1 when it already is
  // open or cannot be opened or created. A damaged file (cut short, overwritten) is set aside
  // as "songlist.db.damaged" and a new, empty index made in its place: the copy's path is then
  // waiting in takeDamagedCopy, and rebuildWanted asks for a full run.
  int32_t open(const std::string& dataFolder);
  static constexpr const char* kDamagedSuffix = ".damaged";
  // The path of the damaged index the last open set aside (once; empty when none).
  std::string takeDamagedCopy();
  // True while the index made in place of a damaged one has not been filled by a full run (the
  // mark is kept in the file, so a copy that stops before that run leaves it to the next).
  bool rebuildWanted();
  // A full run of every search folder has filled the index.
  void rebuilt();
  // Folds the log back into the file and closes every connection: the library's close result
  // (0 closed), 5 when a lease is still held after `bound`, -1 when the index was not open.
  int32_t close(std::chrono::milliseconds bound = std::chrono::seconds(2));
  bool isOpen() const;
  // Path of "songlist.db" of the last open, else empty.
  std::string databasePath() const;

  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& o) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    sqlite3* db() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

   private:
    friend class SongIndex;
    bool counted_ = false;
    sqlite3* db_ = nullptr;
  };
  // The calling thread's connection while the index is open; an empty lease when it is closed.
  // Leases may nest on one thread.
  Lease lease();

  // Rows whose file was not seen by the run that started at `runStart`: of `folder` (files
  // directly in it) or, with no folder, of every folder.
  void deleteStaleRows(const std::u16string* folder, int64_t runStart);
  // 0: invalid rows (length 0); 1..5: valid rows of that file type. -1 when closed.
  int32_t countSongs(int32_t type);
  int32_t countAllSongs();
  int32_t pendingCount();

  struct Row {
    int32_t id = -1;
    std::u16string artist, title;
    int32_t length = 0, fileType = 0;
  };
  // The row of a full path (split at its last '/').
  std::optional<Row> lookup(std::u16string_view path);

  // Moves the three files of the index in `dataFolder` to their ".bak" names (an older ".bak"
  // is replaced); the index must be closed.
  static void moveToBackups(const std::string& dataFolder);
  static void deleteIndexBackups(const std::string& dataFolder);

 private:
  SongIndex() = default;
  enum class OpenResult { Opened, Damaged, Failed };
  static OpenResult openFile(const std::string& dataFolder, sqlite3** out);
  static bool setAsideDamaged(const std::string& dataFolder);
  struct ThreadConnection;
  friend struct ThreadConnection;
  static bool configure(sqlite3* db);
  static ThreadConnection& threadConnection();
  void forget(ThreadConnection* c);

  mutable std::shared_timed_mutex use_;
  std::atomic<bool> open_{false};  // changed under the exclusive lock of use_
  uint64_t generation_ = 0;      // guarded by regM_; changes at every open and close
  std::string path_;             // guarded by use_
  std::mutex regM_;
  std::vector<ThreadConnection*> conns_;
  std::atomic<bool> rebuildWanted_{false};
  std::mutex damageM_;
  std::string damagedCopy_;  // guarded by damageM_
};

// Folder and file name of a full path: the text before and after its last '/' (the folder of a
// file in the root is empty); nullopt for a path without '/'.
std::optional<std::pair<std::u16string_view, std::u16string_view>> splitSongPath(
    std::u16string_view path);

}  // namespace zel
