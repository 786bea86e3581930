#pragma once
// The tag editors' one-line text boxes: plain text with colour emoji, set and read as UTF-8 under
// byte limits, as the tag record's fixed fields hold it. A plain Qt line edit until the engine's
// rich text boxes are there to take its place.
#include <QByteArray>
#include <QLineEdit>
#include <cstddef>
#include <cstdint>

namespace zel::app {

// The UTF-8 bytes cut to at most `maxBytes`, never inside a character.
QByteArray cutUtf8(const QByteArray& utf8, int maxBytes);

// The leading number of a text, rounded down: blanks skipped, an optional sign, digits and an
// optional fraction; 0 when the text does not begin with one.
int32_t leadingNumber(const QString& text);

// Fonts by the names the forms give them, through the font table (widgets::formFont).
QFont formFont(const QString& family, double points, bool bold);
// The forms' own font, for every control that names none (widgets::formsFont).
QFont formDefaultFont();

class PlainTextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit PlainTextBox(QWidget* parent = nullptr);

  // The text of a NUL-terminated UTF-8 field of `size` bytes.
  void setTextA(const char* field, size_t size);
  // The text as UTF-8, at most `maxBytes` bytes cut at a whole character.
  QByteArray textA(int maxBytes) const;
  // Typed or pasted text beyond this many UTF-8 bytes is cut at a whole character (0: no limit).
  void setByteLimit(int bytes);
  int byteLimit() const { return byteLimit_; }
  // Colours as the forms give them (&H00BBGGRR).
  void setBackColor(unsigned colorRef);

 private:
  void enforceLimit();
  int byteLimit_ = 0;
};

}  // namespace zel::app
