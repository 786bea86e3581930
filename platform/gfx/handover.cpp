#include "platform/gfx/handover.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace plat {

namespace {

struct Target {
  std::function<void()> frameReady;
  QImage pending;      // newest frame not yet taken
  bool hasNew = false;
  QImage spare;        // a buffer to copy the next frame into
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

void copyInto(QImage& buf, const QImage& frame) {
  if (buf.size() == frame.size() && buf.format() == frame.format() && buf.isDetached()) {
    const size_t bytes = static_cast<size_t>(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y)
      std::memcpy(buf.scanLine(y), frame.constScanLine(y), bytes);
  } else {
    buf = frame.copy();  // a deep copy: the engine goes on drawing into its own surface
  }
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
  if (frame.isNull()) return false;
  Table& t = table();
  QImage buf;
  {
    std::lock_guard<std::mutex> lk(t.m);
    auto it = t.targets.find(target);
    if (it == t.targets.end()) return false;
    Target& tg = it->second;
    // Latest wins: an untaken frame's buffer is reused for the newer one.
    buf = tg.hasNew ? std::move(tg.pending) : std::move(tg.spare);
    tg.hasNew = false;
  }
  copyInto(buf, frame.image());  // outside the lock: the UI thread never waits for a copy
  bool queue = false;
  {
    std::lock_guard<std::mutex> lk(t.m);
    auto it = t.targets.find(target);
    if (it == t.targets.end()) return false;
    Target& tg = it->second;
    tg.pending = std::move(buf);
    tg.hasNew = true;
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

bool takeLatestFrame(WindowHandle target, QImage& shown) {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.m);
  auto it = t.targets.find(target);
  if (it == t.targets.end() || !it->second.hasNew) return false;
  Target& tg = it->second;
  tg.spare = std::move(shown);
  shown = std::move(tg.pending);
  tg.pending = QImage();
  tg.hasNew = false;
  return true;
}

}  // namespace plat
