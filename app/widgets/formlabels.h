#pragma once
// Wrapped labels drawn as the forms toolkit draws them: one line every font height, without the
// leading Qt adds between lines. Most fonts of the forms have none, but Carlito (what "Calibri"
// becomes) has three pixels of it at 13 pixels, and the forms' several-line captions in it are
// laid out for lines a font height apart.
#include <QSize>
#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace widgets {

// Every word-wrapped plain-text label of the form (and of its children) whose font has leading
// is drawn that way from now on.
void drawLabelsAtFontHeight(QWidget* form);
bool drawsAtFontHeight(const QLabel* label);

// What `text` needs wrapped at `width` with lines one font height apart: the widest line, and
// the height down to the last line's baseline.
QSize linesAtFontHeight(const QFont& font, int width, const QString& text);

}  // namespace widgets
