/*
 * Turns one snapshot of a deck line into the pixels of its panel, badge and level meter. Record,
 * slot and option values are first copied into a LineView; plain functions then derive digits,
 * texts and colours from that copy alone, so one frame's pieces agree with each other. The drawers
 * keep what they last put on a surface, compare it with the new result and return the rectangle
 * they touched, empty when nothing differs. That memory only holds if a drawer stays with one
 * surface. The row colour tables are the only state shared between lines.
 */
#include "engine/displays/linepanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/core/options.h"
#include "engine/displays/ledglyphs.h"

namespace zel {

namespace {

// 44,100 / 100. Remaining time is worked out at this fixed rate; LineView::rate is used only for
// the format text.
constexpr int32_t kFramesPer100th = 441;
constexpr int32_t kOneHour100ths = 360'000;
constexpr int32_t kOneHourFrames = 158'760'000;  // at 44,100 frames a second
constexpr int32_t kTriggerWindow100ths = 1000;   // the trigger countdown shows in the last 10 s
constexpr size_t kLabelChars = 11;
constexpr size_t kFormatChars = 13;

// The options hold colours as signed 32-bit values; the cast keeps their bits, so that shifts and
// masks work on unsigned numbers.
uint32_t opt(int32_t EngineOptions::*field) { return static_cast<uint32_t>(option(field)); }

// Only `s` is raised to capitals, and only a to z, so `prefix` has to be given in capitals or it
// never matches.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Colours by row threshold, made once: a pow() per pixel would cost more than the whole frame.
struct RowColours {
  // Indexed by threshold t, where a small t is a row near the top. Unlit rows go from dark red to
  // dark green: t = 1 gives (32, 0, 0) and t = 65 gives (0, 32, 0).
  std::array<uint32_t, 256> lit{}, unlit{}, spectrumLit{}, spectrumUnlit{};
  RowColours() {
    for (int t = 0; t < 256; ++t) {
      // The bottom row of the finest style has t = 65: the base is kept at 0 there, where
      // (64 - t)^1.34 has no value.
      const double base = std::max(0, 64 - t);
      const uint32_t red = static_cast<uint32_t>(static_cast<int64_t>(std::pow(base, 1.34))) & 0xFF;
      auto rgb = [](int r, int g, int b) {
        return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
               static_cast<uint32_t>(b & 0xFF);
      };
      lit[t] = (red << 16) | rgb(0, 4 * t - 1, t);
      unlit[t] = rgb(32 - t / 2, t / 2, 0);
      spectrumLit[t] = (red << 16) | rgb(0, 2 * t, 4 * t - 1);
      spectrumUnlit[t] = rgb(32 - t / 2, t / 4, t / 2);
    }
  }
};

const RowColours& rowColours() {
  // Built by the first caller. Initialisation of a local static is thread-safe, and the table is
  // const afterwards, so several display threads can read it without a lock.
  static const RowColours c;
  return c;
}

size_t rowIndex(int t) { return static_cast<size_t>(std::clamp(t, 0, 255)); }

}  // namespace

bool pathExtension(std::u16string_view path, std::u16string* extension) {
  const size_t dot = path.rfind(u'.');
  // A dot at position 0 does not count: ".mp3" has no extension, "a.mp3" gives "mp3", and "song."
  // returns true with an empty one. `extension` is left untouched on false.
  if (dot == std::u16string_view::npos || dot < 1) return false;
  if (extension) *extension = std::u16string(path.substr(dot + 1));
  return true;
}

// Each field is loaded atomically, but not the set as a whole, so two fields may come from
// slightly different moments. A mismatch lasts until the next frame's snapshot.
LineView readLineView(const LineRecord& r, const LineSlot* s) {
  LineView v;
  v.state = ald(r.state);
  v.paused = ald(r.paused);
  v.finished = ald(r.finished);
  v.fileType = ald(r.fileType);
  v.cdgPackets = ald(r.cdgPackets);
  v.lineNumber = ald(r.lineNumber);
  v.endTail = ald(r.endTail);
  v.fadeTail = ald(r.fadeTail);
  v.fadeOutStop = ald(r.fadeOutStop);
  v.triggerBlocked = ald(r.triggerBlocked);
  // The texts change only when a song is opened; a frame that reads one half-written is drawn
  // again 33 ms later.
  char16_t path[260];
  size_t n = 0;
  for (; n < 260; ++n) {
    // atomic_ref needs a non-const object, hence the const_cast; nothing is written through it.
    path[n] = std::atomic_ref<char16_t>(const_cast<char16_t&>(r.path[n])).load(std::memory_order_relaxed);
    if (path[n] == 0) break;
  }
  v.hasPath = n > 0;
  // The copy has no terminator when all 260 units are filled, so the view is built from the length
  // n.
  v.hasExtension = pathExtension(std::u16string_view(path, n), &v.extension);
  v.opened = std::atomic_ref<char16_t>(const_cast<char16_t&>(r.openedPath[0])).load(std::memory_order_relaxed) != 0;
  if (s) {
    v.totalFrames = s->totalFrames.load(std::memory_order_relaxed);
    v.played = s->played.load(std::memory_order_relaxed);
    v.channels = s->channels.load(std::memory_order_relaxed);
    v.rate = s->rate.load(std::memory_order_relaxed);
    v.flush = s->flush.load(std::memory_order_relaxed);
    v.levelLeft = s->levelLeft[0].load(std::memory_order_relaxed);
    v.levelRight = s->levelRight[0].load(std::memory_order_relaxed);
  }
  v.colorLed = opt(&EngineOptions::ColorLed);
  v.colorNormalItem = opt(&EngineOptions::ColorNormalItem);
  v.colorKaraokeFile = opt(&EngineOptions::ColorKaraokeFile);
  v.colorVideoFile = opt(&EngineOptions::ColorVideoFile);
  v.countdownReflectsTrigger = option(&EngineOptions::CountdownReflectsTrigger) != 0;
  v.analyzerStyle = option(&EngineOptions::AnalyzerStyle);
  return v;
}

uint32_t ledColour(const LineView& v) { return v.finished ? dimmed(v.colorLed) : v.colorLed; }

TimeDigits timeDigits(const LineView& v) {
  TimeDigits d;
  // Subtracted in 64 bits so that extreme counts cannot overflow. The result is negative when the
  // position lies past the known length, which the max() calls below turn into 0.
  const int32_t left = static_cast<int32_t>((int64_t{v.totalFrames} - v.played) / kFramesPer100th);
  const bool reflect = v.countdownReflectsTrigger;
  // Within 10 s of the trigger the countdown runs to the trigger instead of the end of the song.
  // With left = 3000 and endTail = 2200 the difference is 800, so countdown is 800; with left =
  // 5000 it is 2800, outside the window, and countdown stays 5000.
  const bool counting = reflect && v.fadeTail != 0 && v.fadeOutStop != 1 && v.endTail > 0 &&
                        v.triggerBlocked == 0 && left - v.endTail < kTriggerWindow100ths;
  d.countdown = std::max(counting ? left - v.endTail : left, 0);
  // In these cases the digits show the time to the end of the song, while the blink below still
  // follows d.countdown.
  const bool whole = v.fadeTail == 5 || (reflect && v.fadeTail < 0 && v.endTail > 0);
  // A position past the end (no length known) shows 0:00 rather than negative digits.
  d.shown = std::max(whole ? left : d.countdown, 0);

  int32_t a, b, c;
  // Below an hour the fields are minutes, seconds and small hundredths: 75432 gives 12:34 and 32.
  // From an hour on they are hours, minutes and small seconds: 372300 gives 1:02 and 03.
  if (d.shown < kOneHour100ths) {
    a = (d.shown / 6000) % 60;
    b = (d.shown / 100) % 60;
    c = d.shown % 100;
    d.separator = kLedSmallPoint;
  } else {
    a = (d.shown / kOneHour100ths) % 60;
    b = (d.shown / 6000) % 60;
    c = (d.shown / 100) % 60;
    d.separator = kLedSmallColon;
  }
  // A leading zero is left unlit. Glyphs 0 to 9 are the digits themselves, so the other values can
  // go in without a lookup.
  d.glyphs[0] = a >= 10 ? a / 10 : kLedBlankDigit;
  d.glyphs[1] = a % 10;
  d.glyphs[2] = kLedColon;
  d.glyphs[3] = b / 10;
  d.glyphs[4] = b % 10;
  d.small[0] = kLedSmallDigit0 + c / 10;
  d.small[1] = kLedSmallDigit0 + c % 10;

  d.colour = ledColour(v);
  // Tests d.countdown, not the distance to the trigger: when fadeOutStop is 1 the countdown is the
  // time left in the song, and the blink then runs towards the song's end.
  const bool nearTrigger = v.state == 2 && v.paused == 0 && v.endTail > 0 && v.triggerBlocked == 0 &&
                           v.fadeTail != 0 && d.countdown < kTriggerWindow100ths;
  if (reflect && (nearTrigger || v.flush != 0)) {
    // A blink of 0.4 s through the last 4 s before the trigger.
    if (d.countdown == 0) d.colour = kBlinkDark;
    else if (d.countdown > 400) d.colour = kBlinkBright;
    else d.colour = d.countdown % 40 <= 20 ? kBlinkDark : kBlinkBright;
  }
  return d;
}

// The order of the tests decides the label: an archive extension wins over fileType, and video
// wins over cdgPackets.
FileLabel fileLabel(const LineView& v) {
  std::string label;
  if (!v.hasExtension) {
    label = "   ";
  } else if (v.extension.size() > 4) {
    label = "UNKOWN FILE";
  } else {
    for (char16_t ch : v.extension) {
      // One character per UTF-16 unit, with '?' for non-ASCII, keeps the label at 4 characters or
      // fewer.
      char c = ch < 0x80 ? static_cast<char>(ch) : '?';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      label += c;
    }
  }
  FileLabel out;
  const bool dim = v.finished != 0;
  auto maybeDim = [&](uint32_t c) { return dim ? dimmed(c) : c; };
  // Only the text for an overlong extension exceeds 5 characters here, so the length alone
  // identifies it.
  if (label.size() > 5) {
    out.text = label;
    out.colour = kUnknownColour;
  } else if (startsWithNoCase(label, "ZIP") || startsWithNoCase(label, "KZ") ||
             startsWithNoCase(label, "7Z")) {
    out.text = "ZIP MP3+G";
    out.colour = maybeDim(v.colorKaraokeFile);
  } else if (v.fileType == 5) {
    out.text = label + " VIDEO";
    out.colour = maybeDim(v.colorVideoFile);
  } else if (v.cdgPackets != 0) {
    out.text = label + " + CDG";
    out.colour = maybeDim(v.colorKaraokeFile);
  } else if (v.fileType == 1) {
    out.text = label + " AUDIO";
    out.colour = dim ? dimmed(v.colorNormalItem) : v.colorLed;
  } else {
    out.text = label + " FILE";
    out.colour = dim ? 0x808080 : kWhite;
  }
  if (out.text.size() > kLabelChars) out.text.resize(kLabelChars);
  return out;
}

// Both layouts are 11 characters wide for a one-digit channel count: a three-digit kHz value takes
// the place of one leading space. The division drops the fraction, so 44100 shows as 44.
std::string formatLine(const LineView& v) {
  char buf[64];
  if (v.channels != 0 && v.rate != 0)
    std::snprintf(buf, sizeof buf, v.rate < 100000 ? "  %dCH %2dKHZ" : " %dCH %2dKHZ", v.channels,
                  v.rate / 1000);
  else
    std::snprintf(buf, sizeof buf, "  NO  AUDIO");
  std::string s = buf;
  if (s.size() > kFormatChars) s.resize(kFormatChars);
  return s;
}

// The state texts are padded to 9 characters and both time layouts to 8: 2,866,500 frames are 65 s
// and give "    1:05", while 158,760,000 give " 1:00:00".
StateLine stateLine(const LineView& v, uint32_t labelColour) {
  StateLine s;
  if (v.state == 2 && v.paused == 0) {
    s.state = "| PLAYING";
    s.colour = kPlayingColour;
  } else if (v.state == 2) {
    s.state = "} PAUSED ";
    s.colour = kPausedColour;
  } else if (v.state == 1) {
    s.state = "{ STOPPED";
    s.colour = ledColour(v);
  } else {
    s.state = "         ";
    // The state text is blank here, so this colour shows only in the elapsed time.
    s.colour = labelColour;
  }
  const int32_t played = std::max(v.played, 0);
  const int32_t seconds = played / 44100;
  char buf[32];
  if (played < kOneHourFrames)
    std::snprintf(buf, sizeof buf, "   %2d:%02d", (seconds / 60) % 60, seconds % 60);
  else
    std::snprintf(buf, sizeof buf, "%2d:%02d:%02d", (seconds / 3600) % 99, (seconds / 60) % 60,
                  seconds % 60);
  s.elapsed = buf;
  return s;
}

// A new drawer remembers nothing, so the whole picture is drawn.
void drawPanel(plat::Surface& panel, const LineView& v) { PanelDrawer().draw(panel, v); }

QRect PanelDrawer::draw(plat::Surface& panel, const LineView& v) {
  const TimeDigits t = timeDigits(v);
  if (!v.opened) {
    // Without a file only the colour of the unlit digits can vary, so it is the one value to
    // compare.
    if (drawn_ && !opened_ && blankColour_ == t.colour) return {};
    panel.fill(0);
    DrawFontText(panel, kNoFileColour, 22, 24, "- NO FILE LOADED -");
    for (int x : {0, 14, 35, 49}) DrawLedDigits(panel, t.colour, x, 0, kLedBlankDigit);
    drawn_ = true;
    opened_ = false;
    blankColour_ = t.colour;
    return panel.image().rect();
  }
  // After the picture without a file every piece is drawn again.
  const bool all = !drawn_ || !opened_;
  drawn_ = opened_ = true;
  QRect area;
  struct Place {
    int x, y;
  };
  // In the order of `glyphs` below and of digits_; the three have to be changed together.
  static constexpr Place kPlaces[8] = {{0, 0}, {14, 0}, {28, 0}, {35, 0}, {49, 0}, {62, 10}, {69, 9}, {76, 9}};
  const int glyphs[8] = {t.glyphs[0], t.glyphs[1], t.glyphs[2], t.glyphs[3], t.glyphs[4], t.separator, t.small[0], t.small[1]};
  bool lastLargeDrawn = false;  // the separator overlaps its right column: drawn again after it
  for (int i = 0; i < 8; ++i) {
    const Digit d{glyphs[i], t.colour};
    if (!all && d == digits_[i] && !(i == 5 && lastLargeDrawn)) continue;
    if (i == 4) lastLargeDrawn = true;
    digits_[i] = d;
    DrawLedDigits(panel, d.colour, kPlaces[i].x, kPlaces[i].y, d.glyph);
    const LedCell cell = ledCell(d.glyph);
    area |= QRect(kPlaces[i].x, kPlaces[i].y, cell.width, cell.height);
  }

  const FileLabel label = fileLabel(v);
  Lines labelLines{label.text, {}, label.colour, 0};
  // A white label goes without a format line. `second` then stays empty, so a change to or from
  // white shows up in the comparison below.
  if (label.colour != kWhite) {
    labelLines.second = formatLine(v);
    labelLines.secondColour = ledColour(v);
  }
  if (all || labelLines != label_) {
    label_ = labelLines;
    const QRect box(84, 0, 161 - 84, 24);
    // Cleared first, since a shorter text would leave characters of the longer one standing.
    panel.fillRect(box, 0);
    const int len = static_cast<int>(label.text.size());
    // Right-aligns the label in an 11-character field, counting 6 pixels a character: "MP3 AUDIO"
    // has 9 and starts at 92 + 12 = 104.
    const int x = len < 11 ? 92 + 6 * (11 - len) : 92;
    DrawFontText(panel, label.colour, x, 2, label.text);
    if (label.colour != kWhite) DrawFontText(panel, labelLines.secondColour, 92, 13, labelLines.second);
    area |= box;
  }

  const StateLine s = stateLine(v, label.colour);
  const Lines stateLines{s.state, s.elapsed, s.colour, s.colour};
  // The elapsed text is part of the comparison, so a playing line redraws this strip about once a
  // second.
  if (all || stateLines != state_) {
    state_ = stateLines;
    const QRect box(0, 24, 161, 31 - 24);
    panel.fillRect(box, 0);
    DrawFontText(panel, s.colour, 4, 24, s.state);
    DrawFontText(panel, s.colour, 110, 24, s.elapsed);
    area |= box;
  }
  return area & panel.image().rect();
}

void drawBadge(plat::Surface& badge, const LineView& v) { BadgeDrawer().draw(badge, v); }

QRect BadgeDrawer::draw(plat::Surface& badge, const LineView& v) {
  const uint32_t c0 = ledColour(v);
  // colour_ holds the LED colour before the no-file grey is chosen, so hasPath has to be compared
  // as well.
  if (drawn_ && number_ == v.lineNumber && colour_ == c0 && hasPath_ == v.hasPath) return {};
  drawn_ = true;
  number_ = v.lineNumber;
  colour_ = c0;
  hasPath_ = v.hasPath;
  // These two line numbers show a fixed pair of glyphs instead of digits, in the LED colour even
  // without a path.
  if (v.lineNumber == 21 || v.lineNumber == 22) {
    DrawLedDigits(badge, c0, 0, 0, kLedBadgeLeft);
    DrawLedDigits(badge, c0, 14, 0, kLedBadgeRight);
    return badge.image().rect();
  }
  const int32_t n = v.lineNumber;
  const uint32_t colour = v.hasPath ? c0 : kNoFileColour;
  // lineNumber counts from 0 and the badge from 1: 8 shows a blank and 9, 9 shows 10.
  DrawLedDigits(badge, colour, 0, 0, n >= 9 ? (n + 1) / 10 : kLedBlankBadge);
  DrawLedDigits(badge, colour, 14, 0, (n + 1) % 10);
  return badge.image().rect();
}

int32_t attenuation(float level) {
  // Written as a negated test so that NaN takes this path too. 384 lies above every row threshold
  // of the meters, so no row lights.
  if (!(level > 0.0f)) return 384;
  // 1.0 gives 0, 0.5 gives 24 and 0.1 gives 80; levels above 1.0 come out negative. The clamp
  // keeps an infinite level from reaching the integer cast, which would be undefined.
  const double v = -80.0 * std::log10(static_cast<double>(level));
  return static_cast<int32_t>(std::clamp(v, -1.0e6, 1.0e6));
}

uint32_t meterLit(int t) { return rowColours().lit[rowIndex(t)]; }
uint32_t meterUnlit(int t) { return rowColours().unlit[rowIndex(t)]; }
uint32_t spectrumLit(int t) { return rowColours().spectrumLit[rowIndex(t)]; }
uint32_t spectrumUnlit(int t) { return rowColours().spectrumUnlit[rowIndex(t)]; }

QRect LineMeter::draw(plat::Surface& meter, const LineView& v) {
  const int32_t style = v.analyzerStyle;
  // True on a change of style, when the surface has just been cleared and lastLevel_ no longer
  // describes it, so every row has to be painted.
  const bool all = style != lastStyle_;
  QRect area;
  if (all) {
    meter.fill(0);
    lastStyle_ = style;
    area = meter.image().rect();
  }
  // Other styles leave the meter blank after the clearing above.
  if (style < 1 || style > 3 || meter.isNull()) return area;
  const int32_t level[2] = {attenuation(v.levelLeft), attenuation(v.levelRight)};
  const int rowStep = style == 1 ? 1 : 2;
  const int columnStep = style == 3 ? 2 : 1;
  const int rows = std::min(kMeterHeight, meter.height());
  const RowColours& colours = rowColours();
  for (int i = 0, k = 0; i < rows; i += rowStep, ++k) {
    // Both forms spread the thresholds over the same scale: style 1 runs from 1 in row 0 to 65 in
    // row 83, the others draw even rows only and reach 64 in row 82.
    const int t = style == 1 ? 65 * i / 84 + 1 : 130 * k / 84 + 1;
    uint32_t* out = meter.row(i);
    for (int ch = 0; ch < 2; ++ch) {
      // Less attenuation lights more rows, from the bottom up. A level of 0.5 (24) in style 1
      // lights rows 30 to 83.
      const bool lit = level[ch] <= t;
      // Only rows between the old and the new level change: from 24 to 30, those with t from 24 to
      // 29.
      if (!all && lit == (lastLevel_[ch] <= t)) continue;
      // The tables hold 0x00RRGGBB; the top byte makes the pixel opaque.
      const uint32_t p = 0xFF000000u | (lit ? colours.lit[rowIndex(t)] : colours.unlit[rowIndex(t)]);
      const int x0 = ch == 0 ? 0 : 13;
      for (int x = x0; x < x0 + 10 && x < meter.width(); x += columnStep) out[x] = p;
      area |= QRect(x0, i, 10, 1);
    }
  }
  // Stored only after the loop, because each row is compared with the previous frame's levels.
  lastLevel_[0] = level[0];
  lastLevel_[1] = level[1];
  return area & meter.image().rect();
}

}  // namespace zel
