/*
 * Keeps one surface per drawing target in a shared map behind one mutex. draw() and remember()
 * fill an entry, copyOf() and sizeFor() read it, and it stays until forget() erases it.
 */
#include "engine/picture/targetcanvas.h"

#include <mutex>
#include <unordered_map>

#include "platform/gfx/handover.h"

namespace zel {

namespace {

struct Canvases {
  std::mutex m;
  std::unordered_map<ZelDC, plat::Surface> byTarget;
};

// Allocated once and never deleted, so calls during program exit still find a live mutex and map.
Canvases& canvases() {
  static Canvases* c = new Canvases;
  return *c;
}

}  // namespace

QSize TargetCanvas::sizeFor(ZelDC target, QSize fallback) {
  QSize s = plat::surfaceTargetSize(target);
  if (!s.isEmpty()) return s;
  Canvases& c = canvases();
  std::lock_guard lk(c.m);
  auto it = c.byTarget.find(target);
  if (it != c.byTarget.end() && !it->second.isNull()) return it->second.rect().size();
  return fallback;
}

bool TargetCanvas::draw(ZelDC target, QSize size, const std::function<void(plat::Surface&)>& fn) {
  if (target == 0 || size.isEmpty() || size.width() > plat::Surface::kMaxSide ||
      size.height() > plat::Surface::kMaxSide)
    return false;
  Canvases& c = canvases();
  std::lock_guard lk(c.m);
  plat::Surface& s = c.byTarget[target];
  // Resized only when the size differs; otherwise `fn` paints over what the last call left.
  if (s.width() != size.width() || s.height() != size.height()) s.resize(size.width(), size.height());
  if (s.isNull()) return false;
  // Runs with the mutex held, so `fn` must not call back into TargetCanvas: std::mutex is not
  // recursive.
  fn(s);
  plat::presentSurface(target, s);
  return true;
}

plat::Surface TargetCanvas::copyOf(ZelDC target) {
  Canvases& c = canvases();
  std::lock_guard lk(c.m);
  auto it = c.byTarget.find(target);
  if (it == c.byTarget.end()) return plat::Surface();
  plat::Surface copy;
  // Copied under the lock, so a later draw() cannot change the caller's picture.
  copy.image() = it->second.image().copy();
  return copy;
}

void TargetCanvas::remember(ZelDC target, const plat::Surface& frame) {
  if (target == 0 || frame.isNull()) return;
  Canvases& c = canvases();
  std::lock_guard lk(c.m);
  plat::Surface& s = c.byTarget[target];
  s.image() = frame.image().copy();
}

void TargetCanvas::forget(ZelDC target) {
  Canvases& c = canvases();
  std::lock_guard lk(c.m);
  c.byTarget.erase(target);
}

}  // namespace zel
