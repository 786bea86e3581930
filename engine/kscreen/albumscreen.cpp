/*
 * Passes the album of a playing line from the program's thread to the screen thread and paints it
 * on a disc picture. handOver keeps a private copy in pending_ under the mutex; draw takes a
 * snapshot of it, compares that with shown_, and rebuilds the large working picture when needed.
 * The result is scaled into the overlay layer with its colourless pixels left out. Only pending_
 * is shared under the lock, while onScreen_ is atomic so that it can be read without it.
 */
#include "engine/kscreen/albumscreen.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/atomics.h"
#include "engine/core/randomvalue.h"
#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/screenports.h"
#include "engine/kscreen/screensurface.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "engine/singers/displayname.h"
#include "platform/core/paths.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr size_t kAlbumTextUnits = 80;
constexpr size_t kPathUnits = 260;
constexpr char kDiscFile[] = "cd.png";
// Where the cover or the text goes on the disc picture.
constexpr QRect kPictureArea(100, 12, 856, 837);
constexpr uint32_t kTextColour = 0xDDDDDD;
// Not plain 0, because a pixel without colour bits counts as transparent.
constexpr uint32_t kBlack = 0x010101;
constexpr int kFontPoints[3] = {72, 48, 36};
// The disc picture's colourings: 1..5 swap the channels; 6 turns the disc grey.
constexpr int kPermutations = 6;

std::u16string field(const char16_t* f, size_t n) { return readField(f, n); }

}  // namespace

// Only the cover's address is noted here, as a mark for sameAs; handOver copies the pixels once it
// knows that the album is new.
ScreenAlbum ScreenAlbum::fromBlock(const AlbumBlock& b) {
  ScreenAlbum a;
  a.set = true;
  a.lineNumber = b.lineNumber;
  a.coverSource = b.cover;
  a.artist = field(b.artist, kAlbumTextUnits);
  a.album = field(b.albumTitle, kAlbumTextUnits);
  a.title = field(b.songTitle, kAlbumTextUnits);
  a.year = b.year;
  if (b.path) a.path = field(b.path, kPathUnits);
  return a;
}

bool ScreenAlbum::sameAs(const ScreenAlbum& o) const {
  return set == o.set && lineNumber == o.lineNumber && coverSource == o.coverSource &&
         artist == o.artist && album == o.album && title == o.title && year == o.year &&
         path == o.path;
}

// Artist "A", album "B", year 1999 and title "C" give "A\n[B] (1999)\n\nC". The year is added only
// after an artist or album, so a title alone stands without it.
std::u16string albumScreenText(const ScreenAlbum& a, std::u16string_view displayName) {
  std::u16string t = a.artist;
  if (!blankText(a.album)) {
    if (!t.empty()) t += u'\n';
    t += u"[" + a.album + u"]";
  }
  if (!t.empty() && a.year > 0) {
    char y[16];
    std::snprintf(y, sizeof y, " (%04d)", static_cast<int>(a.year));
    for (const char* p = y; *p; ++p) t += static_cast<char16_t>(*p);
  }
  if (!blankText(a.title)) {
    if (!t.empty()) t += u"\n\n";
    t += a.title;
  }
  if (t.empty()) t = std::u16string(displayName);
  return t;
}

// The top byte is kept. For 0xFF102030, p = 2 gives 0xFF301020, and p = 6 repeats the blue value
// as 0xFF303030.
uint32_t permuteChannels(uint32_t px, int p) {
  const uint32_t top = px & 0xFF000000u;
  const uint32_t r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
  auto pack = [top](uint32_t nr, uint32_t ng, uint32_t nb) { return top | nr << 16 | ng << 8 | nb; };
  switch (p) {
    case 1: return pack(r, b, g);
    case 2: return pack(b, r, g);
    case 3: return pack(b, g, r);
    case 4: return pack(g, r, b);
    case 5: return pack(g, b, r);
    case 6: return pack(b, b, b);
    default: return px;
  }
}

int32_t AlbumScreen::handOver(const LineRecord& line, bool showing) {
  ScreenAlbum a = ScreenAlbum::fromBlock(line.album);
  std::lock_guard<std::mutex> lk(m_);
  if (showing) {
    // The same album handed over again ends here, before the costly copy of its cover.
    if (pending_.sameAs(a)) return 0;
    if (line.album.cover && !line.album.cover->isNull())
      a.cover = std::make_shared<const plat::Surface>(QImage(line.album.cover->image().copy()));
    pending_ = std::move(a);
    return kAlbumShown;
  }
  // A line that closed holds no song any more: its album goes too, also when the block was
  // emptied before the line told the screen.
  const bool songGone = ald(line.path[0]) == 0;
  if (pending_.set && pending_.lineNumber == a.lineNumber && (pending_.sameAs(a) || songGone)) {
    pending_ = ScreenAlbum{};
    return kAlbumCleared;
  }
  return 0;
}

int32_t AlbumScreen::pendingLine() const {
  std::lock_guard<std::mutex> lk(m_);
  return pending_.set ? pending_.lineNumber : -1;
}

void AlbumScreen::loadDisc(const OverlayFrame& f) {
  int p = 0;
  // Drawn again until it differs from the last colouring, so two discs in a row never look alike.
  // permutation_ starts at -1, which lets the first draw pass.
  do {
    p = randomValue() * kPermutations / kRandomValueMax;
  } while (p == permutation_);
  permutation_ = p;
  working_ = plat::Surface(kPictureWidth, kPictureHeight);
  fillRaw(working_, working_.rect(), 0);
  const std::string program = f.ports.programFolder();
  if (!program.empty()) {
    auto assets = plat::findFileNoCase(program, "assets");
    auto file = assets ? plat::findFileNoCase(*assets, kDiscFile) : std::nullopt;
    if (file) {
      if (ZelImage* img = loadImageFile(*file, nullptr)) {
        // The overlap of both rectangles crops a larger image and leaves the rest of the picture
        // at 0 for a smaller one.
        QRect r = img->rect() & working_.rect();
        for (int y = 0; y < r.height(); ++y) {
          const uint32_t* in = img->row(y);
          uint32_t* out = working_.row(y);
          for (int x = 0; x < r.width(); ++x)
            out[x] = (in[x] & kPixelColourBits) ? permuteChannels(in[x], p) : 0;
        }
        FreeImage(img);
      }
    }
  }
  // Set even when no disc file was found; the cover or text then goes on the blank picture.
  haveWorking_ = true;
}

int32_t AlbumScreen::draw(const OverlayFrame& f, int32_t arg, size_t listTextLength) {
  const KScreenLayout* l = f.layout;
  if (!l || f.layer.isNull()) return 0;
  const int s = f.scale;
  // While one of these conditions holds the album gives way, and onScreen_ drops without the layer
  // being touched.
  if (f.mode == 1 || f.mode == 2 || (ald(l->showList) != 0 && listTextLength >= 2) ||
      (ald(l->pictureStyle[0]) == 1 && ald(l->pictureCount[0]) > 1)) {
    onScreen_ = false;
    return 0;
  }
  // In this state nothing new is painted. An asking call (arg 0) leaves onScreen_ alone, so the
  // drawing call after it still returns 1 once; later calls return 0.
  if (ald(l->albumScreen) == 2) {
    if (!onScreen_) return 0;
    if (arg != 0) onScreen_ = false;
    return 1;
  }
  ScreenAlbum pending;
  {
    std::lock_guard<std::mutex> lk(m_);
    // The copy shares ownership of the cover, so its pixels stay alive while drawn even if
    // handOver replaces pending_ meanwhile.
    pending = pending_;
  }
  const bool differ = !pending.sameAs(shown_);
  if (arg == 0) return differ ? 1 : 0;
  if (arg == 1 && !differ) return 0;

  // Text is painted into the disc's own pixels, so a new text album needs a fresh disc or the
  // former text would show through. A cover is stretched over the whole picture area and can reuse
  // the disc.
  if (!haveWorking_ || (!pending.cover && differ)) loadDisc(f);
  shown_ = pending;
  if (pending.cover) {
    BetterStretchBlt(&working_, kPictureArea.x(), kPictureArea.y(), kPictureArea.width(),
                     kPictureArea.height(), pending.cover.get(), 0, 0, pending.cover->width(),
                     pending.cover->height());
  } else {
    if (blankText(pending.artist) && blankText(pending.album) && pending.path.empty()) {
      // QRect built from two points includes the second one, hence the -1: at scale 1 this clears
      // 300 x 216 pixels from (93, 27).
      clearRect(f.layer, QRect(QPoint(93 * s, 27 * s), QPoint(393 * s - 1, 243 * s - 1)));
      onScreen_ = false;
      return 1;
    }
    const std::u16string text = albumScreenText(
        pending, pending.path.empty() ? std::u16string() : FormatSongDisplayName(pending.path, false));
    const uint32_t flags = plat::kTextWordBreak | plat::kTextCenter;
    const QRect room(0, 0, kPictureArea.width(), kPictureArea.height());
    plat::FontStyle font;
    QRect need;
    // Takes the first size that fits, from large to small. If none does, the smallest stays and
    // its height is limited below.
    for (int points : kFontPoints) {
      font = plat::fontInPoints(u"Calibri", points, true);
      need = plat::Surface::measureText(room, text, font, flags);
      if (need.width() <= room.width() && need.height() <= room.height()) break;
    }
    const int h = std::min(need.height(), kPictureArea.height());
    // Centres the text vertically: a height of 237 starts at 12 + (837 - 237) / 2 = 312.
    const QRect at(kPictureArea.x(), kPictureArea.y() + (kPictureArea.height() - h) / 2,
                   kPictureArea.width(), h);
    working_.drawText(at, text, font, kTextColour, flags);
  }
  // Lies two units inside the disc's place on each side, so transparent disc pixels there show
  // black behind a cover.
  if (pending.cover) fillRaw(f.layer, QRect(118 * s, 29 * s, 244 * s, 212 * s), kBlack);
  // The disc into its place, its black (0) pixels left out.
  plat::Surface scaled(248 * s, 216 * s);
  fillRaw(scaled, scaled.rect(), 0);
  // The 992 x 864 picture is four times 248 x 216, so at scale 4 the sizes match exactly.
  scaled.drawImage(scaled.rect(), working_, working_.rect(), true);
  const int x0 = 116 * s, y0 = 27 * s;
  for (int y = 0; y < scaled.height() && y0 + y < f.layer.height(); ++y) {
    const uint32_t* in = scaled.row(y);
    uint32_t* out = f.layer.row(y0 + y);
    for (int x = 0; x < scaled.width() && x0 + x < f.layer.width(); ++x)
      if (in[x] & kPixelColourBits) out[x0 + x] = in[x];
  }
  onScreen_ = true;
  return 1;
}

}  // namespace zel
