// Picture commands: decode a picture, stretch it into a PNG file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Decodes a picture and prints its size, or stretches the whole of it into a new picture saved as
// PNG. Both commands get their image from load, which has already reported the reason when it
// returns null, so they just return 1. They own the images and free them before they return.
bool positive(const std::string& s, int32_t* out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // Refuses "0", "-5" and "12px"; a number too long for strtol is clamped to its limit and fails
  // the upper bound.
  if (s.empty() || *end != 0 || v <= 0 || v > 16384) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

ZelImage* load(const std::string& path) {
  // Zeroed so that the message is still a proper string if no reason is written.
  char why[256] = {};
  std::u16string w = plat::utf8ToUtf16(path);
  ZelImage* img = zelLoadImage(w.c_str(), why, sizeof why);
  if (!img) fail(path + ": " + why);
  return img;
}

int cmdImageInfo(Context&, const Args& args) {
  if (args.size() != 1) return fail("usage: image-info FILE");
  ZelImage* img = load(args[0]);
  if (!img) return 1;
  int32_t w = 0, h = 0;
  zelImageSize(img, &w, &h);
  std::printf("%d %d\n", w, h);
  zelFreeImage(img);
  return 0;
}

int cmdImageStretch(Context&, const Args& args) {
  int32_t w = 0, h = 0;
  if (args.size() != 4 || !positive(args[2], &w) || !positive(args[3], &h))
    return fail("usage: image-stretch IN OUT.png W H (W and H 1..16384)");
  ZelImage* in = load(args[0]);
  if (!in) return 1;
  int32_t sw = 0, sh = 0;
  zelImageSize(in, &sw, &sh);
  ZelImage* out = zelCreateImage(w, h);
  int rc = 0;
  std::u16string target = plat::utf8ToUtf16(args[1]);
  // The first step to fail sets rc and skips the rest, and both images are freed either way.
  // Success is 1 for the stretch but 0 for the save.
  if (!out) rc = fail("cannot make a picture of that size");
  else if (BetterStretchBlt(out, 0, 0, w, h, in, 0, 0, sw, sh, 0) != 1) rc = fail("stretch failed");
  else if (zelSaveImagePng(out, target.c_str()) != 0) rc = fail("cannot write " + args[1]);
  else std::printf("%d %d -> %d %d\n", sw, sh, w, h);
  zelFreeImage(out);
  zelFreeImage(in);
  return rc;
}

Register r1("image-info", "image-info FILE", cmdImageInfo);
Register r2("image-stretch", "image-stretch IN OUT.png W H", cmdImageStretch);

}  // namespace

}  // namespace zelcli
