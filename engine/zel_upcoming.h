#pragma once
// Who sings next on the karaoke screen, and the request QR code guests scan there.
#include "engine/zel_types.h"

// One of the three upcoming singers (index 0 to 2; null or empty clears it; 39 characters are
// shown). The newest name wins, also while the pictures of an earlier change are still to be
// made. -1 for an index out of range, else 0. The program calls it for 0, 1 and 2, then zelSetUCChanged, then zelSetUCText.
ZEL_API int32_t zelSetUpcoming(int32_t index, const char16_t* name);
// After the names: the pictures of the names that changed are made again at the next frame, or
// of all three with `flag` set (the singers' pictures changed). 0.
ZEL_API int32_t zelSetUCChanged(int32_t flag);
// The upcoming singers' list text (at most 65,535 units; null or empty: a single blank), taken
// over at the next frame. 0.
ZEL_API int32_t zelSetUCText(const char16_t* text);
// The request QR code of the address in "HTTP URL" (section "Settings"), for the screen's mode:
// 0 tells whether it is to be drawn again, 1 makes the code when the address changed and has it
// drawn, 2 makes it (again after a failure) and has it drawn. 1 when there is a code to draw, 0
// when the layout does not show it in that mode or there is none ("Failed to create QR Code" is
// reported when the generator fails).
ZEL_API int32_t zelAddQRCode(int32_t mode);

// Developer tool: a copy of the QR picture made last, with the address it encodes in `text`
// (UTF-8); null when there is none, with the reason in `text`. The caller frees it.
ZEL_API ZelImage* zelGetQRCode(char* text, int32_t textSize);
// Developer tool: writes the polaroid frames, the coffee table and the stock photos into the
// folder. 0, or -1 with the reason.
ZEL_API int32_t zelMakeUpcomingAssets(const char16_t* folder, char* message, int32_t messageSize);
