#pragma once
// The ranking function of the song search, registered on every connection of the index as the
// full-text auxiliary function early_match_bonus(songs_search). It prefers a match early in the
// file name, then early in the folder names, then in the tag words.
struct sqlite3;

namespace zel {

// 0 when registered; 1 when the full-text extension gave no API; else the library's error.
int registerEarlyMatchBonus(sqlite3* db);

// The score of a row from its hit count and the best token offset in each column (kw_file,
// kw_path, kw_xtra). Higher is better.
double earlyMatchScore(int hits, int bestFile, int bestPath, int bestXtra);

}  // namespace zel
