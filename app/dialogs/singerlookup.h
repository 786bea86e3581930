#pragma once
// What the saved singers' dialogs share: a singer is kept by name and looked up in the store at
// each action, because a singer added meanwhile moves the store's indexes; buttons and engine
// picture boxes placed as the forms give them.
#include <QRect>
#include <QString>
#include <cstdint>

class QPushButton;
class QWidget;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app::singers {

// The singer's name as the store spells it (cut at its NUL and trimmed); "" for an index the
// store refuses.
QString nameAt(int32_t index);
// The store's index of the singer of that name (letter case aside); -1 when there is none.
int32_t indexOf(const QString& name);
// indexOf, and a log line "<who>: <name> is no longer a saved singer" when the singer is gone.
int32_t lookUp(const QString& name, const QString& who);

// A push button as the forms place them: object name, text, geometry, accessible name without
// its "&", never the default by itself.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r);
// An engine-drawn picture box of that size; it knows its size before it is first shown, so the
// engine draws at the box's size from the start.
widgets::SurfaceWidget* pictureBox(QWidget* parent, const char* name, const QRect& r, const QString& accessible);

// A text for zelMessage: "\r\n" between paragraphs as the forms write them.
QByteArray utf8(const QString& s);

}  // namespace zel::app::singers
