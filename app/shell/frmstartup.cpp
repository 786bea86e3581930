/*
 * Shows one splash window with a status line over a painted background. load() creates the single
 * instance and instance() finds it; the pointer empties itself when the window is deleted.
 * ShowText disables the window and stops the hide timer, and InitDeath enables it and starts that
 * timer. A running timer is therefore the sign that the splash may go, and input handlers test it
 * through Form_Click. Both the timer and Form_Click end in unload, which hides the window, enables
 * the main windows and closes it.
 */
#include "app/shell/frmstartup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace {
// A QPointer becomes null when its object is destroyed, so after the splash deletes itself load()
// makes a new one instead of returning a dangling pointer.
QPointer<frmStartup>& loaded() {
  static QPointer<frmStartup> p;
  return p;
}
constexpr int kWidth = 440, kHeight = 250;  // 6,600 x 3,750 twips
}  // namespace

frmStartup* frmStartup::instance() { return loaded().data(); }

frmStartup* frmStartup::load() {
  if (!loaded()) loaded() = new frmStartup;
  return loaded().data();
}

frmStartup::frmStartup() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmStartup"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9 - Loading"));
  // close() in unload relies on this to delete the object; no other code here does so.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  setCursor(Qt::WaitCursor);
  setFocusPolicy(Qt::StrongFocus);
  handle_ = std::make_unique<FormHandle>(this);

  lblInfo = new QLabel(this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setAccessibleName(QStringLiteral("Product information"));
  lblInfo->setText(QStringLiteral("Version %1.%2.%3")
                       .arg(ZEL_VERSION_MAJOR)
                       .arg(ZEL_VERSION_MINOR)
                       .arg(ZEL_VERSION_PATCH));
  lblInfo->setGeometry(16, 176, kWidth - 32, 18);
  lblStatus = new QLabel(QStringLiteral("Initializing..."), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setAccessibleName(QStringLiteral("Start-up status"));
  lblStatus->setGeometry(16, 212, kWidth - 32, 20);
  for (QLabel* l : {lblInfo, lblStatus}) {
    l->setTextFormat(Qt::PlainText);
    QPalette lp = l->palette();
    lp.setColor(QPalette::WindowText, l == lblInfo ? QColor(0xA0, 0xA0, 0xA0) : QColor(Qt::white));
    l->setPalette(lp);
  }

  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - QPoint(kWidth / 2, kHeight / 2));

  tmrHide.setObjectName(QStringLiteral("tmrHide"));
  tmrHide.setInterval(2000);
  tmrHide.setSingleShot(true);
  connect(&tmrHide, &QTimer::timeout, this, &frmStartup::unload);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { mdlAPI::KeepFormOnScreen(this); });
}

frmStartup::~frmStartup() {
  // The splash holds the input until it goes: then the main window takes it.
  if (!unloading_ && mdlAPI::MainWindowLoaded == 1 && mdlAPI::Panels.enableMainWindows)
    mdlAPI::Panels.enableMainWindows();
}

void frmStartup::ShowText(const QString& text) {
  // Also takes back an earlier InitDeath: new work keeps the splash up.
  tmrHide.stop();
  setEnabled(false);
  lblStatus->setText(text + QStringLiteral("..."));
  // Painted at once, because the caller may go on working without returning to the event loop.
  lblStatus->repaint();
}

// Override cursors are a stack, so they are popped until none is left; a single restore would
// leave the wait cursor up if several had been pushed.
void frmStartup::InitDeath() {
  tmrHide.start();
  unsetCursor();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  setEnabled(true);
}

void frmStartup::Form_Click() {
  // The timer is active only between InitDeath and the end, so clicks during the work are ignored.
  if (tmrHide.isActive() && isVisible()) {
    tmrHide.stop();
    unload();
  }
}

void frmStartup::unload() {
  if (unloading_) return;
  // Set before hide(), because hiding can change the activation and lead back here through
  // changeEvent.
  unloading_ = true;
  hide();
  if (mdlAPI::MainWindowLoaded == 1 && mdlAPI::Panels.enableMainWindows)
    mdlAPI::Panels.enableMainWindows();
  // The deletion is deferred to the event loop, so the handlers that led here can still return
  // through this object.
  close();  // deletes the window
}

void frmStartup::mousePressEvent(QMouseEvent*) { Form_Click(); }
void frmStartup::mouseReleaseEvent(QMouseEvent*) { Form_Click(); }

void frmStartup::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) Form_Click();
  else QWidget::keyPressEvent(e);
}

void frmStartup::changeEvent(QEvent* e) {
  // Only losing the activation counts; the same event also arrives when the window becomes active.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) Form_Click();
  QWidget::changeEvent(e);
}

void frmStartup::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  tmrOnScreen.start();
}

void frmStartup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  // A stage light from the upper left over a dark floor.
  QRadialGradient light(QPointF(90, 40), 330);
  light.setColorAt(0, QColor(0x2A, 0x3C, 0x78));
  light.setColorAt(0.6, QColor(0x10, 0x14, 0x2A));
  light.setColorAt(1, Qt::black);
  p.fillRect(rect(), light);
  // A record's grooves on the right.
  const QPointF centre(kWidth - 70, 80);
  // Draws eight rings with radii 60, 54 and so on down to 18; the next, 12, is below the limit.
  // The radius is added to each colour part, so red runs from 0x30 + 60 = 108 outside to 66 at the
  // innermost ring.
  for (int r = 60; r >= 14; r -= 6) {
    p.setPen(QPen(QColor(0x30 + r, 0x30 + r, 0x40 + r, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
  }
  p.setBrush(QColor(0xD0, 0x40, 0x50));
  p.setPen(Qt::NoPen);
  p.drawEllipse(centre, 10, 10);
  // The title.
  QFont title = font();
  title.setPixelSize(32);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(20, 60, kWidth - 140, 44), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Quintaro Studio"));
  // Copied from the title font, so the digit stays bold and only its size changes.
  QFont nine = title;
  nine.setPixelSize(53);
  p.setFont(nine);
  p.setPen(QColor(0xFF, 0xC0, 0x40));
  p.drawText(QRect(20, 100, 120, 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("9"));
  QFont sub = font();
  sub.setPixelSize(13);
  p.setFont(sub);
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  p.drawText(QRect(70, 120, kWidth - 90, 30), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Karaoke & DJ Host"));
  p.setPen(QColor(0x40, 0x40, 0x58));
  p.drawLine(16, 204, kWidth - 16, 204);
}

}  // namespace zel::app
