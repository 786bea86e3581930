// The song index upload window: against the request service's double (the log-in through the
// panel, the stages in order on the UI thread, the service's answers), and on a stand-in engine
// call (a failure the engine told itself, a second window, a second upload).
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QProgressBar>
#include <QThread>

#include "app/dialogs/frmserver.h"
#include "app/dialogs/frmultemp.h"
#include "app/shell/formwindow.h"
#include "app/shell/maindispatch.h"
#include "tests/app/dialogs/dialogtest.h"
#include "tests/engine/weblink/requestservice_double.h"

namespace {

using namespace dialogtest;
using linktest::RequestServiceDouble;
using zel::app::frmServer;
using zel::app::frmULTemp;

// What the upload window showed, in order.
struct Shown {
  // Status texts, "bar N" and "hide" share one list, so the order between the three hooks can be
  // checked as well as the order within each.
  std::vector<std::string> steps;
  // Once a single hook call arrives outside the application's thread this stays true.
  bool offThread = false;
};

// Records what the program's upload callback does to the window while it is loaded.
void record(Shown& shown) {
  // Wraps whatever the three hooks hold at this moment and passes each call on, so the window
  // still updates. It is therefore called after the window is constructed and before its upload
  // runs. The wrappers keep a reference to shown, which is why the tests declare it ahead of the
  // window, so that it is destroyed later.
  auto status = m::Panels.setUploadStatus;
  auto bar = m::Panels.setUploadProgress;
  auto hide = m::Panels.hideUploadWindow;
  auto onUi = [&shown] {
    if (QThread::currentThread() != qApp->thread()) shown.offThread = true;
  };
  m::Panels.setUploadStatus = [&shown, status, onUi](const QString& t) {
    onUi();
    shown.steps.push_back(t.toStdString());
    status(t);
  };
  m::Panels.setUploadProgress = [&shown, bar, onUi](int v) {
    onUi();
    // A bar value is dropped only when it directly repeats the last step: "bar 20", "bar 20" is
    // kept once, but "bar 20", a text and "bar 20" are kept as three steps.
    if (shown.steps.empty() || shown.steps.back() != "bar " + std::to_string(v)) shown.steps.push_back("bar " + std::to_string(v));
    bar(v);
  };
  m::Panels.hideUploadWindow = [&shown, hide, onUi] {
    onUi();
    shown.steps.push_back("hide");
    hide();
  };
}

// The upload runs while events are processed, so this pumps them until the window reports
// unloaded. A window that does not finish within the limit gives false, which fails the caller's
// assertion.
bool runWindow(frmULTemp& w) {
  bool unloaded = false;
  QObject::connect(&w, &frmULTemp::unloaded, [&] { unloaded = true; });
  return shelltest::processUntil([&] { return unloaded; }, 20000);
}

// What the main window does with the link's messages: only the request panel is there.
class Host : public zel::app::MainWindowHost {
 public:
  int32_t deckCount() override { return 0; }
  zel::app::DeckLine* deck(int32_t) override { return nullptr; }
  zel::app::PlaylistPlayer* playlist() override { return nullptr; }
  zel::app::ListPanel* searchPanel() override { return m::SearchPanel; }
  // Null until logIn has made the server window, and null again once TearDown has begun to take it
  // apart.
  zel::app::RequestServiceWindow* requestService() override { return server; }
  zel::app::TriggerSettingsWindow* triggerSettings() override { return nullptr; }
  zel::app::KaraokeOutput* karaokeOutput() override { return nullptr; }
  void AddWebRequest(std::string_view) override {}
  void doHScroll(intptr_t, intptr_t) override {}
  void updatePreviewLabel(int32_t) override {}
  void InitDND(int32_t) override {}
  void startMenuIgnore() override {}
  void stopMenuIgnore() override {}
  // Not owned: the fixture's unique_ptr holds the window, and this pointer must be cleared before
  // that one is reset.
  zel::app::RequestServiceWindow* server = nullptr;
};

class UploadWindow : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The mark is shared by the whole process and is -1 while an upload window is loaded. One left
    // over from an earlier test would make the next window refuse to start.
    m::UploadFormOpen = 0;
  }
};

class UploadToService : public UploadWindow {
 protected:
  void SetUp() override {
    UploadWindow::SetUp();
    zelInitCurl();
    // The transport is pointed at the double, through its certificate file and its resolve list,
    // before anything is requested.
    zelSetLinkTransport(svc.caFile().c_str(), svc.resolveList().c_str());
    setSetting("WebApp Main Host", svc.authority("svc.test"));
    messages = std::make_unique<QWidget>();
    // Gives the plain widget a handle that messages can be sent to; whatever arrives is passed to
    // the dispatch with its payload.
    handle = std::make_unique<zel::app::FormHandle>(messages.get(), [this](const plat::WindowEvent& ev) {
      return dispatch.handle(ev.msg, ev.wParam, ev.lParam, ev.payloadBytes());
    });
    // Needs the handle made above, as that is the window the options are loaded with.
    zelLoadOptions(nullptr, handle->handle());
    dispatch.install();
    // A small index: two songs with lengths.
    zeltest::writeFile(music.file("Artist A - Song One.mp3"),
                       zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3"));
    zeltest::writeFile(music.file("Artist B - Song Two.mp3"),
                       zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/vbr_xing.mp3"));
    sqlInitialize();
    // The record the list panel binds in the program; the indexer keeps it for the process.
    static IndexStatus status{};
    zelLoadDB(&status);
    panel.status = &status;
    const std::u16string folder = plat::utf8ToUtf16(music.path());
    // The two song files are already on disk at this point, so the index built from the folder has
    // something to upload.
    ASSERT_EQ(zelCreateDB(folder.c_str()), 0);
    ASSERT_GE(get_pending_count(), 0);
  }
  void TearDown() override {
    zelStopServer(1);
    // The condition is false throughout, so events are processed for the full 50. This runs after
    // the server is stopped and while the dispatch and the handle still exist, so messages already
    // under way have somewhere to arrive.
    shelltest::processUntil([] { return false; }, 50);
    // Cleared before the window is destroyed, so that the dispatch cannot reach it through the
    // host in between.
    host.server = nullptr;
    server.reset();
    dispatch.uninstall();
    handle.reset();
    messages.reset();
    zelSetLinkTransport(nullptr, nullptr);
    UploadWindow::TearDown();
  }
  // Logs in through the panel, as the host does.
  void logIn() {
    server = std::make_unique<frmServer>(nullptr);
    host.server = server.get();
    server->chkEnableFWRO->setChecked(true);
    server->txtUsername->setText(QStringLiteral("alice"));
    server->txtPassword->setText(QStringLiteral("s3cret-pw"));
    // In Qt, setChecked does not emit clicked, so the click handler is called by hand.
    server->chkEnableFWRO_Click();
    server->cmdstart_click();
    // The log-in finishes later than the click, so events are processed until the panel has
    // stopped waiting.
    ASSERT_TRUE(shelltest::processUntil([&] { return !server->loginWaiting(); }, 15000));
    ASSERT_EQ(server->webAppRunning(), 1) << titles();
    ASSERT_EQ(boxes().back().title, "Quintaro Studio: Fenwiro Login");
    // The log-in's own message is removed, so that the tests can expect exactly one box from the
    // upload.
    boxes().clear();
  }
  // Answers uploads that carry a file with `reply`, checks with `check`.
  void serviceAnswers(const std::string& check, const std::string& reply) {
    // Both texts are captured by value because the responder stays in use after this function has
    // returned.
    svc.setResponder([check, reply](const RequestServiceDouble::Request& r, RequestServiceDouble::Reply* out) {
      // The check and the upload arrive on the same route, and only the upload carries a File1
      // part, which is how they are told apart below. Returning false declines requests on other
      // routes.
      if (r.route != "upload") return false;
      *out = RequestServiceDouble::text(r.part("File1") ? reply : check);
      return true;
    });
  }

  RequestServiceDouble svc;
  zeltest::TempDir music;
  Host host;
  // Built from a reference to host, so it is declared after it and destroyed before it.
  zel::app::MainDispatch dispatch{host};
  std::unique_ptr<QWidget> messages;  // the main window's stand-in, made once the application is
  std::unique_ptr<zel::app::FormHandle> handle;
  std::unique_ptr<frmServer> server;
};

TEST_F(UploadToService, TheStagesArriveInOrderOnTheUiThreadAndTheWindowHidesAtTheLast) {
  logIn();
  serviceAnswers("OK", "SUCCESS: Index received");
  Shown shown;
  {
    // The scope ends the window's life, after which UploadFormOpen must be back at 0.
    frmULTemp w(server.get());
    EXPECT_EQ(m::UploadFormOpen, -1);
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Preparing Song Database for Upload..."));
    record(shown);
    w.show();
    ASSERT_TRUE(runWindow(w));
    EXPECT_FALSE(w.isVisible());
  }
  EXPECT_EQ(m::UploadFormOpen, 0);
  EXPECT_FALSE(shown.offThread);
  // The stages as the callback maps them; the window goes before the answer shows.
  std::vector<std::string> want = {"Making Copy of Database...", "bar 20", "Creating ZIP File...", "bar 40",
                                   "Uploading to Server..."};
  // The five expected steps plus at least the final "hide". Steps between them, while the upload
  // is under way, are left open. The assertion also keeps the iterator range below within the
  // list.
  ASSERT_GE(shown.steps.size(), want.size() + 1);
  EXPECT_EQ(std::vector<std::string>(shown.steps.begin(), shown.steps.begin() + long(want.size())), want);
  EXPECT_EQ(shown.steps.back(), "hide");
  ASSERT_EQ(boxes().size(), 1u) << titles();
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Upload Succeeded");
  EXPECT_EQ(m::UploadSucceeded, 1);
  // The check and the upload; the password only in the upload's form part, never an address.
  const auto uploads = svc.requests("upload");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].part("File1"), nullptr);
  ASSERT_NE(uploads[1].part("File1"), nullptr);
  for (const auto& r : svc.requests()) EXPECT_EQ(r.target.find("password"), std::string::npos) << r.target;
}

TEST_F(UploadToService, TheServicesAnswerPicksTheMessage) {
  logIn();
  // The title is compared after the program's name is put in front. The field requests counts
  // calls on the upload route: 2 for the check and the upload, 1 when the check is refused and
  // nothing is sent after it.
  struct Row {
    std::string check, reply;
    std::string title, instruction, text, footer;
    int32_t succeeded;
    size_t requests;
  };
  // A leading "SUCCESS: " or "ERROR: " is stripped from the text shown, but an ERROR in the middle
  // of a sentence selects the error message and leaves the sentence whole. "OK, fine" has only
  // eight characters and is treated like no answer, whereas the longer "Thanks, we will look" is
  // shown as an unknown status.
  const Row rows[] = {
      {"OK", "SUCCESS: Index received", "Upload Succeeded", "Database Upload Success",
       "Response from Server: \r\n\r\nIndex received", "Message from Fenwiro", 1, 2},
      {"OK", "ERROR: Rate limited, try later", "Upload Error", "Database Upload - Failed",
       "The Server Returned an Error:\r\n\r\nRate limited, try later", "Message from Fenwiro", 0, 2},
      {"OK", "Row 5 had an ERROR in it", "Upload Error", "Database Upload - Failed",
       "The Server Returned an Error:\r\n\r\nRow 5 had an ERROR in it", "Message from Fenwiro", 0, 2},
      {"OK", "Thanks, we will look", "Unknown Status", "Database Upload",
       "Unknown Status - Server Response: \r\n\r\nThanks, we will look", "Message from Fenwiro", 0, 2},
      {"OK", "OK, fine", "Connection Error", "Database Upload - Failed",
       "Upload Failed with No Reponse from the Server - There may be a connection issue. \r\n\r\nPlease check "
       "your Internet Connection, and try again.",
       "Couldn't Connect to Fenwiro Server", 0, 2},
      // A check the service refuses uploads nothing and shows its answer.
      {"ERROR: Wrong password", "SUCCESS: never", "Upload Error", "Database Upload - Failed",
       "The Server Returned an Error:\r\n\r\nWrong password", "Message from Fenwiro", 0, 1},
  };
  // The double's count runs on across the rows, so each row compares the difference from the
  // previous total.
  size_t seen = svc.count("upload");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reply);
    boxes().clear();
    // Reset for each row, as the first row sets it to 1 and a failing upload that left it alone
    // would otherwise look successful.
    m::UploadSucceeded = 0;
    serviceAnswers(r.check, r.reply);
    {
      // The window must be gone before the next row makes its own, because a second one loaded at
      // the same time is refused.
      frmULTemp w(server.get());
      ASSERT_TRUE(runWindow(w));
    }
    ASSERT_EQ(boxes().size(), 1u) << titles();
    EXPECT_EQ(boxes()[0].title, "Quintaro Studio: " + r.title);
    EXPECT_EQ(boxes()[0].instruction, r.instruction);
    EXPECT_EQ(boxes()[0].text, r.text);
    EXPECT_EQ(boxes()[0].footer, r.footer);
    EXPECT_EQ(m::UploadSucceeded, r.succeeded);
    EXPECT_EQ(svc.count("upload") - seen, r.requests);
    seen = svc.count("upload");
  }
}

TEST_F(UploadWindow, AFailureTheEngineReportedShowsNothingAndASecondUploadStartsFresh) {
  int calls = 0;
  // Stands in for the engine and is called twice per upload, first with a text that begins with
  // "checkfirst" and then for the upload itself.
  auto engineCall = [&calls](ZelUploadCallback cb, char16_t* text) -> int32_t {
    ++calls;
    // "checkfirst" is ten units long, hence the view of 10. Returning 0 with the text untouched
    // lets the upload go ahead.
    if (std::u16string_view(text, 10) == u"checkfirst") return 0;
    // Stage 1 is what the window shows as "Making Copy of Database..." with the bar at 20.
    cb(1, 0);
    // The result -2 means that the failure has already been told, so the window adds no message of
    // its own.
    return -2;
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Shown shown;
    frmULTemp w;
    w.createServerDB = engineCall;
    record(shown);
    ASSERT_TRUE(runWindow(w));
    // Each upload shows its own first stage, although the last one ended on the same one.
    EXPECT_EQ(shown.steps, (std::vector<std::string>{"Making Copy of Database...", "bar 20"}));
    EXPECT_TRUE(boxes().empty()) << titles();
    EXPECT_EQ(m::UploadSucceeded, 0);
  }
  // Two runs, each with one check and one upload call.
  EXPECT_EQ(calls, 4);
}

TEST_F(UploadWindow, ASecondLoadWhileOneIsLoadedStartsNothing) {
  // Atomic, so that the count holds whichever thread makes the engine call.
  std::atomic<int> calls{0};
  frmULTemp first;
  // Fails at the check already, with the text left as it was, so the upload call does not follow
  // and the count stays at 1.
  first.createServerDB = [&calls](ZelUploadCallback, char16_t*) {
    ++calls;
    return -1;
  };
  {
    frmULTemp second;
    // The refused window gets the same counting function, so an engine call made by it would show
    // in the total.
    second.createServerDB = first.createServerDB;
    EXPECT_TRUE(second.refused());
    // Called by hand as the timer would call it; a refused window must not start a run even then.
    second.tmrDoit_Timer();
    EXPECT_FALSE(second.running());
  }
  EXPECT_EQ(m::UploadFormOpen, -1) << "the refused window leaves the first one's mark";
  ASSERT_TRUE(runWindow(first));
  EXPECT_EQ(calls.load(), 1);
  // Without an answer from the check: the connection message.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Connection Error");
}

TEST(UploadReplies, TheReplyIsTheTextBeforeTheFirstNul) {
  // 10 + 300 = 310 units without a NUL among them. The string's own terminator sits at index 310,
  // just outside the length passed, so the buffer counts as never written and the reply is empty.
  std::u16string untouched = u"checkfirst" + std::u16string(300, u' ');
  EXPECT_EQ(frmULTemp::replyOf(untouched.c_str(), 310), QString());
  // What follows the NUL is left over in the buffer and is ignored; the blanks around "OK fine"
  // are trimmed.
  std::u16string written = u"  OK fine  " + std::u16string(1, u'\0') + u"rest";
  EXPECT_EQ(frmULTemp::replyOf(written.c_str(), int(written.size())), QStringLiteral("OK fine"));
  // The result code is weighed before the text: with -2 even a SUCCESS reply gives no message.
  EXPECT_EQ(frmULTemp::classify(QStringLiteral("SUCCESS: x"), -2), frmULTemp::Outcome::None);
  EXPECT_EQ(frmULTemp::classify(QStringLiteral("success: done!"), 0), frmULTemp::Outcome::Unknown) << "case counts";
  EXPECT_EQ(frmULTemp::classify(QStringLiteral("SUCCESS:9"), 0), frmULTemp::Outcome::NoReply) << "nine characters";
}

}  // namespace
