/*
 * Copies or stretches the source into a scratch surface of the wanted size, then lays that out as
 * bitmap bytes, which save writes to disk. save checks the size before encode calculates with it,
 * and takes empty bytes as failure.
 */
#include "engine/singers/bmpwriter.h"

#include <algorithm>

#include "engine/core/bytereader.h"
#include "engine/core/datafolder.h"
#include "engine/picture/imagestretch.h"
#include "platform/core/fileio.h"

namespace zel {

std::vector<uint8_t> BmpWriter::encode(const plat::Surface& source, int32_t width, int32_t height,
                                       int32_t brightness, bool stretch) {
  plat::Surface pixels(width, height);
  if (pixels.isNull()) return {};
  if (stretch) {
    BetterStretchBlt(&pixels, 0, 0, width, height, &source, 0, 0, kSourceWidth, kSourceHeight);
  } else {
    int w = std::min(width, source.width()), h = std::min(height, source.height());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.setRgb(x, y, source.rgbAt(x, y));
  }
  const int32_t rowBytes = stride(width);
  // At the largest size save allows this is 49152 * 16384 = 805306368, which fits 32 bits.
  const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + imageBytes);
  out.push_back('B');
  out.push_back('M');
  putLE<uint32_t>(out, kHeaderBytes + imageBytes);
  putLE<uint32_t>(out, 0);
  putLE<uint32_t>(out, kHeaderBytes);
  // The second header is 40 bytes long, which with the 14 before it makes kHeaderBytes.
  putLE<uint32_t>(out, 40);
  putLE<int32_t>(out, width);
  // A positive height tells readers that the rows run bottom-up, so the row loop below must start
  // at the last one.
  putLE<int32_t>(out, height);
  putLE<uint16_t>(out, 1);
  putLE<uint16_t>(out, 24);
  putLE<uint32_t>(out, 0);
  putLE<uint32_t>(out, imageBytes);
  out.insert(out.end(), 16, 0);
  auto scale = [&](uint32_t c) -> uint8_t {
    if (brightness == 0) return static_cast<uint8_t>(c);
    // At 150 percent a value of 200 gives 300 and is held at 255; a negative brightness ends at 0.
    int64_t v = static_cast<int64_t>(c) * brightness / 100;
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  };
  for (int y = height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = pixels.rgbAt(x, y);
      // The low byte goes first because the format stores blue, green, red.
      out.push_back(scale(rgb & 0xFF));
      out.push_back(scale((rgb >> 8) & 0xFF));
      out.push_back(scale((rgb >> 16) & 0xFF));
    }
    // Pads the row with zeros: 3 pixels are 9 bytes and grow to 12.
    out.resize(start + static_cast<size_t>(rowBytes), 0);
  }
  return out;
}

int32_t BmpWriter::save(const plat::Surface& source, const std::string& path, int32_t width,
                        int32_t height, int32_t brightness, bool stretch) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return -1;
  std::vector<uint8_t> bytes = encode(source, width, height, brightness, stretch);
  if (bytes.empty()) return -1;
  return plat::writeFileAtomic(path, std::span<const uint8_t>(bytes), fileModeFor(path)) ? 0 : -1;
}

}  // namespace zel
