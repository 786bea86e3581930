// Plug-ins the host tests load, all from this one file. TEST_PLUGIN_KIND picks one:
//   1 pass-through: halves the block; counts init, process and settings calls;
//   2 slow: each process call moves the test's clock on by the next duration of its pattern;
//   3 missing: has no plugin_process;
//   4 refuses: plugin_info returns 0.
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_inits = 0, g_uninits = 0, g_processed = 0, g_settings = 0;
void* g_lastOwner = nullptr;
int64_t* g_clockUs = nullptr;
int g_pattern[8] = {};
int g_patternLength = 0;
}  // namespace

EXPORT int32_t plugin_info(char* name) {
#if TEST_PLUGIN_KIND == 1
  std::strcpy(name, "Test Pass-Through");
#elif TEST_PLUGIN_KIND == 2
  std::strcpy(name, "Test Slow");
#else
  std::strcpy(name, "Test Broken");
#endif
  return TEST_PLUGIN_KIND == 4 ? 0 : 1;
}

EXPORT int32_t plugin_init(int32_t, void*, uint32_t) {
  ++g_inits;
  return 1;
}

EXPORT void plugin_uninit() { ++g_uninits; }

#if TEST_PLUGIN_KIND != 3
EXPORT void plugin_process(float* frames) {
  ++g_processed;
#if TEST_PLUGIN_KIND == 1
  for (int i = 0; i < 2048; ++i) frames[i] *= 0.5f;
#else
  (void)frames;
  if (g_clockUs && g_patternLength > 0)
    *g_clockUs += int64_t{1000} * g_pattern[(g_processed - 1) % g_patternLength];
#endif
}
#endif

#if TEST_PLUGIN_KIND == 1
EXPORT int32_t plugin_settings(void* owner) {
  ++g_settings;
  g_lastOwner = owner;
  return 1;
}
#endif

// What the tests read and set.
EXPORT int testplugin_counts(int* inits, int* uninits, int* processed, int* settings) {
  *inits = g_inits;
  *uninits = g_uninits;
  *processed = g_processed;
  *settings = g_settings;
  return 0;
}
EXPORT void* testplugin_last_owner() { return g_lastOwner; }
EXPORT void testplugin_slow(int64_t* clockUs, const int* patternMs, int n) {
  g_clockUs = clockUs;
  g_patternLength = n > 8 ? 8 : n;
  for (int i = 0; i < g_patternLength; ++i) g_pattern[i] = patternMs[i];
}
