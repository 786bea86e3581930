#pragma once
// Pictures made by the image tests: PNG files of every colour type through libpng, other formats
// through Qt's writers.
#include <png.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imagefix {

struct PngShape {
  int width = 4, height = 3;
  int colourType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  // Sample of channel c of pixel (x, y), before packing to the depth.
  unsigned (*sample)(int x, int y, int c) = nullptr;
  std::vector<png_color> palette;
};

// A tRNS chunk: alphas of the palette's entries, or the colour of pixel (0, 0) as transparent.
struct PngTransparency {
  std::vector<png_byte> alphas;
  bool firstPixelsColour = false;
};

inline void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
inline void noFlush(png_structp) {}

inline std::vector<uint8_t> makePng(const PngShape& s, const PngTransparency& t = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (s.colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!t.alphas.empty())
    png_set_tRNS(png, info, t.alphas.data(), static_cast<int>(t.alphas.size()), nullptr);
  if (t.firstPixelsColour) {
    png_color_16 c{};
    c.red = static_cast<png_uint_16>(s.sample(0, 0, 0));
    c.green = static_cast<png_uint_16>(s.sample(0, 0, 1));
    c.blue = static_cast<png_uint_16>(s.sample(0, 0, 2));
    c.gray = c.red;
    png_set_tRNS(png, info, nullptr, 0, &c);
  }
  png_write_info(png, info);
  int channels = png_get_channels(png, info);
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(s.height));
  for (int y = 0; y < s.height; ++y) {
    std::vector<uint8_t>& r = rows[static_cast<size_t>(y)];
    r.assign(png_get_rowbytes(png, info), 0);
    int bit = 0;
    for (int x = 0; x < s.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        unsigned v = s.sample(x, y, c);
        if (s.depth == 16) {
          r[static_cast<size_t>(bit / 8)] = static_cast<uint8_t>(v >> 8);
          r[static_cast<size_t>(bit / 8 + 1)] = static_cast<uint8_t>(v);
        } else if (s.depth == 8) {
          r[static_cast<size_t>(bit / 8)] = static_cast<uint8_t>(v);
        } else {
          int shift = 8 - s.depth - (bit % 8);
          r[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(v << shift);
        }
        bit += s.depth;
      }
    }
  }
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  png_write_image(png, ptrs.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The chunk checksum (CRC-32, reflected, polynomial 0xEDB88320).
inline uint32_t crc32(uint32_t, const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return c ^ 0xFFFFFFFFu;
}

inline void putBe32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A PNG signature, an IHDR chunk (with a correct CRC) claiming the given size and the start of
// a picture data chunk: a header that a decoder must refuse before it allocates anything.
inline std::vector<uint8_t> pngHeaderClaiming(uint32_t w, uint32_t h) {
  std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  putBe32(chunk, w);
  putBe32(chunk, h);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  putBe32(v, 13);
  v.insert(v.end(), chunk.begin(), chunk.end());
  putBe32(v, static_cast<uint32_t>(crc32(0, chunk.data(), chunk.size())));
  putBe32(v, 100);  // the data chunk's length; its bytes are never reached
  v.insert(v.end(), {'I', 'D', 'A', 'T'});
  return v;
}

inline std::vector<uint8_t> qtEncode(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, format);
  if (!w.write(img)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline QImage solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

}  // namespace imagefix
