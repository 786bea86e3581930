#include "platform/gfx/fontnames.h"

#include <array>

namespace plat {

namespace {

struct FontName {
  std::u16string_view name;  // lower case, blanks and hyphens removed
  std::u16string_view family;
};

constexpr std::array<FontName, 6> kFonts{{
    {u"arial", u"Liberation Sans"},
    {u"mssansserif", u"Liberation Sans"},
    {u"microsoftsansserif", u"Liberation Sans"},
    {u"calibri", u"Carlito"},
    {u"comicsansms", u"Comic Neue"},
    {u"couriernew", u"Liberation Mono"},
}};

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
  f.bold = bold;
  return f;
}

}  // namespace plat
