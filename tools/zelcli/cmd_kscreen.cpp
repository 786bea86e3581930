// cdg-frame and layout commands.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Draws one moment of a CD+G file into a PNG picture, and keeps named screen layouts in the data
// folder. For a picture, the time becomes a packet number, the engine paints into a pixel buffer,
// and writePng encodes that buffer. The layout verbs share their argument and name checks, start
// the engine for reading or writing, and only then branch. The picture command draws with the
// current layout unless told to work raw.
constexpr size_t kMaxCdgFileBytes = 64u << 20;  // over two hours of graphics
// A file's length divided by this gives its packet count. At 300 packets a second, graphics take
// 7200 bytes a second, so the size limit above holds about 9320 seconds.
constexpr int kPacketBytes = 24;
constexpr int kPacketsPerSecond = 300;
constexpr int kFrameScale = 2;  // the karaoke layer of a 960 x 540 screen
constexpr const char* kDefaultsName = "Zel Program Defaults";
constexpr const char* kCurrentFile = "kscreen_current.dat";

// The whole text must be one finite number of zero or more: "2.5" passes, while "2.5s", "-1",
// "inf" and an empty text are refused. *out may have been changed even when the result is false.
bool parseSeconds(const std::string& s, double* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end && std::isfinite(*out) && *out >= 0;
}

// 0x00RRGGBB pixels as an RGB PNG, written whole or not at all.
bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the size needed; the second one encodes. A row
  // stride of 0 tells libpng that the rows are packed without padding, as rgb is.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    *error = image.message;
    return false;
  }
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    *error = image.message;
    return false;
  }
  // The second call sets size to the bytes really written, so anything beyond them is cut off
  // before the file is saved.
  png.resize(size);
  if (!plat::writeFileAtomic(path, png, 0644)) {
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int cmdCdgFrame(Context& ctx, const Args& in) {
  Args args = in;
  std::string at, out;
  bool haveAt = takeOption(args, "--at", &at);
  bool haveOut = takeOption(args, "--out", &out);
  bool raw = takeFlag(args, "--raw");
  if (args.size() != 1 || !haveAt || !haveOut)
    return fail("usage: cdg-frame FILE.cdg --at SECONDS --out OUT.png [--raw]");
  double seconds = 0;
  if (!parseSeconds(at, &seconds)) return fail("--at wants a number of seconds, not " + at);

  auto file = plat::readFile(args[0], kMaxCdgFileBytes);
  if (!file) return fail("cannot read " + args[0] + ": " + std::strerror(errno));
  // Integer division drops an incomplete packet at the end: 2410 bytes give 100 packets.
  const int32_t count = static_cast<int32_t>(file->size() / kPacketBytes);
  const double wanted = std::floor(seconds * kPacketsPerSecond);
  // Converting a double beyond the int32_t range is undefined, so large times are capped first.
  // 2.5 seconds give packet 750.
  const int32_t target = wanted >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted);

  int width = 300, height = 216;
  KScreenLayout layout{};
  const KScreenLayout* options = nullptr;
  // A raw picture needs neither the engine start nor a layout. Otherwise a missing layout is no
  // error: options stays null and the picture is still drawn.
  if (!raw) {
    width = 480 * kFrameScale;
    height = 270 * kFrameScale;
    if (!ctx.startEngine()) return 1;
    char name[1] = {0};
    if (zelLoadLayout(name, &layout) == 0)
      options = &layout;
    else
      std::fprintf(stderr, "zelcli: no current layout; drawing without picture options\n");
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (zelCdgFrame(file->data(), count, target, options, raw ? 1 : 0, pixels.data(), width,
                  height) != 0)
    return fail("the picture could not be drawn");
  std::string error;
  if (!writePng(out, pixels, width, height, &error)) return fail(out + ": " + error);
  // The time may lie past the end of the file, so the packet shown is capped at the count.
  std::printf("%s: %d x %d, packet %d of %d\n", out.c_str(), width, height,
              std::min(target, count), count);
  return 0;
}

std::vector<std::string> presetNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      // "Party.dat" is listed as "Party". A file named just ".dat" is left out, as is the current
      // layout's own file.
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0 && n != kCurrentFile)
        names.push_back(n.substr(0, n.size() - 4));
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int cmdLayout(Context& ctx, const Args& args) {
  const char* usage =
      "usage: layout save NAME | layout load NAME | layout list | layout delete NAME";
  if (args.empty()) return fail(usage);
  const std::string& verb = args[0];
  if (verb == "list" ? args.size() != 1 : args.size() != 2) return fail(usage);
  // The built-in name passes only for loading, since it must be neither overwritten nor deleted.
  if (verb != "list" && args[1] == kDefaultsName && verb != "load")
    return fail(std::string(kDefaultsName) + " is the built-in layout: it cannot be " +
                (verb == "delete" ? "deleted" : "saved over"));
  if (verb != "list" && plat::iequalsAscii(args[1], std::string_view("kscreen_current")))
    return fail("kscreen_current is the name of the current layout's own file: choose another name");
  if (verb == "list" ? !ctx.startEngine() : !ctx.startWriting()) return 1;
  const std::string folder = plat::joinPath(ctx.dataFolder, "Layouts");

  if (verb == "list") {
    std::printf("%s\n", kDefaultsName);
    for (const std::string& n : presetNames(folder)) std::printf("%s\n", n.c_str());
    return 0;
  }
  const std::string& name = args[1];
  if (zelValidateLayoutName(name.c_str()) != 0 || name.empty())
    return fail("not a layout name: " + name +
                " (at most 31 letters, digits, spaces and _ - ( ) & [ ])");
  KScreenLayout layout{};
  if (verb == "save") {
    char current[1] = {0};
    // Saving copies the current layout under the new name, so nothing is written when there is
    // none to read.
    if (zelLoadLayout(current, &layout) != 0) return fail("no current layout to save");
    if (zelSaveLayout(name.c_str(), &layout) != 0) return fail("cannot save layout " + name);
    std::printf("saved %s\n", name.c_str());
    return 0;
  }
  if (verb == "load") {
    // The vector holds only the characters of the name, so the terminator has to be added by hand.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    if (zelLoadLayout(buffer.data(), &layout) != 0) return fail("no layout " + name);
    std::printf("loaded %s\n", name.c_str());
    return 0;
  }
  if (verb == "delete") {
    // Looking for the file first lets a wrong name be reported as such, apart from a deletion that
    // failed.
    if (!plat::findFileNoCase(folder, name + ".dat")) return fail("no layout " + name);
    if (zelDeleteLayout(name.c_str()) != 0) return fail("cannot delete layout " + name);
    std::printf("deleted %s\n", name.c_str());
    return 0;
  }
  return fail(usage);
}

// These objects register the commands when they are constructed at program start. Their help texts
// are separate from the usage strings in the handlers, so a changed option must be edited in both.
Register r1("cdg-frame", "cdg-frame FILE.cdg --at SECONDS --out OUT.png [--raw]", cmdCdgFrame);
Register r2("layout", "layout save NAME | layout load NAME | layout list | layout delete NAME",
            cmdLayout);

}  // namespace

}  // namespace zelcli
