// Picture loading: PNG colour types through libpng, BMP, JPEG and GIF by their signatures, and
// the limits that keep hostile pictures out.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/picture/imageload.h"
#include "platform/core/text.h"
#include "platform/gfx/imagedecode.h"
#include "platform/gfx/surface.h"
#include "tests/engine/picture/imagefixtures.h"
#include "tests/support/testsupport.h"

using namespace imagefix;

namespace {

// Lets a unique_ptr give a picture back through zel::FreeImage, so it is released on every way out
// of a test, including the early return of a failed ASSERT.
struct ImageDeleter {
  void operator()(ZelImage* p) const { zel::FreeImage(p); }
};
using Image = std::unique_ptr<ZelImage, ImageDeleter>;

// Takes ownership of the raw pointer that decodeImage returns. A refusal arrives as an empty
// Image, so the tests can write EXPECT_FALSE(decode(...)), and the reason lands in why when the
// caller passes one.
Image decode(const std::vector<uint8_t>& b, std::string* why = nullptr) {
  return Image(zel::decodeImage(b.data(), b.size(), why));
}

// The stream closes when the function returns, so a test can load the path straight after. An
// empty vector makes an empty file, which the size test relies on.
void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Image load(const std::string& path, std::string* why = nullptr) {
  return Image(zel::loadImageFile(path, why));
}

// Red grows by 60 a column, green by 80 a row and blue stays 200, so swapped channels, rows or
// columns all show. In a 4 x 3 picture the last pixel is (180, 160, 200), and each sample fits in
// 8 bits.
unsigned rgbSample(int x, int y, int c) {
  unsigned v[3] = {static_cast<unsigned>(x * 60), static_cast<unsigned>(y * 80), 200};
  return v[c];
}
unsigned rgbaSample(int x, int y, int c) { return c == 3 ? 0 : rgbSample(x, y, c); }  // fully transparent
// Multiplying by 257 puts the same value in both bytes: 200 becomes 51400, or 0xC8C8. Cutting to
// the high byte gives 200 again, which is why the 16-bit case shares the rgb8 expectation.
unsigned rgb16Sample(int x, int y, int c) { return rgbSample(x, y, c) * 257; }
// x + y * 4 numbers the pixels of a 4-wide picture from 0 to 11, so the largest sample is 55000
// and fits in 16 bits. The two bytes differ: 5000 is 0x1388, of which 0x13 must remain.
unsigned grey16Sample(int x, int y, int) { return static_cast<unsigned>((x + y * 4) * 5000); }
unsigned grey2Sample(int x, int, int) { return static_cast<unsigned>(x & 3); }
unsigned greyAlphaSample(int x, int, int c) { return c == 0 ? static_cast<unsigned>(x * 50) : 10; }
// The index stays within 0 to 2, so it suits both the three-entry palette and the 2-bit depth.
unsigned paletteSample(int x, int y, int) { return static_cast<unsigned>((x + y) % 3); }

}  // namespace

// Each case is encoded from its sample function, decoded, and compared pixel by pixel with a
// separately written expectation. Alpha and transparency must leave the colours as stored, not
// blend or darken them.
TEST(ImageLoad, PngColourTypesComeBackAs32BitRgbWithoutAlpha) {
  struct Case {
    const char* name;
    PngShape shape;
    uint32_t (*expected)(int x, int y);
  };
  std::vector<png_color> pal = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  auto rgb8 = [](int x, int y) { return (rgbSample(x, y, 0) << 16) | (rgbSample(x, y, 1) << 8) | 200u; };
  auto grey16 = [](int x, int y) {
    uint32_t g = grey16Sample(x, y, 0) >> 8;  // 16 bits cut to 8
    return g << 16 | g << 8 | g;
  };
  auto grey2 = [](int x, int) {
    // 85 is 255 / 3, so the four levels 0, 1, 2 and 3 spread over the whole range as 0, 85, 170
    // and 255.
    uint32_t g = (x & 3) * 85u;  // 2-bit grey expanded to 8 bits
    return g << 16 | g << 8 | g;
  };
  auto greyAlpha = [](int x, int) {
    // The file's alpha of 10 plays no part here: column 3 must come back as 150, not as a grey
    // scaled down by its alpha.
    uint32_t g = static_cast<uint32_t>(x * 50);
    return g << 16 | g << 8 | g;
  };
  auto palette = [](int x, int y) {
    // These are the entries of pal as 0xRRGGBB, in the same order; (10, 20, 30) is 0x0A141E. A
    // change to one list needs the same change to the other.
    static const uint32_t c[3] = {0xFF0000, 0x00FF00, 0x0A141E};
    return c[(x + y) % 3];
  };
  Case cases[] = {
      {"rgb8", {4, 3, PNG_COLOR_TYPE_RGB, 8, false, rgbSample, {}}, rgb8},
      {"rgba8 alpha dropped", {4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rgbaSample, {}}, rgb8},
      {"rgb16", {4, 3, PNG_COLOR_TYPE_RGB, 16, false, rgb16Sample, {}}, rgb8},
      {"rgb8 interlaced", {4, 3, PNG_COLOR_TYPE_RGB, 8, true, rgbSample, {}}, rgb8},
      {"grey16", {4, 3, PNG_COLOR_TYPE_GRAY, 16, false, grey16Sample, {}}, grey16},
      {"grey2", {4, 3, PNG_COLOR_TYPE_GRAY, 2, false, grey2Sample, {}}, grey2},
      {"grey+alpha", {4, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, greyAlphaSample, {}}, greyAlpha},
      {"palette", {4, 3, PNG_COLOR_TYPE_PALETTE, 8, false, paletteSample, pal}, palette},
      {"palette 2-bit", {4, 3, PNG_COLOR_TYPE_PALETTE, 2, false, paletteSample, pal}, palette},
      {"palette with alphas", {4, 3, PNG_COLOR_TYPE_PALETTE, 8, false, paletteSample, pal}, palette},
      {"rgb8 with a transparent colour", {4, 3, PNG_COLOR_TYPE_RGB, 8, false, rgbSample, {}}, rgb8},
      {"grey16 with a transparent colour",
       {4, 3, PNG_COLOR_TYPE_GRAY, 16, false, grey16Sample, {}}, grey16},
  };
  // The last three carry a transparency chunk.
  const imagefix::PngTransparency transparency[] = {{{0, 128, 255}, false}, {{}, true}, {{}, true}};
  // With 12 cases and 3 transparency entries this is 9, so case 9 takes entry 0 and case 11 takes
  // entry 2. Cases with a transparency chunk must therefore stay at the end, in the order of that
  // array.
  const size_t plain = std::size(cases) - std::size(transparency);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string why;
    Image img = decode(i < plain ? makePng(c.shape) : makePng(c.shape, transparency[i - plain]), &why);
    // An ASSERT rather than an EXPECT, because the lines below read through the pointer.
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(img->image().format(), QImage::Format_RGB32);
    ASSERT_EQ(img->width(), 4);
    ASSERT_EQ(img->height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(img->rgbAt(x, y), c.expected(x, y)) << x << "," << y;
        // The top byte too: 32-bit RGB pixels are opaque, whatever transparency the file held.
        const auto* row = reinterpret_cast<const uint32_t*>(img->image().constScanLine(y));
        EXPECT_EQ(row[x], 0xFF000000u | c.expected(x, y)) << x << "," << y;
      }
  }
}

TEST(ImageLoad, TruncatedOrDamagedPngIsRefused) {
  PngShape s{40, 30, PNG_COLOR_TYPE_RGB, 8, false, rgbSample, {}};
  std::vector<uint8_t> png = makePng(s);
  std::string why;
  std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  EXPECT_FALSE(decode(cut, &why));
  // Checking the message shows that the refusal came from running out of bytes, not from some
  // other objection to the file.
  EXPECT_NE(why.find("png_read_fn reached end of memory buffer"), std::string::npos) << why;

  std::vector<uint8_t> bad = png;
  bad[bad.size() / 2] ^= 0xFF;  // inside the picture data: the checksum no longer matches
  EXPECT_FALSE(decode(bad));
  EXPECT_FALSE(decode(std::vector<uint8_t>(png.begin(), png.begin() + 3)));  // fewer than 4 bytes
}

TEST(ImageLoad, HostileHeadersAreRefusedBeforeAnyPixelMemory) {
  std::string why;
  // 100,000 x 100,000 would need 40 GB: the side limit refuses it while reading the header.
  EXPECT_FALSE(decode(pngHeaderClaiming(100000, 100000), &why));
  EXPECT_NE(why.find("exceeds user limit"), std::string::npos) << why;
  // Within the side limit but far over the pixel count.
  EXPECT_FALSE(decode(pngHeaderClaiming(16000, 16000), &why));
  EXPECT_NE(why.find("too many pixels"), std::string::npos) << why;

  // A JPEG whose frame header claims 60,000 x 60,000.
  std::vector<uint8_t> jpg = qtEncode(solid(16, 16, 0xFF336699), "jpeg");
  ASSERT_FALSE(jpg.empty());
  bool patched = false;
  // Looks for a baseline (0xC0) or progressive (0xC2) frame marker. Two length bytes and one
  // precision byte follow it, so the height is at i + 5 and the width at i + 7, high byte first:
  // 60000 is 0xEA60, written as EA 60. The loop bound keeps i + 8 inside the vector.
  for (size_t i = 0; i + 8 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      jpg[i + 5] = 60000 >> 8;
      jpg[i + 6] = 60000 & 0xFF;
      jpg[i + 7] = 60000 >> 8;
      jpg[i + 8] = 60000 & 0xFF;
      patched = true;
      break;
    }
  }
  // Without a patched header the picture would still be 16 x 16, and the refusal below would be
  // testing nothing.
  ASSERT_TRUE(patched);
  EXPECT_FALSE(decode(jpg, &why));
  EXPECT_NE(why.find("too large"), std::string::npos) << why;
}

TEST(ImageLoad, BmpJpegAndGifLoadOtherFormatsAreRefused) {
  zeltest::TempDir dir;
  writeBytes(dir.file("a.bmp"), qtEncode(solid(5, 3, 0xFF112233), "bmp"));
  writeBytes(dir.file("a.jpg"), qtEncode(solid(8, 8, 0xFF808080), "jpeg"));
  writeBytes(dir.file("x.ppm"), qtEncode(solid(5, 3, 0xFF112233), "ppm"));
  writeBytes(dir.file("x.xpm"), qtEncode(solid(5, 3, 0xFF112233), "xpm"));

  Image bmp = load(dir.file("a.bmp"));
  ASSERT_TRUE(bmp);
  // The last pixel of the 5 x 3 picture; rgbAt gives the colour without the 0xFF alpha byte it was
  // made with.
  EXPECT_EQ(bmp->rgbAt(4, 2), 0x112233u);
  Image jpg = load(dir.file("a.jpg"));
  ASSERT_TRUE(jpg);
  // JPEG is lossy, so the blue byte only has to come within 3 of 0x80.
  EXPECT_NEAR(static_cast<int>(jpg->rgbAt(3, 3) & 0xFF), 0x80, 3);
  Image gif = load(std::string(ZEL_TEST_DATA_DIR) + "/image/red6x4.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->width(), 6);
  EXPECT_EQ(gif->height(), 4);
  EXPECT_EQ(gif->rgbAt(5, 3), 0xFC0000u);

  std::string why;
  // The file is a well-formed PPM, so it is the format itself that is refused, by its signature.
  EXPECT_FALSE(load(dir.file("x.ppm"), &why));
  EXPECT_EQ(why, "not a PNG, BMP, JPEG or GIF picture");
  EXPECT_FALSE(load(dir.file("x.xpm")));
}

namespace {

// Appends the lowest bytes of x, low byte first, as BMP stores its numbers: 0x00FF0000 in four
// bytes becomes 00 00 FF 00.
void le(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A BMP of 5 x 3 whose top row is red and the rest blue, written top-down (negative height) or
// bottom-up, as 24-bit, 32-bit with bit fields, or 8-bit with a palette.
std::vector<uint8_t> bmp(int bits, bool topDown) {
  const int w = 5, h = 3;
  const bool fields = bits == 32;
  const uint32_t palette = bits == 8 ? 2 : 0;
  const uint32_t info = 40;  // the bit fields' masks follow it
  // Rows are padded to a multiple of 4 bytes. Five pixels take 15 bytes at 24 bits and are stored
  // in 16; at 8 bits they take 5, stored in 8; at 32 bits the 20 bytes need no padding.
  const uint32_t stride = (w * bits + 31) / 32 * 4;
  // Where the pixels begin: 54 for 24-bit, 66 with the three masks of the 32-bit form, and 62 with
  // the two palette entries of the 8-bit form. It must agree with what is written before the rows.
  const uint32_t offset = 14 + info + (fields ? 12 : 0) + palette * 4;
  std::vector<uint8_t> b{'B', 'M'};
  le(b, offset + stride * h, 4);
  le(b, 0, 4);
  le(b, offset, 4);
  le(b, info, 4);
  le(b, w, 4);
  // A negative height goes in as two's complement, so -3 is stored as 0xFFFFFFFD.
  le(b, uint32_t(topDown ? -h : h), 4);
  le(b, 1, 2);
  le(b, bits, 2);
  // Compression 3 says that bit-field masks follow the header; 0 is plain uncompressed pixels.
  le(b, fields ? 3 : 0, 4);
  le(b, stride * h, 4);
  le(b, 2835, 4);
  le(b, 2835, 4);
  le(b, palette, 4);
  le(b, 0, 4);
  if (fields) {
    le(b, 0x00FF0000, 4);
    le(b, 0x0000FF00, 4);
    le(b, 0x000000FF, 4);
  }
  if (palette) {
    le(b, 0x00FF0000, 4);  // 0 red (blue, green, red, 0)
    le(b, 0x000000FF, 4);  // 1 blue
  }
  for (int r = 0; r < h; ++r) {
    int y = topDown ? r : h - 1 - r;  // the picture row this file row holds
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) {
      bool red = y == 0;
      if (bits == 8) row.push_back(red ? 0 : 1);
      else row.insert(row.end(), {uint8_t(red ? 0 : 255), 0, uint8_t(red ? 255 : 0)});
      if (bits == 32) row.push_back(0);
    }
    // Fills the row with zeros up to the stride. Without this the next row would start too early
    // in the 24-bit and 8-bit files.
    row.resize(stride, 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

}  // namespace

// Many programs write BMPs top-down (a negative height): they read like the bottom-up ones.
TEST(ImageLoad, TopDownBmpsReadLikeBottomUpOnes) {
  for (int bits : {24, 32, 8}) {
    SCOPED_TRACE(bits);
    for (bool topDown : {true, false}) {
      std::string why;
      Image img = decode(bmp(bits, topDown), &why);
      ASSERT_TRUE(img) << (topDown ? "top-down: " : "bottom-up: ") << why;
      ASSERT_TRUE(img->width() == 5 && img->height() == 3);
      // Both ends of row 0 must be red and the rows below blue. A reader that ignored the sign of
      // the height would put the red row at the bottom.
      EXPECT_EQ(img->rgbAt(0, 0), 0xFF0000u);
      EXPECT_EQ(img->rgbAt(4, 0), 0xFF0000u);
      EXPECT_EQ(img->rgbAt(0, 1), 0x0000FFu);
      EXPECT_EQ(img->rgbAt(4, 2), 0x0000FFu);
    }
  }
  // Rows missing from a top-down picture: refused, nothing read past the bytes.
  std::vector<uint8_t> cut = bmp(24, true);
  // The 24-bit file has 102 bytes and its last row starts at 86. After the cut 92 remain, so that
  // row holds two pixels of its five.
  cut.resize(cut.size() - 10);
  EXPECT_FALSE(decode(cut));
}

TEST(ImageLoad, TheFirstBytesDecideNotTheName) {
  zeltest::TempDir dir;
  writeBytes(dir.file("photo.png"), qtEncode(solid(7, 5, 0xFF000000), "jpeg"));
  PngShape s{3, 2, PNG_COLOR_TYPE_RGB, 8, false, rgbSample, {}};
  writeBytes(dir.file("cover.jpg"), makePng(s));
  Image a = load(dir.file("photo.png"));
  ASSERT_TRUE(a);
  // The two pictures differ in width, so 7 shows that the JPEG was read in spite of its .png name.
  EXPECT_EQ(a->width(), 7);
  Image b = load(dir.file("cover.jpg"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width(), 3);
}

TEST(ImageLoad, FileSizeLimitIsExactly16MB) {
  zeltest::TempDir dir;
  PngShape s{3, 2, PNG_COLOR_TYPE_RGB, 8, false, rgbSample, {}};
  std::vector<uint8_t> png = makePng(s);
  // Bytes after the picture's end chunk are never read, so padding makes a file of any size.
  png.resize(zel::kMaxImageFileBytes, 0);
  writeBytes(dir.file("max.png"), png);
  // One byte more than the limit: the file of exactly kMaxImageFileBytes must load and this one
  // must not.
  png.push_back(0);
  writeBytes(dir.file("over.png"), png);
  writeBytes(dir.file("empty.png"), {});

  EXPECT_TRUE(load(dir.file("max.png")));
  std::string why;
  EXPECT_FALSE(load(dir.file("over.png"), &why));
  EXPECT_EQ(why, "the file is larger than 16 MB");
  EXPECT_FALSE(load(dir.file("empty.png"), &why));
  EXPECT_EQ(why, "the file is empty");
  EXPECT_FALSE(load(dir.file("missing.png"), &why));
  EXPECT_EQ(why, "no such file");
  EXPECT_EQ(zel::LoadImageFile(nullptr), nullptr);
}

TEST(ImageLoad, NameDifferingInLetterCaseIsFound) {
  zeltest::TempDir dir;
  PngShape s{3, 2, PNG_COLOR_TYPE_RGB, 8, false, rgbSample, {}};
  // Stored in capitals and asked for in small letters, so on a case-sensitive file system the
  // exact name does not exist.
  writeBytes(dir.file("CD.PNG"), makePng(s));
  std::u16string w = plat::utf8ToUtf16(dir.file("cd.png"));
  Image img(zel::LoadImageFile(w.c_str()));
  EXPECT_TRUE(img);
}

// Makes 300 altered copies of one valid picture per format. Either outcome is accepted, but a
// picture that does decode must have a positive width and keep within the pixel limit.
TEST(ImageLoad, DamagedPicturesOfEveryFormatAreRefusedOrDecodedNeverCrash) {
  PngShape s{24, 16, PNG_COLOR_TYPE_RGB, 8, true, rgbSample, {}};
  std::vector<std::vector<uint8_t>> seeds = {
      makePng(s), qtEncode(solid(24, 16, 0xFF4080C0), "jpeg"), qtEncode(solid(24, 16, 0xFF4080C0), "bmp")};
  {
    std::ifstream f(std::string(ZEL_TEST_DATA_DIR) + "/image/red6x4.gif", std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // The fixed start makes each run produce the same edits, so a failing round can be repeated.
  // Unsigned arithmetic wraps in the generator below, which is well defined.
  uint32_t rnd = 12345;
  auto next = [&] { return rnd = rnd * 1103515245u + 12345u; };
  for (const auto& seed : seeds) {
    // The untouched seed must decode first; otherwise the rounds would only show that a broken
    // picture is refused.
    ASSERT_TRUE(decode(seed));
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> b = seed;
      int edits = 1 + static_cast<int>(next() % 4);
      // The right side of the assignment is evaluated first, so each edit draws its value before
      // its position. Changing that order changes the whole sequence.
      for (int e = 0; e < edits; ++e) b[(next() >> 8) % b.size()] = static_cast<uint8_t>(next() >> 16);
      // Every fifth round also changes the length, to between 4 bytes and 3 more than the size;
      // vector fills added bytes with zeros. Four is the least, as shorter input is refused for
      // its length alone.
      if (round % 5 == 0) b.resize(4 + (next() >> 8) % b.size());
      Image img = decode(b);
      if (img) {
        EXPECT_GT(img->width(), 0);
        // Widened before multiplying, so a large width and height cannot overflow int and slip
        // under the limit.
        EXPECT_LE(static_cast<uint64_t>(img->width()) * img->height(), plat::kMaxImagePixels);
      }
    }
  }
}
