#pragma once
// Text fields of records that another thread may write while the screen reads them (the live
// layout, a line's singer and titles): read unit by unit through atomic_ref, up to the first NUL.
#include <cstddef>
#include <string>

#include "engine/core/atomics.h"

namespace zel {

inline std::u16string readField(const char16_t* field, size_t units) {
  std::u16string s;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = ald(field[i], std::memory_order_relaxed);
    if (c == 0) break;
    s += c;
  }
  return s;
}

// The same with trailing blanks cut.
inline std::u16string readFieldTrimmed(const char16_t* field, size_t units) {
  std::u16string s = readField(field, units);
  while (!s.empty() && s.back() == u' ') s.pop_back();
  return s;
}

// A text with no character above a blank.
inline bool blankText(std::u16string_view s) {
  for (char16_t c : s)
    if (c > u' ') return false;
  return true;
}

}  // namespace zel
