#pragma once
// Writes the row of one song file into the index during a run: the prepared upsert of the run,
// the file's keywords and the names parsed from its path.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/songfileprobe.h"
#include "engine/index/sqlstatement.h"

struct IndexStatus;
struct sqlite3;

namespace zel {

// Folded keywords of a path: `file` the file name without its extension, `path` the folder
// names innermost first; each name preceded by "/ ".
struct SongKeywords {
  std::u16string file, path;
};
SongKeywords songKeywords(std::u16string_view path);

// Rows are written in batches of kBatchRows through one multi-row upsert: the triggers that keep
// the full-text table in step make every statement flush the full-text engine's pending terms,
// so one statement per file would cost several times the file itself.
class SongRowWriter {
 public:
  static constexpr size_t kBatchRows = 128;

  // Prepares the run's upsert on `db`; ok() is false when it cannot be prepared.
  SongRowWriter(sqlite3* db, SongFileProbe probe, IndexStatus* status, int64_t runStart);
  ~SongRowWriter();
  bool ok() const { return one_.ok() && batch_.ok(); }

  // Writes or refreshes the row of `path`. An unchanged file (same mtime) keeps its id, length
  // and tags; a changed one becomes pending again with its names parsed afresh. The row reaches
  // the database at the latest with flush().
  void insertSongRow(std::u16string_view path, int64_t mtime);
  // Writes the rows still waiting; needed before anything reads or deletes rows of the run.
  void flush();

  // The upsert of `rows` rows.
  static std::string upsertText(size_t rows);

 private:
  struct Row {
    std::string discId, artist, title, kwFile, kwPath, folder, file;
    int32_t track, fileType;
    int64_t mtime;
  };
  void write(SqlStatement& st, size_t first, size_t count);

  SqlStatement one_, batch_;
  std::vector<Row> pending_;
  SongFileProbe probe_;
  IndexStatus* status_;
  int64_t runStart_;
};

}  // namespace zel
