// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/singers/singerstore.h"
#include "engine/kscreen/upcomingelements.h"

#include "engine/kscreen/polaroids.h"
#include "engine/kscreen/screenrules.h"

namespace zel {

bool UpcomingElements::drawCollage(plat::Surface& frame, int maxSingers) {
  // The frame holds the screen's margin rows below the picture.
  const int width = frame.width(), height = width * kScreenGridHeight / kScreenGridWidth;
  return drawPolaroidCollage(frame, width, height, maxSingers);
}

UpcomingSingers& upcomingSingers() {
  static UpcomingSingers* u = new UpcomingSingers;  // the screen thread may outlive static teardown
  return *u;
}

void installUpcomingElements() {
  setScreenElements(std::make_shared<UpcomingElements>(upcomingSingers(), qrCode()));
  SingerStore::setPolaroidMaker(&MakePolaroid);
}

}  // namespace zel
