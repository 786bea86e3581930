#pragma once
// Saved singers' pictures: the 219 x 159 picture made from a chosen image or a camera frame, its
// 68 x 50 thumbnail made when first needed, drawing them into the program's picture boxes, and
// the ageing out of guests' pictures and logs.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/zel_types.h"

namespace plat {
class Surface;
}

namespace zel {

class SingerPictures {
 public:
  static constexpr int32_t kPictureWidth = 219, kPictureHeight = 159;
  static constexpr int32_t kThumbWidth = 68, kThumbHeight = 50;
  static constexpr int64_t kWebTempMaxAgeSeconds = 240 * 3600;

  // The largest centred part of a w x h image with the picture's shape: x, y, width, height.
  struct Crop {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };
  static Crop centredCrop(int32_t w, int32_t h);

  // 0; -1 when the image cannot be read or written (the singer's files and flag then stay).
  static int32_t createProfilePic(int singer, std::u16string_view imagePath);
  static int32_t isSingerPic(int singer, bool check);
  // 0 with the picture's path, -1 when the named singer has none (or while the paths are being
  // repaired).
  static int32_t getSingerPic(std::u16string_view name, std::string* path);
  // With a target: draws the picture (or the stock one); without: `path` is replaced by the
  // thumbnail's path (or the stock thumbnail's) when it held text. 0, or -1.
  static int32_t loadPic(int singer, ZelDC target, std::string* path);
  static int32_t clearSingerPic(int singer);

  // Draws the picture file, or the stock picture when it cannot be read, over the whole target.
  static int32_t drawPicture(ZelDC target, std::u16string_view imagePath);
  static int32_t copyFromBitmap(ZelDC target, const plat::Surface* bitmap, int32_t width,
                                int32_t height);
  // zelSavePic: the target's pixels as a picture file.
  static int32_t savePicture(ZelDC target, std::u16string_view path, int32_t width,
                             int32_t height, int32_t brightness, bool stretch);
  // Deletes guests' pictures and log files older than 240 hours.
  static int32_t cleanUpWebTemp(int64_t now);
  static std::string desktopFolder();

  static std::string stockPicture();     // <program>/assets/noimage.bmp
  static std::string stockThumbnail();   // <program>/assets/noimage68x50.bmp
};

}  // namespace zel
