// libFuzzer target; the entry point is shared with the corpus replay test.
#include "fuzz/fuzzentries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zelfuzz::fuzzSingerFile(data, size);
}
