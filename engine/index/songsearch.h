#pragma once
// The song search: turns a typed query into a full-text match over the folded keywords of the
// index, runs one statement built from fixed pieces (query form, type filter, order, limit) with
// the query always bound as a parameter, and keeps the hits for the program to read by position.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zel_index.h"

namespace zel {

struct SearchResult {
  int32_t id = 0;
  // UTF-8, at most 259 characters each; made wide only for the hits the program reads.
  std::string folder, file;
  int32_t fileType = 0;
  int32_t length = 0;
  double score = 0;  // 0 when the search was not ranked
};

// What the search does to the program's search list view around a search; the list painting
// registers the hook that carries it out.
enum class SearchListAction { RedrawOff, DeleteAllItems, RedrawOn, Invalidate };
using SearchListHook = void (*)(SearchListAction);

class SongSearch {
 public:
  static SongSearch& global();

  static constexpr int32_t kMaxResults = 1000;
  static constexpr size_t kMaxExpressionChars = 511;

  int32_t findSong(std::u16string_view query, int32_t maximum, int32_t typeFilter,
                   ZelResultCallback callback, int32_t order, int32_t descending);
  int32_t resultByIndex(int32_t position, char16_t* path, int32_t* fileType, int32_t* length);
  int32_t resultScore(int32_t position, double* score);
  // A copy of the hit at the position; nullopt outside the results.
  std::optional<SearchResult> result(int32_t position) const;
  int32_t setBestMatch(int32_t on);
  int32_t setFuzzy(int32_t on);

  // Set while a search runs; the list painting skips painting meanwhile.
  bool searchRunning() const { return running_.load(); }
  static void setSearchListHook(SearchListHook hook);

  // The full-text match expression of a folded query (FoldKeywords in query mode).
  static std::u16string matchExpression(std::u16string_view folded, bool partialWords);
  // A query of prefix words split for the ranked search: the words of one or two letters that
  // are shorter than another word of the query (the prefixes with the longest lists of terms to
  // merge) left out of the expression, to be looked for in the rows the rest finds. Nothing when
  // no word is left out.
  struct SplitQuery {
    std::u16string expression;
    std::vector<std::string> scanned;  // UTF-8
  };
  static std::optional<SplitQuery> splitShortWords(std::u16string_view folded, bool partialWords);
  // The statement of a search: fixed pieces and the numeric limit; the match is a parameter.
  // A ranked search returns what this statement with `ranked` returns, found in two steps.
  static std::string statementText(bool ranked, int32_t typeFilter, int32_t order,
                                   bool descending, int32_t maximum);

  void resetSearchResults();
  void appendSearchResult(int32_t id, std::string folder, std::string file, int32_t fileType,
                          int32_t length, double score);
  size_t resultCount() const;

  // Tests start from a fresh search, with no rows kept from searches before.
  void resetForTesting();

 private:
  SongSearch() = default;
  mutable std::recursive_mutex m_;  // the callback may read hits while the search runs
  std::vector<SearchResult> results_;
  std::atomic<bool> running_{false};
  std::atomic<bool> bestMatch_{false};
};

}  // namespace zel
