// The karaoke queue's visible page painted as the list view asks for it: 40 rows of 5 columns,
// 1,280 pixels wide, out of a 10,000-entry queue, at the top and at the end of the queue.
//
// Goal: at most 4 ms a page (a quarter of a 60 Hz frame), and the page at row 9,960 within 10 %
// of the page at row 0 (painting reads the stores by row, never walks them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/lists/queuestore.h"
// After the engine's headers: Qt's keyword macros clash with their names.
#include <QGuiApplication>

#include "engine/listview/listpainter.h"
#include "engine/listview/listviews.h"
#include "platform/core/text.h"
#include "platform/gfx/surface.h"
#include "platform/window/window.h"

namespace {

constexpr int kEntries = 10000, kRows = 40, kRowHeight = 20, kWidth = 1280;
constexpr int kWidths[5] = {207, 300, 66, 40, kWidth - 613};
const char* const kTags[5] = {"QS", "QT", "QD", "QK", "QC"};

struct Page {
  ZelWindow view = 0;
  ZelImage picture{kWidth, kRows * kRowHeight};
  std::string firstCell = std::string("QS") + std::string(200, ' ') + "_";
};

Page& page() {
  static Page* p = [] {
    static int argc = 1;
    static char name[] = "bench_lists";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QGuiApplication(argc, argv);
    static std::string data = [] {
      char tmpl[] = "/tmp/bench_lists_XXXXXX";
      return std::string(mkdtemp(tmpl));
    }();
    zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(data));
    zel::QueueStore& q = zel::QueueStore::global();
    for (int i = 0; i < kEntries; ++i) {
      const std::u16string path = plat::utf8ToUtf16("/music/Karaoke/Artist " + std::to_string(i % 300) +
                                                    " - Song Title Number " + std::to_string(i) + ".zip");
      q.addSong(0, path, plat::utf8ToUtf16("Singer " + std::to_string(i % 97)), i % 7 ? u"" : u"hello", 0,
                1700000000 + i, -1, {}, {});
    }
    q.save(0);  // numbers the entries, as every change to the queue does
    auto* pg = new Page;
    const ZelWindow parent = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    pg->view = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::setWindowUserData(parent, 103);
    static ZelWindow theParent = parent;
    ZelListViewHooks h{};
    h.parentOf = [](ZelWindow) { return theParent; };
    zel::ListViews& v = zel::ListViews::global();
    v.setHooks(&h);
    v.setSelColors(0xFFFF00, 0x000080, 0x80B9FF, 12, true, 0x80FF80, 0xFF80FF);
    v.setPlaylistFontSize(12);
    v.setListViewProc(pg->view, false, false);
    return pg;
  }();
  return *p;
}

void paintPage(benchmark::State& state, int first) {
  Page& p = page();
  std::vector<ZelListCell> cells;
  for (int r = 0; r < kRows; ++r) {
    int x = 0;
    for (int c = 0; c < 5; ++c) {
      cells.push_back(ZelListCell{first + r, c, x, r * kRowHeight, kWidths[c], kRowHeight,
                                  r == 3 ? kZelCellSelected : 0, c == 0 ? p.firstCell.c_str() : kTags[c]});
      x += kWidths[c];
    }
  }
  for (auto _ : state) {
    p.picture.fill(0);
    benchmark::DoNotOptimize(zel::ListViews::global().paintCells(p.view, p.picture, cells.data(),
                                                                 static_cast<int32_t>(cells.size())));
  }
}

void BM_QueuePageAtTop(benchmark::State& state) { paintPage(state, 0); }
BENCHMARK(BM_QueuePageAtTop)->Unit(benchmark::kMillisecond);

void BM_QueuePageAtEnd(benchmark::State& state) { paintPage(state, kEntries - kRows); }
BENCHMARK(BM_QueuePageAtEnd)->Unit(benchmark::kMillisecond);

// What the rules alone cost, without the drawing.
void BM_ComputeOnly(benchmark::State& state) {
  Page& p = page();
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < 5; ++c)
        benchmark::DoNotOptimize(zel::ListPainter::global().computeCell(
            103, r, c, c == 0 ? p.firstCell : kTags[c], {}));
  }
}
BENCHMARK(BM_ComputeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
