/*
 * Runs the link to the request service on a thread of its own: it logs in, polls, hands requests
 * to the program and sends the queued actions. start() builds a Session and the thread, run()
 * alternates between flag checks, polls and actions, and finish() closes the run. Callers on other
 * threads change shared state under m_ or through atomics, then wake the loop. Session is shared
 * by pointer, so a thread that outlasts stop() still has its data. What ends a run is the state,
 * the abandoned flag or no longer being the current session.
 */
#include "engine/weblink/requestlink.h"

#include <ctime>
#include <random>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_set>

#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/core/textutils.h"
#include "engine/weblink/linkhttp.h"
#include "engine/weblink/linktransport.h"
#include "engine/weblink/pollreply.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Linux keeps the nice value per thread, and run() passes its own thread id, so the rest of the
// program keeps its priority.
constexpr int kBelowNormalNice = 10;
constexpr const char* kLoggingIn = "PROGRESS: Logging In to Server";
constexpr const char* kStoppingText = "PROGRESS: Stopping Existing Server Process...";
constexpr const char* kCannotStop = "ERROR: Can't Terminate Server Process - Please Restart ZEL!";
constexpr const char* kStartingText = "PROGRESS: Starting Server Process...";
constexpr const char* kLoginFailed[] = {
    "ERROR 1: An error occurred while logging in; please try again later",
    "ERROR 5: An error occurred while logging in; please try again later",
    "ERROR 7: An error occurred while logging in; please try again later"};
constexpr const char* kNoLineFeed = "ERROR 2: Invalid Response from Server";
constexpr const char* kBadHeader = "ERROR 6: Invalid Response from Server";
constexpr const char* kNoReply = "ERROR 8: Timeout Waiting for Server";
constexpr const char* kCertificateRefused = " (the service's certificate could not be verified)";
constexpr const char* kHidden = "********";
constexpr size_t kMinHiddenChars = 3;  // shorter passwords are not looked for in texts
constexpr size_t kMaxSkippedLinesKept = 1000;  // malformed lines remembered as told of

// Zeroed before clear(), which would set the size to 0 and leave the old bytes in the buffer.
// explicit_bzero is used because a plain memset of dying data may be optimised away.
void wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// Cut to at most `max` bytes without splitting a UTF-8 sequence.
std::string_view cutUtf8(std::string_view s, size_t max) {
  if (s.size() <= max) return s;
  // s[n] is the first byte to be cut. If it continues a character, n moves back to that
  // character's start: "abcé" is 5 bytes, so a cut to 4 gives "abc".
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of field `name` of a form-encoded text ("a=1&b=2"), decoded.
std::optional<std::string> formField(std::string_view form, std::string_view name) {
  // The first field of that name wins. A present but empty value gives an empty string, so start()
  // can tell it from a missing field, which gives nullopt.
  while (!form.empty()) {
    size_t amp = form.find('&');
    std::string_view pair = form.substr(0, amp);
    form = amp == std::string_view::npos ? std::string_view() : form.substr(amp + 1);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != name) continue;
    std::string out;
    std::string_view v = pair.substr(eq + 1);
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '+') {
        out += ' ';
      } else if (v[i] == '%' && i + 2 < v.size() && hexValue(v[i + 1]) >= 0 &&
                 hexValue(v[i + 2]) >= 0) {
        out += static_cast<char>(hexValue(v[i + 1]) * 16 + hexValue(v[i + 2]));
        i += 2;
      } else {
        out += v[i];
      }
    }
    return out;
  }
  return std::nullopt;
}

std::string urlEncodeUtf8(std::string_view text) {
  return plat::utf16ToUtf8(urlEncode(plat::utf8ToUtf16(text)));
}

// In one pass, so that a long text with many matches costs no more than its length.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  // An empty search text matches at each position without moving forward, so the loop below would
  // not end.
  if (what.empty()) return;
  size_t at = text.find(what);
  if (at == std::string::npos) return;
  std::string out;
  size_t from = 0;
  for (; at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  out.append(text, from);
  text = std::move(out);
}

// For texts that start() sends outside any session. Unlike status(), it neither looks at stop
// flags nor hides a password, so it must not be given service text.
void sendStatusNow(std::string_view text) {
  notifyProgram(plat::WindowEvent::withBytes(ZM_WEB_STATUS, text, plat::PayloadAt::LParam,
                                             static_cast<intptr_t>(text.size())));
}

std::string settingText(const char16_t* key) {
  auto v = SettingsStore::global().getText(u"Settings", key);
  return v ? plat::utf16ToUtf8(*v) : std::string();
}

}  // namespace

struct RequestLink::Session {
  // The timing is copied, so a later setTimingForTesting() affects the next run and not this one.
  explicit Session(const Timing& t)
      : timing(t), http(LinkHttp::Timeouts{t.connectTimeout, t.transferTimeout}) {}
  ~Session() { wipeSecrets(); }
  void wipeSecrets() {
    wipe(loginFields);
    wipe(password);
    wipe(passwordEncoded);
  }
  // 0 to 32767, used to make addresses and bodies differ. The generator has no lock: it is seeded
  // and used on the link thread only.
  int rnd() { return static_cast<int>(rng() % 32768); }

  Timing timing;
  std::string endpoint;         // the request address before its first "?"
  std::string loginFields;      // after it: the program's form fields with the credentials
  std::string user, userEncoded, password, passwordEncoded;
  std::string webHost, serviceHost;  // host[:port]
  std::string dataFolder;
  std::atomic<bool> stopRequested{false};  // nothing more goes to the program
  std::atomic<bool> abandoned{false};      // the stop gave up waiting: end every transfer
  // Guards done. reapFinished() takes it while holding m_, so code holding it must not then take
  // m_.
  std::mutex doneM;
  std::condition_variable doneCv;
  bool done = false;
  LinkHttp http;
  std::minstd_rand rng;
  std::unordered_set<std::string> skippedLines;  // malformed lines already told of
};

RequestLink::Login::~Login() { wipe(password); }

RequestLink& RequestLink::global() {
  static RequestLink link;
  return link;
}

// The threads must be joined before the members go: destroying a joinable std::thread ends the
// process, and run() uses this object.
RequestLink::~RequestLink() { resetForTesting(); }

void RequestLink::setKaraokePositionSource(KaraokePositionSource f) { karaokePosition_.store(f); }
void RequestLink::setRichEditTextReader(RichEditTextReader f) { richEditText_.store(f); }

void RequestLink::setTimingForTesting(const Timing& t) {
  std::lock_guard<std::mutex> lk(m_);
  timing_ = t;
}

int32_t RequestLink::karaokePosition() const {
  KaraokePositionSource f = karaokePosition_.load();
  return f ? f() : 0;
}

bool RequestLink::isCurrent(const Session& s) const {
  std::lock_guard<std::mutex> lk(m_);
  return current_.get() == &s;
}

// Changes the state only for the current session and only from the expected value. stop() stores
// its state without m_, so the compare-and-exchange is what keeps a stop request from being
// overwritten here.
bool RequestLink::transition(const Session& s, int32_t from, int32_t to) {
  std::lock_guard<std::mutex> lk(m_);
  if (current_.get() != &s) return false;
  return state_.compare_exchange_strong(from, to);
}

// Covers a failure before or after login. If a stop has already changed the state, both attempts
// fail and finish() still sees the requested kind of stop.
void RequestLink::endWithError(const Session& s) {
  if (!transition(s, kRunning, kEnded)) transition(s, kStarting, kEnded);
}

// Brings the next poll nearer but does not push it back: a counter already at or above `to` stays.
// A failed exchange reloads c, so a value stored meanwhile by another thread is compared again.
void RequestLink::raiseCounter(int32_t to) {
  int32_t c = counter_.load();
  while (c < to && !counter_.compare_exchange_weak(c, to)) {
  }
}

std::string RequestLink::statusText(std::string_view text, std::string_view password,
                                    std::string_view passwordEncoded) {
  // The service's own texts are shown as they come, but never with the password in them. It is
  // hidden before the cut, which could otherwise leave most of it standing at the end.
  std::string t(text);
  // Hiding a one- or two-character password would blot out ordinary text all over the message. The
  // encoded form is searched for too, as the service may echo the request.
  if (password.size() >= kMinHiddenChars) {
    replaceAll(t, password, kHidden);
    replaceAll(t, passwordEncoded, kHidden);
  }
  return std::string(cutUtf8(t, kMaxStatusBytes));
}

void RequestLink::status(Session& s, std::string_view text) {
  if (s.stopRequested.load() || s.abandoned.load()) return;
  const std::string t = statusText(text, s.password, s.passwordEncoded);
  notifyProgram(plat::WindowEvent::withBytes(ZM_WEB_STATUS, t, plat::PayloadAt::LParam,
                                             static_cast<intptr_t>(t.size())));
}

// The result holds the credentials, so callers wipe it after the transfer. Reserving the full size
// first avoids a regrowth that would leave a copy of them in freed memory.
std::string RequestLink::formBody(Session& s, std::string_view fields) {
  std::string body;
  body.reserve(s.loginFields.size() + fields.size());
  body += s.loginFields;
  body += fields;
  return body;
}

// Collects threads that stop() gave up on and that have since ended. They are moved out under m_
// and joined after it is released, so other callers are not held up by the joins.
void RequestLink::reapFinished() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lk(m_);
    for (auto it = lingering_.begin(); it != lingering_.end();) {
      std::lock_guard<std::mutex> dk(it->first->doneM);
      if (it->first->done) {
        done.push_back(std::move(it->second));
        it = lingering_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (std::thread& t : done)
    if (t.joinable()) t.join();
}

// Ends any earlier run before building the new one, so that at most one session is current.
// Returns 0 once the thread is started and -1 otherwise; a refusal after the old run has ended
// leaves no session at all.
int32_t RequestLink::start(std::string_view address) {
  reapFinished();
  bool threadExists;
  {
    std::lock_guard<std::mutex> lk(m_);
    threadExists = current_ != nullptr;
  }
  // A run whose finish() has set kStopped needs no stop and is only joined below.
  if (threadExists && state_.load() != kStopped) {
    sendStatusNow(kStoppingText);
    if (stop(0) != 0) {
      sendStatusNow(kCannotStop);
      return -1;
    }
  }
  {
    // A run that ended by itself is finished with here.
    std::unique_lock<std::mutex> lk(m_);
    if (current_) {
      // Moved out and unlocked before the join, because finish() takes m_: joining with it held
      // would deadlock. This also serves the case where stop() returned 0 at once for a state of 0
      // or less.
      std::shared_ptr<Session> old = std::move(current_);
      std::thread t = std::move(thread_);
      lk.unlock();
      if (t.joinable()) t.join();
    }
  }
  sendStatusNow(kStartingText);
  if (address.size() > kMaxAddressBytes) return -1;

  Timing timing;
  {
    std::lock_guard<std::mutex> lk(m_);
    timing = timing_;
  }
  auto s = std::make_shared<Session>(timing);
  size_t q = address.find('?');
  s->endpoint = std::string(address.substr(0, q));
  if (q != std::string_view::npos) s->loginFields = std::string(address.substr(q + 1));

  std::u16string user = plat::utf8ToUtf16(settingText(kUserKey));
  // A long user name is cut, whereas a password over its limit makes the start fail below.
  if (user.size() > kMaxCredentialChars) user.resize(kMaxCredentialChars);
  std::u16string userEncoded = urlEncode(user);
  std::optional<std::string> password = formField(s->loginFields, "password");
  if (!password) return -1;
  s->password = std::move(*password);
  std::u16string passwordWide = plat::utf8ToUtf16(s->password);
  std::u16string passwordEncoded = urlEncode(passwordWide);
  // Worked out now but acted on after the wiping, so a refused password is zeroed in these wide
  // copies as well. The factor 2 there is the byte size of a UTF-16 unit.
  bool fits = !user.empty() && !s->password.empty() && userEncoded.size() <= kMaxEncodedChars &&
              passwordWide.size() <= kMaxCredentialChars &&
              passwordEncoded.size() <= kMaxEncodedChars;
  s->passwordEncoded = plat::utf16ToUtf8(passwordEncoded);
  if (!passwordWide.empty()) explicit_bzero(passwordWide.data(), passwordWide.size() * 2);
  if (!passwordEncoded.empty()) explicit_bzero(passwordEncoded.data(), passwordEncoded.size() * 2);
  if (!fits) return -1;
  s->user = plat::utf16ToUtf8(user);
  s->userEncoded = plat::utf16ToUtf8(userEncoded);

  // The settings come first and the endpoint's authority stands in when they are empty. If both
  // are empty, fetchPicture() fetches nothing, having no host to compare with.
  std::string endpointHost;
  if (auto a = parseHttpsAddress(s->endpoint)) endpointHost = a->authority;
  s->serviceHost = settingText(kServiceHostKey);
  if (s->serviceHost.empty()) s->serviceHost = endpointHost;
  s->webHost = settingText(kWebHostKey);
  if (s->webHost.empty()) s->webHost = endpointHost;
  s->dataFolder = engine().dataFolder();
  if (!s->http.ready()) return -1;

  std::lock_guard<std::mutex> lk(m_);
  int32_t expected = kStopped;
  if (!state_.compare_exchange_strong(expected, kStarting)) state_.store(kStarting);
  pendingActions_.clear();
  actionPending_ = false;
  counter_.store(kPollNow);
  // Set before the thread starts, since run() leaves its loop when its session is not the current
  // one. The lock is held until thread_ is assigned, so no other caller sees one without the
  // other.
  current_ = s;
  try {
    thread_ = std::thread(&RequestLink::run, this, s);
  } catch (...) {
    // With no thread to call finish(), the session and the state must be put back here, or later
    // calls would take the link for a starting one.
    current_.reset();
    state_.store(kStopped);
    return -1;
  }
  return 0;
}

// Takes the pointer by value: this copy keeps the session alive after stop() has dropped current_.
void RequestLink::run(std::shared_ptr<Session> sp) {
  Session& s = *sp;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormalNice);
  s.rng.seed(static_cast<unsigned>(std::time(nullptr)));
  // Cuts a running transfer once the state turns negative. kSendingReset is let through so that
  // the last post in finish() can go out, but abandoning the session ends even that one.
  s.http.setAbortCheck([this, &s] {
    int32_t st = state_.load();
    return s.abandoned.load() || (st < 0 && st != kSendingReset);
  });
  bool firstLogin = true, lastFailed = false;
  counter_.store(kPollNow);

  for (;;) {
    int32_t st = state_.load();
    if ((st != kRunning && st != kStarting) || s.abandoned.load() || !isCurrent(s)) break;
    bool actionWaiting;
    {
      std::lock_guard<std::mutex> lk(m_);
      actionWaiting = actionPending_;
    }
    // Until the first login has succeeded, actions wait in the queue. After that a waiting action
    // goes ahead of the polls.
    if (firstLogin || !actionWaiting) {
      // Counts the passes since the last poll. Below the limit only a small flag file is read; at
      // the limit a full poll is made. During karaoke the limit is 1, so a counter of 0 becomes 1
      // and polls straight away.
      int32_t c = ++counter_;
      int32_t limit = karaokePosition() > 0 ? 1 : kPollLimit;
      if (c < limit) {
        std::string url = "https://" + s.webHost + "/fwro/" + s.userEncoded + ".txt." +
                          std::to_string(s.rnd());
        int64_t n = s.http.get(url, kSmallReplyCap);
        // Room for "OK" and a short line ending: "OK\r\n" is 4 bytes. Another size counts as a bad
        // flag and brings the next poll nearer.
        bool sized = n >= 2 && n <= 4;
        if (!sized || lastFailed) raiseCounter(kAfterBadFlag);
        // Comes after the raise so that a good flag has the last word. kPollNow also ends the wait
        // below at once.
        if (sized && s.http.response().compare(0, 2, "OK") == 0) counter_.store(kPollNow);
        s.http.clearResponse();
      } else {
        // Cleared before the poll, not after it: a failure inside poll() or a now-playing update
        // during it raises the counter, and that must survive.
        counter_.store(0);
        if (firstLogin) {
          // Fails when a stop came before the login, and then nothing is sent with the
          // credentials.
          if (!transition(s, kStarting, kRunning)) break;
          status(s, kLoggingIn);
        }
        if (!poll(s, firstLogin, lastFailed)) break;
      }
    } else {
      std::string action, np;
      int32_t counterBefore;
      {
        std::lock_guard<std::mutex> lk(m_);
        // Read under the same lock as the now-playing text, which updateNowPlaying() changes
        // together with the counter. The exchange after the post therefore compares with the value
        // that belonged to the text being sent.
        counterBefore = counter_.load();
        action = std::move(pendingActions_.front());
        pendingActions_.pop_front();
        actionPending_ = !pendingActions_.empty();
        np = nowPlaying_;
      }
      // The action goes in as it stands and may bring fields of its own, as
      // "reply&uid=...&msg=..." does, so whoever queues it must encode the values.
      std::string body = formBody(s, "&action=" + action + "&np=" + np + "&kp=" +
                                         std::to_string(karaokePosition()) +
                                         "&rnd=" + std::to_string(s.rnd()));
      s.http.post(s.endpoint, body, kSmallReplyCap);
      wipe(body);
      s.http.clearResponse();
      // A now-playing update that came while the action was on its way still gets its poll.
      counter_.compare_exchange_strong(counterBefore, 0);
    }

    std::unique_lock<std::mutex> lk(m_);
    // Waits in short steps because some changes, such as the state set by stop(), are made without
    // m_ and their wake-up can be missed; they are then seen one step later. A spurious wake-up
    // merely shortens the wait.
    for (int i = 0; i < s.timing.stepsPerWait; ++i) {
      if (actionPending_ || counter_.load() >= kPollNow || state_.load() < 1 ||
          s.abandoned.load())
        break;
      wake_.wait_for(lk, s.timing.step);
    }
  }
  finish(s);
}

// Returns false to end the run and true to go on, even after a failure that will be tried again.
// Clears firstLogin after the first well-formed answer, and sets or clears lastFailed for the flag
// check in run().
bool RequestLink::poll(Session& s, bool& firstLogin, bool& lastFailed) {
  std::string np;
  {
    std::lock_guard<std::mutex> lk(m_);
    np = nowPlaying_;
  }
  std::string body = formBody(s, "&action=getrequests&np=" + np + "&kp=" +
                                     std::to_string(karaokePosition()) +
                                     "&rnd=" + std::to_string(s.rnd()));
  int64_t n = s.http.post(s.endpoint, body, kPollReplyCap);
  wipe(body);
  // A transfer ended by a stop is no failure of the service: nothing is reported.
  if (s.stopRequested.load() || s.abandoned.load()) return false;
  // Copied out of the transfer object because the request lines are views into this text, and the
  // posts and picture fetches below replace the stored response.
  std::string reply = n > 0 ? s.http.response() : std::string();
  s.http.clearResponse();

  PollReply pr = PollReply::classify(reply);
  // A refused certificate is said as such: trying again later will not mend it.
  const std::string reason =
      pr.kind == PollReply::Kind::Empty && s.http.certificateRefused() ? kCertificateRefused : "";
  // The same fault ends the run at the first login but is only reported later on, when the counter
  // is raised so that a new try comes sooner.
  auto failed = [&](int loginText, const char* laterText, int32_t counter) {
    if (firstLogin) {
      status(s, std::string(kLoginFailed[loginText]) + reason);
      endWithError(s);
      return false;
    }
    raiseCounter(counter);
    status(s, std::string(laterText) + reason);
    lastFailed = true;
    return true;
  };
  switch (pr.kind) {
    case PollReply::Kind::Empty:
      return failed(2, kNoReply, kAfterNoReply);
    // A refusal ends the run at any time, not just at login. The service's own text is shown,
    // after status() has hidden the password in it.
    case PollReply::Kind::Refusal:
      status(s, reply);
      endWithError(s);
      return false;
    case PollReply::Kind::NoLineFeed:
      return failed(0, kNoLineFeed, kAfterBadReply);
    case PollReply::Kind::BadHeader:
      return failed(1, kBadHeader, kAfterBadReply);
    case PollReply::Kind::WellFormed:
      break;
  }

  if (firstLogin) {
    firstLogin = false;
    std::string reset = formBody(s, "&action=resetkupdate&rnd=" + std::to_string(s.rnd()));
    s.http.post(s.endpoint, reset, kSmallReplyCap);
    wipe(reset);
    s.http.clearResponse();
  }
  // The reset post may have taken a while, so a stop is looked for again before the program is
  // told that the link is up.
  if (s.stopRequested.load() || s.abandoned.load()) return false;
  notifyProgram(ZM_WEB_STATUS, 1, 0);
  lastFailed = false;

  // A line the program could not take in stays on the service, untouched; it is told of once.
  for (const PollReply::Skipped& bad : pr.skipped) {
    // Emptying the set bounds its memory. The price is that a bad line still on the service can be
    // reported once more.
    if (s.skippedLines.size() >= kMaxSkippedLinesKept) s.skippedLines.clear();
    if (!s.skippedLines.insert(std::string(bad.line)).second) continue;
    int32_t id = requestLineId(bad.line);
    ReportError("A request from the request service was skipped: it has %zu fields, not %d "
                "(request %d)",
                bad.fields, kRequestLineFields, id);
  }
  std::vector<int32_t> ids;
  for (std::string_view line : pr.lines) {
    if (s.stopRequested.load() || s.abandoned.load()) return false;
    // Fetched before the line is queued, so that the picture file is in place when the program
    // handles the request. A failed fetch does not hold the request back.
    fetchPicture(s, line);
    if (s.stopRequested.load() || s.abandoned.load()) return false;
    // Only a request the program was given is taken off the service (the poll runs on its own
    // thread: the line is queued to the program's).
    if (!postMessage(plat::WindowEvent::withBytes(ZM_WEB_REQUEST, line, plat::PayloadAt::WParam,
                                                  static_cast<intptr_t>(line.size()))))
      continue;
    ids.push_back(requestLineId(line));
  }
  // Deletion starts after all lines have been queued. If a stop cuts it short, the remaining
  // requests stay on the service. An id of 0 means none could be read, so there is nothing to name
  // in a delete.
  for (int32_t id : ids) {
    if (id == 0) continue;
    if (s.stopRequested.load() || s.abandoned.load()) return false;
    std::string del = formBody(s, "&action=deleterequest&rid=" + std::to_string(id) +
                                      "&rnd=" + std::to_string(s.rnd()));
    s.http.post(s.endpoint, del, kSmallReplyCap);
    wipe(del);
    s.http.clearResponse();
  }
  return true;
}

// Fetches the guest's picture into "Profiles/WebTemp" under the singer's name, replacing an
// earlier one. Each failure just returns, since the request is usable without a picture.
void RequestLink::fetchPicture(Session& s, std::string_view line) {
  std::optional<GuestPicture> pic = guestPictureOf(line);
  if (!pic) return;
  // Only the service's own hosts: a request line must not make this machine fetch from
  // anywhere else (the local network above all).
  std::optional<HttpsAddress> a = parseHttpsAddress(pic->url);
  if (!a || s.serviceHost.empty() || !hostWithinDomain(a->host, s.serviceHost)) return;
  if (s.dataFolder.empty()) return;
  std::string folder = plat::joinPath(s.dataFolder, "Profiles/WebTemp");
  std::string target = plat::joinPath(folder, plat::utf16ToUtf8(pic->fileName));
  if (target.compare(0, s.dataFolder.size(), s.dataFolder) != 0) return;
  int64_t n = s.http.get(a->url, kPictureCap);
  long code = s.http.status();
  // A body alone proves nothing: an error page has one too, so the status must be 2xx before the
  // file is written.
  if (n > 0 && code >= 200 && code < 300 && plat::makeDirectories(folder)) {
    plat::writeFileAtomic(target, s.http.response(), 0600);
  }
  s.http.clearResponse();
}

// The last step of each run, on the link thread. Shared state is settled and the secrets wiped
// before done is set, because stop() goes on as soon as it sees done.
void RequestLink::finish(Session& s) {
  // Succeeds only for the current session after a stop with a nonzero flag. Moving to
  // kSendingReset first is what lets this post past the abort check.
  if (transition(s, kStopWithReset, kSendingReset)) {
    std::string reset = formBody(s, "&action=resetkupdate&rnd=" + std::to_string(s.rnd()));
    s.http.post(s.endpoint, reset, kSmallReplyCap, s.timing.resetTimeout);
    wipe(reset);
    std::this_thread::sleep_for(s.timing.resetPause);
  }
  s.http.clearResponse();
  {
    std::lock_guard<std::mutex> lk(m_);
    // A session given up by stop() may end while a newer one runs, and it must not clear that
    // one's queue or state.
    if (current_.get() == &s) {
      pendingActions_.clear();
      actionPending_ = false;
      state_.store(kStopped);
    }
    s.wipeSecrets();  // under the lock: login() may be copying them
  }
  {
    std::lock_guard<std::mutex> lk(s.doneM);
    s.done = true;
  }
  s.doneCv.notify_all();
}

// Asks the run to end and waits a bounded time. Returns 0 when it ended or was not active, and -1
// when there was no session or the wait ran out. A nonzero flag has finish() send a reset first
// and uses the longer-named stopWaitWithReset bound.
int32_t RequestLink::stop(int32_t flag) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lk(m_);
    s = current_;
  }
  if (!s) {
    state_.store(kStopped);
    return -1;
  }
  // Nothing is running, but the session and its thread may still be held; start() or
  // resetForTesting() joins them.
  if (state_.load() <= 0) return 0;
  // Stored before wake(), so that a transfer woken by it finds the new state in its abort check.
  state_.store(flag ? kStopWithReset : kStopPlain);
  s->stopRequested.store(true);
  s->http.wake();
  wake_.notify_all();
  std::chrono::milliseconds bound = flag ? s->timing.stopWaitWithReset : s->timing.stopWaitPlain;
  bool ended;
  {
    std::unique_lock<std::mutex> lk(s->doneM);
    // The predicate covers a run that set done before this wait began; its notification alone
    // would have been missed.
    ended = s->doneCv.wait_for(lk, bound, [&] { return s->done; });
  }
  std::unique_lock<std::mutex> lk(m_);
  if (ended) {
    std::thread t = std::move(thread_);
    if (current_ == s) current_.reset();
    pendingActions_.clear();
    actionPending_ = false;
    // Released before the join so that other callers can go on while the thread returns.
    lk.unlock();
    if (t.joinable()) t.join();
    state_.store(kStopped);
    postMessage(ZM_WEB_STATUS, 0, 0);
    return 0;
  }
  // The thread is left to end by itself; it can no longer reach the program or the service.
  s->abandoned.store(true);
  s->http.wake();
  pendingActions_.clear();
  actionPending_ = false;
  // The session is kept beside its thread so that reapFinished() can read done and join it at a
  // later start().
  lingering_.emplace_back(s, std::move(thread_));
  if (current_ == s) current_.reset();
  state_.store(kEnded);
  return -1;
}

// Queues an action for the link thread. Returns 0 when it is queued or the text is empty, and -1
// when the link is not running or the text is too long. The result of the transfer itself is not
// reported back.
int32_t RequestLink::sendAction(const char* text) {
  std::lock_guard<std::mutex> lk(m_);
  if (!current_) {
    state_.store(kStopped);
    return -1;
  }
  if (state_.load() != kRunning) return -1;
  if (!text || !*text) return 0;
  // Looks one byte past the limit, which tells a text of exactly kMaxActionBytes from a longer one
  // without reading all of it.
  size_t n = strnlen(text, kMaxActionBytes + 1);
  if (n > kMaxActionBytes) return -1;
  // In order, one per request: a reply to a guest is never replaced by the queue's copy; only a
  // copy right behind another replaces it, since the newest copy is the one that counts.
  std::string action(text, n);
  constexpr std::string_view kSingerList = "singerlist";
  // With list A and a reply waiting, list B is added behind the reply; a list C that follows then
  // replaces B, leaving A, reply, C.
  if (action.starts_with(kSingerList) && !pendingActions_.empty() && pendingActions_.back().starts_with(kSingerList))
    pendingActions_.back() = std::move(action);
  else
    pendingActions_.push_back(std::move(action));
  actionPending_ = true;
  wake_.notify_all();
  return 0;
}

int32_t RequestLink::updateNowPlaying(const char16_t* text) {
  std::lock_guard<std::mutex> lk(m_);
  if (!current_) {
    state_.store(kStopped);
    return -1;
  }
  if (state_.load() != kRunning) return -1;
  // A UTF-16 unit becomes at least one byte of UTF-8, so one unit more than the byte limit is
  // enough text; the cut below brings it to size.
  std::string utf8 = text ? plat::utf16ToUtf8(plat::u16view(text, kMaxNowPlayingBytes + 1))
                          : std::string();
  nowPlaying_ = std::string(cutUtf8(utf8, kMaxNowPlayingBytes));
  // Ends the wait in run(), so the new text goes out without waiting for the regular poll.
  counter_.store(kPollNow);
  wake_.notify_all();
  return 0;
}

int32_t RequestLink::sendReplyText(std::u16string_view text, std::string_view submitter) {
  std::u16string t(text.substr(0, kMaxReplyChars));
  // Replaced one for one, so the length stays within the cut above. This must come before
  // encoding, which would hide the brackets.
  for (char16_t& c : t)
    if (c == u'<' || c == u'>') c = u' ';
  // The submitter id comes from the service: encoded, so it can only ever be one field's value.
  std::string action = "reply&uid=" + urlEncodeUtf8(submitter) + "&msg=" +
                       plat::utf16ToUtf8(urlEncode(t));
  return sendAction(action.c_str());
}

int32_t RequestLink::sendReply(ZelWindow richEdit, const char* submitter) {
  RichEditTextReader read = richEditText_.load();
  if (!read) return -1;
  // The extra zeroed unit keeps the text terminated even when the reader fills all kMaxReplyChars.
  std::u16string buf(kMaxReplyChars + 1, u'\0');
  if (read(richEdit, buf.data(), static_cast<int32_t>(kMaxReplyChars)) != 0) return -1;
  buf.resize(plat::u16nlen(buf.data(), kMaxReplyChars));
  return sendReplyText(buf, submitter ? std::string_view(submitter) : std::string_view());
}

// Gives a copy of the credentials while the link runs. The lock matters because finish() wipes the
// originals under it; the copy is wiped when the Login is destroyed.
std::optional<RequestLink::Login> RequestLink::login() const {
  std::lock_guard<std::mutex> lk(m_);
  if (!current_ || state_.load() != kRunning) return std::nullopt;
  Login l;
  l.user = current_->user;
  l.password = current_->password;
  l.serviceHost = current_->serviceHost;
  if (l.user.empty() || l.password.empty()) return std::nullopt;
  return l;
}

// Ends the current and the lingering threads and restores the defaults; the destructor relies on
// it too. Unlike stop(), it waits without a time limit.
void RequestLink::resetForTesting() {
  std::vector<std::pair<std::shared_ptr<Session>, std::thread>> threads;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (current_) threads.emplace_back(current_, std::move(thread_));
    for (auto& l : lingering_) threads.push_back(std::move(l));
    lingering_.clear();
    current_.reset();
    state_.store(kStopPlain);
    wake_.notify_all();
  }
  for (auto& [s, t] : threads) {
    // Set for all threads before the first join, so that they end side by side and not one after
    // another. m_ is free by now, as finish() needs it.
    s->stopRequested.store(true);
    s->abandoned.store(true);
    s->http.wake();
  }
  wake_.notify_all();
  for (auto& [s, t] : threads)
    if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lk(m_);
  // Done after the joins, when no link thread is left to change these values again.
  state_.store(kStopped);
  counter_.store(kPollNow);
  pendingActions_.clear();
  actionPending_ = false;
  nowPlaying_.clear();
  timing_ = Timing{};
}

}  // namespace zel
