#include "engine/core/datetext.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <ctime>

#include "platform/core/text.h"

namespace zel {

namespace {

// The locale's short time format with its seconds (and the separator before them) taken out.
QString timeFormatWithoutSeconds(const QLocale& loc) {
  QString f = loc.timeFormat(QLocale::ShortFormat);
  static const QRegularExpression seconds(QStringLiteral("[^Hhmapt ]*s+"));
  f.remove(seconds);
  return f.trimmed();
}

std::u16string toU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The format is worked out once per locale: a list of a singer's songs formats two dates a row.
const QString& cachedTimeFormat(const QLocale& loc) {
  thread_local QString name, format;
  const QString now = loc.bcp47Name();
  if (format.isEmpty() || now != name) {
    name = now;
    format = timeFormatWithoutSeconds(loc);
  }
  return format;
}

// Local time through the C library's own zone, read once (and again after a tzset()); Qt's
// conversion looks the zone up again for every call.
QDateTime localTimeOf(uint32_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)).toLocalTime();
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec));
}

}  // namespace

std::u16string shortDateTimeText(uint32_t t, bool recent, int64_t now) {
  if (t == kTimeNever) return u"- never -";
  if (t == 0) return u"--:--";
  QLocale loc;  // the user's, unless a test set another default
  const QDateTime when = localTimeOf(t);
  QString time = loc.toString(when.time(), cachedTimeFormat(loc)).left(40);
  if (recent && static_cast<int64_t>(t) >= now - kRecentSeconds) return toU16(time);
  QString date = loc.toString(when.date(), QLocale::ShortFormat).left(80);
  if (recent) return toU16(date);
  return toU16(date + QLatin1Char(' ') + time);
}

int32_t FormatShortDateTime(uint32_t t, char16_t* out, int32_t recent) {
  if (!out) return 0;
  std::u16string s = shortDateTimeText(t, recent != 0, static_cast<int64_t>(std::time(nullptr)));
  plat::copyToField(out, kDateTextChars, s);
  return 0;
}

}  // namespace zel
