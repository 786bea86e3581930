// The list panel's rules without widgets: settings as read, status texts, the stage-2 bar and
// time left, icons, sort keys, font steps and the fitting of columns.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/panel/panelrules.h"

namespace p = zel::app::panel;

namespace {

// Calls the panel's rules as plain functions and compares their results with fixed values, mostly
// from tables whose rows sit on either side of a limit. The tests share no fixture; the one global
// state they touch is Qt's default locale. Those that expect grouped digits hold this guard as a
// local, which sets US English and puts the earlier locale back when the test's scope ends, even
// after a failed check.
struct CLocale {
  // The earlier default is copied in the initializer list, before the body replaces it; the other
  // way round the guard would restore its own setting.
  CLocale() : saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~CLocale() { QLocale::setDefault(saved); }
  QLocale saved;
};

TEST(PanelRules, StoredNumbersAreReadAsTheirLeadingNumber) {
  // Leading blanks are skipped and reading stops at the first character that does not fit.
  // Fractions are cut towards zero, text without a leading number gives 0, and a number too large
  // stops at the 32-bit maximum.
  EXPECT_EQ(p::wholeNumber(QStringLiteral("  42abc")), 42);
  EXPECT_EQ(p::wholeNumber(QStringLiteral("-3.9")), -3);
  EXPECT_EQ(p::wholeNumber(QStringLiteral("x1")), 0);
  EXPECT_EQ(p::wholeNumber(QStringLiteral("99999999999")), 2147483647);
  // "Search Limit": below 100 gives the default, above 1000 the most.
  EXPECT_EQ(p::boundedSearchLimit(QStringLiteral("99")), 250);
  // 100 is the least value taken as it stands; 99 already falls back to 250.
  EXPECT_EQ(p::boundedSearchLimit(QStringLiteral("100")), 100);
  EXPECT_EQ(p::boundedSearchLimit(QStringLiteral("1001")), 1000);
  // Unreadable text counts as 0, which is below 100 and so gives the default.
  EXPECT_EQ(p::boundedSearchLimit(QStringLiteral("junk")), 250);
  // The results follow the lowest bit: 3 and -1 are odd and turn it on, 2 is even and leaves it
  // off.
  EXPECT_EQ(p::instantSearchFrom(QStringLiteral("3")), 1);
  EXPECT_EQ(p::instantSearchFrom(QStringLiteral("-1")), 1);
  EXPECT_EQ(p::instantSearchFrom(QStringLiteral("2")), 0);
  // A hand-edited negative tab still names one of the four.
  EXPECT_EQ(p::foldTab(-1), 3);
  // Tabs wrap in fours: 6 - 4 = 2, and -1 + 4 = 3.
  EXPECT_EQ(p::foldTab(6), 2);
  // Search types wrap in fives, since types 0 to 4 exist: -2 + 5 = 3, where a wrap in fours would
  // give 2.
  EXPECT_EQ(p::foldSearchType(-2), 3);
}

TEST(PanelRules, StatusTexts) {
  CLocale en;
  EXPECT_EQ(p::FormatCount(0), QStringLiteral("0"));
  EXPECT_EQ(p::FormatCount(-5), QStringLiteral("0"));
  EXPECT_EQ(p::FormatCount(1234567), QStringLiteral("1,234,567"));
  // In order: all files, karaoke, video. Music is what remains, 1500 - 300 - 200 = 1,000.
  const p::IndexCounts c{1500, 300, 200};
  EXPECT_EQ(p::indexSummary(c), QStringLiteral("Database: 1,000 Music, 300 Karaoke, and 200 Video Files (Total: 1,500)"));
  // Hits equal to the limit read "more than". -1 stands for no search and gives the bare summary,
  // while 0 puts "[0 Results]" before it. Otherwise types 0 and 4 list karaoke and video
  // separately, and types 1 and 3 give one number.
  struct Case {
    int32_t hits, limit, type, karaoke, video;
    const char* text;
  } cases[] = {
      {250, 250, 0, 0, 0, "Found more than 250 Results"},
      {1000, 1000, 1, 0, 0, "Found more than 1,000 Results"},
      {-1, 250, 0, 0, 0, "Database: 1,000 Music, 300 Karaoke, and 200 Video Files (Total: 1,500)"},
      {0, 250, 2, 0, 0, "[0 Results] Database: 1,000 Music, 300 Karaoke, and 200 Video Files (Total: 1,500)"},
      {12, 250, 0, 3, 1, "Found 12 Total Results, 3 Karaoke and 1 Video"},
      {12, 250, 4, 3, 1, "Found 12 Total Results, 3 Karaoke and 1 Video"},
      {12, 250, 1, 0, 0, "Found 12 Results"},
      {12, 250, 3, 0, 12, "Found 12 Results"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(p::searchResultText(k.hits, k.limit, k.type, k.karaoke, k.video, c), QString::fromUtf8(k.text))
        << k.hits << " hits, type " << k.type;
}

TEST(PanelRules, StageTwoBarAndTimeLeft) {
  CLocale en;
  // Captions are cut, not rounded: 9999 still reads 99.9%, though its bar is already at the full
  // 88 pixels. The bar never falls below 2 pixels, even at 0.
  struct Bar {
    int32_t p;
    const char* caption;
    int width;
  } bars[] = {{0, "0.0%", 2}, {1234, "12.3%", 10}, {10000, "100.0%", 88}, {9999, "99.9%", 88}, {227, "2.2%", 2},
              {228, "2.2%", 2}, {341, "3.4%", 3}};
  for (const Bar& b : bars) {
    EXPECT_EQ(p::progressCaption(b.p), QString::fromUtf8(b.caption)) << b.p;
    EXPECT_EQ(p::progressBarWidth(b.p), b.width) << b.p;
  }
  // Minutes are cut to whole ones, so 3599 seconds are 59 minutes and 61 are 1. Exactly 60 has its
  // own wording, and zero or less gives an empty text. The leading space lets the result be
  // appended to the stage-2 sentence as it is.
  struct Left {
    int32_t s;
    const char* text;
  } lefts[] = {{3960, " About 1 Hours, 6 Minutes"}, {3600, " About 1 Hours, 0 Minutes"},
               {3599, " About 59 Minutes"},       {61, " About 1 Minutes"},
               {60, " About a Minute"},           {59, " Less than a Minute"},
               {1, " Less than a Minute"},        {0, ""},
               {-4, ""}};
  for (const Left& l : lefts) EXPECT_EQ(p::timeLeftText(l.s), QString::fromUtf8(l.text)) << l.s;
  // 90 seconds are cut to one minute.
  EXPECT_EQ(p::stage2Text(12345, 90), QStringLiteral("Reading ID3 Tags and Song Durations (12,345 remaining)... About 1 Minutes"));
}

TEST(PanelRules, IconsSortKeysAndFontSteps) {
  // Types 1 and 2 share an icon, type 5 takes icon 2, and values outside the known types fall back
  // to 0.
  const std::pair<int32_t, int32_t> icons[] = {{1, 1}, {2, 1}, {5, 2}, {3, 3}, {4, 4}, {0, 0}, {0x100, 0}, {-1, 0}};
  for (auto [type, icon] : icons) EXPECT_EQ(p::TypeToIcon(type), icon) << type;
  EXPECT_EQ(p::searchSortKeyOfColumn(0), 1);
  EXPECT_EQ(p::searchSortKeyOfColumn(1), 0);
  EXPECT_EQ(p::searchSortKeyOfColumn(2), 2);
  // Columns are counted from 1 here but from 0 in the function above: column 0 has key 1, and key
  // 1 gives back 1.
  EXPECT_EQ(p::searchSortColumnOfKey(1), 1);
  EXPECT_EQ(p::searchSortColumnOfKey(2), 3);
  EXPECT_EQ(p::searchSortColumnOfKey(0), 2);
  // Direction 1 goes up and 2 goes down, two points at a time, within 8 to 18. With the last
  // argument false the size stays as it is.
  EXPECT_EQ(p::steppedFontSize(18, 1, true), 18);
  EXPECT_EQ(p::steppedFontSize(8, 2, true), 8);
  EXPECT_EQ(p::steppedFontSize(10, 1, true), 12);
  EXPECT_EQ(p::steppedFontSize(10, 2, true), 8);
  EXPECT_EQ(p::steppedFontSize(10, 1, false), 10);
  EXPECT_EQ(p::steppedFontSize(0, 1, true), 0);  // fixed columns and font
}

TEST(PanelRules, ColumnFitting) {
  // A tag of "0" marks a flexible column; another number is that column's fixed width in pixels.
  const QStringList search = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("66")};
  // The fixed columns add up to 180 + 66 + 40 + 95 = 381, leaving column 1 as the only flexible
  // one.
  const QStringList requests = {QStringLiteral("180"), QStringLiteral("0"), QStringLiteral("66"), QStringLiteral("40"),
                                QStringLiteral("95")};
  struct Case {
    const char* what;
    int width, bar;
    std::vector<int> widths;
    QStringList tags;
    // Only 1 forces a fit. Otherwise the widths are kept while their total lies from width - 64 to
    // width + 32, both included: for 600 that is 536 to 632, so 535 and 633 are fitted.
    int32_t force;
    bool fitted;
    std::vector<int> result;
  } cases[] = {
      // 600 - 17 - 8 - 66 = 509: whole pixels, the odd one to the last flexible column.
      {"forced", 600, 17, {100, 100, 100}, search, 1, true, {254, 255, 66}},
      {"force -1 does not force", 600, 17, {200, 200, 200}, search, -1, false, {200, 200, 200}},
      {"total = width + 32 is kept", 600, 17, {300, 266, 66}, search, 0, false, {300, 266, 66}},
      {"one more fits", 600, 17, {300, 267, 66}, search, 0, true, {254, 255, 66}},
      {"total = width - 64 is kept", 600, 17, {250, 220, 66}, search, 0, false, {250, 220, 66}},
      {"one less fits", 600, 17, {250, 219, 66}, search, 0, true, {254, 255, 66}},
      // Fixed columns take 381 of 300: the flexible one gets its least and the list overflows.
      {"overflow", 300, 17, {180, 10, 66, 40, 95}, requests, 1, true, {180, 40, 66, 40, 95}},
      {"no tags yet", 600, 17, {1, 1, 1}, QStringList{QString(), QString(), QString()}, 1, false, {1, 1, 1}},
  };
  for (const Case& k : cases) {
    const p::ColumnFit fit = p::fitColumns(k.width, k.bar, k.widths, k.tags, k.force);
    // When nothing was fitted the widths come back as given, so both results are checked. Empty
    // tags prevent a fit even when it is forced.
    EXPECT_EQ(fit.fitted, k.fitted) << k.what;
    EXPECT_EQ(fit.widths, k.result) << k.what;
  }
}

}  // namespace
