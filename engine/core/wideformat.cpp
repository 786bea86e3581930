/*
 * Formats UTF-16 text by walking the format once and taking typed arguments from left to right.
 * Each conversion's flags, width and precision are gathered into a narrow pattern. Numbers go
 * through snprintf with a length chosen here to match the stored 64-bit value, while strings are
 * cut and padded by hand. The accessors convert an argument to whatever type the conversion asks
 * for, so a mismatch yields a converted value or zero.
 */
#include "engine/core/wideformat.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/text.h"

namespace zel {

// Text counts as 0 here, and a double loses its fraction: 2.9 gives 2.
int64_t FormatArg::asSigned() const {
  switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned: return static_cast<int64_t>(u_);
    case Kind::Double: return static_cast<int64_t>(d_);
    default: return 0;
  }
}

// Negative values wrap at 64 bits whatever the argument's first type, so an int of -1 under %x
// prints sixteen f digits.
uint64_t FormatArg::asUnsigned() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<uint64_t>(i_);
    case Kind::Unsigned: return u_;
    case Kind::Double: return static_cast<uint64_t>(d_);
    default: return 0;
  }
}

double FormatArg::asDouble() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned: return static_cast<double>(u_);
    case Kind::Double: return d_;
    default: return 0;
  }
}

// Numbers given to a string conversion print in their default form, a double with six decimals:
// 1.5 becomes "1.500000".
std::u16string FormatArg::asWide() const {
  switch (kind_) {
    case Kind::Wide: return std::u16string(w_);
    case Kind::Narrow: return plat::utf8ToUtf16(n_);
    case Kind::Signed: return plat::utf8ToUtf16(std::to_string(i_));
    case Kind::Unsigned: return plat::utf8ToUtf16(std::to_string(u_));
    case Kind::Double: return plat::utf8ToUtf16(std::to_string(d_));
  }
  return {};
}

std::u16string formatWide(std::u16string_view f, std::initializer_list<FormatArg> argList) {
  std::vector<const FormatArg*> args;
  // Pointers suffice because the list's elements live until the caller's full expression ends.
  for (const FormatArg& a : argList) args.push_back(&a);
  size_t next = 0;
  // Running out of arguments gives null, which the conversions below print as zero or as nothing.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? args[next++] : nullptr; };

  std::u16string out;
  size_t i = 0;
  while (i < f.size()) {
    char16_t c = f[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i < f.size() && f[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // The pattern in narrow form: flags, width, precision (the numbers are plain ASCII).
    std::string pattern = "%";
    while (i < f.size() && (f[i] == u'-' || f[i] == u'+' || f[i] == u' ' || f[i] == u'#' || f[i] == u'0'))
      pattern += static_cast<char>(f[i++]);
    // Reads a width or a precision into the pattern. A '*' uses up an argument ahead of the value
    // being printed, and its number is held within 4096 either way; a negative width arrives as a
    // '-' flag plus digits, so it aligns left. Written digits past the fourth are skipped but
    // still consumed, so "%123456d" gets width 1234.
    auto number = [&]() {
      if (i < f.size() && f[i] == u'*') {
        ++i;
        const FormatArg* a = take();
        long long v = a ? a->asSigned() : 0;
        if (v > 4096) v = 4096;
        if (v < -4096) v = -4096;
        pattern += std::to_string(v);
        return;
      }
      int digits = 0;
      while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
        if (++digits <= 4) pattern += static_cast<char>(f[i]);  // widths stay small
        ++i;
      }
    };
    number();
    if (i < f.size() && f[i] == u'.') {
      pattern += '.';
      ++i;
      number();
    }
    // Dropped because the integer cases add their own "ll": passing "h" on would cut 70000 down to
    // 16 bits.
    while (i < f.size() && (f[i] == u'h' || f[i] == u'l' || f[i] == u'L' || f[i] == u'z' ||
                            f[i] == u'j' || f[i] == u't' || f[i] == u'I' || f[i] == u'q'))
      ++i;
    // A format that ends inside a conversion loses that piece: "50%" prints "50".
    if (i >= f.size()) break;
    char16_t conv = f[i++];
    const FormatArg* a = nullptr;
    char buf[8192];
    switch (conv) {
      case u'd':
      case u'i':
        a = take();
        // Text under an integer conversion prints whole, without width or precision.
        if (a && (a->kind() == FormatArg::Kind::Wide || a->kind() == FormatArg::Kind::Narrow)) {
          out += a->asWide();
        } else {
          std::snprintf(buf, sizeof buf, (pattern + "lld").c_str(), static_cast<long long>(a ? a->asSigned() : 0));
          out += plat::utf8ToUtf16(buf);
        }
        break;
      case u'u':
      case u'x':
      case u'X':
      case u'o':
        a = take();
        if (a && (a->kind() == FormatArg::Kind::Wide || a->kind() == FormatArg::Kind::Narrow)) {
          out += a->asWide();
        } else {
          // The cast to 64 bits must agree with the "ll" in the pattern, as snprintf trusts the
          // format.
          std::snprintf(buf, sizeof buf, (pattern + "ll" + static_cast<char>(conv)).c_str(),
                        static_cast<unsigned long long>(a ? a->asUnsigned() : 0));
          out += plat::utf8ToUtf16(buf);
        }
        break;
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
        a = take();
        std::snprintf(buf, sizeof buf, (pattern + static_cast<char>(conv)).c_str(), a ? a->asDouble() : 0.0);
        out += plat::utf8ToUtf16(buf);
        break;
      case u'c':
        a = take();
        if (a) out += static_cast<char16_t>(a->asUnsigned() & 0xFFFF);
        break;
      case u'p':
        a = take();
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(a ? a->asUnsigned() : 0));
        out += plat::utf8ToUtf16(buf);
        break;
      case u's':
      case u'S': {
        a = take();
        std::u16string s = a ? a->asWide() : std::u16string();
        // Precision cuts, width pads (right-aligned unless '-').
        size_t dot = pattern.find('.');
        // For "%-6.3s" and "abcdef" the pattern is "%-6.3": the text is cut to "abc", then padded
        // on the right to six. A dot without digits reads as precision 0 and leaves nothing.
        if (dot != std::string::npos) {
          size_t prec = static_cast<size_t>(std::atoi(pattern.c_str() + dot + 1));
          if (s.size() > prec) s.resize(prec);
        }
        // Starting at a non-zero digit steps over the '0' flag, so "%05s" pads to five with
        // blanks. A digit found after the dot belongs to the precision and sets no width.
        size_t firstDigit = pattern.find_first_of("123456789");
        size_t width = (firstDigit != std::string::npos && (dot == std::string::npos || firstDigit < dot))
                           ? static_cast<size_t>(std::atoi(pattern.c_str() + firstDigit))
                           : 0;
        if (s.size() < width) {
          std::u16string pad(width - s.size(), u' ');
          s = pattern.find('-') != std::string::npos ? s + pad : pad + s;
        }
        out += s;
        break;
      }
      // Takes no argument of its own, so the next conversion gets the value that is due.
      default:
        // Not a conversion: shown as written.
        out += u'%';
        out += conv;
        break;
    }
  }
  return out;
}

}  // namespace zel
