// Shows the dark task dialog with custom buttons, then a box with "Don't Show This Again"; run it
// again and the second box stays away, its answer remembered in the data folder.
//
//   msgboxdemo [--data DIR] [--auto]
//
// --auto answers the boxes itself (first button, check box ticked), for runs without a person.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/zel.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "app/widgets/darktaskdialog.h"
#include "app/widgets/engineui.h"
#include "app/widgets/qtuiqueue.h"

namespace {

// Ticks the check box and presses the default button of whichever box is open.
void answerBoxesAutomatically() {
  auto* t = new QTimer(qApp);
  QObject::connect(t, &QTimer::timeout, [] {
    auto* d = qobject_cast<widgets::DarkTaskDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    if (d->checkBox()) d->checkBox()->setChecked(true);
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      if (b->isDefault()) {
        b->click();
        return;
      }
    }
  });
  t->start(50);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> data;
  bool autoAnswer = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    else if (std::strcmp(argv[i], "--auto") == 0) autoAnswer = true;
  }
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  widgets::installEngineUiServices();

  std::string folder = plat::chooseDataFolder(data);
  if (!plat::ensurePrivateFolder(folder)) {
    std::fprintf(stderr, "msgboxdemo: cannot make the data folder %s\n", folder.c_str());
    return 1;
  }
  std::u16string prog = plat::utf8ToUtf16(plat::programFolder()), dataW = plat::utf8ToUtf16(folder);
  if (zelInitLine(nullptr, 0, prog.c_str(), dataW.c_str()) != 1) {
    std::fprintf(stderr, "msgboxdemo: the engine did not start\n");
    return 1;
  }
  if (autoAnswer) answerBoxesAutomatically();

  // 1. Custom buttons.
  widgets::TaskDialogContent box;
  box.title = QStringLiteral("Quintaro Studio: Next Singer");
  box.instruction = QStringLiteral("Ready for the next singer?");
  box.text = QStringLiteral("Anna is up next with \"Dancing Queen\". What shall the deck do?");
  box.footer = QStringLiteral("The choice applies to this song only.");
  box.buttons = {{100, QStringLiteral("Play Now")}, {101, QStringLiteral("Add to Queue")},
                  {102, QStringLiteral("Skip Singer")}};
  box.defaultButton = 100;
  box.escapeButton = -1;
  box.stayOnTop = true;
  widgets::DarkTaskDialog custom(box);
  int id = custom.run();
  QString label = QStringLiteral("(closed)");
  if (QPushButton* b = custom.button(id)) label = b->text();
  std::printf("custom buttons: %s (id %d)\n", label.toUtf8().constData(), id);

  // 2. The box that remembers its answer.
  const char* key = "msgboxdemo";
  if (zelGetRegInt("noask: msgboxdemo", 0) == 1)
    std::printf("don't show again: remembered from an earlier run, the box is not shown\n");
  int32_t r = zelMessage(0, "Tick the box and press OK, and this box will not come back.",
                         "Demo", 0, "", key, 0, "Run the demo again to see the answer remembered.", 0);
  std::printf("don't show again: answer %d, remembered %s\n", r,
              zelGetRegInt("noask: msgboxdemo", 0) == 1 ? "yes" : "no");
  std::fflush(stdout);
  return 0;
}
