/*
 * Decodes pictures held in memory into RGB32 images and writes PNG bytes. PNG goes through the
 * libpng wrapper, the other three formats through Qt's reader, chosen by signature. Both decoders
 * check the declared size before any pixels are read, and report failure as a null image with an
 * error text.
 */
#include "platform/gfx/imagedecode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gfx/pngread.h"

namespace plat {

namespace {

void releasePixels(void* p) { std::free(p); }

const char* formatBySignature(std::span<const uint8_t> b) {
  auto starts = [&](const char* sig, size_t n) {
    return b.size() >= n && std::memcmp(b.data(), sig, n) == 0;
  };
  if (starts("BM", 2)) return "bmp";
  if (starts("\xFF\xD8\xFF", 3)) return "jpeg";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  return nullptr;
}

}  // namespace

DecodedImage decodePng(std::span<const uint8_t> bytes) {
  DecodedImage d;
  uint32_t* px = nullptr;
  uint32_t w = 0, h = 0;
  char why[200];
  if (zelDecodePngRgb32(bytes.data(), bytes.size(), kMaxImageSide, kMaxImagePixels, &px, &w, &h,
                        why, sizeof why) != 0) {
    d.error = std::string("PNG: ") + why;
    return d;
  }
  // Wraps the malloc'ed block without copying it; Qt calls releasePixels when the last image
  // sharing it goes. The side limit of 16384 keeps w and h inside int.
  d.image = QImage(reinterpret_cast<uchar*>(px), static_cast<int>(w), static_cast<int>(h),
                   static_cast<qsizetype>(w) * 4, QImage::Format_RGB32, releasePixels, px);
  // A null image has not taken the block over, so it is freed here.
  if (d.image.isNull()) {
    std::free(px);
    d.error = "out of memory";
  }
  return d;
}

DecodedImage decodeBmpJpegGif(std::span<const uint8_t> bytes) {
  static std::once_flag limit;
  // Qt keeps this limit for the whole process, so setting it once is enough.
  std::call_once(limit, [] { QImageReader::setAllocationLimit(kImageAllocationLimitMb); });
  DecodedImage d;
  const char* fmt = formatBySignature(bytes);
  if (!fmt) {
    d.error = "not a PNG, BMP, JPEG or GIF picture";
    return d;
  }
  // Borrows the caller's bytes without a copy, which works because the reader does not outlive
  // this function.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  // The format is named, so no other reader ever looks at the bytes.
  QImageReader reader(&buf, fmt);
  reader.setDecideFormatFromContent(false);
  QSize size = reader.size();
  if (!size.isValid()) {
    d.error = std::string("damaged ") + fmt + " picture";
    return d;
  }
  // The sides alone do not bound memory: 16384 x 16384 passes both side checks but is 268,435,456
  // pixels, over the limit of 50,000,000.
  if (static_cast<uint32_t>(size.width()) > kMaxImageSide ||
      static_cast<uint32_t>(size.height()) > kMaxImageSide ||
      static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(size.height()) > kMaxImagePixels) {
    d.error = "picture too large (" + std::to_string(size.width()) + " x " +
              std::to_string(size.height()) + ")";
    return d;
  }
  QImage img;
  if (!reader.read(&img) || img.isNull()) {
    d.error = std::string("damaged ") + fmt + " picture: " + reader.errorString().toStdString();
    return d;
  }
  // Alpha is dropped, as in every picture the engine shows.
  if (img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_ARGB32);
  d.image = img.convertToFormat(QImage::Format_RGB32);
  if (d.image.isNull()) d.error = "out of memory";
  return d;
}

bool encodePng(const QImage& image, std::vector<uint8_t>& out) {
  if (image.isNull()) return false;
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, "png");
  // `out` is replaced only after a successful write.
  if (!w.write(image.convertToFormat(QImage::Format_RGB888))) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace plat
