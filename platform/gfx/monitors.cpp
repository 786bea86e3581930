/*
 * Holds one atomic count that threads read without a lock; counts below one become 1.
 */
#include "platform/gfx/monitors.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<int> g_monitors{1};
}

int monitorCount() { return g_monitors.load(std::memory_order_relaxed); }

void setMonitorCount(int count) { g_monitors.store(count > 0 ? count : 1, std::memory_order_relaxed); }

}  // namespace plat
