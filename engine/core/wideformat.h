#pragma once
// printf-style formatting of wide (UTF-16) formats with typed arguments. Each argument carries its
// own type, so a format that does not match its arguments (or one that came from outside) prints
// what it has and never reads memory it was not given.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace zel {

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Double, Wide, Narrow };
  template <std::signed_integral T>
  FormatArg(T v) : kind_(Kind::Signed), i_(v) {}
  template <std::unsigned_integral T>
  FormatArg(T v) : kind_(Kind::Unsigned), u_(v) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char16_t* s) : kind_(Kind::Wide), w_(s ? s : u"(null)") {}
  FormatArg(std::u16string_view s) : kind_(Kind::Wide), w_(s) {}
  FormatArg(const std::u16string& s) : kind_(Kind::Wide), w_(s) {}
  FormatArg(const char* s) : kind_(Kind::Narrow), n_(s ? s : "(null)") {}
  FormatArg(std::string_view s) : kind_(Kind::Narrow), n_(s) {}
  FormatArg(const std::string& s) : kind_(Kind::Narrow), n_(s) {}

  Kind kind() const { return kind_; }
  int64_t asSigned() const;
  uint64_t asUnsigned() const;
  double asDouble() const;
  std::u16string asWide() const;

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::u16string_view w_;
  std::string_view n_;
};

// %d %i %u %x %X %o %c %s %ls %hs %S %e %f %g %p %% with flags, width (or *), precision and
// length letters (which are accepted and ignored: the argument knows its own width).
std::u16string formatWide(std::u16string_view format, std::initializer_list<FormatArg> args);

}  // namespace zel
