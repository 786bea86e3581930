/*
 * Checks how the song index is stored: its schema, rows written and renewed, lookups by path,
 * closing and reopening, repair of a damaged file, and reset to a backup. A fixture test begins
 * with an open, empty index in temporary folders and a status record bound to it. Rows come either
 * from a SongRowWriter on a leased connection or from an indexer run that is joined, and are read
 * back through column(), rows() or the public lookups. Leases taken in an inner block are gone
 * before the test closes the index. The last test does without the fixture and runs the command
 * line tool over a damaged file.
 */
#include <sqlite3.h>

#include <functional>

#include "engine/index/indexreport.h"
#include "engine/index/songrowwriter.h"
#include "tests/engine/index/test_index_fixture.h"
#include "tests/platform/media_fixtures.h"

using indextest::IndexTest;

namespace {

// The schema as stored, object by object. The path and file-name columns compare exactly.
const std::map<std::string, std::string> kExpectedSchema = {
    {"songs",
     "CREATE TABLE songs (   id INTEGER PRIMARY KEY AUTOINCREMENT,   discid TEXT COLLATE NOCASE,"
     "   artist TEXT COLLATE NOCASE,   title TEXT COLLATE NOCASE,   track INTEGER,   kw_file TEXT "
     "COLLATE NOCASE,   kw_path TEXT COLLATE NOCASE,   kw_xtra TEXT COLLATE NOCASE,   raw_path "
     "TEXT COLLATE BINARY,   raw_file TEXT COLLATE BINARY,   ftype INTEGER,   len INTEGER,   mtime "
     "INTEGER,   last_seen INTEGER,   UNIQUE(raw_path, raw_file) )"},
    {"idx_artist", "CREATE INDEX idx_artist ON songs(artist)"},
    {"idx_raw_file", "CREATE INDEX idx_raw_file ON songs(raw_file)"},
    {"songs_search",
     "CREATE VIRTUAL TABLE songs_search USING fts5(   kw_file,   kw_path,   kw_xtra,   "
     "content='songs',   content_rowid='id',   tokenize = \"unicode61 tokenchars '/' "
     "remove_diacritics 2\" )"},
    {"songs_ai",
     "CREATE TRIGGER songs_ai AFTER INSERT ON songs BEGIN   INSERT INTO songs_search(rowid, "
     "kw_file, kw_path, kw_xtra)   VALUES (new.id, new.kw_file, new.kw_path, new.kw_xtra); END"},
    {"songs_au",
     "CREATE TRIGGER songs_au AFTER UPDATE ON songs FOR EACH ROW WHEN (old.kw_xtra IS NOT "
     "new.kw_xtra) BEGIN   INSERT INTO songs_search(songs_search, rowid, kw_file, kw_path, "
     "kw_xtra)   VALUES('delete', old.id, old.kw_file, old.kw_path, old.kw_xtra);   INSERT INTO "
     "songs_search(rowid, kw_file, kw_path, kw_xtra)   VALUES (new.id, new.kw_file, new.kw_path, "
     "new.kw_xtra); END"},
    {"songs_ad",
     "CREATE TRIGGER songs_ad AFTER DELETE ON songs BEGIN   INSERT INTO songs_search(songs_search, "
     "rowid, kw_file, kw_path, kw_xtra)   VALUES('delete', old.id, old.kw_file, old.kw_path, "
     "old.kw_xtra); END"},
};

// Keeps only objects that have SQL of their own. The index behind the UNIQUE constraint has NULL
// there, sqlite_sequence comes with AUTOINCREMENT, and fts5 makes its own songs_search_... tables.
// The LIKE pattern needs at least one character after "songs_search", so the virtual table itself
// stays in the result.
std::map<std::string, std::string> storedSchema(sqlite3* db) {
  std::map<std::string, std::string> out;
  zel::SqlStatement s(db,
                      "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT "
                      "LIKE 'songs_search_%' AND name != 'sqlite_sequence';");
  while (s.stepRow()) out[s.columnText(0)] = s.columnText(1);
  return out;
}

// Counts through the full-text index rather than the songs table, so the answer shows whether the
// triggers kept that index in step. It takes a lease of its own; -1 means that the query gave no
// row, which differs from 0 matches.
int64_t ftsMatches(const char* expr) {
  auto l = zel::SongIndex::global().lease();
  zel::SqlStatement s(l.db(), "SELECT COUNT(*) FROM songs_search WHERE songs_search MATCH ?;");
  s.bindText(1, std::string_view(expr));
  return s.stepRow() ? s.columnInt(0) : -1;
}


}  // namespace

TEST_F(IndexTest, NewIndexGetsTheWholeSchemaAndAnExistingOneIsNeverReschemed) {
  {
    auto l = zel::SongIndex::global().lease();
    ASSERT_TRUE(l);
    EXPECT_EQ(storedSchema(l.db()), kExpectedSchema);
    // The dropped index serves as a marker: if opening an existing database ran the schema
    // statements again, idx_artist would be back after the reopen below.
    zel::execSql(l.db(), "DROP INDEX idx_artist;");
  }
  EXPECT_EQ(sqlInitialize(), -1);  // already open
  // The lease above ended with its block, so the index can close. A second close finds nothing
  // open and answers -1.
  EXPECT_EQ(sqlCleanup(), 0);
  EXPECT_EQ(sqlCleanup(), -1);
  ASSERT_EQ(sqlInitialize(), 0);
  auto l = zel::SongIndex::global().lease();
  EXPECT_EQ(storedSchema(l.db()).count("idx_artist"), 0u);
  int64_t journal = -1;
  {
    // Write-ahead logging is what lets a reader go on beside an open write transaction, which
    // ReadersDoNotSeeTheIndexersOpenTransaction relies on.
    zel::SqlStatement s(l.db(), "PRAGMA journal_mode;");
    ASSERT_TRUE(s.stepRow());
    EXPECT_EQ(s.columnText(0), "wal");
    journal = 0;
  }
  EXPECT_EQ(journal, 0);
}

// A damaged index (overwritten, cut short, a page overwritten) is set aside as it was, the user
// is told once, and a new index is made in its place; the next run fills it from every search
// folder, whatever mode the program asked for. The newest damaged copy wins.
TEST_F(IndexTest, ADamagedIndexIsSetAsideToldAndBuiltAnew) {
  // Three hundred long names spread the database over a good number of pages, so that half a file
  // and a page in the middle are real damage.
  for (int i = 0; i < 300; ++i) song("Pop/Artist " + std::to_string(i) + " - A Fairly Long Song Title.mp3");
  setSearchFolders({music.path()});
  indexAll();
  ASSERT_EQ(rows(), 300);
  zel::IndexReport::setMessageBox(indextest::recordNotice);
  const std::string db = data.file("songlist.db");
  // Each damage function gets the bytes of the closed database and returns those to write back.
  // The same bytes are later compared with the copy that was set aside.
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"overwritten", [](const std::string& b) { return std::string(b.size(), 'J'); }},
      {"cut short", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"a page overwritten", [](const std::string& b) {
         std::string d = b;
         // Rounds down to a page boundary near the middle. With 409600 bytes, 409600 / 4096 / 2 is
         // 50, so the overwritten page starts at 204800. The start of the file stays as it was, so
         // its header still looks like a database.
         size_t page = (d.size() / 4096 / 2) * 4096;
         std::fill(d.begin() + long(page), d.begin() + long(page + 4096), '\xA5');
         return d;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closing comes first because it folds the log into the database file; otherwise the bytes
    // read here could lack rows. From the second case on, this is the index that the previous case
    // rebuilt.
    ASSERT_EQ(sqlCleanup(), 0);
    std::string damaged = c.damage(zeltest::readFile(db));
    zeltest::writeFile(db, damaged);
    // Emptied for each case, so that the single notice expected below belongs to this damage.
    indextest::notices().clear();
    ASSERT_EQ(sqlInitialize(), 0);
    EXPECT_EQ(zeltest::readFile(db + ".damaged"), damaged);
    ASSERT_EQ(zelLoadDB(&status), 0);
    EXPECT_EQ(zel::ald(status.fileCount), 0) << "a new, empty index";
    auto shown = indextest::notices().get();
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 tests for a prefix. The "100" is warning 1, question 0 and buttons 0,
    // which recordNotice joins without separators.
    EXPECT_EQ(shown[0].rfind("ZEL Indexer - Song Index Damaged|The Song Index Was Damaged||100|", 0), 0u)
        << shown[0];
    EXPECT_NE(shown[0].find(db + ".damaged"), std::string::npos) << shown[0];
    // A copy that ends before its first run leaves the full run to the next start.
    ASSERT_EQ(sqlCleanup(), 0);
    ASSERT_EQ(sqlInitialize(), 0);
    // The list was not cleared, so a size still at 1 means that the second start told the user
    // nothing more.
    EXPECT_EQ(indextest::notices().get().size(), 1u);
    // The program's start asks only for the pending rows.
    zel::ast(status.mode, 2);
    // The new index has no pending rows, so a run that kept to mode 2 would leave it empty.
    // Finding 300 rows afterwards shows that the need for a full run outlived the restart.
    ASSERT_EQ(zelReIndex(), 0);
    ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(20)));
    EXPECT_EQ(rows(), 300);
    EXPECT_EQ(get_pending_count(), 0);
  }
  // A sound index opens without a word, and a later run keeps the program's mode: a file gone
  // from its folder keeps its row in a run of the pending rows.
  ASSERT_EQ(sqlCleanup(), 0);
  indextest::notices().clear();
  ASSERT_EQ(sqlInitialize(), 0);
  EXPECT_TRUE(indextest::notices().get().empty());
  ASSERT_TRUE(plat::removeFile(music.file("Pop/Artist 0 - A Fairly Long Song Title.mp3")));
  zel::ast(status.mode, 2);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(20)));
  // A sweep would have left 299 rows, so the count shows that mode 2 was kept this time.
  EXPECT_EQ(rows(), 300);
  // TearDown does not put the message box back, so the test does it.
  zel::IndexReport::setMessageBox(nullptr);
}

TEST_F(IndexTest, KeywordsOfAPath) {
  // File words are in lower case, without the dash and the extension. Folders run from the
  // innermost outwards, each behind its own slash, so /Music/Pop becomes "/ pop / music". A file
  // in the root has just "/ " for its path, with the blank kept.
  auto k = zel::songKeywords(u"/Music/Pop/Artist - Song.mp3");
  EXPECT_EQ(k.file, u"/ artist song");
  EXPECT_EQ(k.path, u"/ pop / music");
  k = zel::songKeywords(u"/song.mp3");
  EXPECT_EQ(k.file, u"/ song");
  EXPECT_EQ(k.path, u"/ ");
  k = zel::songKeywords(u"/a/b/c/Song Title.MP3");
  EXPECT_EQ(k.file, u"/ song title");
  EXPECT_EQ(k.path, u"/ c / b / a");
}

TEST_F(IndexTest, UpsertKeepsAnUnchangedRowAndMakesAChangedOnePending) {
  std::string p = song("Pop/Artist - Song.mp3");
  std::u16string p16 = plat::utf8ToUtf16(p);
  // Each call stands for one run, with its own writer and start time. Nothing here calls flush(),
  // so the row has to be stored by the time the writer goes out of scope.
  auto write = [&](int64_t mtime, int64_t runStart) {
    auto l = zel::SongIndex::global().lease();
    zel::SongRowWriter w(l.db(), *zel::songFileProbe(), &status, runStart);
    ASSERT_TRUE(w.ok());
    w.insertSongRow(p16, mtime);
  };
  write(1000, 10);
  std::string id = column(p, "id");
  // A length of -1 and a NULL kw_xtra mark a row whose file has not been read yet. Artist and
  // title come from the file name until then.
  EXPECT_EQ(column(p, "len"), "-1");
  EXPECT_EQ(column(p, "kw_xtra"), "<null>");
  EXPECT_EQ(column(p, "artist"), "Artist");
  EXPECT_EQ(column(p, "ftype"), "2");
  {
    auto l = zel::SongIndex::global().lease();
    // Plays the part of stage 2 by hand. Changing kw_xtra from NULL to a value fires songs_au,
    // which brings "polka" into the full-text index.
    zel::execSql(l.db(), "UPDATE songs SET len = 180, kw_xtra = 'polka', title = 'Tag Title';");
  }
  EXPECT_EQ(ftsMatches("polka"), 1);
  // The mtime is the same, so what was read from the file survives and only last_seen moves on to
  // the new run.
  write(1000, 20);  // the same file again
  EXPECT_EQ(column(p, "id"), id);
  EXPECT_EQ(column(p, "len"), "180");
  EXPECT_EQ(column(p, "kw_xtra"), "polka");
  EXPECT_EQ(column(p, "title"), "Tag Title");
  EXPECT_EQ(column(p, "last_seen"), "20");
  // Another mtime throws the read values away and makes the row pending again. The row is updated
  // in place, so its id holds.
  write(2000, 30);  // touched
  EXPECT_EQ(column(p, "id"), id);
  EXPECT_EQ(column(p, "len"), "-1");
  EXPECT_EQ(column(p, "kw_xtra"), "<null>");
  EXPECT_EQ(column(p, "title"), "Song");
  // songs_au removes the entry with the old column values before it adds the new one. Without that
  // removal "polka" would still match.
  EXPECT_EQ(ftsMatches("polka"), 0);  // the full-text row was renewed
  EXPECT_EQ(ftsMatches("artist"), 1);
  EXPECT_EQ(get_pending_count(), 1);
}

TEST_F(IndexTest, NamesThatDifferOnlyInCaseAreTwoRowsAndARootFileHasAnEmptyFolder) {
  std::string a = song("Song.mp3"), b = song("song.mp3");
  {
    auto l = zel::SongIndex::global().lease();
    zel::SongRowWriter w(l.db(), *zel::songFileProbe(), &status, 1);
    w.insertSongRow(plat::utf8ToUtf16(a), 5);
    w.insertSongRow(plat::utf8ToUtf16(b), 6);
    // The test makes no file at this path, yet the row is counted below: the writer stores what it
    // is given.
    w.insertSongRow(u"/song.mp3", 7);
  }
  EXPECT_EQ(rows(), 3);
  int32_t len = 0, type = 0;
  int32_t idA = zelGetDBidFromFilename(plat::utf8ToUtf16(a).c_str(), nullptr, nullptr, &len, &type);
  int32_t idB = zelGetDBidFromFilename(plat::utf8ToUtf16(b).c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_GT(idA, 0);
  EXPECT_GT(idB, 0);
  EXPECT_NE(idA, idB);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(type, 2);
  // raw_file compares in BINARY, so a third spelling finds neither row, although the artist, title
  // and keyword columns ignore case.
  EXPECT_EQ(zelGetDBidFromFilename(plat::utf8ToUtf16(music.file("SONG.mp3")).c_str(), nullptr,
                                   nullptr, nullptr, nullptr),
            -1);
  // The folder is what stands before the last slash, which is nothing for a file in the root. A
  // name without a slash has no folder to look up and is no valid song.
  EXPECT_EQ(column("/song.mp3", "raw_path"), "");
  EXPECT_EQ(column("/song.mp3", "kw_path"), "/ ");
  EXPECT_GT(zelIsValidSong(u"/song.mp3"), 0);
  EXPECT_EQ(zelIsValidSong(u"song.mp3"), 0);
}

TEST_F(IndexTest, LookupsAreRefusedWhileARunIsActiveAndQueriesWhileClosed) {
  std::string p = song("x/Artist - Song.mp3");
  {
    auto l = zel::SongIndex::global().lease();
    zel::SongRowWriter w(l.db(), *zel::songFileProbe(), &status, 1);
    w.insertSongRow(plat::utf8ToUtf16(p), 5);
  }
  std::u16string p16 = plat::utf8ToUtf16(p);
  char16_t artist[80] = {}, title[80] = {};
  EXPECT_GT(zelGetDBidFromFilename(p16.c_str(), artist, title, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(artist), u"Artist");
  EXPECT_EQ(std::u16string(title), u"Song");
  // The row exists and was found a moment ago, so the refusal comes from the active stage alone.
  for (int active : {1, 2}) {
    zel::ast(status.active, active);
    EXPECT_EQ(zelGetDBidFromFilename(p16.c_str(), nullptr, nullptr, nullptr, nullptr), -1);
  }
  zel::ast(status.active, 0);
  EXPECT_EQ(zelGetDBidFromFilename(u"", nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(zelGetDBidFromFilename(nullptr, nullptr, nullptr, nullptr, nullptr), -1);

  EXPECT_EQ(get_pending_count(), 1);
  ASSERT_EQ(sqlCleanup(), 0);
  // A closed index answers -1, so that a caller can tell it from an open one with a count of 0.
  EXPECT_EQ(get_pending_count(), -1);
  EXPECT_EQ(zel::SongIndex::global().countSongs(2), -1);
  EXPECT_EQ(zel::SongIndex::global().countAllSongs(), -1);
  EXPECT_EQ(zelGetDBidFromFilename(p16.c_str(), nullptr, nullptr, nullptr, nullptr), -1);
  // Closing folded the log back: the database file is complete on its own.
  struct stat st {};
  EXPECT_TRUE(::stat(data.file("songlist.db-wal").c_str(), &st) != 0 || st.st_size == 0);
}

TEST_F(IndexTest, IszipAndFileExists) {
  struct Case {
    const char16_t* path;
    int32_t want;
  } cases[] = {{u"a.7z", 1}, {u"/k/Song.ZIP", 1}, {u"x.Kz", 1}, {u"a.mp3", 0},
               {u"song.zipx", 0}, {u"", -1}, {u"a.z", -1}, {nullptr, -1}};
  // The ending must match as a whole but in any case: ".zipx" is no archive. "a.7z" with four
  // characters is long enough to judge, while "a.z" with three gets -1 like null and empty text.
  for (const Case& c : cases) EXPECT_EQ(iszip(c.path), c.want);
  EXPECT_NE(zelFileExistsW(plat::utf8ToUtf16(data.path()).c_str()), 0);
  EXPECT_EQ(zelFileExistsW(u"/no/such/file"), 0);
}

TEST_F(IndexTest, ReadersDoNotSeeTheIndexersOpenTransaction) {
  // The two threads take turns through this value: 1 means the row is written but not committed, 2
  // lets the writer commit, 3 says it has.
  std::atomic<int> stage{0};
  std::thread writer([&] {
    auto l = zel::SongIndex::global().lease();
    zel::execSql(l.db(), "BEGIN TRANSACTION;");
    zel::SongRowWriter w(l.db(), *zel::songFileProbe(), &status, 1);
    w.insertSongRow(plat::utf8ToUtf16(song("a/Open - Transaction.mp3")), 5);
    // The writer gathers rows in batches. Without the flush the row might not have reached SQLite
    // yet, and the check for 0 rows would prove nothing.
    w.flush();
    stage = 1;
    while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zel::execSql(l.db(), "COMMIT;");
    stage = 3;
  });
  while (stage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(rows(), 0);  // the uncommitted row is not visible, and nothing waited for it
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  stage = 2;
  while (stage.load() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(rows(), 1);
  writer.join();
}

TEST_F(IndexTest, ResetNeedsTheGuardMovesTheIndexToBackupsAndACompleteRunDropsThem) {
  song("a/Artist - One.mp3", 5000);
  setSearchFolders({music.path()});
  indexAll();
  ASSERT_EQ(rows(), 1);
  // A wrong guard value must change nothing: the row stays and no backup appears.
  EXPECT_EQ(zelDeleteIndex(1234), kZelDeleteIndexBadGuard);
  EXPECT_EQ(rows(), 1);
  EXPECT_FALSE(plat::fileExists(data.file("songlist.db.bak")));

  EXPECT_EQ(zelDeleteIndex(kZelDeleteIndexGuard), 0);
  EXPECT_TRUE(plat::fileExists(data.file("songlist.db.bak")));
  // The count is 0 and not -1, so a new, open index already stands where the old one was moved
  // away.
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(zel::ald(status.stopRequest), 0);  // nothing ran, so nothing is left asked to stop

  // A stopped run keeps the backup; a complete one deletes it.
  zel::ast(status.stopRequest, 2);
  // The stop request is set before the run starts, so the run ends early, though it still returns
  // 0. The test clears the request itself before the complete run.
  ASSERT_EQ(zelCreateDB(plat::utf8ToUtf16(music.path()).c_str()), 0);
  zel::ast(status.stopRequest, 0);
  EXPECT_TRUE(plat::fileExists(data.file("songlist.db.bak")));
  indexAll();
  EXPECT_EQ(rows(), 1);
  EXPECT_FALSE(plat::fileExists(data.file("songlist.db.bak")));
}

TEST_F(IndexTest, LoadDbWithoutARecordIsRefusedAndCountsFollowTheRows) {
  // Undoes the binding made in SetUp; otherwise the null call would recount that record and
  // succeed. The reset also leaves the index closed, so it is opened again.
  zel::Indexer::global().resetForTesting();
  EXPECT_EQ(zelLoadDB(nullptr), -1);
  ASSERT_EQ(sqlInitialize(), 0);
  song("k/Disc - Karaoke.zip");
  song("k/Pair - Song.mp3");
  song("k/Pair - Song.cdg");
  song("v/Clip - Video.mkv");
  song("a/Plain - Audio.flac");
  indextest::fake().lengths["Plain - Audio.flac"] = 0;  // unreadable
  ASSERT_EQ(zelLoadDB(&status), 0);
  setSearchFolders({music.path()});
  indexAll();
  // Five files make four rows: the .cdg belongs to the .mp3 of the same name and gets no row of
  // its own.
  EXPECT_EQ(rows(), 4);
  EXPECT_EQ(zel::ald(status.fileCount), 3);  // four rows, one of them invalid
  // The archive and the .mp3 with its .cdg count as karaoke. The unreadable .flac has a row but is
  // left out of the file count.
  EXPECT_EQ(zel::ald(status.karaokeCount), 2);
  EXPECT_EQ(zel::ald(status.videoCount), 1);
  EXPECT_NE(zel::ald(status.currentFolder), nullptr);
  // A value that no count could give, so that a 3 afterwards proves the recount.
  zel::ast(status.fileCount, 99);
  EXPECT_EQ(zelLoadDB(nullptr), 0);  // the bound record is recounted
  EXPECT_EQ(zel::ald(status.fileCount), 3);
}

// The developer tool's run over a damaged index: told, set aside, and the index works again.
TEST(IndexTool, IndexRunsOverADamagedIndex) {
  zeltest::TempDir dir;
  ASSERT_EQ(zeltest::run("mkdir -p " + dir.file("lib")), 0);
  zeltest::media::makeLameMp3(dir.file("lib/Some Artist - Some Song.mp3"), 1.0);
  zeltest::ToolRun r = zeltest::zelcli(dir, "index lib");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string db = dir.file("data/songlist.db");
  // Overwrites the whole database with bytes that are no SQLite file. The tool must still end with
  // status 0, as the damage is reported and repaired within the run.
  zeltest::writeFile(db, std::string(8192, 'J'));
  r = zeltest::zelcli(dir, "index lib");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ZM_ERROR_TEXT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The song index was damaged: it was set aside as " + db + ".damaged"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("indexed: 2 files"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(zeltest::readFile(db + ".damaged"), std::string(8192, 'J'));
  // The search runs as a separate call of the tool, so it reads what the repaired index really
  // stored.
  r = zeltest::zelcli(dir, "search some song");
  EXPECT_NE(r.out.find("Some Artist - Some Song.mp3"), std::string::npos) << r.out;
}
