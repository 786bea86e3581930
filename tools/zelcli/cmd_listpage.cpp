// list-page: one page of a show list (the karaoke queue, the requests, the playlist) or of the
// search results, painted by the engine through the program's list view on Qt's offscreen
// platform, with the panels' columns and the saved options' colours, written as a PNG picture.
#include <QApplication>
#include <QSaveFile>
#include <QScrollBar>
#include <QWidget>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/programoptions.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/widgetwindows.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

constexpr const char* kUsage =
    "list-page queue|requests|playlist|search --out PAGE.png [--query TERMS] [--first N] [--rows N] "
    "[--width PX] [--selected ROW] [--playing ROW] [--drop-highlight ROW]";
constexpr int kMaxRows = 200, kMaxWidth = 8192;
constexpr int kHeaderFontPixels = 11;  // bold Arial 8.25 points

struct Column {
  const char* title;
  char tag;      // the field letter; 0 for the search list, which has no cell texts
  int width;     // the last column fills what is left
  bool right;
};

struct ListKind {
  const char* name;
  int list;        // the queue store's list; -1 for the search results
  int dropIndex;   // the drop target index that gives the parent its list id; -1 none
  int32_t listId;
  bool exempt;     // the playlist's header stays resizable under the lock
  std::vector<Column> columns;
};

const std::vector<ListKind>& kinds() {
  static const std::vector<ListKind> k = {
      {"queue", 0, 3, 103, false,
       {{"Singer", 'S', 207, false}, {"Filename", 'T', 300, false}, {"Dur", 'D', 66, true},
        {"Key", 'K', 40, true}, {"Added", 'C', 95, true}}},
      {"requests", 1, 5, 105, false,
       {{"Singer", 'S', 180, false}, {"Filename", 'T', 250, false}, {"Dur", 'D', 66, true},
        {"Key", 'K', 40, true}, {"Added", 'C', 95, true}}},
      {"playlist", 2, 4, 104, true, {{"Dur", 'D', 60, false}, {"Song Title", 'T', 300, false}}},
      {"search", -1, -1, 106, false,
       {{"Filename", 0, 250, false}, {"Path", 0, 360, false}, {"Dur", 0, 66, true}}},
  };
  return k;
}

bool parseCount(const std::string& s, int lo, int hi, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// The option "--name N" into *out when given; false for a value that is no number in lo..hi.
bool countOption(Args& args, const char* name, int lo, int hi, int* out) {
  std::string v;
  if (!takeOption(args, name, &v)) return true;
  return parseCount(v, lo, hi, out);
}

QApplication& offscreenApplication() {
  // The page is painted off screen whatever display the caller has.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "zelcli";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // kept to the end of the process
  return *app;
}

std::u16string absoluteOut(const std::string& p) {
  if (!p.empty() && p[0] == '/') return plat::utf8ToUtf16(p);
  char cwd[PATH_MAX];
  return plat::utf8ToUtf16(::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + p : p);
}

int cmdListPage(Context& ctx, const Args& in) {
  Args args = in;
  std::string out, query;
  int first = 0, rows = 20, width = 800, selected = -1, playing = -1, dropRow = -1;
  takeOption(args, "--out", &out);
  takeOption(args, "--query", &query);
  if (!countOption(args, "--first", 0, INT_MAX, &first) || !countOption(args, "--rows", 1, kMaxRows, &rows) ||
      !countOption(args, "--width", 40, kMaxWidth, &width) ||
      !countOption(args, "--selected", 0, INT_MAX, &selected) ||
      !countOption(args, "--playing", 0, INT_MAX, &playing) ||
      !countOption(args, "--drop-highlight", 0, INT_MAX, &dropRow))
    return fail(std::string("bad number; usage: ") + kUsage);
  if (args.size() != 1 || out.empty()) return fail(std::string("usage: ") + kUsage);
  const ListKind* kind = nullptr;
  for (const ListKind& k : kinds())
    if (args[0] == k.name) kind = &k;
  if (!kind) return fail("no such list: " + args[0] + " (queue, requests, playlist or search)");
  if (kind->list < 0 && query.empty()) return fail("search needs --query TERMS");

  QApplication& app = offscreenApplication();
  widgets::installListViewHooks();
  if (!ctx.startEngine()) return 1;
  const ZelWindow events = ctx.eventWindow();

  // The saved options' colours and the panel's font sizes, as the list panel hands them over.
  zel::app::ProgramOptions o{};
  zel::app::resetToDefaults(o, 12);
  zel::app::loadProgramOptions(o, events);
  const int32_t fontSize = zelGetRegInt("Search List Font Size", 0);
  zelSetSelColors(o.ColorSelectedItem, o.ColorSelectionBack, o.ColorNormalItem, fontSize,
                  o.ColorByFileType, o.ColorKaraokeFile, o.ColorVideoFile);
  zelSetPlaylistFontSize(zelGetRegInt("Playlist Font Size", 12));

  auto panel = std::make_unique<QWidget>();
  auto* view = new widgets::EngineListView(panel.get());
  view->setObjectName(QStringLiteral("lst%1").arg(QString::fromUtf8(kind->name)));
  view->setAccessibleName(QString::fromUtf8(kind->name));
  const int points = kind->list == 2 ? zelGetRegInt("Playlist Font Size", 12) : (fontSize == 0 ? 12 : fontSize);
  QFont listFont(QStringLiteral("Liberation Sans"));
  listFont.setPixelSize(std::max(1, points * 96 / 72));
  listFont.setBold(true);
  view->setFont(listFont);
  QFont headerFont(QStringLiteral("Liberation Sans"));
  headerFont.setPixelSize(kHeaderFontPixels);
  headerFont.setBold(true);
  view->header()->setFont(headerFont);
  QPalette black = view->palette();
  black.setColor(QPalette::Base, Qt::black);
  view->setPalette(black);  // the lists' background, as the panel gives it
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  QStringList titles;
  for (const Column& c : kind->columns) titles << QString::fromUtf8(c.title);
  view->cells()->setColumns(titles);
  for (size_t i = 0; i < kind->columns.size(); ++i) {
    const Column& c = kind->columns[i];
    view->cells()->setColumnAlignment(static_cast<int>(i), (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }

  const ZelWindow handle = view->handle();
  int count = 0;
  if (kind->list >= 0) {
    queLoad(kind->list);
    sngLoad(nullptr);
    zelInitListDnD(handle, kind->dropIndex, 0);
    zelSetListViewProc(handle, 0, kind->exempt ? 1 : 0);
    if (playing >= 0) zelSetPlayingIndex(playing);
    count = queGetCount(kind->list);
    const QString letter = QString(QChar(kind->list == 0 ? 'Q' : kind->list == 1 ? 'R' : 'P'));
    for (int r = 0; r < count; ++r) {
      QStringList cells;
      for (size_t c = 0; c < kind->columns.size(); ++c) {
        QString tag = letter + QChar(kind->columns[c].tag);
        if (c == 0) tag += QString(200, QLatin1Char(' ')) + QLatin1Char('_');
        cells << tag;
      }
      view->cells()->addRow(cells);
    }
  } else {
    if (sqlInitialize() != 0) return fail("cannot open the song index in " + ctx.dataFolder);
    static IndexStatus status{};
    zelLoadDB(&status);
    plat::setWindowUserData(widgets::windowOf(panel.get()), kind->listId);
    zelSetListViewProc(handle, 1, 0);
    const std::u16string q = plat::utf8ToUtf16(query);
    count = std::max(0, zelFindSong(q.c_str(), 1000, 0, nullptr, 0, 0));
    for (int r = 0; r < count; ++r) view->cells()->addRow(QStringList());
  }

  const int rowHeight = view->rowPixels();
  const int headerHeight = view->header()->sizeHint().height();
  view->header()->setFixedHeight(headerHeight);
  for (size_t c = 0; c + 1 < kind->columns.size(); ++c)
    view->setColumnWidth(static_cast<int>(c), kind->columns[c].width);
  panel->resize(width, headerHeight + rows * rowHeight);
  view->setGeometry(panel->rect());
  panel->show();
  app.processEvents();
  if (first > 0) view->verticalScrollBar()->setValue(first);
  if (selected >= 0 && selected < count) view->selectRow(selected);
  if (dropRow >= 0) view->setDropHighlighted(dropRow, true);
  app.processEvents();

  const QImage page = panel->grab().toImage();
  QSaveFile file(QString::fromStdU16String(absoluteOut(out)));
  if (page.isNull() || !file.open(QIODevice::WriteOnly) || !page.save(&file, "PNG") || !file.commit())
    return fail("cannot write " + out);
  std::printf("rows %d header %d row %d\n", count, headerHeight, rowHeight);
  zelRestoreListViewProc(handle);
  if (kind->list < 0) sqlCleanup();
  return 0;
}

Register r("list-page", kUsage, cmdListPage);

}  // namespace

}  // namespace zelcli
