/*
 * Drives searches from typed text to listed hits over small libraries set up through the fixture.
 * Text is folded in Query mode, matchExpression makes it a full-text expression, and zelFindSong
 * runs the search, after which hits are read back by position until the next search replaces them.
 * Some tests check one stage alone; the ranked comparisons hold zelFindSong against a single
 * reference statement on the same index. Best match and fuzzy are settings that stay in force from
 * one search to the next.
 */
#include "engine/index/earlymatchbonus.h"
#include "engine/index/songnames.h"
#include "engine/index/songrowwriter.h"
#include "tests/engine/index/test_index_fixture.h"

using indextest::fake;
using indextest::IndexTest;
using indextest::tagsOf;
using zel::SearchListAction;
using zel::SongSearch;

namespace {

// The callbacks have no context argument, so what they are told lands in variables at file level.
// Searches append here, so a test that counts calls must do so before its second search.
std::vector<std::pair<int32_t, int32_t>> g_calls;
void onResult(int32_t id, int32_t ftype) { g_calls.emplace_back(id, ftype); }

std::vector<SearchListAction> g_list;
void onList(SearchListAction a) { g_list.push_back(a); }

// Folding comes first because matchExpression reads the folded form: a leading quote, slash or
// colon picks the kind of expression, and a final blank marks the last word as finished.
std::string expression(const char* typed, bool partial) {
  std::u16string q;
  zel::FoldKeywords(plat::utf8ToUtf16(typed), q, zel::FoldMode::Query);
  return plat::utf16ToUtf8(SongSearch::matchExpression(q, partial));
}

class SearchTest : public IndexTest {
 protected:
  // The vectors are emptied after the base set-up and the hook goes in last, so they start without
  // anything the set-up caused.
  void SetUp() override {
    IndexTest::SetUp();
    g_calls.clear();
    g_list.clear();
    SongSearch::setSearchListHook(onList);
  }
  void TearDown() override {
    SongSearch::setSearchListHook(nullptr);
    IndexTest::TearDown();
  }
  // Hits of a search as file names, in result order.
  std::vector<std::string> find(const char* typed, int32_t filter = 0, int32_t order = 0,
                                int32_t desc = 0, int32_t max = 1000) {
    // Hits are fetched by position after the search has returned, so the names show the order it
    // settled on.
    std::u16string q = plat::utf8ToUtf16(typed);
    int32_t n = zelFindSong(q.c_str(), max, filter, onResult, order, desc);
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) {
      char16_t path[520];
      EXPECT_GE(zelGetResultByIndex(i, path, nullptr, nullptr), 0);
      names.push_back(plat::fileName(plat::utf16ToUtf8(path)));
    }
    return names;
  }
};

}  // namespace

// With partial on, each plain word gets a star and matches as a prefix. With it off the last word
// alone does, unless a blank follows: "love" gives "love*" but "love " stays "love ". A leading
// quote or slash makes the whole a phrase with one star at its end. A related query joins its
// words with OR and leaves out the file type, words such as "the" and "of", and the number 07,
// while 1999 stays.
TEST(IndexSearch, MatchExpressions) {
  struct Case {
    const char* typed;
    bool partial;
    const char* expr;
  } cases[] = {
      {"love", true, "love* "},
      {"love", false, "love*"},
      {"love ", false, "love "},
      {"the beatles", true, "the* beatles* "},
      {"the beatles", false, "the beatles*"},
      {"\"love me", true, "\"love me\"*"},
      {"\\karaoke", true, "\"/  karaoke\"*"},
      {"/karaoke", false, "\"/  karaoke\"*"},
      {"related:/music/Pop/Artist - Song 1999 (Live).mp3", true, "(artist OR song OR 1999 OR live)"},
      {"related:/m/The Way of 07 - An A.mp3", true, "(way)"},
      {"related:/m/a.mp3", true, "()"},
  };
  for (const Case& c : cases) EXPECT_EQ(expression(c.typed, c.partial), c.expr) << c.typed;

  // At most 511 characters, whole words only.
  std::string many;
  // The 200 words come to 1490 characters, but folding reads 259 of them, about 38 words, so a
  // star on each still leaves the expression under the limit.
  for (int i = 0; i < 200; ++i) many += "word" + std::to_string(i) + " ";
  std::u16string q;
  zel::FoldKeywords(plat::utf8ToUtf16(many), q, zel::FoldMode::Query);
  for (bool partial : {true, false}) {
    std::u16string e = SongSearch::matchExpression(q, partial);
    EXPECT_LE(e.size(), SongSearch::kMaxExpressionChars);
    EXPECT_GT(e.size(), 200u);
    EXPECT_TRUE(e.back() == u' ' || e.back() == u'*');
  }
}

TEST(IndexSearch, StatementIsBuiltFromFixedPieces) {
  // The score is the sixth column, which the ranked comparisons read as column 5. The expression
  // is bound as :query and does not become part of the SQL text.
  EXPECT_EQ(SongSearch::statementText(true, 2, 1, true, 1000),
            "SELECT s.id, s.raw_path, s.raw_file, s.ftype, s.len , early_match_bonus(songs_search) "
            "as raw_score FROM songs s JOIN songs_search f ON s.id = f.rowid WHERE songs_search "
            "MATCH :query AND s.len != 0 AND (ftype = 3 or ftype = 4) ORDER BY raw_score DESC, "
            "s.raw_file COLLATE NOCASE DESC, s.raw_path COLLATE NOCASE DESC LIMIT 1000;");
  // Filter 7 is not one of the filters in use, 0 to 4, and adds no condition on the type.
  EXPECT_EQ(SongSearch::statementText(false, 7, 2, false, 5),
            "SELECT s.id, s.raw_path, s.raw_file, s.ftype, s.len FROM songs s JOIN songs_search f "
            "ON s.id = f.rowid WHERE songs_search MATCH :query AND s.len != 0  ORDER BY len ASC, "
            "raw_path COLLATE NOCASE ASC, raw_file COLLATE NOCASE ASC LIMIT 5;");
}

TEST(IndexSearch, EarlyMatchScore) {
  // These terms add up to 100.1002, the score expected of the best hit in the next test.
  EXPECT_DOUBLE_EQ(zel::earlyMatchScore(1, 1, 100000, 9999), 1e-4 + 0.1 + 1e-4 + 100);
  EXPECT_DOUBLE_EQ(zel::earlyMatchScore(1, 0, 100000, 9999), zel::earlyMatchScore(1, 1, 100000, 9999));
  EXPECT_DOUBLE_EQ(zel::earlyMatchScore(2, 1000000, 1, 0), 1 + 0.2 + 10 + 1e-4);
}

// The four hits carry the word at the start of the file name, further on in it, in the folder
// name, and in the tags alone. They are created in another order, so the ranking has to come from
// the score.
TEST_F(SearchTest, BestMatchRanksFileNameThenFolderThenTags) {
  song("Other/Zzz - Tagged.mp3");
  // Tags are keyed by the bare file name and have to be in place before indexAll runs.
  fake().tags["Zzz - Tagged.mp3"] = tagsOf("Nobody", "Lovely Day");
  song("Lovesongs/Track - One.mp3");
  song("Other/My Lovely - Thing.mp3");
  song("Other/Lovely Song - Here.mp3");
  song("Other/Nothing - Here.mp3");
  setSearchFolders({music.path()});
  indexAll();
  zelSetBestMatch(1);
  std::vector<std::string> want = {"Lovely Song - Here.mp3", "My Lovely - Thing.mp3",
                                   "Track - One.mp3", "Zzz - Tagged.mp3"};
  EXPECT_EQ(find("love"), want);
  double first = 0, last = 0;
  zelGetResultScore(0, &first);
  zelGetResultScore(3, &last);
  EXPECT_NEAR(first, 100.1002, 1e-3);
  EXPECT_NEAR(last, 1.1, 1e-2);
  EXPECT_EQ(zelGetResultScore(4, &last), -1);
  // The program hears of every hit in order, then of the end.
  ASSERT_EQ(g_calls.size(), 5u);
  // Four hits make five calls, because id -1 tells the listener that no more follow.
  EXPECT_EQ(g_calls.back(), std::make_pair(-1, 0));
  // Drawing held while the rows go in, and on again once they are all in.
  EXPECT_EQ(g_list, (std::vector<SearchListAction>{SearchListAction::RedrawOff,
                                                   SearchListAction::DeleteAllItems,
                                                   SearchListAction::RedrawOn,
                                                   SearchListAction::Invalidate}));

  // Unranked: by folder, then file name, ignoring letter case.
  zelSetBestMatch(0);
  // Folder Lovesongs sorts before Other, so the hit that came third by score is now first.
  EXPECT_EQ(find("love").front(), "Track - One.mp3");
  double score = -1;
  zelGetResultScore(0, &score);
  EXPECT_EQ(score, 0);
}

TEST_F(SearchTest, FiltersOrdersAndWhatIsNeverListed) {
  song("A/Alpha - Song.mp3");
  song("A/alpha - Song.zip");
  song("B/Beta - Song.mp4");
  song("B/Gamma - Song.flac");
  song("C/Broken - Song.mp3");
  // The lengths rise in an order unlike that of the names, so a sort by name cannot pass for one
  // by length. A length of 0 marks an unreadable file, which the statement leaves out.
  fake().lengths["Alpha - Song.mp3"] = 300;
  fake().lengths["alpha - Song.zip"] = 100;
  fake().lengths["Beta - Song.mp4"] = 200;
  fake().lengths["Gamma - Song.flac"] = 400;
  fake().lengths["Broken - Song.mp3"] = 0;
  setSearchFolders({music.path()});
  indexAll();
  EXPECT_EQ(find("song").size(), 4u);  // the unreadable file is never listed
  EXPECT_EQ(find("song", 1), (std::vector<std::string>{"Alpha - Song.mp3", "Gamma - Song.flac"}));
  EXPECT_EQ(find("song", 2), (std::vector<std::string>{"alpha - Song.zip"}));
  EXPECT_EQ(find("song", 3), (std::vector<std::string>{"Beta - Song.mp4"}));
  EXPECT_EQ(find("song", 4).size(), 2u);
  EXPECT_EQ(find("song", 0, 2), (std::vector<std::string>{"alpha - Song.zip", "Beta - Song.mp4",
                                                         "Alpha - Song.mp3", "Gamma - Song.flac"}));
  EXPECT_EQ(find("song", 0, 2, 1).front(), "Gamma - Song.flac");
  EXPECT_EQ(find("song", 0, 1, 1).front(), "Gamma - Song.flac");
  EXPECT_EQ(find("song", 0, 0, 0, 2).size(), 2u);

  // Pending rows are found; blanks alone find nothing.
  {
    // The value -1 marks a pending length; as it is not 0, the row passes the condition len != 0.
    // The lease ends with this block, before the search.
    auto l = zel::SongIndex::global().lease();
    zel::execSql(l.db(), "UPDATE songs SET len = -1 WHERE raw_file = 'Beta - Song.mp4';");
  }
  EXPECT_EQ(find("beta"), (std::vector<std::string>{"Beta - Song.mp4"}));
  EXPECT_EQ(find("  ").size(), 0u);
  EXPECT_EQ(find("*").size(), 0u);

  // Whole words when partial words are off.
  EXPECT_EQ(zelSetFuzzy(0), 1);
  // The blank closes the word, so "alph" no longer counts as a prefix of alpha.
  EXPECT_EQ(find("alph ").size(), 0u);
  EXPECT_EQ(find("son alpha").size(), 0u);   // only the last word is a prefix
  EXPECT_EQ(find("alpha son").size(), 2u);
  zelSetFuzzy(1);
  EXPECT_EQ(find("son alph").size(), 2u);
}

TEST_F(SearchTest, PhrasePathAndRelatedQueries) {
  song("Karaoke Hits/Artist - Song 1999 (Live).mp3");
  song("Karaoke Hits/Other - Artist Story.mp3");
  song("Karaoke Hits/Nothing - Common.mp3");
  song("Pop/Live - Forever.mp3");
  song("Pop/Love Me - Tender.mp3");
  song("Pop/Me Love - Tender.mp3");
  setSearchFolders({music.path()});
  indexAll();
  // A phrase needs its words side by side and in order, which shuts out "Me Love". It works
  // without a closing quote, and its last word may be unfinished, as in "love m".
  EXPECT_EQ(find("\"love me"), (std::vector<std::string>{"Love Me - Tender.mp3"}));
  EXPECT_EQ(find("\"love m"), (std::vector<std::string>{"Love Me - Tender.mp3"}));
  EXPECT_EQ(find("/karaoke").size(), 3u);  // a folder name that begins so
  EXPECT_EQ(find("/hits").size(), 0u);     // not where a name begins
  EXPECT_EQ(find("/love").size(), 1u);
  // Words joined by OR let in "Live - Forever" from another folder, while "Nothing - Common" in
  // the same folder shares none of them. The hits are sorted before comparing because their rank
  // is not the point here.
  std::string related = "related:" + dir("Karaoke Hits/Artist - Song 1999 (Live).mp3");
  std::vector<std::string> hits = find(related.c_str());
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{"Artist - Song 1999 (Live).mp3", "Live - Forever.mp3",
                                            "Other - Artist Story.mp3"}));
  EXPECT_EQ(find("related:/m/a.mp3").size(), 0u);  // nothing usable: no hits, no failure
}

TEST_F(SearchTest, LimitsRefusalsAndEmptyQueries) {
  {
    // Rows are written directly, without creating files, since it takes more than 1000 to reach
    // the cap. flush comes before COMMIT so that rows the writer still holds belong to the
    // transaction.
    auto l = zel::SongIndex::global().lease();
    zel::execSql(l.db(), "BEGIN;");
    zel::SongRowWriter w(l.db(), *zel::songFileProbe(), &status, 1);
    for (int i = 0; i < 1200; ++i)
      w.insertSongRow(plat::utf8ToUtf16(music.path() + "/Many - Song " + std::to_string(i) + ".mp3"), 1);
    w.flush();
    zel::execSql(l.db(), "COMMIT;");
  }
  EXPECT_EQ(zelFindSong(u"many", 5000, 0, nullptr, 0, 0), 1000);
  EXPECT_EQ(zelGetResultByIndex(999, nullptr, nullptr, nullptr) > 0, true);
  EXPECT_EQ(zelGetResultByIndex(1000, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(zelFindSong(u"many", -3, 0, nullptr, 0, 0), 0);

  g_list.clear();
  // A query without words still clears the list and drops the earlier hits, but the callback is
  // not called, not even with the closing -1.
  EXPECT_EQ(zelFindSong(u"?!-.", 100, 0, onResult, 0, 0), 0);  // folds to nothing
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(g_list, (std::vector<SearchListAction>{SearchListAction::RedrawOff,
                                                   SearchListAction::DeleteAllItems,
                                                   SearchListAction::RedrawOn,
                                                   SearchListAction::Invalidate}));
  EXPECT_EQ(zelGetResultByIndex(0, nullptr, nullptr, nullptr), -1);

  // Stage 1 running, or no index: nothing at all happens to the list.
  g_list.clear();
  // A search is refused while active is 1 and answered while it is 2.
  zel::ast(status.active, 1);
  EXPECT_EQ(zelFindSong(u"many", 100, 0, onResult, 0, 0), 0);
  zel::ast(status.active, 2);
  EXPECT_EQ(zelFindSong(u"many", 10, 0, nullptr, 0, 0), 10);
  zel::ast(status.active, 0);
  ASSERT_EQ(sqlCleanup(), 0);
  g_list.clear();
  EXPECT_EQ(zelFindSong(u"many", 100, 0, onResult, 0, 0), 0);
  EXPECT_TRUE(g_list.empty());
  EXPECT_EQ(zelFindSong(nullptr, 100, 0, onResult, 0, 0), 0);
}

TEST_F(SearchTest, GuestTermsCannotBreakOrWidenAQuery) {
  song("A/Love - Song.mp3");
  song("A/Love - Other.mp3");
  song("A/Hate - Song.mp3");
  song("A/Or - Else.mp3");
  setSearchFolders({music.path()});
  indexAll();
  size_t love = find("love").size();
  ASSERT_EQ(love, 2u);
  // Full-text operators are written in capitals, and folding lowers them to plain words: "love OR
  // hate" asks for a row with love, or and hate together, and there is none. The input may
  // therefore narrow the hits for love but not add to them.
  const char* hostile[] = {
      "love\" OR \"*",         "love OR hate",         "love NOT song",     "NEAR(love song)",
      "{kw_file kw_path}: love", "kw_file:love",        "love*",             "^love",
      "love'); DROP TABLE songs; --", "\"\"\"",         "(((",               "love) OR (hate",
      "*",                     "+love -song",          "love AND hate",     "%_%",
      "related:",              "\"love\" OR \"hate\"", "/love\" OR \"/hate",
      "\\\"love",              "love\x1a",             "’`´",               "love…hate",
  };
  for (const char* h : hostile) {
    std::vector<std::string> hits = find(h);
    EXPECT_LE(hits.size(), love) << h;
    for (const std::string& name : hits) EXPECT_EQ(name.rfind("Love", 0), 0u) << h << ": " << name;
  }
  // Of these 10000 characters folding reads at most 259. The hits are not looked at; what counts
  // is that the table keeps its four rows and love finds as much as before.
  std::string huge(5000, '"');
  huge += std::string(5000, '{');
  find(huge.c_str());
  EXPECT_EQ(rows(), 4);
  EXPECT_EQ(find("love").size(), love);
}

TEST_F(SearchTest, RankedSearchGivesWhatTheOneRankedStatementGives) {
  // Many equal scores, several types, unreadable rows and folders that differ in letter case.
  const char* folders[] = {"Alpha", "alpha2", "Beta", "beta/Sub", "Gamma"};
  const char* exts[] = {".mp3", ".zip", ".mp4", ".flac"};
  int n = 0;
  for (const char* f : folders) {
    // As 12 is a multiple of 4, a number has the same type in each folder, so one name occurs five
    // times and the path has to break the tie. Lengths are keyed by name, so those of the last
    // folder, n from 48 to 59, hold for all five: 49 and 56 are multiples of 7, which makes
    // numbers 1 and 8 unreadable.
    for (int i = 0; i < 12; ++i, ++n) {
      std::string name = (i % 3 == 0 ? "Love Song " : i % 3 == 1 ? "My Love " : "Other Tune ") +
                         std::to_string(i) + " - Love Artist" + exts[n % 4];
      song(std::string(f) + "/" + name);
      fake().lengths[name] = n % 7 == 0 ? 0 : 100 + n % 5;
    }
  }
  setSearchFolders({music.path()});
  indexAll();
  zelSetBestMatch(1);
  auto lease = zel::SongIndex::global().lease();
  for (const char* typed : {"love", "love song", "tune", "alpha", "\"my love"}) {
    std::u16string q;
    zel::FoldKeywords(plat::utf8ToUtf16(typed), q, zel::FoldMode::Query);
    // The reference has to use the same choice of partial words as the fuzzy setting that
    // zelFindSong follows.
    std::u16string expr = SongSearch::matchExpression(q, true);
    for (int filter = 0; filter <= 4; ++filter) {
      for (int order = 0; order <= 2; ++order) {
        for (int desc = 0; desc <= 1; ++desc) {
          // A limit of 7 can cut through a run of equal scores, where the tie-break decides which
          // rows are listed at all.
          for (int max : {7, 1000}) {
            zel::SqlStatement ref(lease.db(), SongSearch::statementText(true, filter, order, desc, max));
            ref.bindText(1, std::u16string_view(expr));
            std::vector<std::pair<int64_t, double>> want;
            while (ref.stepRow()) want.emplace_back(ref.columnInt(0), ref.columnDouble(5));
            int32_t hits = zelFindSong(plat::utf8ToUtf16(typed).c_str(), max, filter, nullptr, order, desc);
            std::vector<std::pair<int64_t, double>> got;
            for (int32_t i = 0; i < hits; ++i) {
              double score = 0;
              zelGetResultScore(i, &score);
              got.emplace_back(zelGetResultByIndex(i, nullptr, nullptr, nullptr), score);
            }
            EXPECT_EQ(got, want) << typed << " filter " << filter << " order " << order
                                 << " desc " << desc << " max " << max;
          }
        }
      }
    }
  }
}

namespace {

// The hits of a ranked search beside those of the one ranked statement, for every filter, order
// and direction, with a short and a long list.
void expectRankedAsTheOneStatement(const char* typed) {
  // The lease is held while zelFindSong runs on the same thread, so a search must not wait for it
  // to end.
  auto lease = zel::SongIndex::global().lease();
  std::u16string q;
  zel::FoldKeywords(plat::utf8ToUtf16(typed), q, zel::FoldMode::Query);
  const std::u16string expr = SongSearch::matchExpression(q, true);
  for (int filter = 0; filter <= 4; ++filter)
    for (int order = 0; order <= 2; ++order)
      for (int desc = 0; desc <= 1; ++desc)
        for (int max : {7, 150, 1000}) {
          zel::SqlStatement ref(lease.db(), SongSearch::statementText(true, filter, order, desc, max));
          ref.bindText(1, std::u16string_view(expr));
          std::vector<std::pair<int64_t, double>> want, got;
          while (ref.stepRow()) want.emplace_back(ref.columnInt(0), ref.columnDouble(5));
          int32_t hits = zelFindSong(plat::utf8ToUtf16(typed).c_str(), max, filter, nullptr, order, desc);
          for (int32_t i = 0; i < hits; ++i) {
            double score = 0;
            zelGetResultScore(i, &score);
            got.emplace_back(zelGetResultByIndex(i, nullptr, nullptr, nullptr), score);
          }
          // A mismatch ends this helper at once but not the calling test, which goes on to its
          // next query.
          ASSERT_EQ(got, want) << typed << " filter " << filter << " order " << order << " desc "
                               << desc << " max " << max;
        }
}

}  // namespace

// The longer words stay in the expression, and the short ones are handed over for scanning in
// typed order. Two letters are short only beside something longer: "do s" keeps do, while "s love
// 1 my" scans my. In "do re" there is no longer word to search by, so nothing is split.
TEST(IndexSearch, ShortWordsOfAPrefixQueryAreSplitOff) {
  auto split = [](const char* typed, bool partial = true) {
    std::u16string q;
    zel::FoldKeywords(plat::utf8ToUtf16(typed), q, zel::FoldMode::Query);
    auto s = SongSearch::splitShortWords(q, partial);
    if (!s) return std::string("-");
    std::string out = plat::utf16ToUtf8(s->expression) + "|";
    for (const std::string& w : s->scanned) out += w + ",";
    return out;
  };
  EXPECT_EQ(split("love s"), "love* |s,");
  EXPECT_EQ(split("do s"), "do* |s,");
  EXPECT_EQ(split("s love 1 my"), "love* |s,1,my,");
  EXPECT_EQ(split("love"), "-");
  EXPECT_EQ(split("do re"), "-");  // no word is longer
  EXPECT_EQ(split("love s", false), "-");
  EXPECT_EQ(split("\"love s"), "-");
  EXPECT_EQ(split("/love s"), "-");
  EXPECT_EQ(split("related:/m/Love - S.mp3"), "-");
}

// Words of one or two letters are looked for in the rows the rest of the query finds; the hits,
// their scores and their order stay those of the whole expression, across more equal scores than
// one read of rows takes.
TEST_F(SearchTest, RankedSearchWithShortWordsGivesWhatTheOneRankedStatementGives) {
  const char* exts[] = {".mp3", ".zip", ".mp4", ".flac"};
  // Names of one shape give the long run of equal scores. Every ninth row, 15 in all, has length 0
  // and must not take up a place in the list.
  for (int i = 0; i < 130; ++i) {
    std::string name = "Love Story " + std::to_string(i) + " - Singer" + exts[i % 4];
    song(std::string(i % 2 ? "Soul" : "soul2") + "/" + name);
    if (i % 9 == 0) fake().lengths[name] = 0;
  }
  // In these rows words with s stand in folder and file name at once, several times in one name,
  // or in the tags.
  song("Lost/Sub/Sam Smith - Stay Love Song.mp3");
  song("Lost/Last Sunset - Lana Love.zip");
  song("Lost/Love Sss - S S S.mp3");
  song("Other/Lullaby - Sleep Love.mp3");
  fake().tags["Lullaby - Sleep Love.mp3"] = tagsOf("Sade", "Smooth Operator", "Summer Love", "Soul");
  song("Other/Lovely - Day.mp3");
  fake().tags["Lovely - Day.mp3"] = tagsOf("", "", "Silent Night", "", 1999);
  setSearchFolders({music.path()});
  indexAll();
  zelSetBestMatch(1);
  // Among these are a short word typed twice, one typed before the long word, two different ones,
  // and "zz s", whose kept word is in none of the names.
  for (const char* typed : {"love s", "lo s", "love s s", "l love", "sam l", "love 1",
                            "lovely s", "love sa", "love so s", "love x", "zz s", "story 1 s"})
    expectRankedAsTheOneStatement(typed);
}

// What a ranked search keeps of the rows it read is dropped once the index changes, whether the
// change comes through the searching thread's own connection or another thread's: names that
// reorder a run of equal scores, a length that takes a row off the list, a type the filter turns
// away.
TEST_F(SearchTest, RankedSearchSeesRowsChangedSinceTheSearchBefore) {
  for (int i = 0; i < 6; ++i)
    song("Folder" + std::to_string(i) + "/Love Song " + std::to_string(i) + ".mp3");
  setSearchFolders({music.path()});
  indexAll();
  zelSetBestMatch(1);
  struct Change {
    bool otherThread;
    const char* sql;
  };
  // The changes add up: each one works on the rows as the earlier ones left them.
  const Change changes[] = {
      {false, "UPDATE songs SET raw_path = raw_path || '/zz' WHERE raw_file = 'Love Song 0.mp3';"},
      {true, "UPDATE songs SET raw_path = '/' WHERE raw_file = 'Love Song 4.mp3';"},
      {true, "UPDATE songs SET raw_file = 'A Love Song.mp3' WHERE raw_file = 'Love Song 5.mp3';"},
      {false, "UPDATE songs SET len = 0 WHERE raw_file = 'Love Song 1.mp3';"},
      {true, "UPDATE songs SET ftype = 5 WHERE raw_file = 'Love Song 2.mp3';"},
  };
  // This round comes before the first change so that the later ones have rows from an earlier
  // search that could be out of date.
  expectRankedAsTheOneStatement("love");
  for (const Change& c : changes) {
    // The lease is taken inside the lambda, so the statement uses the connection of the thread
    // that runs it. Joining that thread completes the change before the next comparison.
    auto run = [&] {
      auto lease = zel::SongIndex::global().lease();
      ASSERT_TRUE(zel::execSql(lease.db(), c.sql)) << c.sql;
    };
    if (c.otherThread) std::thread(run).join();
    else run();
    // The reference statement reads the rows anew, so anything outdated in the search shows up as
    // a difference.
    expectRankedAsTheOneStatement("love");
  }
}
