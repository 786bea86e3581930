#pragma once
// The karaoke screen's two pictures that the program ships in assets/: the compact disc of the
// album screen ("cd.png", 992 x 864) and the sync warning ("sync.png", 64 x 64). Both are drawn
// here, pixel by pixel, on a transparent (0) ground.
#include <string>

#include "platform/gfx/surface.h"

namespace zel {

plat::Surface drawDiscPicture();
plat::Surface drawSyncPicture();

// Writes both into `folder` (each replaced whole); false with the reason.
bool writeKScreenAssets(const std::string& folder, std::string* why);

}  // namespace zel
