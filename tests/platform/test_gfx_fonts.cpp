// The font names of the system's drawing, as the families the program draws with.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "platform/core/text.h"
#include "platform/gfx/fontnames.h"
#include "tests/platform/gfxtestapp.h"

namespace {

TEST(FontNames, FamiliesAndSizesAt96Dpi) {
  struct Case {
    const char16_t* name;
    const char16_t* family;
  } cases[] = {
      {u"Arial", u"Liberation Sans"},        {u"arial", u"Liberation Sans"},
      {u"MS Sans-Serif", u"Liberation Sans"}, {u"MS Sans Serif", u"Liberation Sans"},
      {u"Calibri", u"Carlito"},              {u"Comic Sans MS", u"Comic Neue"},
      {u"Courier New", u"Liberation Mono"},  {u"Noto Sans", u"Noto Sans"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::fontFamilyFor(c.name), std::u16string(c.family)) << plat::utf16ToUtf8(c.name);
  const plat::FontStyle f = plat::fontInPoints(u"Arial", 11, true);
  EXPECT_EQ(f.family, u"Liberation Sans");
  EXPECT_EQ(f.pixelSize, 15) << "11 pt at 96 dpi";
  EXPECT_TRUE(f.bold);
  EXPECT_EQ(plat::fontInPoints(u"Calibri", 36).pixelSize, 48);
  EXPECT_EQ(plat::fontInPixels(u"Comic Sans MS", 16).pixelSize, 16);
}

// MS Sans Serif is the forms' font: its stand-in's family, and at any size scaled as the stand-in
// is to the 11 pixels the forms are laid out for.
TEST(FontNames, TheFormsFontStandsInForMsSansSerif) {
  EXPECT_EQ(plat::formsFont().family, u"Liberation Sans");
  EXPECT_EQ(plat::formsFont().pixelSize, plat::kFormsLayoutPixels);
  EXPECT_EQ(plat::fontInPoints(u"MS Sans Serif", 12, true).pixelSize, 16);
  plat::setFormsFont(u"Narrow Sans", 10);
  EXPECT_EQ(plat::formsFont().family, u"Narrow Sans");
  EXPECT_EQ(plat::formsFont().pixelSize, 10);
  EXPECT_EQ(plat::fontFamilyFor(u"ms sans-serif"), u"Narrow Sans");
  EXPECT_EQ(plat::fontInPoints(u"MS Sans Serif", 12, true).pixelSize, 15) << "16 x 10 / 11";
  EXPECT_EQ(plat::fontInPoints(u"Arial", 12).pixelSize, 16) << "the other names keep their sizes";
  plat::setFormsFont(u"Liberation Sans", plat::kFormsLayoutPixels);
}

// The families of the table are installed (tools/packages.txt), so text is drawn in them and not
// in whatever fontconfig would put in their place.
TEST(FontNames, TheFamiliesAreInstalled) {
  gfxtest::ensureGuiApp();
  for (const char16_t* name : {u"Arial", u"Calibri", u"Comic Sans MS"}) {
    const plat::FontStyle f = plat::fontInPixels(name, 16);
    const QString family = QString::fromStdU16String(f.family);
    EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    EXPECT_EQ(QFontInfo(plat::toQFont(f)).family(), family) << family.toStdString();
  }
}

}  // namespace
