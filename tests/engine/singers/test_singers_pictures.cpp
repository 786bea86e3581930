// Singer pictures and display names: the centred crop, the bitmap files, the profile picture and
// its thumbnail, picture flags kept true to the disk, drawing into a target, the ageing of
// guests' pictures, and the one display-name rule.
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "tests/engine/lists/test_lists_fixture.h"
// After the engine's headers: Qt's keyword macros clash with their names.
#include "engine/picture/imageload.h"
#include "engine/picture/targetcanvas.h"
#include "engine/singers/bmpwriter.h"
#include "engine/singers/displayname.h"
#include "engine/singers/singerpictures.h"

using namespace liststest;
using zel::BmpWriter;
using zel::SingerPictures;

namespace {

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(SingerPictureGeometry, CentredCropOfThePictureShape) {
  struct Row {
    int32_t w, h, x, y, cw, ch;
  } rows[] = {
      {1000, 1000, 0, 137, 1000, 726},
      {100, 400, 0, 164, 100, 72},
      {219, 159, 0, 0, 219, 159},
      {2000, 100, 931, 0, 137, 100},
  };
  for (const Row& r : rows) {
    auto c = SingerPictures::centredCrop(r.w, r.h);
    EXPECT_EQ(c.x, r.x);
    EXPECT_EQ(c.y, r.y);
    EXPECT_EQ(c.width, r.cw);
    EXPECT_EQ(c.height, r.ch);
  }
}

TEST(SingerPictureGeometry, BitmapFilesHaveTheHeaderAndRowsOfTheFormat) {
  plat::Surface src(219, 159);
  src.fill(0x204060);
  src.setRgb(0, 0, 0xFF0000);       // top-left: the last row in the file
  src.setRgb(0, 158, 0x00FF00);     // bottom-left: the first row
  for (auto [w, h, size, stride] : {std::tuple{219, 159, 104994u, 660u},
                                    std::tuple{68, 50, 10254u, 204u}}) {
    std::vector<uint8_t> v = BmpWriter::encode(src, w, h, 0, w != 219);
    std::string b(v.begin(), v.end());
    ASSERT_EQ(b.size(), size);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), size);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), static_cast<uint32_t>(w));
    EXPECT_EQ(le32(b, 22), static_cast<uint32_t>(h));
    EXPECT_EQ(le32(b, 26), 1u | (24u << 16));
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), stride * static_cast<uint32_t>(h));
    EXPECT_EQ(BmpWriter::stride(w), static_cast<int32_t>(stride));
  }
  std::vector<uint8_t> v = BmpWriter::encode(src, 219, 159, 0, false);
  EXPECT_EQ(v[54 + 0], 0x00);  // first row, first pixel: blue, green, red of the bottom row
  EXPECT_EQ(v[54 + 1], 0xFF);
  EXPECT_EQ(v[54 + 2], 0x00);
  size_t top = 54 + 158 * 660;
  EXPECT_EQ(v[top + 2], 0xFF);
  EXPECT_EQ(v[54 + 3 * 219], 0) << "row padding";
  // Brightness: a percentage per colour byte, held within 0..255.
  std::vector<uint8_t> half = BmpWriter::encode(src, 219, 159, 50, false);
  EXPECT_EQ(half[54 + 3 * 5 + 0], 0x30);
  EXPECT_EQ(half[54 + 3 * 5 + 2], 0x10);
  std::vector<uint8_t> bright = BmpWriter::encode(src, 219, 159, 500, false);
  EXPECT_EQ(bright[54 + 3 * 5 + 0], 0xFF);
  EXPECT_EQ(BmpWriter::save(src, "/nonexistent-folder/x.bmp", 10, 10, 0, false), -1);
  EXPECT_EQ(BmpWriter::save(src, "/tmp/x.bmp", 0, 10, 0, false), -1);
}

class PicturesTest : public ListsTest {
 protected:
  std::string profiles(const std::string& name) { return data.file("Profiles/" + name); }
  // A picture file: `w` x `h`, black, with a white band across its middle third of rows.
  std::u16string picture(const std::string& name, int w, int h) {
    ZelImage* img = zelCreateImage(w, h);
    for (int y = h / 3; y < 2 * h / 3; ++y)
      for (int x = 0; x < w; ++x) img->setRgb(x, y, 0xFFFFFF);
    std::u16string p = plat::utf8ToUtf16(music.file(name));
    EXPECT_EQ(zelSaveImagePng(img, p.c_str()), 0);
    zelFreeImage(img);
    return p;
  }
  static int32_t polaroids(const char16_t* name, int32_t rebuild) {
    made.push_back(std::u16string(name) + (rebuild ? u"!" : u""));
    return 0;
  }
  static inline std::vector<std::u16string> made;
  void SetUp() override {
    ListsTest::SetUp();
    made.clear();
    zel::SingerStore::setPolaroidMaker(&polaroids);
    plat::makeDirectories(program.file("assets"));
    plat::Surface stock(219, 159);
    stock.fill(0x123456);
    BmpWriter::save(stock, program.file("assets/noimage.bmp"), 219, 159, 0, false);
  }
  void TearDown() override {
    zel::SingerStore::setPolaroidMaker(nullptr);
    ListsTest::TearDown();
  }
};

TEST_F(PicturesTest, ProfilePictureAndItsThumbnail) {
  int ann = s.addSinger(u"Ann");
  plat::makeDirectories(profiles("Polaroids"));
  zeltest::writeFile(profiles("Ann.bmp.thumb"), "old");
  zeltest::writeFile(profiles("ann.bmp"), "an old spelling");
  ASSERT_EQ(zelCreateProfilePic(ann, picture("face.png", 1000, 1000).c_str()), 0);
  EXPECT_EQ(zelCreateProfilePic(-1, u"/whatever"), 0);
  EXPECT_EQ(zelCreateProfilePic(ann, u"/nonexistent.png"), -1);
  EXPECT_FALSE(plat::fileExists(profiles("Ann.bmp.thumb")));
  EXPECT_FALSE(plat::fileExists(profiles("ann.bmp"))) << "one file per singer";
  EXPECT_EQ(sngIsSingerPic(ann, 0), 1);
  EXPECT_EQ(made, (std::vector<std::u16string>{u"Ann!"}));
  ZelImage* saved = zel::LoadImageFile(w(profiles("Ann.bmp")).c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->width(), 219);
  EXPECT_EQ(saved->height(), 159);
  // The band filled the middle third of 1000 rows; the crop's 726 rows hold it in their middle
  // 333 of 726, so the picture's top and bottom rows stay black and its centre is white.
  EXPECT_EQ(saved->rgbAt(110, 2) & 0xFF, 0u);
  EXPECT_EQ(saved->rgbAt(110, 79) & 0xFF, 0xFFu);
  EXPECT_EQ(saved->rgbAt(110, 156) & 0xFF, 0u);
  zel::FreeImage(saved);

  // The thumbnail is made when first asked for, only for a caller that passed text.
  std::string path;
  EXPECT_EQ(SingerPictures::loadPic(ann, 0, &path), 0);
  EXPECT_TRUE(path.empty()) << "an empty buffer gets nothing";
  path = "?";
  ASSERT_EQ(SingerPictures::loadPic(ann, 0, &path), 0);
  EXPECT_EQ(path, profiles("Ann.bmp.thumb"));
  ZelImage* thumb = zel::LoadImageFile(w(path).c_str());
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->width(), 68);
  EXPECT_EQ(thumb->height(), 50);
  zel::FreeImage(thumb);
  // Pictures in the data folder are their owner's only.
  for (const std::string& f : {profiles("Ann.bmp"), profiles("Ann.bmp.thumb")}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }

  std::string pic;
  EXPECT_EQ(SingerPictures::getSingerPic(u"ANN", &pic), 0);
  EXPECT_EQ(pic, profiles("Ann.bmp"));
  ASSERT_EQ(sngClearSingerPic(ann), 0);
  EXPECT_FALSE(plat::fileExists(profiles("Ann.bmp")));
  EXPECT_FALSE(plat::fileExists(profiles("Ann.bmp.thumb")));
  EXPECT_EQ(sngIsSingerPic(ann, 0), 0);
}

TEST_F(PicturesTest, FlagsFollowTheDisk) {
  int ann = s.addSinger(u"Ann");
  ASSERT_EQ(zelCreateProfilePic(ann, picture("face.png", 300, 200).c_str()), 0);
  ASSERT_TRUE(plat::removeFile(profiles("Ann.bmp")));  // deleted outside the program
  std::string path = "?";
  ASSERT_EQ(SingerPictures::loadPic(ann, 0, &path), 0);
  EXPECT_EQ(path, SingerPictures::stockThumbnail());
  EXPECT_EQ(sngIsSingerPic(ann, 0), 0);

  ASSERT_EQ(zelCreateProfilePic(ann, picture("face.png", 300, 200).c_str()), 0);
  ASSERT_TRUE(plat::removeFile(profiles("Ann.bmp")));
  EXPECT_EQ(SingerPictures::getSingerPic(u"Ann", &path), -1);
  EXPECT_EQ(sngIsSingerPic(ann, 0), 0);
  EXPECT_EQ(sngIsSingerPic(ann, 1), 0);
  EXPECT_EQ(sngIsSingerPic(7, 0), -1);
  EXPECT_EQ(SingerPictures::loadPic(7, 0, &path), -1);
  s.setFixing(true);
  EXPECT_EQ(SingerPictures::loadPic(ann, 0, &path), -1);
  s.setFixing(false);

  // With no singer at all any index gives the stock thumbnail.
  s.deleteSinger(ann);
  path = "?";
  EXPECT_EQ(SingerPictures::loadPic(3, 0, &path), 0);
  EXPECT_EQ(path, SingerPictures::stockThumbnail());
}

TEST_F(PicturesTest, DrawsIntoTargetsAndSavesThem) {
  const ZelDC target = 4242;
  ASSERT_EQ(zelGetPic(target, picture("wide.png", 40, 30).c_str()), 0);
  plat::Surface shown = zel::TargetCanvas::copyOf(target);
  ASSERT_EQ(shown.width(), 40) << "a target that reported no size takes the picture's";
  EXPECT_EQ(shown.rgbAt(20, 15) & 0xFF, 0xFFu);
  EXPECT_EQ(shown.rgbAt(20, 1) & 0xFF, 0u);
  // A picture that cannot be read shows the stock one.
  ASSERT_EQ(zelGetPic(target, u"/nonexistent.png"), 0);
  shown = zel::TargetCanvas::copyOf(target);
  EXPECT_EQ(shown.rgbAt(5, 5), 0x123456u);
  // What the target shows can be written as a picture file.
  std::string out = music.file("capture.bmp");
  ASSERT_EQ(zelSavePic(target, w(out).c_str(), 20, 10, 0, 0), 0);
  ZelImage* back = zel::LoadImageFile(w(out).c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 20);
  EXPECT_EQ(back->rgbAt(3, 3), 0x123456u);
  zel::FreeImage(back);
  ZelImage* red = zelCreateImage(4, 4);
  red->fill(0xFF0000);
  ASSERT_EQ(zelCopyPicFromBitmap(target, red, 10, 10), 0);
  zelFreeImage(red);
  shown = zel::TargetCanvas::copyOf(target);
  EXPECT_EQ(shown.rgbAt(5, 5), 0xFF0000u);
  EXPECT_EQ(shown.rgbAt(30, 20), 0x123456u) << "the rest stays as drawn before";
  // Without even the stock picture the target goes black: nothing drawn before stays shown.
  ASSERT_TRUE(plat::removeFile(program.file("assets/noimage.bmp")));
  ASSERT_EQ(zelGetPic(target, u"/nonexistent.png"), 0);
  shown = zel::TargetCanvas::copyOf(target);
  EXPECT_EQ(shown.rgbAt(5, 5), 0u);
  EXPECT_EQ(shown.rgbAt(30, 20), 0u);
  zel::TargetCanvas::forget(target);
}

TEST_F(PicturesTest, GuestPicturesAndLogsAgeOut) {
  plat::makeDirectories(profiles("WebTemp"));
  plat::makeDirectories(data.file("logs"));
  const int64_t now = 1700000000;
  auto aged = [&](const std::string& p, int64_t hours) {
    zeltest::writeFile(p, "x");
    timespec t[2] = {{now - hours * 3600, 0}, {now - hours * 3600, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), t, 0);
  };
  aged(profiles("WebTemp/old.jpg"), 241);
  aged(profiles("WebTemp/young.jpg"), 239);
  aged(profiles("WebTemp/OLD.JPG"), 300);
  aged(profiles("WebTemp/old.png"), 300);
  aged(data.file("logs/old.txt"), 241);
  aged(data.file("logs/young.txt"), 1);
  ASSERT_EQ(SingerPictures::cleanUpWebTemp(now), 0);
  EXPECT_EQ(zeltest::listFolder(profiles("WebTemp")), (std::vector<std::string>{"old.png", "young.jpg"}));
  EXPECT_EQ(zeltest::listFolder(data.file("logs")), (std::vector<std::string>{"young.txt"}));
}

TEST_F(PicturesTest, DisplayNamesFollowOneRule) {
  struct Row {
    const char16_t* path;
    const char16_t* full;
    const char16_t* plain;
  } rows[] = {
      {u"/m/SC8125-05 - Artist - Title.zip", u"SC8125-05: Artist - Title", u"Artist - Title"},
      {u"/m/Artist - 07 - Title.mp3", u"Artist - 07: Title", u"Artist - Title"},
      {u"/m/Just a Title.mp3", u"Just a Title", u"Just a Title"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(n(r.path));
    EXPECT_EQ(zel::FormatSongDisplayName(r.path, false), r.full);
    EXPECT_EQ(zel::FormatSongDisplayName(r.path, true), r.plain);
  }
  std::u16string longArtist(60, u'a'), longTitle(60, u't');
  std::u16string name = zel::FormatSongDisplayName(u"/m/" + longArtist + u" - " + longTitle + u".mp3", true);
  EXPECT_EQ(name, std::u16string(42, u'a') + u" - " + std::u16string(42, u't'));
  char16_t out[10];
  EXPECT_EQ(zel::FormatSongDisplayName(u"/m/Artist - Title.mp3", out, 10, true), 9u);
  EXPECT_EQ(std::u16string(out), u"Artist - ");
  EXPECT_EQ(zel::FormatSongDisplayName(u"/m/Artist - Title.mp3", nullptr, 10, true), 0u);
}

}  // namespace
