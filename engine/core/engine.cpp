/*
 * Holds the process-wide engine state: the two folders, the line slots and the start of the master
 * meter. Lines are bound after initialise, because that resets every slot. bindLine ties a
 * caller's record to its slot, and updatePosition carries the slot's counters back into the
 * record. The line display and the master meter are started through functions that may be unset.
 */
#include "engine/core/engine.h"

#include "engine/core/atomics.h"
#include "engine/core/datafolder.h"
#include "engine/core/datafolderlock.h"
#include "engine/core/enginehooks.h"
#include "engine/core/storefailure.h"
#include "engine/core/settingsstore.h"
#include "platform/core/text.h"

namespace zel {

Engine& Engine::instance() {
  static Engine* e = new Engine;  // never destroyed: engine threads may outlive static teardown
  return *e;
}

// Once initialised, further calls return true and ignore their folders.
bool Engine::initialise(std::u16string_view programFolder, std::u16string_view dataFolder) {
  if (initialised()) return true;
  if (programFolder.empty() || dataFolder.empty()) return false;
  programFolderW_ = std::u16string(programFolder.substr(0, 259));
  dataFolderW_ = std::u16string(dataFolder.substr(0, 259));
  programFolder_ = plat::utf16ToUtf8(programFolderW_);
  dataFolder_ = plat::utf16ToUtf8(dataFolderW_);
  for (LineSlot& s : slots_) s.reset();
  SettingsStore::global().setDataFolder(dataFolder_);
  sweepStaleTemporaries(dataFolder_);  // what a save cut short by a crash left behind
  installEngineHooks();
  // Set last with release order, so a thread that sees it by an acquire load also sees the
  // folders.
  initialised_.store(true, std::memory_order_release);
  return true;
}

int32_t Engine::bindLine(LineRecord* record) {
  int32_t n = ald(record->lineNumber);
  if (n < 0 || n >= kZelLineCount) return -1;
  LineSlot& s = slots_[n];
  // Rebinding over an open song would orphan its ring and feed thread: the line is closed first.
  if (s.inUse()) return -1;
  // Made ready before the record's slot pointer is published, so a thread that reads the pointer
  // finds a fresh slot.
  s.reset();
  s.record.store(record);
  s.duckGain.store(1.0f);
  ast(record->slot, &s);
  ast(record->path[0], 0);  // a display of the record may be running
  afetchAdd(record->bindCount, 1);
  if (record->lcdContexts[0] != 0) {
    if (auto start = lineDisplayStarter_.load()) start(record);
  }
  return 0;
}

int32_t Engine::mainInit(ZelDC meterTarget) {
  // The exchange lets one caller through even if two arrive together; later targets are ignored.
  if (meterStarted_.exchange(true)) return 0;
  meterTarget_.store(meterTarget);
  if (auto start = masterMeterStarter_.load()) start(meterTarget);
  return 0;
}

void Engine::resetForTesting() {
  initialised_.store(false);
  programFolderW_.clear();
  dataFolderW_.clear();
  programFolder_.clear();
  dataFolder_.clear();
  for (LineSlot& s : slots_) s.reset();
  meterTarget_.store(0);
  meterStarted_.store(false);
  SettingsStore::global().setDataFolder("");
  DataFolderLock::global().releaseAll();
  clearStoreFailure();
}

// An empty result means the call may go on; a value is what it must return at once.
std::optional<int32_t> lineCallRefused(const LineRecord* record) {
  if (!record) return 0;
  if (ald(record->state) == kZelLineTornDown) return -1;
  return std::nullopt;
}

int32_t updatePosition(LineRecord* record) {
  if (auto r = lineCallRefused(record)) return *r;
  LineSlot* s = ald(record->slot);
  if (!s) return 0;
  int64_t total = s->totalFrames.load();
  if (total == 0) return 0;
  int64_t played = s->played.load();
  // With 44100 frames in all and 11025 played, this gives 33075 / 441 = 75, and the percentage is
  // 25.
  int64_t left = (total - played) / 441;
  int64_t pct = played * 100 / total;
  if (pct < 0) pct = 0;
  // Played equal to total would give 100, so a song at its end shows 99.
  if (pct > 99) pct = 99;
  ast(record->timeLeft, static_cast<int32_t>(left));
  ast(record->percent, static_cast<int32_t>(pct));
  return 0;
}

}  // namespace zel
