#pragma once
// The layout record's fixed text fields as the editor writes them: the header and footer texts
// (80 units, at most 79 characters and a NUL), the font names (32 units, padded with spaces) and
// the background key (80 units, padded with spaces).
#include <QString>
#include <cstdint>

namespace zel::app {

constexpr int kCaptionUnits = 80;
constexpr int kFontNameUnits = 32;
constexpr int kBackgroundUnits = 80;

// At most `maxUnits` UTF-16 units of `text`, never ending inside a surrogate pair.
QString cutAtCharBoundary(const QString& text, int maxUnits);
// A header or footer text into its field: at most 79 units (whole characters) and NULs after.
void writeCaptionField(char16_t (&field)[kCaptionUnits], const QString& text);
QString readCaptionField(const char16_t (&field)[kCaptionUnits]);
// A font name left-aligned, padded with spaces to 32 units and cut after 32.
void writeFontNameField(char16_t (&field)[kFontNameUnits], const QString& name);
// A background key left-aligned, padded with spaces to 80 units and cut at 80.
void writeBackgroundField(char16_t (&field)[kBackgroundUnits], const QString& key);
// The key without the padding (and without what follows a NUL).
QString readBackgroundField(const char16_t (&field)[kBackgroundUnits]);

}  // namespace zel::app
