// The song index on a generated collection of 100,000 song files on tmpfs: stage 1 and stage 2
// of a full index run (files per second), an unchanged re-run, and the latency of typical
// searches, ours (ranked) beside the bare full-text query, so that the cost of the ranking shows.
//
// The song file reader here is a stand-in: it classifies by extension (with the existence
// checks a real one makes) and reads each file's first 4 KiB, as the tag reader does, without
// parsing tags.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/playback/atomics.h"
#include "engine/playback/engine.h"
#include "engine/showdata/indexer.h"
#include "engine/showdata/songfileprobe.h"
#include "engine/showdata/songindex.h"
#include "engine/showdata/songnames.h"
#include "engine/showdata/songsearch.h"
#include "engine/showdata/sqlstatement.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kFilesPerFolder = 100;
constexpr int kQueries = 1000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool endsWith(const std::string& s, const char* e) {
  size_t n = std::strlen(e);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, e) == 0;
}

int32_t benchWhatIsIt(char16_t* path) {
  std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return zel::kFileTypeNone;
  if (endsWith(p, ".mp3")) {
    std::string cdg = p.substr(0, p.size() - 3) + "cdg";
    return ::stat(cdg.c_str(), &st) == 0 ? zel::kFileTypeMp3Cdg : zel::kFileTypeMp3;
  }
  if (endsWith(p, ".zip")) return zel::kFileTypeZip;
  if (endsWith(p, ".mp4") || endsWith(p, ".mkv")) return zel::kFileTypeVideo;
  return zel::kFileTypeAudio;
}

int32_t benchDuration(const char16_t* path, TagRecord* tags) {
  std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char head[4096];
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n < 20 || std::memcmp(head, "ID3", 3) != 0) return 0;
  if (tags) {
    static const char* kGenres[] = {"Pop", "Rock", "Country", "Soul", "Dance",
                                    "Oldies", "Show Tunes", "Rap", "Latin", "Blues"};
    std::strcpy(tags->genreText, kGenres[head[7] % 10]);
    tags->year = 1960 + head[6] % 60;
  }
  return 180 + head[7];
}

// Pronounceable words with the frequencies of natural text: the word of rank r is drawn with
// probability proportional to 1 / r, so a handful of words stand in very many names.
class Words {
 public:
  explicit Words(std::mt19937& rng) : rng_(rng) {
    const char* on[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
                        "br", "ch", "cr", "dr", "fl", "gr", "sh", "st", "tr"};
    const char* nu[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "oo"};
    const char* co[] = {"", "n", "r", "s", "t", "l", "ng", "ck", "rd", "nd"};
    while (words_.size() < kVocabulary) {
      std::string w;
      int syll = 1 + static_cast<int>(rng_() % 3);
      for (int i = 0; i < syll; ++i) w += std::string(on[rng_() % 24]) + nu[rng_() % 9] + co[rng_() % 10];
      if (w.size() >= 2) words_.push_back(w);
    }
    double sum = 0;
    for (size_t r = 1; r <= words_.size(); ++r) cumulative_.push_back(sum += 1.0 / static_cast<double>(r));
  }
  std::string pick() {
    double u = std::uniform_real_distribution<double>(0, cumulative_.back())(rng_);
    size_t i = std::lower_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin();
    return words_[std::min(i, words_.size() - 1)];
  }
  std::string capitalised() {
    std::string w = pick();
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w;
  }

 private:
  static constexpr size_t kVocabulary = 8000;
  std::mt19937& rng_;
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

struct Collection {
  std::string root, music, data;
  std::vector<std::string> queries;
  double stage1Ms = 0, stage2Ms = 0, rerunMs = 0;
  int files = 0;
  bool ready = false;
};

Collection& collection() {
  static Collection c;
  return c;
}

IndexStatus g_status{};

void writeSong(const std::string& path, uint32_t seed) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // An ID3v2 header with an empty tag body, then an MPEG-1 layer III frame header.
  unsigned char head[64] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  head[6] = static_cast<unsigned char>(seed);
  head[7] = static_cast<unsigned char>(seed >> 8);
  head[30] = 0xFF;
  head[31] = 0xFB;
  head[32] = 0x90;
  head[33] = 0x64;
  ssize_t w = ::write(fd, head, sizeof head);
  (void)w;
  ::ftruncate(fd, 4096);
  ::close(fd);
}

// Runs a whole index and notes when stage 2 began.
void indexRun(double* stage1Ms, double* stage2Ms) {
  Collection& c = collection();
  std::u16string list = plat::utf8ToUtf16(c.music);
  std::atomic<bool> done{false};
  Clock::time_point t0 = Clock::now(), stage2At = t0;
  std::thread watch([&] {
    while (!done.load()) {
      if (zel::ald(g_status.active) == 2) {
        stage2At = Clock::now();
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  zel::ast(g_status.mode, 0);
  zelCreateDB(list.c_str());
  done = true;
  watch.join();
  Clock::time_point t1 = Clock::now();
  if (stage2At == t0) stage2At = t1;
  *stage1Ms = std::chrono::duration<double, std::milli>(stage2At - t0).count();
  if (stage2Ms) *stage2Ms = std::chrono::duration<double, std::milli>(t1 - stage2At).count();
}

void build() {
  Collection& c = collection();
  if (c.ready) return;
  char tmpl[] = "/dev/shm/zelbench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  c.root = tmpl;
  c.music = c.root + "/music";
  c.data = c.root + "/data";
  plat::makeDirectories(c.data);
  std::mt19937 rng(12345);
  Words words(rng);
  std::vector<std::string> artists;
  for (int i = 0; i < 6000; ++i) artists.push_back(words.capitalised() + " " + words.capitalised());
  const char* genres[] = {"Pop", "Rock", "Country", "Karaoke Hits", "Soul", "Dance", "Oldies",
                          "Musicals", "Rap", "Latin"};
  std::vector<std::pair<std::string, std::string>> named;  // artist, title
  int folder = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < kFiles; ++folder) {
    std::string dir = c.music + "/" + genres[folder % 10] + "/" + artists[rng() % artists.size()] +
                      " " + std::to_string(folder);
    plat::makeDirectories(dir, 0755);
    for (int k = 0; k < kFilesPerFolder && i < kFiles; ++k, ++i) {
      const std::string& artist = artists[rng() % artists.size()];
      std::string title = words.capitalised();
      for (int n = rng() % 4; n > 0; --n) title += " " + words.capitalised();
      char disc[32];
      std::snprintf(disc, sizeof disc, "SC%04u-%02u", static_cast<unsigned>(rng() % 10000),
                    static_cast<unsigned>(rng() % 20));
      int kind = static_cast<int>(rng() % 10);
      std::string base = dir + "/" + (kind < 6 ? std::string(disc) + " - " : "") + artist +
                         " - " + title;
      const char* ext = kind < 3 ? ".zip" : kind < 6 ? ".mp3" : kind < 8 ? ".mp3" : kind < 9 ? ".flac" : ".mp4";
      writeSong(base + ext, static_cast<uint32_t>(rng()));
      if (kind >= 3 && kind < 6) {
        int fd = ::open((base + ".cdg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::close(fd);
      }
      named.emplace_back(artist, title);
    }
  }
  c.files = kFiles;
  std::printf("generated %d song files in %d folders on tmpfs in %.1f s\n", kFiles, folder,
              msSince(t0) / 1000);

  // Typical queries: a user looks for one song and types one to three words of its artist or its
  // title in their order; half the time the last word is still being typed (two letters or more).
  for (int q = 0; q < kQueries; ++q) {
    const auto& [artist, title] = named[rng() % named.size()];
    const std::string& name = rng() % 2 ? artist : title;
    std::vector<std::string> ws;
    size_t a = 0;
    while (a < name.size()) {
      size_t b = name.find(' ', a);
      ws.push_back(name.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    size_t n = std::min(ws.size(), static_cast<size_t>(1 + rng() % 3));
    size_t from = rng() % (ws.size() - n + 1);
    std::string query;
    for (size_t k = 0; k < n; ++k) query += (k ? " " : "") + ws[from + k];
    std::string& last = ws[from + n - 1];
    if (rng() % 2 && last.size() > 2) query.resize(query.size() - rng() % (last.size() - 1));
    c.queries.push_back(query);
  }

  zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(c.data));
  // The engine's own song-file reader is registered by its start; ZEL_BENCH_STANDIN=1 measures
  // the index alone with a reader that parses nothing.
  if (const char* e = std::getenv("ZEL_BENCH_STANDIN"); e && *e == '1')
    zel::setSongFileProbe({benchWhatIsIt, benchDuration});
  zel::Indexer::global().setReportFolder(c.root);
  if (sqlInitialize() != 0) std::abort();
  zelLoadDB(&g_status);
  c.ready = true;
}

void BM_IndexFullRun(benchmark::State& state) {
  build();
  Collection& c = collection();
  for (auto _ : state) indexRun(&c.stage1Ms, &c.stage2Ms);
  state.counters["rows"] = static_cast<double>(zel::SongIndex::global().countAllSongs());
  state.counters["stage1_files_per_s"] = c.files / (c.stage1Ms / 1000);
  state.counters["stage2_files_per_s"] = c.files / (c.stage2Ms / 1000);
}
BENCHMARK(BM_IndexFullRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IndexUnchangedRerun(benchmark::State& state) {
  build();
  Collection& c = collection();
  for (auto _ : state) indexRun(&c.rerunMs, nullptr);
  state.counters["files_per_s"] = c.files / (c.rerunMs / 1000);
}
BENCHMARK(BM_IndexUnchangedRerun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Latencies {
  std::vector<double> ms;
  double p(double q) {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<size_t>(q * s.size()))];
  }
};
Latencies g_ours, g_raw, g_rawRanked;
double g_hits = 0;

void BM_SearchRanked(benchmark::State& state) {
  build();
  zelSetBestMatch(1);
  size_t i = 0;
  for (auto _ : state) {
    std::u16string q = plat::utf8ToUtf16(collection().queries[i++ % kQueries]);
    auto t0 = Clock::now();
    int32_t n = zelFindSong(q.c_str(), 1000, 0, nullptr, 0, 0);
    g_ours.ms.push_back(msSince(t0));
    g_hits += n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["p50_ms"] = g_ours.p(0.5);
  state.counters["p99_ms"] = g_ours.p(0.99);
  state.counters["hits_avg"] = g_hits / static_cast<double>(g_ours.ms.size());
}
BENCHMARK(BM_SearchRanked)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

// The bare full-text query of the same match expression: no join, no ranking, no sorting.
void rawSearch(benchmark::State& state, const char* sql, Latencies& lat) {
  build();
  auto lease = zel::SongIndex::global().lease();
  bool partial = true;
  size_t i = 0;
  for (auto _ : state) {
    std::u16string folded;
    zel::FoldKeywords(plat::utf8ToUtf16(collection().queries[i++ % kQueries]), folded,
                      zel::FoldMode::Query);
    auto t0 = Clock::now();
    zel::SqlStatement st(lease.db(), sql);
    st.bindText(1, std::u16string_view(zel::SongSearch::matchExpression(folded, partial)));
    int n = 0;
    while (n < 1000 && st.stepRow()) ++n;
    lat.ms.push_back(msSince(t0));
    benchmark::DoNotOptimize(n);
  }
  state.counters["p50_ms"] = lat.p(0.5);
  state.counters["p99_ms"] = lat.p(0.99);
}

void BM_SearchRawFts5(benchmark::State& state) {
  rawSearch(state, "SELECT rowid FROM songs_search WHERE songs_search MATCH ? LIMIT 1000;", g_raw);
}
BENCHMARK(BM_SearchRawFts5)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

void BM_SearchRawFts5Bm25(benchmark::State& state) {
  rawSearch(state,
            "SELECT rowid FROM songs_search WHERE songs_search MATCH ? ORDER BY rank LIMIT 1000;",
            g_rawRanked);
}
BENCHMARK(BM_SearchRawFts5Bm25)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Collection& c = collection();
  if (c.ready) {
    std::printf("\nstage 1: %.0f files/s (%.2f s)   stage 2: %.0f files/s (%.2f s)   "
                "unchanged re-run: %.0f files/s\n",
                c.files / (c.stage1Ms / 1000), c.stage1Ms / 1000, c.files / (c.stage2Ms / 1000),
                c.stage2Ms / 1000, c.files / (c.rerunMs / 1000));
    std::printf("search over %d queries     p50 ms   p99 ms\n", kQueries);
    std::printf("  ours (ranked)          %7.3f  %7.3f\n", g_ours.p(0.5), g_ours.p(0.99));
    std::printf("  raw FTS5, no ranking   %7.3f  %7.3f   ours / raw = %.1f (p50), %.1f (p99)\n",
                g_raw.p(0.5), g_raw.p(0.99), g_ours.p(0.5) / g_raw.p(0.5),
                g_ours.p(0.99) / g_raw.p(0.99));
    std::printf("  raw FTS5, bm25 rank    %7.3f  %7.3f   ours / bm25 = %.1f (p50), %.1f (p99)\n",
                g_rawRanked.p(0.5), g_rawRanked.p(0.99), g_ours.p(0.5) / g_rawRanked.p(0.5),
                g_ours.p(0.99) / g_rawRanked.p(0.99));
    zel::Indexer::global().closeIndex();
    std::system(("rm -rf '" + c.root + "'").c_str());
  }
  return 0;
}
