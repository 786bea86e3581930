/*
 * Finds, loads and draws the glyphs of the line displays. Each drawing call asks DisplayGlyphs for
 * its source, which reads the file on first use and remembers the outcome, failure included. The
 * LED path then copies a cell from ledCell() tinted with the wanted colour; the dot path maps each
 * character to a glyph number and sets its 35 cells. Both clip to the target surface, so callers
 * may pass positions partly outside it.
 */
#include "engine/displays/ledglyphs.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/picture/imageload.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"

namespace zel {

// --- atlas ---

LedCell ledCell(int glyph) {
  if (glyph >= 0 && glyph <= 9) return {14 * glyph, 0, 14, 21};
  // The x positions do not follow the glyph numbers, but the top row has no gaps: 0 to 11 end at
  // 168, then come 16, 17, 12, 15 and 18, which ends at 224, the atlas width.
  switch (glyph) {
    case 10: return {140, 0, 14, 21};
    case 11: return {154, 0, 14, 21};
    case 12: return {196, 0, 7, 21};
    case 15: return {203, 0, 7, 21};
    case 16: return {168, 0, 14, 21};
    case 17: return {182, 0, 14, 21};
    case 18: return {210, 0, 14, 21};
    default: break;
  }
  // Glyph 25, the small 5, sits at x = 7 * 5 = 35, y = 21.
  if (glyph >= 20 && glyph <= 31) return {7 * (glyph - 20), 21, 7, 11};
  return {};
}

void DrawLedDigits(plat::Surface& s, uint32_t colorRef, int x, int y, int glyph) {
  const LedCell cell = ledCell(glyph);
  // Tested before the atlas is asked for, so a glyph that draws nothing does not set off the load.
  if (cell.width == 0 || s.isNull()) return;
  const plat::Surface* atlas = DisplayGlyphs::global().atlas();
  if (!atlas) return;
  const uint32_t red = colorRef & 0xFF, green = (colorRef >> 8) & 0xFF, blue = (colorRef >> 16) & 0xFF;
  // The range is in cell columns, not surface columns. With x = -5 and a 14 pixel glyph on a wide
  // surface, columns 5 to 13 are drawn at 0 to 8. A glyph wholly outside gives an empty range.
  const int x0 = std::max(0, -x), x1 = std::min(cell.width, s.width() - x);
  const int y0 = std::max(0, -y), y1 = std::min(cell.height, s.height() - y);
  for (int gy = y0; gy < y1; ++gy) {
    const uint32_t* in = atlas->row(cell.y + gy) + cell.x;
    uint32_t* out = s.row(y + gy) + x;
    for (int gx = x0; gx < x1; ++gx) {
      const uint32_t p = in[gx];
      // A dim pixel of 40 under a red of 128 becomes 40 * 128 / 255 = 20. Red is the low byte of
      // the COLORREF but bits 16 to 23 of a pixel, hence the different shifts.
      const uint32_t r = ((p >> 16) & 0xFF) * red / 255, g = ((p >> 8) & 0xFF) * green / 255,
                     b = (p & 0xFF) * blue / 255;
      // The target keeps its own alpha byte.
      out[gx] = (out[gx] & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
}

std::shared_ptr<const plat::Surface> loadLedAtlas(const std::string& path, std::string* why) {
  std::string reason;
  // Cleared so that the code DisplayGlyphs::atlas shows after a failure is not left over from an
  // earlier call.
  errno = 0;
  ZelImage* image = loadImageFile(path, &reason);
  if (!image) {
    if (why) *why = reason.empty() ? "unreadable" : reason;
    return nullptr;
  }
  auto atlas = std::make_shared<plat::Surface>(kLedAtlasWidth, kLedAtlasHeight);
  if (!atlas->isNull()) {
    const int w = std::min(image->width(), kLedAtlasWidth), h = std::min(image->height(), kLedAtlasHeight);
    // Only the part common to both sizes is copied: a larger picture is cropped, a smaller one
    // leaves the rest as it was made. Alpha is forced to opaque whatever the file held.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) atlas->row(y)[x] = image->row(y)[x] | 0xFF000000u;
  }
  // Released before the check below, so both ways out have freed it.
  FreeImage(image);
  if (atlas->isNull()) {
    if (why) *why = "no surface";
    return nullptr;
  }
  return atlas;
}

// --- dot font ---

DotFont DotFont::parse(std::string_view text) {
  DotFont f;
  size_t n = 0;
  for (char c : text) {
    // Only these three are skipped. A tab would count as a cell that is on and push all later
    // cells along by one.
    if (c == ' ' || c == '\r' || c == '\n') continue;
    if (n == f.cells_.size()) break;
    f.cells_[n++] = c != '.';
  }
  return f;
}

int dotGlyphOf(char c) {
  // The order here fixes the glyph numbers and must match the font file: "/" is at index 11, so it
  // is glyph 48. Signs not listed, such as "," and "?", become the blank glyph 64.
  static constexpr std::string_view kSigns = ".:;'()[]<>\\/!@#$%^&*-_=+{|}";
  if (c >= '0' && c <= '9') return 1 + (c - '0');
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return 11 + (c - 'A');
  if (size_t at = kSigns.find(c); at != std::string_view::npos && c != '\0')
    return 37 + static_cast<int>(at);
  return 64;
}

int DrawFontText(plat::Surface& s, uint32_t colorRef, int x, int y, std::string_view text) {
  const DotFont* font = DisplayGlyphs::global().font();
  if (!font) return -1;
  if (s.isNull()) return 0;
  const uint32_t on = 0xFF000000u | plat::rgbFromColorRef(colorRef & 0xFFFFFF), off = 0xFF000000u;
  for (size_t i = 0; i < text.size(); ++i) {
    const int glyph = dotGlyphOf(text[i]);
    const int cx = x + kDotAdvance * static_cast<int>(i);
    // Positions only grow, so once one character starts past the right edge the rest do too.
    // Characters left of the surface are passed over pixel by pixel instead.
    if (cx >= s.width()) break;
    for (int r = 0; r < kDotRows; ++r) {
      const int py = y + r;
      if (py < 0 || py >= s.height()) continue;
      uint32_t* out = s.row(py);
      for (int c = 0; c < kDotColumns; ++c) {
        const int px = cx + c;
        // Off-cells are written as well, so new text drawn at the same place replaces the old
        // without clearing first.
        if (px >= 0 && px < s.width()) out[px] = font->on(glyph, r, c) ? on : off;
      }
    }
  }
  return 0;
}

std::optional<DotFont> loadDotFont(const std::string& path, std::string* notice) {
  // One byte more than allowed, to tell a file at the limit from a larger one.
  auto bytes = plat::readFilePrefix(path, kDotFontMaxFileBytes + 1);
  if (!bytes) {
    if (notice) *notice = "cannot open " + path;
    return std::nullopt;
  }
  if (bytes->size() > kDotFontMaxFileBytes) {
    if (notice) *notice = "Error Loading Display Graphics! " + path + " is larger than 4,096 bytes";
    return std::nullopt;
  }
  return DotFont::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string assetPath(const std::string& programFolder, const std::string& name) {
  // When the search finds nothing the plain path is used, so the load fails with a message that
  // names the expected place.
  std::string folder = plat::findFileNoCase(programFolder, "assets").value_or(programFolder + "/assets");
  return plat::findFileNoCase(folder, name).value_or(folder + "/" + name);
}

// --- process-wide sources ---

struct DisplayGlyphs::Loaded {
  // One flag per source, so the atlas and the font load independently. A load that fails still
  // uses up the flag and is not tried again; one that throws does not.
  std::once_flag once;
  std::shared_ptr<const plat::Surface> atlas;
  std::shared_ptr<const DotFont> font;
};

DisplayGlyphs::DisplayGlyphs() : atlas_(std::make_unique<Loaded>()), font_(std::make_unique<Loaded>()) {}

DisplayGlyphs& DisplayGlyphs::global() {
  static DisplayGlyphs* g = new DisplayGlyphs;  // display threads may draw until the process ends
  return *g;
}

const plat::Surface* DisplayGlyphs::atlas() {
  Loaded& l = *atlas_;
  // Threads that arrive during the load wait here until it is done, so none sees a half-loaded
  // atlas.
  std::call_once(l.once, [&] {
    const std::string path = assetPath(engine().programFolder(), "digits.bmp");
    std::string why;
    l.atlas = loadLedAtlas(path, &why);
    if (!l.atlas) {
      // Read before fprintf, which may change errno.
      const int err = errno;
      std::fprintf(stderr, "displays: digits.bmp: %s\n", why.c_str());
      if (why == "no surface") ErrorMessageBox(u"Couldn't create bitmap: (%d)", err);
      else ErrorMessageBox(u"Couldn't Load digits.bmp: (%d)", err);
    }
  });
  // The pointer stays good because Loaded keeps the surface; only useForTesting lets it go.
  return l.atlas.get();
}

const DotFont* DisplayGlyphs::font() {
  Loaded& l = *font_;
  std::call_once(l.once, [&] {
    std::string notice;
    auto f = loadDotFont(assetPath(engine().programFolder(), "fontmap.dat"), &notice);
    if (f) l.font = std::make_shared<const DotFont>(*f);
    else std::fprintf(stderr, "displays: %s\n", notice.c_str());
  });
  return l.font.get();
}

void DisplayGlyphs::useForTesting(std::shared_ptr<const plat::Surface> atlas,
                                  std::shared_ptr<const DotFont> font) {
  // A once_flag cannot be reset, so the whole record is replaced to allow a new load.
  atlas_ = std::make_unique<Loaded>();
  font_ = std::make_unique<Loaded>();
  // Using up the flag with the given source keeps atlas() from reading the file over it.
  if (atlas) std::call_once(atlas_->once, [&] { atlas_->atlas = std::move(atlas); });
  if (font) std::call_once(font_->once, [&] { font_->font = std::move(font); });
}

}  // namespace zel
