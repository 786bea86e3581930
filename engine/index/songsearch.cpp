#include "engine/index/songsearch.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "engine/core/atomics.h"
#include "engine/core/settingsstore.h"
#include "engine/index/earlymatchbonus.h"
#include "engine/index/indexer.h"
#include "engine/index/songindex.h"
#include "engine/index/songnames.h"
#include "engine/index/sqlstatement.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxNameUnits = 259;
constexpr size_t kResultPathUnits = 520;
constexpr std::u16string_view kStopWords[] = {u"is", u"and", u"of", u"the",
                                              u"by", u"on",  u"an", u"in"};
constexpr int kFirstYear = 1801, kLastYear = 2049;

std::atomic<SearchListHook> g_listHook{nullptr};

void listView(SearchListAction a) {
  if (SearchListHook h = g_listHook.load()) h(a);
}

struct Word {
  size_t start;
  std::u16string_view text;
};

std::vector<Word> wordsOf(std::u16string_view q, size_t from) {
  std::vector<Word> words;
  size_t i = from;
  while (i < q.size()) {
    while (i < q.size() && q[i] == u' ') ++i;
    size_t s = i;
    while (i < q.size() && q[i] != u' ') ++i;
    if (i > s) words.push_back({s, q.substr(s, i - s)});
  }
  return words;
}

// Words of a related query that say nothing about the song: stop words, one letter, and numbers
// other than years (track numbers).
bool relatedWordUsable(std::u16string_view w) {
  if (w.size() < 2) return false;
  for (std::u16string_view s : kStopWords)
    if (w == s) return false;
  if (w[0] >= u'0' && w[0] <= u'9') {
    int64_t v = 0;
    for (size_t i = 0; i < w.size() && i < 9 && w[i] >= u'0' && w[i] <= u'9'; ++i)
      v = v * 10 + (w[i] - u'0');
    if (v < kFirstYear || v > kLastYear) return false;
  }
  return true;
}

// `q` with words dropped from its end until `q` plus `extra` characters fit the expression.
std::u16string_view fitWords(std::u16string_view q, size_t extra) {
  while (q.size() + extra > SongSearch::kMaxExpressionChars) {
    size_t blank = q.find_last_of(u' ', q.size() > 1 ? q.size() - 2 : 0);
    if (blank == std::u16string_view::npos || blank == 0) return q.substr(0, 0);
    q = q.substr(0, blank + 1);
  }
  return q;
}

// The words of a query of prefix words that fit its expression (each followed by "* ").
std::vector<std::u16string_view> prefixWords(std::u16string_view q) {
  std::vector<std::u16string_view> out;
  size_t size = 0;
  for (const Word& w : wordsOf(q, 0)) {
    if (size + w.text.size() + 2 > SongSearch::kMaxExpressionChars) break;
    size += w.text.size() + 2;
    out.push_back(w.text);
  }
  return out;
}

bool asciiWord(std::u16string_view w) {
  for (char16_t c : w)
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
  return true;
}

}  // namespace

SongSearch& SongSearch::global() {
  static SongSearch* s = new SongSearch;
  return *s;
}

void SongSearch::setSearchListHook(SearchListHook hook) { g_listHook.store(hook); }

std::u16string SongSearch::matchExpression(std::u16string_view q, bool partialWords) {
  std::u16string e;
  if (q.empty()) return e;
  if (q[0] == u':') {
    // Songs related to a file: any of its name's words, without its extension word.
    e = u"(";
    bool first = true;
    for (const Word& w : wordsOf(q, 1)) {
      if (q.size() < 5 || w.start >= q.size() - 5) break;
      if (!relatedWordUsable(w.text)) continue;
      size_t add = w.text.size() + (first ? 0 : 4);
      if (e.size() + add + 1 > kMaxExpressionChars) break;
      if (!first) e += u" OR ";
      e += w.text;
      first = false;
    }
    e += u")";
    return e;
  }
  if (q[0] == u'"') {
    // A phrase whose last word is a prefix.
    e = fitWords(q, 2);
    e += u"\"*";
    return e;
  }
  if (q[0] == u'/') {
    // A phrase that starts at a file or folder name.
    e = u"\"/ ";
    e += fitWords(q.substr(1), 5);
    e += u"\"*";
    return e;
  }
  if (partialWords) {
    for (std::u16string_view w : prefixWords(q)) {
      e += w;
      e += u"* ";
    }
    return e;
  }
  // Only the last word is a prefix, unless a trailing blank says it is complete.
  bool complete = q.back() == u' ';
  e = fitWords(q, complete ? 0 : 1);
  if (!complete && !e.empty()) e += u"*";
  return e;
}

std::optional<SongSearch::SplitQuery> SongSearch::splitShortWords(std::u16string_view q,
                                                                  bool partialWords) {
  if (!partialWords || q.empty() || q[0] == u':' || q[0] == u'"' || q[0] == u'/')
    return std::nullopt;
  std::vector<std::u16string_view> words = prefixWords(q);
  size_t longest = 0;
  for (std::u16string_view w : words) longest = std::max(longest, w.size());
  SplitQuery split;
  for (std::u16string_view w : words) {
    if (w.size() <= 2 && w.size() < longest && asciiWord(w)) {
      split.scanned.push_back(plat::utf16ToUtf8(w));
    } else {
      split.expression += w;
      split.expression += u"* ";
    }
  }
  if (split.scanned.empty()) return std::nullopt;
  return split;
}

std::string SongSearch::statementText(bool ranked, int32_t typeFilter, int32_t order,
                                      bool descending, int32_t maximum) {
  std::string sql = "SELECT s.id, s.raw_path, s.raw_file, s.ftype, s.len ";
  if (ranked) sql += ", early_match_bonus(songs_search) as raw_score ";
  // Unreadable files (length 0) are never listed; pending ones (-1) are.
  sql += "FROM songs s JOIN songs_search f ON s.id = f.rowid WHERE songs_search MATCH :query AND "
         "s.len != 0";
  const char* filter = "";
  switch (typeFilter) {
    case 1: filter = "AND (ftype = 1 or ftype = 2)"; break;
    case 2: filter = "AND (ftype = 3 or ftype = 4)"; break;
    case 3: filter = "AND ftype = 5"; break;
    case 4: filter = "AND ftype > 2"; break;
    default: break;
  }
  // Paths compare exactly in the index; the list still sorts them as people read them.
  std::string by = ranked ? "ORDER BY raw_score DESC, " : "ORDER BY ";
  std::string d = descending ? "DESC" : "ASC";
  if (order == 0)
    by += "s.raw_path COLLATE NOCASE " + d + ", s.raw_file COLLATE NOCASE " + d;
  else if (order == 1)
    by += "s.raw_file COLLATE NOCASE " + d + ", s.raw_path COLLATE NOCASE " + d;
  else
    by += "len " + d + ", raw_path COLLATE NOCASE ASC, raw_file COLLATE NOCASE ASC";
  return sql + " " + filter + " " + by + " LIMIT " + std::to_string(maximum) + ";";
}

void SongSearch::resetSearchResults() {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (results_.capacity() < kMaxResults) results_.reserve(kMaxResults);
  results_.clear();
}

// A name cut to its first kMaxNameUnits characters (UTF-16 units, as the program's buffers count).
static std::string cutName(std::string s) {
  if (s.size() <= kMaxNameUnits) return s;
  std::u16string w = plat::utf8ToUtf16(s);
  if (w.size() <= kMaxNameUnits) return s;
  w.resize(kMaxNameUnits);
  return plat::utf16ToUtf8(w);
}

void SongSearch::appendSearchResult(int32_t id, std::string folder, std::string file,
                                    int32_t fileType, int32_t length, double score) {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (results_.size() >= kMaxResults) return;
  SearchResult r;
  r.id = id;
  r.folder = cutName(std::move(folder));
  r.file = cutName(std::move(file));
  r.fileType = fileType;
  r.length = length;
  r.score = score;
  results_.push_back(std::move(r));
}

size_t SongSearch::resultCount() const {
  std::lock_guard<std::recursive_mutex> lk(m_);
  return results_.size();
}

namespace {

struct Hit {
  int64_t id = 0;
  std::string folder, file;
  int32_t fileType = 0, length = 0;
  double score = 0;
};

bool passesFilter(int32_t typeFilter, int32_t ftype) {
  switch (typeFilter) {
    case 1: return ftype == 1 || ftype == 2;
    case 2: return ftype == 3 || ftype == 4;
    case 3: return ftype == 5;
    case 4: return ftype > 2;
    default: return true;
  }
}

// Rows read from the songs table, their names kept in one buffer, and beside it the same names
// folded for the index's NOCASE order (ASCII letters lowered, every other byte as it is), so that
// putting rows in order compares bytes; only the rows that reach the list are copied out.
struct RunRows {
  struct Row {
    int64_t id;
    int32_t fileType, length;
    uint32_t folderAt, folderSize, fileAt, fileSize;
  };
  std::vector<Row> rows;
  std::string text, folded;

  std::string_view folder(const Row& r) const { return {text.data() + r.folderAt, r.folderSize}; }
  std::string_view file(const Row& r) const { return {text.data() + r.fileAt, r.fileSize}; }
  std::string_view folderKey(const Row& r) const { return {folded.data() + r.folderAt, r.folderSize}; }
  std::string_view fileKey(const Row& r) const { return {folded.data() + r.fileAt, r.fileSize}; }
  void clear() {
    rows.clear();
    text.clear();
    folded.clear();
  }
  void add(sqlite3_stmt* st) {
    Row r;
    r.id = sqlite3_column_int64(st, 0);
    r.fileType = sqlite3_column_int(st, 3);
    r.length = sqlite3_column_int(st, 4);
    auto put = [&](int column, uint32_t& at, uint32_t& size) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
      size = static_cast<uint32_t>(sqlite3_column_bytes(st, column));
      at = static_cast<uint32_t>(text.size());
      if (!t) size = 0;
      text.append(t ? t : "", size);
      for (uint32_t k = 0; k < size; ++k)
        folded.push_back(t[k] >= 'A' && t[k] <= 'Z' ? static_cast<char>(t[k] + 32) : t[k]);
    };
    put(1, r.folderAt, r.folderSize);
    put(2, r.fileAt, r.fileSize);
    rows.push_back(r);
  }
  // The order of rows of equal score, as the statement's ORDER BY gives it.
  bool before(const Row& a, const Row& b, int32_t order, bool descending) const {
    if (order != 0 && order != 1) {
      if (a.length != b.length) return descending ? a.length > b.length : a.length < b.length;
      descending = false;  // the names then go up whatever the direction
    }
    const bool fileFirst = order == 1;
    // A name that is the start of another sorts first, as in the index.
    int c = (fileFirst ? fileKey(a) : folderKey(a)).compare(fileFirst ? fileKey(b) : folderKey(b));
    if (c == 0) c = (fileFirst ? folderKey(a) : fileKey(a)).compare(fileFirst ? folderKey(b) : fileKey(b));
    return descending ? c > 0 : c < 0;
  }
};

// Rows are read from the songs table this many at a time, by one statement that takes their ids.
constexpr int kRowsPerRead = 100;

std::string rowsStatementText() {
  std::string sql = "SELECT id, raw_path, raw_file, ftype, len FROM songs WHERE id IN (?";
  for (int i = 1; i < kRowsPerRead; ++i) sql += ",?";
  return sql + ");";
}

// The rows earlier ranked searches read on one connection, kept while the index is unchanged:
// a broad query reads every row of the run of equal scores where the list ends to put that run
// in order, and the next keystroke's search mostly wants the same rows again.
struct RowMemo {
  sqlite3* db = nullptr;
  int64_t version = -1, changes = -1;
  std::unordered_map<int64_t, uint32_t> at;  // row id -> place in `rows`
  RunRows rows;
  std::vector<std::pair<double, int64_t>> scored;  // room for the scores of the next search

  void clear() {
    at = {};  // its buckets too: a memo grown by broad queries would slow every look-up after
    rows.clear();
  }
  // The memo as of the connection's current read transaction: emptied when anyone wrote to the
  // index since it was filled, or when it grew too large.
  void sync() {
    int64_t v = -1;
    {
      SqlStatement st(db, "PRAGMA data_version;");
      if (st.stepRow()) v = st.columnInt(0);
    }
    const int64_t c = sqlite3_total_changes64(db);
    if (v != version || c != changes || v < 0 || rows.rows.size() >= kMaxRows ||
        rows.text.size() >= kMaxText)
      clear();
    version = v;
    changes = c;
  }
  static constexpr size_t kMaxRows = 200000, kMaxText = 16u << 20;  // twice, with the folded copy
};

// The memos by connection. A memo goes with its connection: a function registered on the
// connection destroys it when the connection closes, so a new connection never finds the rows of
// an old one.
std::mutex g_memoM;
std::unordered_map<sqlite3*, RowMemo*> g_memos;

void forgetMemo(void* p) {
  auto* memo = static_cast<RowMemo*>(p);
  {
    std::lock_guard<std::mutex> lk(g_memoM);
    g_memos.erase(memo->db);
  }
  delete memo;
}

void memoMarker(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

RowMemo* memoOf(sqlite3* db) {
  {
    std::lock_guard<std::mutex> lk(g_memoM);
    if (auto it = g_memos.find(db); it != g_memos.end()) return it->second;
  }
  auto* memo = new RowMemo;
  memo->db = db;
  {
    std::lock_guard<std::mutex> lk(g_memoM);
    g_memos[db] = memo;
  }
  // On failure the function calls forgetMemo itself.
  if (sqlite3_create_function_v2(db, "zel_search_row_memo", 0, SQLITE_UTF8, memo, memoMarker,
                                 nullptr, nullptr, forgetMemo) != SQLITE_OK)
    return nullptr;
  return memo;
}

// The ranked search, with the result of the one statement that orders every match by score and
// then by `order` (statementText with ranking), but faster for a broad query: every match is
// scored by the full-text table alone in one step of a statement, and only the rows that can
// reach the list, by score and then within the run of equal scores at the cut, are read from
// the songs table.
// Short words are looked for in the rows the rest of the query finds only while those are this
// few: each of them is read and split into its tokens.
constexpr int kMaxScannedRows = 2000;

// The rows a ranked search scores: the whole expression, or a split query's rest with its short
// words looked for in the rows when the rest finds few enough of them.
std::u16string_view scoredExpression(sqlite3* db, std::u16string_view expression,
                                     const std::optional<SongSearch::SplitQuery>& split,
                                     MatchScores& scores) {
  if (!split) return expression;
  SqlStatement few(db, "SELECT rowid FROM songs_search WHERE songs_search MATCH ? LIMIT " +
                           std::to_string(kMaxScannedRows + 1) + ";");
  few.bindText(1, std::u16string_view(split->expression));
  int found = 0;
  while (found <= kMaxScannedRows && few.stepRow()) ++found;
  if (found > kMaxScannedRows) return expression;
  scores.scanned = split->scanned;
  return split->expression;
}

std::optional<std::vector<Hit>> rankedHits(sqlite3* db, std::u16string_view expression,
                                           const std::optional<SongSearch::SplitQuery>& split,
                                           int32_t typeFilter, int32_t order, bool descending,
                                           int32_t max) {
  SqlStatement match(db,
                     "SELECT rowid FROM songs_search WHERE songs_search MATCH ?1 AND "
                     "early_match_collect(songs_search, ?2);");
  SqlStatement rows(db, rowsStatementText());
  RowMemo* memo = memoOf(db);
  if (!match.ok() || !rows.ok() || !memo) return std::nullopt;
  // The scores go into the connection's own list, which keeps its room from one search to the
  // next: a broad query scores every row of the index.
  MatchScores scores;
  scores.scored.swap(memo->scored);
  scores.scored.clear();
  struct GiveBack {
    MatchScores& s;
    RowMemo& m;
    ~GiveBack() { s.scored.swap(m.scored); }
  } giveBack{scores, *memo};
  match.bindText(1, scoredExpression(db, expression, split, scores));
  sqlite3_bind_pointer(match.get(), 2, &scores, kMatchScoresPointer, nullptr);
  // An expression the full-text engine refuses ends in an error, like a failed scoring.
  if (match.step() != SQLITE_DONE) return std::nullopt;
  match.finalize();
  std::vector<std::pair<double, int64_t>>& scored = scores.scored;
  auto higher = [](const auto& a, const auto& b) { return a.first > b.first; };
  // Only the best scores are put in order at first: every match scoring at least as well as the
  // one at place 2 x max (ties included, so no run of equal scores is split). The rest is sorted
  // only when the filter turned away so many that the list is not full yet.
  size_t sorted = scored.size();
  size_t first = static_cast<size_t>(max) * 2;
  if (first < scored.size()) {
    std::nth_element(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(first - 1),
                     scored.end(), higher);
    double cut = scored[first - 1].first;
    sorted = static_cast<size_t>(
        std::partition(scored.begin(), scored.end(), [&](const auto& e) { return e.first >= cut; }) -
        scored.begin());
  }
  std::sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(sorted), higher);
  memo->sync();
  RunRows& known = memo->rows;
  std::vector<Hit> hits;
  std::vector<uint32_t> place;
  std::vector<int64_t> missing;
  for (size_t i = 0; i < scored.size() && hits.size() < static_cast<size_t>(max);) {
    if (i == sorted) {
      std::sort(scored.begin() + static_cast<std::ptrdiff_t>(sorted), scored.end(), higher);
      sorted = scored.size();
    }
    size_t j = i;
    while (j < scored.size() && scored[j].first == scored[i].first) ++j;
    // Rows of one score are read in id order, which is close to their order on disk.
    missing.clear();
    for (size_t k = i; k < j; ++k)
      if (!memo->at.contains(scored[k].second)) missing.push_back(scored[k].second);
    std::sort(missing.begin(), missing.end());
    for (size_t k = 0; k < missing.size(); k += kRowsPerRead) {
      for (int p = 0; p < kRowsPerRead; ++p) {
        if (k + static_cast<size_t>(p) < missing.size()) rows.bind(p + 1, missing[k + static_cast<size_t>(p)]);
        else rows.bindNull(p + 1);
      }
      while (rows.stepRow()) {
        memo->at.emplace(sqlite3_column_int64(rows.get(), 0), static_cast<uint32_t>(known.rows.size()));
        known.add(rows.get());
      }
      rows.reset();
    }
    place.clear();
    for (size_t k = i; k < j; ++k) {
      auto it = memo->at.find(scored[k].second);
      if (it == memo->at.end()) continue;  // no row behind the match
      const RunRows::Row& r = known.rows[it->second];
      if (r.length != 0 && passesFilter(typeFilter, r.fileType)) place.push_back(it->second);
    }
    // Only as many of the run as the list still takes need their place.
    size_t need = std::min(place.size(), static_cast<size_t>(max) - hits.size());
    auto before = [&](uint32_t a, uint32_t b) {
      return known.before(known.rows[a], known.rows[b], order, descending);
    };
    if (need == place.size()) std::sort(place.begin(), place.end(), before);
    else std::partial_sort(place.begin(), place.begin() + static_cast<std::ptrdiff_t>(need), place.end(), before);
    for (size_t k = 0; k < need; ++k) {
      const RunRows::Row& r = known.rows[place[k]];
      Hit h;
      h.id = r.id;
      h.fileType = r.fileType;
      h.length = r.length;
      h.score = scored[i].first;
      h.folder = known.folder(r);
      h.file = known.file(r);
      hits.push_back(std::move(h));
    }
    i = j;
  }
  return hits;
}

// Without ranking: the one statement.
std::optional<std::vector<Hit>> sortedHits(sqlite3* db, std::u16string_view expression,
                                           int32_t typeFilter, int32_t order, bool descending,
                                           int32_t max) {
  SqlStatement st(db, SongSearch::statementText(false, typeFilter, order, descending, max));
  if (!st.ok()) return std::nullopt;
  st.bindText(st.bindIndex(":query"), expression);
  std::vector<Hit> hits;
  int rc;
  while (hits.size() < static_cast<size_t>(max) && (rc = st.step()) == SQLITE_ROW) {
    Hit h;
    h.id = st.columnInt(0);
    h.folder = st.columnText(1);
    h.file = st.columnText(2);
    h.fileType = static_cast<int32_t>(st.columnInt(3));
    h.length = static_cast<int32_t>(st.columnInt(4));
    hits.push_back(std::move(h));
  }
  return hits;
}

}  // namespace

int32_t SongSearch::findSong(std::u16string_view query, int32_t maximum, int32_t typeFilter,
                             ZelResultCallback callback, int32_t order, int32_t descending) {
  SongIndex& idx = SongIndex::global();
  IndexStatus* status = Indexer::global().status();
  // While stage 1 writes names the index is not searched; stage 2 leaves searching on.
  if (!idx.isOpen() || !status || ald(status->active) == 1) return 0;
  SongIndex::Lease lease = idx.lease();
  if (!lease) return 0;
  running_.store(true);
  struct Done {
    std::atomic<bool>& f;
    ~Done() { f.store(false); }
  } done{running_};

  int32_t max = maximum < 0 ? 0 : (maximum > kMaxResults ? kMaxResults : maximum);
  bool partial = SettingsStore::global().getRegInt("Partial Word Search", 1) != 0;
  resetSearchResults();
  std::u16string q;
  FoldKeywords(query, q, FoldMode::Query);
  std::vector<Hit> hits;
  // A query without a searchable character (only blanks and punctuation) finds nothing: it must
  // not list the whole index.
  if (q.find_first_not_of(u' ') != std::u16string::npos && max > 0) {
    std::u16string expression = matchExpression(q, partial);
    const bool ranked = bestMatch_.load();
    // One read transaction: both steps of a ranked search see the same rows, and the many row
    // reads do not each take the database's read lock anew.
    bool own = sqlite3_get_autocommit(lease.db()) && execSql(lease.db(), "BEGIN;");
    auto found = ranked ? rankedHits(lease.db(), expression, splitShortWords(q, partial),
                                     typeFilter, order, descending != 0, max)
                        : sortedHits(lease.db(), expression, typeFilter, order, descending != 0, max);
    if (own) execSql(lease.db(), "COMMIT;");
    if (found) hits = std::move(*found);
  }
  int32_t count = 0;
  for (Hit& h : hits) {
    if (count == 0) {
      listView(SearchListAction::RedrawOff);
      listView(SearchListAction::DeleteAllItems);
    }
    int32_t id = static_cast<int32_t>(h.id);
    appendSearchResult(id, std::move(h.folder), std::move(h.file), h.fileType, h.length, h.score);
    if (callback) callback(id, h.fileType);
    ++count;
  }
  if (count > 0) {
    if (callback) callback(-1, 0);
    // The rows are all in: the list paints again, or it would show its fill until the next
    // search without hits.
    listView(SearchListAction::RedrawOn);
    listView(SearchListAction::Invalidate);
  } else {
    listView(SearchListAction::RedrawOff);
    listView(SearchListAction::DeleteAllItems);
    listView(SearchListAction::RedrawOn);
    listView(SearchListAction::Invalidate);
  }
  return count;
}

int32_t SongSearch::resultByIndex(int32_t position, char16_t* path, int32_t* fileType,
                                  int32_t* length) {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (position < 0 || static_cast<size_t>(position) >= results_.size()) return -1;
  const SearchResult& r = results_[static_cast<size_t>(position)];
  if (path) plat::copyToField(path, kResultPathUnits, plat::utf8ToUtf16(r.folder + "/" + r.file));
  if (fileType) *fileType = r.fileType;
  if (length) *length = r.length;
  return r.id;
}

std::optional<SearchResult> SongSearch::result(int32_t position) const {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (position < 0 || static_cast<size_t>(position) >= results_.size()) return std::nullopt;
  return results_[static_cast<size_t>(position)];
}

int32_t SongSearch::resultScore(int32_t position, double* score) {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (position < 0 || static_cast<size_t>(position) >= results_.size()) return -1;
  if (score) *score = results_[static_cast<size_t>(position)].score;
  return 0;
}

int32_t SongSearch::setBestMatch(int32_t on) {
  bestMatch_.store(on != 0);
  return 0;
}

int32_t SongSearch::setFuzzy(int32_t on) {
  return SettingsStore::global().setRegInt("Partial Word Search", on);
}

void SongSearch::resetForTesting() {
  resetSearchResults();
  {
    std::lock_guard<std::mutex> lk(g_memoM);
    for (auto& [db, memo] : g_memos) memo->clear();
  }
  bestMatch_.store(false);
  running_.store(false);
}

}  // namespace zel
