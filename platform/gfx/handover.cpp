#include "platform/gfx/handover.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace plat {

namespace {

// The window holds the frame it took last. `pending` holds the newest frame (while hasNew), and
// differs from the window's in `pendingChanged`; `spare` holds the frame the window held before
// its last take, which differs from that take's frame in `spareStale`. A frame presented into
// either buffer is copied only where the buffer may differ from it.
struct Target {
  std::function<void()> frameReady;
  QImage pending;      // newest frame not yet taken
  bool hasNew = false;
  QRect pendingChanged;
  QImage spare;        // a buffer to copy the next frame into
  QRect spareStale;
  bool presenting = false;  // a buffer is out being copied into
  bool notifyQueued = false;
  QSize size;
  bool visible = false;
};

struct Table {
  std::mutex m;
  std::unordered_map<WindowHandle, Target> targets;
};

Table& table() {
  static Table* t = new Table;  // engine threads may present until the process ends
  return *t;
}

// Copies `area` of the frame into the buffer; false when the buffer could not take a part and
// was replaced by a copy of the whole frame.
bool copyInto(QImage& buf, const QImage& frame, QRect area) {
  if (buf.size() == frame.size() && buf.format() == frame.format() && buf.isDetached()) {
    area &= frame.rect();
    const size_t bytes = static_cast<size_t>(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom() && bytes != 0; ++y)
      std::memcpy(reinterpret_cast<uint32_t*>(buf.scanLine(y)) + area.left(),
                  reinterpret_cast<const uint32_t*>(frame.constScanLine(y)) + area.left(), bytes);
    return true;
  }
  buf = frame.copy();  // a deep copy: the engine goes on drawing into its own surface
  return false;
}

void notify(WindowHandle target) {
  std::function<void()> fn;
  {
    Table& t = table();
    std::lock_guard<std::mutex> lk(t.m);
    auto it = t.targets.find(target);
    if (it == t.targets.end()) return;
    it->second.notifyQueued = false;
    fn = it->second.frameReady;
  }
  if (fn) fn();
}

}  // namespace

bool presentSurface(WindowHandle target, const Surface& frame) {
  return presentSurface(target, frame, frame.rect());
}

bool presentSurface(WindowHandle target, const Surface& frame, const QRect& changedArea) {
  if (frame.isNull()) return false;
  const QRect whole = frame.rect();
  const QRect changed = changedArea & whole;
  Table& t = table();
  QImage buf;
  QRect copy = whole, shownDiffers = whole;
  bool owner = false;  // of the target's buffers while copying
  {
    std::lock_guard<std::mutex> lk(t.m);
    auto it = t.targets.find(target);
    if (it == t.targets.end()) return false;
    Target& tg = it->second;
    // Latest wins: an untaken frame's buffer is reused for the newer one. Another thread
    // presenting to the same target at the same time copies its frame whole.
    if (!tg.presenting) {
      owner = tg.presenting = true;
      if (tg.hasNew) {
        buf = std::move(tg.pending);
        copy = changed;
        shownDiffers = tg.pendingChanged | changed;
        tg.hasNew = false;
      } else {
        buf = std::move(tg.spare);
        copy = tg.spareStale | changed;
        shownDiffers = changed;
        tg.spareStale = whole;
      }
    }
  }
  // Outside the lock: the UI thread never waits for a copy.
  if (!copyInto(buf, frame.image(), copy)) shownDiffers = whole;
  bool queue = false;
  {
    std::lock_guard<std::mutex> lk(t.m);
    auto it = t.targets.find(target);
    if (it == t.targets.end()) return false;
    Target& tg = it->second;
    if (tg.hasNew) shownDiffers = whole;  // a frame presented meanwhile is dropped for this one
    tg.pending = std::move(buf);
    tg.pendingChanged = shownDiffers;
    tg.hasNew = true;
    if (owner) tg.presenting = false;
    if (!tg.notifyQueued) tg.notifyQueued = queue = true;
  }
  if (queue) {
    if (auto q = uiQueue()) q->enqueue([target] { notify(target); });
  }
  return true;
}

QSize surfaceTargetSize(WindowHandle target) {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  auto it = t.targets.find(target);
  return it == t.targets.end() ? QSize() : it->second.size;
}

bool surfaceTargetVisible(WindowHandle target) {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  auto it = t.targets.find(target);
  return it != t.targets.end() && it->second.visible;
}

void attachSurfaceTarget(WindowHandle target, std::function<void()> frameReady) {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  Target& tg = t.targets[target];
  tg.frameReady = std::move(frameReady);
}

void detachSurfaceTarget(WindowHandle target) {
  std::function<void()> old;  // released outside the lock
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  auto it = t.targets.find(target);
  if (it == t.targets.end()) return;
  old = std::move(it->second.frameReady);
  t.targets.erase(it);
}

void setSurfaceTargetGeometry(WindowHandle target, QSize size, bool visible) {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  auto it = t.targets.find(target);
  if (it == t.targets.end()) return;
  it->second.size = size;
  it->second.visible = visible;
}

bool takeLatestFrame(WindowHandle target, QImage& shown, QRect* changed) {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  auto it = t.targets.find(target);
  if (it == t.targets.end() || !it->second.hasNew) return false;
  Target& tg = it->second;
  const bool sameSize = shown.size() == tg.pending.size();
  const QRect differs = sameSize ? tg.pendingChanged : shown.rect() | tg.pending.rect();
  tg.spare = std::move(shown);
  tg.spareStale = differs;
  shown = std::move(tg.pending);
  tg.pending = QImage();
  tg.hasNew = false;
  if (changed) *changed = differs;
  return true;
}

}  // namespace plat
