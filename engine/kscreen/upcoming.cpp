// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/atomics.h"
#include "engine/kscreen/upcoming.h"

#include <algorithm>

#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/penbox.h"
#include "engine/kscreen/polaroids.h"
#include "engine/kscreen/screenports.h"
#include "engine/kscreen/screensurface.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "engine/singers/profilefiles.h"
#include "engine/singers/singerpictures.h"
#include "platform/core/text.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr uint32_t kOutline = 0x010101;
constexpr uint32_t kPhotoFloor = 0x080808;  // photos never hold the layer's transparent 0
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char16_t* kCaptions[UpcomingSingers::kSingers] = {
    u"Coming Up Next...", u"Later...", u"And Later Still..."};
// In layout units, 72 apart: a square 62 high from 32 ends at 94, which leaves 10 before the next
// at 104.
constexpr int kSquareTop[UpcomingSingers::kSingers] = {32, 104, 176};
constexpr size_t kListFontUnits = 32;

// The text up to its first NUL, at most `units` of it, cut where a character ends.
std::u16string boundedText(const char16_t* text, size_t units) {
  if (!text) return {};
  // One unit beyond the limit is looked at, so that the cut can tell a character straddling it:
  // with a limit of 79, a surrogate pair in units 78 and 79 is dropped whole and 78 units remain.
  std::u16string_view v = plat::u16view(text, units + 1);
  return std::u16string(v.substr(0, plat::utf16PrefixLength(v, units)));
}

// Cuts a pending name of up to 79 units to the 39 that are shown. Two names that differ only after
// that have the same shown form, so a refresh of changed names makes no new picture for them.
std::u16string shownForm(std::u16string_view pending) {
  return std::u16string(pending.substr(0, plat::utf16PrefixLength(pending, UpcomingSingers::kShownNameUnits - 1)));
}

// Scales layout units to pixels, with right and bottom exclusive; the -1 is there because QRect's
// corner points are inclusive. At scale 2, 5 to 475 becomes pixels 10 to 949, a width of 940.
QRect units(int s, int l, int t, int r, int b) {
  return QRect(QPoint(l * s, t * s), QPoint(r * s - 1, b * s - 1));
}

struct ImageDeleter {
  void operator()(ZelImage* i) const { FreeImage(i); }
};

// Copies without scaling, cut to what both surfaces have; a smaller source leaves the rest of the
// target as it was, so callers fill it first. The opaque top byte keeps a black pixel from
// becoming the transparent 0.
void copyTopLeft(plat::Surface& to, const plat::Surface& from, int w, int h) {
  const QRect r = QRect(0, 0, w, h) & from.rect() & to.rect();
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) to.row(y)[x] = from.row(y)[x] | 0xFF000000u;
}

}  // namespace

// --- the program's thread ---

int32_t UpcomingSingers::setName(int32_t index, const char16_t* name) {
  // A new name alone raises the state no further than kNameChanged, which refreshPictures()
  // ignores; it takes a call of setChanged() to have the pictures made.
  if (index < 0 || index >= kSingers) return -1;
  const std::u16string n = boundedText(name, kPendingNameUnits - 1);
  std::lock_guard<std::mutex> lk(m_);
  std::u16string& p = pending_[static_cast<size_t>(index)];
  if (n == p) return 0;
  // The newest names win, also while a refresh is pending: the program routinely hands over two
  // sets within one frame, and the later one is what the queue holds.
  p = n;
  // Lets refreshPictures() notice a name that arrives while it is loading pictures without the
  // lock.
  ++nameChanges_;
  if (state_ == kNothing) state_ = kNameChanged;
  return 0;
}

// With flag 0, kNothing stays, kNameChanged and kRefreshChanged give kRefreshChanged, and
// kRefreshAll stays. Any other flag gives kRefreshAll.
int32_t UpcomingSingers::setChanged(int32_t flag) {
  std::lock_guard<std::mutex> lk(m_);
  // A refresh of all pictures already asked for is not made smaller by a later call.
  if (state_ != kNothing || flag != 0) state_ = flag != 0 || state_ == kRefreshAll ? kRefreshAll : kRefreshChanged;
  return 0;
}

int32_t UpcomingSingers::setText(const char16_t* text) {
  std::u16string t = boundedText(text, kListTextUnits - 1);
  // An empty pendingText_ means that nothing is waiting, so a list to be emptied is handed over as
  // one space; otherwise draw() would never take it.
  if (t.empty()) t = u" ";
  std::lock_guard<std::mutex> lk(m_);
  if (t == shownText_) {
    // An older text not yet taken would otherwise replace the one shown.
    pendingText_.clear();
    return 0;
  }
  pendingText_ = std::move(t);
  listChanges_ = 1;
  return 0;
}

// --- what tests and the renderer read ---

int32_t UpcomingSingers::state() const {
  std::lock_guard<std::mutex> lk(m_);
  return state_;
}
// The index is not checked, so it must be 0 to kSingers - 1. The text is returned as a copy, which
// stays valid after the lock is released.
std::u16string UpcomingSingers::pendingName(int i) const {
  std::lock_guard<std::mutex> lk(m_);
  return pending_[static_cast<size_t>(i)];
}
std::u16string UpcomingSingers::shownName(int i) const {
  std::lock_guard<std::mutex> lk(m_);
  return shown_[static_cast<size_t>(i)];
}
std::u16string UpcomingSingers::pendingListText() const {
  std::lock_guard<std::mutex> lk(m_);
  return pendingText_;
}
std::u16string UpcomingSingers::shownListText() const {
  std::lock_guard<std::mutex> lk(m_);
  return shownText_;
}
int32_t UpcomingSingers::listChangeCount() const {
  std::lock_guard<std::mutex> lk(m_);
  return listChanges_;
}
bool UpcomingSingers::firstSingerNamed() const {
  std::lock_guard<std::mutex> lk(m_);
  return !shown_[0].empty();
}
size_t UpcomingSingers::shownListTextLength() const {
  std::lock_guard<std::mutex> lk(m_);
  return shownText_.size();
}

// --- the screen thread ---

void UpcomingSingers::loadPictureStock(int scale) {
  // The stock picture and the entries' surfaces are made once; the name font is made again
  // whenever the scale changes.
  if (fontScale_ != 0 && fontScale_ == scale) return;
  if (!stockLoaded_) {
    // Set before the file is tried, so a missing or unreadable stock picture is not looked for
    // again at each call.
    stockLoaded_ = true;
    if (auto file = polaroidAsset("noimage.bmp"))
      if (ZelImage* img = loadImageFile(*file, nullptr)) {
        stock_ = plat::Surface(img->image().copy());
        FreeImage(img);
      }
    for (Entry& e : entries_) {
      e.picture = plat::Surface(kPictureWidth, kPictureHeight);
      e.picture.fill(kPhotoFloor);
      if (stock_) copyTopLeft(e.picture, *stock_, kPictureWidth, kPictureHeight);
      e.polaroid = plat::Surface(kPolaroidWidth, kPolaroidHeight);
    }
  }
  nameFont_ = plat::fontInPoints(u"Comic Sans MS", 5.0 * scale, true);
  nameFont_.antialias = true;
  fontScale_ = scale;
}

// Makes both pictures of one entry, the plain photo for the squares and the captioned polaroid. It
// works without the lock, because the entries belong to the screen thread.
void UpcomingSingers::refreshEntry(int i, const std::u16string& name) {
  Entry& e = entries_[static_cast<size_t>(i)];
  ++picturesMade_;
  // The photo.
  std::unique_ptr<ZelImage, ImageDeleter> photo;
  std::string path;
  if (SingerPictures::getSingerPic(name, &path) == 0) photo.reset(loadImageFile(path, nullptr));
  // A photo smaller than the entry leaves a margin, and a photo fills at most 159 of the 163 rows;
  // the fill keeps the previous singer's pixels from showing there.
  e.picture.fill(kPhotoFloor);
  if (photo) copyTopLeft(e.picture, *photo, kPictureWidth, kPhotoHeight);
  else if (stock_) copyTopLeft(e.picture, *stock_, kPictureWidth, kPictureHeight);
  // The colour is compared as one 24-bit number, not channel by channel: 0x000010 lies below
  // 0x080808 and is raised to it, while 0x090000 stays as it is.
  for (int y = 0; y < e.picture.height(); ++y) {
    uint32_t* row = e.picture.row(y);
    for (int x = 0; x < e.picture.width(); ++x)
      if ((row[x] & kPixelColourBits) < kPhotoFloor) row[x] = 0xFF000000u | kPhotoFloor;
  }

  // The polaroid: from its file for a name that has one, else made here and kept in memory.
  std::optional<plat::Surface> pol;
  if (ProfileFiles::stem(name)) {
    makePolaroidFile(name, false);
    if (auto file = ProfileFiles::existing(ProfileFile::Polaroid, name))
      if (ZelImage* img = loadImageFile(*file, nullptr)) {
        pol = plat::Surface(img->image().copy());
        FreeImage(img);
      }
  } else {
    pol = makePolaroidPicture(name);
  }
  if (!pol) return;  // the entry keeps what it showed
  // Cleared to transparent first, since the polaroid may be smaller than the entry and the old
  // caption must go.
  e.polaroid.fill(0);
  copyTopLeft(e.polaroid, *pol, kPolaroidWidth, kPolaroidHeight);
  const plat::FontStyle font = previewCaptionFont();
  const uint32_t flags = plat::kTextSingleLine | plat::kTextCenter | plat::kTextBottom;
  // The dark copy, one pixel right and down, is the shadow of the white text. The caption depends
  // on the place in the queue, so it goes on the entry's copy and not into the singer's file.
  e.polaroid.drawText(QRect(QPoint(13, 11), QPoint(174, 40)), kCaptions[i], font, kPhotoFloor, flags);
  e.polaroid.drawText(QRect(QPoint(12, 10), QPoint(173, 39)), kCaptions[i], font, kWhite, flags);
}

// Takes the names over under the lock, makes the pictures without it so that the program's thread
// is not held up by file loading, then locks again to settle the state.
void UpcomingSingers::refreshPictures(const OverlayFrame& f) {
  std::array<std::optional<std::u16string>, kSingers> todo;
  uint64_t takenChanges = 0;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (state_ < kRefreshChanged) return;
  }
  // Returns before anything is taken over, so the request stays in state_ and is tried again at
  // the next call.
  if (f.ports.dataFolder().empty()) return;
  {
    std::lock_guard<std::mutex> lk(m_);
    const bool all = state_ == kRefreshAll;
    // Read under the same lock as the names. If it is 5 here and 6 at the end, a name came in
    // meanwhile, and the state stays at kRefreshChanged or above instead of going back to
    // kNothing.
    takenChanges = nameChanges_;
    for (size_t i = 0; i < kSingers; ++i) {
      const std::u16string shown = shownForm(pending_[i]);
      if (!all && shown == shown_[i]) continue;
      // An empty name is taken over too, but gets no new picture; the drawing methods skip an
      // entry whose shown name is empty.
      shown_[i] = shown;
      todo[i] = shown;
    }
  }
  loadPictureStock(f.scale);
  for (int i = 0; i < kSingers; ++i)
    if (todo[static_cast<size_t>(i)] && !todo[static_cast<size_t>(i)]->empty())
      refreshEntry(i, *todo[static_cast<size_t>(i)]);
  std::lock_guard<std::mutex> lk(m_);
  // Makes the next draw() see a change even if the layout is the same.
  ++listChanges_;
  // Names that came while the pictures were made are made at the next frame.
  state_ = nameChanges_ == takenChanges ? kNothing : std::max(state_, int32_t{kRefreshChanged});
}

// Makes the list font again only when a value it depends on differs, and tells whether it did.
// listFont_ starts with INT32_MIN values, so the first call makes one.
bool UpcomingSingers::updateListFont(const KScreenLayout& l, int s) {
  ListFont want;
  want.face = readFieldTrimmed(l.listFont, kListFontUnits);
  want.size = ald(l.listFontSize);
  // Reduced to 0 or 1, so that a change from one nonzero value to another does not count as a new
  // font.
  want.bold = ald(l.listBold) != 0 ? 1 : 0;
  want.italic = ald(l.listItalic) != 0 ? 1 : 0;
  want.scale = s;
  if (want.face == listFont_.face && want.size == listFont_.size && want.bold == listFont_.bold &&
      want.italic == listFont_.italic && want.scale == listFont_.scale)
    return false;
  // The size is limited here while want.size keeps the layout's value for the comparison. At scale
  // 2, a size of 0 gives 2 points and 300 gives 400.
  want.font = plat::fontInPoints(want.face.empty() ? u"Arial" : want.face,
                                 static_cast<double>(std::clamp(want.size, 1, 200)) * s, false);
  want.font.weight = want.bold ? 700 : 400;
  want.font.italic = want.italic != 0;
  listFont_ = std::move(want);
  return true;
}

void UpcomingSingers::drawList(const OverlayFrame& f, const KScreenLayout& l) {
  const int s = f.scale, x = ald(l.listLeft);
  const std::u16string text = shownListText();
  // The nine rectangles must keep the same size, 475 - x by 216 units: the text is wrapped to the
  // width, and a different one could break the lines elsewhere and pull the outline away from the
  // text.
  const uint32_t flags = plat::kTextWordBreak;
  const QRect outline[] = {units(s, x + 1, 28, 476, 244), units(s, x - 1, 28, 474, 244),
                           units(s, x + 1, 26, 476, 242), units(s, x - 1, 26, 474, 242),
                           units(s, x + 1, 27, 476, 243), units(s, x - 1, 27, 474, 243),
                           units(s, x, 26, 475, 242),     units(s, x, 28, 475, 244)};
  for (const QRect& r : outline) f.layer.drawText(r, text, listFont_.font, kOutline, flags);
  f.layer.drawText(units(s, x, 27, 475, 243), text, listFont_.font,
                   plat::rgbFromColorRef(static_cast<uint32_t>(ald(l.listColour))), flags);
}

void UpcomingSingers::drawSquares(const OverlayFrame& f, const KScreenLayout& l, int count) {
  const int s = f.scale;
  const uint32_t colour = plat::rgbFromColorRef(static_cast<uint32_t>(ald(l.listColour)));
  const uint32_t flags = plat::kTextSingleLine | plat::kTextBottom;
  // Counts down, so the first singer is drawn last and lies on top where a long name or a frame
  // overlaps. `count` is the index of the last singer, not their number.
  for (int i = count; i >= 0; --i) {
    const std::u16string name = shownName(i);
    if (name.empty()) continue;
    const int y = kSquareTop[i];
    // The source height is kPhotoHeight, which leaves out the four rows below the photo.
    BetterStretchBlt(&f.layer, 5 * s, y * s, 85 * s, 62 * s, &entries_[static_cast<size_t>(i)].picture,
                     0, 0, kPictureWidth, kPhotoHeight);
    drawPenPath(f.layer,
                {{5 * s, y * s}, {90 * s, y * s}, {90 * s, (y + 62) * s}, {5 * s, (y + 62) * s}, {5 * s, y * s}},
                s, colour);
    const QRect box = units(s, 7, y, 91, y + 61);
    // These shifts are pixels, not layout units: four dark copies at the corners of a 2 pixel
    // square, with the coloured text in its middle at (1, 1), give an outline of one pixel at any
    // scale.
    for (QPoint d : {QPoint(0, 0), QPoint(2, 0), QPoint(2, 2), QPoint(0, 2)})
      f.layer.drawText(box.translated(d), name, nameFont_, kOutline, flags);
    f.layer.drawText(box.translated(1, 1), name, nameFont_, colour, flags);
  }
}

void UpcomingSingers::drawPolaroids(const OverlayFrame& f, const KScreenLayout& l, int count) {
  const int s = f.scale;
  struct Corners {
    int x0, y0, x1, y1, x2, y2;
  };
  const bool standby = f.mode == 0;
  const bool wide = standby && ald(l.pictureCount[0]) > 1;
  // Each row holds the top left, top right and bottom left corners in layout units; their uneven
  // values give the tilt. The wide set enlarges the first polaroid to about 181 by 210 units and
  // moves the second to the right.
  const Corners at[kSingers] = {
      wide ? Corners{8, 30, 189, 27, 12, 240} : Corners{5, 28, 93, 30, 3, 127},
      wide ? Corners{355, 27, 440, 30, 351, 126} : Corners{3, 144, 91, 142, 5, 243},
      Corners{300, 138, 385, 135, 304, 234},
  };
  for (int i = 0; i < kSingers; ++i) {
    if (shownName(i).empty()) continue;
    // With count 0 the first polaroid stands alone, 1 adds the second, and 2 adds the third, which
    // has a place on the standby screen only.
    if (i == 1 && count < 1) continue;
    if (i == 2 && (count < 2 || !standby)) continue;
    const Corners& c = at[i];
    DrawImagePerspective(&f.layer, c.x0 * s, c.y0 * s, c.x1 * s, c.y1 * s, c.x2 * s, c.y2 * s,
                         &entries_[static_cast<size_t>(i)].polaroid, 0, 0, kPolaroidWidth, kPolaroidHeight);
  }
}

// Works in two halves: the list, in mode 0 only, then the pictures. Both look at listChanges_, so
// it is reset after the second half and not between them. Even with argument 0 a waiting text is
// taken over and the list's position is written.
int32_t UpcomingSingers::draw(const OverlayFrame& f, int32_t arg) {
  if (!f.layout || f.layer.isNull() || (f.mode != 0 && f.mode != 1)) return 0;
  // The engine places the list itself each time it draws it (the layout's listLeft and listTop).
  KScreenLayout& l = *const_cast<KScreenLayout*>(f.layout);
  const int s = f.scale, m = f.mode;
  int32_t result = 0;

  if (m == 0) {
    // The squares end at unit 90 (5 + 85), so the list starts at 94 beside them, or at 8 when no
    // pictures are shown.
    ast(l.listLeft, ald(l.showPictures[0]) != 0 ? 94 : 8);
    ast(l.listTop, 27);
    int32_t changes;
    {
      std::lock_guard<std::mutex> lk(m_);
      if (!pendingText_.empty() && pendingText_ != shownText_) {
        shownText_ = std::move(pendingText_);
        // A moved-from string has no guaranteed content, and an empty one is the sign that nothing
        // waits.
        pendingText_.clear();
        // Counted here as well as in setText(), because a draw() may have reset the counter
        // between the two.
        ++listChanges_;
      }
      changes = listChanges_;
    }
    const bool fontMade = updateListFont(l, s);
    const Used now{ald(l.listLength), ald(l.showList), ald(l.listColour), ald(l.listLeft),
                   ald(l.listTop), s};
    const bool changed = changes != 0 || fontMade || arg == 2 || now.listLength != used_.listLength ||
                         now.showList != used_.showList || now.listColour != used_.listColour ||
                         now.listLeft != used_.listLeft || now.listTop != used_.listTop ||
                         now.scale != used_.scale;
    // Leaves before used_ is updated, so merely asking does not use up a changed colour, length or
    // position.
    if (arg == 0 && changed) return 1;
    used_ = now;
    if (changed) {
      clearRect(f.layer, units(s, 4, 27, 400, 243));
      // Matches the wide layout of drawPolaroids(), whose large pictures take the list's room, so
      // the list is left out.
      const bool polaroidsFill = ald(l.pictureStyle[0]) == 1 && ald(l.showPictures[0]) != 0 &&
                                 ald(l.pictureCount[0]) > 1;
      if (now.showList != 0 && !polaroidsFill) drawList(f, l);
      result = 1;
    }
  }

  if (ald(l.showPictures[m]) == 0) {
    std::lock_guard<std::mutex> lk(m_);
    listChanges_ = 0;
    return result;
  }
  // The count is limited to 0 to 2, because it serves as an index into three entries: a layout
  // value of 5 becomes 2 and shows three singers.
  const UsedPictures now{ald(l.listColour), ald(l.pictureStyle[m]), s,
                         std::clamp(ald(l.pictureCount[m]), 0, kSingers - 1)};
  if (arg != 2) {
    // A text taken over above has left the counter nonzero, so the pictures are drawn again after
    // their area was cleared along with the list.
    const bool changed = listChangeCount() != 0 || now.listColour != usedPictures_.listColour ||
                         now.style != usedPictures_.style || now.scale != usedPictures_.scale ||
                         now.count != usedPictures_.count;
    if (arg == 0) return changed ? 1 : 0;
    if (!changed) return result;
  }
  loadPictureStock(s);
  if (now.style == 0) drawSquares(f, l, now.count);
  else if (now.style == 1) drawPolaroids(f, l, now.count);
  usedPictures_ = now;
  // A text set while the pictures were drawn is not lost by this reset: it still waits in
  // pendingText_, and taking it over counts a change again.
  std::lock_guard<std::mutex> lk(m_);
  listChanges_ = 0;
  return 1;
}

}  // namespace zel
