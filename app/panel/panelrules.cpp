/*
 * Pure calculations behind the list panel: stored texts become bounded numbers, counts become
 * status lines, and list widths become column widths. Text settings pass through leadingNumber,
 * then held, then the rule's own limits or folding, so unreadable text reaches those rules as 0.
 * No function keeps state, so they can be called in any order; the count texts also depend on the
 * default locale.
 */
#include "app/panel/panelrules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zel::app::panel {

namespace {

constexpr int32_t kDefaultSearchLimit = 250;
constexpr int32_t kLeastSearchLimit = 100;
constexpr int32_t kMostSearchLimit = 1000;
constexpr double kBarDivisor = 113.6;
constexpr int32_t kLeastBar = 2, kMostBar = 88;
constexpr int32_t kLeastFont = 8, kMostFont = 18, kFontStep = 2;

// Clamping comes before the cast because converting a double outside the int32_t range is
// undefined; NaN would pass through the clamp, so non-finite values leave first as 0.
int32_t held(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

double leadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  bool digits = false;
  // isDigit also accepts digits of other scripts, hence the extra limit to ASCII.
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
    ++i;
    digits = true;
  }
  if (i < text.size() && text[i] == u'.') {
    ++i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
      ++i;
      digits = true;
    }
  }
  // A sign or point alone is no number, so "-" and "." give 0, while "12abc" gives 12.
  if (!digits) return 0;
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  return ok ? v : 0;
}

int32_t wholeNumber(const QString& text) { return held(leadingNumber(text)); }

int32_t boundedSearchLimit(const QString& text) {
  const int32_t v = wholeNumber(text);
  // Unreadable text arrives as 0 and so takes the default too: "abc" and "99" both give 250.
  if (v < kLeastSearchLimit) return kDefaultSearchLimit;
  if (v > kMostSearchLimit) return kMostSearchLimit;
  return v;
}

// The remainder keeps the dividend's sign, so 2 is added before the second modulo: -3 gives -1,
// then 1.
int32_t instantSearchFrom(const QString& text) { return ((wholeNumber(text) % 2) + 2) % 2; }

int32_t foldTab(int32_t stored) { return ((stored % 4) + 4) % 4; }

int32_t foldSearchType(int32_t stored) { return ((stored % 5) + 5) % 5; }

QString FormatCount(int32_t count) {
  if (count <= 0) return QStringLiteral("0");
  return QLocale().toString(count);
}

QString indexSummary(const IndexCounts& c, const QString& prefix) {
  return prefix + QStringLiteral("Database: ") + FormatCount(c.music()) + QStringLiteral(" Music, ") +
         FormatCount(c.karaoke) + QStringLiteral(" Karaoke, and ") + FormatCount(c.video) +
         QStringLiteral(" Video Files (Total: ") + FormatCount(c.files) + QStringLiteral(")");
}

QString searchResultText(int32_t hits, int32_t limit, int32_t typeIndex, int32_t karaokeHits,
                         int32_t videoHits, const IndexCounts& c) {
  // Tested first: a count that reaches the limit is treated as a search that was cut short.
  if (hits == limit)
    return QStringLiteral("Found more than ") + FormatCount(limit) + QStringLiteral(" Results");
  if (hits == -1) return indexSummary(c);
  if (hits == 0) return indexSummary(c, QStringLiteral("[0 Results] "));
  if (typeIndex == 0 || typeIndex == 4)
    return QStringLiteral("Found ") + FormatCount(hits) + QStringLiteral(" Total Results, ") +
           FormatCount(karaokeHits) + QStringLiteral(" Karaoke and ") + FormatCount(videoHits) +
           QStringLiteral(" Video");
  return QStringLiteral("Found ") + FormatCount(hits) + QStringLiteral(" Results");
}

// Digits are cut, not rounded: 1299 gives 12 and 129 % 10 = 9, so "12.9%".
QString progressCaption(int32_t hundredths) {
  return QString::number(hundredths / 100) + QStringLiteral(".") + QString::number((hundredths / 10) % 10) +
         QStringLiteral("%");
}

int32_t progressBarWidth(int32_t hundredths) {
  // 5000 gives 44.01, so 44 pixels; 10000 gives 88.03, which just meets the upper bound.
  return std::clamp(held(static_cast<double>(hundredths) / kBarDivisor), kLeastBar, kMostBar);
}

QString timeLeftText(int32_t s) {
  // 4000 seconds give 1 hour and 66 % 60 = 6 minutes; the seconds left over are dropped.
  if (s >= 3600)
    return QStringLiteral(" About ") + QString::number(s / 3600) + QStringLiteral(" Hours, ") +
           QString::number((s / 60) % 60) + QStringLiteral(" Minutes");
  if (s > 60) return QStringLiteral(" About ") + QString::number(s / 60) + QStringLiteral(" Minutes");
  if (s == 60) return QStringLiteral(" About a Minute");
  if (s >= 1) return QStringLiteral(" Less than a Minute");
  return {};
}

QString stage2Text(int32_t remaining, int32_t seconds) {
  return QStringLiteral("Reading ID3 Tags and Song Durations (") + FormatCount(remaining) +
         QStringLiteral(" remaining)...") + timeLeftText(seconds);
}

int32_t TypeToIcon(int32_t fileType) {
  switch (fileType) {
    case 1:
    case 2:
      return 1;
    case 5:
      return 2;
    case 3:
      return 3;
    case 4:
      return 4;
    default:
      return 0;
  }
}

int32_t searchSortKeyOfColumn(int32_t column) {
  if (column == 0) return 1;
  if (column == 2) return 2;
  return 0;
}

// Undoes searchSortKeyOfColumn but counts columns from 1: clicked column 2 gives key 2, whose
// arrow belongs on column 3.
int32_t searchSortColumnOfKey(int32_t key) {
  if (key == 1) return 1;
  if (key == 2) return 3;
  return 2;
}

int32_t steppedFontSize(int32_t size, int32_t mark, bool ctrl) {
  if (!ctrl || size == 0) return size;
  if (mark == 1 && size < kMostFont) return size + kFontStep;
  if (mark == 2 && size > kLeastFont) return size - kFontStep;
  return size;
}

ColumnFit fitColumns(int listWidth, int scrollBar, const std::vector<int>& widths,
                     const QStringList& tags, int32_t force) {
  ColumnFit fit;
  fit.widths = widths;
  if (widths.empty() || tags.isEmpty() || tags.first().isEmpty()) return fit;
  int available = listWidth - scrollBar - kColumnReserve;
  int64_t total = 0;
  for (int w : widths) total += w;
  // A list 500 wide accepts totals from 436 to 532 without refitting.
  const bool outOfTolerance = total > listWidth + kColumnTooWide || total < listWidth - kColumnTooNarrow;
  if (force <= 0 && !outOfTolerance) return fit;

  const int n = static_cast<int>(widths.size());
  int flexible = 0, lastFlexible = -1;
  // Walking from the right makes the first flexible column met the last one in the list, which
  // later takes the remainder.
  for (int i = n - 1; i >= 0; --i) {
    const QString tag = i < tags.size() ? tags[i] : QString();
    if (tag == QStringLiteral("0")) {
      ++flexible;
      if (lastFlexible < 0) lastFlexible = i;
      continue;
    }
    // A column with no tag, an unreadable one or a negative number gets width 0.
    fit.widths[static_cast<size_t>(i)] = std::max(0, wholeNumber(tag));
    available -= fit.widths[static_cast<size_t>(i)];
  }
  // The minimum wins over the list's width: two flexible columns with 50 left get 80 together, so
  // the total may exceed the list.
  if (available < kFlexibleColumnMin * flexible) available = kFlexibleColumnMin * flexible;
  if (flexible > 0) {
    // Whole pixels: each takes its share, and what the division leaves goes to the last one, so
    // the columns still fill the width exactly.
    const int share = available / flexible;
    for (int i = 0; i < n; ++i)
      if (i < tags.size() && tags[i] == QStringLiteral("0")) fit.widths[static_cast<size_t>(i)] = share;
    // With 101 left for two columns, share is 50 and the last gets 51.
    fit.widths[static_cast<size_t>(lastFlexible)] += available - share * flexible;
  }
  fit.fitted = true;
  return fit;
}

}  // namespace zel::app::panel
