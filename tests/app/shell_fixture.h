#pragma once
// What the shell's tests share: the application object, the engine on a data folder, and a
// message box that records what it was asked and answers at once.
#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/mdlapi.h"
// The engine's own header uses a name Qt keeps as a macro.
#pragma push_macro("slots")
#undef slots
#include "engine/core/engine.h"
#pragma pop_macro("slots")
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/qtuiqueue.h"
#include "tests/support/testsupport.h"

namespace shelltest {

inline void ensureApp() {
  if (qApp) return;
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  widgets::installQtUiQueue();
}

// The engine's data folder: the one of the first start in this process (a fresh one when the
// engine has not started yet).
inline std::string ensureEngine() {
  if (!zel::engine().initialised()) {
    static zeltest::TempDir* dir = new zeltest::TempDir;
    // The program makes its data folder before the engine starts (the stores never make it).
    plat::makeDirectories(dir->file("data"));
    const std::u16string prog = u"/nonexistent", data = plat::utf8ToUtf16(dir->file("data"));
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
  }
  zel::app::mdlAPI::DataFolder = QString::fromStdString(zel::engine().dataFolder());
  return zel::engine().dataFolder();
}

struct Box {
  std::string title, instruction, text;
};

inline std::vector<Box>& boxes() {
  static std::vector<Box> b;
  return b;
}
inline int32_t& boxAnswer() {
  static int32_t a = kZelIdOk;
  return a;
}

inline int32_t recordBox(const ZelMessageBoxRequest* r, int32_t* checked) {
  boxes().push_back({r->title ? r->title : "", r->instruction ? r->instruction : "",
                     r->text ? r->text : ""});
  if (checked) *checked = 0;
  return boxAnswer();
}

// Installs the recording box for the life of the object.
struct RecordedBoxes {
  explicit RecordedBoxes(int32_t answer = kZelIdOk) {
    boxes().clear();
    boxAnswer() = answer;
    ZelUiServices s{};
    s.messageBox = &recordBox;
    zelSetUiServices(&s);
  }
  ~RecordedBoxes() { zelSetUiServices(nullptr); }
};

inline bool processUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// A primary monitor of this width (and 1,080 high), for the line limits.
inline void primaryMonitorOfWidth(int width) {
  zel::app::mdlAPI::SetMonitorSource([width] {
    zel::app::mdlAPI::MonitorEntry m;
    m.right = width;
    m.bottom = 1080;
    m.primary = 1;
    return std::vector<zel::app::mdlAPI::MonitorEntry>{m};
  });
}

}  // namespace shelltest
