#pragma once
// What a deck line's display shows: the 161 x 34 panel (remaining time in LED digits, file type,
// audio format, transport state and elapsed time), the 28 x 21 badge with the line number and the
// 25 x 84 level meter. Drawn from one snapshot of the line per frame, so every rule here is a
// plain function of its inputs.
#include <cstdint>
#include <string>

#include "engine/zel_types.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr int kPanelWidth = 161, kPanelHeight = 34;
constexpr int kBadgeWidth = 28, kBadgeHeight = 21;
constexpr int kMeterWidth = 25, kMeterHeight = 84;

// Colours of the panel (COLORREF).
constexpr uint32_t kBlinkDark = 0x1F7F;      // the countdown blink's two colours
constexpr uint32_t kBlinkBright = 0x3FFF;
constexpr uint32_t kPlayingColour = 0x00F000;
constexpr uint32_t kPausedColour = 0x00C8C8;
constexpr uint32_t kNoFileColour = 0x606060;
constexpr uint32_t kUnknownColour = 0x7F7F7F;
constexpr uint32_t kWhite = 0xFFFFFF;

// One frame's view of a line: the record's and the slot's fields the display reads, and the
// options it uses.
struct LineView {
  int32_t state = 0;
  int32_t paused = 0;
  int32_t finished = 0;       // the song played to its end: the display is dimmed
  int32_t fileType = 0;
  int32_t cdgPackets = 0;
  int32_t lineNumber = 0;
  int32_t endTail = 0;        // 1/100 s
  int32_t fadeTail = 0;
  int32_t fadeOutStop = 0;
  int32_t triggerBlocked = 0;
  bool hasPath = false;       // `path` is not empty
  bool opened = false;        // `openedPath` is not empty
  std::u16string extension;   // of `path`: after its last "." (at position 1 or later)
  bool hasExtension = false;
  int32_t totalFrames = 0;
  int32_t played = 0;
  int32_t channels = 0;
  int32_t rate = 0;
  int32_t flush = 0;
  float levelLeft = 0.0f;     // the oldest entries of the level histories: what is heard now
  float levelRight = 0.0f;
  // options
  uint32_t colorLed = 0;
  uint32_t colorNormalItem = 0;
  uint32_t colorKaraokeFile = 0;
  uint32_t colorVideoFile = 0;
  bool countdownReflectsTrigger = false;
  int32_t analyzerStyle = 0;
  bool operator==(const LineView&) const = default;
};

// A snapshot of the line (record fields through atomic loads) with the current options; the slot
// may be null (then its fields read 0).
LineView readLineView(const LineRecord& record, const LineSlot* slot);
// The extension of a path as the label takes it: the text after the last "." found from the end
// at position 1 or later; false without one.
bool pathExtension(std::u16string_view path, std::u16string* extension);

// A dimmed colour: (c >> 1) & 0x7F7F7F.
constexpr uint32_t dimmed(uint32_t c) { return (c >> 1) & 0x7F7F7F; }
// The LED colour of the frame, dimmed for a finished line.
uint32_t ledColour(const LineView& v);

// --- remaining time ---

struct TimeDigits {
  int32_t countdown = 0;   // c: the remaining time the trigger counts down (1/100 s)
  int32_t shown = 0;       // D: the time shown (1/100 s)
  int glyphs[5] = {};      // A tens, A units, colon, B tens, B units
  int separator = 0;       // glyph 31 (point) below an hour, 30 (colon) from one
  int small[2] = {};       // the two small digits
  uint32_t colour = 0;     // COLORREF
};
TimeDigits timeDigits(const LineView& v);

// --- file type label and format line ---

struct FileLabel {
  std::string text;        // cut at 11 characters
  uint32_t colour = 0;     // COLORREF
};
FileLabel fileLabel(const LineView& v);
// "  2CH 44KHZ", " 2CH 176KHZ" or "  NO  AUDIO", cut at 13 characters.
std::string formatLine(const LineView& v);

// --- state line and elapsed time ---

struct StateLine {
  std::string state;    // 9 characters
  std::string elapsed;
  uint32_t colour = 0;
};
StateLine stateLine(const LineView& v, uint32_t labelColour);

// --- drawing ---

void drawPanel(plat::Surface& panel, const LineView& v);
void drawBadge(plat::Surface& badge, const LineView& v);

// Draws the panel as drawPanel does, frame after frame into the same surface, redrawing only the
// pieces (a digit, the label and format lines, the state line) whose text or colour changed since
// its last call; returns the area it drew, empty when nothing changed. Nothing else may draw into
// the surface between calls.
class PanelDrawer {
 public:
  QRect draw(plat::Surface& panel, const LineView& v);

 private:
  struct Digit {
    int glyph = -1;
    uint32_t colour = 0;
    bool operator==(const Digit&) const = default;
  };
  struct Lines {
    std::string text;
    std::string second;
    uint32_t colour = 0, secondColour = 0;
    bool operator==(const Lines&) const = default;
  };
  bool drawn_ = false;
  bool opened_ = false;
  uint32_t blankColour_ = 0;  // the unlit digits' colour without a file
  Digit digits_[8];           // five large, the separator and the two small
  Lines label_, state_;
};

// The badge, redrawn only when its number or colour changed; returns the area drawn.
class BadgeDrawer {
 public:
  QRect draw(plat::Surface& badge, const LineView& v);

 private:
  bool drawn_ = false;
  int32_t number_ = 0;
  uint32_t colour_ = 0;
  bool hasPath_ = false;
};

// The meter's attenuation of a level in quarter decibels: (int)(-80 log10(level)), 384 for a level
// of 0 or below (or one that is not a number).
int32_t attenuation(float level);

// The line meter: remembers the last analyser style it drew, so a change clears it first, and the
// levels, so only the rows whose light changed are drawn again.
class LineMeter {
 public:
  // Returns the area drawn, empty when nothing changed.
  QRect draw(plat::Surface& meter, const LineView& v);

 private:
  int32_t lastStyle_ = -1;
  int32_t lastLevel_[2] = {};
};

// Meter pixel colours for a row threshold t (0x00RRGGBB): lit and unlit for the level meters
// (line and master), lit and unlit for the master's spectrum.
uint32_t meterLit(int t);
uint32_t meterUnlit(int t);
uint32_t spectrumLit(int t);
uint32_t spectrumUnlit(int t);

}  // namespace zel
