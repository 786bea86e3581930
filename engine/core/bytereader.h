/*
 * Walks a span of bytes with one position and copies fields out of it, while the put functions
 * append fields to a vector in the same raw form. A read that fails leaves the position and the
 * target as they were, so the caller may try something else there.
 */
#pragma once
// Reading and writing the show files' little-endian fields. The reader never reads past its
// bytes: every get says whether the field was there.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zel {

static_assert(std::endian::native == std::endian::little, "show files are stored raw");

// Holds a view only: the bytes must outlive the reader. The position never passes the end, so
// remaining() cannot wrap.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : b_(bytes) {}
  size_t remaining() const { return b_.size() - pos_; }
  size_t position() const { return pos_; }
  bool skip(size_t n) {
    // Compared with what remains, because adding a huge n to the position could wrap.
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  bool back(size_t n) {
    if (n > pos_) return false;
    pos_ -= n;
    return true;
  }
  template <class T>
  bool get(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (sizeof(T) > remaining()) return false;
    std::memcpy(&v, b_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  template <class T>
  bool getRaw(T& v) { return get(v); }
  bool getBytes(size_t n, std::string& out) {
    if (n > remaining()) return false;
    out.assign(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  bool getUtf16(size_t units, std::u16string& out) {
    // Halving what remains avoids doubling a huge count: with 7 bytes left, 3 units pass and 4
    // fail.
    if (units > remaining() / 2) return false;
    out.resize(units);
    if (units) std::memcpy(out.data(), b_.data() + pos_, units * 2);
    pos_ += units * 2;
    return true;
  }
  const uint8_t* here() const { return b_.data() + pos_; }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
};

template <class T>
void putLE(std::vector<uint8_t>& out, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}
template <class T>
void putRaw(std::vector<uint8_t>& out, const T& v) {
  putLE(out, v);
}
// Writes neither length nor terminator; getUtf16 must be given the count from elsewhere.
inline void putUtf16(std::vector<uint8_t>& out, std::u16string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  out.insert(out.end(), p, p + s.size() * 2);
}
inline void putBytes(std::vector<uint8_t>& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace zel
