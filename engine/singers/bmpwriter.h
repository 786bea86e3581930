#pragma once
// The singer pictures' file form: an uncompressed 24-bit bitmap, rows bottom-up, each row padded
// to a multiple of 4 bytes, behind the 54 bytes of the two headers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace zel {

class BmpWriter {
 public:
  static constexpr int32_t kHeaderBytes = 54;
  static constexpr int32_t kSourceWidth = 219;   // the stretched source: a profile picture
  static constexpr int32_t kSourceHeight = 159;
  static constexpr int32_t kMaxSide = 16384;

  static int32_t stride(int32_t width) { return ((width * 24 + 31) / 32) * 4; }

  // The file's bytes for the width x height pixels at the source's top-left (black outside it),
  // or with `stretch` for the source's 219 x 159 area stretched to that size. A brightness of 0
  // leaves the colours; any other value p scales each colour byte by p / 100 (at most 255).
  static std::vector<uint8_t> encode(const plat::Surface& source, int32_t width, int32_t height,
                                     int32_t brightness, bool stretch);
  // Writes the file whole (replacing one that is there): 0, or -1 when it cannot be written or
  // the size is not one a picture can have.
  static int32_t save(const plat::Surface& source, const std::string& path, int32_t width,
                      int32_t height, int32_t brightness, bool stretch);
};

}  // namespace zel
