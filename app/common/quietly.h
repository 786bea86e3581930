#pragma once
// A step of a handler that fails is skipped without a word, and the handler goes on.

namespace zel::app {

template <class F>
void quietly(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace zel::app
