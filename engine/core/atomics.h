#pragma once
// Shared record fields are plain integers in the record layout; threads that poll them read and
// write through std::atomic_ref so that no plain access ever races another thread's write.
#include <atomic>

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

}  // namespace zel
