#pragma once
// The layout editor's own pictures, drawn here: the background list's icons and the sample
// pictures of the mock-up (singer, photographs, QR code, countdown, album art).
#include <QIcon>
#include <QPixmap>

#include "app/kscreen/backgroundlist.h"

namespace zel::app {

// 16 x 16; none for a heading.
QIcon backgroundIcon(BackgroundIcon icon);

enum class MockupPicture {
  Singer,          // a square singer picture, stretched to 90 x 64
  ThreePhotos,     // three photographs over the whole screen, 480 x 270
  TwoPhotos,       // one photograph in the top 130 pixels and a second below, 480 x 270
  QrCode,          // 72 x 72
  Countdown,       // 46 x 16
  AlbumArt,        // 250 x 218
};
QPixmap mockupPicture(MockupPicture which);

}  // namespace zel::app
