#include "platform/gfx/fontnames.h"

#include <array>
#include <cmath>

namespace plat {

namespace {

struct FontName {
  std::u16string_view name;  // lower case, blanks and hyphens removed
  std::u16string_view family;
};

constexpr std::u16string_view kFormsKey = u"mssansserif";

// Names here must already be in the form key() produces, or they never match.
constexpr std::array<FontName, 5> kFonts{{
    {u"arial", u"Liberation Sans"},
    {u"microsoftsansserif", u"Liberation Sans"},
    {u"calibri", u"Carlito"},
    {u"comicsansms", u"Comic Neue"},
    {u"couriernew", u"Liberation Mono"},
}};

struct FormsFont {
  std::u16string family = u"Liberation Sans";
  int pixels = kFormsLayoutPixels;
};

FormsFont& forms() {
  static FormsFont f;
  return f;
}

std::u16string key(std::u16string_view name) {
  std::u16string k;
  for (char16_t c : name) {
    if (c == u' ' || c == u'-' || c == u'\t') continue;
    k += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  return k;
}

}  // namespace

std::u16string fontFamilyFor(std::u16string_view name) {
  const std::u16string k = key(name);
  if (k == kFormsKey) return forms().family;
  for (const FontName& f : kFonts)
    if (k == f.name) return std::u16string(f.family);
  return std::u16string(name);
}

FontStyle fontInPoints(std::u16string_view name, double points, bool bold) {
  return fontInPixels(name, pixelsFromPoints(points, kDrawingDpi), bold);
}

FontStyle fontInPixels(std::u16string_view name, int pixels, bool bold) {
  FontStyle f;
  f.family = fontFamilyFor(name);
  f.pixelSize = pixels;
  if (key(name) == kFormsKey && forms().pixels != kFormsLayoutPixels)
    f.pixelSize = static_cast<int>(std::lround(static_cast<double>(pixels) * forms().pixels / kFormsLayoutPixels));
  f.bold = bold;
  return f;
}

FontStyle formsFont() { return fontInPixels(kFormsKey, kFormsLayoutPixels); }

void setFormsFont(std::u16string family, int pixels) {
  forms().family = std::move(family);
  // Zero or a negative height falls back to 11, which also turns the scaling in fontInPixels off.
  forms().pixels = pixels > 0 ? pixels : kFormsLayoutPixels;
}

}  // namespace plat
