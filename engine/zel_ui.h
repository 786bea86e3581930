#pragma once
// Message boxes, pictures, the colour picker, the single running copy and the small text, file and
// window utilities.
//
// What needs widgets (the boxes, the colour dialog, window geometry) the program supplies through
// zelSetUiServices; the engine calls those functions on the program's UI thread only.
#include "engine/zel_types.h"

// --- services the program installs ---

typedef struct ZelMessageButton {
  int32_t id;        // what the box answers when this button is chosen
  const char* text;  // UTF-8 label
} ZelMessageButton;

enum { kZelIconInformation = 0, kZelIconWarning = 1, kZelIconError = 2 };
// Answers of a message box beyond the button ids.
enum { kZelBoxClosed = -1, kZelBoxFailed = -2 };
// Button ids of the standard boxes.
enum { kZelIdOk = 1, kZelIdCancel = 2, kZelIdYes = 6, kZelIdNo = 7 };

typedef struct ZelMessageBoxRequest {
  ZelWindow owner;          // 0: no owner; the box then stays above other windows
  const char* title;        // window title (UTF-8, every text below too)
  const char* instruction;  // main instruction, may be empty
  const char* text;         // the message
  const char* footer;       // may be empty
  const char* checkText;    // empty: no check box
  int32_t checked;          // the check box starts checked
  int32_t icon;             // kZelIcon...
  int32_t systemModal;      // above every window (the fatal box)
  int32_t buttonCount;
  const ZelMessageButton* buttons;
  int32_t defaultButton;    // id of the button Enter chooses
  int32_t escapeButton;     // id Escape and the close button give; kZelBoxClosed when none
} ZelMessageBoxRequest;

typedef struct ZelUiServices {
  // Shows the box modally; returns the chosen button's id, the escape id, or kZelBoxFailed.
  // *checked receives the check box's state.
  int32_t (*messageBox)(const ZelMessageBoxRequest* request, int32_t* checked);
  // The colour dialog starting at *colour (COLORREF) with 16 custom colours (COLORREF), which the
  // dialog may change. 1 with *colour set when a colour was chosen, 0 when cancelled.
  int32_t (*pickColor)(ZelWindow owner, uint32_t* colour, uint32_t customColours[16]);
  // A window's frame on the screen: left, top, right, bottom (right and bottom exclusive); 1 when known.
  int32_t (*windowScreenRect)(ZelWindow window, int32_t rect[4]);
  // The mouse pointer on the screen; 1 when known.
  int32_t (*cursorPos)(int32_t point[2]);
  // Another copy of the program was started: show the main window in front.
  void (*bringToFront)(void);
  // A child of `parent` that shows surfaces presented to it, at (x, y) with the given size,
  // shown; `id` is its control number, `name` its accessible name (UTF-8). Its drawing target,
  // or 0 when it cannot be made.
  ZelDC (*createSurfaceChild)(ZelWindow parent, int32_t x, int32_t y, int32_t width,
                              int32_t height, int32_t id, const char* name);
  // Destroys a child made by createSurfaceChild.
  void (*destroySurfaceChild)(ZelDC child);
} ZelUiServices;

// Copies the table (null removes it). Returns 0.
ZEL_API int32_t zelSetUiServices(const ZelUiServices* services);

// --- message boxes ---

// Every message box of the system. Texts are UTF-8; title gives "Quintaro Studio: <title>";
// kind is the main instruction (empty: "Confirmation", "Error" or "Information"); key names the
// remembered answer ("noask: <key>"; ":Text" a check box without memory; "0..." a check box that
// is not consulted). buttons: 1 adds Cancel; 99 and more start with the check box checked.
// Returns 1 (Yes/OK, or remembered), 9 (Yes/OK with a ":" check box checked), 0 (No, closed,
// failed) or -1 (closed or Cancel when Cancel was offered).
ZEL_API int32_t zelMessage(ZelWindow owner, const char* text, const char* title, int32_t warning,
                           const char* kind, const char* key, int32_t question, const char* footer,
                           int32_t buttons);

// --- pictures ---

// A picture file (PNG, BMP, JPEG or GIF; at most 16,777,216 bytes), or null. With `why` given, the
// reason a file was refused is written there (UTF-8, cut to whyCapacity bytes).
ZEL_API ZelImage* zelLoadImage(const char16_t* path, char* why, int32_t whyCapacity);
// A black picture of that size, or null.
ZEL_API ZelImage* zelCreateImage(int32_t width, int32_t height);
// 0 with the size, -1 for a null picture.
ZEL_API int32_t zelImageSize(const ZelImage* image, int32_t* width, int32_t* height);
// Writes the picture as a PNG file (replaced whole); 0, or -1.
ZEL_API int32_t zelSaveImagePng(const ZelImage* image, const char16_t* path);
ZEL_API void zelFreeImage(ZelImage* image);
// High-quality bicubic stretch of the source rectangle into the target rectangle (the raster
// operation is ignored: pixels are copied). 1 when drawn, 0 otherwise.
ZEL_API int32_t BetterStretchBlt(ZelImage* target, int32_t x, int32_t y, int32_t width,
                                 int32_t height, const ZelImage* source, int32_t sx, int32_t sy,
                                 int32_t sw, int32_t sh, uint32_t rop);

// --- small window services ---

// The colour dialog with the 16 remembered custom colours ("Data"/"zelcustcol"), which are stored
// again afterwards. Returns the chosen COLORREF, or `initial` when cancelled.
ZEL_API int32_t zelGetColor(ZelWindow owner, int32_t initial);
// Asks the copy of the program that runs for this user to come to the front; 0.
ZEL_API int32_t zelActivatePrevInst(void);
// Makes this process the running copy for this user: 1 it is (later copies that call
// zelActivatePrevInst make the program's bringToFront run), 0 another copy runs, -1 the channel
// could not be made (run on as the only copy).
ZEL_API int32_t zelClaimInstance(void);
// Locks the screen when the options allow the lock button; 1 when locking was started, else 0.
ZEL_API int32_t LockItUp(void);

// --- text, file and window utilities ---

// URL query encoding of the text's UTF-8 (letters and digits kept, blank as "+", other bytes
// "%XX"). Returns the encoding's length in characters; 0 for a null or empty text. A null output
// only measures; otherwise the output holds outCapacity characters with the terminator, and an
// encoding that does not fit is refused with -1 (the output then empty).
ZEL_API int32_t zelURLEncode(const char16_t* text, char16_t* out, int32_t outCapacity);
// Pairs of hex digits as bytes, the bytes as UTF-8, into out (room for 260 characters); returns
// the output's length. Decoding stops at the first pair that is not hex and after 1,023 bytes.
ZEL_API int32_t zelHEXtoWCS(const char16_t* hex, char16_t* out);
// 1 when a byte at an odd position below count is not 0 (UTF-16 with a character above 255).
ZEL_API int32_t zelIsWideChar(const void* bytes, int32_t count);
// 1 when the mouse pointer lies inside the window shrunk by 2 pixels on every side, else 0.
ZEL_API int32_t zelIsMouseOverMe(ZelWindow window);
// Moves the file, replacing an existing target, synced to disk; 0, or -1 when it was not moved.
ZEL_API int32_t zelMoveFile(const char16_t* from, const char16_t* to);
// Deletes the file; 0 when it is gone afterwards, -1 when it is still there.
ZEL_API int32_t zelDeleteFile(const char16_t* path);
// Keeps the handle of the program's start-up window; 0.
ZEL_API int32_t zelSetStartupWndProc(ZelWindow window);
// The program's log lines end here; nothing is recorded. 0.
ZEL_API int32_t zelLogInfo(const char* text);
