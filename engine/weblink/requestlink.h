#pragma once
// The link to the hosted request service: one background thread logs in, polls for guests'
// requests and messages, hands each request line to the program (ZM_WEB_REQUEST) after fetching
// the guest's picture, tells the service which requests were delivered, and sends the program's
// actions (replies, the singer list, what is playing). State changes reach the program as status
// texts (ZM_WEB_STATUS).
//
// Every request to the service is an HTTPS POST to the request endpoint whose body starts with
// the login fields; the login fields (and so the password) never appear in an address, a status
// text or a log line. The change-flag check and picture downloads are plain GETs without a body
// or credentials. The password is kept in memory only, for the run of the link.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/zel_types.h"

namespace zel {

class RequestLink {
 public:
  static RequestLink& global();

  // Link states.
  static constexpr int32_t kStopped = 0;
  static constexpr int32_t kStarting = 2;
  static constexpr int32_t kRunning = 1;
  static constexpr int32_t kEnded = -1;          // ended by an error; the thread is finishing
  static constexpr int32_t kStopPlain = -2;
  static constexpr int32_t kStopWithReset = -3;
  static constexpr int32_t kSendingReset = -4;

  // Poll counter values.
  static constexpr int32_t kPollNow = 99;
  static constexpr int32_t kPollLimit = 30;
  static constexpr int32_t kAfterBadFlag = 27;
  static constexpr int32_t kAfterNoReply = 28;
  static constexpr int32_t kAfterBadReply = 24;

  // Sizes.
  static constexpr size_t kMaxAddressBytes = 4095;
  static constexpr size_t kMaxCredentialChars = 39;
  static constexpr size_t kMaxEncodedChars = 119;
  static constexpr size_t kMaxNowPlayingBytes = 1023;
  static constexpr size_t kMaxActionBytes = 65535;
  static constexpr size_t kMaxStatusBytes = 1023;
  static constexpr size_t kMaxReplyChars = 1023;
  static constexpr size_t kPollReplyCap = 4u << 20;
  static constexpr size_t kSmallReplyCap = 64u << 10;  // change flag, delivered, reset, actions
  static constexpr size_t kPictureCap = 8u << 20;

  // A status text as the program is sent it: the password (as typed and URL-encoded) hidden when
  // it is long enough to look for, then cut to kMaxStatusBytes at a whole character.
  static std::string statusText(std::string_view text, std::string_view password,
                                std::string_view passwordEncoded);

  // Where the service's hosts come from (section "Settings"): the service host is the upload
  // host's base ("<user>.<service host>") and the domain guest pictures may come from; the web
  // host serves the change flag. Either one empty: the request endpoint's host.
  static constexpr const char16_t* kServiceHostKey = u"WebApp Service Host";
  static constexpr const char16_t* kWebHostKey = u"WebApp Web Host";
  static constexpr const char16_t* kUserKey = u"WebApp Username";

  // The cycle's timing; tests shorten it.
  struct Timing {
    std::chrono::milliseconds step{100};  // one sleep of the wait between cycles
    int stepsPerWait = 29;
    std::chrono::milliseconds resetPause{100};  // after the final reset call
    std::chrono::milliseconds resetTimeout{2000};  // bounds the final reset call
    std::chrono::milliseconds stopWaitWithReset{5000};
    std::chrono::milliseconds stopWaitPlain{15000};
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds transferTimeout{30000};
  };

  // The exports (zel_weblink.h).
  int32_t start(std::string_view address);
  int32_t stop(int32_t flag);
  int32_t sendAction(const char* text);
  int32_t updateNowPlaying(const char16_t* text);
  int32_t sendReply(ZelWindow richEdit, const char* submitter);
  // The reply action for a text the user wrote to the guest with that submitter id.
  int32_t sendReplyText(std::u16string_view text, std::string_view submitter);

  int32_t state() const { return state_.load(); }

  // What the uploads need while the link is logged in (state 1): the user name, the password and
  // the service host. Nullopt otherwise.
  struct Login {
    std::string user;
    std::string password;
    std::string serviceHost;  // host[:port]
    ~Login();
  };
  std::optional<Login> login() const;

  // Seams to parts of the engine that register later. The karaoke position sent with each poll
  // ("kp": the CD+G packet of the song on the karaoke screen, 0 when none); until the karaoke
  // screen registers its function, no song counts as shown.
  using KaraokePositionSource = int32_t (*)();
  static void setKaraokePositionSource(KaraokePositionSource f);
  // The text of a rich edit window (at most `max` characters plus the terminator); 0 on success.
  // Until the rich text part registers, a reply from a window cannot be read and is refused.
  using RichEditTextReader = int32_t (*)(ZelWindow window, char16_t* out, int32_t max);
  static void setRichEditTextReader(RichEditTextReader f);

  void setTimingForTesting(const Timing& t);
  // Stops any link and waits for every thread it started; back to the first-use state.
  void resetForTesting();

  ~RequestLink();

 private:
  struct Session;
  RequestLink() = default;

  void run(std::shared_ptr<Session> s);
  bool poll(Session& s, bool& firstLogin, bool& lastFailed);
  void fetchPicture(Session& s, std::string_view line);
  void finish(Session& s);

  // Changes the state only while `s` is the link's current run.
  bool transition(const Session& s, int32_t from, int32_t to);
  void endWithError(const Session& s);
  bool isCurrent(const Session& s) const;
  void status(Session& s, std::string_view text);
  std::string formBody(Session& s, std::string_view fields);
  int32_t karaokePosition() const;
  void raiseCounter(int32_t to);
  void reapFinished();

  std::atomic<int32_t> state_{kStopped};
  std::atomic<int32_t> counter_{kPollNow};

  mutable std::mutex m_;  // the pending action, now playing, the current run, the timing
  std::condition_variable wake_;
  std::deque<std::string> pendingActions_;
  bool actionPending_ = false;
  std::string nowPlaying_;
  std::shared_ptr<Session> current_;
  std::thread thread_;
  std::vector<std::pair<std::shared_ptr<Session>, std::thread>> lingering_;
  Timing timing_;

  static inline std::atomic<KaraokePositionSource> karaokePosition_{nullptr};
  static inline std::atomic<RichEditTextReader> richEditText_{nullptr};
};

}  // namespace zel
