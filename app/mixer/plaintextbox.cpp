/*
 * Keeps the text of a one-line editor within a limit counted in UTF-8 bytes, with a number parser
 * and font shortcuts beside it. A change of text raises textChanged, which runs enforceLimit; that
 * measures the UTF-8 form and, when it is too long, puts the text shortened by cutUtf8 back into
 * the box. textA cuts only the copy it returns, so reading under a smaller limit leaves the box as
 * it is.
 */
#include "app/mixer/plaintextbox.h"

#include <QFont>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/widgets/formfonts.h"

namespace zel::app {

QByteArray cutUtf8(const QByteArray& utf8, int maxBytes) {
  if (maxBytes <= 0) return {};
  if (utf8.size() <= maxBytes) return utf8;
  // The array is longer than maxBytes here, so utf8[end] exists and is the first byte to be
  // dropped. For the bytes 61 C3 A9 and a limit of 2, that byte is A9, so end steps back to 1 and
  // only 61 is kept.
  qsizetype end = maxBytes;
  // Back off continuation bytes: the cut lands in front of the character they belong to.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.left(end);
}

int32_t leadingNumber(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  double value = 0;
  bool any = false;
  for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, any = true)
    value = value * 10 + (text[i].unicode() - u'0');
  if (i < n && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, scale /= 10, any = true)
      value += scale * (text[i].unicode() - u'0');
  }
  if (!any) return 0;
  // The sign goes on before the rounding, so "-2.5" gives -3 and "2.5" gives 2.
  value = std::floor(negative ? -value : value);
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // Clamped while still a double, because casting a value outside the int32_t range is undefined.
  return static_cast<int32_t>(value < lo ? lo : value > hi ? hi : value);
}

QFont formFont(const QString& family, double points, bool bold) { return widgets::formFont(family, points, bold); }

QFont formDefaultFont() { return widgets::formsFont(); }

PlainTextBox::PlainTextBox(QWidget* parent) : QLineEdit(parent) {
  // Colour emoji come from the font fallback, which finds the emoji font for them.
  connect(this, &QLineEdit::textChanged, this, &PlainTextBox::enforceLimit);
}

void PlainTextBox::setTextA(const char* field, size_t size) {
  // A field filled to its last byte has no NUL, so size ends the scan as well; a null field gives
  // an empty text.
  size_t n = 0;
  while (field && n < size && field[n]) ++n;
  setText(QString::fromUtf8(field, static_cast<qsizetype>(n)));
}

QByteArray PlainTextBox::textA(int maxBytes) const { return cutUtf8(text().toUtf8(), maxBytes); }

void PlainTextBox::setByteLimit(int bytes) {
  byteLimit_ = bytes > 0 ? bytes : 0;
  enforceLimit();
}

void PlainTextBox::setBackColor(unsigned colorRef) {
  // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
  const QColor c = QColor::fromRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
  QPalette p = palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Base, c);
    p.setColor(g, QPalette::Text, Qt::white);
  }
  setPalette(p);
}

void PlainTextBox::enforceLimit() {
  if (byteLimit_ <= 0) return;
  const QByteArray all = text().toUtf8();
  // The setText below raises textChanged and enters this method again; the cut text fits, so that
  // inner call ends here.
  if (all.size() <= byteLimit_) return;
  // Read before setText, which moves the cursor to the end of the new text.
  const int cursor = cursorPosition();
  // The cut text raises its own change, so listeners see the text the box keeps.
  setText(QString::fromUtf8(cutUtf8(all, byteLimit_)));
  setCursorPosition(std::min<int>(cursor, int(text().size())));
}

}  // namespace zel::app
