#pragma once
// The karaoke output window: a top-level window without a frame whose whole client area shows
// what the karaoke screen thread draws. It is shown full screen on one monitor when the output is
// on, and hidden when it is off (a window cannot be parked below the screens everywhere).
#include <QScreen>

#include "app/widgets/surfacewidget.h"

namespace widgets {

class KaraokeOutputWindow : public SurfaceWidget {
  Q_OBJECT
 public:
  explicit KaraokeOutputWindow(QWidget* parent = nullptr);
  // Full screen on `screen`, covering exactly its rectangle; hidden for null.
  void showOn(QScreen* screen);
  // Hidden: the output is off.
  void park();
  // The screen it was last shown on (null while parked).
  QScreen* shownOn() const { return shownOn_; }

 private:
  QScreen* shownOn_ = nullptr;
};

// Keeps the engine's monitor count (plat::monitorCount) in step with the desktop's screens, now
// and whenever one is added or removed. Once, on the UI thread, after the application exists.
void trackMonitorCount();

}  // namespace widgets
