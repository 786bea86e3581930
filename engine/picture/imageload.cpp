#include "engine/picture/imageload.h"

#include <span>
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
}  // namespace

ZelImage* decodeImage(const uint8_t* data, size_t size, std::string* why) {
  if (!data || size < 4) {
    setWhy(why, "too few bytes for a picture");
    return nullptr;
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
