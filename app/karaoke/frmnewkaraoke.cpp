/*
 * Wraps the preview control in a small fixed-size tool window, restores its last position and
 * refreshes it three times after construction. The constructor wires the control and the timer,
 * then calls Form_Load; the ticks come later, from the event loop. Positions are stored in twips,
 * 15 to a pixel, so SavePos multiplies and Form_Load divides. A close by hand ends in a hide, and
 * only a close during shut-down is accepted.
 */
#include "app/karaoke/frmnewkaraoke.h"

#include <QCloseEvent>

#include "app/common/visualstyles.h"
#include "app/karaoke/karaokeseams.h"
#include "app/mixer/mixerforms.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/windowprocs.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// `step` fills the "line" slot of the message: "2" marks a failure in KeepFormOnScreen, "3" one in
// the redraw.
void logError(const char* step, const std::exception& e) {
  m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) + QStringLiteral(") line ") +
             QString::fromUtf8(step) + QStringLiteral(" in procedure tmrOnScreen_Timer of Form frmNewKaraoke"));
}

}  // namespace

frmNewKaraoke::frmNewKaraoke(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmNewKaraoke"));
  setWindowTitle(QStringLiteral("Video Preview"));
  setAccessibleName(QStringLiteral("Video Preview"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
  setPalette(pal);
  setAutoFillBackground(true);
  ctlKaraoke1 = new ctlKaraoke(this);
  ctlKaraoke1->setObjectName(QStringLiteral("ctlKaraoke1"));
  ctlKaraoke1->move(2, 2);
  connect(ctlKaraoke1, &ctlKaraoke::Resized, this, [this] { sizeToPreview(); });
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { tmrOnScreen_Timer(); });
  tmrOnScreen.start();
  Form_Load();
}

frmNewKaraoke::~frmNewKaraoke() { VisualStyles::RemoveFormTheme(this); }

void frmNewKaraoke::Form_Load() {
  try {
    VisualStyles::ApplyFormTheme(this);
    if (isVisible()) hide();
    const QWidget* owner = parentWidget();
    int searchWidth = kSearchDefaultWidth;
    // The search window counts only as a direct child of the owner. Without it, an owner at x =
    // 100 gives (100 + 950) * 15 = 15750 twips, which the division below turns back into 1050
    // pixels.
    if (owner)
      if (const QWidget* search = owner->findChild<QWidget*>(QStringLiteral("frmNewSearch"),
                                                             Qt::FindDirectChildrenOnly))
        searchWidth = search->width();
    const int defLeft = ((owner ? owner->x() : 0) + searchWidth) * kTwipsPerPixel;
    const int defTop = ((owner ? owner->y() : 0) + kDefaultTopOffset) * kTwipsPerPixel;
    const int left = zelGetRegInt("Karaoke Window Left", defLeft) / kTwipsPerPixel;
    const int top = zelGetRegInt("Karaoke Window Top", defTop) / kTwipsPerPixel;
    move(left, top);
    procedure = new frmNewKaraokeWndProc(this);
    sizeToPreview();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("frmNewKaraoke.Form_Load(): ") + QString::fromUtf8(e.what()));
  }
}

// Comes to 296 x 221 pixels for the smaller preview and 402 x 289 otherwise.
void frmNewKaraoke::sizeToPreview() {
  // Client sizes in twips; the frame is the window manager's.
  if (m::Options.SmallerPreview == 1) setFixedSize(4440 / kTwipsPerPixel, 3315 / kTwipsPerPixel);
  else setFixedSize(6030 / kTwipsPerPixel, 4335 / kTwipsPerPixel);
}

void frmNewKaraoke::tmrOnScreen_Timer() {
  ++ticks_;
  // Ticks fall at about 200, 400 and 900 ms: the second lengthens the interval and the third stops
  // the timer.
  if (ticks_ == 2) tmrOnScreen.setInterval(500);
  if (ticks_ >= 3) tmrOnScreen.stop();
  try {
    m::KeepFormOnScreen(this);
  } catch (const std::exception& e) {
    logError("2", e);
  }
  try {
    update();
    ctlKaraoke1->doRefresh();
    repaint();
  } catch (const std::exception& e) {
    logError("3", e);
  }
}

void frmNewKaraoke::SavePos() {
  // A hidden window saves nothing, so closeEvent has to call this before it hides the window.
  if (!isVisible()) return;
  try {
    if (windowState() != Qt::WindowNoState) setWindowState(Qt::WindowNoState);
    zelSetRegInt("Karaoke Window Left", x() * kTwipsPerPixel);
    zelSetRegInt("Karaoke Window Top", y() * kTwipsPerPixel);
  } catch (...) {
  }
}

void frmNewKaraoke::closeEvent(QCloseEvent* e) {
  SavePos();
  if (m::ShuttingDown != 0) {
    e->accept();
    return;
  }
  // Ignored before anything that may throw, so the window object survives a failure below.
  e->ignore();
  try {
    zelSetRegInt("Show Karaoke", 0);
    hide();
    storeShared(m::ProgramVideoSettings.showCdgOnTv, 0);
    if (frmMain* f = frmMain::instance(); f && f->karaokeOutput()) f->karaokeOutput()->cdgSet();
    if (m::AdvancedOptionsOpen == -1 && mixerSeams().unloadAdvancedVideo)
      mixerSeams().unloadAdvancedVideo();
  } catch (const std::exception& e2) {
    m::LogInfo(QStringLiteral("frmNewKaraoke.QueryUnload(): ") + QString::fromUtf8(e2.what()));
  }
}

}  // namespace zel::app
