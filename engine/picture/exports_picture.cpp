// Picture exports: loading, making, measuring, saving and stretching pictures.
#include <string>
#include <vector>

#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "engine/zel_ui.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/gfx/imagedecode.h"

namespace {
constexpr size_t kMaxPath = 4096;
std::string path8(const char16_t* p) { return plat::utf16ToUtf8(plat::u16view(p, kMaxPath)); }
}  // namespace

// The caller owns the picture and frees it with zelFreeImage. `why` may be null; when an exception
// is caught it is left unwritten, so null can come back without a reason.
ZEL_API ZelImage* zelLoadImage(const char16_t* path, char* why, int32_t whyCapacity) {
  try {
    std::string reason;
    ZelImage* img = path ? zel::loadImageFile(path8(path), &reason) : nullptr;
    if (!path) reason = "no file name";
    if (why && whyCapacity > 0) plat::copyToField(why, static_cast<size_t>(whyCapacity), img ? "" : reason);
    return img;
  } catch (...) {
    return nullptr;
  }
}

// A picture that could not be made at this size comes back as null, never as an empty object the
// caller would have to free.
ZEL_API ZelImage* zelCreateImage(int32_t width, int32_t height) {
  try {
    auto* img = new ZelImage(width, height);
    if (img->isNull()) {
      delete img;
      return nullptr;
    }
    return img;
  } catch (...) {
    return nullptr;
  }
}

// Either output pointer may be null; on -1 neither is written.
ZEL_API int32_t zelImageSize(const ZelImage* image, int32_t* width, int32_t* height) {
  if (!image || image->isNull()) return -1;
  if (width) *width = image->width();
  if (height) *height = image->height();
  return 0;
}

// The PNG is encoded in memory first, so a failed encoding never touches the target file. Mode
// 0644 lets the owner write and everyone read.
ZEL_API int32_t zelSaveImagePng(const ZelImage* image, const char16_t* path) {
  if (!image || image->isNull() || !path) return -1;
  try {
    std::vector<uint8_t> png;
    if (!plat::encodePng(image->image(), png)) return -1;
    return plat::writeFileAtomic(path8(path), std::span<const uint8_t>(png), 0644) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

// Null is fine here, since the call ends in a plain delete.
ZEL_API void zelFreeImage(ZelImage* image) { zel::FreeImage(image); }

// An exception ends as 0, the same answer as when nothing was drawn, so none crosses the exported
// interface.
ZEL_API int32_t BetterStretchBlt(ZelImage* target, int32_t x, int32_t y, int32_t width,
                                 int32_t height, const ZelImage* source, int32_t sx, int32_t sy,
                                 int32_t sw, int32_t sh, uint32_t rop) {
  try {
    return zel::BetterStretchBlt(target, x, y, width, height, source, sx, sy, sw, sh, rop);
  } catch (...) {
    return 0;
  }
}
