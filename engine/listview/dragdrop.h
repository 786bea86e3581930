#pragma once
// Drag and drop between the program's windows and from the desktop's file manager: file-drop
// windows (the player lines) report drops as ZM_FILES_DROPPED with a drop handle the program
// reads and finishes; drop targets (the lists and other controls) report hovering and drops as
// ZM_DRAG_OVER and ZM_OLE_DROP; the engine's own drag carries a list of paths.
//
// Paths travel as a DropPathList: UTF-16 names each followed by a NUL, the list ended by an empty
// name. The program's side (the toolkit's drag and drop) comes through the hooks it installs
// (zelSetDropHooks) and calls back with zelDragEvent and zelFilesDropped. UI thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/zel_listview.h"

namespace zel {

constexpr int kDropSlots = 30;
constexpr int32_t kDropTargetIdBase = 100;
constexpr intptr_t kFirstLineDropId = 1, kLastLineDropId = 20;
constexpr size_t kDropNameChars = 259;
constexpr size_t kOpenDropsKept = 16;            // drop handles the program has not finished
constexpr size_t kMaxPathListUnits = 1u << 22;   // a path list is read no further

// The names of a DropPathList (stops at the empty name, or after `maxUnits`).
std::vector<std::u16string> splitPathList(const char16_t* list, size_t maxUnits = kMaxPathListUnits);
// Names as a DropPathList, with both closing NULs.
std::u16string joinPathList(const std::vector<std::u16string>& names);

class DragDrop {
 public:
  static DragDrop& global();

  int32_t setHooks(const ZelDropHooks* hooks);
  int32_t initDnD(ZelWindow window, int32_t index, int32_t flag);
  int32_t initTarget(ZelWindow target, int32_t index, int32_t flag);

  int32_t dragEvent(ZelWindow target, int32_t kind, int32_t x, int32_t y, const char16_t* paths);
  int32_t filesDropped(ZelWindow window, const char16_t* paths);
  int32_t menuLoop(ZelWindow window, bool open);

  int32_t dropFile(intptr_t drop, int32_t n, char16_t* name) const;
  int32_t finishDrop(intptr_t drop);
  size_t openDrops() const { return drops_.size(); }

  int32_t startDrag(const char16_t* paths);

  bool fileDropRegistered(int32_t index) const;
  bool targetRegistered(int32_t index) const;
  void resetForTesting();

 private:
  DragDrop() = default;
  bool isFileDropWindow(ZelWindow window) const;
  void reportPosition(ZelWindow target, int32_t x, int32_t y);

  struct Slot {
    bool on = false;
    ZelWindow window = 0;
  };
  ZelDropHooks hooks_{};
  Slot fileDrops_[kDropSlots];
  Slot targets_[kDropSlots];
  std::map<ZelWindow, bool> accepts_;  // the drag over each target carries files
  std::map<intptr_t, std::vector<std::u16string>> drops_;
  std::deque<intptr_t> dropOrder_;
  intptr_t nextDrop_ = 1;
};

}  // namespace zel
