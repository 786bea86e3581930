/*
 * Passes each family and size to the platform's font functions and converts what they return to a
 * QFont.
 */
#include "app/widgets/formfonts.h"

#include <QApplication>

#include "platform/gfx/fontnames.h"
#include "platform/gfx/surface.h"

namespace widgets {

namespace {

constexpr char16_t kFormsFamily[] = u"MS Sans Serif";

}  // namespace

QFont formFont(const QString& family, double points, bool bold) {
  return plat::toQFont(plat::fontInPoints(family.toStdU16String(), points, bold));
}

QFont formFontInPixels(const QString& family, int pixels, bool bold) {
  return plat::toQFont(plat::fontInPixels(family.toStdU16String(), pixels, bold));
}

QFont formsFont() { return plat::toQFont(plat::formsFont()); }

// Names the family itself because a size is given; the overload without arguments leaves both
// family and size to the platform.
QFont formsFont(int pixels, bool bold) { return plat::toQFont(plat::fontInPixels(kFormsFamily, pixels, bold)); }

void installFormsFont() { QApplication::setFont(formsFont()); }

}  // namespace widgets
