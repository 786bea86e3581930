#pragma once
// The forms' fonts: the application's font (what stands in for the "MS Sans Serif" 8.25 pt the
// forms are laid out for) and the fonts a form names by family and size, both through the
// platform's font table at 96 dpi, so that a caption takes the same room on every screen.
#include <QFont>
#include <QString>

namespace widgets {

// `family` as a form names it ("MS Sans Serif", "Arial", "Calibri", ...), `points` at 96 dpi.
QFont formFont(const QString& family, double points, bool bold = false);
QFont formFontInPixels(const QString& family, int pixels, bool bold = false);
// The font of the forms' own captions, and the same font `pixels` high.
QFont formsFont();
QFont formsFont(int pixels, bool bold = false);

// Makes formsFont() the application's font; once, after the application object exists.
void installFormsFont();

}  // namespace widgets
