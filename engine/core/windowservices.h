#pragma once
// Small window services: the colour picker with its remembered custom colours, whether the mouse
// is over a window, and the drawing surface all engine drawing starts from.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/zel_types.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr int kCustomColours = 16;
using CustomColours = std::array<uint32_t, kCustomColours>;  // COLORREF values

// Stored raw as section "Data", key "zelcustcol" (64 bytes); all white unless exactly 64 bytes
// are stored.
CustomColours loadCustomColours();
bool saveCustomColours(const CustomColours& c);

// The colour dialog (the program's), then the custom colours stored whatever the outcome; the
// chosen colour, or `initial` when cancelled or when no dialog can be shown.
uint32_t getColor(ZelWindow owner, uint32_t initial);

// Inside the window's screen rectangle shrunk by 2 pixels on every side, edges included.
bool isMouseOverWindow(ZelWindow window);

// A surface to draw into, holding no picture yet (resize() gives it one). The caller owns it.
std::unique_ptr<plat::Surface> CreateMemoryDC();

}  // namespace zel
