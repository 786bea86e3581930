#pragma once
// A shared pointer that several threads load and replace: each load hands out a reference of its
// own, so the object stays alive for whoever still uses it after another thread replaced it.
#include <memory>
#include <mutex>
#include <utility>

namespace zel {

template <class T>
class SharedRef {
 public:
  std::shared_ptr<T> load() const {
    std::lock_guard<std::mutex> lk(m_);
    return p_;
  }
  void store(std::shared_ptr<T> p) {
    std::shared_ptr<T> old;
    {
      std::lock_guard<std::mutex> lk(m_);
      old = std::exchange(p_, std::move(p));
    }
  }  // the old object, when this was its last reference, goes outside the lock
  std::shared_ptr<T> exchange(std::shared_ptr<T> p) {
    std::lock_guard<std::mutex> lk(m_);
    return std::exchange(p_, std::move(p));
  }

 private:
  mutable std::mutex m_;
  std::shared_ptr<T> p_;
};

}  // namespace zel
