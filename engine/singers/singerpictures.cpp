// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/engine.h"
#include "engine/singers/singerpictures.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

#include "engine/core/fileops.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "engine/picture/targetcanvas.h"
#include "engine/singers/bmpwriter.h"
#include "engine/singers/profilefiles.h"
#include "engine/singers/singerstore.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

#include <QStandardPaths>

namespace zel {

namespace {

struct ImageDeleter {
  // unique_ptr calls this only for a non-null image, so a failed load frees nothing.
  void operator()(ZelImage* i) const { FreeImage(i); }
};
using ImagePtr = std::unique_ptr<ZelImage, ImageDeleter>;

ImagePtr loadPicture(const std::string& path) { return ImagePtr(loadImageFile(path, nullptr)); }

// Width and height are scaled separately, so the image fills the surface whatever its shape.
void stretchOver(plat::Surface& s, const plat::Surface& image) {
  BetterStretchBlt(&s, 0, 0, s.width(), s.height(), &image, 0, 0, image.width(), image.height());
}

}  // namespace

std::string SingerPictures::stockPicture() {
  return plat::joinPath(engine().programFolder(), "assets/noimage.bmp");
}
std::string SingerPictures::stockThumbnail() {
  return plat::joinPath(engine().programFolder(), "assets/noimage68x50.bmp");
}

// Compares the width that the full height would need with the width there is, and trims the side
// that has too much. For 1920 x 1080, 1080 * 219 / 159 is 1487, less than 1920, so the crop is
// 1487 x 1080 at x 216. For 600 x 800 the needed width is 1101, so the full width stays and the
// crop is 600 x 435 at y 182.
SingerPictures::Crop SingerPictures::centredCrop(int32_t w, int32_t h) {
  Crop c;
  // The product is taken in 64 bits, as a large image side times 219 could overflow 32.
  int64_t wide = static_cast<int64_t>(h) * kPictureWidth / kPictureHeight;
  if (wide < w) {
    c.width = static_cast<int32_t>(wide);
    c.height = h;
    c.x = static_cast<int32_t>((w - wide) / 2);
  } else {
    int64_t tall = static_cast<int64_t>(w) * kPictureHeight / kPictureWidth;
    c.width = w;
    c.height = static_cast<int32_t>(tall);
    c.y = static_cast<int32_t>((h - tall) / 2);
  }
  return c;
}

// An invalid singer number gives 0, the same as success; -1 is kept for an image or file that
// fails. The store's lock is held throughout, so the record reference stays good while the files
// are made.
int32_t SingerPictures::createProfilePic(int singer, std::u16string_view imagePath) {
  if (singer < 0) return 0;
  SingerStore& store = SingerStore::global();
  std::lock_guard lk(store.m_);
  if (!store.valid(singer)) return 0;
  ImagePtr image = loadPicture(plat::utf16ToUtf8(imagePath));
  // The crop and the stretch need a real area, so an image without one is treated as unreadable.
  if (!image || image->width() <= 0 || image->height() <= 0) return -1;
  SingerRecord& s = store.singers_[static_cast<size_t>(singer)];
  auto path = ProfileFiles::path(ProfileFile::Picture, s.name);
  if (!path || !ProfileFiles::makeFolders()) return -1;
  Crop c = centredCrop(image->width(), image->height());
  plat::Surface picture(kPictureWidth, kPictureHeight);
  BetterStretchBlt(&picture, 0, 0, kPictureWidth, kPictureHeight, image.get(), c.x, c.y, c.width,
                   c.height);
  // The new picture is written before any other spelling is deleted, so a failed save returns with
  // the flag and the thumbnail untouched.
  if (BmpWriter::save(picture, *path, kPictureWidth, kPictureHeight, 0, false) != 0) return -1;
  ProfileFiles::removeOtherSpellings(ProfileFile::Picture, s.name);
  // The thumbnail shows the old picture. Once it is gone, loadPic makes a new one from the file
  // just saved.
  ProfileFiles::remove(ProfileFile::Thumbnail, s.name);
  s.raw.hasPicture = 1;
  SingerStore::makePolaroid(s.name, true);
  store.markPerformed(singer, {});
  return 0;
}

// Without `check` this returns the flag as stored, with no disk access. With it, the polaroid is
// made again and the flag is set from whether the picture file exists.
int32_t SingerPictures::isSingerPic(int singer, bool check) {
  SingerStore& store = SingerStore::global();
  std::lock_guard lk(store.m_);
  if (!store.valid(singer)) return -1;
  SingerRecord& s = store.singers_[static_cast<size_t>(singer)];
  if (!check) return s.raw.hasPicture;
  SingerStore::makePolaroid(s.name, true);
  s.raw.hasPicture = ProfileFiles::existing(ProfileFile::Picture, s.name) ? 1 : 0;
  return s.raw.hasPicture;
}

int32_t SingerPictures::getSingerPic(std::u16string_view name, std::string* path) {
  SingerStore& store = SingerStore::global();
  std::lock_guard lk(store.m_);
  if (store.fixing()) return -1;
  int32_t i = store.indexOfName(name);
  if (i < 0) return -1;
  SingerRecord& s = store.singers_[static_cast<size_t>(i)];
  if (!s.raw.hasPicture) return -1;
  auto file = ProfileFiles::existing(ProfileFile::Picture, s.name);
  if (!file) {
    // The file has gone since the flag was set; clearing it spares later calls the folder scan.
    s.raw.hasPicture = 0;
    return -1;
  }
  if (path) *path = *file;
  return 0;
}

// The target decides the job: with one, the picture is drawn; without one, only a thumbnail path
// is looked for, and made if needed. A flag whose picture file is missing is cleared in the second
// case only.
int32_t SingerPictures::loadPic(int singer, ZelDC target, std::string* path) {
  SingerStore& store = SingerStore::global();
  std::unique_lock lk(store.m_);
  // Comes before the validity test, because no singer number is valid in an empty store and the
  // caller would get -1 instead of the stock thumbnail.
  if (store.singers_.empty() && path && !target) {
    *path = stockThumbnail();
    return 0;
  }
  if (!store.valid(singer) || store.fixing()) return -1;
  SingerRecord& s = store.singers_[static_cast<size_t>(singer)];
  if (target) {
    std::optional<std::string> file;
    if (s.raw.hasPicture) file = ProfileFiles::existing(ProfileFile::Picture, s.name);
    std::string draw = file ? *file : stockPicture();
    // The path is already copied, so the store is released before the slow part, loading and
    // drawing, and other threads need not wait for it.
    lk.unlock();
    drawPicture(target, plat::utf8ToUtf16(draw));
    return 0;
  }
  // Nothing is written unless the caller's buffer already held text.
  if (!path || path->empty()) return 0;
  // The stock thumbnail is the answer until a better one is certain; a picture that cannot be
  // loaded or a thumbnail that cannot be saved leaves it in place.
  std::string chosen = stockThumbnail();
  if (s.raw.hasPicture) {
    auto picture = ProfileFiles::existing(ProfileFile::Picture, s.name);
    if (!picture) {
      // A thumbnail may still exist here, but without its picture it is not used.
      s.raw.hasPicture = 0;
    } else if (auto thumb = ProfileFiles::existing(ProfileFile::Thumbnail, s.name)) {
      chosen = *thumb;
    } else if (auto want = ProfileFiles::path(ProfileFile::Thumbnail, s.name)) {
      ImagePtr image = loadPicture(*picture);
      if (image &&
          BmpWriter::save(*image, *want, kThumbWidth, kThumbHeight, 0, true) == 0)
        chosen = *want;
    }
  }
  *path = chosen;
  return 0;
}

// Removes all three files made for the picture in every spelling, then saves the singers file
// while the lock is still held, so the cleared flag reaches the disk. Files that could not be
// deleted do not change the result.
int32_t SingerPictures::clearSingerPic(int singer) {
  SingerStore& store = SingerStore::global();
  std::lock_guard lk(store.m_);
  if (!store.valid(singer)) return -1;
  SingerRecord& s = store.singers_[static_cast<size_t>(singer)];
  ProfileFiles::remove(ProfileFile::Picture, s.name);
  ProfileFiles::remove(ProfileFile::Thumbnail, s.name);
  ProfileFiles::remove(ProfileFile::Polaroid, s.name);
  s.raw.hasPicture = 0;
  store.saveLocked(SingerStore::singersFilePath(), false);
  return 0;
}

// Tries the given file, then the stock picture, then plain black, and returns 0 in each case, so
// callers cannot tell from the result which one was drawn.
int32_t SingerPictures::drawPicture(ZelDC target, std::u16string_view imagePath) {
  ImagePtr image = loadPicture(plat::utf16ToUtf8(imagePath));
  if (!image) image = loadPicture(stockPicture());
  if (!image) {
    // Without even the stock picture the box goes black: the picture drawn before (another
    // singer's, or one just cleared) must not stay.
    QSize size = TargetCanvas::sizeFor(target, QSize());
    // Without an image there is no size to fall back on, so a target that reports none is left
    // alone.
    if (!size.isEmpty()) TargetCanvas::draw(target, size, [](plat::Surface& s) { s.fill(0x000000u); });
    return 0;
  }
  // The image's own size is passed along as the fallback for a target without a size.
  QSize size = TargetCanvas::sizeFor(target, QSize(image->width(), image->height()));
  TargetCanvas::draw(target, size, [&](plat::Surface& s) { stretchOver(s, *image); });
  return 0;
}

int32_t SingerPictures::copyFromBitmap(ZelDC target, const plat::Surface* bitmap, int32_t width,
                                       int32_t height) {
  if (!bitmap || bitmap->isNull() || width <= 0 || height <= 0) return 0;
  QSize size = TargetCanvas::sizeFor(target, QSize(width, height));
  TargetCanvas::draw(target, size, [&](plat::Surface& s) {
    // The bitmap is scaled to the requested width and height, not to the surface, which may have
    // another size.
    BetterStretchBlt(&s, 0, 0, width, height, bitmap, 0, 0, bitmap->width(), bitmap->height());
  });
  return 0;
}

int32_t SingerPictures::savePicture(ZelDC target, std::u16string_view path, int32_t width,
                                    int32_t height, int32_t brightness, bool stretch) {
  plat::Surface source = TargetCanvas::copyOf(target);
  if (source.isNull()) source = plat::Surface(1, 1);  // a target never drawn into is black
  return BmpWriter::save(source, plat::utf16ToUtf8(path), width, height, brightness, stretch);
}

// Goes through two folders with one rule: regular files with the given extension whose last change
// lies more than 864000 seconds before `now`. A file exactly that old stays, and so does one dated
// in the future, whose age is negative.
int32_t SingerPictures::cleanUpWebTemp(int64_t now) {
  auto sweep = [&](const std::string& folder, std::string_view ext) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> doomed;
    while (dirent* e = ::readdir(d)) {
      std::string_view name(e->d_name);
      // A name that is nothing but the extension is skipped; the length test also keeps the substr
      // offset from wrapping below zero.
      if (name.size() <= ext.size() || !plat::iequalsAscii(name.substr(name.size() - ext.size()), ext))
        continue;
      std::string p = plat::joinPath(folder, std::string(name));
      struct stat st {};
      // lstat does not follow links, so a symbolic link is never counted as a regular file and
      // stays.
      if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (now - static_cast<int64_t>(st.st_mtim.tv_sec) > kWebTempMaxAgeSeconds)
        doomed.push_back(std::move(p));
    }
    ::closedir(d);
    // Deleting waits until the folder is closed, so the entries do not change while readdir walks
    // them.
    for (const std::string& p : doomed) deleteFile(p);
  };
  // Without a data folder the joined paths would not lie below it, so nothing is swept.
  if (engine().dataFolder().empty()) return 0;
  sweep(ProfileFiles::folderOf(ProfileFile::WebPicture), ".jpg");
  sweep(plat::joinPath(engine().dataFolder(), "logs"), ".txt");
  return 0;
}

// Qt gives an empty string when it cannot determine the location, and that is passed on; the
// folder itself need not exist.
std::string SingerPictures::desktopFolder() {
  QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  return d.toStdString();
}

}  // namespace zel
