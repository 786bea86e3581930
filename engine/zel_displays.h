#pragma once
// The deck lines' displays (LED panel, badge, level meter; their threads start when a line is
// bound with drawing targets, and the master meter with zelMainInit), the line title box, the LED
// colour sample, colour texts, and the deck area's scroll controls.
#include "engine/zel_types.h"

// --- line displays ---

// Draws a line's four-row title box on the top-left 162 x 69 pixels of the drawing target: row 1
// bold, rows 2 to 4 below it (wide texts, null for empty). `loaded` brightens the box, `singerRow`
// puts row 1 on a singer band, `greyed` dims everything, `titleBar` puts row 1 on a title bar.
// Runs on the caller's thread. 0; -1 for no target.
ZEL_API int32_t zelUpdateLineText(ZelDC target, const char16_t* row1, const char16_t* row2,
                                  const char16_t* row3, const char16_t* row4, int32_t loaded,
                                  int32_t singerRow, int32_t greyed, int32_t titleBar);
// Draws "1:59" in the LED digits in `colour` (COLORREF) at the top left of the target (49 x 21).
// 0; -1 for no target.
ZEL_API int32_t zelDrawLCDPreview(ZelDC target, int32_t colour);
// Writes the colour (COLORREF) as six hex digits of its red, green and blue bytes ("RRGGBB") and
// a NUL into `out`, which holds at least 7 bytes. 0; -1 for a null buffer.
ZEL_API int32_t zelFormatColor(int32_t colour, char* out);
// Stops the master meter and every line display thread and waits for them (a few hundred
// milliseconds at most), before the windows they draw into go away at shut-down. 0, or -1 when
// a thread did not end in time.
ZEL_API int32_t zelStopDisplays(void);

// --- developer tools ---

// Writes the LED atlas ("digits.bmp") and the dot font ("fontmap.dat") the program ships into the
// folder, each whole or not at all. 0; -1 with a UTF-8 reason in `message` (size bytes, always
// terminated).
ZEL_API int32_t zelMakeDisplayAssets(const char16_t* folder, char* message, int32_t messageSize);

// --- deck-area scroll controls ---

// Gives the deck area's horizontal scroll bar and its parent their behaviour: a horizontal wheel
// notch over either posts ZM_HSCROLL (delta, 0) to the message window (positive to the right), the
// release of the thumb posts ZM_HSCROLL (0, 1), and the trough is dark (0x161616). 0.
ZEL_API int32_t zelSetHScrollProc(ZelWindow scrollBar);
// The lines hidden to the left (count 0) and to the right (count 1) of the deck area, shown on the
// two caption boxes, which are repainted. 0.
ZEL_API int32_t zelSetNumLines(int32_t count0, int32_t count1);
// Makes `box` the caption box of `index` (0 the left box, reading upwards; 1 the right one,
// reading downwards): it shows "▲ n Line(s) ▲" for its count, none for 0. 0; -1 for another index.
ZEL_API int32_t zelSetSBProc(ZelWindow box, int32_t index);

// The program's side of the scroll controls: what it installs so that the engine can give its
// widgets their behaviour. Every function runs on the UI thread.
typedef struct ZelScrollHooks {
  // Hooks the scroll bar and its parent: horizontal wheel notches go to zelScrollWheel, thumb
  // releases to zelScrollThumbReleased, and the trough takes `trough` (COLORREF). 0, -1 when the
  // window is not a scroll bar the program knows.
  int32_t (*hookScrollBar)(ZelWindow scrollBar, uint32_t trough);
  // Hooks the box: it shows the picture zelPaintCaptionBox paints over its background instead of
  // its own painting, while it has a caption. 0, or -1 for a window the program does not know.
  int32_t (*hookCaptionBox)(ZelWindow box);
  // Asks the window to paint again.
  void (*repaint)(ZelWindow window);
} ZelScrollHooks;

// Copies the table (null removes it); windows named before get their hooks now. 0.
ZEL_API int32_t zelSetScrollHooks(const ZelScrollHooks* hooks);
// A wheel notch over the hooked scroll bar or its parent: `delta` in the engine's sense (positive
// to the right, 120 a notch); 0 posts nothing. Answers 0: the wheel is handled.
ZEL_API int32_t zelScrollWheel(ZelWindow window, int32_t delta);
// The hooked scroll bar's thumb was released after a drag. 0.
ZEL_API int32_t zelScrollThumbReleased(ZelWindow scrollBar);
// Paints the box's caption over `picture`, which holds the box's background (the box's size).
// 1 when a caption was painted, 0 when the count is 0, -1 for a window that is no caption box or
// no picture.
ZEL_API int32_t zelPaintCaptionBox(ZelWindow box, ZelImage* picture);
