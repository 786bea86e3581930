// Search as you type in the list panel on an index of 100,000 songs: each keystroke of a typed
// query, from the change of the search box to the painted page of lstSearch, at the instant
// search limits 250 and 1000 (goals: p50 under 16 ms, p99 under 33 ms, two frames); and the
// panel's own share beside zelFindSong alone on the same queries when they give 1,000 hits
// (goal: under 5 ms).
//
// The tree has bench_index's names and layout (genre folders of 100 songs, disc ids, artists and
// titles drawn from natural-text word frequencies); the files are stubs classified by extension,
// since only the index is searched here.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/panelbench.h"
#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/engineui.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/qtuiqueue.h"

namespace {

namespace m = zel::app::mdlAPI;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100000;
constexpr int kFilesPerFolder = 100;
constexpr int kQueries = 300;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

bool endsWith(const std::string& s, const char* e) {
  const size_t n = std::strlen(e);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, e) == 0;
}

int32_t byExtension(char16_t* path) {
  const std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  if (endsWith(p, ".mp3")) {
    const std::string cdg = p.substr(0, p.size() - 3) + "cdg";
    return ::access(cdg.c_str(), F_OK) == 0 ? zel::kFileTypeMp3Cdg : zel::kFileTypeMp3;
  }
  if (endsWith(p, ".zip")) return zel::kFileTypeZip;
  if (endsWith(p, ".mp4")) return zel::kFileTypeVideo;
  return zel::kFileTypeAudio;
}

// Pronounceable words; the word of rank r is drawn with probability proportional to 1 / r.
class Words {
 public:
  explicit Words(std::mt19937& rng) : rng_(rng) {
    const char* on[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
                        "br", "ch", "cr", "dr", "fl", "gr", "sh", "st", "tr"};
    const char* nu[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "oo"};
    const char* co[] = {"", "n", "r", "s", "t", "l", "ng", "ck", "rd", "nd"};
    while (words_.size() < 8000) {
      std::string w;
      const int syll = 1 + static_cast<int>(rng_() % 3);
      for (int i = 0; i < syll; ++i) w += std::string(on[rng_() % 24]) + nu[rng_() % 9] + co[rng_() % 10];
      if (w.size() >= 2) words_.push_back(w);
    }
    double sum = 0;
    for (size_t r = 1; r <= words_.size(); ++r) cumulative_.push_back(sum += 1.0 / static_cast<double>(r));
  }
  std::string capitalised() {
    const double u = std::uniform_real_distribution<double>(0, cumulative_.back())(rng_);
    const size_t i = std::lower_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin();
    std::string w = words_[std::min(i, words_.size() - 1)];
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w;
  }

 private:
  std::mt19937& rng_;
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

void stub(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::ftruncate(fd, 4096) != 0) std::perror("ftruncate");
  ::close(fd);
}

struct World {
  std::string root;
  std::vector<std::string> queries;
  std::unique_ptr<zel::app::ctlSearch> panel;
  bool ready = false;
};
World& world() {
  static World w;
  return w;
}
IndexStatus g_status{};

void build() {
  World& w = world();
  if (w.ready) return;
  char tmpl[] = "/dev/shm/zelpanelbench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  w.root = tmpl;
  const std::string music = w.root + "/music", data = w.root + "/data";
  plat::makeDirectories(data);
  std::mt19937 rng(12345);
  Words words(rng);
  std::vector<std::string> artists;
  for (int i = 0; i < 6000; ++i) artists.push_back(words.capitalised() + " " + words.capitalised());
  const char* genres[] = {"Pop", "Rock", "Country", "Karaoke Hits", "Soul", "Dance", "Oldies", "Musicals", "Rap", "Latin"};
  std::vector<std::string> names;
  const auto t0 = Clock::now();
  for (int i = 0, folder = 0; i < kFiles; ++folder) {
    const std::string dir = music + "/" + genres[folder % 10] + "/" + artists[rng() % artists.size()] + " " +
                            std::to_string(folder);
    plat::makeDirectories(dir, 0755);
    for (int k = 0; k < kFilesPerFolder && i < kFiles; ++k, ++i) {
      const std::string& artist = artists[rng() % artists.size()];
      std::string title = words.capitalised();
      for (int n = rng() % 4; n > 0; --n) title += " " + words.capitalised();
      char disc[32];
      std::snprintf(disc, sizeof disc, "SC%04u-%02u", static_cast<unsigned>(rng() % 10000),
                    static_cast<unsigned>(rng() % 20));
      const int kind = static_cast<int>(rng() % 10);
      const std::string base = dir + "/" + (kind < 6 ? std::string(disc) + " - " : "") + artist + " - " + title;
      const char* ext = kind < 3 ? ".zip" : kind < 8 ? ".mp3" : kind < 9 ? ".flac" : ".mp4";
      stub(base + ext);
      if (kind >= 3 && kind < 6) stub(base + ".cdg");
      names.push_back(rng() % 2 ? artist : title);
    }
  }
  // What a host types looking for one song: one to three words of its artist or its title in
  // their order, the last one possibly still being typed.
  for (int q = 0; q < kQueries; ++q) {
    const std::string& name = names[rng() % names.size()];
    std::vector<std::string> ws;
    for (size_t a = 0; a <= name.size();) {
      const size_t b = std::min(name.find(' ', a), name.size());
      ws.push_back(name.substr(a, b - a));
      a = b + 1;
    }
    const size_t n = std::min(ws.size(), static_cast<size_t>(1 + rng() % 3));
    const size_t from = rng() % (ws.size() - n + 1);
    std::string query;
    for (size_t k = 0; k < n; ++k) query += (k ? " " : "") + ws[from + k];
    const std::string& last = ws[from + n - 1];
    if (rng() % 2 && last.size() > 2) query.resize(query.size() - rng() % (last.size() - 1));
    w.queries.push_back(query);
  }

  panelbench::startEngine(data, w.root, {byExtension, panelbench::threeMinutes}, &g_status);
  const std::u16string list = plat::utf8ToUtf16(music) + u"\n";
  zelCreateDB(list.c_str());
  std::printf("generated and indexed %d songs in %.1f s\n", kFiles, msSince(t0) / 1000);

  // The panel as the program starts it, with instant search; its timers stay off.
  zelSetBestMatch(1);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Search SOD"), QStringLiteral("1"));
  m::Panels.searchAddSong = [](int32_t s, int32_t t) {
    if (m::SearchPanel) m::SearchPanel->AddSong(s, t);
  };
  w.panel = panelbench::makePanel(&g_status);
  zel::app::ctlSearch& p = *w.panel;
  p.tmrCheckDB_Timer();
  QCoreApplication::processEvents();
  w.ready = true;
}

struct Latencies {
  std::vector<double> ms;
  double p(double q) const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
  }
};

// One keystroke: the box changes (its handler runs the instant search and fills the list), then
// the list's page is painted.
double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One keystroke: the box changes (its handler runs the instant search and fills the list), then
// the list's page is painted. Wall time; the UI thread's own CPU time in `cpuMs`, which tells a
// slow keystroke from one that waited for the machine.
double keystroke(zel::app::ctlSearch& p, const QString& text, double* cpuMs = nullptr) {
  const double c0 = threadCpuMs();
  const auto t0 = Clock::now();
  p.setSearchText(text);
  p.lstSearch->viewport()->repaint();
  const double ms = msSince(t0);
  if (cpuMs) *cpuMs = threadCpuMs() - c0;
  return ms;
}

void BM_TypeIntoSearch(benchmark::State& state) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  p.searchLimit = static_cast<int32_t>(state.range(0));
  Latencies lat, cpu;
  double rows = 0;
  size_t q = 0;
  for (auto _ : state) {
    const QString query = QString::fromStdString(world().queries[q++ % kQueries]);
    keystroke(p, QString());
    // Every keystroke of the query, from its second letter on.
    for (qsizetype n = 2; n <= query.size(); ++n) {
      double c = 0;
      lat.ms.push_back(keystroke(p, query.left(n), &c));
      cpu.ms.push_back(c);
      rows += p.lstSearch->cells()->rowCount();
    }
  }
  state.counters["p50_ms"] = lat.p(0.5);
  state.counters["p99_ms"] = lat.p(0.99);
  state.counters["cpu_p50_ms"] = cpu.p(0.5);
  state.counters["cpu_p99_ms"] = cpu.p(0.99);
  state.counters["rows_avg"] = rows / static_cast<double>(std::max<size_t>(1, lat.ms.size()));
  state.counters["keystrokes"] = static_cast<double>(lat.ms.size());
  std::printf("limit %4lld: keystroke to painted page p50 %.2f ms, p99 %.2f ms (goals 16 and 33); "
              "UI thread CPU p50 %.2f ms, p99 %.2f ms\n",
              static_cast<long long>(state.range(0)), lat.p(0.5), lat.p(0.99), cpu.p(0.5), cpu.p(0.99));
}
BENCHMARK(BM_TypeIntoSearch)->Arg(250)->Arg(1000)->Iterations(kQueries)->Unit(benchmark::kMillisecond);

// The panel's share at 1,000 hits: the whole keystroke less zelFindSong alone (no rows added) for
// each prefix that fills the list to the limit.
void BM_PanelShareAtThousandHits(benchmark::State& state) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  p.searchLimit = 1000;
  Latencies share, engineOnly;
  size_t q = 0;
  for (auto _ : state) {
    const QString query = QString::fromStdString(world().queries[q++ % kQueries]);
    for (qsizetype n = 2; n <= query.size(); ++n) {
      const QString text = query.left(n);
      keystroke(p, QString());
      const double whole = keystroke(p, text);
      if (p.lstSearch->cells()->rowCount() < 1000) continue;
      const std::u16string u = text.toStdU16String();
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(zelFindSong(u.c_str(), 1000, 0, nullptr, p.searchSortKey, p.searchSortOrder));
      const double alone = msSince(t0);
      engineOnly.ms.push_back(alone);
      share.ms.push_back(whole - alone);
    }
  }
  state.counters["share_p50_ms"] = share.p(0.5);
  state.counters["share_p99_ms"] = share.p(0.99);
  state.counters["zelFindSong_p50_ms"] = engineOnly.p(0.5);
  state.counters["samples"] = static_cast<double>(share.ms.size());
  std::printf("at 1000 hits: the panel's share p50 %.2f ms, p99 %.2f ms (goal 5) beside zelFindSong p50 %.2f ms\n",
              share.p(0.5), share.p(0.99), engineOnly.p(0.5));
}
BENCHMARK(BM_PanelShareAtThousandHits)->Iterations(kQueries / 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return panelbench::runOffscreen(argc, argv, [] {
    World& w = world();
    if (w.ready) panelbench::endPanel(w.panel, w.root);
  });
}
