/*
 * Turns filter text into the dialog's name filters and derives client identifiers. A written
 * filter passes through storeFilter into a NUL-separated form, from which readFilter recovers the
 * text and fileTypes cuts label and pattern pairs for nameFilters. Identifiers are computed from
 * the texts alone, so the same three texts give the same result each time. The functions keep no
 * state between calls.
 */
#include "app/common/filefilter.h"

#include <QDir>
#include <QStandardPaths>

namespace zel::app::filedialog {

namespace {
const QChar kNul(u'\0');
}

QString storeFilter(const QString& written) {
  if (written.trimmed().isEmpty()) return {};
  if (written == QString(kNul)) return written;
  QString s = written;
  s.replace(u'|', kNul);
  s.append(kNul);
  return s;
}

QString readFilter(const QString& stored) {
  if (stored.isEmpty() || stored == QString(kNul)) return stored;
  QString s;
  // "A|*.a|" is stored as A, NUL, *.a, NUL, NUL; the pair is at index 5, so "A|*.a" comes back
  // without its final bar. "A|*.a" has a single NUL at the end, which is chopped instead.
  const qsizetype pair = stored.lastIndexOf(QString(2, kNul));
  if (pair >= 0) {
    s = stored.left(pair);
  } else {
    s = stored;
    if (s.endsWith(kNul)) s.chop(1);
  }
  s.replace(kNul, u'|');
  return s;
}

QList<FileType> fileTypes(const QString& stored) {
  QList<FileType> out;
  if (stored.isEmpty()) {
    out.append({QStringLiteral("All Files (*.*)"), {QStringLiteral("*.*")}});
    return out;
  }
  const qsizetype last = stored.lastIndexOf(kNul);
  // Only the last NUL is dropped, so "A|*.a|" still splits into "A", "*.a" and an empty part,
  // which the loop skips. A label alone, or a lone NUL, gives fewer than two parts and no types.
  const QStringList parts = (last >= 0 ? stored.left(last) : stored).split(kNul);
  if (parts.size() < 2) return out;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    FileType t;
    t.label = parts[i];
    if (i + 1 < parts.size()) {
      for (const QString& p : parts[i + 1].split(u';')) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty()) t.patterns.append(trimmed);
      }
    }
    if (t.label.isEmpty() && t.patterns.isEmpty()) continue;  // what a trailing separator leaves
    out.append(t);
  }
  return out;
}

QString nameFilter(const FileType& t) {
  QString label = t.label.trimmed();
  // "Video (*.avi)" with the patterns *.avi and *.* becomes "Video (*.avi *)".
  if (label.endsWith(u')')) {
    const qsizetype open = label.lastIndexOf(u'(');
    if (open >= 0) label = label.left(open).trimmed();
  }
  QStringList globs;
  // As a glob, "*.*" needs a dot in the name and would hide files without an extension.
  for (const QString& p : t.patterns) globs.append(p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
  if (globs.isEmpty()) globs.append(QStringLiteral("*"));
  // Runs after the conversion, so "*.*" and "*" together leave one "*".
  globs.removeDuplicates();
  return (label.isEmpty() ? QString() : label + u' ') + u'(' + globs.join(u' ') + u')';
}

QStringList nameFilters(const QList<FileType>& types) {
  QStringList out;
  for (const FileType& t : types) out.append(nameFilter(t));
  return out;
}

QString knownFolderPath(const QString& id) {
  struct Known {
    const char* id;
    QStandardPaths::StandardLocation where;
  };
  static const Known kKnown[] = {
      {"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", QStandardPaths::DesktopLocation},
      {"{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", QStandardPaths::DocumentsLocation},
      {"{374DE290-123F-4565-9164-39C4925E467B}", QStandardPaths::DownloadLocation},
      {"{4BD8D571-6D19-48D3-BE97-422220080E43}", QStandardPaths::MusicLocation},
      {"{33E28130-4E1E-4676-835A-98395C3BC3BB}", QStandardPaths::PicturesLocation},
      {"{18989B1D-99B5-455B-841C-AB7C74E4DDFC}", QStandardPaths::MoviesLocation},
  };
  for (const Known& k : kKnown)
    if (id.compare(QLatin1String(k.id), Qt::CaseInsensitive) == 0) return QStandardPaths::writableLocation(k.where);
  return {};
}

QString clientGuidArgument(const QString& text) {
  // Only the length and the braces are checked, not the digits.
  if (text.size() == 36) return u'{' + text + u'}';
  if (text.size() == 38 && text.startsWith(u'{') && text.endsWith(u'}')) return text;
  return {};
}

uint32_t textHash(const QString& text) {
  uint32_t crc = 0xFFFFFFFFu;
  auto feed = [&crc](uint8_t byte) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  };
  // The low byte goes first whatever the host's byte order. An empty text returns the starting
  // value 0xFFFFFFFF.
  for (QChar c : text) {
    feed(uint8_t(c.unicode() & 0xFF));
    feed(uint8_t(c.unicode() >> 8));
  }
  return crc;
}

QString clientDataGuid(const QString& DialogID, const QString& AppID, const QString& ClientID) {
  // Four 32-bit words as they lie in memory: a fixed mark, then the hashes of client, application
  // and dialog. Read as an identifier, the second word gives its second and third groups.
  const uint32_t w[4] = {0x9F9A6617u, textHash(ClientID), textHash(AppID), textHash(DialogID)};
  uint8_t b[16];
  // Shifts lay each word out low byte first on any host. A client hash of 0x12345678 prints as
  // "5678-1234", while the same application hash prints byte by byte as "7856-3412".
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) b[i * 4 + k] = uint8_t(w[i] >> (8 * k));
  const uint32_t data1 = w[0];
  const uint16_t data2 = uint16_t(b[4] | (b[5] << 8));
  const uint16_t data3 = uint16_t(b[6] | (b[7] << 8));
  return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, b[8], b[9],
                           b[10], b[11], b[12], b[13], b[14], b[15]);
}

}  // namespace zel::app::filedialog
