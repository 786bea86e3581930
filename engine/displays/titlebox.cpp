/*
 * Paints a line's four-row title box and a small LED sample of a chosen colour. Each painter draws
 * on a plain surface; its target-taking counterpart turns down a zero target with -1, asks
 * TargetCanvas for a size and paints inside its draw callback. The box's colours are kept as
 * COLORREF and go through rgb() before they reach the surface, while the LED sample hands its
 * COLORREF on unchanged.
 */
#include "engine/displays/titlebox.h"

#include <cstdio>
#include <mutex>

#include "engine/displays/ledglyphs.h"
#include "engine/picture/targetcanvas.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

// COLORREF values of the box.
constexpr uint32_t kLitBack = 0x400000;
constexpr uint32_t kGreyedBand = 0x401400;
constexpr uint32_t kSingerBand = 0x802800;
constexpr uint32_t kTitleBand = 0x006000;
constexpr uint32_t kGreyedBandText = 0x006060;
constexpr uint32_t kSingerBandText = 0x00F0F0;
constexpr uint32_t kGreyedText = 0x404040;
constexpr uint32_t kUnloadedText = 0xC0C0C0;
constexpr uint32_t kWhiteText = 0xFFFFFF;
constexpr double kTitleFontPoints = 11.0;

uint32_t rgb(uint32_t colorRef) { return plat::rgbFromColorRef(colorRef); }

}  // namespace

void drawTitleBox(plat::Surface& s, const TitleBox& box) {
  static const plat::FontStyle normal = plat::fontInPoints(u"Arial", kTitleFontPoints, false);
  static const plat::FontStyle bold = plat::fontInPoints(u"Arial", kTitleFontPoints, true);
  const QRect area(0, 0, kTitleBoxWidth, kTitleBoxHeight);
  bool anyText = false;
  for (const auto& r : box.rows) anyText = anyText || !r.empty();
  // Lit only when loaded, not greyed and some row has text; a loaded line with four empty rows
  // stays black.
  s.fillRect(area, box.loaded && !box.greyed && anyText ? rgb(kLitBack) : 0);
  constexpr uint32_t kFlags = plat::kTextSingleLine | plat::kTextLeft | plat::kTextTop;
  // Rectangles made from two QPoints include both corners, so rows 1 and 2 share pixel row 18.
  const QRect rowRects[4] = {QRect(QPoint(2, 2), QPoint(161, 18)), QRect(QPoint(2, 18), QPoint(161, 34)),
                             QRect(QPoint(2, 34), QPoint(161, 50)), QRect(QPoint(2, 50), QPoint(161, 67))};
  const uint32_t text = box.greyed ? kGreyedText : box.loaded ? kWhiteText : kUnloadedText;
  if (box.singerRow || box.titleBar) {
    // Greyed wins over the singer band, and that over the title bar, for fill and text alike.
    s.fillRect(QRect(0, 0, kTitleBoxWidth, 20),
               rgb(box.greyed ? kGreyedBand : box.singerRow ? kSingerBand : kTitleBand));
    const uint32_t band = box.greyed ? kGreyedBandText : box.singerRow ? kSingerBandText : kWhiteText;
    s.drawText(rowRects[0], box.rows[0], bold, rgb(band), kFlags);
  } else {
    s.drawText(rowRects[0], box.rows[0], bold, rgb(text), kFlags);
  }
  for (int i = 1; i < 4; ++i) s.drawText(rowRects[i], box.rows[i], normal, rgb(text), kFlags);
}

void drawLcdPreview(plat::Surface& s, uint32_t colorRef) {
  // Digits advance 14 pixels and the colon 7, so the last ends at 35 + 14 = 49, the preview's
  // width.
  DrawLedDigits(s, colorRef, 0, 0, 1);
  DrawLedDigits(s, colorRef, 14, 0, kLedColon);
  DrawLedDigits(s, colorRef, 21, 0, 5);
  DrawLedDigits(s, colorRef, 35, 0, 9);
}

int32_t updateLineText(ZelDC target, const TitleBox& box) {
  if (target == 0) return -1;
  const QSize size = TargetCanvas::sizeFor(target, QSize(kTitleBoxWidth, kTitleBoxHeight));
  TargetCanvas::draw(target, size, [&](plat::Surface& s) { drawTitleBox(s, box); });
  return 0;
}

int32_t drawLcdPreviewOn(ZelDC target, uint32_t colorRef) {
  if (target == 0) return -1;
  // The sample's own surface is made once and kept, as the options dialog redraws it often.
  static std::mutex m;
  static plat::Surface sample(kLcdPreviewWidth, kLcdPreviewHeight);
  // Held until the copy is done, since all callers share the one sample.
  std::lock_guard lk(m);
  if (sample.isNull()) return 0;
  drawLcdPreview(sample, colorRef);
  const QSize size = TargetCanvas::sizeFor(target, sample.rect().size());
  TargetCanvas::draw(target, size, [&](plat::Surface& s) {
    for (int y = 0; y < std::min(s.height(), sample.height()); ++y)
      for (int x = 0; x < std::min(s.width(), sample.width()); ++x) s.row(y)[x] = sample.row(y)[x];
  });
  return 0;
}

std::string colourText(uint32_t colorRef) {
  char buf[8];
  // Red is the low byte: 0x802800 gives "002880". The masks keep it to six digits, which fit buf
  // with their terminator.
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", colorRef & 0xFF, (colorRef >> 8) & 0xFF,
                (colorRef >> 16) & 0xFF);
  return buf;
}

}  // namespace zel
