#pragma once
// The program's one record of user options, in its narrow (stored and exchanged) form: 100
// integers and seven single-byte text fields, 1,668 bytes. The engine keeps and stores the first
// 884 bytes of it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zel.h"

namespace zel::app {

struct ProgramOptions {
  ZEL_OPTION_INTS(ZEL_DECLARE_OPTION_INT)
  char Text400[40];
  char TagDisplayLines[4][20];
  char NoTagDisplayLines[4][20];
  char TagTitleLine[20];
  char NoTagTitleLine[20];
  char Reserved880[4];
  char Reserve884[1024];
};

constexpr size_t kProgramOptionsSize = 1668;
static_assert(sizeof(ProgramOptions) == kProgramOptionsSize);
#define ZEL_CHECK_PROGRAM_OPTION_OFFSET(off, name) \
  static_assert(offsetof(ProgramOptions, name) == off);
ZEL_OPTION_INTS(ZEL_CHECK_PROGRAM_OPTION_OFFSET)
static_assert(offsetof(ProgramOptions, Text400) == 400);
static_assert(offsetof(ProgramOptions, TagDisplayLines) == 440);
static_assert(offsetof(ProgramOptions, NoTagDisplayLines) == 520);
static_assert(offsetof(ProgramOptions, TagTitleLine) == 600);
static_assert(offsetof(ProgramOptions, NoTagTitleLine) == 620);
static_assert(offsetof(ProgramOptions, Reserved880) == 640);
static_assert(offsetof(ProgramOptions, Reserve884) == 644);

// The engine's share: the record's first 884 bytes.
EngineOptions engineShare(const ProgramOptions& o);
void setEngineShare(ProgramOptions& o, const EngineOptions& e);

// Deck lines that fit a monitor of this width (-1 without a monitor; callers clamp).
int maxVisibleLinesForWidth(int monitorWidth, bool playlistPlayerShown);

// Every field with a default gets it; fields without one keep their value. Does not save.
void resetToDefaults(ProgramOptions& o, int maxVisibleLines);

// Deck lines in all (visible and extra), at most.
constexpr int32_t kMostLines = 20;

// A stored record read back: every field outside the range its controls offer (a flag other
// than 0 and 1, an index past its list, a colour of more than 24 bits, a template with control
// characters) takes its default. Returns one line per field so mended ("Name value -> default").
std::vector<std::string> bringIntoRange(ProgramOptions& o);
// More fields than this out of range: the record is not the user's choice but damage, and is
// reset as a whole.
constexpr size_t kMostMendedFields = 4;

struct StartFixInputs {
  bool crashDialogNoReindex = false;  // the last run ended badly and the user chose not to re-index
  int waveOutDevices = 2;
  int maxVisibleLines = 12;
};
using LogLine = std::function<void(const std::string&)>;
// The fixes applied after every load; the caller saves afterwards. The extra lines are kept to
// kMostLines in all.
void applyStartFixes(ProgramOptions& o, const StartFixInputs& in, const LogLine& log);

// Hands the record to the engine with the message window: the engine's result (0 loaded, -1
// nothing stored, -2 stored with another size); only on 0 is the record's engine share replaced.
int32_t loadProgramOptions(ProgramOptions& o, ZelWindow window);
int32_t saveProgramOptions(const ProgramOptions& o);

// A space-padded text field without terminator, as the record keeps its templates.
void setPaddedText(char* field, size_t width, std::string_view text);
// The field's text up to its first NUL, trailing blanks removed.
std::string paddedText(const char* field, size_t width);

}  // namespace zel::app
