#pragma once
// Replays every seed of a fuzz target's corpus and every input the fuzzers ever kept through the
// target's own entry point (CI does not fuzz; this keeps what fuzzing found fixed).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/testsupport.h"

namespace zeltest {

inline size_t replayFuzzInputs(const std::string& target, int (*entry)(const uint8_t*, size_t)) {
  const std::string fuzz = std::string(ZEL_TEST_DATA_DIR) + "/../../fuzz";
  size_t n = 0;
  for (const char* folder : {"corpus", "crashes"}) {
    const std::string dir = fuzz + "/" + folder + "/" + target;
    for (const std::string& name : listFolder(dir)) {
      const std::string bytes = readFile(dir + "/" + name);
      SCOPED_TRACE(dir + "/" + name);
      entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++n;
    }
  }
  return n;
}

}  // namespace zeltest
