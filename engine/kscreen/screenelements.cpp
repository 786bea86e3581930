/*
 * Keeps the one ScreenElements object that all callers share, behind a mutex; screenElements
 * returns a shared_ptr copy, so elements in use outlive a replacement by setScreenElements.
 */
#include "engine/kscreen/screenelements.h"

#include <mutex>

#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

struct Registry {
  std::mutex m;
  std::shared_ptr<ScreenElements> elements = std::make_shared<ScreenElements>();
};

Registry& registry() {
  static Registry* r = new Registry;  // read by the screen thread until the process ends
  return *r;
}

}  // namespace

void setScreenElements(std::shared_ptr<ScreenElements> elements) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  // Null puts the do-nothing base class back, so screenElements never returns null.
  r.elements = elements ? std::move(elements) : std::make_shared<ScreenElements>();
}

std::shared_ptr<ScreenElements> screenElements() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  return r.elements;
}

plat::FontStyle previewCaptionFont() {
  plat::FontStyle f = plat::fontInPoints(u"MS Sans-Serif", 10, true);
  f.antialias = false;  // the captions' default quality
  return f;
}

}  // namespace zel
