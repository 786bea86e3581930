// "Add Folder" on 5,000 songs (1,000 of them zips holding an MP3 and CD+G pair, in 50 folders)
// against the store's own floor: the same queAddSong calls with one save. The folder command
// must stay within 1.2 times the floor and write "playlist.dat" once, not once per song.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "bench/playlistbench.h"
#include "app/playlist/playlistfilecalls.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"
#include "app/widgets/enginelistview.h"

namespace {

namespace fs = std::filesystem;
namespace m = zel::app::mdlAPI;
using zel::app::ctlPlaylist;

using playlistbench::StillLines;

// The folder dialog answers with the music folder.
class FolderAnswer : public zel::app::PlaylistFileCalls {
 public:
  QString folder;
  QString OpenFileDialog(QWidget*, const QString&, const QString&, const QString&, bool, bool) override {
    return folder;
  }
  int32_t SaveSetting(const QString&, const QString&, const QString&) override { return 0; }
};

struct Tree {
  std::string root, music;
};

const Tree& tree() {
  static const Tree t = [] {
    Tree t;
    t.root = QDir::tempPath().toStdString() + "/bench_playlistfolder." + std::to_string(::getpid());
    t.music = t.root + "/music";
    fs::create_directories(t.root + "/data");
    fs::create_directories(t.root + "/pair");
    std::ofstream(t.root + "/pair/s.mp3") << "x";
    std::ofstream(t.root + "/pair/s.cdg") << "x";
    if (std::system(("cd '" + t.root + "/pair' && zip -q ../pair.zip s.mp3 s.cdg").c_str()) != 0) std::abort();
    for (int f = 0; f < 50; ++f) {
      const std::string folder = t.music + "/folder" + std::to_string(f);
      fs::create_directories(folder);
      for (int i = 0; i < 100; ++i) {
        const std::string base = folder + "/song" + std::to_string(i);
        if (i < 20) {
          fs::copy_file(t.root + "/pair.zip", base + ".zip");
        } else {
          std::ofstream(base + ".mp3") << "x";
        }
      }
    }
    // A music library is not written the moment it is added: its folders are an hour old, as
    // the engine's folder listing cache expects of settled folders.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int f = 0; f < 50; ++f) fs::last_write_time(t.music + "/folder" + std::to_string(f), old);
    fs::last_write_time(t.music, old);
    const std::u16string prog = u"/nonexistent", data = QString::fromStdString(t.root + "/data").toStdU16String();
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
    return t;
  }();
  return t;
}

long long writtenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long v = 0;
  while (io >> key >> v)
    if (key == "wchar:") return v;
  return 0;
}

void setUp(StillLines& lines) {
  m::DataFolder = QString::fromStdString(tree().root + "/data");
  zel::app::resetToDefaults(m::Options, 20);
  zel::app::setPlaylistCalls(&lines);
  queDeleteAll(2);
}

void BM_AddFolder(benchmark::State& state) {
  StillLines lines;
  setUp(lines);
  FolderAnswer answer;
  answer.folder = QString::fromStdString(tree().music);
  zel::app::setPlaylistFileCalls(&answer);
  ctlPlaylist p;
  p.Init(1);
  long long bytes = 0;
  int32_t saves = 0, entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.mnuClearList_Click();
    lines.saves = 0;
    const long long before = writtenBytes();
    state.ResumeTiming();
    p.mnuAddFolder_Click();
    state.PauseTiming();
    bytes = writtenBytes() - before;
    saves = lines.saves;
    entries = queGetCount(2);
    state.ResumeTiming();
  }
  state.counters["entries"] = entries;
  state.counters["rows"] = p.lstPlaylist->cells()->rowCount();
  state.counters["saves"] = saves;
  state.counters["bytes_written"] = static_cast<double>(bytes);
  state.counters["list_file_bytes"] = static_cast<double>(fs::file_size(tree().root + "/data/playlist.dat"));
  p.mnuClearList_Click();
  zel::app::setPlaylistFileCalls(nullptr);
  zel::app::setPlaylistCalls(nullptr);
}
BENCHMARK(BM_AddFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scan's own share: the same walk with additions that do nothing.
class ScanOnly : public ctlPlaylist {
 public:
  int32_t seen = 0;
  void AddToPlaylist(const QString&, const QString&, int16_t, int32_t) override { ++seen; }
};

void BM_FolderScanOnly(benchmark::State& state) {
  StillLines lines;
  setUp(lines);
  ScanOnly p;
  p.Init(1);
  for (auto _ : state) {
    p.seen = 0;
    p.AddFolderToPlaylist(QString::fromStdString(tree().music));
  }
  state.counters["songs"] = p.seen;
  zel::app::setPlaylistCalls(nullptr);
}
BENCHMARK(BM_FolderScanOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the songs the folder gives, added straight to the store, saved once.
void BM_QueAddSongOneSave(benchmark::State& state) {
  StillLines lines;
  setUp(lines);
  std::vector<std::u16string> songs;
  for (const auto& e : fs::recursive_directory_iterator(tree().music))
    if (e.is_regular_file()) songs.push_back(QString::fromStdString(e.path().string()).toStdU16String());
  for (auto _ : state) {
    state.PauseTiming();
    queDeleteAll(2);
    state.ResumeTiming();
    for (const std::u16string& s : songs) queAddSong(2, s.c_str(), u"", nullptr, 0, 0, -1, nullptr, nullptr);
    queSave(2);
  }
  state.counters["entries"] = queGetCount(2);
  queDeleteAll(2);
  zel::app::setPlaylistCalls(nullptr);
}
BENCHMARK(BM_QueAddSongOneSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tree().root);
  return 0;
}
