/*
 * Keeps the state of the deck area's scroll controls and turns their events into messages and
 * painted captions. Windows and hooks may be named in either order: setHScrollProc and setSBProc
 * hook at once when hooks are there, and setHooks catches up on windows named before it. Windows,
 * hooks and fonts sit behind one mutex, the two line counts are atomics. Hooks are called on
 * copies after the lock is let go.
 */
#include "engine/displays/deckscroll.h"

#include <QPainter>

#include "engine/core/messages.h"
#include "engine/zel_messages.h"
#include "platform/gfx/fontnames.h"
#include "platform/window/window.h"

namespace zel {

DeckScroll& DeckScroll::global() {
  // Made on the heap and never deleted, so calls that come during process exit still find it.
  static DeckScroll* d = new DeckScroll;
  return *d;
}

int32_t DeckScroll::setHScrollProc(ZelWindow scrollBar) {
  ZelScrollHooks hooks;
  {
    // The lock ends with this block because the mutex is not recursive: a hook that called back
    // into this class while it was held would deadlock.
    std::lock_guard lk(m_);
    scrollBar_ = scrollBar;
    hooks = hooks_;
  }
  if (hooks.hookScrollBar && scrollBar) hooks.hookScrollBar(scrollBar, kScrollTrough);
  return 0;
}

int32_t DeckScroll::setNumLines(int32_t count0, int32_t count1) {
  // Stored before the repaint hooks run, so a box that paints at once shows the new number. The
  // counts are two separate atomics: another thread may briefly see the new first one with the old
  // second one.
  counts_[0].store(count0);
  counts_[1].store(count1);
  ZelScrollHooks hooks;
  std::map<ZelWindow, int> boxes;
  {
    std::lock_guard lk(m_);
    hooks = hooks_;
    boxes = boxes_;
  }
  if (hooks.repaint)
    for (auto& [box, index] : boxes) hooks.repaint(box);
  return 0;
}

int32_t DeckScroll::setSBProc(ZelWindow box, int32_t index) {
  if (index != 0 && index != 1) return -1;  // two boxes: any other index has no count
  {
    std::lock_guard lk(m_);
    // The font belongs to the index, not to the box, so a second box with the same index uses the
    // one already made.
    if (!fonts_[index]) {
      fonts_[index] = plat::fontInPixels(u"Arial", kCaptionFontPixels, true);
      ++fontsMade_;
      plat::setWindowUserData(box, index);
    }
    boxes_[box] = index;
  }
  // hookBox takes the lock itself, so it may only be called after the block above has released it.
  hookBox(box);
  return 0;
}

void DeckScroll::hookBox(ZelWindow box) {
  ZelScrollHooks hooks;
  {
    std::lock_guard lk(m_);
    hooks = hooks_;
  }
  if (hooks.hookCaptionBox && box) hooks.hookCaptionBox(box);
}

int32_t DeckScroll::setHooks(const ZelScrollHooks* hooks) {
  ZelWindow bar;
  std::map<ZelWindow, int> boxes;
  {
    std::lock_guard lk(m_);
    // Null hooks leave an empty set, which turns off later hooking and repainting.
    hooks_ = hooks ? *hooks : ZelScrollHooks{};
    bar = scrollBar_;
    boxes = boxes_;
  }
  // Windows named before the program's side was installed get their behaviour now.
  if (hooks && hooks->hookScrollBar && bar) hooks->hookScrollBar(bar, kScrollTrough);
  if (hooks && hooks->hookCaptionBox)
    for (auto& [box, index] : boxes) hooks->hookCaptionBox(box);
  return 0;
}

int32_t DeckScroll::wheel(ZelWindow, int32_t delta) {
  // wheel posts (delta, 0) and thumbReleased posts (0, 1), so the second value tells the receiver
  // which of the two happened.
  if (delta != 0) postMessage(ZM_HSCROLL, delta, 0);
  return 0;
}

int32_t DeckScroll::thumbReleased(ZelWindow) {
  postMessage(ZM_HSCROLL, 0, 1);
  return 0;
}

std::u16string DeckScroll::captionText(int32_t count) {
  if (count == 0) return {};
  std::u16string n;
  for (char c : std::to_string(count)) n += static_cast<char16_t>(c);
  return u"\u25B2 " + n + (count > 1 ? u" Lines \u25B2" : u" Line \u25B2");
}

int32_t DeckScroll::paintCaption(ZelWindow box, plat::Surface& picture) {
  int index;
  plat::FontStyle font;
  {
    std::lock_guard lk(m_);
    auto it = boxes_.find(box);
    if (it == boxes_.end() || picture.isNull()) return -1;
    index = it->second;
    // Copied along with the index, so the painting below runs without the lock.
    font = fonts_[index].value_or(plat::fontInPixels(u"Arial", kCaptionFontPixels, true));
  }
  const std::u16string text = captionText(count(index));
  if (text.empty()) return 0;
  const QRect measured = plat::Surface::measureText(QRect(), text, font, plat::kTextCenter);
  const int w = measured.width();
  QPainter p(&picture.image());
  p.setRenderHint(QPainter::TextAntialiasing, font.antialias);
  p.setFont(plat::toQFont(font));
  p.setPen(QColor::fromRgb(plat::rgbFromColorRef(kCaptionColour) | 0xFF000000u));
  // The left box reads upwards from its bottom end, the right one downwards from its top end;
  // both centred on the same row.
  if (index == 0) {
    // With a text 80 pixels wide the left caption starts at row 174 + 40 = 214 and runs up to 134,
    // the right one starts at 134 and runs down to 214. After the turn the text's height grows
    // rightwards from x = -1 here, and leftwards from x = 17 for the right box.
    p.translate(-1, kCaptionCentreY + w / 2);
    p.rotate(-90);
  } else {
    p.translate(17, kCaptionCentreY - w / 2);
    p.rotate(90);
  }
  const QString s(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
  // Four spare pixels each way keep drawText from clipping glyphs that reach past the measured
  // size.
  p.drawText(QRect(0, 0, w + 4, measured.height() + 4), Qt::AlignLeft | Qt::AlignTop, s);
  return 1;
}

int DeckScroll::fontsMade() const {
  std::lock_guard lk(m_);
  return fontsMade_;
}

void DeckScroll::resetForTesting() {
  std::lock_guard lk(m_);
  hooks_ = {};
  scrollBar_ = 0;
  counts_[0].store(0);
  counts_[1].store(0);
  fonts_[0].reset();
  fonts_[1].reset();
  fontsMade_ = 0;
  boxes_.clear();
}

}  // namespace zel
