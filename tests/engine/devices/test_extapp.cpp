// The outside music app over its media-player interface: against a fake bus (and a fake opener
// and clock), and against a media player double on a private session bus where dbus-daemon is
// installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/enginehooks.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/devices/externalapp.h"
#include "engine/line/transporthooks.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace {

using zel::ExternalApp;
using Cmd = plat::MediaPlayerCommand;

// Players on a pretend bus. A player may appear only once the fake clock reaches its time, and
// may refuse calls (hung).
class FakeBus : public plat::MediaPlayerBus {
 public:
  struct Player {
    plat::MediaPlayerState state;
    // Compared with nowMs: names() and state() leave the player out until the fake clock gets
    // there. The default 0 means present from the start.
    int64_t appearsAtMs = 0;
    bool hung = false;
  };
  std::map<std::string, Player> players;
  // Accepted commands in the order they came. A refused one is not recorded.
  std::vector<std::pair<std::string, Cmd>> commands;
  bool reachable = true;
  int64_t nowMs = 0;  // the fake clock

  // No value means the bus itself cannot be reached, which differs from a bus without players. The
  // list starts with two names that are not players, so the code under test has to filter.
  std::optional<std::vector<std::string>> names(std::chrono::milliseconds) override {
    if (!reachable) return std::nullopt;
    std::vector<std::string> out{"org.freedesktop.DBus", ":1.7"};
    for (auto& [n, p] : players)
      if (p.appearsAtMs <= nowMs) out.push_back(n);
    return out;
  }
  std::optional<plat::MediaPlayerState> state(const std::string& n, std::chrono::milliseconds) override {
    auto it = players.find(n);
    if (it == players.end() || it->second.hung || it->second.appearsAtMs > nowMs) return std::nullopt;
    return it->second.state;
  }
  // Changes the player's state as a real one would, so a later query sees the effect. The toggle
  // turns "Paused" and "Stopped" alike into "Playing", and "Playing" into "Paused".
  bool command(const std::string& n, Cmd c, std::chrono::milliseconds) override {
    auto it = players.find(n);
    if (it == players.end() || it->second.hung) return false;
    commands.emplace_back(n, c);
    std::string& s = it->second.state.playbackStatus;
    bool playing = s == "Playing";
    if (c == Cmd::Play) playing = true;
    else if (c == Cmd::Pause) playing = false;
    else playing = !playing;
    s = playing ? "Playing" : "Paused";
    return true;
  }
};

constexpr const char* kSpotify = "org.mpris.MediaPlayer2.spotify";

class ExtAppTest : public ::testing::Test {
 protected:
  // The engine gets its data folder before any setting is written, and the app object is reset
  // before it receives the fake bus, opener and clock.
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    std::u16string data = plat::utf8ToUtf16(dir.path());
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
    zel::setMessageWindow(ui.handle());
    ExternalApp::global().resetForTesting();
    bus = std::make_shared<FakeBus>();
    ExternalApp::Environment env;
    env.bus = [b = bus] { return b; };
    env.openUrl = [this](const std::string& url) {
      opened.push_back(url);
      return openWorks;
    };
    // Sleeping moves the fake clock instead of waiting, so players due later appear at once in
    // real time, and a launch that waits in vain ends quickly.
    env.sleep = [this](std::chrono::milliseconds d) {
      bus->nowMs += d.count();
      ++sleeps;
    };
    ExternalApp::global().setEnvironmentForTesting(env);
    setting(u"External App Process Name", u"spotify.exe");
  }
  // The environment's lambdas hold the fixture's address, so the shared app object must let go of
  // them before the fixture is destroyed.
  void TearDown() override {
    ExternalApp::global().resetForTesting();
    ExternalApp::global().setEnvironmentForTesting({});
    zel::setMessageWindow(0);
  }
  void setting(const char16_t* key, const char16_t* value) {
    std::u16string v(value);
    // A write returns the number of characters, which may be 0; a negative result is the failure.
    ASSERT_GE(zelSetReg(u"Settings", key, v.c_str(), static_cast<int32_t>(v.size())), 0);
  }
  void player(const std::string& name, const char* status, std::string artist = "A",
              std::string title = "T") {
    // Replaces the state alone. A player already on the bus keeps its hung flag and its time of
    // appearing.
    bus->players[name].state = plat::MediaPlayerState{status, artist, title, "Test Player"};
  }
  void autoPause(int32_t on) {
    EngineOptions o{};
    o.ExtAppAutoPause = on;
    o.ExtAppShowStatus = 1;
    ASSERT_EQ(zelSaveOptions(&o), 0);
  }
  // Messages wait in the queue until the window is pumped, so a test for "nothing posted" has to
  // pump as well or it would prove nothing.
  std::vector<zeltest::RecordingWindow::Received> posted() {
    ui.pump();
    return ui.received();
  }
  // The payload is raw bytes, so it is copied into a UTF-16 string rather than read through a cast
  // pointer. NULs at the end are dropped before the comparison.
  static std::string titleOf(const zeltest::RecordingWindow::Received& r) {
    std::u16string t(r.payload.size() / 2, u'\0');
    std::memcpy(t.data(), r.payload.data(), t.size() * 2);
    while (!t.empty() && t.back() == 0) t.pop_back();
    return plat::utf16ToUtf8(t);
  }

  zeltest::TempDir dir;
  zeltest::RecordingWindow ui;
  std::shared_ptr<FakeBus> bus;
  std::vector<std::string> opened;
  bool openWorks = true;
  int sleeps = 0;
};

}  // namespace

TEST(ExtAppNames, TheConfiguredNameBecomesABusName) {
  // A ".exe" ending is cut off in any letter case, and the rest keeps its own case. Names may hold
  // up to 30 characters: the 26 letters with "1234" pass, one digit more is refused. Hyphen and
  // underscore are allowed; a leading digit, blanks, dots, slashes and non-ASCII letters are not.
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"spotify.exe", "spotify"}, {"Spotify.EXE", "Spotify"}, {"tunebox", "tunebox"}, {"a.exe", "a"},
      {"my-player_2", "my-player_2"}, {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz1234"},
      {"abcdefghijklmnopqrstuvwxyz12345", nullptr}, {".exe", nullptr}, {"", nullptr},
      {"9lives", nullptr}, {"two words", nullptr}, {"org.mpris", nullptr}, {"../x", nullptr},
      {"sp\xc3\xb6tify", nullptr},
  };
  for (const Case& c : cases) {
    auto got = ExternalApp::busNamePart(c.in);
    if (c.out) EXPECT_EQ(got.value_or("(refused)"), c.out) << c.in;
    else EXPECT_FALSE(got) << c.in;
  }
}

TEST(ExtAppNames, ThePlayerIsTheNameOrOneOfItsInstances) {
  // Besides the bare name, an instance counts when ".instance" is followed by digits alone, so
  // "instance1.x", a bare "instance" and "tuneboxx" are passed over. Letter case is ignored, and
  // the result comes sorted with the bare name first although the input is not.
  std::vector<std::string> names = {
      "org.mpris.MediaPlayer2.tunebox.instance99", "org.mpris.MediaPlayer2.tuneboxx",
      "org.mpris.MediaPlayer2.tunebox.instance12", "org.mpris.MediaPlayer2.tunebox",
      "org.mpris.MediaPlayer2.tunebox.instance1.x", "org.mpris.MediaPlayer2.tunebox.instance",
      "org.freedesktop.DBus"};
  EXPECT_EQ(ExternalApp::playersOf(names, "TUNEBOX"),
            (std::vector<std::string>{"org.mpris.MediaPlayer2.tunebox",
                                      "org.mpris.MediaPlayer2.tunebox.instance12",
                                      "org.mpris.MediaPlayer2.tunebox.instance99"}));
  EXPECT_TRUE(ExternalApp::playersOf(names, "spotify").empty());
}

TEST(ExtAppNames, TheTitleIsArtistAndTitleElseThePlayersName) {
  EXPECT_EQ(ExternalApp::titleOf({"Playing", "A", "T", "Player"}), "A - T");
  EXPECT_EQ(ExternalApp::titleOf({"Playing", "", "T", "Player"}), "T");
  // An artist without a title is not shown; the player's own name takes its place.
  EXPECT_EQ(ExternalApp::titleOf({"Playing", "A", "", "Player"}), "Player");
  EXPECT_EQ(ExternalApp::titleOf({"Stopped", "", "", ""}), "");
}

TEST_F(ExtAppTest, AQueryReportsTheStateWithItsOwnCopyOfTheTitle) {
  player(kSpotify, "Playing");
  // Action 3 is the query. It returns 1 for a playing app, 0 for one that is not playing and -1
  // for none found, and it posts a message in all three cases.
  EXPECT_EQ(zelFindExtProg(3, nullptr), 1);
  player(kSpotify, "Paused", "B", "Second");
  EXPECT_EQ(zelFindExtProg(3, nullptr), 0);
  bus->players.clear();
  EXPECT_EQ(zelFindExtProg(3, nullptr), -1);
  // The messages are read after the player has changed and gone. The first must still say "A - T",
  // which works only if a message carries its own copy of the title.
  auto got = posted();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].msg, static_cast<uint32_t>(ZM_EXTAPP_PLAYING));
  EXPECT_EQ(titleOf(got[0]), "A - T");
  // The second parameter is the title's length in characters, 5 for "A - T".
  EXPECT_EQ(got[0].lParam, 5);
  EXPECT_EQ(got[1].msg, static_cast<uint32_t>(ZM_EXTAPP_STOPPED));
  EXPECT_EQ(titleOf(got[1]), "B - Second");
  EXPECT_EQ(got[2].msg, static_cast<uint32_t>(ZM_EXTAPP_NOT_FOUND));
  EXPECT_EQ(titleOf(got[2]), "");
  EXPECT_EQ(got[2].lParam, 0);
  EXPECT_TRUE(bus->commands.empty());
}

TEST_F(ExtAppTest, PauseAndPlayCallThePlayerOnlyWhenItsStateDiffers) {
  // Action 0 pauses, 1 plays, 2 toggles and 4 merely looks for the app. The first three return the
  // resulting state, 1 for playing. Action 4 returns 0 for found, even while the app plays.
  struct Case {
    int32_t action;
    const char* status;
    int32_t result;
    std::vector<Cmd> calls;
  } cases[] = {
      {0, "Paused", 0, {}},          {0, "Playing", 0, {Cmd::Pause}},
      {1, "Paused", 1, {Cmd::Play}}, {1, "Playing", 1, {}},
      {4, "Playing", 0, {}},         {2, "Playing", 0, {Cmd::PlayPause}},
      {2, "Stopped", 1, {Cmd::PlayPause}},
  };
  for (const Case& c : cases) {
    // The state is set anew for every case, because the commands of the case before have changed
    // it.
    player(kSpotify, c.status);
    bus->commands.clear();
    EXPECT_EQ(zelFindExtProg(c.action, nullptr), c.result) << c.action << " " << c.status;
    std::vector<Cmd> calls;
    for (auto& [n, cmd] : bus->commands) calls.push_back(cmd);
    EXPECT_EQ(calls, c.calls) << c.action << " " << c.status;
  }
  // Only the toggle reports; it posts the title, the new state is the result.
  auto got = posted();
  // Two of the seven cases use action 2, hence two messages.
  ASSERT_EQ(got.size(), 2u);
  for (auto& r : got) EXPECT_EQ(r.msg, static_cast<uint32_t>(ZM_EXTAPP_TOGGLED));
  EXPECT_EQ(titleOf(got[0]), "A - T");
}

TEST_F(ExtAppTest, AQueryWhileTheAppIsDisabledGivesMinusOneAndPostsNothing) {
  player(kSpotify, "Playing");
  setting(u"External App Enabled", u"0");
  EXPECT_EQ(zelFindExtProg(3, nullptr), -1);
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(zelFindExtProg(4, nullptr), 0) << "finding is not a query";
  setting(u"External App Enabled", u"1");
  EXPECT_EQ(zelFindExtProg(3, nullptr), 1);
}

TEST_F(ExtAppTest, AnInvalidNameGivesMinusOneAndIsForgotten) {
  player(kSpotify, "Playing");
  player("org.mpris.MediaPlayer2.tunebox", "Playing");
  // A name passed in is kept for later calls that pass null.
  EXPECT_EQ(zelFindExtProg(4, "tunebox"), 0);
  EXPECT_EQ(ExternalApp::global().processName(), "tunebox");
  bus->players.erase("org.mpris.MediaPlayer2.tunebox");
  EXPECT_EQ(zelFindExtProg(4, nullptr), -1) << "the kept name, not the setting";
  // The blank makes the name invalid. The call fails without posting, although it is a query, and
  // the kept name is dropped.
  EXPECT_EQ(zelFindExtProg(3, "no good"), -1);
  EXPECT_EQ(ExternalApp::global().processName(), "");
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(zelFindExtProg(3, ""), 1) << "back to the setting";
  EXPECT_EQ(ExternalApp::global().processName(), "spotify");
  setting(u"External App Process Name", u"1player");
  // A kept name goes before the setting, so "spotify" has to be forgotten for the new setting to
  // be looked at. That one starts with a digit and is refused.
  ExternalApp::global().resetForTesting();
  EXPECT_EQ(zelFindExtProg(3, nullptr), -1);
  EXPECT_EQ(ExternalApp::global().processName(), "");
}

TEST_F(ExtAppTest, APlayerThatDoesNotAnswerIsPassedOver) {
  player(kSpotify, "Playing");
  // The plain name comes first in the order of players but gives no state, so the search moves on
  // to the instance.
  bus->players[kSpotify].hung = true;
  player(std::string(kSpotify) + ".instance7", "Playing", "", "Other");
  // The toggle turns the playing instance to paused, hence 0, and the command went to the instance
  // and not to the hung player.
  EXPECT_EQ(zelFindExtProg(2, nullptr), 0);
  ASSERT_EQ(bus->commands.size(), 1u);
  EXPECT_EQ(bus->commands[0].first, std::string(kSpotify) + ".instance7");
  EXPECT_EQ(plat::utf16ToUtf8(ExternalApp::global().title()), "Other");
  // With only the hung player left the result is the same -1 as for no player. An unreachable bus
  // gives -1 too.
  bus->players.erase(std::string(kSpotify) + ".instance7");
  EXPECT_EQ(zelFindExtProg(2, nullptr), -1);
  bus->reachable = false;
  EXPECT_EQ(zelFindExtProg(4, nullptr), -1);
}

TEST_F(ExtAppTest, TheWorkerPausesAndPlaysInTurnWhenAutoPauseIsOn) {
  player(kSpotify, "Playing");
  autoPause(1);
  setting(u"External App Enabled", u"1");
  // These calls return 0 at once and leave the bus work to a worker thread.
  EXPECT_EQ(zelStopExtProg(), 0);
  EXPECT_EQ(zelStartExtProg(), 0);
  EXPECT_EQ(zelStopExtProg(), 0);
  // The fake bus has no lock, so its command list may be read only after the worker has finished.
  ExternalApp::global().waitIdle();
  std::vector<Cmd> calls;
  for (auto& [n, c] : bus->commands) calls.push_back(c);
  // The requests are handled in order and none is merged or dropped, although the last repeats the
  // first. Every one finds the opposite state, so every one leads to a command.
  EXPECT_EQ(calls, (std::vector<Cmd>{Cmd::Pause, Cmd::Play, Cmd::Pause}));
  EXPECT_TRUE(posted().empty());

  // Either condition is switched off in turn, auto-pause first and then the app itself. One of
  // them missing is enough to stop the pause.
  for (auto [pause, enabled] : {std::pair{0, u"1"}, std::pair{1, u"0"}}) {
    bus->commands.clear();
    autoPause(pause);
    setting(u"External App Enabled", enabled);
    zelStopExtProg();
    // Without this wait the check could pass simply because the worker had not got round to a
    // command yet.
    ExternalApp::global().waitIdle();
    EXPECT_TRUE(bus->commands.empty());
  }
}

TEST_F(ExtAppTest, AStartingLinePausesTheAppThroughTheTransportsHook) {
  zel::installEngineHooks();
  // Compares the installed function pointer and starts no line. What the function does is covered
  // by the worker test above.
  EXPECT_EQ(zel::transportHooks().stopExtProg.load(), &zelStopExtProg);
}

TEST_F(ExtAppTest, LaunchFindsAPlayerThatAppearsAfterThreeSeconds) {
  player(kSpotify, "Playing");
  bus->players[kSpotify].appearsAtMs = 3000;
  EXPECT_EQ(zelLaunchExternalApp(1), 0);
  EXPECT_EQ(opened, std::vector<std::string>{"spotify:"});
  // At 200 ms a step, 15 sleeps bring the fake clock to 3000 ms, the moment the player appears.
  EXPECT_EQ(sleeps, 15);
  // The running player is noticed before anything is opened, so the count of opened addresses
  // stays at 1.
  EXPECT_EQ(zelLaunchExternalApp(1), -1) << "already running";
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ExtAppTest, LaunchRefusalsAndFailures) {
  EngineOptions o{};  // ExtAppShowStatus 0
  ASSERT_EQ(zelSaveOptions(&o), 0);
  // With the status option off, argument 0 is refused. The calls below pass 1 and get further with
  // the same options.
  EXPECT_EQ(zelLaunchExternalApp(0), -1);

  player(kSpotify, "Playing");
  bus->players[kSpotify].appearsAtMs = 60'000;
  EXPECT_EQ(zelLaunchExternalApp(1), -2) << "never appears";
  // The wait is bounded: 50 sleeps of 200 ms are 10 seconds, well short of the 60 at which this
  // player would appear.
  EXPECT_EQ(sleeps, 50);
  openWorks = false;
  EXPECT_EQ(zelLaunchExternalApp(1), -2) << "the opener failed";

  openWorks = true;
  opened.clear();
  // A launch takes no name, so this search serves to make "pandora.exe" the kept name. It is kept
  // although no such player is found.
  EXPECT_EQ(zelFindExtProg(4, "pandora.exe"), -1);
  player("org.mpris.MediaPlayer2.pandora", "Paused");
  // The time is set relative to the clock, which the failed launches above have already moved on.
  bus->players["org.mpris.MediaPlayer2.pandora"].appearsAtMs = bus->nowMs + 200;
  EXPECT_EQ(zelLaunchExternalApp(1), 0);
  EXPECT_EQ(opened, std::vector<std::string>{"pandora:"});

  EXPECT_EQ(zelFindExtProg(4, "tunebox"), -1);
  // The name is valid and the player absent, but no address can be opened for it, so the launch is
  // refused with -1 and does not wait.
  EXPECT_EQ(zelLaunchExternalApp(1), -1) << "no address scheme for it";
  EXPECT_EQ(zelFindExtProg(4, "bad name"), -1);
  setting(u"External App Process Name", u"");
  EXPECT_EQ(zelLaunchExternalApp(1), -2) << "no name";
  // Counts from the clear above: the pandora launch opened one address, and the two refused
  // launches added none.
  EXPECT_EQ(opened.size(), 1u);
}

namespace {

// A bus daemon of the test's own, and media player doubles on it.
class PrivateBus {
 public:
  // Any failure leaves the address empty, so up() is false and the tests that need a bus are
  // skipped instead of failing. The daemon forks into the background and prints its address and
  // then its process id, which is the order the two reads rely on.
  PrivateBus() {
    if (!zeltest::haveTool("dbus-daemon")) return;
    FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!p) return;
    char line[512];
    if (std::fgets(line, sizeof line, p)) address_ = plat::trim(line);
    if (std::fgets(line, sizeof line, p)) daemon_ = std::atoi(line);
    ::pclose(p);
    // An address without a process id is given up, since the destructor could not end that daemon.
    if (daemon_ <= 0) address_.clear();
  }
  ~PrivateBus() {
    // Players are children of this process, so they are ended and waited for, and that before
    // their bus goes. The daemon put itself in the background and is no child, so it gets a signal
    // and no wait.
    for (pid_t c : players_) {
      ::kill(c, SIGTERM);
      ::waitpid(c, nullptr, 0);
    }
    if (daemon_ > 0) ::kill(daemon_, SIGTERM);
  }
  bool up() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

  // Starts the double with `args`; its output goes to `log`. True once it is on the bus.
  bool startPlayer(const std::vector<std::string>& args, const std::string& log) {
    std::string prog = std::string(ZEL_BIN_DIR) + "/mpris_double";
    std::vector<std::string> argv{prog};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer to the strings in argv, which must not change from here on. execve needs
    // the null pointer as the end of the list.
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::string envBus = "DBUS_SESSION_BUS_ADDRESS=" + address_;
    // The double's environment holds the bus address and nothing else, so it cannot end up on the
    // user's own session bus. It is built before the fork, which leaves little for the child to do
    // before execve.
    char* env[] = {envBus.data(), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child's standard output becomes the log, where the double reports that it is ready and
      // which calls it received.
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) ::dup2(fd, 1);
      ::execve(prog.c_str(), av.data(), env);
      ::_exit(127);
    }
    if (pid < 0) return false;
    // Noted before the wait, so the destructor also ends a double that never became ready.
    players_.push_back(pid);
    // Looks for "ready" every 5 ms, up to 1000 times, so about 5 seconds at most. A double that
    // could not be started is noticed only when that time is up.
    for (int i = 0; i < 1000; ++i) {
      if (zeltest::readFile(log).find("ready") != std::string::npos) return true;
      ::usleep(5000);
    }
    return false;
  }

 private:
  std::string address_;
  pid_t daemon_ = -1;
  std::vector<pid_t> players_;
};

// The developer's tool, a process of its own, finds the private bus as its session bus.
class SessionBusFor {
 public:
  explicit SessionBusFor(const std::string& address) {
    // getenv returns null for an unset variable, and the optional then stays empty. That lets the
    // destructor remove the variable again instead of leaving it set to an empty text.
    if (const char* o = std::getenv(kVar)) old_ = o;
    ::setenv(kVar, address.c_str(), 1);
  }
  ~SessionBusFor() {
    if (old_) ::setenv(kVar, old_->c_str(), 1);
    else ::unsetenv(kVar);
  }

 private:
  static constexpr const char* kVar = "DBUS_SESSION_BUS_ADDRESS";
  std::optional<std::string> old_;
};

class ExtAppBusTest : public ExtAppTest {
 protected:
  void SetUp() override {
    ExtAppTest::SetUp();
    // A skip in SetUp also skips the test body. The base class has been set up by then, so its
    // TearDown finds what it expects.
    if (!privateBus.up()) GTEST_SKIP() << "no dbus-daemon";
    ExternalApp::Environment env;
    // One connection is opened here and handed out at every request. The new environment replaces
    // the fake bus, opener and clock together.
    std::shared_ptr<plat::MediaPlayerBus> real = plat::connectMediaPlayerBus(privateBus.address());
    env.bus = [real] { return real; };
    ExternalApp::global().setEnvironmentForTesting(env);
  }
  PrivateBus privateBus;
};

}  // namespace

TEST_F(ExtAppBusTest, AMediaPlayerOnTheBusIsQueriedAndPaused) {
  std::string log = dir.file("player.txt");
  ASSERT_TRUE(privateBus.startPlayer(
      {"--name", "spotify", "--playing", "--artist", "A", "--title", "T"}, log));
  EXPECT_EQ(zelFindExtProg(3, nullptr), 1);
  EXPECT_EQ(plat::utf16ToUtf8(ExternalApp::global().title()), "A - T");
  EXPECT_EQ(zelFindExtProg(0, nullptr), 0);
  EXPECT_EQ(zelFindExtProg(3, nullptr), 0);
  // The pause before left the player paused, so the toggle makes it play again.
  EXPECT_EQ(zelFindExtProg(2, nullptr), 1);
  EXPECT_EQ(zelFindExtProg(4, "tunebox"), -1);
  // The queries and the search for another app leave no trace in the log: the double saw one Pause
  // and one PlayPause.
  EXPECT_EQ(zeltest::readFile(log), "ready\nPause\nPlayPause\n");
}

TEST_F(ExtAppBusTest, APlayerWithoutMetadataIsTitledByItsName) {
  ASSERT_TRUE(privateBus.startPlayer({"--name", "tunebox.instance4711", "--identity", "Movie Player"},
                                     dir.file("player.txt")));
  // The name matches in any letter case and reaches the numbered instance. The double was started
  // without --playing, hence 0.
  EXPECT_EQ(zelFindExtProg(3, "TUNEBOX"), 0);
  EXPECT_EQ(plat::utf16ToUtf8(ExternalApp::global().title()), "Movie Player");
}

TEST_F(ExtAppBusTest, TheDevelopersToolQueriesAndPausesTheConfiguredApp) {
  std::string log = dir.file("player.txt");
  ASSERT_TRUE(privateBus.startPlayer(
      {"--name", "spotify", "--playing", "--artist", "A", "--title", "T"}, log));
  // Must stay alive through the tool runs below, which inherit the variable from this process.
  SessionBusFor session(privateBus.address());
  auto tool = [&](const std::string& args) { return zeltest::zelcli(dir, args); };
  ASSERT_EQ(tool("settings set Settings 'External App Process Name' spotify.exe").status, 0);
  auto q = tool("extapp query");
  EXPECT_EQ(q.status, 0) << q.err;
  // The first line is the query's result and title; the second is the message posted, with the
  // title's length of 5.
  EXPECT_EQ(q.out, "state 1 title A - T\nZM_EXTAPP_PLAYING 5 A - T\n");
  auto p = tool("extapp pause");
  // A pause prints an empty title and no message line, since only queries and toggles report.
  EXPECT_EQ(p.out, "state 0 title \n");
  q = tool("extapp query");
  EXPECT_EQ(q.out, "state 0 title A - T\nZM_EXTAPP_STOPPED 5 A - T\n");
  EXPECT_EQ(zeltest::readFile(log), "ready\nPause\n");
}
