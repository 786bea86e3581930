#include "engine/weblink/serverindex.h"

#include <sqlite3.h>

#include <vector>

#include "engine/core/errorreport.h"
#include "engine/core/settingsstore.h"
#include "engine/index/songindex.h"

namespace zel {

namespace {

int32_t rowsOf(SongIndex& index, std::initializer_list<int32_t> types) {
  int32_t n = 0;
  for (int32_t t : types) {
    int32_t c = index.countSongs(t);
    if (c > 0) n += c;
  }
  return n;
}

}  // namespace

int32_t buildServerIndex(const std::string& exportPath) {
  SettingsStore& settings = SettingsStore::global();
  SongIndex& index = SongIndex::global();
  const bool audio = settings.getRegInt("FWRO AUD", 1) != 0 && rowsOf(index, {1, 2}) > 0;
  const bool karaoke = settings.getRegInt("FWRO CDG", 1) != 0 && rowsOf(index, {3, 4}) > 0;
  const bool video = settings.getRegInt("FWRO VID", 1) != 0 && rowsOf(index, {5}) > 0;
  if (!audio && !karaoke && !video) {
    ReportErrorText("Invalid File Types - No Types Selected are In the Database!");
    return -1;
  }

  SongIndex::Lease lease = index.lease();
  if (!lease) return SQLITE_ERROR;
  sqlite3* out = nullptr;
  int rc = sqlite3_open_v2(exportPath.c_str(), &out,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(out);
    return rc;
  }
  // The whole index in one step: a consistent picture even while the indexer writes.
  sqlite3_backup* copy = sqlite3_backup_init(out, "main", lease.db(), "main");
  if (!copy) {
    rc = sqlite3_errcode(out);
    sqlite3_close_v2(out);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  }
  rc = sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);

  std::vector<const char*> steps = {"DELETE FROM songs WHERE len <= 0;"};
  if (!audio) steps.push_back("DELETE FROM songs WHERE ftype <= 2;");
  if (!karaoke) steps.push_back("DELETE FROM songs WHERE ftype = 3 or ftype = 4;");
  if (!video) steps.push_back("DELETE FROM songs WHERE ftype = 5;");
  // VACUUM rewrites the file without the deleted rows' pages and with the new page size; a file
  // in write-ahead-log mode keeps its page size, so the log mode changes first.
  for (const char* s : {"PRAGMA journal_mode=DELETE;", "PRAGMA page_size = 4096;", "VACUUM;",
                        "PRAGMA optimize;"})
    steps.push_back(s);
  if (rc == SQLITE_DONE)
    for (const char* s : steps) sqlite3_exec(out, s, nullptr, nullptr, nullptr);
  sqlite3_close_v2(out);
  return rc == SQLITE_DONE ? 0 : rc;
}

}  // namespace zel
