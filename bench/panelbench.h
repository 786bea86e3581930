#pragma once
// What the library panel's benchmarks share: the engine on a data folder with a stand-in song probe,
// and the panel as the main window makes it, shown, with its timers stopped after the start.
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "engine/core/engine.h"
#pragma pop_macro("slots")
#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "app/widgets/engineui.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/qtuiqueue.h"

namespace panelbench {

// The stand-in song probe: every song an MP3 of three minutes.
inline int32_t asMp3(char16_t*) { return zel::kFileTypeMp3; }
inline int32_t threeMinutes(const char16_t*, TagRecord*) { return 180; }
inline zel::SongFileProbe mp3Probe() { return {asMp3, threeMinutes}; }

// The engine started on `data` (reports into `reports`), its UI services and list hooks installed,
// and the song index loaded into `status`.
inline void startEngine(const std::string& data, const std::string& reports, const zel::SongFileProbe& probe,
                        IndexStatus* status) {
  namespace m = zel::app::mdlAPI;
  zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(data));
  m::DataFolder = QString::fromStdString(data);
  widgets::installEngineUiServices();
  widgets::installListViewHooks();
  zel::setSongFileProbe(probe);
  zel::Indexer::global().setReportFolder(reports);
  if (sqlInitialize() != 0) std::abort();
  zelLoadDB(status);
}

// The panel at 1000 x 700, the program's search panel, started and with its timers off.
inline std::unique_ptr<zel::app::ctlSearch> makePanel(IndexStatus* status) {
  namespace m = zel::app::mdlAPI;
  m::ItemPadding = QString(200, u' ') + u'_';
  auto panel = std::make_unique<zel::app::ctlSearch>();
  zel::app::ctlSearch& p = *panel;
  p.resize(1000, 700);
  p.indexStatus = status;
  p.mainWindowLoading = [] { return true; };
  p.showSearchOptions = [] {};
  p.stopIndexer = [] { return 0; };
  p.popupMenu = [](QMenu*) {};
  p.requestService = [] { return nullptr; };
  m::SearchPanel = &p;
  p.show();
  p.DoInit();
  for (QTimer* t : {&p.tmrSetTab, &p.tmrDoIndex, &p.tmrCheckDB, &p.tmrChecknewPic, &p.tmrCheckFocus, &p.tmrColSize})
    t->stop();
  p.tmrSetTab_Timer();
  return panel;
}

// The q-quantile of the samples (0.5 the median).
inline double quantile(std::vector<double> s, double q) {
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
}

// Ends the panel and the index, and removes the benchmark's folder unless ZEL_BENCH_KEEP is set.
inline void endPanel(std::unique_ptr<zel::app::ctlSearch>& panel, const std::string& root) {
  panel->Uninit();
  panel.reset();
  zel::app::mdlAPI::SearchPanel = nullptr;
  zel::Indexer::global().closeIndex();
  if (!std::getenv("ZEL_BENCH_KEEP")) std::system(("rm -rf '" + root + "'").c_str());
}

// Runs the benchmarks offscreen (unless a platform is set) with the program's UI queue, then
// `tearDown`.
template <class TearDown>
int runOffscreen(int argc, char** argv, TearDown&& tearDown) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tearDown();
  return 0;
}

}  // namespace panelbench
