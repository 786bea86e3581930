// Camera preview, MIDI controller and outside music app commands.
#include <unistd.h>

#include <QImage>
#include <QSize>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/midi/fakemidi.h"
#include "platform/window/window.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

using Clock = std::chrono::steady_clock;

bool number(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the number system: "0x1F" is 31, "31" is 31 and "010" is 8.
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end != 0 || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Takes a length of time above 0 and up to 3600 seconds; fractions such as "0.5" are fine.
bool seconds(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Written as !(v > 0) so that "nan" is refused too, since every comparison with it is false.
  if (*end != 0 || !(v > 0) || v > 3600) return false;
  *out = v;
  return true;
}

// The engine takes the options stored in the data folder (all 0 when none are stored).
void loadSavedOptions() {
  EngineOptions o{};
  zelLoadOptions(&o, 0);
}

// Pumps the tool's UI queue for `secs`, running `each` every few milliseconds.
template <class F>
void runFor(Context& ctx, double secs, F each) {
  // The time is cut to whole milliseconds, and the steady clock keeps the wait right when the
  // system time is changed.
  auto end = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(secs * 1000));
  while (Clock::now() < end) {
    ctx.pumpEvents();
    each();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Delivers what was queued during the last sleep.
  ctx.pumpEvents();
}

// --- camera ---

// The tool's stand-in for the program's child widget: a window handle that takes surfaces.
ZelDC g_child = 0;

// Called by way of ZelUiServices when a surface is wanted. It leaves the handle in g_child, which
// is how cmdCamera finds the frames.
ZelDC makeChild(ZelWindow, int32_t, int32_t, int32_t width, int32_t height, int32_t, const char*) {
  ZelDC h = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  plat::attachSurfaceTarget(h, [] {});
  plat::setSurfaceTargetGeometry(h, QSize(width, height), true);
  g_child = h;
  return h;
}

void destroyChild(ZelDC child) {
  plat::detachSurfaceTarget(child);
  plat::unregisterWindow(child);
  // Cleared only if it still names this child, so that removing an old child does not lose a newer
  // one.
  if (g_child == child) g_child = 0;
}

// Runs the camera for the given time, then saves the picture while the capture is still going,
// first as a temporary bitmap and then as the PNG asked for.
int cmdCamera(Context& ctx, const Args& in) {
  Args args = in;
  std::string out, secsText = "2", source;
  bool haveOut = takeOption(args, "--out", &out);
  takeOption(args, "--seconds", &secsText);
  bool standIn = takeOption(args, "--source", &source);
  long index = 0;
  double secs = 0;
  if (args.size() != 1 || !number(args[0], 0, 1000, &index) || !haveOut || !seconds(secsText, &secs))
    return fail("usage: camera INDEX --out FRAME.png [--seconds S] [--source lavfi:GRAPH|FILE]");
  if (!ctx.startEngine()) return 1;
  ctx.eventWindow();
  ZelUiServices ui{};
  ui.createSurfaceChild = makeChild;
  ui.destroySurfaceChild = destroyChild;
  // In place before zelStartCap, so that a child can be made as soon as the capture starts.
  zelSetUiServices(&ui);
  if (standIn) zelSetCapStandIn(source.c_str());

  ZelWindow parent = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  if (zelStartCap(parent, static_cast<int32_t>(index)) != 0)
    return fail("camera " + args[0] + ": not found");
  long frames = 0;
  QImage shown;
  runFor(ctx, secs, [&] {
    // g_child is 0 until a child has been made. The count goes up only when a new frame was taken,
    // so it can be lower than the number the camera sent.
    if (g_child && plat::takeLatestFrame(g_child, shown)) ++frames;
  });
  // The frame shown, as the photo dialog saves it from its box, then as PNG.
  std::string bmp = out + ".capture.tmp";
  std::u16string wbmp = plat::utf8ToUtf16(bmp), wout = plat::utf8ToUtf16(out);
  int rc = 0;
  if (frames == 0) {
    rc = fail("camera " + args[0] + ": no frame arrived");
  } else if (zelSavePic(parent, wbmp.c_str(), 320, 240, 0, 0) != 0) {
    rc = fail("cannot save the frame");
  } else {
    ZelImage* img = zelLoadImage(wbmp.c_str(), nullptr, 0);
    // A picture that did not load ends the test at once, so the save never gets a null image.
    if (!img || zelSaveImagePng(img, wout.c_str()) != 0) rc = fail("cannot write " + out);
    zelFreeImage(img);
  }
  ::unlink(bmp.c_str());
  // The capture stops while the services are still set, so destroyChild can be reached during the
  // stop.
  zelStopCap();
  zelSetUiServices(nullptr);
  if (rc == 0) std::printf("frames %ld\n", frames);
  return rc;
}

// --- MIDI ---

constexpr const char* kFakeInput = "Fake DJ Controller In";
constexpr const char* kFakeOutput = "Fake Mix Track Out";

// "B1,B2,B3" with each byte decimal or 0x-hex.
bool parseMessage(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  size_t start = 0;
  // The test is <= so that an empty text or a closing comma still yields one empty part, which
  // number refuses. "0x90,60,127" is cut at places 4 and 7 and gives 144, 60 and 127.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long v = 0;
    if (!number(part, 0, 255, &v)) return false;
    out->push_back(static_cast<uint8_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The length is checked at the end, so four good bytes are read and then refused.
  return !out->empty() && out->size() <= 3;
}

// Reads the options, chooses the backend and asks it for its port names before it looks at the
// subcommand, so a backend that cannot list its ports fails all of them.
int cmdMidi(Context& ctx, const Args& in) {
  Args args = in;
  std::string which = "alsa", secsText = "2";
  takeOption(args, "--backend", &which);
  takeOption(args, "--seconds", &secsText);
  std::vector<std::vector<uint8_t>> injects;
  for (std::string m; takeOption(args, "--inject", &m);) {
    std::vector<uint8_t> bytes;
    if (!parseMessage(m, &bytes)) return fail("--inject takes 1 to 3 bytes: B1,B2,B3");
    injects.push_back(std::move(bytes));
  }
  double secs = 0;
  const char* use = "usage: midi ports | listen [--seconds S] [--inject B1,B2,B3]... | "
                    "led NOTE on|off  [--backend alsa|fake]";
  if (args.empty() || (which != "alsa" && which != "fake") || !seconds(secsText, &secs)) return fail(use);
  if (!injects.empty() && which != "fake") return fail("--inject needs --backend fake");

  std::shared_ptr<plat::midi::FakeBackend> fake;
  if (which == "fake") {
    fake = std::make_shared<plat::midi::FakeBackend>(std::vector<std::string>{kFakeInput},
                                                     std::vector<std::string>{kFakeOutput});
    // Has to happen before backend() is asked below and before mvStartMidi opens the input.
    plat::midi::setBackend(fake);
  }
  std::shared_ptr<plat::midi::Backend> backend = plat::midi::backend();
  std::vector<std::string> ins, outs;
  std::string why;
  if (backend->inputNames(&ins, &why) < 0 || backend->outputNames(&outs, &why) < 0)
    return fail("midi: " + why);

  const std::string& cmd = args[0];
  // Listing needs only the names already read, so it ends before the engine is started.
  if (cmd == "ports" && args.size() == 1) {
    for (size_t i = 0; i < ins.size(); ++i) std::printf("in %zu %s\n", i, ins[i].c_str());
    for (size_t i = 0; i < outs.size(); ++i) std::printf("out %zu %s\n", i, outs[i].c_str());
    return 0;
  }
  if (!ctx.startEngine()) return 1;
  ctx.eventWindow();  // the UI queue
  loadSavedOptions();

  if (cmd == "listen" && args.size() == 1) {
    ZelWindow w = plat::registerWindow([](const plat::WindowEvent& ev) -> intptr_t {
      const char* name = zelMessageName(ev.msg);
      // A wParam of 127 prints as 0x00007F. The flush after it shows each message at once, even
      // when the output goes to a pipe.
      std::printf("%s 0x%06llX %lld\n", name ? name : "ZM_?",
                  static_cast<unsigned long long>(ev.wParam), static_cast<long long>(ev.lParam));
      std::fflush(stdout);
      return 0;
    });
    if (mvStartMidi(w) != 0) return fail("mvStartMidi: the MIDI input did not open");
    std::thread injector;
    // The messages come from a second thread while this one pumps the queue, and only after
    // mvStartMidi has opened the input.
    if (fake)
      injector = std::thread([&] {
        for (auto& m : injects) fake->inject(0, m);
      });
    runFor(ctx, secs, [] {});
    // The thread uses injects and fake by reference, so it must end before they go away, and
    // before the input is closed.
    if (injector.joinable()) injector.join();
    mvStopMidi();
    // Prints messages that were still queued when the input stopped.
    ctx.pumpEvents();
    return 0;
  }
  if (cmd == "led" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
    long note = 0;
    if (!number(args[1], -1, 127, &note)) return fail("NOTE is 0..127, or -1 for all lights");
    if (mvStartMidi(ctx.eventWindow()) != 0) return fail("mvStartMidi: the MIDI input did not open");
    int32_t r = zelDoLED(static_cast<int32_t>(note), args[2] == "on" ? 1 : 0);
    std::printf("result %d\n", r);
    // The fake keeps what was sent to its output, which shows the light messages without a device.
    // The bytes 144, 60 and 127 print as "90 3C 7F".
    if (fake) {
      for (auto& m : fake->sent(0)) {
        for (size_t i = 0; i < m.size(); ++i) std::printf(i ? " %02X" : "%02X", m[i]);
        std::printf("\n");
      }
    }
    mvStopMidi();
    return 0;
  }
  return fail(use);
}

// --- outside music app ---

int cmdExtApp(Context& ctx, const Args& args) {
  struct Verb {
    const char* name;
    int32_t action;
  } verbs[] = {{"query", 3}, {"find", 4}, {"pause", 0}, {"play", 1}, {"toggle", 2}};
  const Verb* verb = nullptr;
  for (const Verb& v : verbs)
    if (args.size() == 1 && args[0] == v.name) verb = &v;
  if (!verb) return fail("usage: extapp query|find|pause|play|toggle");
  if (!ctx.startEngine()) return 1;
  ctx.eventWindow();
  struct Got {
    std::string line, title;
  };
  // Static because the callback captures nothing, and because the window stays registered after
  // the command returns.
  static std::vector<Got> got;
  ZelWindow w = plat::registerWindow([](const plat::WindowEvent& ev) -> intptr_t {
    const char* name = zelMessageName(ev.msg);
    std::string title = plat::utf16ToUtf8(ev.payloadWide());
    got.push_back({std::string(name ? name : "ZM_?") + " " + std::to_string(ev.lParam) + " " + title,
                   title});
    return 0;
  });
  zelLoadOptions(nullptr, w);  // the messages come to this window
  loadSavedOptions();
  int32_t state = zelFindExtProg(verb->action, nullptr);
  // The messages reach got only through this pump, so it must come before the printing.
  ctx.pumpEvents();
  // The title is that of the last message, or empty when none came.
  std::printf("state %d title %s\n", state, got.empty() ? "" : got.back().title.c_str());
  for (const Got& g : got) std::printf("%s\n", g.line.c_str());
  return 0;
}

Register r1("camera", "camera INDEX --out FRAME.png [--seconds S] [--source lavfi:GRAPH|FILE]",
            cmdCamera);
Register r2("midi",
            "midi ports | listen [--seconds S] [--inject B1,B2,B3]... | led NOTE on|off "
            "[--backend alsa|fake]",
            cmdMidi);
Register r3("extapp", "extapp query|find|pause|play|toggle", cmdExtApp);

}  // namespace

}  // namespace zelcli
