// The karaoke queue, the request list and the playlist as the panels set them up: painted by the
// engine from the data folder's lists and registered as drop targets (indexes 3, 5 and 4, so list
// ids 103, 105 and 104), dragging their selected rows through the engine, and a player line's
// stand-in that takes dropped files (user data 1). It prints where each one is on the screen,
//
//   geometry NAME X Y W H
//   row0 NAME X Y        (a point in the list's first row)
//
// then every engine message as its name, wParam and lParam, with the paths it carries.
//
//   listdemo [--data DIR]
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/programoptions.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "app/widgets/engineui.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"

namespace {

using widgets::EngineListView;

struct Panel {
  const char* name;
  int list;       // the queue store's list
  int dropIndex;  // zelInitListDnD's index: list id = index + 100
  bool exempt;
  std::vector<std::pair<const char*, char>> columns;
  EngineListView* view = nullptr;
};

std::vector<Panel>& panels() {
  static std::vector<Panel> p = {
      {"lstQueue", 0, 3, false, {{"Singer", 'S'}, {"Filename", 'T'}, {"Dur", 'D'}, {"Key", 'K'}, {"Added", 'C'}}},
      {"lstRequests", 1, 5, false, {{"Singer", 'S'}, {"Filename", 'T'}, {"Dur", 'D'}, {"Key", 'K'}, {"Added", 'C'}}},
      {"lstPlaylist", 2, 4, true, {{"Dur", 'D'}, {"Song Title", 'T'}}},
  };
  return p;
}

std::string pathsOf(const std::u16string& list) {
  std::string out;
  size_t i = 0;
  while (i < list.size() && list[i] != 0) {
    const size_t end = list.find(u'\0', i);
    out += " " + plat::utf16ToUtf8(list.substr(i, end - i));
    i = end == std::u16string::npos ? list.size() : end + 1;
  }
  return out;
}

// The drop highlight follows the drag, as the panels' hit tests do.
void highlight(intptr_t id, const ZelPoint* pt) {
  for (Panel& p : panels()) {
    p.view->clearDropHighlight();
    if (!pt || id != p.dropIndex + 100) continue;
    const QPoint inView = p.view->viewport()->mapFrom(p.view->parentWidget(), QPoint(pt->x, pt->y));
    const int row = p.view->rowAt(inView.y());
    if (row >= 0) p.view->setDropHighlighted(row, true);
  }
}

intptr_t onMessage(const plat::WindowEvent& ev) {
  const char* name = zelMessageName(ev.msg);
  std::string line = std::string(name ? name : "ZM_?") + " " + std::to_string(ev.wParam);
  if (ev.msg == ZM_DRAG_OVER) {
    const auto* pt = ev.lParam ? reinterpret_cast<const ZelPoint*>(ev.payload.data()) : nullptr;
    line += pt ? " (" + std::to_string(pt->x) + "," + std::to_string(pt->y) + ")" : std::string(" 0");
    highlight(ev.wParam, pt);
  } else if (ev.msg == ZM_OLE_DROP) {
    if (ev.lParam) {
      const std::u16string list(reinterpret_cast<const char16_t*>(ev.payload.data()), ev.payload.size() / 2);
      line += " list" + pathsOf(list);
    } else {
      line += " 0";
    }
  } else if (ev.msg == ZM_FILES_DROPPED && ev.lParam) {
    line += " " + std::to_string(ev.lParam);
    const int32_t n = zelGetDropFile(ev.lParam, -1, nullptr);
    for (int32_t i = 0; i < n; ++i) {
      char16_t name16[260] = {};
      zelGetDropFile(ev.lParam, i, name16);
      line += " " + plat::utf16ToUtf8(plat::u16view(name16, 260));
    }
    zelFinishDrop(ev.lParam);
  } else {
    line += " " + std::to_string(ev.lParam);
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

// The selected rows' files, top row first, as the lists hand them to the engine's drag.
std::u16string selectedFiles(const Panel& p) {
  std::u16string list;
  QModelIndexList rows = p.view->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end());
  for (const QModelIndex& i : rows) {
    char16_t path[kZelQueuePathUnits] = {};
    if (queGetSong(p.list, i.row(), path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) < 0) continue;
    const std::u16string_view s = plat::u16view(path, kZelQueuePathUnits);
    if (s.empty()) continue;
    list.append(s);
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  return list;
}

void printGeometry(const char* name, QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  std::printf("geometry %s %d %d %d %d\n", name, at.x(), at.y(), w->width(), w->height());
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> data;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc && argv[i + 1][0]) {
      data = argv[++i];
    } else {
      std::fprintf(stderr, "usage: listdemo [--data DIR]\n");
      return 2;
    }
  }
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  widgets::installEngineUiServices();

  const std::string dataFolder = plat::chooseDataFolder(data);
  if (!plat::ensurePrivateFolder(dataFolder)) {
    std::fprintf(stderr, "listdemo: cannot make the data folder %s\n", dataFolder.c_str());
    return 1;
  }
  const std::u16string prog = plat::utf8ToUtf16(plat::programFolder());
  const std::u16string dataW = plat::utf8ToUtf16(dataFolder);
  if (zelInitLine(nullptr, 0, prog.c_str(), dataW.c_str()) != 1) {
    std::fprintf(stderr, "listdemo: the engine did not start\n");
    return 1;
  }
  const plat::WindowHandle messages = plat::registerWindow(onMessage);
  zel::app::ProgramOptions o{};
  zel::app::resetToDefaults(o, 12);
  zel::app::loadProgramOptions(o, messages);
  zelSetSelColors(o.ColorSelectedItem, o.ColorSelectionBack, o.ColorNormalItem,
                  zelGetRegInt("Search List Font Size", 0), o.ColorByFileType, o.ColorKaraokeFile,
                  o.ColorVideoFile);
  zelSetPlaylistFontSize(zelGetRegInt("Playlist Font Size", 12));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Show lists"));
  window.move(0, 0);
  auto* column = new QVBoxLayout(&window);
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  for (Panel& p : panels()) {
    queLoad(p.list);
    auto* frame = new QWidget(&window);  // the list's parent: the drop target and the list id
    frame->setObjectName(QStringLiteral("p%1").arg(QString::fromUtf8(p.name + 3)));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    p.view = new EngineListView(frame);
    p.view->setObjectName(QString::fromUtf8(p.name));
    p.view->setAccessibleName(QString::fromUtf8(p.name + 3));
    QPalette black = p.view->palette();
    black.setColor(QPalette::Base, Qt::black);
    p.view->setPalette(black);
    p.view->setDragEnabled(true);
    inner->addWidget(p.view);
    row->addWidget(frame);
    QStringList titles;
    for (auto& c : p.columns) titles << QString::fromUtf8(c.first);
    p.view->cells()->setColumns(titles);
    const QString letter(QChar(p.list == 0 ? 'Q' : p.list == 1 ? 'R' : 'P'));
    for (int r = 0; r < queGetCount(p.list); ++r) {
      QStringList cells;
      for (size_t c = 0; c < p.columns.size(); ++c)
        cells << letter + QChar(p.columns[c].second) + (c == 0 ? QString(200, QLatin1Char(' ')) + QLatin1Char('_') : QString());
      p.view->cells()->addRow(cells);
    }
    const ZelWindow h = p.view->handle();
    zelSetListViewProc(h, 0, p.exempt ? 1 : 0);
    zelInitListDnD(h, p.dropIndex, 0);
    Panel* self = &p;
    QObject::connect(p.view, &EngineListView::dragStartRequested, p.view, [self] {
      const std::u16string files = selectedFiles(*self);
      const int32_t effect = zelStartDrag(files.c_str());
      std::printf("drag effect %d\n", effect);
      std::fflush(stdout);
    });
  }
  auto* line = new QLabel(QStringLiteral("Line 1: drop files here"), &window);
  line->setObjectName(QStringLiteral("picLine"));
  line->setAccessibleName(QStringLiteral("Line 1"));
  line->setAlignment(Qt::AlignCenter);
  line->setMinimumHeight(80);
  line->setAutoFillBackground(true);
  column->addWidget(line);
  const ZelWindow lineHandle = widgets::windowOf(line);
  plat::setWindowUserData(lineHandle, 1);
  zelInitDnD(lineHandle, 0, 0);

  window.resize(1240, 480);
  window.show();
  app.processEvents();
  for (Panel& p : panels()) {
    printGeometry(p.name, p.view);
    // Where the first row is (or would be, in an empty list).
    const QPoint mid = p.view->viewport()->mapToGlobal(QPoint(40, p.view->rowPixels() / 2));
    std::printf("row0 %s %d %d\n", p.name, mid.x(), mid.y());
  }
  printGeometry("picLine", line);
  std::fflush(stdout);
  return app.exec();
}
