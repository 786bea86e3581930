#include "engine/core/options.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/core/atomics.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"

namespace zel {

namespace {

// The copy is static and zeroed, so a reader that runs before the first load sees zeros.
EngineOptions g_options{};
std::mutex g_writeMutex;  // writers and whole-record readers; single fields need no lock
std::atomic<bool> g_skipZipTags{true};
std::atomic<bool> g_showSingerNumbers{true};

// Copies field by field through atomic stores, so a concurrent single-field reader never sees a
// half-written integer.
void storeAll(const EngineOptions& from) {
#define ZEL_STORE_OPTION(off, name) ast(g_options.name, from.name, std::memory_order_relaxed);
  ZEL_OPTION_INTS(ZEL_STORE_OPTION)
#undef ZEL_STORE_OPTION
  auto* dst = reinterpret_cast<uint8_t*>(&g_options) + 400;
  const auto* src = reinterpret_cast<const uint8_t*>(&from) + 400;
  for (size_t i = 0; i < sizeof(EngineOptions) - 400; ++i)
    std::atomic_ref<uint8_t>(dst[i]).store(src[i], std::memory_order_relaxed);
}

void setDerived() {
  g_skipZipTags.store(ald(g_options.IndexZipId3, std::memory_order_relaxed) == 0);
  g_showSingerNumbers.store(ald(g_options.HideSingerNumbers, std::memory_order_relaxed) == 0);
}

}  // namespace

int32_t option(int32_t EngineOptions::*field) {
  return ald(g_options.*field, std::memory_order_relaxed);
}

EngineOptions optionsSnapshot() {
  std::lock_guard<std::mutex> lk(g_writeMutex);
  EngineOptions copy;
  std::memcpy(&copy, &g_options, sizeof copy);  // writers hold the lock, so nothing changes now
  return copy;
}

bool skipZipTags() { return g_skipZipTags.load(); }
bool showSingerNumbers() { return g_showSingerNumbers.load(); }

int32_t loadOptions(EngineOptions* out, ZelWindow window) {
  if (window != 0) setMessageWindow(window);
  if (!out) return 0;
  EngineOptions stored{};
  int32_t got = SettingsStore::global().getReg(u"Data", u"zelpopt", &stored, kEngineOptionsSize);
  std::lock_guard<std::mutex> lk(g_writeMutex);
  if (got == kEngineOptionsSize) {
    storeAll(stored);
    setDerived();
    std::memcpy(out, &stored, sizeof stored);
    return 0;
  }
  storeAll(EngineOptions{});
  return got < 8 ? -1 : -2;
}

int32_t saveOptions(const EngineOptions* in) {
  if (!in) return -1;
  EngineOptions copy;
  std::memcpy(&copy, in, sizeof copy);
  {
    std::lock_guard<std::mutex> lk(g_writeMutex);
    storeAll(copy);
    setDerived();
  }
  int32_t written = SettingsStore::global().setReg(u"Data", u"zelpopt", &copy, kEngineOptionsSize);
  return written == kEngineOptionsSize ? 0 : -1;
}

void resetOptionsForTesting() {
  std::lock_guard<std::mutex> lk(g_writeMutex);
  storeAll(EngineOptions{});
  g_skipZipTags.store(true);
  g_showSingerNumbers.store(true);
  setMessageWindow(0);
}

}  // namespace zel
