/*
 * Moves text between QString and the layout record's fixed UTF-16 arrays. Writers cut first and
 * then overwrite the whole array, so nothing of a longer earlier text survives. Captions end in a
 * NUL while padded fields may have none, so readers stop at a NUL or at the array's end.
 */
#include "app/kscreen/layouttext.h"

#include <algorithm>

namespace zel::app {

namespace {

template <size_t N>
void writePadded(char16_t (&field)[N], const QString& text, char16_t pad) {
  const QString cut = cutAtCharBoundary(text, static_cast<int>(N));
  std::fill(std::begin(field), std::end(field), pad);
  std::copy_n(reinterpret_cast<const char16_t*>(cut.utf16()), cut.size(), field);
}

template <size_t N>
QString readUntilNul(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return QString::fromUtf16(field, static_cast<qsizetype>(n));
}

}  // namespace

QString cutAtCharBoundary(const QString& text, int maxUnits) {
  if (maxUnits <= 0) return {};
  if (text.size() <= maxUnits) return text;
  // With a limit of 79 and a pair in units 79 and 80, the cut keeps 78.
  int n = maxUnits;
  // A high surrogate at the end would lose its partner.
  if (text[n - 1].isHighSurrogate()) --n;
  return text.left(n);
}

void writeCaptionField(char16_t (&field)[kCaptionUnits], const QString& text) {
  // The unit held back stays NUL, so even a text cut at 79 is terminated.
  const QString cut = cutAtCharBoundary(text, kCaptionUnits - 1);
  std::fill(std::begin(field), std::end(field), char16_t{0});
  std::copy_n(reinterpret_cast<const char16_t*>(cut.utf16()), cut.size(), field);
}

QString readCaptionField(const char16_t (&field)[kCaptionUnits]) { return readUntilNul(field); }

void writeFontNameField(char16_t (&field)[kFontNameUnits], const QString& name) {
  writePadded(field, name, u' ');
}

void writeBackgroundField(char16_t (&field)[kBackgroundUnits], const QString& key) {
  writePadded(field, key, u' ');
}

QString readBackgroundField(const char16_t (&field)[kBackgroundUnits]) {
  // Spaces at the front are removed as well as the padding, so a key of spaces only reads back
  // empty.
  QString key = readUntilNul(field);
  while (!key.isEmpty() && key.back() == u' ') key.chop(1);
  while (!key.isEmpty() && key.front() == u' ') key.remove(0, 1);
  return key;
}

}  // namespace zel::app
