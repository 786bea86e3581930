// kscreen: a song on line 0 held at a moment, and the karaoke window's frame the screen thread's
// code composes for it (and the preview window's picture); kscreen-assets: the screen's pictures.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/programoptions.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/imagedecode.h"
#include "app/widgets/karaokeoutputwindow.h"
#include "app/widgets/qtuiqueue.h"
#include "platform/window/window.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

constexpr const char* kUsage =
    "kscreen SONG --at SECONDS --out SCREEN.png [--size WxH] [--layout NAME] [--singer NAME] "
    "[--cue] [--preview PREVIEW.png] [--show SECONDS [--screen N]]\n"
    "      SONG (an MP3+G pair or zip, an .mp3, a video) on line 0, held at SECONDS as playing,\n"
    "      and the karaoke window's frame at W x H (default 1920 x 1080) with the layout NAME\n"
    "      (default the current one, which stays current) and the singer NAME; --cue previews\n"
    "      the line instead; --preview also writes the preview window's 390 x 224 picture;\n"
    "      --show also shows the frames full screen on screen N (default 0) for that long";
constexpr int kReadyWaitMs = 15000;
// A wait ends as soon as the frame is there; a loaded machine (or a sanitizer build) decodes slowly.
constexpr int kVideoWaitMs = 60000;
constexpr int kVideoSettleFrames = 20;
constexpr int kFrameStepMs = 20;
constexpr int kSettleFrames = 160;  // 3.2 s of screen time: every fade has ended
constexpr int kPreviewWidth = 390, kPreviewHeight = 224;
constexpr int32_t kFileVideo = 5;
constexpr int32_t kPlayerPlaying = 3;
constexpr double kLineRate = 44100.0;
constexpr int kMaxSide = 7680;

template <class T>
T field(const T& f) {
  return std::atomic_ref<T>(const_cast<T&>(f)).load();
}

bool parseNumber(const std::string& s, double* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end && !s.empty() && std::isfinite(*out) && *out >= 0;
}

bool parseSize(const std::string& s, int* w, int* h) {
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  const char* a = s.data();
  auto r1 = std::from_chars(a, a + x, *w);
  auto r2 = std::from_chars(a + x + 1, a + s.size(), *h);
  return r1.ec == std::errc() && r1.ptr == a + x && r2.ec == std::errc() && r2.ptr == a + s.size() &&
         *w >= 16 && *h >= 9 && *w <= kMaxSide && *h <= kMaxSide;
}

std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// A window of the program's that shows surfaces, without a widget: what the engine presents to
// it is kept for the tool to take.
struct Target {
  ZelWindow handle = 0;
  QImage shown;
  explicit Target(QSize size) {
    handle = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(handle, [] {});
    plat::setSurfaceTargetGeometry(handle, size, true);
  }
  ~Target() {
    plat::detachSurfaceTarget(handle);
    plat::unregisterWindow(handle);
  }
  bool take() { return plat::takeLatestFrame(handle, shown); }
};

bool writePng(const std::string& path, const QImage& image, std::string* why) {
  std::vector<uint8_t> png;
  if (!plat::encodePng(image, png)) {
    *why = "cannot encode the picture";
    return false;
  }
  if (!plat::writeFileAtomic(path, std::span<const uint8_t>(png), 0644)) {
    *why = "cannot write " + path;
    return false;
  }
  return true;
}

// The picture as the window shows it: the frame at the top left, black where it does not reach.
QImage asShown(const QImage& frame, QSize window) {
  QImage out(window, QImage::Format_RGB32);
  out.fill(Qt::black);
  for (int y = 0; y < std::min(window.height(), frame.height()); ++y)
    for (int x = 0; x < std::min(window.width(), frame.width()); ++x)
      out.setPixel(x, y, frame.pixel(x, y) | 0xFF000000u);
  return out;
}

int cmdKScreen(Context& ctx, const Args& in) {
  Args args = in;
  std::string at, out, size, layoutName, singer, previewOut, show, screenText;
  const bool haveAt = takeOption(args, "--at", &at);
  const bool haveOut = takeOption(args, "--out", &out);
  takeOption(args, "--size", &size);
  const bool haveLayout = takeOption(args, "--layout", &layoutName);
  const bool haveSinger = takeOption(args, "--singer", &singer);
  const bool cue = takeFlag(args, "--cue");
  const bool havePreview = takeOption(args, "--preview", &previewOut);
  const bool haveShow = takeOption(args, "--show", &show);
  const bool haveScreen = takeOption(args, "--screen", &screenText);
  if (args.size() != 1 || !haveAt || !haveOut) return fail(std::string("usage: ") + kUsage);
  double seconds = 0, showSeconds = 0, screenNumber = 0;
  if (!parseNumber(at, &seconds) || seconds > 86400) return fail("--at wants seconds, not " + at);
  int width = 1920, height = 1080;
  if (!size.empty() && !parseSize(size, &width, &height))
    return fail("--size wants WIDTHxHEIGHT (16x9 to 7680x7680), not " + size);
  if (haveShow && (!parseNumber(show, &showSeconds) || showSeconds > 3600))
    return fail("--show wants seconds (at most 3600), not " + show);
  if (haveScreen && (!haveShow || !parseNumber(screenText, &screenNumber) || screenNumber != std::floor(screenNumber)))
    return fail("--screen wants a screen number and goes with --show");
  if (haveLayout && (layoutName.empty() || zelValidateLayoutName(layoutName.c_str()) != 0))
    return fail("not a layout name: " + layoutName);
  const std::string song = absolutePath(args[0]);
  if (!plat::fileExists(song)) return fail("no such file: " + args[0]);

  // Text needs the application object; without a screen to show on, Qt's offscreen platform.
  static int argc = 1;
  static char name[] = "zelcli";
  static char* argv[] = {name, nullptr};
  if (haveShow && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
      !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
    return fail("--show needs a display (DISPLAY is not set)");
  if (!haveShow && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (haveShow) new QApplication(argc, argv);  // kept to the end of the process
  else new QGuiApplication(argc, argv);
  QScreen* target = nullptr;
  if (haveShow) {
    const auto screens = QGuiApplication::screens();
    if (screenNumber >= screens.size())
      return fail("there is no screen " + screenText + " (" + std::to_string(screens.size()) + " screens)");
    target = screens[static_cast<int>(screenNumber)];
    widgets::trackMonitorCount();
  }

  if (!ctx.startEngine()) return 1;
  const ZelWindow window = ctx.eventWindow();
  initMFOnce();
  zel::app::ProgramOptions options{};
  if (zel::app::loadProgramOptions(options, window) != 0) zel::app::resetToDefaults(options, 12);

  // The karaoke window and the preview window, the video settings, the layout.
  Target tv(QSize(width, height)), preview(QSize(kPreviewWidth, kPreviewHeight));
  VideoSettings settings{};
  // No karaoke window is named (zelSetHW): the render threads stay off, and the frames are
  // composed here, by the same code, on a clock that runs as fast as they can be made.
  zelVidInitialize(tv.handle, preview.handle, &settings);
  KScreenLayout layout{};
  char current[1] = {0};
  if (zelLoadLayout(current, &layout) != 0) return fail("no current layout and no default layout");
  if (haveLayout) {
    std::string file;
    if (layoutName == "Zel Program Defaults") {
      auto assets = plat::findFileNoCase(ctx.programFolder, "assets");
      auto f = assets ? plat::findFileNoCase(*assets, "kscreenlayout.dat") : std::nullopt;
      if (f) file = *f;
    } else if (auto f = plat::findFileNoCase(plat::joinPath(ctx.dataFolder, "Layouts"), layoutName + ".dat")) {
      file = *f;
    }
    auto bytes = file.empty() ? std::nullopt : plat::readFile(file, sizeof(KScreenLayout));
    if (!bytes) return fail("no layout " + layoutName);
    KScreenLayout preset = layout;
    std::memcpy(&preset, bytes->data(), std::min(bytes->size(), sizeof preset));
    if (zelKScreenTryLayout(&preset) != 0) return fail("the layout could not be used");
  }

  // The screen's first frame, as the render thread would have made it before any song played.
  int32_t info[3] = {0, 0, -1};
  zelKScreenCompose(1, kFrameStepMs, 0, info);

  // The song on line 0.
  auto rec = std::make_unique<LineRecord>();
  rec->lineNumber = 0;
  rec->lineWindow = window;
  if (zelInitLine(rec.get(), 0, nullptr, nullptr) != 0) return fail("cannot bind line 0");
  const std::u16string path = plat::utf8ToUtf16(song);
  if (zelOpen(rec.get(), path.c_str(), 0, 0) != 0) return fail("the song could not be opened: " + args[0]);
  const auto readyBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (field(rec->openStatus) == 0 && std::chrono::steady_clock::now() < readyBy) {
    ctx.pumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto finish = [&](int status) {
    zelVidClose(kZelBackgroundSlot);  // a video background
    zelClose(rec.get());
    zelCleanUp(rec.get());
    ctx.pumpEvents();
    return status;
  };
  if (field(rec->openStatus) != 1) return finish(fail("the line did not get ready: " + args[0]));
  if (haveSinger) zelUpdateLineSinger(rec.get(), singer.c_str());
  const bool video = field(rec->fileType) == kFileVideo;
  const double length = zelGetSlotDurationFrames(0) / kLineRate;
  if (video && length > 0 && seconds > 0)
    zelSetPos(rec.get(), static_cast<int32_t>(std::floor(seconds * 100.0 / length)));
  rec->cue = cue ? 1 : 0;
  if (zelPlay(rec.get(), 0) != 0) return finish(fail("the line did not start: " + args[0]));
  if (cue) zelSetPreview(rec.get());
  // Held at the moment asked for: no sound device takes the song on.
  if (!video) zelHoldLineAt(rec.get(), static_cast<int32_t>(std::llround(seconds * kLineRate)));

  if (zelKScreenCompose(kSettleFrames, kFrameStepMs, cue ? 1 : 0, info) != 0)
    return finish(fail("the screen's threads run: the frame cannot be composed here"));
  bool haveFrame = false;
  if (video && !cue) {
    // The video plays on its own clock: frames until the player has shown it on the screen with
    // the overlays (a video that just moved to a window shows them after a few frames).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kVideoWaitMs);
    int onScreen = 0;
    while (std::chrono::steady_clock::now() < until && !haveFrame) {
      zelKScreenCompose(1, 0, 0, info);
      ctx.pumpEvents();
      // Once the video plays on the TV only its player draws there: what the screen drew
      // before is let go of, and the player's own frames are waited for.
      if (info[0] == 2 && zelGetPlayerState(0) == kPlayerPlaying && ++onScreen == 1) tv.take();
      if (onScreen > kVideoSettleFrames && tv.take()) haveFrame = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(kFrameStepMs));
    }
  }
  ctx.pumpEvents();
  if (!haveFrame && !tv.take() && tv.shown.isNull()) return finish(fail("the screen showed nothing"));
  std::string why;
  if (!writePng(out, asShown(tv.shown, QSize(width, height)), &why)) return finish(fail(out + ": " + why));
  if (havePreview) {
    preview.take();
    if (!writePng(previewOut, asShown(preview.shown, QSize(kPreviewWidth, kPreviewHeight)), &why))
      return finish(fail(previewOut + ": " + why));
  }
  std::printf("mode %d scale %d cdg_packet %d\n", info[0], info[1], info[2]);
  std::fflush(stdout);

  if (haveShow) {
    // The same screen, full screen on the chosen monitor at its size, for that long.
    widgets::installQtUiQueue();
    widgets::KaraokeOutputWindow output;
    output.showOn(target);
    zelVidInitialize(output.drawTarget(), preview.handle, &settings);
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
      int32_t shown[3];
      zelKScreenCompose(1, 0, cue ? 1 : 0, shown);
    });
    frames.start(kFrameStepMs);
    QTimer::singleShot(static_cast<int>(showSeconds * 1000), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    frames.stop();
    output.park();
  }
  return finish(0);
}

int cmdKScreenAssets(Context&, const Args& args) {
  if (args.size() != 1) return fail("usage: kscreen-assets FOLDER");
  if (!plat::isDirectory(args[0]) && !plat::makeDirectories(args[0], 0755)) return fail("cannot make " + args[0]);
  char why[256];
  if (zelMakeKScreenAssets(plat::utf8ToUtf16(args[0]).c_str(), why, sizeof why) != 0) return fail(why);
  std::printf("cd.png\nsync.png\n");
  return 0;
}

Register r1("kscreen", kUsage, cmdKScreen);
Register r2("kscreen-assets", "kscreen-assets FOLDER  (the album screen's disc and the sync warning)",
            cmdKScreenAssets);

}  // namespace

}  // namespace zelcli
