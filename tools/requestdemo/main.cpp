// Shows the request-service and singer dialogs one after another, as the program does, and exits
// 0 after the last:
//
//   requestdemo [--data DIR] [--ca FILE] [--resolve HOST:PORT:ADDRESS]... FORM...
//
// FORM: "server" (the request service panel, as the list panel's "Account" opens it),
// "message:LIST:INDEX" (the guest message window for that entry), "pictures[:NAME]" (the guest
// picture review, NAME selected first) or "picker[:HINT]" (the singer picker; prints its choice).
//
// The engine starts on DIR as the program starts it, the song index is opened as the list panel
// opens it, and the engine's messages go through the main window's dispatch with the panel loaded
// hidden. The list panel is a stand-in that prints each call made on it ("updateStatus ONOFF
// TEXT", "setAddr ADDRESS", "UpdateList FLAG", "LoadRequests", "newWebPic NAME FLAG"); every
// window that shows prints "shown: TITLE", the message window also its heading ("lHeading TEXT"),
// the picture review what it was left showing ("pictures left: N", with "No New Pictures
// Submitted" when that shows).
//
// The program itself trusts only the system's certificate authorities; --ca and --resolve (for
// a local test service) are for this tool, as for zelcli.
#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/common/visualstyles.h"
#include "app/dialogs/frmmessage.h"
#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/frmpicksinger.h"
#include "app/dialogs/frmserver.h"
#include "app/shell/formwindow.h"
#include "app/shell/maindispatch.h"
#include "app/shell/mdlapi.h"
#include "app/shell/startup.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "app/widgets/engineui.h"
#include "app/widgets/qtuiqueue.h"
// The check aid's map of what shows, where the platform layer has it.
#if __has_include("app/widgets/uimap.h")
#include "app/widgets/uimap.h"
#define ZEL_HAVE_UI_MAP 1
#endif

namespace {

namespace m = zel::app::mdlAPI;
using namespace zel::app;

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string text(const QString& s) { return s.toStdString(); }

// The list panel: every call printed.
class PrintingPanel : public ListPanel {
 public:
  PrintingPanel() {
    sqlInitialize();
    zelLoadDB(&status_);
  }
  QWidget* widget() override { return &w_; }
  void DoInit() override {}
  void Uninit() override {}
  void SaveSettings() override {}
  void preStop() override {}
  void PreviewStarted(int32_t) override {}
  void previewLineDead() override {}
  void DoValidateColumns() override {}
  void ColumnRC(int32_t) override {}
  void DoMouseUp() override {}
  void LoadSingers() override { say("LoadSingers"); }
  void AddSong(int32_t, int32_t) override {}
  void updateSingersIfVisible(int32_t) override {}
  void UpdateList(int32_t which) override { say("UpdateList " + std::to_string(which)); }
  void RefreshReqList() override { say("RefreshReqList"); }
  int32_t DoHitTest(int32_t, int32_t, int32_t) override { return 0; }
  void ClearDH() override {}
  void ReRegLists() override {}
  int32_t AcceptDnD(int32_t, const char16_t*, int32_t, int32_t) override { return 0; }
  void editCancelled(std::string_view) override {}
  void updateStatus(int32_t state, const QString& t) override {
    say("updateStatus " + std::to_string(state) + " " + text(t));
  }
  void setStatCnt(int32_t) override {}
  void doCheckDB() override {}
  int32_t indexState() override { return 0; }
  void setAddr(const QString& address) override { say("setAddr " + text(address)); }
  void LoadRequests() override { say("LoadRequests"); }
  void newWebPic(const QString& name, bool isNew) override {
    say("newWebPic " + text(name) + " " + (isNew ? "1" : "0"));
  }
  const IndexStatus* indexStatus() override { return &status_; }

 private:
  QWidget w_;
  IndexStatus status_{};
};

// What the dispatch needs of the main window: the panel and the list panel, nothing else.
class DemoHost : public MainWindowHost {
 public:
  int32_t deckCount() override { return 0; }
  DeckLine* deck(int32_t) override { return nullptr; }
  PlaylistPlayer* playlist() override { return nullptr; }
  ListPanel* searchPanel() override { return m::SearchPanel; }
  RequestServiceWindow* requestService() override { return server; }
  TriggerSettingsWindow* triggerSettings() override { return nullptr; }
  KaraokeOutput* karaokeOutput() override { return nullptr; }
  void AddWebRequest(std::string_view line) override { say("AddWebRequest " + std::string(line)); }
  void doHScroll(intptr_t, intptr_t) override {}
  void updatePreviewLabel(int32_t) override {}
  void InitDND(int32_t) override {}
  void startMenuIgnore() override {}
  void stopMenuIgnore() override {}
  frmServer* server = nullptr;
};

// Prints the title of every window as it shows.
class ShownWindows : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->isWindow() && !w->windowTitle().isEmpty()) say("shown: " + text(w->windowTitle()));
    }
    return false;
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: requestdemo [--data DIR] [--ca FILE] [--resolve HOST:PORT:ADDRESS]... FORM...\n"
               "  FORM: server | message:LIST:INDEX | pictures[:NAME] | picker[:HINT]\n");
  return 2;
}

void showForm(const std::string& form, frmServer& server) {
  if (form == "server") {
    // As the list panel's "Account" does.
    if (server.isVisible()) server.hide();
    server.chkEnableFWRO_Click();
    server.exec();
    return;
  }
  if (form.rfind("message:", 0) == 0) {
    int list = 0, index = 0;
    if (std::sscanf(form.c_str() + 8, "%d:%d", &list, &index) != 2) return;
    frmMessage* f = frmMessage::DoReply(list, index);
    say("lHeading " + text(f->lHeading->text()));
    while (frmMessage::loaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return;
  }
  if (form == "pictures" || form.rfind("pictures:", 0) == 0) {
    if (form.size() > 9) frmNewPic::pName = QString::fromStdString(form.substr(9));
    frmNewPic f;
    f.exec();
    // What the review was left showing.
    std::string left = "pictures left: " + std::to_string(f.lstPics->topLevelItemCount());
    if (f.Label1->isVisibleTo(&f)) left += " (" + text(f.Label1->text()) + ")";
    say(left);
    return;
  }
  if (form == "picker" || form.rfind("picker:", 0) == 0) {
    const QString hint = form.size() > 7 ? QString::fromStdString(form.substr(7)) : QString();
    say("picked " + text(frmPickSinger::pick(nullptr, hint)));
  }
}

bool knownForm(const std::string& f) {
  return f == "server" || f.rfind("message:", 0) == 0 || f == "pictures" || f.rfind("pictures:", 0) == 0 ||
         f == "picker" || f.rfind("picker:", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> data;
  std::string ca, resolve;
  std::vector<std::string> forms;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--ca" && i + 1 < argc) ca = argv[++i];
    else if (a == "--resolve" && i + 1 < argc) resolve += std::string(argv[++i]) + "\n";
    else if (knownForm(a)) forms.push_back(a);
    else return usage();
  }
  if (forms.empty()) return usage();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quintaro Studio 9"));
  VisualStyles::installApplicationTheme();
  widgets::installQtUiQueue();
  widgets::installEngineUiServices();
  ShownWindows shown;
  app.installEventFilter(&shown);
#ifdef ZEL_HAVE_UI_MAP
  if (!qEnvironmentVariableIsEmpty("ZEL_UI_MAP")) widgets::startUiMap(qEnvironmentVariable("ZEL_UI_MAP"));
#endif

  setInitialState();
  const std::string dataFolder = plat::chooseDataFolder(data);
  if (!plat::ensurePrivateFolder(dataFolder)) {
    std::fprintf(stderr, "requestdemo: cannot make the data folder %s\n", dataFolder.c_str());
    return 1;
  }
  m::DataFolder = QString::fromStdString(dataFolder);
  while (m::DataFolder.size() > 1 && m::DataFolder.endsWith(u'/')) m::DataFolder.chop(1);
  const QString problem = startEngine(plat::programFolder(), dataFolder);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "requestdemo: %s\n", problem.toUtf8().constData());
    return 1;
  }
  if (!ca.empty() || !resolve.empty()) zelSetLinkTransport(ca.c_str(), resolve.c_str());

  // The engine's messages reach the dispatch, as they reach the main window's.
  DemoHost host;
  MainDispatch dispatch(host);
  QWidget messageWindow;
  FormHandle handle(&messageWindow, [&dispatch](const plat::WindowEvent& ev) {
    return dispatch.handle(ev.msg, ev.wParam, ev.lParam, ev.payloadBytes());
  });
  // As the program's start loads them: the defaults when none are stored yet.
  loadOptionsAtStart(m::Options, handle.handle(), exportsEngine(), maxVisibleLinesForWidth(1920, true));
  m::LoadList(0);
  m::LoadList(1);
  m::LoadSingers();
  PrintingPanel panel;
  m::SearchPanel = &panel;
  dispatch.install();

  auto* server = new frmServer(nullptr);
  host.server = server;
  for (const std::string& f : forms) showForm(f, *server);

  // The shut-down's order: the panel hidden, the link stopped, the panel unloaded.
  m::ShuttingDown = 1;
  server->hide();
  zelStopServer(1);
  QCoreApplication::processEvents();
  dispatch.uninstall();
  host.server = nullptr;
  delete server;
  m::SearchPanel = nullptr;
  sqlCleanup();
  return 0;
}
