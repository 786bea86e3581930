#pragma once
// The layout editor's small rules: the dim slider, the upcoming-singer sample text and the
// preset names.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace zel::app {

// The dim slider's cap moves from top 0 to 48 pixels; brightness = 100 - 2 x top, so 4..100 in
// steps of 2, and top 25 is 50 %.
constexpr int kDimCapMaxTop = 48;
constexpr int kDimCapMiddle = 25;
int32_t brightnessForCapTop(int32_t top);
int32_t capTopForBrightness(int32_t brightness);
QString dimCaption(int32_t brightness);  // "Darken By: 50%"
// A double click on the cap or its track: mark 1 (wheel away) one pixel up, 2 one down, anything
// else (a real double click) the middle.
int32_t capTopAfterDoubleClick(int32_t top, int32_t mark);

// The mock-up's upcoming-singer list for the list position of "1".."10" (-1 none selected).
QString singerListSample(int32_t listPos, bool withSongs);

// Why a preset name is refused, in the order they are checked.
enum class LayoutNameCheck { Ok, Reserved, Invalid };
constexpr const char* kDefaultsEntry = "Zel Program Defaults";
LayoutNameCheck checkLayoutName(const QString& name);
// The preset entry (1 onwards) a name would overwrite, compared trimmed and in lower case; -1.
int32_t presetEntryFor(const QStringList& entries, const QString& name);
// The presets in the layouts folder: "*.dat" in any letter case but the current layout's file, in
// the directory's order, without the extension.
QStringList presetNamesIn(const QString& layoutsFolder);

}  // namespace zel::app
