// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/engine.h"
#include "engine/kscreen/polaroids.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/core/randomvalue.h"
#include "engine/kscreen/screensurface.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "engine/singers/bmpwriter.h"
#include "engine/singers/profilefiles.h"
#include "engine/zel_lists.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr int kFrames = 4;
constexpr char kStockPhoto[] = "noimage.bmp";
constexpr char kCoffeeTable[] = "coffeetable.jpg";
// The photo's part that fills the frame's window, and where the window is.
constexpr QRect kPhotoPart(32, 0, 154, 159);
// Photo pixel (32, 0) lands on (10, 9) and the last one, (185, 158), on (163, 167), which ends
// above the name's box at 173.
constexpr QPoint kPhotoWindow(10, 9);
constexpr uint32_t kNameColour = 0x010101;
constexpr uint32_t kPaper = 0xF4F1EA;  // a frame that cannot be read: plain paper
constexpr size_t kSingerNameUnits = 64;

// Images from loadImageFile go back through FreeImage; ImagePtr does this on every way out and
// skips null.
struct ImageDeleter {
  void operator()(ZelImage* i) const { FreeImage(i); }
};
using ImagePtr = std::unique_ptr<ZelImage, ImageDeleter>;

// The frame pictures and the name's metric are shared by the program's thread (the singers store
// asks) and the screen thread (the upcoming singers and the collage).
struct PolaroidShared {
  std::mutex m;
  PolaroidTextWidth textWidth;  // guarded by m
};

PolaroidShared& shared() {
  static PolaroidShared* s = new PolaroidShared;  // the screen thread may outlive static teardown
  return *s;
}

ImagePtr loadAsset(std::string_view name) {
  auto file = polaroidAsset(name);
  return ImagePtr(file ? loadImageFile(*file, nullptr) : nullptr);
}

// PickPolaroidFrame: one of the four frames at random (plain paper when it cannot be read).
plat::Surface pickFrame() {
  // The remainder is 0 to 3, so a random 6 gives 6 % 4 + 1 = 3 and picks Polaroid3.bmp.
  const int n = randomValue() % kFrames + 1;
  plat::Surface out(kPolaroidWidth, kPolaroidHeight);
  out.fill(kPaper);
  if (ImagePtr frame = loadAsset("Polaroid" + std::to_string(n) + ".bmp")) {
    // Clipped to both pictures: a larger frame is cut, and a smaller one leaves paper showing
    // around it.
    const QRect r = frame->rect() & out.rect();
    for (int y = 0; y < r.height(); ++y)
      std::copy(frame->row(y), frame->row(y) + r.width(), out.row(y));
  }
  return out;
}

int textWidth(std::u16string_view text, const plat::FontStyle& font) {
  {
    // The replacement runs while the lock is held, so it must not call
    // setPolaroidTextWidthForTesting.
    std::lock_guard<std::mutex> lk(shared().m);
    if (shared().textWidth) return shared().textWidth(text, font);
  }
  return plat::Surface::measureText(QRect(), text, font, plat::kTextSingleLine).width();
}

}  // namespace

// Empty before the program folder is known, and when the assets folder or the file is not found.
std::optional<std::string> polaroidAsset(std::string_view name) {
  const std::string& program = engine().programFolder();
  if (program.empty()) return std::nullopt;
  auto assets = plat::findFileNoCase(program, "assets");
  return assets ? plat::findFileNoCase(*assets, std::string(name)) : std::nullopt;
}

void setPolaroidTextWidthForTesting(PolaroidTextWidth f) {
  std::lock_guard<std::mutex> lk(shared().m);
  shared().textWidth = std::move(f);
}

plat::FontStyle polaroidNameFont(int points) {
  plat::FontStyle f = plat::fontInPoints(u"Comic Sans MS", points, true);
  f.antialias = true;
  return f;
}

// Builds the picture in layers: the frame, the photo in its window, the name below, then a pass
// over all pixels. The singer's own photo comes first, then the stock one; with neither there is
// no picture.
std::optional<plat::Surface> makePolaroidPicture(std::u16string_view name) {
  // Only a name the store maps to a file has a photo of its own.
  ImagePtr photo;
  if (auto file = ProfileFiles::existing(ProfileFile::Picture, name))
    photo.reset(loadImageFile(*file, nullptr));
  if (!photo) photo = loadAsset(kStockPhoto);
  if (!photo) return std::nullopt;

  plat::Surface p = pickFrame();
  // A photo smaller than the wanted part fills only what it has, and the frame shows in the rest
  // of the window.
  const QRect part = kPhotoPart & photo->rect();
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const int ty = kPhotoWindow.y() + y - kPhotoPart.top();
    if (ty >= p.height()) break;
    const uint32_t* in = photo->row(y);
    uint32_t* out = p.row(ty);
    for (int x = part.left(); x <= part.right(); ++x) {
      const int tx = kPhotoWindow.x() + x - kPhotoPart.left();
      if (tx < p.width()) out[tx] = in[x] | 0xFF000000u;
    }
  }

  const uint32_t flags = plat::kTextSingleLine | plat::kTextCenter | plat::kTextBottom;
  plat::FontStyle font = polaroidNameFont(14);
  QRect box(QPoint(2, 173), QPoint(169, 195));
  // A name too wide at 14 points is set at 11. Its box ends three pixels higher, at 192 instead of
  // 195, and since the text sits at the bottom it moves up with it.
  if (textWidth(name, font) >= kPolaroidWidth) {
    font = polaroidNameFont(11);
    box = QRect(QPoint(2, 173), QPoint(169, 192));
  }
  p.drawText(box, name, font, kNameColour, flags);

  // Runs last so that it covers frame, photo and name alike: each pixel becomes opaque and each
  // colour byte is raised to at least kPolaroidLowestByte.
  for (int y = 0; y < p.height(); ++y) {
    uint32_t* row = p.row(y);
    for (int x = 0; x < p.width(); ++x) {
      uint32_t v = row[x];
      uint32_t out = 0xFF000000u;
      for (int shift : {16, 8, 0})
        out |= std::max((v >> shift) & 255u, kPolaroidLowestByte) << shift;
      row[x] = out;
    }
  }
  return p;
}

// Gives 0 when the file already exists and no rebuild is asked for, and -1 when the name maps to
// no file. A rebuild removes the old file before the new one is drawn.
int32_t makePolaroidFile(std::u16string_view name, bool rebuild) {
  auto path = ProfileFiles::path(ProfileFile::Polaroid, name);
  if (!path) return -1;
  if (auto existing = ProfileFiles::existing(ProfileFile::Polaroid, name)) {
    if (!rebuild) return 0;
    ProfileFiles::remove(ProfileFile::Polaroid, name);
  }
  std::optional<plat::Surface> p = makePolaroidPicture(name);
  if (!p || !ProfileFiles::makeFolders()) return -1;
  return BmpWriter::save(*p, *path, kPolaroidWidth, kPolaroidHeight, 0, false) == 0 ? 0 : -1;
}

// Reads at most 64 units of the name, so a full buffer needs no terminator. Exceptions end here as
// -1 and do not reach the caller.
int32_t MakePolaroid(const char16_t* name, int32_t rebuild) {
  if (!name) return -1;
  try {
    return makePolaroidFile(plat::u16view(name, kSingerNameUnits), rebuild != 0);
  } catch (...) {
    return -1;
  }
}

// --- the collage ---

std::vector<CollageItem> collageOrder(std::vector<CollageItem> items, size_t count) {
  // Shuffled once, then a stable sort: singers of the same time keep the shuffled order.
  for (size_t i = items.size(); i > 1; --i) {
    // k runs from 0 to i - 1, so an item may also stay where it is.
    const size_t k = static_cast<size_t>(randomValue()) % i;
    std::swap(items[i - 1], items[k]);
  }
  // Newest first: times 5, 9, 5 become 9, 5, 5, with the two fives in shuffled order.
  std::stable_sort(items.begin(), items.end(),
                   [](const CollageItem& a, const CollageItem& b) { return a.time > b.time; });
  // Cut only after the sort, so the newest ones remain.
  if (items.size() > count) items.resize(count);
  return items;
}

// Gives three corners: top left, top right and bottom left. t tilts the picture and g enlarges it.
// For j = 0 with t = 16 and g = 10 they are (460, 108), (770, 124) and (446, 458). The first four
// places are fixed, with only a small tilt and growth.
CollagePlace collagePlace(int j, int c) {
  int x, y, t, g;
  if (j < 4) {
    constexpr QPoint kCorners[4] = {{460, 108}, {1100, 108}, {460, 600}, {1100, 600}};
    t = randomValue() * 50 / kRandomValueMax - 25;
    g = randomValue() * 20 / kRandomValueMax;
    x = kCorners[j].x();
    y = kCorners[j].y();
  } else {
    // The offsets let pictures hang over the left and top edges.
    x = randomValue() * kCollageWidth / kRandomValueMax - 175;
    y = randomValue() * kCollageHeight / kRandomValueMax - 200;
    t = randomValue() * 120 / kRandomValueMax - 60;
    // Older singers get smaller pictures: with c = 60 the added term is 0 for j = 10 and -147 for
    // j = 59.
    g = randomValue() * 100 / kRandomValueMax + (c - j - 50) * 3;
  }
  return CollagePlace{x, y, x + g + 300, y + t, x - t * 7 / 8, y + g + 340};
}

// Each colour keeps a quarter of itself and gains a grey made from the pixel's brightness, weaker
// for older singers. With c = 8, white becomes 142 for j = 0 (e = 10, d = 24) and 86 for j = 7 (e
// = 3). Returning at c = 0 avoids dividing by zero.
void fadePolaroid(plat::Surface& p, int j, int c) {
  if (c <= 0) return;
  const int64_t e = c / 4 + c - j, d = 3LL * c;
  for (int y = 0; y < p.height(); ++y) {
    uint32_t* row = p.row(y);
    for (int x = 0; x < p.width(); ++x) {
      const int64_t r = (row[x] >> 16) & 255, g = (row[x] >> 8) & 255, b = row[x] & 255;
      const int64_t v = std::clamp<int64_t>((e * g / d * 3 / 4 + e * b / d / 2 + e * r / d) / 3, 0, 255);
      auto ch = [v](int64_t c8) { return static_cast<uint32_t>(std::min<int64_t>(c8 / 4 + v, 255)); };
      row[x] = 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
    }
  }
}

// False means nothing was drawn. When singers exist but none has a picture, the table alone is
// drawn and the result is true.
bool drawPolaroidCollage(plat::Surface& target, int width, int height, int maxSingers) {
  const int32_t singers = sngGetSingerCount();
  if (singers <= 0 || target.isNull() || width <= 0 || height <= 0) return false;
  plat::Surface work(kCollageWidth, kCollageHeight);
  if (ImagePtr table = loadAsset(kCoffeeTable))
    BetterStretchBlt(&work, 0, 0, kCollageWidth, kCollageHeight, table.get(), 0, 0, table->width(),
                     table->height());

  // Every saved singer with a picture, newest first; then the first maxSingers of them.
  std::vector<CollageItem> items;
  for (int32_t i = 0; i < singers; ++i) {
    if (sngIsSingerPic(i, 0) != 1) continue;
    char16_t name[kSingerNameUnits] = {};
    int32_t pinned = 0;
    if (sngGetSinger(i, name, &pinned, 0) < 0) continue;
    items.push_back(CollageItem{static_cast<uint32_t>(sngGetLastUpdate(i)),
                                std::u16string(plat::u16view(name, kSingerNameUnits))});
  }
  // A negative maxSingers is raised to 0 first; cast as it is, it would become a huge count and
  // keep everyone.
  items = collageOrder(std::move(items), static_cast<size_t>(std::max(maxSingers, 0)));

  const int c = static_cast<int>(items.size());
  // Goes from oldest to newest, so the newest pictures end up on top.
  for (int j = c - 1; j >= 0; --j) {
    const CollagePlace at = collagePlace(j, c);
    const std::u16string& name = items[static_cast<size_t>(j)].name;
    auto file = ProfileFiles::existing(ProfileFile::Polaroid, name);
    // A missing polaroid is made on the spot. A singer whose polaroid cannot be made or read is
    // skipped, while j and c stay the same for the others.
    if (!file && makePolaroidFile(name, false) == 0) file = ProfileFiles::existing(ProfileFile::Polaroid, name);
    if (!file) continue;
    ImagePtr img(loadImageFile(*file, nullptr));
    if (!img) continue;
    plat::Surface p(kPolaroidWidth, kPolaroidHeight);
    // A file of another size is clipped to the polaroid's size, not stretched.
    const QRect r = img->rect() & p.rect();
    for (int y = 0; y < r.height(); ++y) std::copy(img->row(y), img->row(y) + r.width(), p.row(y));
    fadePolaroid(p, j, c);
    DrawImagePerspective(&work, at.x0, at.y0, at.x1, at.y1, at.x2, at.y2, &p, 0, 0, kPolaroidWidth,
                         kPolaroidHeight);
  }

  // Black stays black on the screen, never the empty area's colour.
  for (int y = 0; y < work.height(); ++y) {
    uint32_t* row = work.row(y);
    for (int x = 0; x < work.width(); ++x)
      if ((row[x] & kPixelColourBits) == 0) row[x] = 0xFF010101u;
  }
  // At the collage's own size the rows are copied as they are; other sizes need the stretch.
  if (width == kCollageWidth && height == kCollageHeight) {
    const QRect r = work.rect() & target.rect();
    for (int y = 0; y < r.height(); ++y) std::copy(work.row(y), work.row(y) + r.width(), target.row(y));
  } else {
    BetterStretchBlt(&target, 0, 0, width, height, &work, 0, 0, kCollageWidth, kCollageHeight);
  }
  return true;
}

}  // namespace zel
