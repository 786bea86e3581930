// New cover pictures: the centred square, at most 800 x 800, as JPEG; attached to a slot's tags in
// place of the one before; refused for files that are no pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "engine/songfile/coverart.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/zel.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

// Bands across the long side: red | green | blue, the green band exactly the centred square.
QImage banded(int w, int h) {
  // For 1920 x 1080 the side is 1080 and the start (1920 - 1080) / 2 = 420, so columns 420 to 1499
  // stay green. A crop that is off centre brings in red or blue.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFF00FF00u);
  int side = std::min(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int along = w > h ? x : y, start = (std::max(w, h) - side) / 2;
      if (along < start) img.setPixel(x, y, 0xFFFF0000u);
      else if (along >= start + side) img.setPixel(x, y, 0xFF0000FFu);
    }
  return img;
}

// Leaves room for small colour changes from scaling, while pure red or blue still fails.
bool greenish(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

}  // namespace

TEST(TagWriteCover, TheCoverIsTheCentredSquareAtMost800PixelsAsJpeg) {
  struct Case {
    // side is the smallest of w, h and 800: 1920 x 1080 shrinks to 800, while 300 x 500 stays at
    // 300 because small pictures are not enlarged.
    int w, h, side;
  } cases[] = {{1920, 1080, 800}, {300, 500, 300}, {800, 800, 800}, {1, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    QImage square;
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(zel::makeCoverPicture(banded(c.w, c.h), &square, &jpeg));
    EXPECT_EQ(square.size(), QSize(c.side, c.side));
    ASSERT_GE(jpeg.size(), 2u);
    // FF D8 is the marker that opens a JPEG file.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    QImage decoded = QImage::fromData(jpeg.data(), int(jpeg.size()), "JPG");
    EXPECT_EQ(decoded.size(), square.size());
    // Both corners and two edge points: remains of a cut-off band would show at the rim first.
    for (QPoint p : {QPoint(0, 0), QPoint(c.side - 1, c.side - 1), QPoint(c.side / 2, 0), QPoint(0, c.side / 2)})
      EXPECT_TRUE(greenish(square.pixel(p))) << "nothing of the cut-off bands at " << p.x() << "," << p.y();
  }
  QImage square;
  std::vector<uint8_t> jpeg;
  // A null image has no square to cut, so the call must report failure.
  EXPECT_FALSE(zel::makeCoverPicture(QImage(), &square, &jpeg));
}

TEST(TagWriteCover, APictureIsAttachedToTheSlotInPlaceOfTheOneBefore) {
  zeltest::TempDir dir;
  std::string song = dir.file("song.mp3");
  writeBytes(song, readAll(fixture("cbr64_info.mp3")));
  std::string first = dir.file("first.png"), second = dir.file("second.jpg");
  ASSERT_TRUE(banded(1920, 1080).save(QString::fromStdString(first), "PNG"));
  ASSERT_TRUE(banded(300, 500).save(QString::fromStdString(second), "JPG"));
  // The name ends in .png but the contents are text, so a check of the extension alone would let
  // it through.
  writeBytes(dir.file("not-a-picture.png"), bytes("just some text, not a picture"));

  int32_t slot = zel::loadSongFile(w(song), nullptr, 5);
  ASSERT_GT(slot, 0);
  ZelImage* a = zelAddCoverArt(slot, w(first).c_str());
  ASSERT_NE(a, nullptr);
  int32_t width = 0, height = 0;
  zelImageSize(a, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 800);
  // The same pointer is read again after later calls, so the test relies on the slot keeping its
  // tag record in place while pictures change.
  const TagRecord* tags = zel::songFileSlot(slot)->tags.get();
  ASSERT_NE(tags->newCoverData, nullptr);
  EXPECT_EQ(tags->newCoverData[0], 0xFF);
  EXPECT_EQ(field(tags->newCoverMime, 20), "image/jpeg");
  // A copy, because the slot's own picture data is replaced below.
  std::vector<uint8_t> firstJpeg(tags->newCoverData, tags->newCoverData + tags->newCoverSize);

  // A file that is no picture changes nothing.
  EXPECT_EQ(zelAddCoverArt(slot, w(dir.file("not-a-picture.png")).c_str()), nullptr);
  EXPECT_EQ(zelAddCoverArt(slot, w(dir.file("missing.png")).c_str()), nullptr);
  // Compares the bytes after both failed calls: a refusal must keep the earlier cover, not clear
  // it.
  EXPECT_EQ(std::vector<uint8_t>(tags->newCoverData, tags->newCoverData + tags->newCoverSize), firstJpeg);

  ZelImage* b = zelAddCoverArt(slot, w(second).c_str());
  ASSERT_NE(b, nullptr);
  zelImageSize(b, &width, &height);
  EXPECT_EQ(width, 300);
  EXPECT_NE(std::vector<uint8_t>(tags->newCoverData, tags->newCoverData + tags->newCoverSize), firstJpeg);
  EXPECT_EQ(zelRemoveCoverArt(slot), 1);
  EXPECT_EQ(tags->newCoverData, nullptr);
  EXPECT_EQ(tags->newCoverSize, 0);
  // The second removal finds nothing and says so with 0.
  EXPECT_EQ(zelRemoveCoverArt(slot), 0);

  // No song was loaded under these slot numbers, so there are no tags to attach a picture to.
  for (int32_t bad : {0, 64, 62})
    EXPECT_EQ(zelAddCoverArt(bad, w(first).c_str()), nullptr);
  EXPECT_EQ(zelAddCoverArt(slot, nullptr), nullptr);
  // The returned images belong to the caller: they are freed here, even though one cover was
  // replaced in the slot and the other removed.
  zelFreeImage(a);
  zelFreeImage(b);
  EXPECT_EQ(zel::freeSongFileSlot(slot, 5), 0);
  EXPECT_EQ(zel::sharedFilesInUse(), 0);
}
