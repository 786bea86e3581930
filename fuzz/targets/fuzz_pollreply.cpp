// libFuzzer target; the entry point is shared with the corpus replay test.
#include "fuzz/fuzzentries_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zelfuzz::fuzzPollReply(data, size);
}
