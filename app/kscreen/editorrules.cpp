/*
 * Plain conversions and name checks that keep no state of their own: cap position to brightness
 * and back, the sample singer list, and the rules for preset names. The slider's two conversions
 * undo each other for the even levels the cap can reach, so a stored level and the cap's place
 * agree. Folder names become list entries, a typed name is checked first, and the entries are then
 * searched for one it would overwrite.
 */
#include "app/kscreen/editorrules.h"

#include <QDir>
#include <algorithm>

#include "app/shell/vbmath.h"
#include "engine/zel_kscreen.h"

namespace zel::app {

int32_t brightnessForCapTop(int32_t top) { return 100 - 2 * top; }

// The division by 2.0 leaves a half for the rounding to settle. The result is not limited:
// brightness 0 gives 50, past the cap's lowest place, so the caller has to clamp it.
int32_t capTopForBrightness(int32_t brightness) { return vb::Round((100 - brightness) / 2.0); }

QString dimCaption(int32_t brightness) {
  return QStringLiteral("Darken By: %1%").arg(100 - brightness);
}

int32_t capTopAfterDoubleClick(int32_t top, int32_t mark) {
  if (mark == 1) return top > 0 ? top - 1 : top;
  if (mark == 2) return top < kDimCapMaxTop ? top + 1 : top;
  return kDimCapMiddle;
}

QString singerListSample(int32_t listPos, bool withSongs) {
  // Position -1 gives no singers: just the heading and the dots.
  const int n = std::max(listPos + 1, 0);
  QString text = QStringLiteral("Upcoming Singers:");
  for (int k = 1; k <= n; ++k) {
    text += QStringLiteral("\r\n     %1: Singer number %1").arg(k);
    if (withSongs) text += QStringLiteral(" - Song Title");
  }
  // Position 9 is the last choice, ten singers, so nothing follows.
  if (listPos < 9) text += QStringLiteral("\r\n     ...");
  return text;
}

LayoutNameCheck checkLayoutName(const QString& name) {
  if (name == QLatin1String(kDefaultsEntry) ||
      name.compare(QLatin1String("kscreen_current"), Qt::CaseInsensitive) == 0)
    return LayoutNameCheck::Reserved;
  // The engine's check on the narrow text: any byte outside its set, letters with accents
  // included, and names its 32-byte buffer cannot hold, are refused.
  const QByteArray narrow = name.toUtf8();
  if (zelValidateLayoutName(narrow.constData()) != 0) return LayoutNameCheck::Invalid;
  return LayoutNameCheck::Ok;
}

int32_t presetEntryFor(const QStringList& entries, const QString& name) {
  // The search starts at 1 because entry 0 holds the program defaults, which no name may
  // overwrite.
  const QString want = name.trimmed().toLower();
  for (int i = 1; i < entries.size(); ++i)
    if (entries[i].trimmed().toLower() == want) return i;
  return -1;
}

QStringList presetNamesIn(const QString& layoutsFolder) {
  QStringList names;
  // Name filters match in any letter case.
  const QStringList files = QDir(layoutsFolder).entryList({QStringLiteral("*.dat")}, QDir::Files,
                                                          QDir::Unsorted);
  for (const QString& file : files) {
    const QString name = file.trimmed();
    if (!name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) continue;
    if (name == QLatin1String("kscreen_current.dat")) continue;
    // Cut at the last dot: "a.b.dat" gives "a.b", and a file called just ".dat" gives no name and
    // is left out.
    const QString base = name.left(name.lastIndexOf(u'.'));
    if (!base.isEmpty()) names << base;
  }
  return names;
}

}  // namespace zel::app
