#pragma once
// 32-bit top-down pictures of 0x00RRGGBB pixels: a view onto pixels someone else owns (a screen
// surface) and a buffer that owns its pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel {

struct PixelView {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  // pixels from one row to the next

  uint32_t* row(int y) const { return pixels + y * stride; }
  uint32_t& at(int x, int y) const { return pixels[y * stride + x]; }
};

class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(int width, int height) { resize(width, height); }

  // Every pixel 0 after a resize.
  void resize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  }
  void fill(uint32_t value) { pixels_.assign(pixels_.size(), value); }

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }
  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  uint32_t& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  PixelView view() { return PixelView{pixels_.data(), width_, height_, width_}; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace zel
