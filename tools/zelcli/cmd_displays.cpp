// displays: a song played on a line through the mixer, and what the line's display threads, the
// master meter and the title box showed once it had played a while, written as PNG pictures.
// display-assets: the LED atlas and the dot font the program ships, made again.
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/programoptions.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/surface.h"
#include "platform/window/window.h"
#include "tools/zelcli/devicechoice.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

constexpr const char* kUsage =
    "displays SONG --line N --at SECONDS --out FOLDER [--device null|wav:OUT.wav]";
constexpr int kReadyWaitMs = 15000;
constexpr int kFrameWaitMs = 2000;
// A display hands over a picture only when it changed: one that has handed nothing new for this
// long (several of its slowest frames) still shows the line as it is.
constexpr int kUnchangedMs = 400;
constexpr int kBlockFrames = 1024;
constexpr double kLineRate = 44100.0;

template <class T>
T field(const T& f) {
  return std::atomic_ref<T>(const_cast<T&>(f)).load();
}

std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// Text needs the application object; no display is needed for it.
void ensureGuiApplication() {
  if (qApp) return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "zelcli";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // kept to the end of the process
}

// A drawing target with nobody showing it: the frames presented to it are taken here.
struct Target {
  std::string file;
  plat::WindowHandle handle = 0;
  QImage shown;
  bool fresh = false;
  explicit Target(std::string f) : file(std::move(f)) {
    handle = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(handle, [] {});
  }
  ~Target() {
    plat::detachSurfaceTarget(handle);
    plat::unregisterWindow(handle);
  }
  // Takes the newest frame; true when one came since the last take.
  bool take() {
    if (plat::takeLatestFrame(handle, shown)) fresh = true;
    return fresh;
  }
};

bool writePng(const QImage& frame, const std::string& path) {
  ZelImage* image = zelCreateImage(frame.width(), frame.height());
  if (!image) return false;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      image->setRgb(x, y, reinterpret_cast<const uint32_t*>(frame.constScanLine(y))[x] & 0xFFFFFF);
  const bool ok = zelSaveImagePng(image, plat::utf8ToUtf16(path).c_str()) == 0;
  zelFreeImage(image);
  return ok;
}

std::u16string tagText(const char* field80) { return plat::utf8ToUtf16(std::string(field80, strnlen(field80, 80))); }

int cmdDisplays(Context& ctx, const Args& in) {
  Args args = in;
  std::string lineText, atText, out, device = "null";
  const bool haveLine = takeOption(args, "--line", &lineText);
  const bool haveAt = takeOption(args, "--at", &atText);
  const bool haveOut = takeOption(args, "--out", &out);
  takeOption(args, "--device", &device);
  if (args.size() != 1 || !haveLine || !haveAt || !haveOut) return fail(std::string("usage: ") + kUsage);
  int32_t lineNumber = -1;
  {
    auto [p, ec] = std::from_chars(lineText.data(), lineText.data() + lineText.size(), lineNumber);
    if (ec != std::errc() || p != lineText.data() + lineText.size() || lineNumber < 0 || lineNumber > 24)
      return fail("--line takes a line number 0..24");
  }
  double at = 0;
  {
    auto [p, ec] = std::from_chars(atText.data(), atText.data() + atText.size(), at);
    if (ec != std::errc() || p != atText.data() + atText.size() || !(at >= 0) || at > 86400)
      return fail("--at takes seconds: a number of 0 or more");
  }
  std::string mixerDevice;
  if (device == "null") mixerDevice = "null";
  else if (device.rfind("wav:", 0) == 0 && device.size() > 4) mixerDevice = "wavlive:" + absolutePath(device.substr(4));
  else return fail("--device takes null or wav:OUT.wav");
  if (!plat::isDirectory(out) && !plat::makeDirectories(out, 0755)) return fail("cannot make the folder " + out);
  const std::string& song = args[0];
  if (!plat::isRegularFile(song)) return fail("no such song: " + song);

  ensureGuiApplication();
  if (!ctx.startEngine()) return 1;
  // Only the pictures go to standard output; engine errors go to standard error.
  auto queue = std::make_shared<plat::ManualUiQueue>();
  plat::setUiQueue(queue);
  const ZelWindow window = plat::registerWindow([](const plat::WindowEvent& ev) -> intptr_t {
    if (ev.msg == ZM_ERROR_TEXT && ev.payload.size() >= sizeof(ErrorNotice))
      std::fprintf(stderr, "zelcli: %s\n", reinterpret_cast<const ErrorNotice*>(ev.payload.data())->text);
    return 0;
  });
  auto pump = [&] { queue->pump(); };
  zel::app::ProgramOptions options{};
  if (zel::app::loadProgramOptions(options, window) != 0) {
    zel::app::resetToDefaults(options, 12);
    if (zel::app::saveProgramOptions(options) != 0) return fail("cannot store the options");
    std::fprintf(stderr, "displays: no stored options: the defaults were stored\n");
  }
  DeviceChoice devices(mixerDevice);
  zelSetMainVol(1.0f, 1.0f, 1.0f);

  Target panel("panel.png"), badge("badge.png"), meter("meter.png"), master("master.png"), title("title.png");
  zelMainInit(master.handle);
  auto rec = std::make_unique<LineRecord>();
  rec->lineNumber = lineNumber;
  rec->lineWindow = window;
  rec->lcdContexts[0] = panel.handle;
  rec->lcdContexts[1] = badge.handle;
  rec->lcdContexts[2] = meter.handle;
  if (zelInitLine(rec.get(), 0, nullptr, nullptr) != 0) return fail("cannot bind line " + lineText);

  auto finish = [&] {
    zelKillAudio();
    zelClose(rec.get());
    zelCleanUp(rec.get());
    zelStopDisplays();
    pump();
  };
  auto waitUntil = [&](auto done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pump();
    return done();
  };

  const std::u16string path = plat::utf8ToUtf16(absolutePath(song));
  if (zelOpen(rec.get(), path.c_str(), 0, 0) != 0) {
    finish();
    return fail("the song could not be opened: " + song);
  }
  if (!waitUntil([&] { return field(rec->openStatus) != 0; }, kReadyWaitMs) || field(rec->openStatus) != 1) {
    finish();
    return fail("the line did not get ready: " + song);
  }
  zelSetVolume(rec.get(), 1.0f, 1.0f);
  if (zelPlay(rec.get(), 0) != 0) {
    finish();
    return fail("the line did not start: " + song);
  }
  // The mixer starts with the song, so what it has taken from the line is what it has mixed.
  if (zelStartAudio() != 0 || zelCheckAudio() != 1) {
    finish();
    return fail("the mixer did not start");
  }
  auto played = [&] {
    ZelMixerStats st{};
    zelGetMixerStats(&st);
    return static_cast<double>(st.blocksMixed) * kBlockFrames / kLineRate;
  };
  const bool reached = waitUntil([&] { return played() >= at || field(rec->stopRequest) != 0; },
                                 static_cast<int>(at * 1000) + kReadyWaitMs);
  if (!reached || played() < at) {
    finish();
    return fail("the song did not play " + atText + " seconds");
  }
  // The pictures show the line as it is now: each is the newest handed over after this moment,
  // or, for a picture that did not change since, the one handed over before.
  Target* targets[] = {&panel, &badge, &meter, &master, &title};
  for (Target* t : targets) {
    plat::takeLatestFrame(t->handle, t->shown);
    t->fresh = false;
  }
  const auto since = std::chrono::steady_clock::now();
  const std::u16string name = plat::utf8ToUtf16(plat::fileName(song));
  zelUpdateLineText(title.handle, tagText(rec->tags.title).c_str(), tagText(rec->tags.artist).c_str(),
                    tagText(rec->tags.album).c_str(), name.c_str(), 1, 0, 0, 0);
  auto current = [&](const Target& t) {
    return t.fresh || (!t.shown.isNull() && std::chrono::steady_clock::now() - since >=
                                                std::chrono::milliseconds(kUnchangedMs));
  };
  const bool all = waitUntil(
      [&] {
        bool got = true;
        for (Target* t : targets) got = (t->take(), current(*t)) && got;
        return got;
      },
      kFrameWaitMs);
  finish();
  if (!all) {
    for (Target* t : targets)
      if (!current(*t)) return fail("nothing was drawn for " + t->file);
  }
  for (Target* t : targets) {
    const std::string file = plat::joinPath(out, t->file);
    if (!writePng(t->shown, file)) return fail("cannot write " + file);
    std::printf("%s %dx%d\n", t->file.c_str(), t->shown.width(), t->shown.height());
  }
  std::fflush(stdout);
  return 0;
}

int cmdDisplayAssets(Context&, const Args& args) {
  if (args.size() != 1) return fail("usage: display-assets FOLDER");
  if (!plat::isDirectory(args[0]) && !plat::makeDirectories(args[0], 0755)) return fail("cannot make " + args[0]);
  char why[256];
  if (zelMakeDisplayAssets(plat::utf8ToUtf16(args[0]).c_str(), why, sizeof why) != 0) return fail(why);
  std::printf("digits.bmp\nfontmap.dat\n");
  return 0;
}

Register r1("displays", kUsage, cmdDisplays);
Register r2("display-assets", "display-assets FOLDER  (the LED atlas and dot font the program ships)",
            cmdDisplayAssets);

}  // namespace

}  // namespace zelcli

// The title box's text makes fontconfig keep its configuration to the end of the process; a
// sanitizer build is not to count that as a leak of the tool's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
