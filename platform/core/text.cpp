/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, cuts it to fixed-size fields, and offers
 * ASCII-only comparison, trimming and number parsing. The decoders never fail: malformed input
 * becomes U+FFFD and reading goes on, while isValidUtf8 applies the same rules as a yes or no. The
 * field copies rely on the prefix functions so that a cut does not split a character. Case folding
 * ignores the locale and leaves everything outside A to Z as it is.
 */
#include "platform/core/text.h"

#include <charconv>
#include <cstring>

namespace plat {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// The lead byte's high bits give the sequence length, and each following byte carries six bits
// under 0x80. U+20AC becomes E2 82 AC. Callers replace surrogates beforehand; they are not checked
// here.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Beyond U+FFFF the remaining 20 bits are split into two halves of ten. U+1F600 leaves 0xF600,
    // which gives D83D and DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A high surrogate counts only with a low one right behind it. Otherwise it alone is replaced,
    // and the next unit is examined afresh.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 needs bytes, so this one reservation is enough.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    size_t need;
    if (b < 0x80) {
      c = b;
      need = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      need = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      need = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      need = 3;
    } else {
      // A stray continuation byte or a lead of 0xF8 and above costs one byte and yields one
      // replacement.
      appendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // After the loop, j is need + 1 only if every continuation byte was present; a smaller j marks
    // the offending position.
    size_t j = 1;
    for (; j <= need; ++j) {
      if (i + j >= s.size()) break;
      unsigned char cb = static_cast<unsigned char>(s[i + j]);
      if ((cb & 0xC0) != 0x80) break;
      c = (c << 6) | (cb & 0x3F);
    }
    if (j <= need) {
      appendUtf16(out, kReplacement);
      // Skips only the bytes that fitted, so the one that broke the sequence is decoded again. E2
      // 82 41 gives U+FFFD and then "A".
      i += j;
      continue;
    }
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past U+10FFFF. C0 80 decodes to 0, below the
    // minimum of 0x80 for two bytes, and so becomes U+FFFD.
    if (c < kMin[need] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    appendUtf16(out, c);
    i += need + 1;
  }
  return out;
}

// Cannot fail, as every byte has a mapping. Outside 0x80 to 0x9F the byte value is already the
// code point.
std::u16string cp1252ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char ch : s) {
    unsigned char b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

std::string cp1252ToUtf8(std::string_view s) { return utf16ToUtf8(cp1252ToUtf16(s)); }

// Steps back from the cut while the first byte left out is a continuation byte. For E2 82 AC and a
// limit of 2 the result is 0, so the character is dropped whole.
size_t utf8PrefixLength(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s.size();
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

size_t utf16PrefixLength(std::u16string_view s, size_t maxUnits) {
  if (s.size() <= maxUnits) return s.size();
  size_t n = maxUnits;
  if (n > 0 && s[n] >= 0xDC00 && s[n] <= 0xDFFF) --n;  // keep a surrogate pair whole
  return n;
}

// Must keep the same limits as utf8ToUtf16. A genuine U+FFFD or an embedded NUL counts as valid.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t need;
    char32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      need = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      need = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      need = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= need; ++k) {
      if (i + k >= s.size()) return false;
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[need] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += need + 1;
  }
  return true;
}

// For fixed fields that may be full and lack a terminator: it never reads past max units.
size_t u16nlen(const char16_t* s, size_t max) {
  size_t n = 0;
  if (!s) return 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Returns false when the text was cut. The rest of the field is zeroed, so it ends in at least one
// zero and keeps no earlier content. With cap 0 nothing is written.
bool copyToField(char16_t* dst, size_t cap, std::u16string_view src) {
  if (cap == 0) return src.empty();
  size_t n = utf16PrefixLength(src, cap - 1);
  std::memcpy(dst, src.data(), n * sizeof(char16_t));
  for (size_t i = n; i < cap; ++i) dst[i] = 0;
  return n == src.size();
}

bool copyToField(char* dst, size_t cap, std::string_view src) {
  if (cap == 0) return src.empty();
  // One byte is held back for the terminator. "abc" plus U+20AC is 6 bytes; with cap 6 the limit
  // is 5, the cut moves back to 3, and "abc" is stored with a false result.
  size_t n = utf8PrefixLength(src, cap - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, cap - n);
  return n == src.size();
}

// Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay intact when folded bytewise.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char16_t asciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool iequalsAscii(std::string_view a, std::string_view b) {
  // ASCII folding never changes a length, so different sizes cannot match; the check also keeps
  // b[i] in range.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

bool iequalsAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<int64_t> parseLeadingInt(std::string_view s) {
  s = trim(s);
  // from_chars accepts a minus sign but not a plus, so the plus is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Text after the digits is ignored: "12abc" gives 12. No digits, or a value outside 64 bits,
  // gives nullopt.
  if (ec != std::errc() || p == s.data()) return std::nullopt;
  return v;
}

}  // namespace plat
