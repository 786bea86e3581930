// The list views', text boxes', dark controls' and drag and drop's exports: thin wrappers that
// convert arguments and call the classes.
#include <algorithm>
#include <cstring>

#include "engine/listview/darkcontrols.h"
#include "engine/listview/dragdrop.h"
#include "engine/listview/listpainter.h"
#include "engine/listview/listviews.h"
#include "engine/listview/textboxes.h"
#include "engine/zel_listview.h"
#include "platform/core/text.h"
#include "platform/gfx/surface.h"

namespace {

using zel::DarkControls;
using zel::DragDrop;
using zel::ListViews;
using zel::TextBoxes;

// Colours arrive as signed COLORREF values, with red in the low byte; the cast keeps their bits
// before the bytes are put in RGB order, so 0x0000FF (red) becomes 0xFF0000.
uint32_t rgb(int32_t colorRef) { return plat::rgbFromColorRef(static_cast<uint32_t>(colorRef)); }

// Runs the body of an export and turns any C++ exception into a return code, so that none reaches
// the caller. Conversions written inside the lambda, such as the text views, are covered too. The
// default of -1 suits exports that report failure that way; the others pass the value that fits
// their own result.
template <class F>
int32_t guarded(F&& f, int32_t onError = -1) {
  try {
    return f();
  } catch (...) {
    return onError;
  }
}

}  // namespace

// --- list view painting ---

ZEL_API int32_t zelSetListViewProc(ZelWindow listView, int32_t isSearchList, int32_t exemptFromLock) {
  // Flags cross this interface as integers, and any nonzero value counts as true.
  return guarded([&] {
    return ListViews::global().setListViewProc(listView, isSearchList != 0, exemptFromLock != 0);
  });
}

ZEL_API int32_t zelRestoreListViewProc(ZelWindow listView) {
  return guarded([&] { return ListViews::global().restoreListViewProc(listView); });
}

ZEL_API int32_t zelSetSelColors(int32_t selectedText, int32_t selectedBack, int32_t normalText,
                                int32_t fontSize, int32_t colorByType, int32_t karaokeColor,
                                int32_t videoColor) {
  return guarded([&] {
    // Only the five colours are converted; fontSize passes through unchanged. The order of the
    // arguments matters, as the compiler cannot tell one colour from another.
    return ListViews::global().setSelColors(rgb(selectedText), rgb(selectedBack), rgb(normalText),
                                            fontSize, colorByType != 0, rgb(karaokeColor),
                                            rgb(videoColor));
  });
}

ZEL_API int32_t zelSetPlaylistFontSize(int32_t size) {
  return guarded([&] { return ListViews::global().setPlaylistFontSize(size); });
}

ZEL_API int32_t zelSetTitles(int32_t flag) { return ListViews::global().setTitles(flag); }

ZEL_API int32_t zelSetPTitles(int32_t flag) { return ListViews::global().setPlaylistTitles(flag); }

ZEL_API int32_t zelSetLock(int32_t flag) { return ListViews::global().setLock(flag != 0); }

ZEL_API int32_t zelSetColText(ZelWindow listView, int32_t column, const char* text) {
  return guarded([&] { return ListViews::global().setColumnText(listView, column, text); });
}

ZEL_API int32_t zelSetColumnSort(ZelWindow listView, int32_t column, int32_t descending) {
  return guarded([&] { return ListViews::global().setColumnSort(listView, column, descending != 0); });
}

ZEL_API int32_t zelGetIndexOffset(int32_t count) {
  // Asks the painter directly, not ListViews. The result is an offset, so an error gives 0, no
  // shift, where -1 could be taken for a real value.
  return guarded([&] { return zel::ListPainter::global().indexOffset(count); }, 0);
}

// Ignores the window and answers 0, so callers see success although nothing is registered.
ZEL_API int32_t zelRegisterTouchWindow(ZelWindow) { return 0; }

ZEL_API int32_t zelPaintListCells(ZelWindow listView, ZelImage* picture, const ZelListCell* cells,
                                  int32_t count) {
  // The picture is dereferenced to make the call, so null has to be refused first. The cells and
  // their count go on unchecked by this wrapper.
  if (!picture) return -1;
  return guarded([&] { return ListViews::global().paintCells(listView, *picture, cells, count); });
}

ZEL_API int32_t zelPaintListHeader(ZelWindow listView, ZelImage* picture, const ZelFontSpec* font,
                                   const ZelHeaderItem* items, int32_t count) {
  if (!picture) return -1;
  return guarded([&] { return ListViews::global().paintHeader(listView, *picture, font, items, count); });
}

ZEL_API int32_t zelListHeaderRightClick(ZelWindow listView, int32_t column) {
  return guarded([&] { return ListViews::global().headerRightClick(listView, column); });
}

ZEL_API int32_t zelListEmptyClick(ZelWindow listView) {
  return guarded([&] { return ListViews::global().emptyClick(listView); });
}

ZEL_API int32_t zelListLabelEditEnd(ZelWindow listView, const char* text) {
  return guarded([&] { return ListViews::global().labelEditEnd(listView, text); });
}

ZEL_API int32_t zelSetListViewHooks(const ZelListViewHooks* hooks) {
  return ListViews::global().setHooks(hooks);
}

// --- plain-text boxes and the status line ---

ZEL_API int32_t zelSubclassRTF(ZelWindow box) {
  return guarded([&] { return TextBoxes::global().prepare(box, 0); });
}

ZEL_API int32_t zelSubclassTxtBox(ZelWindow box) {
  return guarded([&] { return TextBoxes::global().prepare(box, 1); });
}

ZEL_API int32_t zelGetRTFText(ZelWindow box, char16_t* out, int32_t maxChars) {
  // Here maxChars leaves out the closing NUL, so 0 is allowed and still writes one unit.
  if (!out || maxChars < 0) return -1;
  return guarded([&] {
    // Emptied first, so the caller finds a terminated string even when the box has no text to give
    // or an exception ends the call.
    out[0] = 0;
    const auto t = TextBoxes::global().text(box, static_cast<size_t>(maxChars));
    if (!t) return -1;
    std::copy(t->begin(), t->end(), out);
    // The NUL goes one past the text: a text of maxChars units needs a buffer of maxChars + 1.
    out[t->size()] = 0;
    return 0;
  });
}

ZEL_API int32_t zelGetRTFTextA(ZelWindow box, char* out, int32_t size) {
  // Unlike maxChars in zelGetRTFText, size is the whole buffer in bytes with the NUL, so 0 leaves
  // no room and is refused.
  if (!out || size <= 0) return -1;
  return guarded([&] {
    out[0] = 0;
    auto t = TextBoxes::global().text(box, zel::kShortTextChars);
    if (!t) return -1;
    const std::string u = plat::utf16ToUtf8(*t);
    // Two limits apply in turn: the text is fetched up to kShortTextChars and then, once encoded,
    // cut to the buffer. A size of 10 leaves at most 9 bytes of UTF-8 before the NUL.
    const size_t n = plat::utf8PrefixLength(u, static_cast<size_t>(size) - 1);
    std::memcpy(out, u.data(), n);
    out[n] = 0;
    // Success returns the number of bytes without the NUL, not the plain 0 of zelGetRTFText; an
    // empty box therefore gives 0 and a failure -1.
    return static_cast<int32_t>(n);
  });
}

ZEL_API int32_t zelSetRTFText(ZelWindow box, const char16_t* text) {
  // The text is read for at most 1 << 20 units (1048576), which bounds the scan when its NUL is
  // missing. An exception gives 0 here, not -1.
  return guarded([&] { return TextBoxes::global().setText(box, plat::u16view(text, 1 << 20)); }, 0);
}

ZEL_API int32_t zelSetRTFTextA(ZelWindow box, const char* text) {
  return guarded([&] {
    // UTF-8 needs at most 4 bytes for a character, so this many bytes always cover kShortTextChars
    // units; the exact limit is applied after the conversion. Null text becomes an empty string,
    // which is still passed to setText.
    std::u16string t = text ? plat::utf8ToUtf16(plat::fieldView(text, 4 * zel::kShortTextChars + 4))
                            : std::u16string();
    t.resize(plat::utf16PrefixLength(t, zel::kShortTextChars));
    return TextBoxes::global().setText(box, t);
  }, 0);
}

ZEL_API int32_t zelSetRichText(ZelWindow box, int32_t list, int32_t index, char* uid, char* singer) {
  return guarded([&] { return TextBoxes::global().setRichText(box, list, index, uid, singer); });
}

ZEL_API int32_t vbRTFCopy(ZelWindow source, ZelWindow target) {
  return guarded([&] { return TextBoxes::global().copyQuote(source, target); });
}

ZEL_API int32_t ShowEmojiPicker(void) { return TextBoxes::global().showEmojiPicker(); }

ZEL_API int32_t zelDrawRichText(ZelWindow window, const char16_t* text, int32_t* rect) {
  // The text is read for at most 1 << 16 units (65536); the status line below uses the same bound
  // for both of its texts.
  return guarded([&] { return TextBoxes::global().drawRichText(window, plat::u16view(text, 1 << 16), rect); });
}

ZEL_API int32_t zelDrawStatusText(ZelDC target, const char16_t* status, const char16_t* lead,
                                  int32_t colour, int32_t whole, int32_t type) {
  return guarded([&] {
    return TextBoxes::global().drawStatusText(target, plat::u16view(status, 1 << 16),
                                              plat::u16view(lead, 1 << 16),
                                              static_cast<uint32_t>(colour) & 0xFFFFFFu, whole != 0, type);
  });
}

ZEL_API int32_t zelTextBoxPaste(ZelWindow box) {
  // An exception gives 1 here, unlike the other exports, so a caller must not test for a negative
  // result alone.
  return guarded([&] { return TextBoxes::global().paste(box); }, 1);
}

ZEL_API int32_t zelSetTextBoxHooks(const ZelTextBoxHooks* hooks) { return TextBoxes::global().setHooks(hooks); }

// --- dark controls ---

ZEL_API int32_t zelSetDarkMode(ZelWindow window) {
  return guarded([&] { return DarkControls::global().setDarkMode(window); });
}

ZEL_API int32_t zelSubclassOption(ZelWindow button) {
  return guarded([&] { return DarkControls::global().subclassOption(button); });
}

ZEL_API int32_t zelPaintOptionLabel(ZelWindow button, ZelImage* picture, const ZelOptionLabel* label) {
  // Both are dereferenced below, so either one missing gives -1, the same answer paintLabel has
  // for a null picture.
  if (!picture || !label) return -1;
  return guarded([&] { return DarkControls::global().paintLabel(button, *picture, *label); });
}

ZEL_API int32_t zelSetDarkControlHooks(const ZelDarkControlHooks* hooks) {
  // The hooks are copied, so the caller's struct may go away after the call; null removes them
  // all. Buttons already named are passed to hookOptionButton before this returns.
  return DarkControls::global().setHooks(hooks);
}

// --- drag and drop ---

ZEL_API int32_t zelInitDnD(ZelWindow window, int32_t index, int32_t flag) {
  // A flag of 0 takes the slot and 1 gives it back. Taking a slot in use, releasing a free one or
  // an index outside 0 to 29 changes nothing and still returns 0.
  return guarded([&] { return DragDrop::global().initDnD(window, index, flag); });
}

ZEL_API int32_t zelInitCtrlDnD(ZelWindow control, int32_t index, int32_t flag) {
  return guarded([&] { return DragDrop::global().initTarget(control, index, flag); });
}

ZEL_API int32_t zelInitListDnD(ZelWindow listView, int32_t index, int32_t flag) {
  return guarded([&] {
    // The list view's parent becomes the drop target and receives the id, index + 100, so drag
    // events have to name the parent too. Without a parent nothing is registered and the result is
    // -1.
    const ZelWindow parent = ListViews::global().parentOf(listView);
    if (!parent) return -1;
    return DragDrop::global().initTarget(parent, index, flag);
  });
}

ZEL_API int32_t zelGetDropFile(intptr_t drop, int32_t n, char16_t* name) {
  // An error gives 0, the same answer as for an unknown handle, so a caller looping over the count
  // simply reads no names.
  return guarded([&] { return DragDrop::global().dropFile(drop, n, name); }, 0);
}

ZEL_API int32_t zelFinishDrop(intptr_t drop) { return DragDrop::global().finishDrop(drop); }

ZEL_API int32_t zelStartDrag(const char16_t* paths) {
  // The result is 1 only when the hook reports 1; an empty list, a missing hook, another effect or
  // an exception gives 0.
  return guarded([&] { return DragDrop::global().startDrag(paths); }, 0);
}

ZEL_API int32_t zelDragEvent(ZelWindow target, int32_t kind, int32_t x, int32_t y,
                             const char16_t* paths) {
  // For enter, move and drop the result tells the toolkit whether the files are taken, so an error
  // answers 0 and refuses them.
  return guarded([&] { return DragDrop::global().dragEvent(target, kind, x, y, paths); }, 0);
}

ZEL_API int32_t zelFilesDropped(ZelWindow window, const char16_t* paths) {
  // Returns 0 both when a handle was opened and when the window is no registered line; the program
  // learns of a drop through ZM_FILES_DROPPED alone.
  return guarded([&] { return DragDrop::global().filesDropped(window, paths); });
}

ZEL_API int32_t zelMenuLoop(ZelWindow window, int32_t open) {
  // Only registered file-drop windows report their menu loop; for others the call does nothing.
  return guarded([&] { return DragDrop::global().menuLoop(window, open != 0); });
}

// Slots already taken are announced to the new hooks during this call, so the hooks must be ready
// to run before they are installed.
ZEL_API int32_t zelSetDropHooks(const ZelDropHooks* hooks) { return DragDrop::global().setHooks(hooks); }
