// The displays' exports: thin wrappers that convert arguments and call the classes.
#include <algorithm>
#include <cstring>

#include "engine/displays/deckscroll.h"
#include "engine/displays/displayassets.h"
#include "engine/displays/linedisplay.h"
#include "engine/displays/mastermeter.h"
#include "engine/displays/titlebox.h"
#include "engine/zel_displays.h"
#include "platform/core/text.h"

namespace {

// Handed to each of the two stops in turn, so zelStopDisplays can wait for about a second in all.
constexpr std::chrono::milliseconds kStopBound{500};

// A null row counts as an empty one. The text is copied into a string of its own, with 1,024 units
// as the limit given to the view.
std::u16string row(const char16_t* text) { return text ? std::u16string(plat::u16view(text, 1024)) : std::u16string(); }

}  // namespace

ZEL_API int32_t zelUpdateLineText(ZelDC target, const char16_t* row1, const char16_t* row2,
                                  const char16_t* row3, const char16_t* row4, int32_t loaded,
                                  int32_t singerRow, int32_t greyed, int32_t titleBar) {
  // Here and in the other guarded exports, exceptions end at this boundary and become a return
  // code, so none reaches the caller.
  try {
    zel::TitleBox box;
    box.rows[0] = row(row1);
    box.rows[1] = row(row2);
    box.rows[2] = row(row3);
    box.rows[3] = row(row4);
    box.loaded = loaded != 0;
    box.singerRow = singerRow != 0;
    box.greyed = greyed != 0;
    box.titleBar = titleBar != 0;
    return zel::updateLineText(target, box);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelDrawLCDPreview(ZelDC target, int32_t colour) {
  try {
    return zel::drawLcdPreviewOn(target, static_cast<uint32_t>(colour));
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelFormatColor(int32_t colour, char* out) {
  if (!out) return -1;
  const std::string s = zel::colourText(static_cast<uint32_t>(colour));
  // The extra byte is the closing zero. No size is passed in, so the caller's buffer must hold the
  // whole text and that zero.
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

ZEL_API int32_t zelStopDisplays(void) {
  try {
    // Both results are fetched before they are combined. Calling stopAll inside the && would leave
    // the line displays running whenever the meter failed to stop in time.
    const bool meter = zel::MasterMeter::global().stop(kStopBound);
    const bool lines = zel::LineDisplays::global().stopAll(kStopBound);
    return meter && lines ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelMakeDisplayAssets(const char16_t* folder, char* message, int32_t messageSize) {
  std::string why;
  bool ok = false;
  try {
    // The tests run left to right, so a null or empty folder never reaches the conversion; the
    // next line then gives the reason for it.
    ok = folder && folder[0] && zel::writeDisplayAssets(plat::utf16ToUtf8(plat::u16view(folder, 4096)), &why);
    if (!folder || !folder[0]) why = "no folder";
  } catch (...) {
    why = "cannot make the assets";
  }
  if (message && messageSize > 0) {
    // Cuts the reason to fit and always closes it with a zero: "no folder" with a messageSize of 8
    // gives "no fold". After a success the reason is empty, so the caller's buffer becomes an
    // empty string.
    const size_t n = std::min(why.size(), static_cast<size_t>(messageSize - 1));
    std::memcpy(message, why.data(), n);
    message[n] = 0;
  }
  return ok ? 0 : -1;
}

ZEL_API int32_t zelSetHScrollProc(ZelWindow scrollBar) {
  try {
    return zel::DeckScroll::global().setHScrollProc(scrollBar);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetNumLines(int32_t count0, int32_t count1) {
  try {
    return zel::DeckScroll::global().setNumLines(count0, count1);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetSBProc(ZelWindow box, int32_t index) {
  try {
    return zel::DeckScroll::global().setSBProc(box, index);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetScrollHooks(const ZelScrollHooks* hooks) {
  try {
    // Null is passed on, as it is how the program takes its hooks back.
    return zel::DeckScroll::global().setHooks(hooks);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelScrollWheel(ZelWindow window, int32_t delta) {
  try {
    return zel::DeckScroll::global().wheel(window, delta);
  } catch (...) {
    // The two event exports answer 0 even after an exception, so unlike the setters they never
    // tell the caller that an event was lost.
    return 0;
  }
}

ZEL_API int32_t zelScrollThumbReleased(ZelWindow scrollBar) {
  try {
    return zel::DeckScroll::global().thumbReleased(scrollBar);
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelPaintCaptionBox(ZelWindow box, ZelImage* picture) {
  // Checked here because the picture is dereferenced below. The caller sees -1 alike for a null
  // picture, an unknown box and an exception.
  if (!picture) return -1;
  try {
    return zel::DeckScroll::global().paintCaption(box, *picture);
  } catch (...) {
    return -1;
  }
}
