#include "engine/index/earlymatchbonus.h"

#include <sqlite3.h>

namespace zel {

namespace {

// Best offsets before any hit: far enough that a column without a hit adds almost nothing.
constexpr int kNoFileHit = 1000000;
constexpr int kNoPathHit = 100000;
constexpr int kNoXtraHit = 9999;

void earlyMatchBonus(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int,
                     sqlite3_value**) {
  int best[3] = {kNoFileHit, kNoPathHit, kNoXtraHit};
  int hits = 0;
  int rc = api->xInstCount(fts, &hits);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(ctx, rc);
    return;
  }
  for (int i = 0; i < hits; ++i) {
    int phrase = 0, column = 0, offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(ctx, rc);
      return;
    }
    if (column >= 0 && column < 3 && offset < best[column]) best[column] = offset;
  }
  sqlite3_result_double(ctx, earlyMatchScore(hits, best[0], best[1], best[2]));
}

fts5_api* fts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(st);
  }
  sqlite3_finalize(st);
  if (api) return api;
  // Libraries before pointer binding hand the API out as a blob.
  st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5()", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_BLOB &&
      sqlite3_column_bytes(st, 0) == sizeof(api)) {
    const void* blob = sqlite3_column_blob(st, 0);
    api = *static_cast<fts5_api* const*>(blob);
  }
  sqlite3_finalize(st);
  return api;
}

}  // namespace

double earlyMatchScore(int hits, int bestFile, int bestPath, int bestXtra) {
  // Every folded name begins with the token "/", so a name's first word is at offset 1; an
  // offset of 0 would divide by zero.
  if (hits > 0) {
    if (bestFile == 0) bestFile = 1;
    if (bestPath == 0) bestPath = 1;
  }
  return 1.0 / (bestXtra + 1) + hits * 0.1 + 10.0 / bestPath + 100.0 / bestFile;
}

int registerEarlyMatchBonus(sqlite3* db) {
  fts5_api* api = fts5Api(db);
  if (!api) return 1;
  return api->xCreateFunction(api, "early_match_bonus", nullptr, earlyMatchBonus, nullptr);
}

}  // namespace zel
