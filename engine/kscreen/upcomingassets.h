#pragma once
// The pictures the upcoming singers and the collage ship in assets/, drawn here: the four
// polaroid frames ("Polaroid1.bmp" .. "Polaroid4.bmp", 174 x 196), the coffee table behind the
// collage ("coffeetable.jpg", 1920 x 1080) and the stock photo of a singer without one
// ("noimage.bmp", 219 x 159) with its thumbnail ("noimage68x50.bmp", 68 x 50).
#include <string>

#include "platform/gfx/surface.h"

namespace zel {

plat::Surface drawPolaroidFrame(int n);  // n = 1..4
plat::Surface drawCoffeeTable();
plat::Surface drawStockPhoto();

// Writes all six into `folder` (each replaced whole); false with the reason.
bool writeUpcomingAssets(const std::string& folder, std::string* why);

}  // namespace zel
