/*
 * Checks that a picture inside an ID3 tag becomes a bitmap on the record, unless the caller asks
 * to skip pictures or the data does not decode. A PNG is drawn in memory, wrapped by hand in a tag
 * with one frame and given to the parser as bytes, so no media file is needed. Its sides differ, 5
 * by 3, so that swapped ones would show.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "engine/picture/imageload.h"
#include "engine/songfile/id3tag.h"
#include "engine/zel.h"

namespace {

std::vector<uint8_t> pngBytes(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFF336699);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::vector<uint8_t>(out.begin(), out.end());
}

// An ID3v2.3 tag with one APIC frame holding `pic`.
std::vector<uint8_t> tagWithPicture(const std::vector<uint8_t>& pic) {
  std::vector<uint8_t> body = {0};  // encoding
  for (char c : std::string("image/png")) body.push_back(static_cast<uint8_t>(c));
  body.push_back(0);
  body.push_back(3);  // front cover
  body.push_back(0);  // empty description
  body.insert(body.end(), pic.begin(), pic.end());
  std::vector<uint8_t> frame = {'A', 'P', 'I', 'C'};
  uint32_t n = static_cast<uint32_t>(body.size());
  for (int s : {24, 16, 8, 0}) frame.push_back(static_cast<uint8_t>(n >> s));
  frame.push_back(0);
  frame.push_back(0);
  frame.insert(frame.end(), body.begin(), body.end());
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
  uint32_t size = static_cast<uint32_t>(frame.size());
  // The tag size carries 7 bits a byte, unlike the plain 32-bit frame size above: 200 is written
  // as 0, 0, 1, 72.
  for (int s : {21, 14, 7, 0}) tag.push_back(static_cast<uint8_t>((size >> s) & 0x7F));
  tag.insert(tag.end(), frame.begin(), frame.end());
  return tag;
}

}  // namespace

TEST(SongFileCover, APictureFrameBecomesTheCoverBitmapUnlessPicturesAreSkipped) {
  std::vector<uint8_t> tag = tagWithPicture(pngBytes(5, 3));
  TagRecord rec;
  zel::Id3Picture pic;
  ASSERT_TRUE(zel::ParseId3Tag(&rec, tag.data(), tag.size(), false, &pic));
  ASSERT_NE(rec.coverBitmap, nullptr);
  int32_t w = 0, h = 0;
  zelImageSize(rec.coverBitmap, &w, &h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  // Freed here because the same record is parsed into again below.
  zel::FreeImage(rec.coverBitmap);

  ASSERT_TRUE(zel::ParseId3Tag(&rec, tag.data(), tag.size(), true, &pic));
  EXPECT_EQ(rec.coverBitmap, nullptr);

  // A picture that does not decode leaves no bitmap.
  std::vector<uint8_t> junk = tagWithPicture(std::vector<uint8_t>(64, 0x5A));
  // Parsing still succeeds: a bad picture costs the bitmap, not the tag.
  ASSERT_TRUE(zel::ParseId3Tag(&rec, junk.data(), junk.size(), false, &pic));
  EXPECT_EQ(rec.coverBitmap, nullptr);
}
