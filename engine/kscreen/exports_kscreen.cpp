// Layout and CD+G exports.
#include <memory>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/karaokefiletype.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/zel_kscreen.h"
#include "platform/core/text.h"

namespace {

// More tile packets than this on a channel mean the disc really draws on it.
constexpr int32_t kChannelTileThreshold = 100;
constexpr size_t kMaxPathChars = 32768;

}  // namespace

ZEL_API int32_t zelLoadLayout(char* name, KScreenLayout* out) {
  try {
    return zel::KScreenLayouts::global().load(name, out);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSaveLayout(const char* name, KScreenLayout* record) {
  try {
    return zel::KScreenLayouts::global().save(name, record);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelDeleteLayout(const char* name) {
  try {
    return zel::KScreenLayouts::global().remove(name);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelValidateLayoutName(const char* name) {
  return zel::KScreenLayouts::validName(name ? name : "") ? 0 : -1;
}

ZEL_API int32_t zelIsKChannel(LineRecord* line, int32_t channel) {
  if (!line || zel::ald(line->state) == kZelLineTornDown) return -1;
  const uint8_t* data = zel::ald(line->cdgData);
  int32_t count = zel::ald(line->cdgPackets);
  if (!data || count <= 0) return -1;
  int32_t n = zel::countChannelTiles(data, count, channel, kChannelTileThreshold + 1);
  return n > kChannelTileThreshold ? 1 : 0;
}

ZEL_API int32_t zelKChannelChanged(LineRecord* line) {
  if (auto r = zel::lineCallRefused(line)) return *r;
  if (auto handOver = zel::kscreenHooks().karaokeUploadHandOver.load()) handOver(line);
  return 0;
}

ZEL_API int32_t zelIsKarByFile(const char16_t* path) {
  try {
    if (!path) return -1;
    return zel::karaokeFileKind(plat::u16view(path, kMaxPathChars));
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelCdgFrame(const uint8_t* packets, int32_t count, int32_t target,
                            const KScreenLayout* layout, int32_t raw, uint32_t* out, int32_t width,
                            int32_t height) {
  try {
    if (!out || count < 0 || (count > 0 && !packets)) return -1;
    const int s = width / zel::CdgPicture::kGridWidth;
    if (raw ? (width != zel::kCdgWidth || height != zel::kCdgHeight)
            : (width % zel::CdgPicture::kGridWidth != 0 || s < 2 || s > 8 ||
               height != zel::CdgPicture::kGridHeight * s))
      return -1;
    auto decoder = std::make_unique<zel::CdgDecoder>(zel::CdgDecoder::Kind::Screen);
    const int32_t end = target < count ? (target < 0 ? 0 : target) : count;
    for (int32_t i = 0; i < end; ++i)
      decoder->interpret(packets + static_cast<size_t>(i) * zel::kCdgPacketBytes, 0);
    zel::PixelView view{out, width, height, width};
    if (raw) {
      zel::CdgPicture::drawRaw(*decoder, view);
      return 0;
    }
    for (int32_t i = 0; i < width * height; ++i) out[i] = 0;
    zel::CdgPictureOptions options;
    if (layout) options = zel::CdgPictureOptions::fromLayout(*layout, false);
    auto picture = std::make_unique<zel::CdgPicture>();
    picture->drawKaraoke(*decoder, options, view);
    return 0;
  } catch (...) {
    return -1;
  }
}
