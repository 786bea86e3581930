#pragma once
// The line record's fields that engine threads write: the deck reads and writes them through
// std::atomic_ref, never with a plain access that could race the engine's.
#include <atomic>

namespace zel::app {

template <class T>
inline T rd(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <class T, class V>
inline void wr(T& field, V value) {
  std::atomic_ref<T>(field).store(static_cast<T>(value), std::memory_order_release);
}

}  // namespace zel::app
