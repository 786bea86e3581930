// The request service's line on the "Request List" tab: the link's state, the "Account" and
// "Connect"/"Reconnect" buttons, and the request app's address for the karaoke screen's QR code.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/linkstatus.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

// Shows the request link's state on lStatus3 and keeps the reconnect button and the request tab's
// icon in step with it. updateStatus stores the longer explanation in linkStatusTag, and the two
// click handlers show that stored text in a message box. linkStatusEvent tells a single click from
// a double click by holding the single one back on tmrStatusClick. buildLinkStatus has to run
// first, since it installs the event filter and makes the connections.
void ctlSearch::updateStatus(int32_t onOff, const QString& stext) {
  const char* const proc = "updateStatus";
  auto s = [&](const std::function<void()>& step) { trapStep(proc, __LINE__, step); };
  s([&] {
    // This return leaves only the lambda. A repeated state skips the list refresh, yet the text,
    // buttons and icon below are still brought up to date.
    if (onOff == lastLinkState) return;
    lastLinkState = onOff;
    UpdateList(1);
  });
  const LinkStatusLook look = linkStatusLook(onOff, stext.toStdU16String());
  s([&] {
    if (look.draw) {
      const QString text = QString::fromStdU16String(look.text);
      lStatus3->setProperty("StatusText", text);
      lStatus3->setProperty("StatusColour", static_cast<uint>(look.colour));
      lStatus3->setProperty("StatusKind", look.kind);
      // The check aid reads the words; the pictogram is drawn only.
      lStatus3->setProperty("uiValue", text);
      lStatus3->setAccessibleDescription(text);
      zelDrawStatusText(lStatus3->drawTarget(), look.text.c_str(), u"", static_cast<int32_t>(look.colour), 0, look.kind);
    }
    // Without setTag the earlier explanation stays, so a click may show words from a previous
    // update.
    if (look.setTag) linkStatusTag = QString::fromStdU16String(look.tag);
    if (look.log) m::LogInfo(QStringLiteral("Request service status: ") + stext);
  });
  s([&] {
    cmdServer->show();
    if (look.button == LinkStatusLook::kHidden) {
      cmdReconnect->hide();
    } else {
      cmdReconnect->setText(look.button == LinkStatusLook::kConnect ? QStringLiteral("Connect") : QStringLiteral("Reconnect"));
      cmdReconnect->setAccessibleName(cmdReconnect->text());
      cmdReconnect->show();
      cmdReconnect->raise();
    }
  });
  s([&] {
    // The setting is read at each update, so a change to it reaches the icon with the next status.
    const bool enabled = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Webapp Enabled"), QStringLiteral("0")) ==
                         QStringLiteral("1");
    ctlTabStrip1->SetReqStatus(requestTabIcon(onOff, enabled));
  });
  lStatus3->update();
}

void ctlSearch::setAddr(const QString& addr) {
  // The address becomes a QR code guests scan: only a web address is worth one.
  const QString a = m::TrimBlanks(addr);
  if (!a.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
      !a.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
    m::LogInfo(QStringLiteral("setAddr: not a web address, no QR code: ") + a);
    return;
  }
  trapStep("setAddr", __LINE__, [&] { m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("HTTP URL"), a); });
  trapStep("setAddr", __LINE__, [&] { zelAddQRCode(2); });
}

void ctlSearch::cmdServer_Click() {
  // The button stays disabled until the last line, so a new early return in between would have to
  // enable it again.
  cmdServer->setEnabled(false);
  ctlTabStrip1->FlashRed(0);
  preStop();
  if (stopPlaylistPreview && m::Options.PlaylistPlayerShown == 1) stopPlaylistPreview();
  RequestServiceWindow* server = requestServiceWindow();
  if (server && server->widget()) {
    QWidget* w = server->widget();
    // A window that is already open is hidden first, so that the code below can show it again as a
    // modal one.
    if (w->isVisible()) w->hide();
    server->chkEnableFWRO_Click();
    if (!w->isVisible()) {
      if (showServerDialog) showServerDialog(w);
      else {
        // Qt applies a changed modality only when the window is next shown, so this has to precede
        // show().
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
      }
    }
  }
  cmdServer->setEnabled(true);
}

void ctlSearch::cmdReconnect_Click() {
  m::LogInfo(QStringLiteral("cmdReconnect_Click() (from status bar)"));
  // The button comes back when updateStatus next gets a look that asks for it.
  cmdReconnect->hide();
  if (RequestServiceWindow* server = requestServiceWindow()) server->loginandstart();
  ctlTabStrip1->FlashRed(0);
}

void ctlSearch::lStatus3_Click() {
  if (linkStatusTag.isEmpty()) return;
  const QString text = QStringLiteral("Server Connection Status: \r\n\r\n") + linkStatusTag +
                       QStringLiteral("\r\n\r\nClick the \"Account\" Button for more details.");
  // The temporary byte array lives until the call returns, which keeps the pointer valid that
  // long.
  zelMessage(0, text.toUtf8().constData(), "Server Status", 0, "", "", 0, "", 0);
}

void ctlSearch::lStatus3_DblClick() {
  ctlTabStrip1->FlashRed(0);
  RequestServiceWindow* server = requestServiceWindow();
  // Unlike the single click, this also needs the service window and an account that has been
  // given.
  if (!server || !server->accountGiven() || linkStatusTag.isEmpty()) return;
  const QString text = QStringLiteral("Server Status: ") + linkStatusTag +
                       QStringLiteral("\r\n\r\nClick the \"Account\" Button for more details.");
  zelMessage(0, text.toUtf8().constData(), "Server Status", 0, "", "", 0, "", 0);
}

// Qt sends a double click as press, release, double-click, release. The first release starts the
// timer, the double-click stops it and sets statusDoubleClicked, and the last release sees the
// flag, starts nothing and clears it. A lone click lets the timer run out, which calls
// lStatus3_Click.
bool ctlSearch::linkStatusEvent(QObject* watched, QEvent* e) {
  if (watched != lStatus3) return false;
  // The cast holds for mouse events only, so the callers test the event type before they call
  // this.
  const auto left = [e] { return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton; };
  if (e->type() == QEvent::MouseButtonPress && left()) {
    statusDoubleClicked = false;
    return false;
  }
  if (e->type() == QEvent::MouseButtonRelease && left()) {
    // The release that ends a double click shows nothing more.
    if (!statusDoubleClicked) tmrStatusClick.start(QApplication::doubleClickInterval());
    statusDoubleClicked = false;
    return true;
  }
  if (e->type() == QEvent::MouseButtonDblClick) {
    tmrStatusClick.stop();
    statusDoubleClicked = true;
    lStatus3_DblClick();
    return true;
  }
  return false;
}

void ctlSearch::buildLinkStatus() {
  lStatus3->installEventFilter(this);
  tmrStatusClick.setObjectName(QStringLiteral("tmrStatusClick"));
  // Single shot, so that one click brings one message box and not a repeating one.
  tmrStatusClick.setSingleShot(true);
  connect(&tmrStatusClick, &QTimer::timeout, this, [this] { lStatus3_Click(); });
  connect(cmdServer, &QPushButton::clicked, this, [this] { cmdServer_Click(); });
  connect(cmdReconnect, &QPushButton::clicked, this, [this] { cmdReconnect_Click(); });
}

}  // namespace zel::app
