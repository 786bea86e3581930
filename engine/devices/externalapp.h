#pragma once
// The outside music app that plays between songs: another program's media player on the session
// bus, found by the configured name, asked whether it plays, and played, paused or toggled. The
// line transport pauses it when a line starts (on a worker of its own, one request after the
// other), and the program shows its state and title.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/shell/mediaplayers.h"

namespace zel {

class ExternalApp {
 public:
  enum Action : int32_t { Pause = 0, Play = 1, Toggle = 2, Query = 3, FindOnly = 4 };
  static constexpr std::chrono::milliseconds kCallTimeout{3000};
  static constexpr int kLaunchPolls = 50;
  static constexpr std::chrono::milliseconds kLaunchPollDelay{200};
  static constexpr size_t kMaxNameChars = 30;
  static constexpr size_t kMaxTitleChars = 1023;

  // Where the app is looked for and how it is started; tests put fakes in.
  struct Environment {
    std::function<std::shared_ptr<plat::MediaPlayerBus>()> bus;
    std::function<bool(const std::string& url)> openUrl;
    std::function<void(std::chrono::milliseconds)> sleep;
  };

  static ExternalApp& global();

  // zelFindExtProg, zelStartExtProg / zelStopExtProg (Play / Pause), zelLaunchExternalApp.
  int32_t find(int32_t action, const char* name);
  int32_t request(Action action);
  int32_t launch(int32_t flag);

  // The name as the bus knows it: a trailing ".exe" dropped; letters, digits, "_" and "-", not
  // beginning with a digit, 1 to 30 of them. nullopt for any other name.
  static std::optional<std::string> busNamePart(std::string_view configured);
  // The players on the bus that are the app: "org.mpris.MediaPlayer2.<name>" first, then its
  // ".instance..." forms in name order (the name compared in lower case).
  static std::vector<std::string> playersOf(const std::vector<std::string>& busNames,
                                            std::string_view name);
  // "artist - title" of what plays, the title alone, else the player's own name.
  static std::string titleOf(const plat::MediaPlayerState& s);

  // What the last search left.
  std::string processName() const;
  int32_t state() const;
  std::u16string title() const;

  // Tests: fakes in place of the bus, the opener and the clock (empty members: the real ones),
  // and a fresh start (the worker idle, nothing remembered).
  void setEnvironmentForTesting(Environment env);
  void resetForTesting();
  // Waits until the worker has run every request.
  void waitIdle();

 private:
  ExternalApp() = default;
  // The kept name, read from the setting when there is none; empty (and forgotten) when invalid.
  std::string resolveNameLocked(const char* given);
  std::shared_ptr<plat::MediaPlayerBus> bus();
  void sleep(std::chrono::milliseconds d);
  void work();
  // What is queued is dropped and the worker joined.
  void finishAtExit();

  mutable std::mutex m_;  // one search at a time; guards the name, state and title
  std::string name_;
  int32_t state_ = -1;
  std::u16string title_;

  std::mutex envMutex_;
  Environment env_;
  std::shared_ptr<plat::MediaPlayerBus> sessionBus_;

  std::mutex queueMutex_;
  std::condition_variable idle_;
  std::deque<Action> queue_;
  bool working_ = false;
  std::thread worker_;
};

}  // namespace zel
