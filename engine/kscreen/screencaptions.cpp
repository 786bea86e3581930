#include "engine/kscreen/screencaptions.h"

#include <algorithm>

#include "engine/core/atomics.h"
#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/screenrules.h"
#include "engine/kscreen/screensurface.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr size_t kSingerCompareUnits = 32;  // the whole singer field
constexpr size_t kSingerPlaceholderLast = 72;  // %SINGER% must begin before this position
constexpr int kHeaderRows = 27, kFooterTop = 243;
constexpr uint32_t kTextBlack = 0x010101;
constexpr uint32_t kColourBits = 0xFFFFFF;

bool placeholderAt(std::u16string_view text, size_t i, std::u16string_view word) {
  if (i + word.size() > text.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char16_t c = text[i + k];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != word[k]) return false;
  }
  return true;
}

}  // namespace

std::u16string expandScreenTemplate(std::u16string_view text, std::u16string_view singer,
                                    std::u16string_view title) {
  if (singer.empty()) return std::u16string(text.substr(0, std::min(text.size(), kCaptionShownUnits)));
  std::u16string out;
  auto append = [&out](std::u16string_view s) {
    out.append(s.substr(0, std::min(s.size(), kTemplateOutputUnits - std::min(out.size(), kTemplateOutputUnits))));
  };
  const size_t n = std::min(text.size(), kTemplateScanUnits);
  for (size_t i = 0; i < n;) {
    if (i < kSingerPlaceholderLast && placeholderAt(text, i, u"%SINGER%")) {
      append(singer);
      i += 8;
    } else if (placeholderAt(text, i, u"%SONG%")) {
      append(title);
      i += 6;
    } else {
      append(text.substr(i, 1));
      ++i;
    }
  }
  if (out.size() > kCaptionShownUnits) out.resize(kCaptionShownUnits);
  return out;
}

void outlineBand(uint32_t* pixels, int w, int h, ptrdiff_t stride, int s, int mode) {
  auto at = [&](int x, int y) -> uint32_t& { return pixels[y * stride + x]; };
  auto mark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint32_t& p = at(x, y);
    if ((p & kColourBits) == 0) p = 1;
  };
  for (int y = 1; y <= h - 2; ++y) {
    for (int x = 1; x <= w - 2; ++x) {
      if ((at(x, y) & kColourBits) <= 1) continue;
      for (int k = 1; k <= s; ++k) {
        mark(x - k, y);
        mark(x + k, y);
        mark(x, y - k);
        mark(x, y + k);
        if (mode == 0) {
          mark(x - k, y - k);
          mark(x + k, y - k);
          mark(x - k, y + k);
          mark(x + k, y + k);
        }
      }
    }
  }
  if (mode != 0) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((at(x, y) & kColourBits) == 1) at(x, y) = kTextBlack;
}

int32_t ScreenCaptions::draw(const OverlayFrame& f, int32_t arg) {
  if (!f.layout || f.layer.isNull()) return 0;
  const KScreenLayout& l = *f.layout;
  const int m = std::clamp<int>(f.mode, 0, 2);
  const int s = f.scale;

  FontKey fk;
  fk.face = readFieldTrimmed(l.captionFont, 31);
  fk.size = ald(l.captionFontSize);
  fk.bold = ald(l.captionBold);
  fk.italic = ald(l.captionItalic);
  fk.scale = s;
  TextKey tk;
  tk.showHeader = ald(l.showHeader[m]);
  tk.showFooter = ald(l.showFooter[m]);
  tk.align = ald(l.captionAlign[m]);
  tk.colour = ald(l.captionColour[m]);
  tk.header = readField(l.headerText[m], kCaptionShownUnits);
  tk.footer = readField(l.footerText[m], kCaptionShownUnits);
  std::u16string title;
  if (f.screenLine) {
    tk.singer = readField(f.screenLine->singer, kSingerCompareUnits - 1);
    title = readField(f.screenLine->displayTitle, 39);
  }
  const bool fontChanged = !haveFont_ || !(fk == fontKey_);
  const bool textChanged = !drawnOnce_ || !(tk == drawn_);
  if (!fontChanged && !textChanged && arg != 2) return 0;
  if (arg == 0) return fontChanged ? 1 : 2;

  if (fontChanged) {
    font_ = plat::fontInPixels(fk.face, std::max(1, plat::pixelsFromPoints(fk.size * s, plat::kDrawingDpi)));
    font_.weight = 400 + 300 * (fk.bold != 0 ? 1 : 0);
    font_.italic = fk.italic != 0;
    font_.antialias = true;
    fontKey_ = fk;
    haveFont_ = true;
  }
  drawn_ = tk;
  drawnOnce_ = true;

  const uint32_t align = tk.align == 1 ? plat::kTextRight : tk.align == 2 ? plat::kTextCenter
                                                                          : plat::kTextLeft;
  clearRows(f.layer, 0, kHeaderRows * s);
  clearRows(f.layer, kFooterTop * s, kScreenGridHeight * s);
  uint32_t rgb = plat::rgbFromColorRef(static_cast<uint32_t>(tk.colour));
  if ((rgb & kColourBits) == 0) rgb = kTextBlack;  // black must stay visible in the layer
  auto trimmed = [](std::u16string t) {
    while (!t.empty() && t.back() == u' ') t.pop_back();
    return t;
  };
  if (tk.showHeader)
    drawBand(f.layer, s, expandScreenTemplate(trimmed(tk.header), tk.singer, title), rgb, align, false);
  if (tk.showFooter)
    drawBand(f.layer, s, expandScreenTemplate(trimmed(tk.footer), tk.singer, title), rgb, align, true);
  return 0;
}

void ScreenCaptions::drawBand(plat::Surface& layer, int s, std::u16string_view text, uint32_t rgb,
                              uint32_t align, bool footer) {
  if (text.empty()) return;
  const int w = kScreenGridWidth * s;
  const uint32_t flags = plat::kTextSingleLine | align | (footer ? plat::kTextBottom : plat::kTextTop);
  QRect shadow, main;
  int bandTop, bandRows;
  if (!footer) {
    shadow = QRect(QPoint(1, 1), QPoint(w - 1, kHeaderRows * s - 1));
    main = QRect(QPoint(0, 0), QPoint(w - 2, kHeaderRows * s - 2));
    bandTop = 0;
    bandRows = kHeaderRows * s;
  } else {
    shadow = QRect(QPoint(1, kFooterTop * s), QPoint(w - 1, kScreenGridHeight * s - 2));
    main = QRect(QPoint(0, kFooterTop * s - 1), QPoint(w - 2, kScreenGridHeight * s - 3));
    bandTop = kFooterTop * s;
    bandRows = (kScreenGridHeight - kFooterTop) * s;
  }
  layer.drawText(shadow, text, font_, kTextBlack, flags);
  layer.drawText(main, text, font_, kTextBlack, flags);
  uint32_t* band = layer.row(bandTop);
  const ptrdiff_t stride = layer.image().bytesPerLine() / 4;
  outlineBand(band, w, bandRows, stride, s, 1);
  outlineBand(band, w, bandRows, stride, s, 0);
  layer.drawText(main, text, font_, rgb, flags);
}

}  // namespace zel
