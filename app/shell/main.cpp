// The program: starts the engine, loads the options and shows the main window.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/shell/frmmain.h"
#include "app/shell/startup.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "platform/ui/engineui.h"
#include "platform/ui/qtuiqueue.h"

namespace {

// Before anything starts: no window, no engine, no data folder.
bool askedForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (askedForHelp(argc, argv)) {
    std::printf(
        "usage: zel [--data DIR] [--allow-root]\n"
        "  --data DIR    the data folder (else $ZEL_DATA_DIR, else the user's own)\n"
        "  --allow-root  run even as root (it refuses to otherwise)\n"
        "  --help        this text\n");
    return 0;
  }
  zel::app::CommandLine cl = zel::app::parseCommandLine(argc, argv);
  if (::geteuid() == 0 && !cl.allowRoot) {
    std::fprintf(stderr,
                 "Quintaro Studio will not run as root. Start it as your own user "
                 "(or pass --allow-root if you really mean it).\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quintaro Studio 9"));
  plat::installQtUiQueue();
  plat::ui::installEngineUiServices();

  // One running copy per user: a second start brings the first to the front and ends before it
  // touches the data folder or any setting.
  if (zelClaimInstance() == 0) {
    zelActivatePrevInst();
    return 0;
  }

  std::string dataFolder = plat::chooseDataFolder(cl.dataFolder);
  if (!plat::ensurePrivateFolder(dataFolder)) {
    QMessageBox::critical(nullptr, QStringLiteral("Zel Fatal Error"),
                          QStringLiteral("Can't create the data folder %1")
                              .arg(QString::fromStdString(dataFolder)));
    return 1;
  }
  std::string why = zel::app::startEngine(plat::programFolder(), dataFolder);
  if (!why.empty()) {
    QMessageBox::critical(nullptr, QStringLiteral("Zel Fatal Error"), QString::fromStdString(why));
    return 1;
  }

  zel::app::frmMain w;
  plat::ui::setBringToFront([&w] {
    if (w.isMinimized()) w.showNormal();
    w.show();
    w.raise();
    w.activateWindow();
  });
  static zel::app::ProgramOptions options{};
  QScreen* screen = QGuiApplication::primaryScreen();
  int width = screen ? screen->geometry().width() : 0;
  // The sound devices, counted for the fix that turns the preview off on a one-device system.
  int waveOutDevices = 0;
  char16_t deviceId[260];
  while (zelGetWaveOutInfo(waveOutDevices, nullptr, 0, deviceId, 260) == 0) ++waveOutDevices;
  zel::app::loadOptionsAtStart(options, w.messageWindow(), width, waveOutDevices);
  w.startRequestIntake(options, dataFolder);
  w.show();
  return app.exec();
}
