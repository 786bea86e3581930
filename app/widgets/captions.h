#pragma once
// Captions as the forms write them: "&" before the letter of the access key, "&&" for one "&".
// Buttons, check and option boxes, group boxes and menu items read them so themselves; labels and
// texts that are no captions go through here.
#include <QChar>
#include <QString>

class QLabel;
class QWidget;

namespace widgets {

// The caption as it shows: the access key's mark taken out, "&&" as one "&".
QString shownCaption(const QString& caption);
// The access key's letter (as written), or a null QChar when the caption has none.
QChar accessKey(const QString& caption);
// A label's caption. With a buddy, Alt and the access key give the buddy the focus, as the
// control after the label; without one, the caption shows without its marks.
void setLabelCaption(QLabel* label, const QString& caption, QWidget* buddy = nullptr);
// A text that is no caption (a name the user gave) as the caption of a menu item or a button:
// every "&" in it shows.
QString literalCaption(const QString& text);

}  // namespace widgets
