#pragma once
// Shared set-up of the song index tests: a fresh engine on a temporary data folder, a song tree
// made by the test, and a stand-in song file reader that classifies by extension and reads
// nothing from the files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/settingsstore.h"
#include "engine/index/folderpresence.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "engine/index/songindex.h"
#include "engine/index/songsearch.h"
#include "engine/index/sqlstatement.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace indextest {

// What the stand-in reader says about files; tests fill it before a run.
struct FakeFiles {
  std::mutex m;
  std::map<std::string, TagRecord> tags;      // by file name
  std::map<std::string, int32_t> lengths;     // by file name; default 200 s
  std::atomic<int> delayMs{0};                // per length read, to catch a run in stage 2
  std::atomic<int> reads{0};
  std::atomic<bool> blockReads{false};        // a read waits while set
  std::atomic<int> classifies{0};
  std::atomic<bool> blockClassify{false};     // a classification waits while set
};

inline FakeFiles& fake() {
  static FakeFiles* f = new FakeFiles;
  return *f;
}

// Every test starts from what a fresh process would see.
inline void resetFake() {
  FakeFiles& f = fake();
  std::lock_guard<std::mutex> lk(f.m);
  f.tags.clear();
  f.lengths.clear();
  f.delayMs = 0;
  f.reads = 0;
  f.blockReads = false;
  f.classifies = 0;
  f.blockClassify = false;
}

inline bool endsWithNoCase(const std::string& s, const std::string& ext) {
  return s.size() >= ext.size() &&
         plat::iequalsAscii(std::string_view(s).substr(s.size() - ext.size()), ext);
}

inline int32_t fakeWhatIsIt(char16_t* path) {
  ++fake().classifies;
  while (fake().blockClassify.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  if (p.size() < 5 || !plat::fileExists(p)) return zel::kFileTypeNone;
  if (endsWithNoCase(p, ".mp3")) {
    std::string folder = plat::parentPath(p), name = plat::fileName(p);
    return plat::findFileNoCase(folder, name.substr(0, name.size() - 3) + "cdg")
               ? zel::kFileTypeMp3Cdg
               : zel::kFileTypeMp3;
  }
  for (const char* e : {".zip", ".7z", ".kz"})
    if (endsWithNoCase(p, e)) return zel::kFileTypeZip;
  for (const char* e : {"flac", ".wav", ".wma", ".aac", ".ac3"})
    if (endsWithNoCase(p, e)) return zel::kFileTypeAudio;
  for (const char* e : {".mp4", ".mpg", ".mpeg", ".m4v", ".vob", ".mkv", ".avi", ".wmv", ".ts", ".flv"})
    if (endsWithNoCase(p, e)) return zel::kFileTypeVideo;
  return zel::kFileTypeNone;
}

inline int32_t fakeDuration(const char16_t* path, TagRecord* tags) {
  FakeFiles& f = fake();
  ++f.reads;
  while (f.blockReads.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (int d = f.delayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(d));
  std::string name = plat::fileName(plat::utf16ToUtf8(plat::u16view(path, 260)));
  std::lock_guard<std::mutex> lk(f.m);
  if (tags) {
    auto t = f.tags.find(name);
    if (t != f.tags.end()) *tags = t->second;
  }
  auto l = f.lengths.find(name);
  return l != f.lengths.end() ? l->second : 200;
}

inline TagRecord tagsOf(const char* artist, const char* title, const char* album = "",
                        const char* genre = "", int year = 0, int track = 0) {
  TagRecord t{};
  std::strncpy(t.artist, artist, sizeof t.artist - 1);
  std::strncpy(t.title, title, sizeof t.title - 1);
  std::strncpy(t.album, album, sizeof t.album - 1);
  std::strncpy(t.genreText, genre, sizeof t.genreText - 1);
  t.year = year;
  t.track = track;
  t.genreNumber = -1;
  return t;
}

// What the message box was asked to show (on the indexer's thread).
struct Notices {
  std::mutex m;
  std::vector<std::string> shown;
  void clear() {
    std::lock_guard<std::mutex> lk(m);
    shown.clear();
  }
  std::vector<std::string> get() {
    std::lock_guard<std::mutex> lk(m);
    return shown;
  }
};
inline Notices& notices() {
  static Notices n;
  return n;
}
inline int32_t recordNotice(ZelWindow, const char* text, const char* title, int32_t warning,
                     const char* kind, const char* key, int32_t question, const char*,
                     int32_t buttons) {
  std::lock_guard<std::mutex> lk(notices().m);
  notices().shown.push_back(std::string(title) + "|" + kind + "|" + key + "|" +
                            std::to_string(warning) + std::to_string(question) +
                            std::to_string(buttons) + "|" + text);
  return 1;
}

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::Indexer::global().resetForTesting();
    zel::SongSearch::global().resetForTesting();
    resetFake();
    // No mount point of the machine the tests run on counts; a test names its own.
    zel::FolderPresence::setTablesForTesting("", "");
    zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(data.path()));
    zel::setSongFileProbe({fakeWhatIsIt, fakeDuration});
    zel::Indexer::global().setReportFolder(docs.path());
    ASSERT_EQ(sqlInitialize(), 0);
    ASSERT_EQ(zelLoadDB(&status), 0);
  }
  void TearDown() override {
    resetFake();  // a blocked reader must not hold a run of the next test
    zel::Indexer::global().resetForTesting();
    zel::setSongFileProbe({});
    zel::FolderPresence::setTablesForTesting(std::nullopt, std::nullopt);
  }

  // A song file of `bytes` bytes (sparse) below the music folder; returns its full path.
  std::string song(const std::string& rel, off_t bytes = 4096) {
    std::string p = music.file(rel);
    plat::makeDirectories(plat::parentPath(p), 0755);
    zeltest::writeFile(p, "");
    EXPECT_EQ(::truncate(p.c_str(), bytes), 0);
    return p;
  }
  std::string dir(const std::string& rel) { return music.file(rel); }

  void setSearchFolders(const std::vector<std::string>& folders) {
    std::u16string text;
    for (const std::string& f : folders) text += plat::utf8ToUtf16(f) + u"\n";
    zel::SettingsStore::global().setRaw(u"Files", u"Search Folders", text.data(),
                                        text.size() * sizeof(char16_t));
  }

  // A full run of the search folders on the indexer thread, to its end.
  void indexAll() {
    zel::ast(status.mode, 0);
    ASSERT_EQ(zelReIndex(), 0);
    ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(20)));
  }

  // Column values of the row of a path, as text ("" for a missing row).
  std::string column(const std::string& path, const char* col) {
    auto l = zel::SongIndex::global().lease();
    zel::SqlStatement s(l.db(), std::string("SELECT ") + col +
                                    " FROM songs WHERE raw_path = ? AND raw_file = ?;");
    size_t slash = path.rfind('/');
    s.bindText(1, std::string_view(path).substr(0, slash));
    s.bindText(2, std::string_view(path).substr(slash + 1));
    if (!s.stepRow()) return "<none>";
    return s.columnIsNull(0) ? "<null>" : s.columnText(0);
  }
  int64_t rows() { return zel::SongIndex::global().countAllSongs(); }

  zeltest::TempDir data, music, docs;
  IndexStatus status{};
};

}  // namespace indextest
