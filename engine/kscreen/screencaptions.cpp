/*
 * Draws the header and footer captions of the karaoke screen into the overlay layer, and only when
 * something they depend on has changed or the caller insists. ScreenCaptions::draw copies the
 * layout's fields into two keys, compares them with those of the last drawing and sends each
 * caption through expandScreenTemplate to drawBand. There the text goes in twice in near-black,
 * outlineBand runs in mode 1 and then mode 0, and the text goes in again in its own colour. Colour
 * 0 is transparent in the layer and 1 marks outline pixels between the two passes, so text must be
 * above 1 to be outlined.
 */
#include "engine/kscreen/screencaptions.h"

#include <algorithm>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenrules.h"
#include "engine/kscreen/screensurface.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr size_t kSingerCompareUnits = 32;  // the whole singer field
constexpr size_t kSingerPlaceholderLast = 72;  // %SINGER% must begin before this position
constexpr int kHeaderRows = 27, kFooterTop = 243;
// Black that is neither 0, which would be transparent, nor 1, which outlineBand uses as its mark;
// being above 1 it counts as text there.
constexpr uint32_t kTextBlack = 0x010101;
constexpr uint32_t kColourBits = 0xFFFFFF;

// Only the text's a to z are raised to capitals, so `word` has to be given in capitals. A
// placeholder cut off by the end of the text does not match.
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
  // With no singer even %SONG% stays in the caption as typed.
  if (singer.empty()) return std::u16string(text.substr(0, std::min(text.size(), kCaptionShownUnits)));
  std::u16string out;
  auto append = [&out](std::u16string_view s) {
    out.append(s.substr(0, std::min(s.size(), kTemplateOutputUnits - std::min(out.size(), kTemplateOutputUnits))));
  };
  // The limit holds for where a placeholder starts, not where it ends: %SONG% at position 73 is
  // still matched whole, since placeholderAt looks at the full text. Names put in are not scanned
  // again, so a title containing %SINGER% appears literally.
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
  if (w <= 0 || h <= 0 || s <= 0) return;
  // The text pixels whose outline is drawn: above 1, inside the band's one-pixel edge. Only the
  // box around them (and s pixels more) can change.
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 1; y <= h - 2; ++y) {
    const uint32_t* row = pixels + y * stride;
    for (int x = 1; x <= w - 2; ++x)
      if ((row[x] & kColourBits) > 1) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  // From here right >= 0 means that text was found. Without text, mode 1 has nothing to do, but
  // mode 0 must still go on to blacken marks left by the first pass.
  if (right >= 0) {
    left = std::max(0, left - s), right = std::min(w - 1, right + s);
    top = std::max(0, top - s), bottom = std::min(h - 1, bottom + s);
  } else if (mode != 0) {
    return;
  }
  const int bw = right - left + 1, bh = bottom - top + 1;
  std::vector<uint8_t> text, reached;
  if (right >= 0) {
    text.assign(static_cast<size_t>(bw) * bh, 0);
    reached.assign(text.size(), 0);
    // The box grown by s may take in the band's edge pixels, so the loops leave them out again, as
    // the search above did.
    for (int y = std::max(top, 1); y <= std::min(bottom, h - 2); ++y)
      for (int x = std::max(left, 1); x <= std::min(right, w - 2); ++x)
        text[(y - top) * bw + (x - left)] = (pixels[y * stride + x] & kColourBits) > 1;
  }
  // A pixel is reached when a text pixel lies 1 to s steps from it along one of the directions:
  // a count of text pixels over a window of 2s + 1 cells slides along every line of the box.
  auto sweep = [&](int x0, int y0, int dx, int dy) {
    // The number of cells from the start to where the line leaves the box. An upward diagonal from
    // row y0 has at most y0 + 1 cells.
    int n = dx ? bw - x0 : bh - y0;
    if (dy > 0) n = std::min(n, bh - y0);
    if (dy < 0) n = std::min(n, y0 + 1);
    const ptrdiff_t step = static_cast<ptrdiff_t>(dy) * bw + dx;
    const uint8_t* t = text.data() + static_cast<ptrdiff_t>(y0) * bw + x0;
    uint8_t* r = reached.data() + static_cast<ptrdiff_t>(y0) * bw + x0;
    int count = 0;
    // Cells 0 to s - 1 are counted ahead; the loop adds cell i + s and drops cell i - s - 1. With
    // s = 2, step 0 covers cells 0 to 2 and step 3 covers cells 1 to 5.
    for (int i = 0; i < std::min(n, s); ++i) count += t[i * step];
    for (int i = 0; i < n; ++i) {
      if (i + s < n) count += t[(i + s) * step];
      if (i - s - 1 >= 0) count -= t[(i - s - 1) * step];
      // The cell itself is taken off the count, as only other text pixels can reach it.
      if (count - t[i * step] > 0) r[i * step] = 1;
    }
  };
  if (right >= 0) {
    for (int y = 0; y < bh; ++y) sweep(0, y, 1, 0);
    for (int x = 0; x < bw; ++x) sweep(x, 0, 0, 1);
    if (mode == 0) {
      // Diagonals start in the left column and along the top or bottom row; x begins at 1 because
      // the corner's diagonal has already been swept.
      for (int y = 0; y < bh; ++y) sweep(0, y, 1, 1);
      for (int x = 1; x < bw; ++x) sweep(x, 0, 1, 1);
      for (int y = 0; y < bh; ++y) sweep(0, y, 1, -1);
      for (int x = 1; x < bw; ++x) sweep(x, bh - 1, 1, -1);
    }
    for (int y = top; y <= bottom; ++y) {
      uint32_t* row = pixels + y * stride;
      const uint8_t* r = reached.data() + (y - top) * bw - left;
      for (int x = left; x <= right; ++x)
        if ((row[x] & kColourBits) == 0 && r[x]) row[x] = mode == 0 ? kTextBlack : 1;
    }
  }
  if (mode != 0) return;
  // The marks of the first pass, wherever they are, become black.
  for (int y = 0; y < h; ++y) {
    uint32_t* row = pixels + y * stride;
    for (int x = 0; x < w; ++x)
      if ((row[x] & kColourBits) == 1) row[x] = kTextBlack;
  }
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
  tk.qrShown = f.qrShown;
  std::u16string title;
  if (f.screenLine) {
    tk.singer = readField(f.screenLine->singer, kSingerCompareUnits - 1);
    title = readField(f.screenLine->displayTitle, 39);
  }
  // The keys hold copies of the values, so the live layout may change afterwards without
  // disturbing the comparison. A mode switch counts only through the fields it selects: two modes
  // with equal captions need no redraw.
  const bool fontChanged = !haveFont_ || !(fk == fontKey_);
  const bool textChanged = !drawnOnce_ || !(tk == drawn_);
  if (!fontChanged && !textChanged && arg != 2) return 0;
  // Asking leaves the stored keys alone, so the drawing call that follows still finds the change.
  // A changed font is reported ahead of changed texts.
  if (arg == 0) return fontChanged ? 1 : 2;

  if (fontChanged) {
    // The point size grows with the scale, which is why the scale is part of the font key. The
    // pixel size is kept at 1 or more.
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
  // Both bands, 27 grid rows each, are cleared before the show flags are looked at, so a caption
  // that was switched off disappears. At scale 4 they are rows 0 to 107 and 972 to 1079.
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
  // The default footer asks guests to scan the QR code: without a code it would promise nothing.
  const std::u16string footer = trimmed(tk.footer);
  // The comparison uses the trimmed text before expansion, so trailing spaces do not keep the
  // promise on screen.
  if (tk.showFooter && (tk.qrShown || footer != kScanPromise))
    drawBand(f.layer, s, expandScreenTemplate(footer, tk.singer, title), rgb, align, true);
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
    // QRect takes the corner points as inclusive. Both rectangles have the same size and lie one
    // pixel apart diagonally, so the two texts are aligned alike and the shadow falls one pixel
    // right and down.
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
  // outlineBand steps in 32-bit pixels, not bytes.
  const ptrdiff_t stride = layer.image().bytesPerLine() / 4;
  // The order matters: the outline is found from the near-black text already in the band, mode 0
  // has to come last to turn the marks black, and the coloured text then covers the main copy.
  outlineBand(band, w, bandRows, stride, s, 1);
  outlineBand(band, w, bandRows, stride, s, 0);
  layer.drawText(main, text, font_, rgb, flags);
}

}  // namespace zel
