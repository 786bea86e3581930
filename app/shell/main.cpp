// The program's start (Main): refuses root, hands over to a copy already running, settles the
// data folder, starts the engine, then loads the main window, which does the rest.
#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "app/common/visualstyles.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programwiring.h"
#include "app/shell/sessionend.h"
#include "app/shell/startup.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "app/widgets/engineui.h"
#include "app/widgets/formfonts.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/uiinput.h"
#include "app/widgets/uimap.h"

namespace {

namespace m = zel::app::mdlAPI;

// How long the start waits for a copy that is just ending to let go of the data folder.
constexpr int32_t kDataFolderWaitMs = 3000;

// A step of Main that fails is logged, and the start goes on.
void step(const std::function<void()>& fn) {
  m::GuardedStep(QStringLiteral(">>>>>>>>>>>>>>>>>>>> Sub Main: "), fn);
}

bool haveDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void box(const QString& title, const QString& text, bool warning) {
  zelMessage(0, text.toUtf8().constData(), title.toUtf8().constData(), warning ? 1 : 0, "", "", 0,
             "", 0);
}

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
  const zel::app::CommandLine cl = zel::app::parseCommandLine(argc, argv);
  // X11 is the platform (XWayland under a Wayland desktop): window placement, stay-on-top and
  // raising work there. Where only Wayland runs, Qt picks it and the placement is lost.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  const bool root = ::geteuid() == 0;

  // 1. Only the question whether we run as root.
  if (cl.probeOnly) return root ? 1 : 0;

  // 2. Not as root, unless asked for on purpose.
  if (root && !cl.allowRoot) {
    const zel::app::StartBox refusal = zel::app::rootRefusal(cl);
    std::fprintf(stderr, "%s\n(pass --allow-root if you really mean it)\n",
                 refusal.text.toUtf8().replace("\r\n\r\n", "\n").constData());
    if (!haveDisplay()) return 1;
    QApplication app(argc, argv);
    widgets::installQtUiQueue();
    widgets::installEngineUiServices();
    box(refusal.title, refusal.text, true);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quintaro Studio 9"));
  // 5. Every window in the dark look.
  zel::app::VisualStyles::installApplicationTheme();
  // The forms' captions in the font their geometry is laid out for.
  widgets::installFormsFont();
  zel::app::wireUiServices();
  // The check aid: what is on the screen, for scripts that drive the program (from the first box
  // on, also the boxes of a start that ends early).
  // ZEL_UI_MAP_MS writes it more often, for a script that presses many controls one by one.
  if (!qEnvironmentVariableIsEmpty("ZEL_UI_MAP")) {
    bool given = false;
    const int ms = qEnvironmentVariableIntValue("ZEL_UI_MAP_MS", &given);
    widgets::startUiMap(qEnvironmentVariable("ZEL_UI_MAP"), given && ms >= 20 && ms <= 2000 ? ms : 200);
  }
  if (!qEnvironmentVariableIsEmpty("ZEL_UI_INPUT") && !widgets::startUiInput(qEnvironmentVariable("ZEL_UI_INPUT")))
    std::fprintf(stderr, "ZEL_UI_INPUT: cannot open %s\n", qUtf8Printable(qEnvironmentVariable("ZEL_UI_INPUT")));

  // 6. One running copy per user: a second start brings the first to the front and ends before it
  // touches the data folder or any setting.
  if (zelClaimInstance() == 0) {
    zelActivatePrevInst();
    return 0;
  }

  // 7 to 9.
  step(zel::app::setInitialState);

  // 10. The data folder.
  const std::string dataFolder = plat::chooseDataFolder(cl.dataFolder);
  if (!plat::ensurePrivateFolder(dataFolder)) {
    box(QStringLiteral("Critical Installation Error"),
        QStringLiteral("Installation Issue: Cannot create the data folder \"%1\"!\r\n\r\n"
                       "Please check that your user may create and write this folder.")
            .arg(QString::fromStdString(dataFolder)),
        true);
    return 1;
  }
  m::DataFolder = QString::fromStdString(dataFolder);
  while (m::DataFolder.size() > 1 && m::DataFolder.endsWith(u'/')) m::DataFolder.chop(1);

  // 12. The engine.
  const QString problem = zel::app::startEngine(plat::programFolder(), dataFolder);
  if (!problem.isEmpty()) {
    box(QStringLiteral("Zel Critical Error"), problem, true);
    return 1;
  }
  // A copy started from another desktop login (another runtime folder, so step 6 did not find
  // it) on the same data folder: one box, and this copy ends before it writes anything.
  if (zelLockDataFolder(kDataFolderWaitMs) == -1) {
    const zel::app::StartBox refusal = zel::app::dataFolderInUse(m::DataFolder);
    box(refusal.title, refusal.text, true);
    m::ExitWithFailure();
  }

  // 13 to 15.
  step(zel::app::recordStart);

  // 16. The engine's version.
  const int32_t version = zelGetDLLVersion();
  m::LogInfo(QStringLiteral("Got DLL Version: ") + QString::number(version));
  if (auto refusal = zel::app::versionRefusal(version)) {
    box(refusal->title, refusal->text, true);
    return 1;
  }

  // 17.
  step(zel::app::buildFilePatterns);

  // 18. The main window; its load does the rest of the start.
  zel::app::wireForms();
  zel::app::frmMain w;
  zel::app::wireMainWindow(w);
  // A logout or a signal ends the program as its close would, without the questions, so that
  // "Running" is cleared.
  zel::app::installTerminationSignals(&w, [&w] { w.SessionEnd(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &w,
                   [&w](QSessionManager&) { w.SessionEnd(); });
  if (!w.Form_Load()) return 0;
  return app.exec();
}
