/*
 * Routes two shell jobs, opening an address and bringing a window onto a screen, through one
 * replaceable pair of functions, and reads texts from the settings store. The pair is made with
 * the defaults on first use, and an empty member given to setCommonShellServices puts its default
 * back. The default for windows picks a screen and lets keepRectInArea work out the new position.
 */
#include "app/common/commonservices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>

#include "app/widgets/qtuiqueue.h"
#include "engine/zel.h"
#include "platform/shell/openurl.h"

namespace zel::app {

namespace {

void defaultShellOpen(const QString& address) {
  // xdg-open may take a while to hand over (or to fail): it is waited for off the UI thread, and a
  // page it could not open is named in a box.
  std::thread([url = address.toStdString()] {
    std::string why;
    if (plat::openUrl(url, std::chrono::seconds(5), &why)) return;
    widgets::postToUiThread([url, why] {
      const std::string text = "This page could not be opened:\r\n\r\n" + url + "\r\n\r\n" + why + ".";
      zelMessage(0, text.c_str(), "Cannot Open Page", 1, "", "", 0, "", 0);
    });
  }).detach();
}

// The screen that holds the rectangle's centre wins; failing that, the one whose centre is
// nearest, by squared distance in 64 bits. Null when there is no screen at all.
QScreen* nearestScreen(const QRect& r) {
  if (QScreen* s = QGuiApplication::screenAt(r.center())) return s;
  QScreen* best = QGuiApplication::primaryScreen();
  qint64 bestDistance = -1;
  for (QScreen* s : QGuiApplication::screens()) {
    const QPoint d = s->geometry().center() - r.center();
    const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    if (bestDistance < 0 || distance < bestDistance) {
      best = s;
      bestDistance = distance;
    }
  }
  return best;
}

void defaultKeepFormOnScreen(QWidget* form) {
  if (!form) return;
  const QRect r = form->frameGeometry();
  QScreen* s = nearestScreen(r);
  if (!s) return;
  const QPoint to = keepRectInArea(r, s->availableGeometry());
  if (to != r.topLeft()) form->move(to);
}

CommonShellServices& services() {
  static CommonShellServices s{defaultShellOpen, defaultKeepFormOnScreen};
  return s;
}

}  // namespace

void setCommonShellServices(CommonShellServices in) {
  services().shellOpen = in.shellOpen ? std::move(in.shellOpen) : defaultShellOpen;
  services().keepFormOnScreen = in.keepFormOnScreen ? std::move(in.keepFormOnScreen) : defaultKeepFormOnScreen;
}

const CommonShellServices& commonShellServices() { return services(); }

void ShellOpen(const QString& address) {
  if (!address.isEmpty()) services().shellOpen(address);
}

void KeepFormOnScreen(QWidget* form) { services().keepFormOnScreen(form); }

// In an area 1920 wide from 0, a rectangle 400 wide at 1800 goes to 1520; one 2000 wide goes to
// -80 and then back to 0, so the left edge wins.
QPoint keepRectInArea(const QRect& r, const QRect& area) {
  int left = r.left(), top = r.top();
  const int right = area.left() + area.width(), bottom = area.top() + area.height();
  if (left + r.width() > right) left = right - r.width();
  if (left < area.left()) left = area.left();
  if (top + r.height() > bottom) top = bottom - r.height();
  if (top < area.top()) top = area.top();
  return {left, top};
}

QString settingText(const QString& key, const QString& fallback) {
  constexpr int kChars = 2048;
  char16_t buffer[kChars] = {};
  const std::u16string k = key.toStdU16String();
  // Only a negative result selects the fallback; a text that is there but empty comes back empty.
  if (zelGetReg(u"Settings", k.c_str(), buffer, kChars) < 0) return fallback;
  qsizetype n = 0;
  while (n < kChars && buffer[n] != 0) ++n;
  return QString::fromUtf16(buffer, n);
}

}  // namespace zel::app
