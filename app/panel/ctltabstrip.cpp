/*
 * Draws a row of four tabs and tells the panel through TabClick which one was chosen. Mouse
 * presses on the tabs, the status picture and the arrow come in through the event filter and end
 * in selectTab, as do SetCurTab and a drag that rests long enough on a tab. CurTab and hoverTab_
 * decide the colours, and a change to them shows once ResetHilites has run; a new CurTab needs
 * layoutTabs too. Two timers run beside this, one counting how long a drag rests, the other
 * blinking the new-request arrow.
 */
#include "app/panel/ctltabstrip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <exception>

#include "app/common/visualstyles.h"
#include "app/panel/panelrules.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/formfonts.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"

namespace zel::app {

namespace m = mdlAPI;
using panel::fromBgr;

namespace {

// The order fixes the tab numbers that TabClick sends and that selectTab tests, such as 3 for the
// request list.
const char* const kCaptions[ctlTabStrip::kTabs] = {"Music Database", "Karaoke Queue", "Saved Singers",
                                                   "Request List"};
constexpr int kRequestCaptionWidth = 90;  // 1350 twips: room for the status picture
constexpr int kStatusPicture = 16;
constexpr int kArrowLeft = 428, kArrowWidth = 96, kArrowHeight = 22;
constexpr int kBoxTop = 4;

// Shared by the catch blocks below: an exception must not travel out through Qt's event handling,
// so it ends as a log line.
void logError(const char* prefix, const std::exception& e) {
  m::LogInfo(QString::fromUtf8(prefix) + QString::fromUtf8(e.what()));
}

// The request service's three states: not in use, enabled but not connected, connected.
QPixmap statusPicture(int state) {
  QPixmap p(kStatusPicture, kStatusPicture);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor fills[3] = {QColor(0x70, 0x70, 0x70), QColor(0xF0, 0xB0, 0x20), QColor(0x30, 0xD0, 0x40)};
  g.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
  // `state` is used as an index without a check, so callers must keep it within 0..2.
  g.setBrush(fills[state]);
  g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return p;
}

// The new-request arrow, pointing back at the "Request List" tab.
QPixmap arrowPicture() {
  QPixmap p(kArrowWidth, kArrowHeight);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QPainterPath a;
  // The tip is at (2, 11) and the head's base at x = 14. The shaft runs from there to x = 30,
  // which leaves 4 pixels before the text at x = 34.
  a.moveTo(2, kArrowHeight / 2.0);
  a.lineTo(14, 2);
  a.lineTo(14, 7);
  a.lineTo(30, 7);
  a.lineTo(30, kArrowHeight - 7);
  a.lineTo(14, kArrowHeight - 7);
  a.lineTo(14, kArrowHeight - 2);
  a.closeSubpath();
  g.fillPath(a, QColor(0xFF, 0x30, 0x30));
  g.setPen(Qt::white);
  const QFont f = widgets::formFontInPixels(QStringLiteral("Calibri"), 12, true);
  g.setFont(f);
  g.drawText(QRect(34, 0, kArrowWidth - 34, kArrowHeight), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("New!"));
  return p;
}

// A tab body: its rounded shape in the tab's colour.
class TabBody : public QWidget {
 public:
  TabBody(ctlTabStrip* strip, int index) : QWidget(strip), strip_(strip), index_(index) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fromBgr(ctlTabStrip::kLineColour), 1));
    // The colour is asked for at each paint, so update() is enough to show a new current or
    // hovered tab.
    p.setBrush(strip_->tabFill(index_));
    // The shape is taller than the widget: its bottom edge falls at height + 4.5 and is clipped
    // away, so only the top corners look round and the tab seems open below.
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() + 4.0), 5, 5);
  }

 private:
  // Also the parent widget, which deletes this body, so the pointer stays valid and is not owned.
  ctlTabStrip* strip_;
  int index_;
};

}  // namespace

ctlTabStrip::ctlTabStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ctlTabStrip1"));
  setAccessibleName(QStringLiteral("List tabs"));
  VisualStyles::markUserControl(this);
  setAcceptDrops(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  for (int i = 0; i < kTabs; ++i) {
    auto* body = new TabBody(this, i);
    body->setObjectName(QStringLiteral("iClicker_%1").arg(i));
    body->setAccessibleName(QString::fromUtf8(kCaptions[i]));
    body->installEventFilter(this);
    iClicker[i] = body;
    auto* label = new QLabel(QString::fromUtf8(kCaptions[i]), body);
    label->setObjectName(QStringLiteral("lTab_%1").arg(i));
    label->setAccessibleName(QString::fromUtf8(kCaptions[i]));
    label->setAlignment(Qt::AlignCenter);
    const QFont f = widgets::formFont(QStringLiteral("Calibri"), 11.25, true);
    label->setFont(f);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // The caption covers its tab body and gets the mouse press first, so it needs the filter as
    // well as the body.
    label->installEventFilter(this);
    lTab[i] = label;
  }
  for (int s = 0; s < 3; ++s) imgStat_[s] = statusPicture(s);
  // A child of tab 3, so its geometry is relative to that tab and not to the strip.
  imgReqStat = new QLabel(iClicker[3]);
  imgReqStat->setObjectName(QStringLiteral("imgReqStat"));
  imgReqStat->setAccessibleName(QStringLiteral("Request service status"));
  imgReqStat->setPixmap(imgStat_[0]);
  imgReqStat->installEventFilter(this);

  iFlasher = new QLabel(this);
  iFlasher->setObjectName(QStringLiteral("iFlasher"));
  iFlasher->setAccessibleName(QStringLiteral("New requests"));
  iFlasher->setPixmap(arrowPicture());
  iFlasher->setGeometry(kArrowLeft, 0, kArrowWidth, kArrowHeight);
  iFlasher->installEventFilter(this);
  iFlasher->hide();

  chkBestMatch = new QCheckBox(QStringLiteral("Sort by Relevance"), this);
  chkBestMatch->setObjectName(QStringLiteral("chkBestMatch"));
  chkBestMatch->setAccessibleName(QStringLiteral("Sort by Relevance"));
  chkShowTitles = new QCheckBox(QStringLiteral("Use Friendly Titles"), this);
  chkShowTitles->setObjectName(QStringLiteral("chkShowTitles"));
  chkShowTitles->setAccessibleName(QStringLiteral("Use Friendly Titles"));
  for (QCheckBox* box : {chkBestMatch, chkShowTitles}) {
    QFont f = box->font();
    f.setPixelSize(11);
    box->setFont(f);
    box->setFocusPolicy(Qt::NoFocus);
    box->hide();
    // Marked, so that the dark caption takes the band's colour.
    plat::setWindowUserData(widgets::windowOf(box), 1);
    VisualStyles::ApplyControlTheme(box);
  }
  // While this is -1 the click handlers below return at once, so values set by code are not taken
  // for the user's choice. A setting not stored yet counts as on.
  updatingBM_ = -1;
  chkShowTitles->setChecked(zelGetRegInt("Show Friendly Titles", 1) != 0);
  chkBestMatch->setChecked(zelGetRegInt("Best Match", 1) != 0);
  updatingBM_ = 0;
  connect(chkShowTitles, &QCheckBox::clicked, this, [this](bool on) {
    if (updatingBM_ == -1) return;
    zelSetRegInt("Show Friendly Titles", on ? 1 : 0);
    Q_EMIT ShowTitleClick(on ? 1 : 0);
  });
  // Unlike the titles box, this one only emits its signal and stores nothing here; UpdateBM reads
  // the stored value back.
  connect(chkBestMatch, &QCheckBox::clicked, this, [this](bool on) {
    if (updatingBM_ == -1) return;
    Q_EMIT BestMatchClick(on ? 1 : 0);
  });

  tmrHover.setObjectName(QStringLiteral("tmrHover"));
  tmrHover.setInterval(kHoverMs);
  connect(&tmrHover, &QTimer::timeout, this, [this] { tmrHover_Timer(); });
  tmrFlashArrow.setObjectName(QStringLiteral("tmrFlashArrow"));
  tmrFlashArrow.setInterval(kFlashMs);
  connect(&tmrFlashArrow, &QTimer::timeout, this, [this] { tmrFlashArrow_Timer(); });

  setFixedHeight(kHeight);
  // Needs the tabs, captions and status picture created above, since it places all of them.
  layoutTabs();
  ResetHilites();
}

void ctlTabStrip::UpdateBM() {
  updatingBM_ = -1;
  chkBestMatch->setChecked(zelGetRegInt("Best Match", 1) != 0);
  updatingBM_ = 0;
}

void ctlTabStrip::SetCurTab(int32_t Index, bool, bool force) {
  try {
    if (Index < 0 || Index >= kTabs) throw std::out_of_range("no such tab");
    // 4 matches no tab, so selectTab sees a change and emits TabClick even if the tab is already
    // open. SetCurTab(2) without `force` on open tab 2 emits nothing.
    if (force) CurTab = 4;
    selectTab(Index, Qt::LeftButton);
  } catch (const std::exception& e) {
    logError("Error (ctlTabStrip) 10: ", e);
  }
}

// Ends a running hover first, so its timer can't open another tab afterwards. Only the left button
// changes the tab; other buttons just refresh the colours and boxes.
void ctlTabStrip::selectTab(int32_t tab, Qt::MouseButton button) {
  try {
    tmrHover.stop();
    hoverTab_ = -1;
    ResetHilites();
    if (button == Qt::LeftButton) {
      if (tab == 3) FlashRed(0);
      if (tab != CurTab) {
        // Set before the signal goes out, so that a slot asking for the current tab gets the new
        // one.
        CurTab = tab;
        layoutTabs();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Q_EMIT TabClick(tab);
        QApplication::restoreOverrideCursor();
      } else if (tab == 3) {
        Q_EMIT TabClick(3);
      }
    }
    // Tested against CurTab and not `tab`, which differ after a right click. The two boxes share
    // one place, and these conditions never show both.
    chkShowTitles->setVisible(CurTab == 2 || CurTab == 3);
    chkBestMatch->setVisible(CurTab == 0);
    ResetHilites();
  } catch (const std::exception& e) {
    logError("Error (ctlTabStrip) 8: ", e);
  }
}

void ctlTabStrip::FlashRed(int32_t Red) {
  try {
    // Stopping and zeroing first lets a second call during blinking start a full new run.
    tmrFlashArrow.stop();
    flashCount_ = 0;
    if (Red == 1) {
      iFlasher->show();
      iFlasher->raise();
      // "1" means the arrow is lit now, so the first tick hides it.
      flashTag_ = QStringLiteral("1");
      tmrFlashArrow.start();
    } else {
      iFlasher->hide();
    }
  } catch (const std::exception& e) {
    logError("Error (ctlTabStrip) 12: ", e);
  }
}

void ctlTabStrip::tmrFlashArrow_Timer() {
  ++flashCount_;
  if (flashCount_ >= kFlashTicks) {
    // This call also hides the arrow, so the show() has to come after it.
    FlashRed(0);
    // Lit from now on, until the tab is chosen.
    iFlasher->show();
    return;
  }
  if (flashTag_ == QStringLiteral("1")) {
    flashTag_ = QStringLiteral("0");
    iFlasher->hide();
  } else {
    flashTag_ = QStringLiteral("1");
    iFlasher->show();
  }
}

// isHidden() looks at the arrow's own state, so the answer doesn't depend on the strip's window
// being on screen. Between two blinks it is false.
bool ctlTabStrip::arrowShown() const { return !iFlasher->isHidden(); }

void ctlTabStrip::SetReqStatus(int32_t Status) {
  if (Status < 0 || Status > 2) {
    m::LogInfo(QStringLiteral("Error (ctlTabStrip) 13: no status picture ") + QString::number(Status));
    return;
  }
  imgReqStat->setPixmap(imgStat_[static_cast<size_t>(Status)]);
}

// Returns -1 off the tabs. Neighbours share an edge column, and there the lower number wins: x =
// kTabWidth gives tab 0, not tab 1.
int32_t ctlTabStrip::tabAt(QPoint pos) const {
  for (int i = 0; i < kTabs; ++i) {
    const QRect r = iClicker[i]->geometry();
    // The rectangle's right and bottom edges count as inside.
    if (pos.x() >= r.left() && pos.x() <= r.left() + r.width() && pos.y() >= r.top() &&
        pos.y() <= r.top() + r.height())
      return i;
  }
  return -1;
}

// Follows a drag and returns whether it should look accepted at this place. Off the tabs it leaves
// the timer running, and the next tick finds the pointer outside and ends the hover.
bool ctlTabStrip::dragOverTab(int32_t tab, QPoint pos) {
  dragPos_ = pos;
  dragInside_ = true;
  // Remembers the tab a hover has just opened, so resting on it doesn't start another count.
  // Moving off that tab forgets it.
  if (tab != openedByHover_) openedByHover_ = -1;
  if (tab < 0) return false;
  // Neither the database tab nor a message drag opens anything by hovering.
  if (tab == 0 || m::MessageDragFlag == 1) {
    stopHover();
    ResetHilites();
    return false;
  }
  if (tab == openedByHover_) return true;
  if (tab != hoverTab_) hoverCount_ = 0;
  hoverTab_ = tab;
  ResetHilites();
  // Started only when idle, because move events keep coming and each restart would put the tick
  // off again.
  if (!tmrHover.isActive()) tmrHover.start();
  return true;
}

void ctlTabStrip::dragLeft() {
  dragInside_ = false;
  openedByHover_ = -1;
}

void ctlTabStrip::stopHover() {
  tmrHover.stop();
  hoverTab_ = -1;
}

// Each tick checks the last reported drag position against the hovered tab, with the same
// inclusive edges as tabAt, and opens the tab at tick kHoverTicks.
void ctlTabStrip::tmrHover_Timer() {
  try {
    ++hoverCount_;
    if (hoverTab_ < 0) {
      tmrHover.stop();
      hoverCount_ = 0;
      ResetHilites();
      return;
    }
    const QRect r = iClicker[hoverTab_]->geometry();
    const QPoint at = dragPos_;
    const bool outside = !dragInside_ || at.x() < r.left() || at.x() > r.left() + r.width() ||
                         at.y() < r.top() || at.y() > r.top() + r.height();
    if (outside) {
      tmrHover.stop();
      hoverCount_ = 0;
      hoverTab_ = -1;
      ResetHilites();
      return;
    }
    if (hoverCount_ >= kHoverTicks) {
      tmrHover.stop();
      // Copied first, because selectTab sets hoverTab_ to -1.
      const int32_t tab = hoverTab_;
      selectTab(tab, Qt::LeftButton);
      openedByHover_ = tab;
      hoverCount_ = 0;
      hoverTab_ = -1;
    }
    ResetHilites();
  } catch (const std::exception& e) {
    logError("Error (ctlTabStrip) 6: ", e);
  }
}

QColor ctlTabStrip::tabFill(int32_t tab) const {
  if (tab == CurTab) return fromBgr(kCurrentTabColour);
  if (tab == hoverTab_) return fromBgr(kHoverTabColour);
  return Qt::black;
}

QColor ctlTabStrip::captionColour(int32_t tab) const {
  // Black text is for the hover colour only; a tab that is both current and hovered keeps white,
  // as tabFill also puts the current tab first.
  return tab != CurTab && tab == hoverTab_ ? QColor(Qt::black) : QColor(Qt::white);
}

void ctlTabStrip::ResetHilites() {
  try {
    for (int i = 0; i < kTabs; ++i) {
      QPalette p = lTab[i]->palette();
      p.setColor(QPalette::WindowText, captionColour(i));
      lTab[i]->setPalette(p);
      iClicker[i]->update();
    }
  } catch (const std::exception& e) {
    logError("ResetHilites() ERROR: ", e);
  }
}

void ctlTabStrip::layoutTabs() {
  for (int i = 0; i < kTabs; ++i) {
    // The current tab is taller than the others, so it covers the line that paintEvent draws at
    // kOtherTabHeight and joins the area below.
    const int h = i == CurTab ? kHeight : kOtherTabHeight;
    iClicker[i]->setGeometry(i * kTabWidth, 0, kTabWidth, h);
    if (i == 3) {
      // Centred on the lower height in both cases, so the picture doesn't jump when the tab is
      // chosen.
      imgReqStat->setGeometry(4, (kOtherTabHeight - kStatusPicture) / 2, kStatusPicture, kStatusPicture);
      lTab[i]->setGeometry(kTabWidth - kRequestCaptionWidth, 0, kRequestCaptionWidth, h);
    } else {
      lTab[i]->setGeometry(0, 0, kTabWidth, h);
    }
  }
}

void ctlTabStrip::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  try {
    if (height() != kHeight) setFixedHeight(kHeight);
    for (QCheckBox* box : {chkBestMatch, chkShowTitles})
      box->setGeometry(width() - kBoxWidth - kBoxRightGap, kBoxTop, kBoxWidth, kBoxHeight);
  } catch (const std::exception& ex) {
    logError("Error (ctlTabStrip) 11: ", ex);
  }
}

void ctlTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // The band behind the tabs and the line they stand on.
  p.setPen(fromBgr(kBandBorder));
  p.setBrush(fromBgr(kBandFill));
  p.drawRoundedRect(QRect(0, 0, width() - 1, kOtherTabHeight - 1), 4, 4);
  p.setPen(fromBgr(kLineColour));
  p.drawLine(0, kOtherTabHeight, width(), kOtherTabHeight);
}

bool ctlTabStrip::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(watched, e);
  const auto* me = static_cast<QMouseEvent*>(e);
  try {
    if (watched == iFlasher) {
      // Other buttons do nothing on the arrow, yet their press is still consumed.
      if (me->button() == Qt::LeftButton) selectTab(3, Qt::LeftButton);
      return true;
    }
    if (watched == imgReqStat) {
      selectTab(3, me->button());
      return true;
    }
    for (int i = 0; i < kTabs; ++i)
      if (watched == iClicker[i] || watched == lTab[i]) {
        selectTab(i, me->button());
        return true;
      }
  } catch (const std::exception& ex) {
    logError("Error (ctlTabStrip) 7: ", ex);
  }
  return QWidget::eventFilter(watched, e);
}

void ctlTabStrip::dragEnterEvent(QDragEnterEvent* e) {
  // Taken, so that the moves keep coming; a drop is never taken.
  e->acceptProposedAction();
  dragOverTab(tabAt(e->position().toPoint()), e->position().toPoint());
}

void ctlTabStrip::dragMoveEvent(QDragMoveEvent* e) {
  const QPoint at = e->position().toPoint();
  if (dragOverTab(tabAt(at), at)) e->acceptProposedAction();
  else e->ignore();
}

void ctlTabStrip::dragLeaveEvent(QDragLeaveEvent* e) {
  dragLeft();
  e->accept();
}

void ctlTabStrip::dropEvent(QDropEvent* e) {
  ResetHilites();
  // Reports to the drag's source that nothing was moved or copied.
  e->setDropAction(Qt::IgnoreAction);
  e->ignore();
}

}  // namespace zel::app
