/*
 * Converts text between plain, URL-encoded and hex forms, tests byte buffers for non-zero odd
 * bytes, and rewrites path separators in place. The functions share no state and work on their
 * arguments alone. Encoding and decoding both pass through UTF-8 bytes, so one character may
 * become several escapes or hex pairs.
 */
#include "engine/core/textutils.h"

#include "platform/core/text.h"

namespace zel {

std::u16string urlEncode(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::string bytes = plat::utf16ToUtf8(text);
  std::u16string out;
  // Three characters per byte is the worst case, so appending never reallocates: U+00E9 is the
  // bytes C3 A9 and becomes "%C3%A9".
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char16_t>(c);
    } else if (c == ' ') {
      out += u'+';
    } else {
      out += u'%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {
int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

std::u16string hexToWide(std::u16string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size() && bytes.size() < kHexMaxBytes; i += 2) {
    int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  std::u16string out = plat::utf8ToUtf16(bytes);
  // A NUL byte ends the text, as the decoded buffer is read as a terminated string.
  if (size_t nul = out.find(u'\0'); nul != std::u16string::npos) out.resize(nul);
  size_t max = kHexOutChars - 1;
  if (out.size() > max) {
    size_t n = max;
    // A low surrogate as the first dropped unit would leave its high half alone at the end, so
    // that goes too: a pair at 258 and 259 leaves 258 units.
    if (out[n] >= 0xDC00 && out[n] <= 0xDFFF) --n;
    out.resize(n);
  }
  return out;
}

bool isWideChar(const uint8_t* bytes, size_t count) {
  if (!bytes) return false;
  // Starts at 1, so a count of 0 or 1 gives false.
  for (size_t i = 1; i < count; i += 2)
    if (bytes[i] != 0) return true;
  return false;
}

size_t NormalizePathSeparators(char16_t* path) {
  if (!path) return 0;
  auto sep = [](char16_t c) { return c == u'/' || c == u'\\'; };
  size_t r = 0, w = 0;
  if (path[0] == 0) return 0;
  // A leading pair of separators stays (as "//"): it names a network share.
  if (sep(path[0]) && sep(path[1])) {
    path[0] = path[1] = u'/';
    r = w = 2;
  } else {
    if (sep(path[0])) path[0] = u'/';
    r = w = 1;
  }
  // The write index never passes the read index, so no unread character is overwritten. It starts
  // at 1 or more, which keeps path[w - 1] valid: "a\\/b" becomes "a/b".
  for (; path[r]; ++r) {
    char16_t c = sep(path[r]) ? u'/' : path[r];
    if (c == u'/' && path[w - 1] == u'/') continue;
    path[w++] = c;
  }
  path[w] = 0;
  return w;
}

size_t NormalizePathSeparators(std::u16string& path) {
  size_t n = NormalizePathSeparators(path.data());
  path.resize(n);
  return n;
}

}  // namespace zel
