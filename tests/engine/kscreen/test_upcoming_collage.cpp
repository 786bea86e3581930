// The collage of the saved singers' polaroids: newest first, equal times in an order drawn once,
// the newest four at their fixed places and on top, faded by age.
#include "tests/engine/kscreen/upcoming_fixture.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/singers/bmpwriter.h"
#include "engine/zel_lists.h"

namespace upcomingtest {
namespace {

TEST(CollageOrder, NewestFirstOverAllSingersThenTheFirstOnes) {
  std::vector<zel::CollageItem> items;
  for (int i = 0; i < 60; ++i) items.push_back({i, u"s" + plat::utf8ToUtf16(std::to_string(i))});
  zel::seedRandomValues(3);
  const auto out = zel::collageOrder(items, 50);
  ASSERT_EQ(out.size(), 50u);
  for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k].time, 59 - static_cast<int64_t>(k));
}

TEST(CollageOrder, EqualTimesComeInEveryOrderAndKeepTheNewerFirst) {
  std::set<std::u16string> firsts;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    zel::seedRandomValues(seed);
    const auto out = zel::collageOrder({{5, u"a"}, {9, u"new"}, {5, u"b"}, {5, u"c"}}, 10);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].name, u"new");
    firsts.insert(out[1].name);
  }
  EXPECT_EQ(firsts.size(), 3u);
}

TEST(CollageFade, NewerPicturesStayBrighter) {
  auto faded = [](int j) {
    plat::Surface p(1, 1);
    p.setRgb(0, 0, 0xC08040);
    zel::fadePolaroid(p, j, 8);
    return p.rgbAt(0, 0);
  };
  // e = 8 / 4 + 8 - 0 = 10; v = (10*128/24*3/4 + 10*64/24/2 + 10*192/24) / 3 = (39 + 13 + 80) / 3.
  EXPECT_EQ(faded(0), (0xC0u / 4 + 44) << 16 | (0x80u / 4 + 44) << 8 | (0x40u / 4 + 44));
  EXPECT_GT(faded(0) & 0xFF, faded(7) & 0xFF);
}

class CollageTest : public UpcomingTest {};

TEST_F(CollageTest, FiveSingersPutTheNewestFourAtTheFixedPlaces) {
  plat::Surface frame(1920, 1096);
  EXPECT_FALSE(zel::drawPolaroidCollage(frame, 1920, 1080, 50)) << "no saved singer";

  // Five singers with pictures, each a polaroid of its own colour; the last added is the newest.
  int64_t now = 1000;
  zel::SingerStore::global().setClockForTesting([&now] { return now; });
  plat::makeDirectories(profiles("Polaroids"));
  const uint32_t colours[5] = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000, 0x00C0C0};
  for (int i = 0; i < 5; ++i) {
    now += 100;
    const std::u16string name = u"Singer" + plat::utf8ToUtf16(std::to_string(i));
    const int32_t id = sngAddSinger(name.c_str());
    ASSERT_GE(id, 0);
    plat::Surface photo(219, 159);
    photo.fill(0x808080);
    ASSERT_EQ(zel::BmpWriter::save(photo, profiles(plat::utf16ToUtf8(name) + ".bmp"), 219, 159, 0, false), 0);
    ASSERT_EQ(sngIsSingerPic(sngGetSingerID(name.c_str()), 1), 1);
    plat::Surface pol(174, 196);
    pol.fill(colours[i]);
    ASSERT_EQ(zel::BmpWriter::save(pol, profiles("Polaroids/" + plat::utf16ToUtf8(name) + ".bmp"), 174, 196, 0, false), 0);
  }
  zel::seedRandomValues(11);
  ASSERT_TRUE(zel::drawPolaroidCollage(frame, 1920, 1080, 50));

  // Singer4 is the newest (place 0), Singer1 the fourth newest (place 3).
  const QPoint centres[4] = {{610, 278}, {1250, 278}, {610, 770}, {1250, 770}};
  for (int j = 0; j < 4; ++j) {
    plat::Surface p(1, 1);
    p.setRgb(0, 0, colours[4 - j]);
    zel::fadePolaroid(p, j, 5);
    EXPECT_EQ(frame.rgbAt(centres[j].x(), centres[j].y()), p.rgbAt(0, 0)) << "place " << j;
  }
}

}  // namespace
}  // namespace upcomingtest
