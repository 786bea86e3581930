/*
 * Keeps track of which windows take drops and turns the toolkit's drag events into messages for
 * the program. File-drop windows get a numbered handle whose names stay here until the program
 * reads and finishes it, while drop targets send the names inside the message itself. Messages
 * identify a window by its user data, which registering a target sets and a file-drop window must
 * already carry. Registrations made before the hooks are installed are kept and replayed.
 */
#include "engine/listview/dragdrop.h"

#include <algorithm>
#include <cstring>

#include "engine/core/messages.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace zel {

std::vector<std::u16string> splitPathList(const char16_t* list, size_t maxUnits) {
  std::vector<std::u16string> names;
  if (!list) return names;
  size_t i = 0;
  // The bound counts units, NULs included, so a list without its closing empty name is read no
  // further than maxUnits and its last name is cut there.
  while (i < maxUnits && list[i] != 0) {
    const size_t start = i;
    while (i < maxUnits && list[i] != 0) ++i;
    names.emplace_back(list + start, i - start);
    ++i;  // its NUL
  }
  return names;
}

std::u16string joinPathList(const std::vector<std::u16string>& names) {
  std::u16string list;
  // The names "ab" and "c" become a, b, NUL, c, NUL, NUL: six units.
  for (const std::u16string& n : names) {
    if (n.empty()) break;  // an empty name would end the list early
    list += n;
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  if (list.size() == 1) list.push_back(u'\0');  // an empty list is still two NULs
  return list;
}

DragDrop& DragDrop::global() {
  static DragDrop* d = new DragDrop;
  return *d;
}

void DragDrop::resetForTesting() {
  hooks_ = {};
  for (Slot& s : fileDrops_) s = {};
  for (Slot& s : targets_) s = {};
  accepts_.clear();
  drops_.clear();
  dropOrder_.clear();
  nextDrop_ = 1;
}

int32_t DragDrop::setHooks(const ZelDropHooks* hooks) {
  hooks_ = hooks ? *hooks : ZelDropHooks{};
  // Windows registered before the program's side was installed get their hooks now.
  for (const Slot& s : fileDrops_)
    if (s.on && hooks_.acceptFiles) hooks_.acceptFiles(s.window, 1);
  for (const Slot& s : targets_)
    if (s.on && hooks_.registerTarget) hooks_.registerTarget(s.window, 1);
  return 0;
}

bool DragDrop::fileDropRegistered(int32_t index) const {
  return index >= 0 && index < kDropSlots && fileDrops_[index].on;
}

bool DragDrop::targetRegistered(int32_t index) const {
  return index >= 0 && index < kDropSlots && targets_[index].on;
}

bool DragDrop::isFileDropWindow(ZelWindow window) const {
  return window && std::any_of(std::begin(fileDrops_), std::end(fileDrops_),
                               [&](const Slot& s) { return s.on && s.window == window; });
}

int32_t DragDrop::initDnD(ZelWindow window, int32_t index, int32_t flag) {
  if (index < 0 || index >= kDropSlots) return 0;
  Slot& s = fileDrops_[index];
  if (flag == 0 && !s.on) {
    s = {true, window};
    if (hooks_.acceptFiles) hooks_.acceptFiles(window, 1);
  } else if (flag == 1 && s.on) {
    const ZelWindow was = s.window;
    // Cleared before the check, so isFileDropWindow sees only the other slots: a window held under
    // two indexes keeps accepting files until both are released.
    s = {};
    if (hooks_.acceptFiles && !isFileDropWindow(was)) hooks_.acceptFiles(was, 0);
  }
  return 0;
}

int32_t DragDrop::initTarget(ZelWindow target, int32_t index, int32_t flag) {
  if (index < 0 || index >= kDropSlots) return 0;
  Slot& s = targets_[index];
  if (flag == 0 && !s.on) {
    // The index counts as registered even when the window could not take it.
    s = {true, target};
    if (hooks_.registerTarget) hooks_.registerTarget(target, 1);
  } else if (flag == 1 && s.on) {
    // The window that took the slot is released, whichever one the caller passed.
    target = s.window;
    s = {};
    const bool stillTarget = std::any_of(std::begin(targets_), std::end(targets_),
                                         [&](const Slot& t) { return t.on && t.window == target; });
    if (hooks_.registerTarget && !stillTarget) hooks_.registerTarget(target, 0);
  } else {
    return 0;
  }
  // Index 3 gives the window user data 103, which dragEvent later sends as the target's id.
  plat::setWindowUserData(target, index + kDropTargetIdBase);
  return 0;
}

void DragDrop::reportPosition(ZelWindow target, int32_t x, int32_t y) {
  const ZelPoint pt{x, y};
  const std::string bytes(reinterpret_cast<const char*>(&pt), sizeof pt);
  notifyProgram(plat::WindowEvent::withBytes(ZM_DRAG_OVER, bytes, plat::PayloadAt::LParam,
                                             plat::windowUserData(target)));
}

int32_t DragDrop::dragEvent(ZelWindow target, int32_t kind, int32_t x, int32_t y,
                            const char16_t* paths) {
  switch (kind) {
    case kZelDragEnter: {
      const bool accepts = paths != nullptr;
      // Kept for the moves that follow: they answer from this and look at their own paths only
      // when no enter was seen.
      accepts_[target] = accepts;
      reportPosition(target, x, y);
      if (!accepts) return 0;
      if (hooks_.focus) hooks_.focus(target);
      return 1;
    }
    case kZelDragMove: {
      auto it = accepts_.find(target);
      const bool accepts = it != accepts_.end() ? it->second : paths != nullptr;
      reportPosition(target, x, y);
      return accepts ? 1 : 0;
    }
    case kZelDragLeave:
      accepts_.erase(target);
      notifyProgram(ZM_DRAG_OVER, 0, 0);
      return 0;
    case kZelDragDrop: {
      accepts_.erase(target);
      reportPosition(target, x, y);
      int32_t effect = 0;
      if (paths) {
        // A non-null list counts as taken, even one without names.
        effect = 1;
        const std::vector<std::u16string> names = splitPathList(paths);
        const intptr_t id = plat::windowUserData(target);
        if (names.empty()) {
          notifyProgram(ZM_OLE_DROP, id, 0);  // a list that starts with its end: no list
        } else {
          const std::u16string list = joinPathList(names);
          const std::string bytes(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(char16_t));
          notifyProgram(plat::WindowEvent::withBytes(ZM_OLE_DROP, bytes, plat::PayloadAt::LParam, id));
        }
      }
      // Sent after the drop itself, so the program gets the names before the closing hover report,
      // the same one a leave sends.
      notifyProgram(ZM_DRAG_OVER, 0, 0);
      return effect;
    }
    default:
      return 0;
  }
}

int32_t DragDrop::filesDropped(ZelWindow window, const char16_t* paths) {
  if (!isFileDropWindow(window)) return 0;
  const intptr_t line = plat::windowUserData(window);
  // Only user data from 1 to 20 counts as a line; for other windows no handle is opened and no
  // message goes out.
  if (line < kFirstLineDropId || line > kLastLineDropId) return 0;
  std::vector<std::u16string> names = splitPathList(paths);
  // Handles the program never finished go, oldest first, so that they cannot pile up.
  while (drops_.size() >= kOpenDropsKept && !dropOrder_.empty()) {
    drops_.erase(dropOrder_.front());
    dropOrder_.pop_front();
  }
  // Handles start at 1, so they stay apart from the 0 that startDrag posts. The trimming above
  // leaves at most 15 open, so this one makes 16 at most.
  const intptr_t drop = nextDrop_++;
  drops_[drop] = std::move(names);
  dropOrder_.push_back(drop);
  // Sent last, because the handler may call dropFile and finishDrop before this returns.
  notifyProgram(ZM_FILES_DROPPED, line, drop);
  return 0;
}

int32_t DragDrop::menuLoop(ZelWindow window, bool open) {
  if (isFileDropWindow(window)) postMessage(ZM_MENU_LOOP, 0, open ? 1 : 0);
  return 0;
}

int32_t DragDrop::dropFile(intptr_t drop, int32_t n, char16_t* name) const {
  auto it = drops_.find(drop);
  if (it == drops_.end()) return 0;
  const std::vector<std::u16string>& names = it->second;
  // An n of -1 asks for the number of names; an unknown or already finished handle gives 0 for any
  // n.
  if (n == -1) return static_cast<int32_t>(names.size());
  if (n < 0 || static_cast<size_t>(n) >= names.size()) return 0;
  const std::u16string& s = names[static_cast<size_t>(n)];
  // At most 259 units are written, so the caller's buffer needs room for 260 with the NUL. With a
  // null name only the length is returned.
  const size_t len = plat::utf16PrefixLength(s, kDropNameChars);
  if (name) {
    std::copy_n(s.data(), len, name);
    name[len] = 0;
  }
  return static_cast<int32_t>(len);
}

int32_t DragDrop::finishDrop(intptr_t drop) {
  if (drops_.erase(drop) == 0) return -1;
  // Taken out of the order as well, or filesDropped would later spend a trimming step on a handle
  // that is already gone.
  dropOrder_.erase(std::remove(dropOrder_.begin(), dropOrder_.end(), drop), dropOrder_.end());
  return 0;
}

int32_t DragDrop::startDrag(const char16_t* paths) {
  if (!paths || paths[0] == 0) return 0;
  // Splitting and joining again guarantees both closing NULs. The size given to the hook counts
  // them: "/a" goes out as 4 units.
  const std::u16string list = joinPathList(splitPathList(paths));
  int32_t effect = 0;
  if (hooks_.runDrag) effect = hooks_.runDrag(list.c_str(), static_cast<int32_t>(list.size())) == 1 ? 1 : 0;
  // The program takes this as the end of its own drag, dropped or not.
  postMessage(ZM_FILES_DROPPED, 0, 0);
  return effect;
}

}  // namespace zel
