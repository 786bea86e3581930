/*
 * Turns a picture file into a square JPEG and keeps it in a song slot's tags as a malloc'd buffer
 * with its size and MIME type. Loading, cropping and encoding come first and the slot is changed
 * last, so a failure on the way leaves an earlier cover attached. The slot's fields are reached
 * only inside updateSongFileSlot callbacks.
 */
#include "engine/songfile/coverart.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/picture/imageload.h"
#include "engine/songfile/songfiles.h"
#include "platform/core/text.h"
#include "platform/gfx/surface.h"

namespace zel {

namespace {
constexpr char kJpegMime[] = "image/jpeg";
}

bool makeCoverPicture(const QImage& picture, QImage* square, std::vector<uint8_t>* jpeg) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return false;
  int side = std::min(picture.width(), picture.height());
  int out = std::min(side, kMaxCoverSide);
  // Cropping before scaling keeps the proportions: 1200 x 900 gives side 900, cut from x 150, y 0,
  // then scaled to 800.
  QImage cut = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
  if (out != side) cut = cut.scaled(out, out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // JPEG has no alpha channel, so the pixels become plain RGB; the null check below also catches a
  // failed copy or scaling.
  cut = cut.convertToFormat(QImage::Format_RGB32);
  if (cut.isNull()) return false;
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter writer(&buf, "jpeg");
  writer.setQuality(kCoverJpegQuality);
  if (!writer.write(cut) || bytes.isEmpty()) return false;
  *square = cut;
  jpeg->assign(bytes.begin(), bytes.end());
  return true;
}

ZelImage* addCoverArt(int32_t n, std::u16string_view picturePath) {
  if (!songFileSlot(n) || picturePath.empty()) return nullptr;
  std::unique_ptr<ZelImage> source(loadImageFile(plat::utf16ToUtf8(picturePath), nullptr));
  if (!source) return nullptr;
  QImage square;
  std::vector<uint8_t> jpeg;
  if (!makeCoverPicture(source->image(), &square, &jpeg)) return nullptr;
  auto* bytes = static_cast<uint8_t*>(std::malloc(jpeg.size()));  // the slot frees it with free()
  if (!bytes) return nullptr;
  std::memcpy(bytes, jpeg.data(), jpeg.size());
  // Stays false when the slot has no tags by now; the buffer then still belongs to this function
  // and is freed below.
  bool stored = false;
  updateSongFileSlot(n, [&](SongFileSlot& s) {
    if (!s.tags) return;
    std::free(s.tags->newCoverData);
    s.tags->newCoverData = bytes;
    s.tags->newCoverSize = int32_t(jpeg.size());
    plat::copyToField(s.tags->newCoverMime, sizeof s.tags->newCoverMime, kJpegMime);
    stored = true;
  });
  if (!stored) {
    std::free(bytes);
    return nullptr;
  }
  return new ZelImage(std::move(square));
}

bool removeCoverArt(int32_t n) {
  bool had = false;
  updateSongFileSlot(n, [&](SongFileSlot& s) {
    if (!s.tags || !s.tags->newCoverData) return;
    std::free(s.tags->newCoverData);
    s.tags->newCoverData = nullptr;
    s.tags->newCoverSize = 0;
    std::memset(s.tags->newCoverMime, 0, sizeof s.tags->newCoverMime);
    had = true;
  });
  return had;
}

// Reads coverBitmap and not the newCover fields, so a cover just attached by addCoverArt does not
// show up here.
ZelImage* songCover(int32_t n) {
  ZelImage* cover = nullptr;
  updateSongFileSlot(n, [&](SongFileSlot& s) {
    if (s.tags) cover = s.tags->coverBitmap;
  });
  return cover;
}

}  // namespace zel
