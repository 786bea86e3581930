// The request service link: logs in, prints each request line and status as it arrives, and
// takes commands on standard input until it ends.
//
// The password comes from the keyring, else from a prompt (echo off) on a terminal, else from
// the first line of standard input; never from the command line.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/requestlogin.h"
#include "platform/core/text.h"
#include "platform/shell/keyring.h"
#include "platform/window/window.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Runs the link on a message queue that is pumped by hand, as there is no window event loop here.
// Messages reach onMessage, which prints them and sets flags in g_run; the loops of cmdLink watch
// those flags and otherwise hand input lines to runCommand. The queue must be in place before the
// window is registered, and the log-in must have succeeded before commands are read. At the end
// the link is stopped and the queue pumped a little longer, so that the last messages are still
// printed.
constexpr const char* kCommands =
    "commands: reply UID TEXT | np TEXT | singers LIST | action TEXT | check | upload | stop";

// The flags only ever go from false to true, so one LinkRun serves a single run of the link.
struct LinkRun {
  std::shared_ptr<plat::ManualUiQueue> queue;
  bool polled = false;   // a good poll came
  bool ended = false;    // the link ended by itself (refused or failed log-in)
  bool stopped = false;  // (0, 0): the link was stopped
};
LinkRun g_run;
IndexStatus g_index{};

// The first call only measures. The buffer gets one unit more for the terminator, which is cut off
// again: a length of 5 needs 6 units and ends as 5. An empty or failed encoding gives an empty
// text.
std::string encode(std::string_view utf8) {
  std::u16string in = plat::utf8ToUtf16(utf8);
  int32_t n = zelURLEncode(in.c_str(), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n) + 1, u'\0');
  zelURLEncode(in.c_str(), out.data(), n + 1);
  out.resize(static_cast<size_t>(n));
  return plat::utf16ToUtf8(out);
}

// Texts of a failed log-in or a refusal end the link; the "Invalid Response" and time-out
// errors of later polls (2, 4, 6, 8) do not.
bool endsTheLink(std::string_view status) {
  if (status.size() < 5 || !plat::iequalsAscii(status.substr(0, 5), "ERROR")) return false;
  // The colon is part of the match, so "ERROR 2: ..." lets the link go on while "ERROR 22: ..."
  // ends it.
  for (const char* later : {"ERROR 2:", "ERROR 4:", "ERROR 6:", "ERROR 8:"})
    if (status.rfind(later, 0) == 0) return false;
  return true;
}

intptr_t onMessage(const plat::WindowEvent& ev) {
  std::string_view p = ev.payloadBytes();
  if (ev.msg == ZM_WEB_REQUEST) {
    std::printf("request: %.*s\n", static_cast<int>(p.size()), p.data());
  } else if (ev.msg == ZM_WEB_STATUS) {
    // A status with text is a line to show. One without text is a signal: wParam 1 means a good
    // poll, and any other value means that the link has stopped.
    if (!p.empty()) {
      std::printf("status: %.*s\n", static_cast<int>(p.size()), p.data());
      if (endsTheLink(p)) g_run.ended = true;
    } else if (ev.wParam == 1) {
      std::printf("status: polled\n");
      g_run.polled = true;
    } else {
      std::printf("status: stopped\n");
      g_run.stopped = true;
    }
  } else if (ev.msg == ZM_ERROR_TEXT && p.size() >= sizeof(ErrorNotice)) {
    // The cast relies on the size check in the condition, which makes sure that the payload covers
    // a whole ErrorNotice.
    std::printf("error: %s\n", reinterpret_cast<const ErrorNotice*>(p.data())->text);
  } else {
    const char* name = zelMessageName(ev.msg);
    std::printf("%s %lld %lld\n", name ? name : "ZM_?", static_cast<long long>(ev.wParam),
                static_cast<long long>(ev.lParam));
  }
  // Output to a pipe is buffered in blocks, so without the flush a program reading it would get
  // the lines late.
  std::fflush(stdout);
  return 0;
}

void onUpload(int32_t code, int32_t value) {
  std::printf("upload: %d %d\n", code, value);
  std::fflush(stdout);
}

// Lines of standard input, read straight from the descriptor so that waiting for one never
// hides lines already read.
class LineReader {
 public:
  // The next line within `waitMs`: nullopt at the end of input, "" when none came in time.
  std::optional<std::string> next(int waitMs) {
    // Buffered lines are handed out before the descriptor is polled, so three lines arriving in
    // one read come back from three calls without waiting. The wait applies to each poll, so a
    // line that arrives in pieces can take longer than waitMs.
    for (;;) {
      size_t lf = buf_.find('\n');
      if (lf != std::string::npos) return take(lf, lf + 1);
      if (eof_) {
        // A last line without a line feed is still delivered; the end of input is reported by the
        // call after it.
        if (buf_.empty()) return std::nullopt;
        return take(buf_.size(), buf_.size());
      }
      pollfd fd{0, POLLIN, 0};
      if (::poll(&fd, 1, waitMs) <= 0) return std::string();
      char chunk[4096];
      ssize_t n = ::read(0, chunk, sizeof chunk);
      // A read error counts as the end of input, just like a read of zero bytes.
      if (n <= 0) eof_ = true;
      else buf_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  // `end` is the length of the line and `skip` also covers its line feed. With "np A\r\nstop\n"
  // buffered, take(5, 6) returns "np A" and leaves "stop\n". A blank line comes back as one space,
  // because an empty string already means that no line came in time.
  std::string take(size_t end, size_t skip) {
    std::string line = buf_.substr(0, end);
    buf_.erase(0, skip);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.empty() ? std::string(" ") : line;
  }
  std::string buf_;
  bool eof_ = false;
};
// The password and the commands share this reader. When both are piped in together, one read may
// fetch them all, and a second reader would miss the commands already buffered here.
LineReader g_input;

std::optional<std::string> askPassword(const std::string& user) {
  if (auto kept = plat::lookupServicePassword(user)) return kept;
  bool terminal = ::isatty(0);
  termios old{};
  if (terminal) {
    // The prompt goes to standard error, which keeps it out of the output that other programs may
    // read.
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    ::tcgetattr(0, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(0, TCSAFLUSH, &quiet);
  }
  std::optional<std::string> pw;
  // An empty string is only a wait that ran out, so this goes on until a line or the end of input
  // comes.
  while ((pw = g_input.next(1000)) && pw->empty()) {
  }
  if (terminal) {
    ::tcsetattr(0, TCSAFLUSH, &old);
    std::fprintf(stderr, "\n");
  }
  // The space that stands for a blank line becomes an empty password, which cmdLink refuses.
  if (pw && *pw == " ") pw->clear();
  return pw;
}

void pumpFor(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    g_run.queue->pump();
    ::usleep(10000);
  }
}

int runCommand(Context& ctx, const std::string& line) {
  // Only the first space splits, so "reply 12 Hello there" gives the command "reply" and the rest
  // "12 Hello there". The reply branch splits again into "12" and "Hello there".
  size_t sp = line.find(' ');
  std::string cmd = line.substr(0, sp);
  std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
  if (cmd == "reply") {
    size_t s2 = rest.find(' ');
    std::string uid = rest.substr(0, s2);
    std::string text = s2 == std::string::npos ? std::string() : rest.substr(s2 + 1);
    for (char& c : text)
      if (c == '<' || c == '>') c = ' ';
    // Only the values are encoded. The & and = between the fields must stay as they are, and an &
    // typed in the text must not start a new field.
    std::string action = "reply&uid=" + encode(uid) + "&msg=" + encode(text);
    std::printf("reply: %d\n", zelSendAction(action.c_str()));
  } else if (cmd == "np") {
    std::u16string np = plat::utf8ToUtf16(encode(rest));
    std::printf("np: %d\n", zelUpdateNowPlaying(np.c_str()));
  } else if (cmd == "singers") {
    std::string action = "singerlist&singers=" + encode(rest);
    std::printf("singers: %d\n", zelSendAction(action.c_str()));
  } else if (cmd == "action") {
    // The text is sent as typed, so any encoding it needs is up to whoever types it.
    std::printf("action: %d\n", zelSendAction(rest.c_str()));
  } else if (cmd == "check") {
    // The buffer works both ways: it carries the word in and the text to print out.
    char16_t buf[300] = u"checkfirst";
    int32_t r = zelCreateServerDB(&onUpload, buf);
    std::printf("check: %d %s\n", r, plat::utf16ToUtf8(plat::u16view(buf, 300)).c_str());
  } else if (cmd == "upload") {
    // The song index is opened once per run. If that fails, the flag stays false and the next
    // upload tries again.
    static bool opened = false;
    if (!opened) {
      opened = sqlInitialize() == 0;
      zelLoadDB(&g_index);
    }
    char16_t buf[300] = {};
    int32_t r = zelCreateServerDB(&onUpload, buf);
    // Messages queued during the upload are printed before its closing line.
    g_run.queue->pump();
    std::printf("upload: done %d %s\n", r, plat::utf16ToUtf8(plat::u16view(buf, 300)).c_str());
  } else {
    std::printf("link: unknown command %s (%s)\n", cmd.c_str(), kCommands);
  }
  (void)ctx;
  std::fflush(stdout);
  return 0;
}

int cmdLink(Context& ctx, const Args& argsIn) {
  Args args = argsIn;
  std::string service, user, ca, one;
  std::string resolve;
  takeOption(args, "--service", &service);
  takeOption(args, "--user", &user);
  takeOption(args, "--ca", &ca);
  while (takeOption(args, "--resolve", &one)) resolve += one + "\n";
  if (service.empty() || user.empty() || !args.empty())
    return fail("usage: link --service URL --user NAME [--ca FILE] [--resolve HOST:PORT:ADDRESS]");
  if (!ctx.startEngine()) return 1;

  g_run.queue = std::make_shared<plat::ManualUiQueue>();
  plat::setUiQueue(g_run.queue);
  ZelWindow w = plat::registerWindow(&onMessage);
  zelLoadOptions(nullptr, w);

  std::u16string name = plat::utf8ToUtf16(user);
  // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
  if (name.size() > zel::app::kMaxLoginChars) return fail("the user name has more than 39 characters");
  zelSetReg(u"Settings", zel::app::kWebAppUserKey, name.c_str(), static_cast<int32_t>(name.size()));
  std::optional<std::string> password = askPassword(user);
  if (!password || password->empty()) return fail("no password");

  zelInitCurl();
  if (!ca.empty() || !resolve.empty()) zelSetLinkTransport(ca.c_str(), resolve.c_str());
  std::string address = zel::app::requestAddress(service, name, *password);
  zel::app::wipeText(*password);
  int32_t started = zelStartServer(address.c_str());
  // The address was built from the password, so it is wiped as well once the start call has
  // returned.
  zel::app::wipeText(address);
  g_run.queue->pump();
  if (started != 0) return fail("the link did not start");

  // Commands wait for the log-in.
  while (!g_run.polled && !g_run.ended) {
    // The wait returns as soon as either flag is set. The loop around it has no overall time
    // limit.
    g_run.queue->pumpUntil([] { return g_run.polled || g_run.ended; }, std::chrono::seconds(1));
  }
  int status = 0;
  if (g_run.ended) {
    status = 1;
  } else {
    for (;;) {
      g_run.queue->pump();
      if (g_run.ended) {
        status = 1;
        break;
      }
      // The short wait also sets how long new messages can lie in the queue while no input comes.
      std::optional<std::string> line = g_input.next(50);
      if (!line || *line == "stop") break;
      if (line->empty()) continue;
      if (*line != " ") runCommand(ctx, *line);
    }
  }
  zelStopServer(1);
  // The stop is confirmed by a message, so the queue is pumped for up to two seconds to receive
  // it. A link that ended by itself is not waited for.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!g_run.stopped && !g_run.ended && std::chrono::steady_clock::now() < until) pumpFor(20);
  pumpFor(20);
  if (status != 0) std::fprintf(stderr, "zelcli: the link ended\n");
  return status;
}

Register r1("link",
            "link --service URL --user NAME [--ca FILE] [--resolve HOST:PORT:ADDRESS]...  "
            "(password from the keyring or typed; commands on standard input)",
            cmdLink);

}  // namespace

}  // namespace zelcli
