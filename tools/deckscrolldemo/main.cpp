// The deck area's scroll controls as the main window sets them up: a scroll bar under the deck
// area and a black caption box at either end, given their behaviour by the engine. Every engine
// message that arrives is printed as "NAME wParam lParam".
//
//   deckscrolldemo [--lines L R]
//
// L and R are the lines hidden to the left and to the right (0 0 when not given).
#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/zel.h"
#include "app/widgets/deckscrollhooks.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"

namespace {

bool parseCount(const char* s, int32_t* out) {
  const std::string_view t(s);
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
  return ec == std::errc() && p == t.data() + t.size() && *out >= 0;
}

QWidget* sidebar(QWidget* parent, int index, int x) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("pSidebar_%1").arg(index));
  box->setAccessibleName(index == 0 ? QStringLiteral("Lines hidden to the left")
                                    : QStringLiteral("Lines hidden to the right"));
  box->setGeometry(x, 0, 16, 348);
  QPalette pal = box->palette();
  pal.setColor(QPalette::Window, Qt::black);
  box->setPalette(pal);
  box->setAutoFillBackground(true);
  return box;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t left = 0, right = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lines") == 0 && i + 2 < argc && parseCount(argv[i + 1], &left) &&
        parseCount(argv[i + 2], &right)) {
      i += 2;
    } else {
      std::fprintf(stderr, "usage: deckscrolldemo [--lines L R]\n");
      return 2;
    }
  }
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  widgets::installDeckScrollHooks();

  const plat::WindowHandle messages = plat::registerWindow([](const plat::WindowEvent& ev) -> intptr_t {
    const char* name = zelMessageName(ev.msg);
    std::printf("%s %lld %lld\n", name ? name : "ZM_?", static_cast<long long>(ev.wParam),
                static_cast<long long>(ev.lParam));
    std::fflush(stdout);
    return 0;
  });
  zelLoadOptions(nullptr, messages);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Deck area scroll controls"));
  window.setFixedSize(1000, 365);
  window.move(0, 0);
  QWidget* box0 = sidebar(&window, 0, 0);
  QWidget* box1 = sidebar(&window, 1, 984);
  auto* bar = new QScrollBar(Qt::Horizontal, &window);
  bar->setObjectName(QStringLiteral("HScroll"));
  bar->setAccessibleName(QStringLiteral("Deck lines"));
  bar->setGeometry(0, 348, 1000, 17);
  bar->setRange(-16, 1000);
  bar->setPageStep(326);
  bar->setSingleStep(163);

  zelSetHScrollProc(widgets::windowOf(bar));
  zelSetSBProc(widgets::windowOf(box0), 0);
  zelSetSBProc(widgets::windowOf(box1), 1);
  zelSetNumLines(left, right);
  window.show();
  return app.exec();
}
