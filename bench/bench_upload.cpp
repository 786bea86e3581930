// The song index upload from the request service panel's upload window: an index of 100,000
// songs (bench_index's collection size; the rows are written straight into the index) is copied,
// compacted, zipped and uploaded to the local HTTPS double of the service while the UI thread
// keeps answering. Goal: no gap of 50 ms or more between two turns of the UI thread's event loop
// (counter ui_gap_max_ms), however long the upload takes (upload_s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <sqlite3.h>
#include <stdlib.h>

#include <string>

#include "app/dialogs/frmultemp.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "app/widgets/qtuiqueue.h"
#include "platform/window/window.h"
#include "tests/engine/weblink/requestservice_double.h"

namespace {

namespace m = zel::app::mdlAPI;

constexpr int kSongs = 100000;

bool fillIndex(const std::string& dataFolder) {
  if (sqlInitialize() != 0) return false;
  sqlCleanup();  // the schema is there; the rows go in while the engine has it closed
  sqlite3* db = nullptr;
  if (sqlite3_open((dataFolder + "/songlist.db").c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO songs (artist, title, kw_file, kw_path, kw_xtra, raw_path, raw_file, ftype, "
                     "len, mtime, last_seen) VALUES (?1, ?2, ?3, 'music karaoke', 'pop', ?4, ?5, ?6, 200, 1, 1);",
                     -1, &st, nullptr);
  for (int i = 0; i < kSongs; ++i) {
    const std::string artist = "Artist " + std::to_string(i % 5000);
    const std::string title = "A fairly long song title number " + std::to_string(i);
    const std::string file = artist + " - " + title + ".zip";
    const std::string folder = "/music/folder" + std::to_string(i / 100);
    sqlite3_bind_text(st, 1, artist.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, (artist + " " + title).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, folder.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, file.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 6, 1 + i % 5);
    if (sqlite3_step(st) != SQLITE_DONE) return false;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return sqlInitialize() == 0;
}

void BM_UploadWhileTheUiAnswers(benchmark::State& state) {
  char tmpl[] = "/tmp/zelbench.XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::u16string data = plat::utf8ToUtf16(dir), prog = u"/nonexistent";
  zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
  zelInitCurl();
  m::DataFolder = QString::fromStdString(dir);
  linktest::RequestServiceDouble svc;
  svc.setResponder([](const linktest::RequestServiceDouble::Request& r, linktest::RequestServiceDouble::Reply* out) {
    if (r.route != "upload") return false;
    *out = linktest::RequestServiceDouble::text(r.part("File1") ? "SUCCESS: Index received" : "OK");
    return true;
  });
  zelSetLinkTransport(svc.caFile().c_str(), svc.resolveList().c_str());
  if (!fillIndex(dir)) {
    state.SkipWithError("the index cannot be filled");
    return;
  }
  // The link logs in, as the panel starts it.
  bool up = false;
  const ZelWindow window = plat::registerWindow([&up](const plat::WindowEvent& ev) -> intptr_t {
    if (ev.msg == ZM_WEB_STATUS && ev.payload.empty() && ev.wParam == 1) up = true;
    return 0;
  });
  zelLoadOptions(nullptr, window);
  const std::u16string user = u"alice";
  zelSetReg(u"Settings", u"WebApp Username", user.c_str(), int32_t(user.size()));
  const std::string address = svc.endpoint() + "?username=alice&password=bench-pw&VER=9100";
  zelStartServer(address.c_str());
  QElapsedTimer wait;
  wait.start();
  while (!up && wait.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!up) {
    state.SkipWithError("the link did not log in");
    return;
  }
  // Every box answers at once.
  ZelUiServices boxes{};
  boxes.messageBox = [](const ZelMessageBoxRequest*, int32_t*) -> int32_t { return kZelIdOk; };
  zelSetUiServices(&boxes);

  double worstGap = 0, seconds = 0, worstAt = 0;
  for (auto _ : state) {
    m::UploadFormOpen = 0;
    QElapsedTimer turn, total;
    qint64 last = 0;
    double gap = 0, gapAt = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = turn.elapsed();
      if (double(now - last) > gap) {
        gap = double(now - last);
        gapAt = double(now);
      }
      last = now;
    });
    turn.start();
    total.start();
    tick.start();
    zel::app::frmULTemp::runUpload(nullptr);
    tick.stop();
    seconds = double(total.elapsed()) / 1000.0;
    if (gap > worstGap) {
      worstGap = gap;
      worstAt = 100.0 * gapAt / std::max(1.0, seconds * 1000.0);
    }
    if (m::UploadSucceeded != 1) state.SkipWithError("the upload did not succeed");
  }
  state.counters["ui_gap_max_ms"] = worstGap;
  // Where in the run the worst gap ended, in percent of its time.
  state.counters["ui_gap_at_pct"] = worstAt;
  state.counters["upload_s"] = seconds;
  state.counters["songs"] = kSongs;
  const auto uploads = svc.requests("upload");
  const auto* file = uploads.empty() ? nullptr : uploads.back().part("File1");
  state.counters["zip_bytes"] = file ? double(file->data.size()) : 0;
  zelStopServer(1);
  zelSetUiServices(nullptr);
  plat::unregisterWindow(window);
  sqlCleanup();
  const std::string rm = "rm -rf '" + dir + "'";
  [[maybe_unused]] int r = std::system(rm.c_str());
}
BENCHMARK(BM_UploadWhileTheUiAnswers)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
