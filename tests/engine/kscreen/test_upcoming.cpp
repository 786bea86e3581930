// The upcoming singers: the names and list text handed over and taken at the next frame, the
// pictures made again only for names that changed, the polaroid files and where they may go, and
// what the standby screen draws of them.
#include "tests/engine/kscreen/upcoming_fixture.h"

#include <gtest/gtest.h>

#include "engine/kscreen/screensurface.h"
#include "engine/picture/imageload.h"

namespace upcomingtest {
namespace {

TEST_F(UpcomingTest, OnlyChangedNamesAreRefreshedAndTheNewestNamesWin) {
  EXPECT_EQ(singers.setName(3, u"Ann"), -1);
  names(u"Zed", u"Bob", u"Cy");
  EXPECT_EQ(singers.state(), zel::UpcomingSingers::kRefreshChanged);
  // A second set before the next frame: the later names are the ones shown.
  names(u"Ann", u"Bob", u"Cy");
  EXPECT_EQ(singers.state(), zel::UpcomingSingers::kRefreshChanged);
  frames(1);
  EXPECT_EQ(singers.state(), 0);
  EXPECT_EQ(singers.picturesMade(), 3);
  EXPECT_EQ(singers.shownName(0), u"Ann");
  EXPECT_EQ(singers.shownName(1), u"Bob");

  // The same first name, a new second one, the third cleared: only the second gets a picture.
  names(u"Ann", u"Dee", nullptr);
  frames(1);
  EXPECT_EQ(singers.picturesMade(), 4);
  EXPECT_EQ(singers.shownName(1), u"Dee");
  EXPECT_EQ(singers.shownName(2), u"");
  EXPECT_TRUE(singers.firstSingerNamed());

  // Nothing changed and no flag: no refresh; the flag refreshes every named entry.
  singers.setChanged(0);
  EXPECT_EQ(singers.state(), 0);
  singers.setChanged(1);
  frames(1);
  EXPECT_EQ(singers.picturesMade(), 6);
  // A later call without the flag does not make a pending refresh of all smaller.
  names(u"Ann", u"Dee", u"Eve", 1);
  singers.setChanged(0);
  EXPECT_EQ(singers.state(), zel::UpcomingSingers::kRefreshAll);
}

TEST_F(UpcomingTest, NamesAndListTextAreCutToTheirFields) {
  const std::u16string eighty(80, u'n');
  names(eighty.c_str(), nullptr, nullptr);
  EXPECT_EQ(singers.pendingName(0), std::u16string(79, u'n'));
  frames(1);
  EXPECT_EQ(singers.shownName(0), std::u16string(39, u'n'));

  singers.setText(nullptr);
  EXPECT_EQ(singers.pendingListText(), u" ");
  frames(1);
  EXPECT_EQ(singers.shownListText(), u" ");
  const std::u16string huge(70000, u'x');
  singers.setText(huge.c_str());
  frames(1);
  EXPECT_EQ(singers.shownListText().size(), 65535u);
  // A text equal to the one shown wins over an older one not yet taken.
  singers.setText(u"older");
  singers.setText(huge.c_str());
  frames(1);
  EXPECT_EQ(singers.shownListText().size(), 65535u);
}

TEST_F(UpcomingTest, APolaroidFileIs174By196WithNoByteBelow31) {
  ASSERT_EQ(zel::MakePolaroid(u"Ann", 0), 0);
  const std::string bytes = zeltest::readFile(profiles("Polaroids/Ann.bmp"));
  ASSERT_EQ(bytes.size(), 54u + 196u * 524u);
  int32_t w = 0, h = 0;
  std::memcpy(&w, bytes.data() + 18, 4);
  std::memcpy(&h, bytes.data() + 22, 4);
  EXPECT_EQ(w, 174);
  EXPECT_EQ(h, 196);
  int low = 0;
  for (int y = 0; y < 196; ++y)
    for (int i = 0; i < 174 * 3; ++i) low += static_cast<uint8_t>(bytes[54 + y * 524 + i]) < 31;
  EXPECT_EQ(low, 0);
  // Made once: without the rebuild flag the file stays; with it the file is made again.
  zeltest::writeFile(profiles("Polaroids/Ann.bmp"), "kept");
  EXPECT_EQ(zel::MakePolaroid(u"Ann", 0), 0);
  EXPECT_EQ(zeltest::readFile(profiles("Polaroids/Ann.bmp")), "kept");
  EXPECT_EQ(zel::MakePolaroid(u"Ann", 1), 0);
  EXPECT_EQ(zeltest::readFile(profiles("Polaroids/Ann.bmp")).size(), bytes.size());
}

// The height of the name's ink (rows with dark pixels below the photo).
int nameInkRows(const plat::Surface& p) {
  int top = -1, bottom = -1;
  for (int y = 170; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      const uint32_t v = p.rgbAt(x, y);
      if (((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255) < 200) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
  return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(UpcomingTest, ANameTooWideAt14PointsIsWrittenAt11) {
  std::vector<int> asked;
  auto metric = [&asked](int width) {
    return [&asked, width](std::u16string_view, const plat::FontStyle& f) {
      asked.push_back(f.pixelSize);
      return width;
    };
  };
  zel::setPolaroidTextWidthForTesting(metric(173));
  auto narrow = zel::makePolaroidPicture(u"Hj");
  zel::setPolaroidTextWidthForTesting(metric(174));
  auto wide = zel::makePolaroidPicture(u"Hj");
  ASSERT_TRUE(narrow && wide);
  EXPECT_EQ(asked, (std::vector<int>{zel::polaroidNameFont(14).pixelSize, zel::polaroidNameFont(14).pixelSize}));
  const int tall = nameInkRows(*narrow), small = nameInkRows(*wide);
  EXPECT_GT(small, 4);
  EXPECT_LT(small, tall) << "11 points are smaller than 14";
}

// What the tests made under the temporary folder (the engine's lock of its data folder aside).
std::vector<std::string> madeUnder(const std::string& root) {
  std::vector<std::string> out;
  for (std::string& f : filesUnder(root))
    if (f != "data/zel.lock") out.push_back(std::move(f));
  return out;
}

TEST_F(UpcomingTest, GuestNamesNeverNameAFileOutsideThePolaroids) {
  const char16_t* crafted[] = {u"../x", u"/etc/y", u".hidden", u"a/../../b", u"..", u"Ann\nBob"};
  for (const char16_t* n : crafted) EXPECT_EQ(zel::MakePolaroid(n, 1), -1);
  EXPECT_TRUE(madeUnder(dir.path()).empty());

  // On the screen they still get a polaroid, made in memory from the stock photo.
  names(u"../x", u"/etc/y", u".hidden");
  frames(1);
  EXPECT_TRUE(madeUnder(dir.path()).empty());
  for (int i = 0; i < 3; ++i) EXPECT_GE(singers.polaroid(i).rgbAt(87, 120) & 0xFF, 31u) << i;
  names(u"Ann", u"../../x", nullptr);
  frames(1);
  EXPECT_EQ(madeUnder(dir.path()), (std::vector<std::string>{"data/Profiles/Polaroids/Ann.bmp"}));
}

TEST_F(UpcomingTest, APolaroidHasItsCaptionAndAPhotoWithoutTransparentPixels) {
  names(u"Ann", u"Bob", u"Cy");
  frames(1);
  for (int i = 0; i < 3; ++i) {
    int white = 0, transparent = 0;
    const plat::Surface& p = singers.polaroid(i);
    for (int y = 10; y < 40; ++y)
      for (int x = 12; x < 174; ++x) white += p.rgbAt(x, y) == 0xFFFFFF;
    for (int y = 0; y < 163; ++y)
      for (int x = 0; x < 219; ++x) transparent += singers.picture(i).rgbAt(x, y) < 0x080808;
    EXPECT_GT(white, 20) << "the caption of " << i;
    EXPECT_EQ(transparent, 0);
  }
}

TEST_F(UpcomingTest, StandbyDrawsPolaroidsOrSquaresAndTheOutlinedList) {
  names(u"Ann", u"Bob", u"Cy");
  singers.setText(u"1. Ann\n2. Bob\n3. Cy");
  frames(1);
  const int s = screen->scale();
  // The default layout: three polaroids, no list (they fill the standby screen).
  EXPECT_NE(layerAt(100 * s, 130 * s), 0u) << "polaroid 0";
  EXPECT_NE(layerAt(395 * s, 75 * s), 0u) << "polaroid 1";
  EXPECT_NE(layerAt(342 * s, 185 * s), 0u) << "polaroid 2";
  EXPECT_EQ(ports.layoutRecord.listLeft, 94);

  // Squares, one picture count less, with the list beside them.
  ports.layoutRecord.pictureStyle[0] = 0;
  ports.layoutRecord.pictureCount[0] = 1;
  frames(1);
  EXPECT_EQ(layerAt(5 * s, 32 * s), 0xFFFFFFu) << "the frame in the list colour";
  EXPECT_NE(layerAt(40 * s, 60 * s), 0u) << "the first photo";
  EXPECT_NE(layerAt(40 * s, 130 * s), 0u) << "the second photo";
  EXPECT_EQ(layerAt(40 * s, 200 * s), 0u) << "no third with a count of 1";
  int white = 0, outline = 0;
  for (int y = 27 * s; y < 60 * s; ++y)
    for (int x = 94 * s; x < 200 * s; ++x) {
      white += layerAt(x, y) == 0xFFFFFF;
      outline += layerAt(x, y) == 0x010101;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(outline, 20) << "the text's outline";

  // Without pictures the list starts at 8.
  ports.layoutRecord.showPictures[0] = 0;
  frames(1);
  EXPECT_EQ(ports.layoutRecord.listLeft, 8);
}

TEST_F(UpcomingTest, KaraokeModeShowsTwoPolaroidsAtTheSide) {
  ports.layoutRecord.showPictures[1] = 1;
  ports.layoutRecord.pictureCount[1] = 2;
  names(u"Ann", u"Bob", u"Cy");
  frames(1);
  zel::OverlayFrame f{const_cast<plat::Surface&>(screen->layerFrame()), screen->scale(), 1,
                      &ports.layoutRecord, nullptr, ports};
  zel::clearRect(f.layer, f.layer.rect());
  EXPECT_EQ(singers.draw(f, 2), 1);
  const int s = screen->scale();
  EXPECT_NE(layerAt(48 * s, 78 * s), 0u);
  EXPECT_NE(layerAt(48 * s, 193 * s), 0u);
  EXPECT_EQ(layerAt(342 * s, 185 * s), 0u) << "no third polaroid while singing";
  EXPECT_EQ(singers.draw(f, 0), 0) << "nothing changed since";
}

}  // namespace
}  // namespace upcomingtest
