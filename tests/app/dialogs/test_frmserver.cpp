// The request service panel on a stand-in link and clock: the enable rules, the load and its
// automatic login, the login's outcomes and its bound, the stop on a worker, the upcoming singers'
// push, the file types, the close question, the addresses, and where the password is kept.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <future>

#include "app/common/commonservices.h"
#include "app/dialogs/frmserver.h"
#include "app/dialogs/requestaddresses.h"
#include "app/shell/requestlogin.h"
#include "tests/app/dialogs/dialogtest.h"

namespace {

using namespace dialogtest;
using zel::app::frmServer;

// Fixture that runs the panel without network, real time or threads. The panel reaches the outside
// through the Services functions, which read and write the members below. A test can therefore
// change the clock, the index or the upload's result after the panel is built, and the next call
// sees it. The functions capture the fixture, so no panel may outlive it.
class ServerPanel : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Logins and addresses are built from this host, so it has to be set before a panel is made.
    // Tests about a missing or malformed host change it again.
    setSetting("WebApp Main Host", "svc.test:1234");
  }
  frmServer::Services services() {
    frmServer::Services s;
    s.link = &link;
    s.nowMs = [this] { return clock; };
    // Work and completion run inline, so a stop is already finished when the click handler
    // returns. The test of the real worker replaces this function.
    s.runOnWorker = [](std::function<void()> work, std::function<void()> done) {
      work();
      done();
    };
    s.indexState = [this] { return index; };
    s.pendingCount = [this] { return pending; };
    s.showUploadWindow = [this](QWidget*) {
      ++uploads;
      // The panel learns the upload's result from this global, not from a return value, so it is
      // set on each call, for failure as well as success.
      m::UploadSucceeded = uploadSucceeds ? 1 : 0;
    };
    return s;
  }
  std::unique_ptr<frmServer> make() { return std::make_unique<frmServer>(nullptr, services()); }
  // A panel with the service switched on and both credentials typed.
  std::unique_ptr<frmServer> enabled(int32_t running = 0) {
    // The panel is built while the service is still switched off, so its load does not log in. The
    // boxes and the link state are filled in next, and the click handler comes last because it
    // applies the enable rules to what it finds.
    auto f = make();
    f->chkEnableFWRO->setChecked(true);
    f->txtUsername->setText(QStringLiteral("alice"));
    // The space and the ampersand are characters that have to be escaped in a query string.
    f->txtPassword->setText(QStringLiteral("pa ss&1"));
    f->setWebAppRunning(running);
    f->chkEnableFWRO_Click();
    return f;
  }

  FakeLink link;
  // Milliseconds, moved only by the tests, so a timeout can be reached without waiting.
  qint64 clock = 0;
  // Together with pending at 0 this is the state in which an upload is allowed.
  zel::app::listpanel::IndexState index{0, 100};
  int32_t pending = 0;
  int uploads = 0;
  bool uploadSucceeds = true;
};

TEST_F(ServerPanel, TheEnableRulesFollowTheBoxTheCredentialsAndTheLinkState) {
  // The first three fields are the inputs; the rest say what must be enabled. running is 0 for
  // offline, -1 while connecting and 1 when logged in.
  struct Row {
    bool ticked, credentials;
    int32_t running;
    bool start, boxes, autoLogin, options, upload;
  };
  // The options need only the tick, and the automatic login needs the credentials too. Start also
  // needs the link offline, and the upload needs it logged in. The name and password boxes open
  // whenever the service is ticked and offline: in {true, false, 0} they are open while Start is
  // not, so the missing credentials can be typed.
  const Row rows[] = {
      {true, true, 0, true, true, true, true, false},     {true, true, 1, false, false, true, true, true},
      {true, true, -1, false, false, true, true, false},  {true, false, 0, false, true, false, true, false},
      {true, false, 1, false, false, false, true, false}, {true, false, -1, false, false, false, true, false},
      {false, true, 0, false, false, false, false, false}, {false, true, 1, false, false, false, false, false},
      {false, true, -1, false, false, false, false, false}, {false, false, 0, false, false, false, false, false},
      {false, false, 1, false, false, false, false, false}, {false, false, -1, false, false, false, false, false},
  };
  // One panel goes through all the rows, so each row also checks that what the one before it
  // enabled is taken back.
  auto f = make();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "ticked " << r.ticked << " credentials " << r.credentials << " running "
                                    << r.running);
    f->chkEnableFWRO->setChecked(r.ticked);
    f->txtUsername->setText(r.credentials ? QStringLiteral("alice") : QString());
    f->txtPassword->setText(r.credentials ? QStringLiteral("pw") : QString());
    f->setWebAppRunning(r.running);
    f->chkEnableFWRO_Click();
    EXPECT_EQ(f->cmdStart->isEnabled(), r.start);
    EXPECT_EQ(!f->imgArrow->isHidden(), r.start);
    EXPECT_EQ(f->txtUsername->isEnabled(), r.boxes);
    EXPECT_EQ(f->txtPassword->isEnabled(), r.boxes);
    EXPECT_EQ(f->chkAutoLogin->isEnabled(), r.autoLogin);
    EXPECT_EQ(f->chkAllowUpcoming->isEnabled(), r.options);
    EXPECT_EQ(f->chkNoVerify->isEnabled(), r.options);
    EXPECT_EQ(f->chkAllowCDG->isEnabled(), r.options);
    EXPECT_TRUE(f->chkAutoAdd->isEnabled());
    EXPECT_EQ(f->cmdUpload->isEnabled(), r.upload);
    for (QCheckBox* c : f->chkIncludeTypes) EXPECT_EQ(c->isEnabled(), r.upload);
    EXPECT_EQ(f->lblInclude->palette().color(QPalette::WindowText), r.upload ? QColor(255, 255, 255) : QColor(192, 192, 192));
    EXPECT_EQ(f->chkCustomURL->isEnabled(), r.ticked);
    EXPECT_EQ(f->webAppRunning(), r.running);
  }
  // Only clearing the box stops the link.
  EXPECT_EQ(link.stops, 6);
}

// Three loads share one link: without a password, with one from the settings file, and with the
// service switched off. link.started is not emptied between them, so its size counts the logins of
// all loads so far.
TEST_F(ServerPanel, TheLoadLogsInByItselfOnlyWithBothCredentials) {
  setSetting("WebApp Enabled", "1");
  setSetting("WebApp Username", "alice");
  {
    auto f = make();
    EXPECT_TRUE(link.started.empty());
    EXPECT_EQ(panel.last("updateStatus"), "updateStatus 0 Offline");
    EXPECT_TRUE(f->cmdStart->text() == QStringLiteral("&Log In and Start"));
    // The advanced options start collapsed.
    EXPECT_EQ(f->cmdMore->text(), QStringLiteral("More >>"));
    EXPECT_EQ(f->height(), frmServer::kCollapsedHeight);
  }
  // A password an earlier version left in the settings file is used, and leaves the file.
  setSetting("WebApp Password", "old-secret");
  // Only the calls of the next load may count, as the first one has already reported its status.
  panel.calls.clear();
  {
    auto f = make();
    ASSERT_EQ(link.started.size(), 1u);
    // Letters and digits pass unchanged, but even the hyphen is escaped, so old-secret is sent as
    // old%2Dsecret.
    EXPECT_EQ(link.started[0], "https://svc.test:1234/zelrequest?username=alice&password=old%2Dsecret&VER=" +
                                   std::to_string(zel::app::programVersionCode()));
    EXPECT_TRUE(boxes().empty()) << titles();
    EXPECT_TRUE(panel.called("updateStatus 0 PROGRESS: Establishing Connection to Fenwiro..."));
    EXPECT_EQ(f->txtPassword->text(), QStringLiteral("old-secret"));
    // Loading moves the password from the settings file to the box, and the entry is gone as soon
    // as the panel is built.
    EXPECT_EQ(setting("WebApp Password"), "<none>");
  }
  // Switched off: no login, "Not Enabled".
  setSetting("WebApp Enabled", "0");
  setSetting("WebApp Password", "old-secret");
  panel.calls.clear();
  auto f = make();
  // Still one, the login of the second load, so this load started nothing although both
  // credentials were there.
  EXPECT_EQ(link.started.size(), 1u);
  EXPECT_EQ(panel.last("updateStatus"), "updateStatus 0 Not Enabled");
  // The panel is destroyed before the search, so that anything it writes on its way out is
  // searched as well.
  f.reset();
  // grep ends with 1 when nothing matches, with 0 on a match and with 2 on an error, so a folder
  // that cannot be read does not pass as a clean result.
  EXPECT_EQ(zeltest::run("grep -r -q old-secret '" + data + "'"), 1) << "the password is in a file";
}

TEST_F(ServerPanel, TheLoginEndsWithTheLinksOutcome) {
  // Logged in: the message, the request list again, the upload open.
  auto f = enabled();
  f->cmdstart_click();
  EXPECT_TRUE(f->loginWaiting());
  EXPECT_FALSE(f->isEnabled());
  EXPECT_EQ(f->webAppRunning(), -1);
  f->setWebAppRunning(-1);  // progress reports keep it waiting
  // The condition is never true, so this just lets queued events run for a short time. A wait that
  // -1 had wrongly ended would show up in the next check.
  shelltest::processUntil([] { return false; }, 20);
  EXPECT_TRUE(f->loginWaiting());
  f->setWebAppRunning(1);
  // The end of the login is awaited through the event loop, so the test doesn't rely on
  // setWebAppRunning finishing it before it returns.
  ASSERT_TRUE(shelltest::processUntil([&] { return !f->loginWaiting(); }));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Fenwiro Login");
  EXPECT_EQ(boxes()[0].text, "Login Successful!");
  EXPECT_TRUE(panel.called("updateStatus 1 "));
  EXPECT_TRUE(panel.called("LoadRequests"));
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->cmdUpload->isEnabled());
  EXPECT_FALSE(f->cmdStart->isEnabled());
  EXPECT_FALSE(f->txtUsername->isEnabled());

  // Refused by the service: its text in "Login Failed", the boxes usable again.
  boxes().clear();
  // Back to offline with no login waiting, which must raise no box: the count of one further down
  // belongs to the refused login alone. The click handler then applies the enable rules so that
  // Start can be used again.
  f->setWebAppRunning(0);
  f->chkEnableFWRO_Click();
  f->cmdstart_click();
  // The text has to be in place before the state drops to 0, because the panel quotes it in the
  // failure box.
  m::WebStatusText = QStringLiteral("ERROR: Unknown user");
  f->setWebAppRunning(0);
  ASSERT_TRUE(shelltest::processUntil([&] { return !f->loginWaiting(); }));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Login Failed");
  EXPECT_EQ(boxes()[0].text, "Login Failed:\r\n\r\nERROR: Unknown user\r\n\r\nPlease correct any errors and try "
                             "again, or contact support");
  EXPECT_EQ(f->webAppRunning(), 0);
  EXPECT_TRUE(f->txtUsername->isEnabled());
  EXPECT_TRUE(f->cmdStart->isEnabled());

  // The link refuses to start: "Error Connection to Server", then "Login Failed".
  boxes().clear();
  // A refused start fails inside the click itself. There is no wait to end, so both boxes are
  // there on return without running the event loop.
  link.startResult = -1;
  f->cmdstart_click();
  EXPECT_FALSE(f->loginWaiting());
  ASSERT_EQ(boxes().size(), 2u) << titles();
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Error Connection to Server");
  EXPECT_EQ(boxes()[0].instruction, "Connection Error");
  EXPECT_EQ(boxes()[1].title, "Quintaro Studio: Login Failed");
  EXPECT_EQ(panel.last("updateStatus"), "updateStatus 0 Offline");
}

TEST_F(ServerPanel, ALoginWithoutAnAnswerEndsAfterFortyFiveSeconds) {
  auto f = enabled();
  f->cmdstart_click();
  // The login began at clock 0, so this is the last millisecond that still waits; at exactly
  // kLoginWaitMs the login ends. The timer handler is called by hand, so the real timer plays no
  // part.
  clock = frmServer::kLoginWaitMs - 1;
  f->tmrLoginWait_Timer();
  EXPECT_TRUE(f->loginWaiting());
  EXPECT_TRUE(boxes().empty());
  clock = frmServer::kLoginWaitMs;
  f->tmrLoginWait_Timer();
  EXPECT_FALSE(f->loginWaiting());
  EXPECT_EQ(link.stops, 1) << "the link is stopped so that it cannot come up behind the failure";
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Login Failed");
  EXPECT_NE(boxes()[0].text.find("ERROR: No answer from the server"), std::string::npos);
  EXPECT_EQ(f->webAppRunning(), 0);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->cmdStart->isEnabled());
}

TEST_F(ServerPanel, ClearingTheBoxStopsTheLinkOnAWorkerWhileThePanelWaits) {
  frmServer::Services s = services();
  // With no function given, the panel uses a thread of its own, and the stop really runs beside
  // the UI thread.
  s.runOnWorker = nullptr;  // the panel's own worker thread
  std::promise<void> release;
  // A std::function must be copyable, and so must what its lambda captures. A shared_future can be
  // copied, a plain future cannot.
  std::shared_future<void> released = release.get_future().share();
  // Holds the worker inside the stop until the test releases it, so the state in between can be
  // checked without a race.
  link.onStop = [released] { released.wait(); };
  frmServer f(nullptr, s);
  f.chkEnableFWRO->setChecked(true);
  f.setWebAppRunning(1);
  f.chkEnableFWRO_Click();
  panel.calls.clear();
  f.chkEnableFWRO->setChecked(false);
  f.chkEnableFWRO_Click();
  // The UI thread goes on while the stop waits.
  EXPECT_TRUE(f.stopping());
  EXPECT_FALSE(f.isEnabled());
  QCoreApplication::processEvents();
  // Events have been processed, but the stop has not returned, so the panel must not yet report
  // the service as switched off.
  EXPECT_FALSE(panel.called("updateStatus 0 Not Enabled"));
  // The release has to come before the wait below, which could otherwise never succeed. The checks
  // above are EXPECTs, so a failing one still gets here.
  release.set_value();
  ASSERT_TRUE(shelltest::processUntil([&] { return !f.stopping(); }));
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(panel.called("updateStatus 0 Not Enabled"));
  EXPECT_EQ(setting("WebApp Enabled"), "0");
  EXPECT_FALSE(f.chkAllowCDG->isEnabled());
}

TEST_F(ServerPanel, TheUpcomingSingersAreSentWhenTheyChange) {
  auto f = enabled(1);
  // Switching the service on may already have sent something; only what the list changes send is
  // counted from here.
  link.actions.clear();
  f->updateServerString(QStringLiteral("Amy & Bob"), 0);
  f->updateServerString(QStringLiteral("Amy & Bob"), 0);
  ASSERT_EQ(link.actions.size(), 1u);
  // The list is form-encoded: each space becomes a plus and the ampersand %26, so a name cannot be
  // split into a second parameter.
  EXPECT_EQ(link.actions[0], "singerlist&singers=Amy+%26+Bob");
  // The queue became empty: the empty list once.
  f->updateServerString(QString(), 0);
  f->updateServerString(QString(), 0);
  ASSERT_EQ(link.actions.size(), 2u);
  EXPECT_EQ(link.actions[1], "singerlist&singers=");
  // An empty list forced is always sent.
  f->updateServerString(QString(), 1);
  EXPECT_EQ(link.actions.size(), 3u);
  // A start of the link forgets what was sent and hands the current list over again.
  f->USS_String = QStringLiteral("Amy & Bob");
  f->loginandstart();
  ASSERT_EQ(link.actions.size(), 4u);
  EXPECT_EQ(link.actions[3], "singerlist&singers=Amy+%26+Bob");
  // What plays goes to the link when it changes, once.
  f->newTmr_Timer();
  f->newTmr_Timer();
  EXPECT_TRUE(link.nowPlaying.empty()) << "nothing plays, as before";
}

TEST_F(ServerPanel, TheLastFileTypeCannotBeCleared) {
  auto f = enabled(1);
  // By the settings they write, index 0 is AUD, 1 is CDG and 2 is VID. Two can be cleared without
  // a question while the third stays ticked.
  f->chkIncludeTypes[0]->setChecked(false);
  f->chkIncludeTypes_Click(0);
  f->chkIncludeTypes[2]->setChecked(false);
  f->chkIncludeTypes_Click(2);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(setting("FWRO AUD"), "0");
  EXPECT_EQ(setting("FWRO VID"), "0");
  f->chkIncludeTypes[1]->setChecked(false);
  f->chkIncludeTypes_Click(1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Can't Upload Empty Database");
  EXPECT_EQ(boxes()[0].instruction, "At Least One Type Required");
  // The refused click puts the tick back and leaves the setting at 1, so the box and the stored
  // value still agree.
  EXPECT_TRUE(f->chkIncludeTypes[1]->isChecked());
  EXPECT_EQ(setting("FWRO CDG"), "1");
}

TEST_F(ServerPanel, AnUnsavedCustomAddressIsAskedAboutOnClose) {
  auto f = enabled(0);
  f->chkCustomURL->setChecked(true);
  f->chkCustomURL_Click();
  f->txtQRURL->setText(QStringLiteral("https://my.party/"));
  EXPECT_TRUE(f->cmdURLUpdate->isEnabled());
  f->show();
  // Cancel keeps the panel.
  answer({kZelIdCancel});
  EXPECT_FALSE(f->Form_QueryUnload());
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Confirm Close");
  EXPECT_TRUE(boxes()[0].cancel);
  // No hides it unsaved; the question comes again next time.
  answer({kZelIdNo});
  // The typed address stays in its box without being saved, so it still differs from the setting,
  // and the next close asks again.
  f->Form_QueryUnload();
  EXPECT_FALSE(f->isVisible());
  EXPECT_NE(setting("QR URL"), "https://my.party/");
  f->show();
  answer({kZelIdYes});
  f->Form_QueryUnload();
  // Boxes add up over the test: one each for Cancel, No and Yes. The last close must leave the
  // count at three.
  EXPECT_EQ(boxes().size(), 3u);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(setting("QR URL"), "https://my.party/");
  EXPECT_EQ(panel.last("setAddr"), "setAddr https://my.party/");
  EXPECT_FALSE(f->cmdURLUpdate->isEnabled());
  // Saved: no question.
  f->show();
  f->Form_QueryUnload();
  EXPECT_EQ(boxes().size(), 3u);
}

TEST_F(ServerPanel, TheAddressesComeFromTheHostSettingsAndNeverCarryThePassword) {
  std::vector<QString> opened;
  // These services are global, and the lambda refers to the local vector, so they are reset before
  // the test ends.
  zel::app::setCommonShellServices({[&](const QString& a) { opened.push_back(a); }, nullptr});
  auto f = enabled(0);
  // The user name becomes the first label of the host, and the port is kept.
  EXPECT_EQ(f->appAddress(), QStringLiteral("https://alice.svc.test:1234/"));
  EXPECT_EQ(panel.last("setAddr"), "setAddr https://alice.svc.test:1234/");
  // The guests' address is worked out again on each call and follows this setting when it is
  // there. The login pages stay on the main host, as the opened addresses below show.
  setSetting("WebApp Service Host", "guests.test");
  EXPECT_EQ(f->appAddress(), QStringLiteral("https://alice.guests.test/"));
  // A name that is no host label gives no address rather than another host.
  for (const char* name : {"a/b", "al.ice", "-alice", "al ice", "alice@evil.test"}) {
    f->txtUsername->setText(QString::fromUtf8(name));
    EXPECT_EQ(f->appAddress(), QString()) << name;
  }
  f->txtUsername->setText(QStringLiteral("alice"));
  f->cmdLaunchBrowser_Click();
  f->cmdCreateAccount_Click();
  answer({kZelIdYes});
  setSetting("Help Site Address", "https://help.test/");
  f->Command2_Click();
  zel::app::setCommonShellServices({});
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], QStringLiteral("https://svc.test:1234/zelloginredir?username=alice"));
  EXPECT_EQ(opened[1], QStringLiteral("https://svc.test:1234/subscribe"));
  EXPECT_EQ(opened[2], QStringLiteral("https://help.test/fwro.php#serverconfig"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Launch Help");
  // Only a plain host is taken from the settings.
  for (const char* bad : {"svc.test/x", "user@svc.test", "svc.test:99999", "svc test", "svc.test:80?x"})
    EXPECT_FALSE(zel::app::requestaddr::isHostAndPort(QString::fromUtf8(bad))) << bad;
  setSetting("WebApp Main Host", "svc.test/evil");
  // A malformed setting gives an empty endpoint; the part before the slash is not used on its own.
  EXPECT_EQ(zel::app::requestaddr::requestEndpoint(), "");
}

TEST_F(ServerPanel, TheUploadChecksTheIndexAsksAndHidesThePanelAfterSuccess) {
  struct Row {
    zel::app::listpanel::IndexState index;
    int32_t pending;
    const char* message;  // the box's text begins so; "" for the question
  };
  // Each row breaks one condition. The first three are stopped by the index state alone, with
  // nothing pending. The last has the good state {0, 100} but five files pending, which is enough
  // to refuse.
  const Row rows[] = {{{0, 0}, 0, "Please wait until your Index"},
                      {{1, 100}, 0, "Please wait until your Index"},
                      {{2, 100}, 0, "ZEL has not finished Validating Files"},
                      {{0, 100}, 5, "ZEL does not have a complete Index"}};
  auto f = enabled(1);
  for (const Row& r : rows) {
    boxes().clear();
    index = r.index;
    pending = r.pending;
    f->cmdUpload_Click();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Index Not Complete");
    // rfind with position 0 can match only at the very start, so this is a test for the beginning
    // of the text.
    EXPECT_EQ(boxes()[0].text.rfind(r.message, 0), 0u) << boxes()[0].text;
  }
  EXPECT_EQ(uploads, 0);
  index = {0, 100};
  pending = 0;
  f->show();
  boxes().clear();
  answer({kZelIdNo});
  f->cmdUpload_Click();
  EXPECT_EQ(uploads, 0);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Confirm Database Upload");
  EXPECT_EQ(boxes()[0].instruction, "Refresh App Database");
  // After a failed upload the panel stays open; the same answer with a successful one hides it.
  uploadSucceeds = false;
  answer({kZelIdYes});
  f->cmdUpload_Click();
  EXPECT_EQ(uploads, 1);
  EXPECT_TRUE(f->isVisible());
  uploadSucceeds = true;
  answer({kZelIdYes});
  f->cmdUpload_Click();
  EXPECT_EQ(uploads, 2);
  EXPECT_FALSE(f->isVisible());
}

TEST_F(ServerPanel, TheAdvancedOptionsAreSavedAtOnce) {
  auto f = enabled(0);
  // Set after the panel is built, so the boxes must show these values once the section is
  // expanded.
  m::Options.RequestAppNoVerify = 0;
  m::Options.RequestAppUpcoming = 1;
  f->cmdMore_Click();
  EXPECT_EQ(f->height(), frmServer::kExpandedHeight);
  EXPECT_EQ(f->cmdMore->text(), QStringLiteral("Less <<"));
  EXPECT_TRUE(f->chkAllowUpcoming->isChecked());
  EXPECT_FALSE(f->chkNoVerify->isChecked());
  f->chkNoVerify->setChecked(true);
  f->chkOption_Click(f->chkNoVerify);
  EXPECT_EQ(m::Options.RequestAppNoVerify, 1);
  EngineOptions stored{};
  ASSERT_EQ(zelGetReg(u"Data", u"zelpopt", &stored, sizeof stored), int32_t(sizeof stored));
  EXPECT_EQ(stored.RequestAppNoVerify, 1);
  // m::Options and its stored copy both outlive the panel, so the changed value is taken back in
  // both.
  m::Options.RequestAppNoVerify = 0;
  zel::app::saveProgramOptions(m::Options);
}

}  // namespace

namespace {

TEST_F(ServerPanel, WithoutAServiceAddressEveryWayInSaysHowToSetOne) {
  // Each way into the service without its host: one box naming the setting and the command, no
  // start, no page, and no "double-check your Username and Password".
  std::vector<QString> opened;
  zel::app::setCommonShellServices({[&](const QString& a) { opened.push_back(a); }, nullptr});
  for (const char* host : {"", "svc.test/evil"}) {
    SCOPED_TRACE(host);
    // SetUp has already stored a valid host, so the case without one has to remove the setting,
    // not just leave it alone.
    if (*host) setSetting("WebApp Main Host", host);
    else clearSetting("WebApp Main Host");
    auto f = enabled();
    struct Way {
      const char* name;
      std::function<void()> press;
    };
    // The lambdas refer to the panel of this round and are used only inside it, so the references
    // stay valid.
    const Way ways[] = {{"Log In and Start", [&] { f->cmdstart_click(); }},
                        {"Connect", [&] { f->loginandstart(); }},
                        {"More Information", [&] { f->cmdCreateAccount_Click(); }},
                        {"Launch Configuration", [&] { f->cmdLaunchBrowser_Click(); }}};
    for (const Way& w : ways) {
      SCOPED_TRACE(w.name);
      boxes().clear();
      w.press();
      EXPECT_FALSE(f->loginWaiting());
      ASSERT_EQ(boxes().size(), 1u) << titles();
      EXPECT_EQ(boxes()[0].title, "Quintaro Studio: No Request Service Address");
      const std::string& t = boxes()[0].text;
      // A missing host and a malformed one get different explanations, and the malformed one is
      // quoted so that the user can find it.
      EXPECT_NE(t.find(*host ? "\"svc.test/evil\" is not a host name" : "No request service address is set"),
                std::string::npos)
          << t;
      EXPECT_NE(t.find("settings set Settings \"WebApp Main Host\" HOST[:PORT]"), std::string::npos) << t;
      EXPECT_NE(t.find("--data \"" + data + "\""), std::string::npos) << t;
      EXPECT_EQ(t.find("Password"), std::string::npos) << t;
      EXPECT_EQ(f->webAppRunning(), 0);
    }
    EXPECT_TRUE(link.started.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(panel.last("updateStatus"), "updateStatus 0 Offline");
  }
  zel::app::setCommonShellServices({});
}

TEST_F(ServerPanel, UntickingTheAutomaticLoginIsKept) {
  setSetting("WebApp Enabled", "1");
  setSetting("WebApp Username", "alice");
  {
    auto f = make();
    ASSERT_TRUE(f->chkAutoLogin->isChecked()) << "logs in at start unless told otherwise";
    f->txtPassword->setText(QStringLiteral("pw"));
    // The text was typed after the load, so the enable rules are applied again. Without that the
    // automatic login box could still be disabled, and click() does nothing on a disabled button.
    f->chkEnableFWRO_Click();
    ASSERT_TRUE(f->chkAutoLogin->isEnabled());
    // Unlike setChecked, click() toggles the box and emits clicked, so the panel's own connection
    // has to save the change.
    f->chkAutoLogin->click();
    EXPECT_FALSE(f->chkAutoLogin->isChecked());
  }
  EXPECT_EQ(setting("WebApp Autoconnect"), "0");
  link.started.clear();
  auto f = make();
  EXPECT_FALSE(f->chkAutoLogin->isChecked());
  EXPECT_TRUE(link.started.empty()) << "no login at the next start";
  f->txtPassword->setText(QStringLiteral("pw"));
  f->chkEnableFWRO_Click();
  f->chkAutoLogin->click();
  EXPECT_EQ(setting("WebApp Autoconnect"), "1");
}

// One of the three is enough: the tick, a user name or a password. Each is tried with the other
// two empty, and no click handler is called, so the answer must follow the widgets as they stand.
TEST_F(ServerPanel, TheAccountCountsAsGivenWhenSwitchedOnOrTyped) {
  auto f = make();
  ASSERT_FALSE(f->chkEnableFWRO->isChecked());
  EXPECT_FALSE(f->accountGiven());
  f->txtUsername->setText(QStringLiteral("alice"));
  EXPECT_TRUE(f->accountGiven());
  f->txtUsername->clear();
  f->txtPassword->setText(QStringLiteral("pw"));
  EXPECT_TRUE(f->accountGiven());
  f->txtPassword->clear();
  f->chkEnableFWRO->setChecked(true);
  EXPECT_TRUE(f->accountGiven());
}

}  // namespace
