// The open dialog on a folder of 10,000 files (half of them songs, their extensions in mixed case)
// under "All Supported": from the show until the view holds every match. Goal: under 1 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTimer>
#include <cstdlib>

#include "app/common/cmndialogex.h"
#include "app/common/cmnfiledialog.h"
#include "app/common/filedialogs.h"

namespace {

constexpr int kFiles = 10000;

// Even numbers become songs and odd ones other files, and i / 2 steps through each extension list:
// i = 2 gives "Track 00002.MP3", i = 3 gives "Track 00003.jpg".
QString makeFolder() {
  char tmpl[] = "/tmp/zelbench.XXXXXX";
  const QString dir = QString::fromLocal8Bit(::mkdtemp(tmpl));
  const char* songs[] = {".mp3", ".MP3", ".Cdg", ".zip", ".FLAC", ".mp4", ".Wav", ".mkv"};
  const char* others[] = {".txt", ".jpg", ".nfo", ".DOC"};
  for (int i = 0; i < kFiles; ++i) {
    const char* ext = i % 2 == 0 ? songs[(i / 2) % 8] : others[(i / 2) % 4];
    QFile f(dir + QStringLiteral("/Track %1").arg(i, 5, 10, QChar(u'0')) + QLatin1String(ext));
    // Opening for writing is enough to create the file, which stays empty; the QFile closes it as
    // it leaves scope.
    f.open(QIODevice::WriteOnly);
  }
  return dir;
}

}  // namespace

static void BM_OpenDialogListsEveryMatch(benchmark::State& state) {
  // Must come before the QApplication is built, since Qt picks its platform plugin there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so they are static and live as long as it
  // does.
  static int argc = 1;
  static char name[] = "bench_filedialog";
  static char* argv[] = {name, nullptr};
  // Static because a process may hold just one QApplication, while the library may enter this
  // function more than once.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  const QString folder = makeFolder();
  int listed = 0;
  for (auto _ : state) {
    zel::app::CmnDialogEx d;
    d.setInitDir(folder);
    d.setFilter(zel::app::expandFilter(QStringLiteral("All Supported")));
    QTimer poll;
    // Polling starts once the dialog reports its init; the 1 ms interval bounds how finely the end
    // is seen.
    QObject::connect(&d, &zel::app::CmnDialogEx::DialogOnInit, [&](QWidget*) { poll.start(1); });
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<zel::app::CmnFileDialog*>(d.IFileDialog());
      if (!dlg) return;
      QListView* v = dlg->listView();
      listed = v->model()->rowCount(v->rootIndex());
      // Even numbers below 10,000 make 5,000 songs, so the dialog closes at the first poll that
      // sees them all.
      if (listed >= kFiles / 2) {
        poll.stop();
        d.CloseDialog();
      }
    });
    d.ShowOpen(nullptr, 1);
  }
  state.counters["listed"] = listed;
  QDir(folder).removeRecursively();
}
BENCHMARK(BM_OpenDialogListsEveryMatch)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
