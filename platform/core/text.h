#pragma once
// Text conversions used across the engine and the program. Records and files hold UTF-16
// ("wide") and UTF-8 ("narrow") text; nothing here depends on the process locale.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Invalid sequences become U+FFFD rather than being dropped, so lengths stay predictable.
std::string utf16ToUtf8(std::u16string_view s);
std::u16string utf8ToUtf16(std::string_view s);

// Windows-1252 decoding by our own table: text from old tags and zip names reads the same on
// every machine, whatever its locale.
std::u16string cp1252ToUtf16(std::string_view s);
std::string cp1252ToUtf8(std::string_view s);

// The longest prefix of at most `maxUnits` that does not end inside a character (a UTF-8
// sequence, or a UTF-16 surrogate pair).
size_t utf8PrefixLength(std::string_view s, size_t maxBytes);
size_t utf16PrefixLength(std::u16string_view s, size_t maxUnits);
inline std::string_view utf8Prefix(std::string_view s, size_t maxBytes) {
  return s.substr(0, utf8PrefixLength(s, maxBytes));
}
// Well-formed UTF-8: no stray or overlong sequences, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s);

// Length of a NUL-terminated wide string, never reading past `max` units.
size_t u16nlen(const char16_t* s, size_t max);
inline std::u16string_view u16view(const char16_t* s, size_t max = SIZE_MAX) {
  return s ? std::u16string_view(s, u16nlen(s, max)) : std::u16string_view();
}
// A fixed narrow field read up to its first NUL.
inline std::string_view fieldView(const char* s, size_t width) {
  size_t n = 0;
  while (n < width && s[n]) ++n;
  return {s, n};
}

// Copy into a fixed field of `cap` units, always NUL-terminated inside the field and zero-filled
// behind the text, never cutting a character in half; returns false when the text had to be cut.
bool copyToField(char16_t* dst, size_t cap, std::u16string_view src);
bool copyToField(char* dst, size_t cap, std::string_view src);

char asciiLower(char c);
char16_t asciiLower(char16_t c);
bool iequalsAscii(std::string_view a, std::string_view b);
bool iequalsAscii(std::u16string_view a, std::u16string_view b);
std::string toLowerAscii(std::string_view s);

std::string_view trim(std::string_view s);

// Decimal integer with an optional sign and trailing junk ignored ("12ab" -> 12, "x" -> nullopt).
std::optional<int64_t> parseLeadingInt(std::string_view s);

}  // namespace plat
