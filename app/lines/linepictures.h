#pragma once
// The decks' pictures (buttons in their two looks, trigger, on/off, TV and channel-mode pictures,
// the fader, pitch and position pieces), drawn by the project's picture tool into assets/deck and
// built into the program.
#include <QPixmap>
#include <QString>

namespace zel::app {

// The picture by its name ("play_off", "trigger2", "fader_knob", ...); null when there is none.
QPixmap deckPicture(const QString& name);

}  // namespace zel::app
