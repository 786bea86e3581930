#pragma once
// The mixer section's pictures, drawn by our own code: the panel's and the crossfader's
// backgrounds with their scales and captions, and the faces of handles and buttons.
#include <QPixmap>
#include <QString>

namespace zel::app::mixerart {

QPixmap panelBackground();                      // 180 x 378
QPixmap masterHandle();                         // 27 x 33
QPixmap headphoneHandle();                      // 23 x 33
QPixmap headphoneTrack();                       // 25 x 97, hidden with the headphone fader
QPixmap eqHandle();                             // 15 x 9
QPixmap smallButton(const QString& caption, bool on, bool alarm);  // 27 x 19 (mute, joint)
QPixmap wideButton(const QString& caption, bool on);               // 49 x 19 (mono, lock)
// The CUE button, 80 x 36: mode 0 preview lines, 1 master, 2 split, 3 no preview device.
QPixmap cueFace(int mode);

QPixmap crossFaderBackground();                 // 260 x 30
QPixmap crossFaderHandle();                     // 33 x 21
QPixmap fadeButton(bool towardsRight, bool fading);  // 17 x 17
QPixmap swapButton();                           // 17 x 17

}  // namespace zel::app::mixerart
