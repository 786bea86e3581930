#pragma once
// Writes the row of one song file into the index during a run: the prepared upsert of the run,
// the file's keywords and the names parsed from its path.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/showdata/songfileprobe.h"
#include "engine/showdata/sqlstatement.h"

struct IndexStatus;
struct sqlite3;

namespace zel {

// Folded keywords of a path: `file` the file name without its extension, `path` the folder
// names innermost first; each name preceded by "/ ".
struct SongKeywords {
  std::u16string file, path;
};
SongKeywords songKeywords(std::u16string_view path);

class SongRowWriter {
 public:
  // Prepares the run's upsert on `db`; ok() is false when it cannot be prepared.
  SongRowWriter(sqlite3* db, SongFileProbe probe, IndexStatus* status, int64_t runStart);
  bool ok() const { return upsert_.ok(); }

  // Writes or refreshes the row of `path`. An unchanged file (same mtime) keeps its id, length
  // and tags; a changed one becomes pending again with its names parsed afresh.
  void insertSongRow(std::u16string_view path, int64_t mtime);

 private:
  SqlStatement upsert_;
  SongFileProbe probe_;
  IndexStatus* status_;
  int64_t runStart_;
};

}  // namespace zel
