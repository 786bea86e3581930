/*
 * Turns a help topic into an address and hands it to the desktop. HelpPageAddress chooses between
 * an https site, a local page file and the shipped page, and answers with an empty string when
 * none fits; OpenHelpPage takes that empty string as its cue to read the setting again and explain
 * the failure.
 */
#include "app/common/helpsite.h"

#include <QFileInfo>
#include <QUrl>

#include "app/common/commonservices.h"
#include "engine/zel.h"
#include "platform/core/paths.h"

namespace zel::app {

namespace {

const QString kHelpSiteKey = QStringLiteral("Help Site Address");

// A page file of this computer that a browser shows: nothing else is handed to the desktop.
bool isPageFile(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  const QFileInfo f(url.toLocalFile());
  const QString suffix = f.suffix().toLower();
  // Testing isFile() as well turns away a folder whose name ends in ".html".
  return f.isFile() && (suffix == QLatin1String("html") || suffix == QLatin1String("htm"));
}

QString trimmedSetting() {
  // Web paths begin with a slash, so trailing ones are dropped before joining. A setting of only
  // slashes or blanks becomes empty and counts as not set.
  QString site = settingText(kHelpSiteKey).trimmed();
  while (site.endsWith(u'/')) site.chop(1);
  return site;
}

}  // namespace

QString ShippedHelpPage() {
  const std::string folder = plat::programFolder();
  if (folder.empty()) return {};
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString(folder) + QStringLiteral("/assets/help.html"));
  return isPageFile(page) ? page.toString(QUrl::FullyEncoded) : QString();
}

QString HelpPageAddress(const QString& webPath, const QString& section) {
  const QString site = trimmedSetting();
  if (site.isEmpty()) {
    const QString page = ShippedHelpPage();
    // An empty page is returned without the section, since callers test the result for emptiness.
    return page.isEmpty() ? page : page + u'#' + section;
  }
  if (site.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) && site.size() > 8) return site + webPath;
  QUrl page(site);
  // The setting's own fragment and query are removed, so the section appended below is the only
  // fragment.
  page.setFragment({});
  page.setQuery(QString());
  if (isPageFile(page)) return page.toString(QUrl::FullyEncoded) + u'#' + section;
  return {};
}

void OpenHelpPage(const QString& address) {
  if (!address.isEmpty()) {
    ShellOpen(address);
    return;
  }
  const QString site = trimmedSetting();
  const QString text =
      site.isEmpty()
          ? QStringLiteral("The help page that comes with Quintaro Studio is missing from its folder "
                           "(assets/help.html beside the program).\r\n\r\nInstall the program again to have it back.")
          : QStringLiteral("The setting \"Help Site Address\" holds \"%1\", which is neither an https web "
                           "address nor a help page on this computer.\r\n\r\nCorrect it, or remove it to use the "
                           "help page that comes with Quintaro Studio.")
                .arg(site.left(200));
  zelMessage(0, text.toUtf8().constData(), "Cannot Open Help", 1, "", "", 0, "", 0);
}

}  // namespace zel::app
