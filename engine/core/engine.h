#pragma once
// The engine's process-wide state: its two folders, the line slots, and what start-up keeps.
#include <atomic>
#include <optional>
#include <string>

#include "engine/core/lineslot.h"
#include "engine/zel_types.h"

namespace zel {

class Engine {
 public:
  static Engine& instance();

  // The one-time start with the program and data folders; once started, later calls change
  // nothing. Without both folders nothing starts (every setting lives in the data folder) and a
  // later call with them can still start the engine. Returns whether the engine has started.
  bool initialise(std::u16string_view programFolder, std::u16string_view dataFolder);
  bool initialised() const { return initialised_.load(std::memory_order_acquire); }

  // Folders as given (UTF-16) and as file-system paths (UTF-8).
  const std::u16string& programFolderW() const { return programFolderW_; }
  const std::u16string& dataFolderW() const { return dataFolderW_; }
  const std::string& programFolder() const { return programFolder_; }
  const std::string& dataFolder() const { return dataFolder_; }

  LineSlot& slot(int lineNumber) { return slots_[lineNumber]; }
  LineSlot* slots() { return slots_; }

  // Binds a record to the slot of its line number (0 bound, -1 refused).
  int32_t bindLine(LineRecord* record);
  int32_t mainInit(ZelDC meterTarget);
  ZelDC meterTarget() const { return meterTarget_.load(); }

  // Threads that the line displays and the master meter run: started here, provided by those
  // parts of the engine when they register.
  using LineDisplayStarter = void (*)(LineRecord*);
  using MasterMeterStarter = void (*)(ZelDC);
  static void setLineDisplayStarter(LineDisplayStarter f) { lineDisplayStarter_.store(f); }
  static void setMasterMeterStarter(MasterMeterStarter f) { masterMeterStarter_.store(f); }

  // Tests start from a fresh engine in one process.
  void resetForTesting();

 private:
  Engine() = default;
  std::atomic<bool> initialised_{false};
  std::u16string programFolderW_, dataFolderW_;
  std::string programFolder_, dataFolder_;
  LineSlot slots_[kZelLineCount];
  std::atomic<ZelDC> meterTarget_{0};
  std::atomic<bool> meterStarted_{false};
  static inline std::atomic<LineDisplayStarter> lineDisplayStarter_{nullptr};
  static inline std::atomic<MasterMeterStarter> masterMeterStarter_{nullptr};
};

inline Engine& engine() { return Engine::instance(); }

// The guard every line export begins with: 0 for a null record, -1 for one being torn down.
std::optional<int32_t> lineCallRefused(const LineRecord* record);

// Position fields of the record from its slot.
int32_t updatePosition(LineRecord* record);

}  // namespace zel
