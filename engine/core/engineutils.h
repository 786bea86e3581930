#pragma once
// Small helpers the program uses for levels, dropped-file lists and paths.
#include <cstdint>
#include <string_view>

namespace zel {

class EngineUtils {
 public:
  // zelDec2DB: 20 x log10(percent / 100), truncated towards zero; -96 for 0 or less.
  static int32_t dec2Db(int32_t percent);
  // zelGrabFileFromPointer: `list` holds NUL-terminated wide paths ended by an empty one (a
  // dropped-file list); only absolute paths that fit a 260-unit buffer count. With `out` and an
  // n-th counted entry, it is copied into `out` (260 units) and the result is 0; for a negative n
  // or one beyond the last entry the result is the number of counted entries; otherwise 0.
  static int32_t grabFileFromList(const char16_t* list, int32_t n, char16_t* out);
  // zelStripPath: the index of the first character after the last '/', 0 when there is none.
  static int32_t stripPath(std::u16string_view path);
};

}  // namespace zel
