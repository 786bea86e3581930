#pragma once
// The ranking function of the song search, registered on every connection of the index as the
// full-text auxiliary function early_match_bonus(songs_search). It prefers a match early in the
// file name, then early in the folder names, then in the tag words.
//
// Beside it, early_match_collect(songs_search, scores) gives every match the same score but hands
// it, with the row id, to the MatchScores bound as `scores` (a pointer of type
// kMatchScoresPointer), and returns 0: as a term of the WHERE clause it scores all matches of a
// search in one step of the statement, without a result row for each.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zel {

struct MatchScores {
  // Prefix words the match expression leaves out (folded, ASCII letters and digits): a row
  // matches only with a token beginning with each of them, and their tokens count as hits of
  // the search as if the expression had held them, each word a phrase of its own.
  std::vector<std::string> scanned;
  std::vector<std::pair<double, int64_t>> scored;  // score, row id
};
inline constexpr const char* kMatchScoresPointer = "zel_match_scores";

// 0 when both are registered; 1 when the full-text extension gave no API; else the library's
// error.
int registerEarlyMatchBonus(sqlite3* db);

// The score of a row from its hit count and the best token offset in each column (kw_file,
// kw_path, kw_xtra). Higher is better.
double earlyMatchScore(int hits, int bestFile, int bestPath, int bestXtra);

}  // namespace zel
