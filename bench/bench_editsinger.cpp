// The singer-name suggestions under the inline editor over 5,000 saved singers, offscreen: a
// keystroke that leaves the matches as they were (goal: under 5 ms; the whole store is walked),
// and a keystroke that makes the list again with 20 rows and their thumbnails (goal: under 50 ms).
// The singers file is written whole before the store loads it; the 40 singers offered have
// pictures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/panelbench.h"
#include "app/panel/ctltabstrip.h"
#include "engine/singers/singerfile.h"
#include "platform/core/fileio.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/qtuiqueue.h"

namespace {

namespace m = zel::app::mdlAPI;
using Clock = std::chrono::steady_clock;

constexpr int kSingers = 5000;


struct World {
  std::string root;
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
  char tmpl[] = "/dev/shm/zeleditsingerbench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  w.root = tmpl;
  const std::string data = w.root + "/data", music = w.root + "/music";
  plat::makeDirectories(data + "/Profiles");
  plat::makeDirectories(music);
  const char* first[] = {"Ann", "Bob", "Cat", "Dan", "Eve", "Fay", "Gus", "Hal", "Ivy", "Jo"};
  std::vector<zel::SingerRecord> singers;
  for (int i = 0; i < kSingers; ++i) {
    zel::SingerRecord s;
    s.name = plat::utf8ToUtf16(std::string(first[i % 10]) + " " + std::to_string(10000 + i));
    std::copy(s.name.begin(), s.name.end(), s.raw.name);
    s.raw.created = s.raw.lastUpdate = 1600000000u;
    s.raw.songCount = static_cast<uint16_t>(i % 7);
    singers.push_back(std::move(s));
  }
  const std::vector<uint8_t> bytes = zel::SingerFile::serialize(singers);
  plat::writeFileAtomic(data + "/singers.dat", std::string(bytes.begin(), bytes.end()), 0644);
  panelbench::startEngine(data, w.root, panelbench::mp3Probe(), &g_status);
  if (sngLoad(nullptr) < kSingers) std::abort();
  // The first 20 "Ann" and "Bob" singers have pictures, so a rebuild shows real thumbnails.
  QImage photo(640, 480, QImage::Format_RGB32);
  photo.fill(QColor(0x80, 0x40, 0x20));
  const std::string photoPath = w.root + "/photo.png";
  if (!photo.save(QString::fromStdString(photoPath))) std::abort();
  const std::u16string wp = plat::utf8ToUtf16(photoPath);
  // The store keeps its singers in name order: the "Ann"s first, then the "Bob"s.
  const int32_t bob = sngGetSingerID(u"Bob 10001");
  if (bob < 20) std::abort();
  for (int32_t i = 0; i < 20; ++i) {
    if (zelCreateProfilePic(i, wp.c_str()) < 0) std::abort();
    if (zelCreateProfilePic(bob + i, wp.c_str()) < 0) std::abort();
  }
  const std::u16string song = plat::utf8ToUtf16(music + "/Artist - Song.mp3");
  {
    FILE* f = std::fopen((music + "/Artist - Song.mp3").c_str(), "wb");
    if (!f) std::abort();
    std::fclose(f);
  }
  if (queAddSong(0, song.c_str(), u"Unknown Singer", u"", 0, 1700000000, -1, nullptr, nullptr) < 0) std::abort();
  queSave(0);

  m::Options.SuggestionsOnQueueAdd = 1;
  m::Options.SuggestionThumbnails = 1;
  w.panel = panelbench::makePanel(&g_status);
  zel::app::ctlSearch& p = *w.panel;
  p.ctlTabStrip1->SetCurTab(1, false, true);
  p.LoadQueue();
  if (p.lstQueue->cells()->rowCount() != 1) std::abort();
  p.lstQueue->selectionModel()->setCurrentIndex(p.lstQueue->cells()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  p.nmEditSinger_Click();
  if (!p.txtEditSinger->isVisible()) std::abort();
  QCoreApplication::processEvents();
  w.ready = true;
}

using panelbench::quantile;

// Each text is typed in turn; the editor's change runs BuildSingerSuggestions.
void typeInTurn(benchmark::State& state, const QString& a, const QString& b, const char* what, double goal) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  p.txtEditSinger->setText(a);
  const int rebuilds = p.suggestionRebuilds;
  std::vector<double> lat;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const auto t0 = Clock::now();
    p.txtEditSinger->setText(flip ? b : a);
    lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["p50_ms"] = quantile(lat, 0.5);
  state.counters["p99_ms"] = quantile(lat, 0.99);
  state.counters["rows"] = p.lstEditSinger->count();
  state.counters["rebuilds"] = p.suggestionRebuilds - rebuilds;
  std::printf("%s, %d saved singers: p50 %.2f ms, p99 %.2f ms (goal %.0f); %d rows, %d rebuilds, %d thumbnails read\n",
              what, kSingers, quantile(lat, 0.5), quantile(lat, 0.99), goal, p.lstEditSinger->count(),
              p.suggestionRebuilds - rebuilds, p.suggestionPictureLoads);
}

void BM_SuggestionsUnchangedMatches(benchmark::State& state) {
  // 11 singers hold "1234": the store is walked to its end each time.
  typeInTurn(state, QStringLiteral("1234"), QStringLiteral("1234 "), "Keystroke, matches unchanged", 5);
}
BENCHMARK(BM_SuggestionsUnchangedMatches)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_SuggestionsRebuiltWith20Thumbnails(benchmark::State& state) {
  typeInTurn(state, QStringLiteral("Ann"), QStringLiteral("Bob"), "Keystroke, 20 rows with thumbnails made again", 50);
}
BENCHMARK(BM_SuggestionsRebuiltWith20Thumbnails)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return panelbench::runOffscreen(argc, argv, [] {
    World& w = world();
    if (w.ready) panelbench::endPanel(w.panel, w.root);
  });
}
