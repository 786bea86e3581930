/*
 * Turns a typed query into a full-text match expression and a SQL statement, runs them on the song
 * index and keeps the hits in a list that other calls read by position. findSong drives this: it
 * folds the query, builds both texts, steps the rows into results_ and informs the list view and
 * the callback. The recursive mutex m_ guards results_ but is taken per access, not across a
 * search, so a reader on another thread can see a list that is still filling.
 */
#include "engine/showdata/songsearch.h"

#include <sqlite3.h>

#include "engine/playback/atomics.h"
#include "engine/playback/settingsstore.h"
#include "engine/showdata/indexer.h"
#include "engine/showdata/songindex.h"
#include "engine/showdata/songnames.h"
#include "engine/showdata/sqlstatement.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Folder and file are each cut to this, so a joined result path has at most 259 + 1 + 259 = 519
// units and leaves one of the 520 in kResultPathUnits for the terminator.
constexpr size_t kMaxNameUnits = 259;
constexpr size_t kResultPathUnits = 520;
constexpr std::u16string_view kStopWords[] = {u"is", u"and", u"of", u"the",
                                              u"by", u"on",  u"an", u"in"};
constexpr int kFirstYear = 1801, kLastYear = 2049;

std::atomic<SearchListHook> g_listHook{nullptr};

void listView(SearchListAction a) {
  // The hook is loaded once into a local, so clearing it on another thread cannot make it null
  // between the test and the call.
  if (SearchListHook h = g_listHook.load()) h(a);
}

struct Word {
  size_t start;
  std::u16string_view text;
};

// `start` counts from the beginning of `q`, not from `from`: ":ab cd" read from 1 gives the starts
// 1 and 4. The words are views into `q`, which must outlive them.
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
  // A word that begins with a digit is judged by its leading digits: "07" gives 7 and is dropped,
  // "1999" is kept. Stopping after nine digits keeps a long number from overflowing.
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
    // After a cut `q` ends in a blank, so the search starts one before the last character;
    // otherwise it would find that same blank again and the loop would never end. "ab cd " becomes
    // "ab ".
    size_t blank = q.find_last_of(u' ', q.size() > 1 ? q.size() - 2 : 0);
    // A first word that is too long by itself cannot be shortened, so nothing of the query is
    // left.
    if (blank == std::u16string_view::npos || blank == 0) return q.substr(0, 0);
    q = q.substr(0, blank + 1);
  }
  return q;
}

}  // namespace

SongSearch& SongSearch::global() {
  static SongSearch* s = new SongSearch;
  return *s;
}

void SongSearch::setSearchListHook(SearchListHook hook) { g_listHook.store(hook); }

// Expects a folded query, whose first character chooses the form. With plain words, "love me"
// becomes "love* me* " when partial words are on and "love me*" when they are off.
std::u16string SongSearch::matchExpression(std::u16string_view q, bool partialWords) {
  std::u16string e;
  if (q.empty()) return e;
  if (q[0] == u':') {
    // Songs related to a file: any of its name's words, without its extension word.
    e = u"(";
    bool first = true;
    for (const Word& w : wordsOf(q, 1)) {
      // Words starting in the last five characters count as the extension. In ":love song mp3" (14
      // characters) the limit is 9, so "mp3" at 11 ends the loop and "(love OR song)" results. The
      // size test comes first because the unsigned subtraction would wrap on a shorter query.
      if (q.size() < 5 || w.start >= q.size() - 5) break;
      if (!relatedWordUsable(w.text)) continue;
      // The 4 is the length of " OR "; the 1 in the next test keeps room for the closing bracket.
      size_t add = w.text.size() + (first ? 0 : 4);
      if (e.size() + add + 1 > kMaxExpressionChars) break;
      if (!first) e += u" OR ";
      e += w.text;
      first = false;
    }
    e += u")";
    return e;
  }
  // The opening quote is already part of `q`, so room is reserved for the two closing characters
  // alone: "love me becomes "love me"*.
  if (q[0] == u'"') {
    // A phrase whose last word is a prefix.
    e = fitWords(q, 2);
    e += u"\"*";
    return e;
  }
  if (q[0] == u'/') {
    // A phrase that starts at a file or folder name.
    e = u"\"/ ";
    // The 5 covers the three characters already in `e` and the two added below. The "/ " is the
    // mark that stands before each name in the keywords, which ties the phrase to the start of a
    // name.
    e += fitWords(q.substr(1), 5);
    e += u"\"*";
    return e;
  }
  if (partialWords) {
    for (const Word& w : wordsOf(q, 0)) {
      if (e.size() + w.text.size() + 2 > kMaxExpressionChars) break;
      e += w.text;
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

// findSong reads the columns by number, so their order here must match it; the score, when asked
// for, comes last as column 5. The query text is bound, never pasted into the statement.
std::string SongSearch::statementText(bool ranked, int32_t typeFilter, int32_t order,
                                      bool descending, int32_t maximum) {
  std::string sql = "SELECT s.id, s.raw_path, s.raw_file, s.ftype, s.len ";
  // This function is not built into SQLite: without it on the connection the statement does not
  // prepare and a ranked search finds nothing.
  if (ranked) sql += ", early_match_bonus(songs_search) as raw_score ";
  // Unreadable files (length 0) are never listed; pending ones (-1) are.
  sql += "FROM songs s JOIN songs_search f ON s.id = f.rowid WHERE songs_search MATCH :query AND "
         "s.len != 0";
  const char* filter = "";
  // The brackets around the OR pairs are needed because AND binds tighter: without them a row of
  // type 2 would pass without matching the query. An unknown filter value lists every type.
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
  // In a ranked search this order merely breaks ties between equal scores. Any value other than 0
  // and 1 sorts by length, where `descending` turns the length but not the names.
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
  // Clearing keeps the capacity, so the memory is reserved once and appending up to kMaxResults
  // never moves the entries.
  if (results_.capacity() < kMaxResults) results_.reserve(kMaxResults);
  results_.clear();
}

void SongSearch::appendSearchResult(int32_t id, std::u16string_view folder,
                                    std::u16string_view file, int32_t fileType, int32_t length,
                                    double score) {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (results_.size() >= kMaxResults) return;
  SearchResult r;
  r.id = id;
  r.folder = std::u16string(folder.substr(0, kMaxNameUnits));
  r.file = std::u16string(file.substr(0, kMaxNameUnits));
  r.fileType = fileType;
  r.length = length;
  r.score = score;
  results_.push_back(std::move(r));
}

size_t SongSearch::resultCount() const {
  std::lock_guard<std::recursive_mutex> lk(m_);
  return results_.size();
}

// Returns the number of hits. When the index is closed, is being filled or gives no lease, it
// returns 0 before the reset, so the previous results and the list stay as they were.
int32_t SongSearch::findSong(std::u16string_view query, int32_t maximum, int32_t typeFilter,
                             ZelResultCallback callback, int32_t order, int32_t descending) {
  SongIndex& idx = SongIndex::global();
  IndexStatus* status = Indexer::global().status();
  // While stage 1 writes names the index is not searched; stage 2 leaves searching on.
  if (!idx.isOpen() || !status || ald(status->active) == 1) return 0;
  SongIndex::Lease lease = idx.lease();
  if (!lease) return 0;
  running_.store(true);
  // Clears the running mark on every way out, an exception included.
  struct Done {
    std::atomic<bool>& f;
    ~Done() { f.store(false); }
  } done{running_};

  // The lower bound matters because SQLite takes a negative LIMIT as no limit at all.
  int32_t max = maximum < 0 ? 0 : (maximum > kMaxResults ? kMaxResults : maximum);
  bool partial = SettingsStore::global().getRegInt("Partial Word Search", 1) != 0;
  resetSearchResults();
  std::u16string q;
  FoldKeywords(query, q, FoldMode::Query);
  int32_t count = 0;
  // A query without a searchable character (only blanks and punctuation) finds nothing: it must
  // not list the whole index.
  if (q.find_first_not_of(u' ') != std::u16string::npos) {
    bool ranked = bestMatch_.load();
    SqlStatement st(lease.db(), statementText(ranked, typeFilter, order, descending != 0, max));
    if (st.ok()) {
      st.bindText(st.bindIndex(":query"), std::u16string_view(matchExpression(q, partial)));
      // A match expression the full-text engine refuses fails the first step: no hits.
      while (count < max && st.stepRow()) {
        // The old rows leave the list view with the first hit; a search without hits clears them
        // at the end instead.
        if (count == 0) {
          listView(SearchListAction::RedrawOff);
          listView(SearchListAction::DeleteAllItems);
        }
        int32_t id = static_cast<int32_t>(st.columnInt(0));
        int32_t ftype = static_cast<int32_t>(st.columnInt(3));
        // The hit is stored before the callback runs, so the callback can already read it by its
        // position.
        appendSearchResult(id, st.columnText16(1), st.columnText16(2), ftype,
                           static_cast<int32_t>(st.columnInt(4)), ranked ? st.columnDouble(5) : 0);
        if (callback) callback(id, ftype);
        ++count;
      }
    }
  }
  if (count > 0) {
    // An id of -1 tells the callback that the hits are complete; it is not sent when there were
    // none.
    if (callback) callback(-1, 0);
    listView(SearchListAction::Invalidate);
  } else {
    listView(SearchListAction::RedrawOff);
    listView(SearchListAction::DeleteAllItems);
    listView(SearchListAction::RedrawOn);
    listView(SearchListAction::Invalidate);
  }
  return count;
}

// Returns the song's id, or -1 for a position outside the list, with the outputs untouched. Null
// outputs are skipped; `path` needs room for kResultPathUnits units.
int32_t SongSearch::resultByIndex(int32_t position, char16_t* path, int32_t* fileType,
                                  int32_t* length) {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (position < 0 || static_cast<size_t>(position) >= results_.size()) return -1;
  const SearchResult& r = results_[static_cast<size_t>(position)];
  if (path) plat::copyToField(path, kResultPathUnits, r.folder + u"/" + r.file);
  if (fileType) *fileType = r.fileType;
  if (length) *length = r.length;
  return r.id;
}

// Unlike resultByIndex this returns 0 on success, not the id. After an unranked search the score
// is 0.
int32_t SongSearch::resultScore(int32_t position, double* score) {
  std::lock_guard<std::recursive_mutex> lk(m_);
  if (position < 0 || static_cast<size_t>(position) >= results_.size()) return -1;
  if (score) *score = results_[static_cast<size_t>(position)].score;
  return 0;
}

// findSong reads the flag once, so a change during a search takes effect with the next one.
int32_t SongSearch::setBestMatch(int32_t on) {
  bestMatch_.store(on != 0);
  return 0;
}

int32_t SongSearch::setFuzzy(int32_t on) {
  return SettingsStore::global().setRegInt("Partial Word Search", on);
}

void SongSearch::resetForTesting() {
  resetSearchResults();
  bestMatch_.store(false);
  running_.store(false);
}

}  // namespace zel
