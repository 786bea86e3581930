#pragma once
// Picture decoding from memory. Pictures come from outside (guests' photos, users' files), so
// dimensions are bounded as well as bytes: a header that claims more is refused before any pixel
// memory is taken.
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 50'000'000;  // a 48-megapixel photo fits
constexpr int kImageAllocationLimitMb = 256;      // Qt's reader refuses pictures needing more

struct DecodedImage {
  QImage image;       // Format_RGB32, or null
  std::string error;  // why it is null
};

// PNG through libpng: 8-bit RGB, alpha dropped, palette and grey expanded, interlacing handled.
DecodedImage decodePng(std::span<const uint8_t> bytes);
// BMP, JPEG and GIF (the first frame), told by their signatures; anything else is refused.
DecodedImage decodeBmpJpegGif(std::span<const uint8_t> bytes);

// A PNG file's bytes for a picture (used by the developer tool and tests).
bool encodePng(const QImage& image, std::vector<uint8_t>& out);

}  // namespace plat
