/*
 * Paints option button captions light on a dark field and passes windows and buttons to the hooks
 * the program installs. Named buttons are remembered in a set, so hooks and buttons may arrive in
 * either order and the button is still handed over. Painting needs no hooks: it fills the picture
 * to the right of the mark and draws the caption there on one line.
 */
#include "engine/listview/darkcontrols.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

#include "platform/core/text.h"
#include "platform/gfx/fontnames.h"
#include "platform/window/window.h"

namespace zel {

DarkControls& DarkControls::global() {
  static DarkControls* d = new DarkControls;
  return *d;
}

void DarkControls::resetForTesting() {
  hooks_ = {};
  buttons_.clear();
}

int32_t DarkControls::setHooks(const ZelDarkControlHooks* hooks) {
  hooks_ = hooks ? *hooks : ZelDarkControlHooks{};
  // Buttons named before the program's side was installed get their painting now.
  if (hooks_.hookOptionButton)
    for (ZelWindow b : buttons_) hooks_.hookOptionButton(b);
  return 0;
}

int32_t DarkControls::setDarkMode(ZelWindow window) {
  if (!window || !hooks_.setDarkMode) return -1;
  return hooks_.setDarkMode(window);
}

int32_t DarkControls::subclassOption(ZelWindow button) {
  if (!button) return 0;
  // Once per button, however often a form is themed again.
  if (buttons_.insert(button).second && hooks_.hookOptionButton) hooks_.hookOptionButton(button);
  return 0;
}

int32_t DarkControls::paintLabel(ZelWindow button, plat::Surface& picture, const ZelOptionLabel& label) {
  if (picture.isNull()) return -1;
  const int gap = label.textMargin > 0 ? label.textMargin : kOptionDefaultMargin;
  // With a markWidth of 13 and no textMargin the field starts at 13 + 6 = 19 and the text, two
  // pixels further, at 21. Nothing left of the field is touched, so the mark stays as it was
  // drawn.
  const int from = std::max(0, label.markWidth) + gap;
  picture.fillRect(QRect(from, 0, picture.width() - from, picture.height()),
                   plat::windowUserData(button) != 0 ? kOptionFieldDarker : kOptionField);
  // Qt fonts need a QGuiApplication; without one the field is still filled and the call succeeds.
  if (!qGuiApp || !label.text) return 0;
  std::u16string text = plat::utf8ToUtf16(plat::fieldView(label.text, 4 * kOptionTextChars));
  text.resize(plat::utf16PrefixLength(text, kOptionTextChars));
  plat::FontStyle style = plat::fontInPixels(u"Arial", 12, false);
  if (label.font.family && label.font.family[0]) style.family = plat::utf8ToUtf16(label.font.family);
  if (label.font.pixelSize > 0) style.pixelSize = label.font.pixelSize;
  style.bold = label.font.bold != 0;
  style.italic = label.font.italic != 0;
  QPainter p(&picture.image());
  p.setFont(plat::toQFont(style));
  p.setPen(QColor::fromRgb((label.enabled ? kOptionText : kOptionTextDisabled) | 0xFF000000u));
  const QRect r(from + 2, 0, picture.width() - from - 2, picture.height());
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextHideMnemonic,
             QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
  return 0;
}

}  // namespace zel
