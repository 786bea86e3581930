/*
 * Turns the two host settings into HTTPS addresses for the request service. A setting is read,
 * trimmed and checked anew each time an address is asked for, and a refused setting counts as
 * unset, so the builders return an empty result instead of a malformed address.
 */
#include "app/dialogs/requestaddresses.h"

#include "app/common/commonservices.h"
#include "app/shell/mdlapi.h"

namespace zel::app::requestaddr {

namespace {

// Tests ASCII ranges by hand, since QChar's own letter test also takes accented and non-Latin
// letters, which isDnsLabel must refuse.
bool isLetterOrDigit(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString hostSetting(const char* key) {
  const QString h = mdlAPI::TrimBlanks(settingText(QString::fromLatin1(key)));
  return isHostAndPort(h) ? h : QString();
}

}  // namespace

bool isHostAndPort(const QString& host) {
  // 253 characters for the name plus 6 for a colon and five port digits.
  if (host.isEmpty() || host.size() > 253 + 6) return false;
  const qsizetype colon = host.indexOf(u':');
  const QString name = colon < 0 ? host : host.left(colon);
  if (colon >= 0) {
    const QString port = host.mid(colon + 1);
    bool ok = false;
    const int p = port.toInt(&ok);
    if (!ok || port.isEmpty() || port.size() > 5 || p < 1 || p > 65535) return false;
    // toInt also takes a sign, so "+80" would pass the range test; this loop refuses it.
    for (QChar c : port)
      if (c < u'0' || c > u'9') return false;
  }
  if (name.isEmpty() || name.startsWith(u'.') || name.endsWith(u'.')) return false;
  for (const QString& label : name.split(u'.'))
    if (!isDnsLabel(label)) return false;
  return true;
}

bool isDnsLabel(const QString& name) {
  if (name.isEmpty() || name.size() > 63 || name.front() == u'-' || name.back() == u'-') return false;
  for (QChar c : name)
    if (!isLetterOrDigit(c) && c != u'-') return false;
  return true;
}

QString mainHost() { return hostSetting(kMainHostKey); }

QString serviceHost() {
  const QString s = hostSetting(kServiceHostKey);
  return s.isEmpty() ? mainHost() : s;
}

std::string requestEndpoint() {
  const QString h = mainHost();
  if (h.isEmpty()) return {};
  return (QStringLiteral("https://") + h + QStringLiteral("/zelrequest")).toStdString();
}

QString browserLogin(const QString& user) {
  const QString h = mainHost();
  if (h.isEmpty()) return {};
  return QStringLiteral("https://") + h + QStringLiteral("/zelloginredir?username=") +
         mdlAPI::UrlEncode(user);
}

QString signUpPage() {
  const QString h = mainHost();
  return h.isEmpty() ? QString() : QStringLiteral("https://") + h + QStringLiteral("/subscribe");
}

QString accountAddress(const QString& user) {
  const QString h = serviceHost();
  // The name is put in unescaped, so it must pass as one label; a dot in it would add another
  // level to the host.
  if (h.isEmpty() || !isDnsLabel(user)) return {};
  return QStringLiteral("https://") + user + u'.' + h + u'/';
}

}  // namespace zel::app::requestaddr
