#pragma once
// The program's song lists painted by the engine, the plain-text boxes and their emoji status
// line, the dark option and check boxes, and drag and drop.
//
// The widgets are the program's: it hands the engine the tables of hooks below (its side of each
// behaviour), calls the paint functions with a picture and the cells or items to paint, and turns
// its widgets' events into the calls marked "the program's side". Everything runs on the UI
// thread.
#include "engine/zel_types.h"

// --- shared ---

// A font the program's widget uses. Family in UTF-8; size in pixels.
typedef struct ZelFontSpec {
  const char* family;
  int32_t pixelSize;
  int32_t bold;
  int32_t italic;
} ZelFontSpec;

// A point in a window's client pixels (what ZM_DRAG_OVER points to).
typedef struct ZelPoint {
  int32_t x;
  int32_t y;
} ZelPoint;

// --- list view painting ---

// Row states of a cell.
enum { kZelCellSelected = 1, kZelCellDropHighlight = 2, kZelCellHasIcon = 4 };
// Header item alignments.
enum { kZelAlignLeft = 0, kZelAlignRight = 1, kZelAlignCenter = 2 };

// One cell the list view asks the engine to paint.
typedef struct ZelListCell {
  int32_t row;     // the item's index (the entry's index in the lists the tags name)
  int32_t column;  // the column (sub-item) index
  int32_t left, top, width, height;  // the cell's bounds in the picture
  int32_t state;   // kZelCell... bits
  const char* text;  // the cell's text, UTF-8 (at most 279 bytes are read); null for none
} ZelListCell;

// One header item.
typedef struct ZelHeaderItem {
  int32_t column;       // the column index
  int32_t left, width;  // its bounds in the picture (the header's height)
  int32_t align;        // kZelAlign...
  const char* text;     // UTF-8 (at most 60 characters are drawn)
} ZelHeaderItem;

// The engine paints the list view's cells and header, and turns its header clicks, clicks on no
// row and label edits into engine messages. The list id is the user data of the list view's
// parent window (101..106). The search list is the one the song search fills.
ZEL_API int32_t zelSetListViewProc(ZelWindow listView, int32_t isSearchList, int32_t exemptFromLock);
// The list view paints itself again; the search list is forgotten when it is this one. 0.
ZEL_API int32_t zelRestoreListViewProc(ZelWindow listView);
// Colours are COLORREF. fontSize 0 means 12 points and locks the columns; any other size unlocks
// them. The list font is bold Arial of the size made even and held within 8..18 points. 0.
ZEL_API int32_t zelSetSelColors(int32_t selectedText, int32_t selectedBack, int32_t normalText,
                                int32_t fontSize, int32_t colorByType, int32_t karaokeColor,
                                int32_t videoColor);
// The playlist rows' font, made as the list font. 0.
ZEL_API int32_t zelSetPlaylistFontSize(int32_t size);
// Requests and saved singers' songs show titles (1) or file names (0). Returns the flag.
ZEL_API int32_t zelSetTitles(int32_t flag);
// The playlist shows (and sorts by) titles (1) or file names (0). Returns the flag.
ZEL_API int32_t zelSetPTitles(int32_t flag);
// Column widths fixed (1) or free (0) on every header but the exempt one. 0.
ZEL_API int32_t zelSetLock(int32_t flag);
// The header text of a column (UTF-8). 0; -1 for a window that is no list view.
ZEL_API int32_t zelSetColText(ZelWindow listView, int32_t column, const char* text);
// Clears the sort marks of columns 0..6 and marks `column` (1-based) sorted up, or down when
// descending is set. 0.
ZEL_API int32_t zelSetColumnSort(ZelWindow listView, int32_t column, int32_t descending);
// Width in pixels of the queue numbers' area for a list of `count` entries; 0 when numbering is
// off.
ZEL_API int32_t zelGetIndexOffset(int32_t count);
// Nothing to do here. 0.
ZEL_API int32_t zelRegisterTouchWindow(ZelWindow window);

// The program's side of the list views: what the list view calls while the engine paints it.
// Paints the cells into the picture: 1 painted; 0 nothing painted now (a search runs: keep what
// shows); -1 the engine does not paint this list view (or not yet: its fonts are not made), or no
// picture.
ZEL_API int32_t zelPaintListCells(ZelWindow listView, ZelImage* picture, const ZelListCell* cells,
                                  int32_t count);
// Paints the header items and the header's bands into the picture (the header's size): 1, 0 or
// -1 as above.
ZEL_API int32_t zelPaintListHeader(ZelWindow listView, ZelImage* picture, const ZelFontSpec* font,
                                   const ZelHeaderItem* items, int32_t count);
// A right click on the header over `column`. 0; -1 for a window the engine does not paint.
ZEL_API int32_t zelListHeaderRightClick(ZelWindow listView, int32_t column);
// A click on the list view where there is no row. 0.
ZEL_API int32_t zelListEmptyClick(ZelWindow listView);
// A label edit ended with `text` (UTF-8), null when it was cancelled. 0.
ZEL_API int32_t zelListLabelEditEnd(ZelWindow listView, const char* text);

typedef struct ZelListViewHooks {
  // The window's parent, 0 for none.
  ZelWindow (*parentOf)(ZelWindow window);
  // From now on the engine paints the list view's cells and header (1), or no longer (0). 0, or
  // -1 when the window is no list view of the program's.
  int32_t (*paintByEngine)(ZelWindow listView, int32_t on);
  // The user may not change the header's column widths (1), or may again (0). Double clicks on
  // the dividers never size a column while the engine paints the list view.
  void (*lockColumns)(ZelWindow listView, int32_t locked);
  // The header text of a column (UTF-8). 0, or -1.
  int32_t (*setColumnText)(ZelWindow listView, int32_t column, const char* text);
  // Paint the list view (cells and header) again.
  void (*repaint)(ZelWindow listView);
  // The search list around a search: its painting stopped (0) and resumed (1), its rows removed.
  void (*setRedraw)(ZelWindow listView, int32_t on);
  void (*deleteAllRows)(ZelWindow listView);
} ZelListViewHooks;

// Copies the table (null removes it); list views named before get their hooks now. 0.
ZEL_API int32_t zelSetListViewHooks(const ZelListViewHooks* hooks);

// --- plain-text boxes and the status line ---

// Prepares a message box: wraps to its width, empties it, white text, refuses drops, and pastes
// only plain text (Ctrl+V and Shift+Insert). 0; -1 for a window that is no text box.
ZEL_API int32_t zelSubclassRTF(ZelWindow box);
// The same for a text box that shows guests' text (names, replies) with its colour emoji. 0.
ZEL_API int32_t zelSubclassTxtBox(ZelWindow box);
// Copies at most `maxChars` characters of the box's text and a NUL into `out`. 0; -1.
ZEL_API int32_t zelGetRTFText(ZelWindow box, char16_t* out, int32_t maxChars);
// At most 259 characters of the box's text as UTF-8 in `size` bytes (NUL included), never cut
// inside a character. The bytes written without the NUL; -1.
ZEL_API int32_t zelGetRTFTextA(ZelWindow box, char* out, int32_t size);
// Replaces the box's text. 1 when it was set, else 0.
ZEL_API int32_t zelSetRTFText(ZelWindow box, const char16_t* text);
// The same from UTF-8 (at most 259 characters are taken).
ZEL_API int32_t zelSetRTFTextA(ZelWindow box, const char* text);
// The queue store entry's request id (UTF-8, 16 bytes) and singer (UTF-8, at most 60 bytes)
// into the buffers; its message into the box. 0; -1 when the entry has no message.
ZEL_API int32_t zelSetRichText(ZelWindow box, int32_t list, int32_t index, char* uid, char* singer);
// With a target: the source's selected text quoted into the target at its selection (a line
// break before when text stands there, a tab, the text in double quotes, a line break), the
// target cut to 259 characters. Without: the selected text to the clipboard. 0.
ZEL_API int32_t vbRTFCopy(ZelWindow source, ZelWindow target);
// Shows the emoji picker; the emoji chosen goes into the focused box at its caret. 0.
ZEL_API int32_t ShowEmojiPicker(void);
// Draws one line of text in the window's font, black on white, into a picture the window keeps
// (made at the first call with the size right x bottom of `rect`) and shows. `rect` (left, top,
// right, bottom) becomes the text's extent. 0; -1.
ZEL_API int32_t zelDrawRichText(ZelWindow window, const char16_t* text, int32_t* rect);
// Draws the status line of a status box (4123 x 25 pixels kept for it): the lead text in light
// blue, cut to 33 characters and "..." followed by "(more)" when it has 42 or more characters, a
// status text is given and `whole` is 0; then the status text in `colour` (0xRRGGBB) after its
// type's emoji (1 globe, 2 hourglass, 3 person, 4 no entry, other positive types a warning sign;
// a negative type shows the request app's name instead). 1 the lead was cut, 2 it shows whole,
// else 0; -1 for no target.
ZEL_API int32_t zelDrawStatusText(ZelDC target, const char16_t* status, const char16_t* lead,
                                  int32_t colour, int32_t whole, int32_t type);

// The program's side of a prepared box: a paste key (Ctrl+V or Shift+Insert) pressed in it. 1
// when the key is taken (whether or not anything was pasted), 0 when the box is not prepared.
ZEL_API int32_t zelTextBoxPaste(ZelWindow box);

typedef struct ZelTextBoxHooks {
  // Prepares the box (kind 0 message box, 1 emoji text box). 0, or -1 when it is no text box.
  int32_t (*prepare)(ZelWindow box, int32_t kind);
  // Copies at most `max` characters of the text and a NUL; the text's length, -1 for no box.
  int32_t (*getText)(ZelWindow box, char16_t* out, int32_t max);
  // Replaces the text; the caret goes to `caret` (a position in `text`, -1 to leave it at the
  // end). 1 when set, 0 when not.
  int32_t (*setText)(ZelWindow box, const char16_t* text, int32_t caret);
  // The selection's start and end (the caret when nothing is selected). 0, or -1.
  int32_t (*getSelection)(ZelWindow box, int32_t* start, int32_t* end);
  // Copies at most `max` characters of the clipboard's text and a NUL; its length, or -1 when
  // the clipboard holds no text.
  int32_t (*clipboardText)(char16_t* out, int32_t max);
  void (*setClipboardText)(const char16_t* text);
  void (*showEmojiPicker)(void);
  // The window's font into `font` (its family written into `family`, `familySize` bytes). 0,
  // or -1 for an unknown window.
  int32_t (*windowFont)(ZelWindow window, ZelFontSpec* font, char* family, int32_t familySize);
} ZelTextBoxHooks;

// Copies the table (null removes it). 0.
ZEL_API int32_t zelSetTextBoxHooks(const ZelTextBoxHooks* hooks);

// --- dark controls ---

// The window in the dark colours: itself and its buttons take the program's dark palette, and a
// top-level window asks the window manager for its dark title bar. 0; -1 for no window.
ZEL_API int32_t zelSetDarkMode(ZelWindow window);
// The option or check box's caption is painted light on a dark field (see zelPaintOptionLabel). 0.
ZEL_API int32_t zelSubclassOption(ZelWindow button);

// What the program's side knows of the button when it paints it.
typedef struct ZelOptionLabel {
  const char* text;    // UTF-8 caption (at most 99 characters are drawn)
  ZelFontSpec font;
  int32_t enabled;
  int32_t markWidth;   // the width of the check mark or radio circle
  int32_t textMargin;  // the gap after it; 0 or less when the style has none
} ZelOptionLabel;

// The program's side of a hooked button: paints its caption into the picture (the button's size,
// with the button's own painting in it): the field from the mark and the gap on RGB(64, 64, 64),
// or RGB(32, 32, 32) when the button's user data is set, and the caption white, grey when
// disabled. 0; -1 for no picture.
ZEL_API int32_t zelPaintOptionLabel(ZelWindow button, ZelImage* picture, const ZelOptionLabel* label);

typedef struct ZelDarkControlHooks {
  // The window (and its buttons) in the dark palette; a window of its own also gets the dark
  // title bar hint. 0, or -1 for an unknown window.
  int32_t (*setDarkMode)(ZelWindow window);
  // The button's painting goes through zelPaintOptionLabel from now on. 0, or -1.
  int32_t (*hookOptionButton)(ZelWindow button);
} ZelDarkControlHooks;

// Copies the table (null removes it); buttons named before get their hooks now. 0.
ZEL_API int32_t zelSetDarkControlHooks(const ZelDarkControlHooks* hooks);

// --- drag and drop ---

// A list of paths as drags and drops carry it (a DropPathList): UTF-16 paths, each followed by a
// NUL, the list ended by an empty one.

// Lets the window take dropped files (flag 0) or no longer (flag 1); a drop on it is reported as
// ZM_FILES_DROPPED (its user data 1..20, a drop handle), and menus opened over it as
// ZM_MENU_LOOP. Indexes outside 0..29 change nothing. 0.
ZEL_API int32_t zelInitDnD(ZelWindow window, int32_t index, int32_t flag);
// Makes the control a drop target (flag 0) or no longer (flag 1): hovering and drops on it are
// reported as ZM_DRAG_OVER and ZM_OLE_DROP with its user data, which becomes index + 100. 0.
ZEL_API int32_t zelInitCtrlDnD(ZelWindow control, int32_t index, int32_t flag);
// The same for a list view, whose parent window becomes the target. 0; -1 when it has no parent.
ZEL_API int32_t zelInitListDnD(ZelWindow listView, int32_t index, int32_t flag);
// n = -1: the number of files of the drop; else the length of the n-th name, copied (at most 259
// characters and a NUL) into `name` (260 characters). 0 for a bad handle or n.
ZEL_API int32_t zelGetDropFile(intptr_t drop, int32_t n, char16_t* name);
// Lets go of the drop handle of a ZM_FILES_DROPPED. 0; -1 for an unknown handle.
ZEL_API int32_t zelFinishDrop(intptr_t drop);
// Drags the files (a DropPathList) until the mouse button is released (dropped) or Escape is
// pressed, then posts ZM_FILES_DROPPED (0, 0). The effect: 1 copied, 0 none; 0 at once for a null
// or empty list.
ZEL_API int32_t zelStartDrag(const char16_t* paths);

// The program's side of the drop targets and file-drop windows.
enum { kZelDragEnter = 0, kZelDragMove = 1, kZelDragLeave = 2, kZelDragDrop = 3 };
// A drag came into (enter), moved over (move), left (leave) or was dropped on (drop) a drop
// target at (x, y) in its client pixels; `paths` is the DropPathList it carries, null when it
// carries no files. The effect to show: 1 copy, 0 none.
ZEL_API int32_t zelDragEvent(ZelWindow target, int32_t kind, int32_t x, int32_t y,
                             const char16_t* paths);
// Files (a DropPathList) dropped on a file-drop window. 0.
ZEL_API int32_t zelFilesDropped(ZelWindow window, const char16_t* paths);
// A menu opened (1) or closed (0) over a file-drop window. 0.
ZEL_API int32_t zelMenuLoop(ZelWindow window, int32_t open);

typedef struct ZelDropHooks {
  // The window takes dropped files (1) or no longer (0). 0, or -1 for an unknown window.
  int32_t (*acceptFiles)(ZelWindow window, int32_t on);
  // The window is a drop target (1) or no longer (0). 0, or -1.
  int32_t (*registerTarget)(ZelWindow window, int32_t on);
  // Keyboard focus to the window.
  void (*focus)(ZelWindow window);
  // Runs a drag of the files (`units` UTF-16 units of the DropPathList, both NULs at its end
  // included) until it ends: 1 copied, 0 cancelled or refused.
  int32_t (*runDrag)(const char16_t* paths, int32_t units);
} ZelDropHooks;

// Copies the table (null removes it); windows registered before get their hooks now. 0.
ZEL_API int32_t zelSetDropHooks(const ZelDropHooks* hooks);
