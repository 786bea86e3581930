/*
 * Finds another program's media player on the session bus by a configured name, then reads its
 * state or sends it a command. find() does the whole job under m_ and leaves name, state and title
 * for the getters. request() queues actions for a worker thread that ends when the queue is empty
 * and is started again on demand, and launch() opens the app's address and polls find() until the
 * player appears. Three mutexes split the data: m_ for the search, envMutex_ for the replaceable
 * environment and the bus connection, queueMutex_ for the worker.
 */
#include "engine/devices/externalapp.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/shell/openurl.h"

namespace zel {

namespace {

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kNameSetting = u"External App Process Name";
constexpr const char16_t* kEnabledSetting = u"External App Enabled";
constexpr const char* kEnabledIntSetting = "External App Enabled";
// The worker runs a little below the program's priority, as a courtesy to the audio threads.
constexpr int kWorkerNiceness = 5;

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Apps that are started through an address scheme of their own.
std::optional<std::string> launchAddressOf(std::string_view name) {
  if (plat::iequalsAscii(name, std::string_view("spotify"))) return "spotify:";
  if (plat::iequalsAscii(name, std::string_view("pandora"))) return "pandora:";
  return std::nullopt;
}

}  // namespace

ExternalApp& ExternalApp::global() {
  static ExternalApp* a = new ExternalApp;  // its worker may run until the process ends
  return *a;
}

// The ending is removed before the length is checked, in any letter case: "Spotify.exe" gives
// "Spotify", while ".exe" alone leaves nothing and is refused.
std::optional<std::string> ExternalApp::busNamePart(std::string_view n) {
  constexpr std::string_view kExe = ".exe";
  if (n.size() >= kExe.size() && plat::iequalsAscii(n.substr(n.size() - kExe.size()), kExe))
    n.remove_suffix(kExe.size());
  if (n.empty() || n.size() > kMaxNameChars || (n[0] >= '0' && n[0] <= '9')) return std::nullopt;
  if (!std::all_of(n.begin(), n.end(), isNameChar)) return std::nullopt;
  return std::string(n);
}

// For "VLC" this accepts "org.mpris.MediaPlayer2.vlc" and "org.mpris.MediaPlayer2.vlc.instance42".
// It refuses a bare ".instance" with nothing after it, and any name with a further dot behind that
// part. find() tries the players in the order returned.
std::vector<std::string> ExternalApp::playersOf(const std::vector<std::string>& busNames,
                                                std::string_view name) {
  std::string exact = plat::kMediaPlayerBusPrefix + plat::toLowerAscii(name);
  std::string instance = exact + ".instance";
  std::vector<std::string> found, instances;
  for (const std::string& b : busNames) {
    if (b == exact) found.push_back(b);
    else if (b.size() > instance.size() && b.compare(0, instance.size(), instance) == 0 &&
             b.find('.', instance.size()) == std::string::npos)
      instances.push_back(b);
  }
  std::sort(instances.begin(), instances.end());
  found.insert(found.end(), instances.begin(), instances.end());
  return found;
}

std::string ExternalApp::titleOf(const plat::MediaPlayerState& s) {
  if (!s.artist.empty() && !s.title.empty()) return s.artist + " - " + s.title;
  if (!s.title.empty()) return s.title;
  return s.identity;
}

// A replacement bus is asked for on every call, while the real connection is made once and kept.
// If connecting gives null, the next call tries again.
std::shared_ptr<plat::MediaPlayerBus> ExternalApp::bus() {
  std::lock_guard lk(envMutex_);
  if (env_.bus) return env_.bus();
  if (!sessionBus_) sessionBus_ = plat::connectMediaPlayerBus();
  return sessionBus_;
}

void ExternalApp::sleep(std::chrono::milliseconds d) {
  std::function<void(std::chrono::milliseconds)> fn;
  {
    std::lock_guard lk(envMutex_);
    // Copied out so that envMutex_ is free during the sleep.
    fn = env_.sleep;
  }
  if (fn) fn(d);
  else std::this_thread::sleep_for(d);
}

// Needs m_ held. A given name replaces the kept one even when it turns out to be invalid; name_ is
// then empty, and the next call without a name reads the setting again.
std::string ExternalApp::resolveNameLocked(const char* given) {
  if (given && *given) {
    name_ = given;
  } else if (name_.empty()) {
    if (auto t = SettingsStore::global().getText(kSettings, kNameSetting)) name_ = plat::utf16ToUtf8(*t);
  }
  auto valid = busNamePart(name_);
  name_ = valid ? *valid : std::string();
  return name_;
}

// Returns 1 for playing, 0 for not playing, -1 when no player answered. FindOnly gives 0 for any
// player that answers, so there 0 says nothing about playback. m_ is held throughout, bus calls
// included, so the getters wait for a search under way.
int32_t ExternalApp::find(int32_t action, const char* given) {
  std::lock_guard lk(m_);
  state_ = -1;
  std::string name = resolveNameLocked(given);
  if (name.empty()) {
    title_.clear();
    return -1;
  }
  if (action == Query) {
    auto enabled = SettingsStore::global().getText(kSettings, kEnabledSetting);
    // Only a value beginning with "0" turns the query off; a missing or empty setting lets it go
    // on.
    if (enabled && !enabled->empty() && (*enabled)[0] == u'0') return -1;
  }

  std::shared_ptr<plat::MediaPlayerBus> b = bus();
  std::vector<std::string> players;
  if (b) {
    if (auto names = b->names(kCallTimeout)) players = playersOf(*names, name);
  }
  for (const std::string& player : players) {
    auto st = b->state(player, kCallTimeout);
    if (!st) continue;  // gone or hung: the next one may answer
    std::u16string title = plat::utf8ToUtf16(titleOf(*st));
    title.resize(plat::utf16PrefixLength(title, kMaxTitleChars));
    if (action == FindOnly) {
      state_ = 0;
      title_ = std::move(title);
      break;
    }
    bool playing = st->playbackStatus == "Playing";
    // Pause and Play send a command only if it would change something: Pause on a player already
    // paused sends nothing and reports 0.
    bool toggle = action == Toggle || (action == Pause && playing) || (action == Play && !playing);
    if (action != Query && toggle) {
      plat::MediaPlayerCommand c = action == Toggle  ? plat::MediaPlayerCommand::PlayPause
                                   : action == Pause ? plat::MediaPlayerCommand::Pause
                                                     : plat::MediaPlayerCommand::Play;
      // A player that refuses the command is passed over and the next instance is tried.
      if (!b->command(player, c, kCallTimeout)) continue;
      // The new state is taken from the status before the command and is not asked for again: a
      // player that was playing is reported as 0.
      state_ = playing ? 0 : 1;
    } else {
      state_ = playing ? 1 : 0;
    }
    title_ = std::move(title);
    break;
  }
  if (state_ == -1) title_.clear();
  // Each message carries its own copy of the title.
  auto post = [&](uint32_t msg) {
    postMessage(plat::WindowEvent::withWide(msg, title_, plat::PayloadAt::WParam,
                                            static_cast<intptr_t>(title_.size())));
  };
  // The message number follows the state: 0 posts ZM_EXTAPP_STOPPED itself, 1 the number after it,
  // and -1 the number before it. A Toggle posts its message even when no player was found.
  if (action == Query) post(static_cast<uint32_t>(ZM_EXTAPP_STOPPED + state_));
  else if (action == Toggle) post(ZM_EXTAPP_TOGGLED);
  return state_;
}

int32_t ExternalApp::request(Action action) {
  // The worker is joined when the process ends (a program that ends through zelDieNow skips it).
  static const bool joinedAtExit = [] {
    std::atexit([] { ExternalApp::global().finishAtExit(); });
    return true;
  }();
  (void)joinedAtExit;
  std::lock_guard lk(queueMutex_);
  queue_.push_back(action);
  // The worker clears working_ under this same mutex, and only after finding the queue empty. So a
  // new request is either seen by the running loop or starts a new thread, and none is left lying.
  // Joining under the lock cannot block the old worker, which has no more need of it.
  if (!working_) {
    if (worker_.joinable()) worker_.join();  // the last one has left its loop already
    working_ = true;
    worker_ = std::thread([this] { work(); });
  }
  return 0;
}

void ExternalApp::work() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness);
  for (;;) {
    Action a;
    {
      std::lock_guard lk(queueMutex_);
      if (queue_.empty()) {
        working_ = false;
        idle_.notify_all();
        return;
      }
      a = queue_.front();
      queue_.pop_front();
    }
    // Checked when the request is run, not when it is queued, so a change of settings affects
    // requests still waiting. Unlike the query in find(), a missing enabled setting counts as off
    // here.
    if (option(&EngineOptions::ExtAppAutoPause) != 0 &&
        SettingsStore::global().getRegInt(kEnabledIntSetting, 0) == 1)
      find(a, nullptr);
  }
}

// Clearing the queue first limits the wait to the one request already taken from it.
void ExternalApp::finishAtExit() {
  std::unique_lock lk(queueMutex_);
  queue_.clear();  // nobody is left to pause or play for
  idle_.wait(lk, [&] { return !working_; });  // the search under way ends within its call timeout
  if (worker_.joinable()) worker_.join();
}

void ExternalApp::waitIdle() {
  std::unique_lock lk(queueMutex_);
  idle_.wait(lk, [&] { return !working_; });
  if (worker_.joinable()) worker_.join();
}

// Returns 0 once the started app is on the bus. -1 means nothing was launched: status display is
// off and flag is 0, the app is already there, or it has no known address. -2 means there is no
// valid name, the address did not open, or no player appeared in time.
int32_t ExternalApp::launch(int32_t flag) {
  if (flag == 0 && option(&EngineOptions::ExtAppShowStatus) == 0) return -1;
  std::string name;
  {
    // Released before find() is called, because find() locks m_ itself and the mutex is not
    // recursive.
    std::lock_guard lk(m_);
    name = resolveNameLocked(nullptr);
  }
  if (name.empty()) return -2;
  if (find(FindOnly, nullptr) >= 0) return -1;
  auto address = launchAddressOf(name);
  if (!address) return -1;
  std::function<bool(const std::string&)> open;
  {
    std::lock_guard lk(envMutex_);
    open = env_.openUrl;
  }
  if (!(open ? open(*address) : plat::openUrl(*address))) return -2;
  // 50 polls with 200 ms before each make about 10 seconds of waiting, plus the time the searches
  // take.
  for (int i = 0; i < kLaunchPolls; ++i) {
    sleep(kLaunchPollDelay);
    if (find(FindOnly, nullptr) >= 0) return 0;
  }
  return -2;
}

std::string ExternalApp::processName() const {
  std::lock_guard lk(m_);
  return name_;
}

int32_t ExternalApp::state() const {
  std::lock_guard lk(m_);
  return state_;
}

std::u16string ExternalApp::title() const {
  std::lock_guard lk(m_);
  return title_;
}

void ExternalApp::setEnvironmentForTesting(Environment env) {
  std::lock_guard lk(envMutex_);
  env_ = std::move(env);
}

void ExternalApp::resetForTesting() {
  // Must come before m_ is locked: the worker's find() needs that mutex, so waiting while holding
  // it could never end.
  waitIdle();
  std::lock_guard lk(m_);
  name_.clear();
  state_ = -1;
  title_.clear();
}

}  // namespace zel
