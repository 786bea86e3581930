/*
 * Runs one command of the tool: leading options fill a Context, the next argument picks the
 * command from a map, and its return value becomes the exit status. Register objects at file scope
 * fill that map before main() starts. Commands work through the Context, which starts the engine
 * once and can make one message window for the process. Engine messages wait in a shared queue and
 * are printed only when pumpEvents() runs.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/window/window.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

struct Command {
  // Only the pointer is kept, so the text must last as long as the map, as a string literal does.
  const char* usage;
  CommandFn fn;
};

// A local static is built on first use, so Register objects in other files can add to the map in
// whatever order the files are initialised.
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> c;
  return c;
}

std::shared_ptr<plat::ManualUiQueue> g_queue;

}  // namespace

Register::Register(const char* name, const char* usage, CommandFn fn) {
  // A name registered twice keeps the later entry.
  commands()[name] = Command{usage, fn};
}

int fail(const std::string& message) {
  std::fprintf(stderr, "zelcli: %s\n", message.c_str());
  return 1;
}

int failStore(const std::string& message) {
  char why[1024] = {};
  if (zelGetStoreError(why, sizeof why) > 0) return fail(message + ": " + why);
  return fail(message);
}

// Takes the first match only, so a repeatable option needs a loop. {"a.mp3", "--title", "X"}
// leaves {"a.mp3"} and gives "X". The bound i + 1 < size means a name in last place is not matched
// and stays in args. When nothing is found, value is left untouched.
bool takeOption(Args& args, const std::string& name, std::string* value) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      *value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return true;
    }
  }
  return false;
}

bool takeFlag(Args& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

bool Context::startEngine() {
  if (engineStarted) return true;
  if (!plat::ensurePrivateFolder(dataFolder)) {
    fail("cannot make the data folder " + dataFolder);
    return false;
  }
  std::u16string prog = plat::utf8ToUtf16(programFolder);
  std::u16string data = plat::utf8ToUtf16(dataFolder);
  if (zelInitLine(nullptr, 0, prog.c_str(), data.c_str()) != 1) {
    fail("the engine did not start");
    return false;
  }
  // Set only after success, so a failed start can be tried again.
  engineStarted = true;
  return true;
}

bool Context::startWriting() {
  if (!startEngine()) return false;
  if (zelLockDataFolder(waitMs) != 0) {
    failStore("cannot write to " + dataFolder);
    return false;
  }
  return true;
}

ZelWindow Context::eventWindow() {
  static ZelWindow w = 0;
  if (w) return w;
  // The queue is installed before the window is registered and named to the engine, so it is in
  // place before messages can be sent there. The static handle makes later calls, from any
  // Context, return the same window.
  g_queue = std::make_shared<plat::ManualUiQueue>();
  plat::setUiQueue(g_queue);
  w = plat::registerWindow([](const plat::WindowEvent& ev) -> intptr_t {
    const char* name = zelMessageName(ev.msg);
    std::printf("%s %lld %lld", name ? name : "ZM_?", static_cast<long long>(ev.wParam),
                static_cast<long long>(ev.lParam));
    if (!ev.payload.empty()) {
      std::string_view p = ev.payloadBytes();
      // These three messages carry wide text and are converted to UTF-8. An error notice is read
      // as a struct only if the payload is large enough to hold one. Other payloads are printed by
      // length, as they need not end in a zero.
      if (ev.msg == ZM_SINGER_RENAMED || ev.msg == ZM_FIXPATHS_PROGRESS || ev.msg == ZM_OLE_DROP)
        std::printf(" %s", plat::utf16ToUtf8(ev.payloadWide()).c_str());
      else if (ev.msg == ZM_ERROR_TEXT && p.size() >= sizeof(ErrorNotice))
        std::printf(" %s", reinterpret_cast<const ErrorNotice*>(p.data())->text);
      else
        std::printf(" %.*s", static_cast<int>(p.size()), p.data());
    }
    std::printf("\n");
    // Flushed per message, so a reader on a pipe sees each line as it happens.
    std::fflush(stdout);
    return 0;
  });
  zelLoadOptions(nullptr, w);
  return w;
}

int Context::pumpEvents(int waitMs) {
  if (!g_queue) return 0;
  if (waitMs <= 0) return g_queue->pump();
  int n = 0;
  // Each check pumps the queue and adds to n, so the wait ends with the first delivery; a timeout
  // returns 0.
  g_queue->pumpUntil([&] { return (n += g_queue->pump()) > 0; }, std::chrono::milliseconds(waitMs));
  return n;
}

}  // namespace zelcli

static int usage() {
  std::fprintf(stderr,
               "usage: zelcli [--data DIR] [--wait SECONDS] COMMAND ...\n"
               "  --data DIR      the data folder (else $ZEL_DATA_DIR, else the user's)\n"
               "  --wait SECONDS  how long a command that changes the data folder waits for\n"
               "                  another copy to let go of it (default 10)\n"
               "commands:\n");
  for (auto& [name, c] : zelcli::commands()) std::fprintf(stderr, "  %s\n", c.usage);
  return 2;
}

int main(int argc, char** argv) {
  zelcli::Context ctx;
  ctx.programFolder = plat::programFolder();
  std::optional<std::string> data;
  int i = 1;
  // Options are read only up to the first argument without "--". An unknown one, or --data without
  // a value, ends the loop, is then looked up as a command and, not being found, gives the usage
  // text and status 2.
  while (i < argc && std::strncmp(argv[i], "--", 2) == 0) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data = argv[i + 1];
      if (data->empty()) return zelcli::fail("--data needs a folder; an empty one is not the default");
      i += 2;
    } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
      char* end = nullptr;
      double seconds = std::strtod(argv[i + 1], &end);
      // An empty value, trailing text such as "5s" and numbers out of range are refused; written
      // as !(seconds >= 0), the test catches NaN too. "1.5" becomes 1500 ms, and the largest
      // value, 86,400,000 ms, still fits an int.
      if (!*argv[i + 1] || *end || !(seconds >= 0) || seconds > 86400)
        return zelcli::fail("--wait takes seconds, 0 to 86400");
      ctx.waitMs = static_cast<int>(seconds * 1000);
      i += 2;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      return usage();
    } else {
      break;
    }
  }
  ctx.dataFolder = plat::chooseDataFolder(data);
  if (i >= argc) return usage();
  auto it = zelcli::commands().find(argv[i]);
  if (it == zelcli::commands().end()) return usage();
  zelcli::Args args(argv + i + 1, argv + argc);
  return it->second.fn(ctx, args);
}
