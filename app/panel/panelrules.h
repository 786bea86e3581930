#pragma once
// The list panel's rules that need no widget: settings read as the panel reads them, the texts of
// the search and index status line, the stage-2 bar, file-type icons, sort keys, font steps and
// the fitting of a list's columns to its width.
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace zel::app::panel {

// A colour as the forms keep it (&HBBGGRR).
inline QColor fromBgr(unsigned bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// --- settings ---

// The leading number of a stored text (blanks first skipped, then an optional sign, digits and a
// decimal part), as the toolkit's Val reads it; 0 when there is none.
double leadingNumber(const QString& text);
// Its whole part, held within the 32-bit range.
int32_t wholeNumber(const QString& text);
// "Search Limit": below 100 gives 250, above 1000 gives 1000.
int32_t boundedSearchLimit(const QString& text);
// "Search SOD" modulo 2, 0 or 1 whatever its sign.
int32_t instantSearchFrom(const QString& text);
// A stored tab number folded into 0..3 (a hand-edited negative one too).
int32_t foldTab(int32_t stored);
// A stored search type folded into 0..4.
int32_t foldSearchType(int32_t stored);

// --- counts and status texts ---

// The count with the locale's thousands separators; "0" for 0 or less.
QString FormatCount(int32_t count);

struct IndexCounts {
  int32_t files = 0, karaoke = 0, video = 0;
  int32_t music() const { return files - karaoke - video; }
};
// "Database: M Music, K Karaoke, and V Video Files (Total: T)", after `prefix` ("" or "[0 Results] ").
QString indexSummary(const IndexCounts& c, const QString& prefix = {});
// What a search run shows: `hits` -1 for an empty query; `typeIndex` the search type's entry.
QString searchResultText(int32_t hits, int32_t limit, int32_t typeIndex, int32_t karaokeHits,
                         int32_t videoHits, const IndexCounts& c);

// --- stage 2 of the indexer ---

// "12.3%" for 1234 hundredths.
QString progressCaption(int32_t hundredths);
// The bar under the caption: the whole part of hundredths / 113.6, 2..88 pixels.
int32_t progressBarWidth(int32_t hundredths);
// What follows " remaining)..." for an estimate in seconds: " About 1 Hours, 6 Minutes" and so on.
QString timeLeftText(int32_t seconds);
QString stage2Text(int32_t remaining, int32_t seconds);

// --- rows and sorting ---

// Small icon of a file type: 1 and 2 give 1, 5 gives 2, 3 gives 3, 4 gives 4, any other 0.
int32_t TypeToIcon(int32_t fileType);
// The sort key of a clicked column of the results (0-based): "Filename" 1, "Dur" 2, "Path" 0.
int32_t searchSortKeyOfColumn(int32_t column);
// The 1-based column that shows a sort key's arrow: 1 gives 1, 2 gives 3, any other 2.
int32_t searchSortColumnOfKey(int32_t key);

// The list font after a wheel notch with Ctrl held (mark 1 forward, 2 back): steps of 2 within
// 8..18; fixed columns (0) never change.
int32_t steppedFontSize(int32_t size, int32_t mark, bool ctrl);

// --- column fitting ---

constexpr int kColumnReserve = 8;      // beside the columns, with the vertical scroll bar's width
constexpr int kColumnTooWide = 32;     // tolerance above the list's width
constexpr int kColumnTooNarrow = 64;   // and below it
constexpr int kFlexibleColumnMin = 40;

struct ColumnFit {
  bool fitted = false;       // the widths were changed
  std::vector<int> widths;   // the new widths (unchanged when not fitted)
};
// Fits a list's columns as the panel does: nothing for an empty first tag; out of tolerance (or
// forced by force > 0) every column whose tag is a number takes it, and the flexible columns
// (tag "0") share what is left of width - scrollBar - 8, at least 40 each, in whole pixels, the
// remainder to the last flexible column.
ColumnFit fitColumns(int listWidth, int scrollBar, const std::vector<int>& widths,
                     const QStringList& tags, int32_t force);

}  // namespace zel::app::panel
