#pragma once
// The plug-in chain of the master mix.
//
// The program's thread loads and unloads plug-ins; the mixer thread runs the chain once per block
// and never waits, locks, allocates or unloads anything. The chain the mixer sees is an immutable
// table published through one atomic pointer. A change builds a new table, publishes it, waits
// until the mixer is no longer inside a run that may hold the old one, and only then calls
// plugin_uninit and dlclose.
//
// A plug-in that keeps overrunning its time budget is only marked disabled by the mixer; a
// helper thread, woken without a lock, hands the removal to the program's UI thread, which closes
// the plug-in (and with it its settings dialog), swaps in a table without it and tells the
// program with an error notice: a limiter that vanishes without a word makes the show louder.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/zel_plugins.h"
#include "engine/zel_types.h"

namespace zel {

// Overrun budget per plug-in call, in whole milliseconds: up to kPluginFastMs lowers the
// count by 1 (not below 0), up to kPluginSlowMs adds 1, up to kPluginVerySlowMs adds 2, more
// adds 4; a count above kPluginDropCount drops the plug-in.
constexpr int64_t kPluginFastMs = 10;
constexpr int64_t kPluginSlowMs = 40;
constexpr int64_t kPluginVerySlowMs = 80;
constexpr int32_t kPluginDropCount = 50;

struct PluginSlot {
  ZelPluginInitFn init = nullptr;
  ZelPluginUninitFn uninit = nullptr;
  ZelPluginProcessFn process = nullptr;
  ZelPluginInfoFn info = nullptr;
  ZelPluginAboutFn about = nullptr;        // optional
  ZelPluginSettingsFn settings = nullptr;  // optional
  char16_t path[256] = {};                 // as zelLoadPlugin received it
  char name[ZEL_PLUGIN_NAME_BYTES] = {};   // as plugin_info wrote it
  void* module = nullptr;
  std::atomic<int32_t> overload{0};        // written by the thread that runs the chain
  std::atomic<int32_t> enabled{0};
  // Set by the chain when it disabled the slot for overruns; the program's thread removes it.
  std::atomic<int32_t> dropRequested{0};
  std::string resolvedPath;                // the file it was loaded from, for same-file checks
};

class PluginHost {
 public:
  static PluginHost& instance();

  // Program's thread.
  int32_t load(std::u16string_view path);
  int32_t find(std::u16string_view path) const;
  int32_t showSettings(int32_t index, void* owner);
  int32_t unload(int32_t index);
  int32_t unloadAll();
  int32_t count() const;
  std::string name(int32_t index) const;

  // Mixer thread: runs every enabled plug-in over the block in table order, timing each call.
  // A run that finds the chain already running on another thread passes this block over.
  // Returns false when the chain was passed over.
  bool process(float* frames);

  // Milliseconds of the clock the chain is timed with. Tests install a clock they advance
  // themselves; null puts the steady clock back.
  using Clock = int64_t (*)(void* context);  // microseconds
  void setClock(Clock clock, void* context);

  // Shows "This plugin does not have any settings." for a plug-in without a settings dialog;
  // without one installed, the engine's message box says it.
  using InfoBox = void (*)(void* owner, std::u16string_view text, std::u16string_view caption);
  static void setInfoBox(InfoBox f) { infoBox_.store(f); }

  // The folder plug-ins are loaded from: "plugins" in the engine's program folder, or beside the
  // executable before the engine has one.
  std::string pluginFolder() const;

  // Runs a pending removal of dropped plug-ins now (the UI thread's task, or the helper thread
  // when there is no UI queue). Returns how many were removed.
  int removeDropped();

  // Back to an empty chain, for tests.
  void resetForTesting();

 private:
  PluginHost();
  struct Table {
    std::vector<PluginSlot*> slots;
  };

  // Publishes `next` and waits until no run of the chain can still be using the previous table;
  // returns the previous one (the caller frees it). False in `quiesced` when the mixer did not
  // come out of a run in time: then nothing it may still be running is unloaded.
  std::unique_ptr<const Table> publish(std::unique_ptr<const Table> next, bool* quiesced);
  // Calls plugin_uninit and dlclose for slots that left the chain, then frees them.
  void closeSlots(const std::vector<PluginSlot*>& gone, bool quiesced);
  int64_t nowUs() const;
  void ensureNotifier();
  void stopNotifier();
  void notifierLoop();
  void requestRemoval();  // from the chain: lock-free, allocation-free

  mutable std::mutex m_;  // serialises the writers of the table (never taken by the chain)
  std::unique_ptr<const Table> owned_ = std::make_unique<Table>();
  std::atomic<const Table*> table_{owned_.get()};
  // Even while no chain run is under way; a run makes it odd on entry and even on exit.
  std::atomic<uint64_t> runSeq_{0};

  std::atomic<Clock> clock_{nullptr};
  std::atomic<void*> clockContext_{nullptr};
  static inline std::atomic<InfoBox> infoBox_{nullptr};

  // The helper thread that hands removals to the UI thread. A POSIX semaphore wakes it: posting
  // one takes no lock and allocates nothing, so the chain may do it.
  std::mutex notifierMutex_;
  std::thread notifier_;
  sem_t wake_;
  bool wakeReady_ = false;
  std::atomic<bool> stopNotifier_{false};
  std::atomic<bool> removalQueued_{false};

  // UI thread: calls into a plug-in's dialog code under way; a removal waits for them to return.
  int uiCalls_ = 0;
  bool removalDeferred_ = false;
};

// The chain as the mixer calls it (AgcMode 1), over ZEL_PLUGIN_BLOCK_FRAMES frames.
inline void ProcessPlugins(float* frames) { PluginHost::instance().process(frames); }

}  // namespace zel
