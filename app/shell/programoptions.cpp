/*
 * Keeps the program's option record usable: it fills in defaults, mends stored values that lie
 * outside what the controls offer, and exchanges the record's leading part with the engine. Two
 * tables of member pointers drive the work, one giving a field's default and one its allowed
 * range, so a reset and a repair draw on the same default values. A load replaces only the
 * engine's share; the repair and the start fixes are separate calls that change the record in
 * memory, and nothing is stored until the save is called. The text templates are fixed-width and
 * blank-padded, and are written through one helper.
 */
#include "app/shell/programoptions.h"

#include <cstring>
#include <string>
#include <vector>

namespace zel::app {

namespace {

// Pairs a field with its default through a pointer to member, so one loop can reset any record and
// a lookup can find the default by field.
struct Default {
  int32_t ProgramOptions::*field;
  int32_t value;
};

// The defaults of every integer field that has one. Fields missing here ("not set") keep their
// value on a reset; VisibleLines is computed.
constexpr Default kDefaults[] = {
    {&ProgramOptions::Reserved0, 0},
    {&ProgramOptions::Reserved4, 0},
    {&ProgramOptions::AutoFadeSpeed, 1},
    {&ProgramOptions::ExtAppAutoPause, 1},
    {&ProgramOptions::PreviewDeviceEnabled, 0},
    {&ProgramOptions::SkipLeadingSilence, 1},
    {&ProgramOptions::SilenceThreshold, 20},
    {&ProgramOptions::ReopenMode, 1},
    {&ProgramOptions::AutoPlayDropped, 0},
    {&ProgramOptions::RefuseDropWhilePlaying, 1},
    {&ProgramOptions::Reserved40, 1},
    {&ProgramOptions::TriggerSkipsEmpty, 0},
    {&ProgramOptions::SearchPanelShown, 1},
    {&ProgramOptions::CueMode, 0},
    {&ProgramOptions::AutoClearLine, 0},
    {&ProgramOptions::PreviewMaximize, 1},
    {&ProgramOptions::PreviewDeviceAutoOff, 0},
    {&ProgramOptions::AgcMode, 1},
    {&ProgramOptions::EqDbRange, 1},
    {&ProgramOptions::ColorNormalItem, 0xFFB980},
    {&ProgramOptions::ColorLed, 0xFFA804},
    {&ProgramOptions::ColorSelectedItem, 0xFFFFFF},
    {&ProgramOptions::ColorSelectionBack, 0x800000},
    {&ProgramOptions::ColorByFileType, 1},
    {&ProgramOptions::ColorKaraokeFile, 0x60EEEE},
    {&ProgramOptions::ColorVideoFile, 0x6090FF},
    {&ProgramOptions::PreviewMono, 1},
    {&ProgramOptions::PitchMode, 1},
    {&ProgramOptions::PitchRange, 1},
    {&ProgramOptions::FftOverlap, 2},
    {&ProgramOptions::ConfirmExit, 1},
    {&ProgramOptions::TriggerLevelDb, -18},
    {&ProgramOptions::TriggerSeconds, 3},
    {&ProgramOptions::TriggerMethod, 1},
    {&ProgramOptions::DefaultTriggerMode, 1},
    {&ProgramOptions::TriggerEnsureAudible, 1},
    {&ProgramOptions::TriggerFadeOut, 1},
    {&ProgramOptions::Reserved152, 0},
    {&ProgramOptions::NoGapKillerKaraoke, 1},
    {&ProgramOptions::Reserved160, 0},
    {&ProgramOptions::Reserved168, 0xCCCCCC},
    {&ProgramOptions::Reserved172, 1},
    {&ProgramOptions::PlaylistPlayerShown, 1},
    {&ProgramOptions::Reserved184, -1},
    {&ProgramOptions::ExtAppShowStatus, 1},
    {&ProgramOptions::NewRequestsOnTop, 0},
    {&ProgramOptions::ColorFocus, 0xFFC0C0},
    {&ProgramOptions::IndexZipId3, 0},
    {&ProgramOptions::HideSingerNumbers, 0},
    {&ProgramOptions::ExtraLines, 2},
    {&ProgramOptions::HideHScroll, 0},
    {&ProgramOptions::SmallerPreview, 0},
    {&ProgramOptions::Reserved220, 0x95EFFF},
    {&ProgramOptions::ShowCrossfader, 1},
    {&ProgramOptions::Reserved228, 0},
    {&ProgramOptions::EqBandMeters, 1},
    {&ProgramOptions::CountdownReflectsTrigger, 1},
    {&ProgramOptions::AnalyzerStyle, 1},
    {&ProgramOptions::ShowLockButton, 0},
    {&ProgramOptions::NoDoubleClickWhilePlaying, 1},
    {&ProgramOptions::Reserved252, 0},
    {&ProgramOptions::PreviewMutesMain, 2},
    {&ProgramOptions::ExtAppBackupTrigger, 1},
    {&ProgramOptions::Reserved264, 0},
    {&ProgramOptions::Reserved268, 1},
    {&ProgramOptions::Reserved272, 13},
    {&ProgramOptions::RemoveOnUseQueue, 1},
    {&ProgramOptions::RemoveOnUseOther, 1},
    {&ProgramOptions::ExtAppMediaKey, 0},
    {&ProgramOptions::Reserved292, 0},
    {&ProgramOptions::Reserved296, 0},
    {&ProgramOptions::Reserved300, 0},
    {&ProgramOptions::Reserved304, 1},
    {&ProgramOptions::Reserved308, 0},
    {&ProgramOptions::Reserved312, 0},
    {&ProgramOptions::Reserved320, 1},
    {&ProgramOptions::AnalyzerPeakHold, 1},
    {&ProgramOptions::SuggestionsOnQueueAdd, 1},
    {&ProgramOptions::SuggestionThumbnails, 1},
    {&ProgramOptions::AutoSaveSingers, 1},
    {&ProgramOptions::MidiLights, 1},
    {&ProgramOptions::MidiInput, 1},
    {&ProgramOptions::MidiInputDevice, 0},
    {&ProgramOptions::Reserved356, 1},
    {&ProgramOptions::RequestAppKaraokeScreen, 1},
    {&ProgramOptions::RequestAppNoVerify, 0},
    {&ProgramOptions::RequestAppUpcoming, 1},
    {&ProgramOptions::IndexId3, 1},
    {&ProgramOptions::Upscale48k, 1},
};

// The row index here is the row index in the record's template arrays; the reset and the repair
// both rely on that.
constexpr const char* kTagLines[4] = {"Line %X", "%G", "%A", "%T"};
constexpr const char* kNoTagLines[4] = {"Line %X", "%D2", "%D1", "%F"};

// Both bounds are inclusive. A field listed here needs an entry in kDefaults whose value lies
// within these bounds, or the repair would write another value out of range. ExtraLines ends at
// kMostLines - 3, which is 17, because the start fixes leave at least 3 visible lines.
struct Range {
  int32_t ProgramOptions::*field;
  const char* name;
  int32_t least, most;
};

// The largest 24-bit value. A negative number or one with a bit set in the top byte, such as
// 0x1000000, falls outside the range.
constexpr int32_t kColour = 0xFFFFFF;
// The name is also turned into a string, so that the repair can report the field it changed.
#define ZEL_FLAG(name) {&ProgramOptions::name, #name, 0, 1}
#define ZEL_RANGE(name, least, most) {&ProgramOptions::name, #name, least, most}

// What the options' own controls offer. Left out: the reserved fields (nobody reads them),
// MasterMono and MidiInputDevice (every value has a meaning: stereo, no such device), and the
// fields the fixes of every start bring into range themselves (VisibleLines,
// DefaultTriggerMode, SmallerPreview, EqBandMeters).
constexpr Range kRanges[] = {
    ZEL_RANGE(AutoFadeSpeed, 0, 4),        ZEL_FLAG(ExtAppAutoPause),
    ZEL_FLAG(PreviewDeviceEnabled),        ZEL_FLAG(SkipLeadingSilence),
    ZEL_RANGE(SilenceThreshold, 10, 90),   ZEL_RANGE(ReopenMode, 0, 2),
    ZEL_FLAG(AutoPlayDropped),             ZEL_FLAG(RefuseDropWhilePlaying),
    ZEL_FLAG(TriggerSkipsEmpty),           ZEL_FLAG(SearchPanelShown),
    ZEL_RANGE(CueMode, 0, 2),              ZEL_FLAG(AutoClearLine),
    ZEL_FLAG(PreviewMaximize),             ZEL_FLAG(PreviewDeviceAutoOff),
    ZEL_RANGE(AgcMode, 0, 2),              ZEL_FLAG(EqDbRange),
    ZEL_RANGE(ColorNormalItem, 0, kColour), ZEL_RANGE(ColorLed, 0, kColour),
    ZEL_RANGE(ColorSelectedItem, 0, kColour), ZEL_RANGE(ColorSelectionBack, 0, kColour),
    ZEL_FLAG(ColorByFileType),             ZEL_RANGE(ColorKaraokeFile, 0, kColour),
    ZEL_RANGE(ColorVideoFile, 0, kColour), ZEL_FLAG(PreviewMono),
    ZEL_FLAG(PitchMode),                   ZEL_RANGE(PitchRange, 0, 3),
    ZEL_RANGE(FftOverlap, 0, 4),           ZEL_RANGE(ConfirmExit, 0, 2),
    ZEL_RANGE(TriggerLevelDb, -24, -3),    ZEL_RANGE(TriggerSeconds, 1, 10),
    ZEL_FLAG(TriggerMethod),               ZEL_FLAG(TriggerEnsureAudible),
    ZEL_FLAG(TriggerFadeOut),              ZEL_FLAG(NoGapKillerKaraoke),
    ZEL_FLAG(PlaylistPlayerShown),         ZEL_FLAG(ExtAppShowStatus),
    ZEL_FLAG(NewRequestsOnTop),            ZEL_RANGE(ColorFocus, 0, kColour),
    ZEL_FLAG(IndexZipId3),                 ZEL_FLAG(HideSingerNumbers),
    ZEL_RANGE(ExtraLines, 0, kMostLines - 3), ZEL_FLAG(HideHScroll),
    ZEL_FLAG(ShowCrossfader),              ZEL_FLAG(CountdownReflectsTrigger),
    ZEL_RANGE(AnalyzerStyle, 0, 5),        ZEL_FLAG(ShowLockButton),
    ZEL_FLAG(NoDoubleClickWhilePlaying),   ZEL_RANGE(PreviewMutesMain, 0, 2),
    ZEL_RANGE(ExtAppBackupTrigger, 0, 2),  ZEL_FLAG(RemoveOnUseQueue),
    ZEL_FLAG(RemoveOnUseOther),            ZEL_FLAG(ExtAppMediaKey),
    ZEL_FLAG(AnalyzerPeakHold),            ZEL_FLAG(SuggestionsOnQueueAdd),
    ZEL_FLAG(SuggestionThumbnails),        ZEL_FLAG(AutoSaveSingers),
    ZEL_FLAG(MidiLights),                  ZEL_FLAG(MidiInput),
    ZEL_FLAG(RequestAppKaraokeScreen),     ZEL_FLAG(RequestAppNoVerify),
    ZEL_FLAG(RequestAppUpcoming),          ZEL_FLAG(IndexId3),
    ZEL_FLAG(Upscale48k),
};
#undef ZEL_FLAG
#undef ZEL_RANGE

// Member pointers can be compared for equality but not ordered, hence the plain search through the
// table.
int32_t defaultOf(int32_t ProgramOptions::*field) {
  for (const Default& d : kDefaults)
    if (d.field == field) return d.value;
  // A field without an entry yields 0, which need not lie in its range: SilenceThreshold, for one,
  // starts at 10.
  return 0;
}

// A template holds text: a control character is damage.
bool damagedText(const char* field, size_t width) {
  // The whole width is examined, even beyond a NUL. The NUL itself passes, since it may end a
  // text, and so do bytes from 0x80 up, which occur in non-ASCII text.
  for (size_t i = 0; i < width; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if ((c > 0 && c < 0x20) || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Copies raw bytes, so it relies on EngineOptions having the same layout as the start of
// ProgramOptions. A new field must not shift the offsets there.
EngineOptions engineShare(const ProgramOptions& o) {
  EngineOptions e;
  std::memcpy(&e, &o, sizeof e);
  return e;
}

// Overwrites only the leading bytes; whatever the record holds after the engine's share stays as
// it was.
void setEngineShare(ProgramOptions& o, const EngineOptions& e) { std::memcpy(&o, &e, sizeof e); }

int maxVisibleLinesForWidth(int monitorWidth, bool playlistPlayerShown) {
  // Takes the fixed widths off first, then divides by the width of one line, dropping the
  // fraction. At 1920 with the playlist player, 1920 - 620 - 32 = 1268 gives 7 lines; without it,
  // 1708 gives 10. A narrow monitor can give 0 or a negative number, as only the upper end is
  // limited here.
  int n = (monitorWidth - (playlistPlayerShown ? 620 : 180) - 32) / 163;
  return n > 12 ? 12 : n;
}

// Text longer than the field is cut at the width, and no NUL is added, so the result must be read
// with its width, as paddedText does. "%A - %T" in a field of 20 becomes 7 characters and 13
// blanks.
void setPaddedText(char* field, size_t width, std::string_view text) {
  size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

std::string paddedText(const char* field, size_t width) {
  // The width bounds the search because a full field has no NUL. Blanks that belonged to the end
  // of the original text can't be told from padding and are lost too.
  size_t n = 0;
  while (n < width && field[n]) ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

// The line count is stored as given, without limits; applyStartFixes is what brings it to 3 or
// more.
void resetToDefaults(ProgramOptions& o, int maxVisibleLines) {
  o.SuggestionsOnQueueAdd = 1;
  o.SuggestionThumbnails = 1;
  o.AutoSaveSingers = 1;
  std::memset(o.Text400, ' ', sizeof o.Text400);
  std::memcpy(o.Text400, "Default", 8);  // with its one NUL
  for (const Default& d : kDefaults) o.*d.field = d.value;
  o.VisibleLines = maxVisibleLines;  // after PlaylistPlayerShown = 1, whose room it leaves
  for (int i = 0; i < 4; ++i) {
    setPaddedText(o.TagDisplayLines[i], 20, kTagLines[i]);
    setPaddedText(o.NoTagDisplayLines[i], 20, kNoTagLines[i]);
  }
  setPaddedText(o.TagTitleLine, 20, "%A - %T");
  setPaddedText(o.NoTagTitleLine, 20, "%D1 - %F");
}

// Mends field by field, leaving good values alone. TriggerSeconds at 42 lies outside 1 to 10,
// becomes 3 and is reported as "TriggerSeconds 42 -> 3". The caller can hold the number of
// returned lines against kMostMendedFields to decide on a full reset.
std::vector<std::string> bringIntoRange(ProgramOptions& o) {
  std::vector<std::string> fixed;
  for (const Range& r : kRanges) {
    const int32_t v = o.*r.field;
    if (v >= r.least && v <= r.most) continue;
    o.*r.field = defaultOf(r.field);
    fixed.push_back(std::string(r.name) + " " + std::to_string(v) + " -> " + std::to_string(o.*r.field));
  }
  // Works on 20-byte fields only, the size of every template passed below. The report leaves out
  // the damaged text and, for the arrays, the row.
  auto text = [&](char* field, const char* name, const char* value) {
    if (!damagedText(field, 20)) return;
    setPaddedText(field, 20, value);
    fixed.push_back(std::string(name) + " -> \"" + value + "\"");
  };
  for (int i = 0; i < 4; ++i) {
    text(o.TagDisplayLines[i], "TagDisplayLines", kTagLines[i]);
    text(o.NoTagDisplayLines[i], "NoTagDisplayLines", kNoTagLines[i]);
  }
  text(o.TagTitleLine, "TagTitleLine", "%A - %T");
  text(o.NoTagTitleLine, "NoTagTitleLine", "%D1 - %F");
  return fixed;
}

void applyStartFixes(ProgramOptions& o, const StartFixInputs& in, const LogLine& log) {
  o.SmallerPreview = o.SmallerPreview % 2;  // C++ keeps the sign of the value, as wanted
  // Modes 0, 1, 2 and 4 are kept. Anything else becomes 2, which differs from the 1 that a reset
  // gives.
  if (o.DefaultTriggerMode < 0 || o.DefaultTriggerMode > 4 || o.DefaultTriggerMode == 3)
    o.DefaultTriggerMode = 2;
  // Set at every start, whatever was stored, which is why the range table leaves this field out.
  o.EqBandMeters = 1;
  if (in.crashDialogNoReindex) {
    o.IndexId3 = 0;
    if (log) log("Setting IndexID3 = 0 (Crash Dialog)");
  }
  // Only a count of exactly 1 switches the preview device off; a count of 0 leaves the setting
  // alone.
  if (in.waveOutDevices == 1) o.PreviewDeviceEnabled = 0;
  // The upper limit comes before the lower one so that 3 wins on a narrow monitor: with a limit of
  // 2, a stored 8 becomes 2 and then 3. The extra lines come last because their room depends on
  // the final count: with 12 visible, 10 extra are cut to 8.
  if (o.VisibleLines > in.maxVisibleLines) o.VisibleLines = in.maxVisibleLines;
  if (o.VisibleLines < 3) o.VisibleLines = 3;
  // The lines in all are at most kMostLines, as the layout dialog and the wizard keep them.
  if (o.ExtraLines > kMostLines - o.VisibleLines) o.ExtraLines = kMostLines - o.VisibleLines;
}

int32_t loadProgramOptions(ProgramOptions& o, ZelWindow window) {
  EngineOptions e = engineShare(o);
  // The engine fills a copy, so a failed load can't leave the record half changed; its current
  // values then stay in force.
  int32_t r = zelLoadOptions(&e, window);
  if (r == 0) setEngineShare(o, e);
  return r;
}

int32_t saveProgramOptions(const ProgramOptions& o) {
  // Hands over a copy, which keeps the caller's const record out of the engine's reach. The bytes
  // after the engine's share are not passed on.
  EngineOptions e = engineShare(o);
  return zelSaveOptions(&e);
}

}  // namespace zel::app
