#include "engine/index/earlymatchbonus.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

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

// The tokens of one column that begin with one of the scanned words, as the full-text table
// places them: colocated tokens share the position of the token before them.
struct TokenScan {
  const std::vector<std::string>* words;
  std::vector<char>* found;
  int column = 0;
  int position = -1;
  int* best;
  int* hits;
};

int onToken(void* context, int flags, const char* token, int size, int, int) {
  auto* t = static_cast<TokenScan*>(context);
  if ((flags & FTS5_TOKEN_COLOCATED) == 0 || t->position < 0) ++t->position;
  for (size_t w = 0; w < t->words->size(); ++w) {
    const std::string& word = (*t->words)[w];
    if (static_cast<size_t>(size) < word.size() || std::memcmp(token, word.data(), word.size()) != 0)
      continue;
    (*t->found)[w] = 1;
    ++*t->hits;
    if (t->position < t->best[t->column]) t->best[t->column] = t->position;
  }
  return SQLITE_OK;
}

// The score of the cursor's row from each phrase's own instances: the same instances as the
// instance list gives, without building that list. With scanned words the row's columns are
// tokenized for them too; `matches` is false when one of them is missing.
int scoreOfRow(const Fts5ExtensionApi* api, Fts5Context* fts,
               const std::vector<std::string>& scanned, double* score, bool* matches) {
  int best[3] = {kNoFileHit, kNoPathHit, kNoXtraHit};
  int hits = 0;
  *matches = true;
  if (!scanned.empty()) {
    std::vector<char> found(scanned.size(), 0);
    TokenScan scan{&scanned, &found, 0, -1, best, &hits};
    for (int c = 0; c < 3; ++c) {
      const char* text = nullptr;
      int bytes = 0;
      int rc = api->xColumnText(fts, c, &text, &bytes);
      if (rc != SQLITE_OK) return rc;
      scan.column = c;
      scan.position = -1;
      if (text && bytes > 0 && (rc = api->xTokenize(fts, text, bytes, &scan, onToken)) != SQLITE_OK)
        return rc;
    }
    for (char f : found)
      if (!f) {
        *matches = false;
        return SQLITE_OK;
      }
  }
  const int phrases = api->xPhraseCount(fts);
  for (int p = 0; p < phrases; ++p) {
    Fts5PhraseIter it;
    int column = 0, offset = 0;
    int rc = api->xPhraseFirst(fts, p, &it, &column, &offset);
    if (rc != SQLITE_OK) return rc;
    for (; column >= 0; api->xPhraseNext(fts, &it, &column, &offset)) {
      ++hits;
      if (column < 3 && offset < best[column]) best[column] = offset;
    }
  }
  *score = earlyMatchScore(hits, best[0], best[1], best[2]);
  return SQLITE_OK;
}

void earlyMatchCollect(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx,
                       int count, sqlite3_value** values) {
  // The list is looked up by its type once a query and kept with the query's cursor.
  auto* sink = static_cast<MatchScores*>(api->xGetAuxdata(fts, 0));
  if (!sink) {
    sink = count == 1 ? static_cast<MatchScores*>(sqlite3_value_pointer(values[0], kMatchScoresPointer))
                      : nullptr;
    if (!sink) {
      sqlite3_result_error(ctx, "early_match_collect needs its list of scores", -1);
      return;
    }
    if (int rc = api->xSetAuxdata(fts, sink, nullptr); rc != SQLITE_OK) {
      sqlite3_result_error_code(ctx, rc);
      return;
    }
  }
  double score = 0;
  bool matches = true;
  if (int rc = scoreOfRow(api, fts, sink->scanned, &score, &matches); rc != SQLITE_OK) {
    sqlite3_result_error_code(ctx, rc);
    return;
  }
  try {
    if (matches) sink->scored.emplace_back(score, api->xRowid(fts));
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  sqlite3_result_int(ctx, 0);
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
  int rc = api->xCreateFunction(api, "early_match_bonus", nullptr, earlyMatchBonus, nullptr);
  if (rc != SQLITE_OK) return rc;
  return api->xCreateFunction(api, "early_match_collect", nullptr, earlyMatchCollect, nullptr);
}

}  // namespace zel
