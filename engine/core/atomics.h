#pragma once
// Shared record fields are plain integers in the record layout; threads that poll them read and
// write through std::atomic_ref so that no plain access ever races another thread's write.
#include <atomic>
#include <cstddef>
#include <string_view>

#include "platform/core/text.h"

namespace zel {

template <class T>
inline T ald(const T& field, std::memory_order order = std::memory_order_acquire) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(order);
}

template <class T, class V>
inline void ast(T& field, V value, std::memory_order order = std::memory_order_release) {
  std::atomic_ref<T>(field).store(static_cast<T>(value), order);
}

template <class T, class V>
inline T afetchAdd(T& field, V delta) {
  return std::atomic_ref<T>(field).fetch_add(static_cast<T>(delta), std::memory_order_acq_rel);
}

// A text field that another thread reads unit by unit while it may change (the line displays
// read a line's path while a song opens): written unit by unit too, cut and padded as
// plat::copyToField does.
inline void astText(char16_t* field, size_t cap, std::u16string_view text) {
  if (cap == 0) return;
  const size_t n = plat::utf16PrefixLength(text, cap - 1);
  for (size_t i = 0; i < cap; ++i)
    std::atomic_ref<char16_t>(field[i]).store(i < n ? text[i] : u'\0', std::memory_order_relaxed);
}

}  // namespace zel
