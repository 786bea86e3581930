#pragma once
// Text helpers for the request service's fields and stored paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

// URL query encoding of the text's UTF-8: A-Z, a-z and 0-9 kept, blank as "+", every other byte
// "%XX" (upper-case hex).
std::u16string urlEncode(std::u16string_view text);

constexpr size_t kHexMaxBytes = 1023;  // bytes decoded at most
constexpr size_t kHexOutChars = 260;   // output room, terminator included
// Pairs of hex digits (either case) as bytes, up to the first pair that is not hex (an odd last
// digit is ignored) and at most kHexMaxBytes; the bytes read as UTF-8 (invalid sequences become
// U+FFFD), cut to kHexOutChars - 1 characters without splitting a surrogate pair.
std::u16string hexToWide(std::u16string_view hex);

// True when a byte at an odd position below `count` is not 0.
bool isWideChar(const uint8_t* bytes, size_t count);

// Stored paths to this system's separators, in place: every "\" becomes "/", and runs of
// separators collapse to one, except a leading pair (a network path keeps its "//"). Returns the
// new length.
size_t NormalizePathSeparators(char16_t* path);
size_t NormalizePathSeparators(std::u16string& path);

}  // namespace zel
