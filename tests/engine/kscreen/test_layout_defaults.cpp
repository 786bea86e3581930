/*
 * Builds the default layout record in memory and holds it against the shipped asset byte for byte,
 * then checks on its own that the values in it lie in ranges the screen can show.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/kscreen/kscreenlayout.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace {

// assets/kscreenlayout.dat of this source tree.
std::string shippedDefault() {
  return std::string(ZEL_SOURCE_DIR) + "/assets/kscreenlayout.dat";
}

}  // namespace

// The shipped default layout is made by defaultKScreenLayout(). After changing it, write the file
// again with: ZEL_WRITE_DEFAULT_LAYOUT=1 build/bin/test_engine --gtest_filter='LayoutDefaults.*'
TEST(LayoutDefaults, ShippedFileIsWhatTheCodeMakes) {
  KScreenLayout l = zel::defaultKScreenLayout();
  // Raw memory is compared, so unused characters behind a text count as well as the text itself.
  std::string bytes(reinterpret_cast<const char*>(&l), sizeof l);
  if (const char* w = std::getenv("ZEL_WRITE_DEFAULT_LAYOUT"); w && std::string(w) == "1") {
    // Writing comes before the comparison, so a run with the variable set to 1 compares the file
    // it has just made.
    ASSERT_TRUE(plat::writeFileAtomic(shippedDefault(), bytes, 0644));
  }
  EXPECT_EQ(zeltest::readFile(shippedDefault()), bytes);
}

TEST(LayoutDefaults, ShowSomethingSensible) {
  KScreenLayout l = zel::defaultKScreenLayout();
  EXPECT_FALSE(plat::u16view(l.listFont, 32).empty());
  EXPECT_FALSE(plat::u16view(l.captionFont, 32).empty());
  EXPECT_GT(l.listFontSize, 0);
  EXPECT_GT(l.captionFontSize, 0);
  EXPECT_EQ(zel::layoutBackgroundKey(l), u"COLOR");
  EXPECT_NE(l.fillColour, 0);
  for (int m = 0; m < 3; ++m) {
    // These fields hold 80 characters; a zero at index 79 guarantees that the text ends inside the
    // field.
    EXPECT_EQ(l.headerText[m][79], 0);
    EXPECT_EQ(l.footerText[m][79], 0);
    EXPECT_NE(l.captionColour[m], 0);
    EXPECT_GE(l.timerPosition[m], 0);
    EXPECT_LE(l.timerPosition[m], 4);
  }
  EXPECT_TRUE(l.showHeader[1] && l.showFooter[1]);
  EXPECT_NE(plat::u16view(l.headerText[1], 80).find(u"%SINGER%"), std::u16string_view::npos);
  EXPECT_GE(l.listLength, 1);
  EXPECT_LE(l.listLength, 10);
  EXPECT_GE(l.dimLevel, 4);
  EXPECT_LE(l.dimLevel, 100);
  EXPECT_EQ(l.colourOverride, 0);
}
