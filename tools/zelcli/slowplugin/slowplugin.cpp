// A plug-in that takes 45 ms over every block, for `zelcli mix --slow-plugin`: the host counts
// each such block against it and drops it after its 26th, with a notice to the program. It leaves
// the sound as it is.
#include <cstdint>
#include <cstring>
#include <ctime>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr long kBlockNs = 45L * 1000 * 1000;
}

EXPORT int32_t plugin_info(char* name) {
  std::strcpy(name, "Slow Test Plug-in (45 ms a block)");
  return 1;
}

EXPORT int32_t plugin_init(int32_t, void*, uint32_t) { return 1; }

EXPORT void plugin_uninit() {}

EXPORT void plugin_process(float*) {
  timespec t{0, kBlockNs};
  while (::nanosleep(&t, &t) != 0) {
  }
}
