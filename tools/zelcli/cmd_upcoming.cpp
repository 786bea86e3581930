// upcoming: the next singers and the list text handed to the engine as the program hands them
// over, the request QR code made, and one standby frame of the karaoke screen written;
// upcoming-assets: the polaroid frames, the coffee table and the stock photos.
#include <QGuiApplication>
#include <QImage>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/imagedecode.h"
#include "platform/window/window.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

constexpr const char* kUsage =
    "upcoming --out SCREEN.png [--qr QR.png] [--next NAME]... [--list TEXT] [--size WxH] "
    "[--layout NAME]\n"
    "      up to three next singers and the list text handed to the karaoke screen, the request\n"
    "      QR code made from \"HTTP URL\", and one standby frame at W x H (default 1920 x 1080)\n"
    "      with the layout NAME (default the current one); --qr also writes the QR picture";
constexpr int kFrameStepMs = 20;
constexpr int kFrames = 3;
// Bounds both sides, and with them the memory: the output frame at 7680 x 7680 with 4 bytes a
// pixel already takes 235,929,600 bytes.
constexpr int kMaxSide = 7680;
constexpr int kNames = 3;

// Each number must use up its part of the text exactly: "1280x720" gives 1280 and 720, while
// "1280x720p", "1280 x720" and "x720" fail. A negative side parses but falls below the minimum. w
// and h may already be overwritten when this returns false, so the caller must not go on with
// them.
bool parseSize(const std::string& s, int* w, int* h) {
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  const char* a = s.data();
  auto r1 = std::from_chars(a, a + x, *w);
  auto r2 = std::from_chars(a + x + 1, a + s.size(), *h);
  return r1.ec == std::errc() && r1.ptr == a + x && r2.ec == std::errc() && r2.ptr == a + s.size() &&
         *w >= 16 && *h >= 9 && *w <= kMaxSide && *h <= kMaxSide;
}

// The karaoke window, without a widget: what the engine presents to it is kept for the tool.
struct Target {
  ZelWindow handle = 0;
  QImage shown;
  // The handle comes first because both the surface and its geometry are attached to it. The event
  // handler and the surface callback do nothing; frames are fetched by calling take().
  explicit Target(QSize size) {
    handle = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(handle, [] {});
    plat::setSurfaceTargetGeometry(handle, size, true);
  }
  // Undone in reverse order, so the surface is detached while its handle is still registered.
  ~Target() {
    plat::detachSurfaceTarget(handle);
    plat::unregisterWindow(handle);
  }
  bool take() { return plat::takeLatestFrame(handle, shown); }
};

// The picture is encoded in memory before the path is touched, so a failed encoding leaves an
// existing file alone. Each false return sets why, which the caller prints.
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

// The name "Zel Program Defaults" is special and leads to the assets folder beside the program;
// every other name is looked up as NAME.dat in the data folder's Layouts. No file found leaves the
// path empty, which ends in the same false as a file that cannot be read.
bool tryLayout(Context& ctx, const std::string& name, const KScreenLayout& current) {
  std::string file;
  if (name == "Zel Program Defaults") {
    auto assets = plat::findFileNoCase(ctx.programFolder, "assets");
    auto f = assets ? plat::findFileNoCase(*assets, "kscreenlayout.dat") : std::nullopt;
    if (f) file = *f;
  } else if (auto f = plat::findFileNoCase(plat::joinPath(ctx.dataFolder, "Layouts"), name + ".dat")) {
    file = *f;
  }
  auto bytes = file.empty() ? std::nullopt : plat::readFile(file, sizeof(KScreenLayout));
  if (!bytes) return false;
  // The preset starts as a copy of the current layout, so a file shorter than KScreenLayout
  // replaces only the leading bytes and the rest keeps its current values. The min() keeps the
  // copy inside both buffers.
  KScreenLayout preset = current;
  std::memcpy(&preset, bytes->data(), std::min(bytes->size(), sizeof preset));
  return zelKScreenTryLayout(&preset) == 0;
}

int cmdUpcoming(Context& ctx, const Args& in) {
  Args args = in;
  std::string out, qrOut, list, size, layoutName, name;
  // Collects every --next in the order given, since takeOption() removes the first match each
  // time; the position in this list is the slot the name gets.
  std::vector<std::string> names;
  while (takeOption(args, "--next", &name)) names.push_back(name);
  const bool haveOut = takeOption(args, "--out", &out);
  const bool haveQr = takeOption(args, "--qr", &qrOut);
  takeOption(args, "--list", &list);
  takeOption(args, "--size", &size);
  const bool haveLayout = takeOption(args, "--layout", &layoutName);
  // Anything still in args is an error. That includes an option given last without its value,
  // which takeOption() leaves in place.
  if (!args.empty() || !haveOut) return fail(std::string("usage: ") + kUsage);
  if (names.size() > kNames) return fail("at most three --next names");
  int width = 1920, height = 1080;
  // An empty --size counts as not given and keeps 1920 x 1080, whereas an empty --layout is
  // refused below.
  if (!size.empty() && !parseSize(size, &width, &height))
    return fail("--size wants WIDTHxHEIGHT (16x9 to 7680x7680), not " + size);
  if (haveLayout && (layoutName.empty() || zelValidateLayoutName(layoutName.c_str()) != 0))
    return fail("not a layout name: " + layoutName);

  // Text needs the application object; without a screen, Qt's offscreen platform.
  static int argc = 1;
  // Static because QGuiApplication keeps a reference to argc and uses argv for its whole life,
  // which here is longer than this call.
  static char appName[] = "zelcli";
  static char* argv[] = {appName, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);  // kept to the end of the process

  // startEngine() has already printed the reason, so only the exit status is returned.
  if (!ctx.startEngine()) return 1;
  // Makes the event queue and the message window before the screen is set up; without the queue
  // the pumpEvents() calls below would deliver nothing.
  ctx.eventWindow();
  initMFOnce();
  // Both targets live until the function returns, so their destructors also detach them on each
  // early return below.
  Target tv(QSize(width, height)), preview(QSize(390, 224));
  VideoSettings settings{};
  // No karaoke window is named: the render threads stay off and the frames are composed here.
  zelVidInitialize(tv.handle, preview.handle, &settings);
  KScreenLayout layout{};
  char current[1] = {0};
  // The current layout has to load even when --layout names another, because tryLayout() builds
  // the preset on top of it.
  if (zelLoadLayout(current, &layout) != 0) return fail("no current layout and no default layout");
  if (haveLayout && !tryLayout(ctx, layoutName, layout)) return fail("no layout " + layoutName);
  // As the program hands them over: the names, that pictures changed, the list text; then the
  // code of the address stored, before the screen's first frame would try it on its own.
  for (int i = 0; i < kNames; ++i) {
    // All three slots are set on each run: with a single --next Ann, slot 0 gets the name and
    // slots 1 and 2 get null. The string is a named local so that its pointer stays valid during
    // the call.
    const std::u16string n = i < static_cast<int>(names.size()) ? plat::utf8ToUtf16(names[i]) : u"";
    if (zelSetUpcoming(i, n.empty() ? nullptr : n.c_str()) != 0) return fail("the screen refused the names");
  }
  zelSetUCChanged(1);
  const std::u16string text = plat::utf8ToUtf16(list);
  zelSetUCText(text.c_str());
  zelAddQRCode(2);
  ctx.pumpEvents();

  int32_t info[3] = {0, 0, -1};
  if (zelKScreenCompose(kFrames, kFrameStepMs, 0, info) != 0)
    return fail("the screen's threads run: the frame cannot be composed here");
  ctx.pumpEvents();
  // It is a failure only if no new frame can be taken and no earlier one is held either.
  if (!tv.take() && tv.shown.isNull()) return fail("the screen showed nothing");
  // The output has the requested size whatever the screen delivered. A smaller picture, say 1280 x
  // 720 in a 1920 x 1080 frame, sits in the upper left with black to its right and below; a larger
  // one is cut. The OR sets the alpha byte, turning 0x00123456 into 0xFF123456.
  QImage frame(QSize(width, height), QImage::Format_RGB32);
  frame.fill(Qt::black);
  for (int y = 0; y < std::min(height, tv.shown.height()); ++y)
    for (int x = 0; x < std::min(width, tv.shown.width()); ++x)
      frame.setPixel(x, y, tv.shown.pixel(x, y) | 0xFF000000u);
  std::string why;
  if (!writePng(out, frame, &why)) return fail(out + ": " + why);

  char qrText[1024] = {};
  ZelImage* qr = zelGetQRCode(qrText, sizeof qrText);
  if (qr && haveQr) {
    // The result is kept so that the image can be freed before a failed write returns.
    const int32_t saved = zelSaveImagePng(qr, plat::utf8ToUtf16(qrOut).c_str());
    zelFreeImage(qr);
    if (saved != 0) return fail("cannot write " + qrOut);
  } else if (qr) {
    zelFreeImage(qr);
  }
  // The image is already freed here; the pointer is only compared with null to choose the line.
  // Both lines print the text zelGetQRCode() was given a buffer for.
  if (qr) std::printf("qr %s\n", qrText);
  else std::printf("qr none: %s\n", qrText);
  std::fflush(stdout);
  return 0;
}

int cmdUpcomingAssets(Context&, const Args& args) {
  if (args.size() != 1) return fail("usage: upcoming-assets FOLDER");
  // An existing folder is used as it is; one is made only when the path is not a directory yet.
  if (!plat::isDirectory(args[0]) && !plat::makeDirectories(args[0], 0755)) return fail("cannot make " + args[0]);
  static int argc = 1;
  static char appName[] = "zelcli";
  static char* argv[] = {appName, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);  // the JPEG writer's plug-in
  char why[512];
  if (zelMakeUpcomingAssets(plat::utf8ToUtf16(args[0]).c_str(), why, sizeof why) != 0) return fail(why);
  std::printf("Polaroid1.bmp\nPolaroid2.bmp\nPolaroid3.bmp\nPolaroid4.bmp\nnoimage.bmp\nnoimage68x50.bmp\n"
              "coffeetable.jpg\n");
  return 0;
}

Register r1("upcoming", kUsage, cmdUpcoming);
Register r2("upcoming-assets",
            "upcoming-assets FOLDER  (the polaroid frames, the coffee table and the stock photos)",
            cmdUpcomingAssets);

}  // namespace

}  // namespace zelcli
