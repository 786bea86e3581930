#include "engine/core/randomvalue.h"

#include <chrono>
#include <mutex>
#include <random>

namespace zel {

namespace {

struct Generator {
  std::mutex m;
  std::mt19937 rng{static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count())};
};

Generator& generator() {
  static Generator* g = new Generator;  // engine threads may draw until the process ends
  return *g;
}

}  // namespace

int32_t randomValue() {
  Generator& g = generator();
  std::lock_guard<std::mutex> lk(g.m);
  // The top 15 bits of a 32-bit draw: every value of the range equally likely.
  return static_cast<int32_t>(g.rng() >> 17);
}

void seedRandomValues(uint32_t seed) {
  Generator& g = generator();
  std::lock_guard<std::mutex> lk(g.m);
  g.rng.seed(seed);
}

}  // namespace zel
