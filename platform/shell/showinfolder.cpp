/*
 * Tries the file manager over the session bus first and falls back to opening the parent folder
 * when the bus, the service or the call fails.
 */
#include "platform/shell/showinfolder.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QUrl>

#include "platform/shell/openurl.h"

namespace plat {

namespace {

constexpr int kCallTimeoutMs = 3000;

}  // namespace

bool showInFolder(const std::string& path) {
  if (path.empty()) return false;
  const QString file = QString::fromStdString(path);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusInterface fm(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                      QStringLiteral("org.freedesktop.FileManager1"), bus);
    if (fm.isValid()) {
      fm.setTimeout(kCallTimeoutMs);
      // A URI proper: blanks, quotes and the like percent-encoded.
      const QDBusMessage reply =
          fm.call(QStringLiteral("ShowItems"), QStringList{QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())}, QString());
      // A timeout comes back as an error message too, so a file manager that takes over 3 seconds
      // also ends in the fallback.
      if (reply.type() != QDBusMessage::ErrorMessage) return true;
    }
  }
  // For /home/a/b.txt this is /home/a.
  const QString folder = QFileInfo(file).absolutePath();
  return openUrl(QUrl::fromLocalFile(folder).toString().toStdString());
}

}  // namespace plat
