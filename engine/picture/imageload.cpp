#include "engine/picture/imageload.h"

#include <cstring>
#include <span>
#include <vector>
#include <sys/stat.h>

#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gfx/imagedecode.h"
#include "platform/gfx/surface.h"

namespace zel {

namespace {
void setWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Many programs write BMPs top-down (a negative height), which the picture reader refuses. Such a
// picture is turned into the usual bottom-up one: rows in the other order, the height positive.
// Empty when the bytes are no uncompressed top-down BMP whose rows are all there.
std::vector<uint8_t> bottomUpBmp(const uint8_t* data, size_t size) {
  constexpr size_t kFileHeader = 14;
  if (size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return {};
  uint32_t infoSize = le32(data + 14);
  if (infoSize < 40) return {};  // the old core header has no sign to its height
  int64_t width = int32_t(le32(data + 18));
  int64_t height = int32_t(le32(data + 22));
  uint32_t bits = uint32_t(data[28] | (data[29] << 8));
  uint32_t compression = le32(data + 30);
  uint64_t pixels = le32(data + 10);
  // Only uncompressed rows (with or without bit fields) can be in either order.
  if (height >= 0 || width <= 0 || bits == 0 || (compression != 0 && compression != 3 && compression != 6))
    return {};
  uint64_t rows = uint64_t(-height);
  // Larger pictures are refused by the reader anyway; bounded here, the row arithmetic below
  // cannot wrap around (a wrapped size would pass the check and copy far beyond the bytes).
  if (uint64_t(width) > plat::kMaxImageSide || rows > plat::kMaxImageSide || bits > 64) return {};
  uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  if (pixels < kFileHeader + infoSize || pixels + stride * rows > size) return {};
  std::vector<uint8_t> out(data, data + size);
  for (uint64_t y = 0; y < rows; ++y)
    std::memcpy(out.data() + pixels + y * stride, data + pixels + (rows - 1 - y) * stride, size_t(stride));
  uint32_t h = uint32_t(rows);
  for (int i = 0; i < 4; ++i) out[22 + i] = uint8_t(h >> (8 * i));
  return out;
}
}  // namespace

ZelImage* decodeImage(const uint8_t* data, size_t size, std::string* why) {
  if (!data || size < 4) {
    setWhy(why, "too few bytes for a picture");
    return nullptr;
  }
  std::vector<uint8_t> flipped = bottomUpBmp(data, size);
  if (!flipped.empty()) {
    data = flipped.data();
    size = flipped.size();
  }
  std::span<const uint8_t> bytes(data, size);
  // Bytes 1-3 "PNG" pick libpng; everything else goes to the picture reader.
  plat::DecodedImage d = (data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
                             ? plat::decodePng(bytes)
                             : plat::decodeBmpJpegGif(bytes);
  if (d.image.isNull()) {
    setWhy(why, d.error.empty() ? "cannot decode the picture" : d.error);
    return nullptr;
  }
  auto* img = new ZelImage(std::move(d.image));
  if (img->isNull()) {
    delete img;
    setWhy(why, "out of memory");
    return nullptr;
  }
  return img;
}

ZelImage* loadImageFile(const std::string& pathIn, std::string* why) {
  if (pathIn.empty()) {
    setWhy(why, "no file name");
    return nullptr;
  }
  std::string path = pathIn;
  if (!plat::fileExists(path)) {
    // Pictures named by stored settings and layouts may differ from the file in letter case.
    if (auto found = plat::findFileNoCase(plat::parentPath(path), plat::fileName(path))) path = *found;
  }
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    setWhy(why, "no such file");
    return nullptr;
  }
  if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > kMaxImageFileBytes) {
    setWhy(why, st.st_size <= 0 ? "the file is empty" : "the file is larger than 16 MB");
    return nullptr;
  }
  // Bounded again while reading: the file may have grown since it was examined.
  auto bytes = plat::readFile(path, kMaxImageFileBytes);
  if (!bytes || bytes->empty()) {
    setWhy(why, "cannot read the file");
    return nullptr;
  }
  return decodeImage(bytes->data(), bytes->size(), why);
}

ZelImage* DecodeImage(const uint8_t* data, size_t size) { return decodeImage(data, size, nullptr); }

ZelImage* LoadImageFile(const char16_t* path) {
  if (!path) return nullptr;
  return loadImageFile(plat::utf16ToUtf8(plat::u16view(path, 4096)), nullptr);
}

void FreeImage(ZelImage* image) { delete image; }

}  // namespace zel
