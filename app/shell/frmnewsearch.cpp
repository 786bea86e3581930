#include "app/shell/frmnewsearch.h"

#include <QCloseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/common/visualstyles.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/windowprocs.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kLeft = QStringLiteral("Search Window Left");
const QString kTop = QStringLiteral("Search Window Top");
const QString kWidth = QStringLiteral("Search Window Width");
const QString kHeight = QStringLiteral("Search Window Height");
const QString kState = QStringLiteral("Search Window State");
constexpr int kStateMaximised = 2;

// A stored number as text; anything that is not a number counts as 0.
int wholeNumber(const QString& text) {
  bool ok = false;
  const double v = m::TrimBlanks(text).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0;
  // Clamping comes before the cast because converting a double outside the int range is undefined.
  // "14250.9" gives 14250, and "1e12" gives 2147483647.
  return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The default is turned into twips first, so a stored value and a default take the same path back:
// 950 pixels become "14250", and 14250 / 15 is 950 again. The integer division drops any
// remainder, so 14257 also gives 950.
int settingPixels(const QString& key, int defaultPixels) {
  const QString stored =
      m::GetSetting(kSection, key, QString::number(static_cast<int64_t>(defaultPixels) * frmNewSearch::kTwipsPerPixel));
  return wholeNumber(stored) / frmNewSearch::kTwipsPerPixel;
}

// The product is formed in 64 bits, so a large pixel value cannot overflow before it becomes text.
void saveTwips(const QString& key, int pixels) {
  m::SaveSetting(kSection, key, QString::number(static_cast<int64_t>(pixels) * frmNewSearch::kTwipsPerPixel));
}

// The list panel's place while no list panel is registered: a dark box that fills the window.
class EmptySearchSlot : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x10, 0x10));
  }
};

}  // namespace

frmNewSearch::frmNewSearch(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmNewSearch"));
  setWindowTitle(QStringLiteral("Search & Requests"));
  setAccessibleName(QStringLiteral("Search & Requests"));
  saveOptions = [](const ProgramOptions& o) { return saveProgramOptions(o); };
  handle_ = std::make_unique<FormHandle>(this);

  if (auto& make = formFactories().listPanel) {
    try {
      panel_ = make(this);
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("frmNewSearch: the list panel could not be made: ") + QString::fromUtf8(e.what()));
      panel_ = nullptr;
    }
  }
  ctlSearch1 = panel_ ? panel_->widget() : nullptr;
  // This covers three cases: no factory registered, a factory that threw, and a panel without a
  // widget. panel_ is cleared in the last one too, so a non-null panel_ always comes with a real
  // widget, while ctlSearch1 is never null from here on.
  if (!ctlSearch1) {
    panel_ = nullptr;
    ctlSearch1 = new EmptySearchSlot(this);
  }
  ctlSearch1->setObjectName(QStringLiteral("ctlSearch1"));
  if (ctlSearch1->accessibleName().isEmpty()) ctlSearch1->setAccessibleName(QStringLiteral("Search and requests"));

  // One tick, from creation: the window is brought inside its monitor's work area.
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(kOnScreenMs);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { tmrOnScreen_Timer(); });
  tmrOnScreen.start();

  // Runs last because sizing the window leads to Form_Resize, which uses ctlSearch1 without a null
  // check.
  Form_Load();
}

frmNewSearch::~frmNewSearch() { VisualStyles::RemoveFormTheme(this); }

void frmNewSearch::Form_Load() {
  try {
    VisualStyles::ApplyFormTheme(this);
    if (isVisible()) hide();
    procedure = new frmNewSearchWndProc(this);

    // The normal state is set before move() and resize(), so the rectangle becomes the normal
    // placement. Maximising follows at the end and leaves that placement to return to.
    setWindowState(Qt::WindowNoState);
    const QWidget* owner = parentWidget();
    const int ownerLeft = owner ? owner->x() : 0, ownerTop = owner ? owner->y() : 0;
    // With nothing stored and the owner at (100, 50), the window starts at (100, 462).
    const int left = settingPixels(kLeft, ownerLeft);
    const int top = settingPixels(kTop, ownerTop + kDefaultTopOffset);
    // The first height is the least one: it never depends on where the main window sits.
    const int w = std::max(settingPixels(kWidth, kDefaultWidth), kMinWidth);
    // A stored size below the minimum is raised: 4500 twips are 300 pixels, which become 332.
    const int h = std::max(settingPixels(kHeight, kMinHeight), kMinHeight);
    const QRect placed = m::WithinMonitors(QRect(left, top, w, h), QSize(kMinWidth, kMinHeight));
    move(placed.topLeft());
    resize(placed.size());

    // Only a maximised window is restored as such: one left minimised would come back with no
    // button and no taskbar entry to bring it up again.
    const int state = wholeNumber(m::GetSetting(kSection, kState, QStringLiteral("0")));
    if (state == kStateMaximised) setWindowState(Qt::WindowMaximized);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("frmNewSearch.Form_Load(): ") + QString::fromUtf8(e.what()));
  }
}

void frmNewSearch::tmrOnScreen_Timer() {
  tmrOnScreen.stop();
  m::KeepFormOnScreen(this);
}

void frmNewSearch::Form_Resize() {
  try {
    ctlSearch1->setGeometry(0, 0, width(), height());
    if (panel_) panel_->DoValidateColumns();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) +
               QStringLiteral(") in procedure Form_Resize of Form frmNewSearch"));
  }
}

void frmNewSearch::rememberFrameOffset() {
  // An offset taken in any other state is only provisional: haveFrameOffset_ stays false, so later
  // events replace it until one arrives in the normal state. After that only the normal state may
  // update it.
  if (!isVisible() || (haveFrameOffset_ && windowState() != Qt::WindowNoState)) return;
  // geometry() leaves the frame out and pos() includes it, so the difference is the width of the
  // left border and the height of the title bar.
  frameOffset_ = geometry().topLeft() - pos();
  haveFrameOffset_ = windowState() == Qt::WindowNoState;
}

void frmNewSearch::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  rememberFrameOffset();
  Form_Resize();
}

void frmNewSearch::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  rememberFrameOffset();
}

void frmNewSearch::SavePos() {
  if (!isVisible()) return;
  try {
    // A minimised window is restored first, so pos() and size() below describe its normal
    // placement, and the state is stored as 0.
    if (isMinimized()) setWindowState(Qt::WindowNoState);
    const bool maximised = isMaximized();
    m::SaveSetting(kSection, kState, QString::number(maximised ? kStateMaximised : 0));
    // The normal placement without leaving the maximised state (which would flicker and move it):
    // the frame's position and the client's size.
    rememberFrameOffset();
    const QRect normal = normalGeometry();
    // normalGeometry() describes the client area, while move() in Form_Load expects a frame
    // position. A normal client corner at (108, 131) with an offset of (8, 31) is saved as (100,
    // 100); without the subtraction the window would creep by the offset on each restart.
    const QPoint frame = maximised ? normal.topLeft() - frameOffset_ : pos();
    const QSize size = maximised ? normal.size() : this->size();
    saveTwips(kLeft, frame.x());
    saveTwips(kTop, frame.y());
    saveTwips(kWidth, size.width());
    saveTwips(kHeight, size.height());
  } catch (...) {
  }
}

void frmNewSearch::closeEvent(QCloseEvent* e) {
  // Must come before hide(), since SavePos does nothing for a hidden window.
  SavePos();
  // The shut-down unloads the window itself.
  if (m::ShuttingDown != 0) {
    e->accept();
    return;
  }
  try {
    hide();
    m::Options.SearchPanelShown = 0;
    if (saveOptions) saveOptions(m::Options);
  } catch (const std::exception& e2) {
    m::LogInfo(QStringLiteral("frmNewSearch.QueryUnload(): ") + QString::fromUtf8(e2.what()));
  }
  // Ignoring the event keeps the object and its panel alive, so the window can be shown again.
  e->ignore();
}

}  // namespace zel::app
