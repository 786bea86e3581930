/*
 * Shows one reusable popup with help text and an optional web link, and holds its caller in a
 * local event loop until the popup is hidden. ShowHelp has layoutAt size and place the window,
 * present shows it, and hideEvent ends the wait, whatever caused the hiding. A left press goes
 * first to a replaceable handler; the default one compares the press with HelpLinkRect, so that
 * global must be recomputed whenever the balloon moves or its text changes. The link itself is set
 * by layoutAt and used up by doLaunch.
 */
#include "app/common/frmhelp.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/common/commonservices.h"
#include "app/common/helpsite.h"
#include "app/widgets/formfonts.h"

namespace zel::app {

LinkRect HelpLinkRect;

namespace {

QColor rgb(unsigned v) { return QColor::fromRgb(v | 0xFF000000u); }

// Returned by reference so that setWindowProc can assign to it; the local static exists by the
// first use, whatever the order of static initialisation.
frmHelp::WindowProc& windowProc() {
  static frmHelp::WindowProc p = &frmHelp::defaultWindowProc;
  return p;
}

// The balloon's black outline, over the whole window; presses go through it.
class BoxShape : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // shrunk by one to keep them inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

QLabel* balloonLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);  // help texts are never read as markup
  l->setWordWrap(false);
  return l;
}

QFont sansSerif(double points, bool underline) {
  QFont f = widgets::formFont(QStringLiteral("MS Sans Serif"), points, true);
  f.setUnderline(underline);
  return f;
}

}  // namespace

frmHelp& frmHelp::instance() {
  static frmHelp* balloon = new frmHelp;  // hidden between uses, never destroyed before the end
  return *balloon;
}

void frmHelp::setWindowProc(WindowProc proc) {
  // An empty function puts the default back, so mousePressEvent can call the handler without
  // testing it; calling an empty std::function would throw.
  windowProc() = proc ? std::move(proc) : WindowProc(&frmHelp::defaultWindowProc);
}

bool frmHelp::defaultWindowProc(frmHelp& balloon, QPoint globalPos) {
  // Without a link the rectangle runs from 0 to -1, which no point satisfies, so the press is left
  // to hide the balloon.
  if (!HelpLinkRect.contains(globalPos)) return false;
  balloon.releaseMouse();
  balloon.doLaunch();
  return true;
}

frmHelp::frmHelp(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(QStringLiteral("Help"));
  setAccessibleName(QStringLiteral("Help"));
  // Never themed dark: light yellow with black text.
  QPalette pal = palette();
  // All three groups get the same colours, or the balloon would change its look when its window
  // becomes inactive.
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(g, QPalette::Window, rgb(kBackColor));
    pal.setColor(g, QPalette::WindowText, Qt::black);
  }
  setPalette(pal);
  setAutoFillBackground(true);

  shBox_ = new BoxShape(this);
  shBox_->setObjectName(QStringLiteral("shBox"));
  shBox_->setAttribute(Qt::WA_TransparentForMouseEvents);

  const QColor tipText = QPalette().color(QPalette::ToolTipText);
  lHelp_ = balloonLabel("lHelp", this);
  lHelp_->setAccessibleName(QStringLiteral("Help text"));
  QPalette hp = lHelp_->palette();
  hp.setColor(QPalette::WindowText, tipText);
  lHelp_->setPalette(hp);
  lHelp_->move(8, 8);

  lWeb_ = balloonLabel("lWeb", this);
  lWeb_->setText(QStringLiteral("More on the Web..."));
  lWeb_->setAccessibleName(lWeb_->text());
  lWeb_->setFont(sansSerif(8.25, true));
  QPalette wp = lWeb_->palette();
  wp.setColor(QPalette::WindowText, rgb(kLinkColor));
  wp.setColor(QPalette::Window, rgb(kBackColor));
  lWeb_->setPalette(wp);
  lWeb_->setAutoFillBackground(true);
  lWeb_->setCursor(Qt::PointingHandCursor);
  lWeb_->adjustSize();
  lWeb_->hide();

  lblX_ = balloonLabel("lblX", this);
  lblX_->setText(QStringLiteral("X"));
  lblX_->setAccessibleName(QStringLiteral("Close help"));
  lblX_->setFont(sansSerif(9.75, false));
  lblX_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblX_->setPalette(hp);
  lblX_->adjustSize();

  tmrGoAway_ = new QTimer(this);
  tmrGoAway_->setObjectName(QStringLiteral("tmrGoAway"));
  tmrGoAway_->setSingleShot(true);
  tmrGoAway_->setInterval(kGoAwayMs);
  connect(tmrGoAway_, &QTimer::timeout, this, &frmHelp::hideBalloon);

  tmrOnScreen_ = new QTimer(this);
  tmrOnScreen_->setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen_->setSingleShot(true);
  // Runs once, 200 ms after the balloon is created, not at each showing; later showings depend on
  // layoutAt for their place.
  connect(tmrOnScreen_, &QTimer::timeout, this, [this] { KeepFormOnScreen(this); });
  tmrOnScreen_->start(kOnScreenMs);
}

// Works in order of dependency: the labels' sizes give the window's size, that gives the place,
// and the place gives the link's screen rectangle. With a text of 200 x 40 and a link of 110 x 14,
// the window is 200 + 20 = 220 wide and 40 + 16 + 14 + 8 = 78 high.
void frmHelp::layoutAt(const QString& HelpText, const QString& HelpTopic, QPoint pointer,
                       const QRect& workArea) {
  procInstalled_ = true;  // presses go through the window procedure from the first showing on
  tmrGoAway_->stop();
  hasLink_ = !HelpTopic.isEmpty();
  // The address may come back empty while hasLink_ is true; the link is still shown, and pressing
  // it lets OpenHelpPage explain why nothing opens.
  link_ = hasLink_ ? HelpPageAddress(QStringLiteral("/help/?topic=") + HelpTopic, HelpTopic) : QString();

  QString text = HelpText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lHelp_->setText(text);
  lHelp_->adjustSize();

  int w = 0, h = 0;
  if (hasLink_) {
    lWeb_->move(8, lHelp_->y() + lHelp_->height() + 8);
    lWeb_->show();
    w = qMax(lWeb_->width(), lHelp_->width()) + 20;
    h = lHelp_->height() + 16 + lWeb_->height() + 8;
  } else {
    lWeb_->hide();
    w = lHelp_->width() + 20;
    h = lHelp_->height() + 16;
  }
  resize(w, h);
  shBox_->setGeometry(0, 0, w, h);
  shBox_->lower();
  lblX_->move(w - lblX_->width() - 2, 0);

  // Kept inside the screen at every showing; the link's area follows the place it ends up at.
  const QPoint at = workArea.isValid() ? keepRectInArea(QRect(pointer, QSize(w, h)), workArea) : pointer;
  move(at);
  if (!hasLink_) {
    HelpLinkRect = LinkRect{};
  } else {
    const QRect l = lWeb_->geometry();
    // Screen coordinates with some slack around the label. For a window at (300, 200) and a link
    // at (8, 56) of 110 x 14, the area is 306 to 422 across and 254 to 274 down.
    HelpLinkRect = LinkRect{at.x() + l.x() - 2, at.y() + l.y() - 2, at.x() + l.x() + l.width() + 4,
                            at.y() + l.y() + l.height() + 4};
  }
}

void frmHelp::present() {
  // Starting a running timer restarts it, so a new text gets the full time.
  tmrGoAway_->start();
  show();
  raise();
  activateWindow();
}

void frmHelp::ShowHelp(const QString& HelpText, const QString& HelpTopic) {
  const QPoint pointer = QCursor::pos();
  QScreen* s = QGuiApplication::screenAt(pointer);
  // The pointer may lie on no screen. If there is no primary screen either, the invalid rectangle
  // makes layoutAt use the pointer position unchanged.
  if (!s) s = QGuiApplication::primaryScreen();
  layoutAt(HelpText, HelpTopic, pointer, s ? s->availableGeometry() : QRect());
  present();
  if (loop_) return;  // already shown and waited for: the new text is up
  QEventLoop loop;
  // Points to a local object, so it must be cleared before this method returns; a non-null value
  // also marks that a caller is already waiting.
  loop_ = &loop;
  // If the balloon was hidden again while present() ran, no further hideEvent would come to end
  // the loop.
  if (isVisible()) loop.exec();
  loop_ = nullptr;
}

void frmHelp::doLaunch() {
  tmrGoAway_->stop();
  releaseMouse();
  // The link is copied and the members cleared before hiding, so a second launch finds nothing to
  // open.
  const bool open = hasLink_;
  const QString link = link_;
  hasLink_ = false;
  link_.clear();
  if (isVisible()) hide();
  // Only the help site's https pages or a help page file are handed to the desktop.
  if (open) OpenHelpPage(link);
}

void frmHelp::hideBalloon() {
  tmrGoAway_->stop();
  releaseMouse();
  if (isVisible()) hide();
}

void frmHelp::mousePressEvent(QMouseEvent* e) {
  // Other buttons skip the handler and just hide the balloon, even over the link.
  if (e->button() == Qt::LeftButton && windowProc()(*this, e->globalPosition().toPoint())) return;
  hideBalloon();
}

void frmHelp::keyPressEvent(QKeyEvent*) { hideBalloon(); }

void frmHelp::hideEvent(QHideEvent* e) {
  tmrGoAway_->stop();
  // Quitting here rather than in hideBalloon also covers doLaunch and a hide that Qt carries out
  // itself.
  if (loop_) loop_->quit();
  QWidget::hideEvent(e);
}

bool frmHelp::event(QEvent* e) {
  // The visibility test ignores a deactivation that arrives when the balloon is already hidden.
  if (e->type() == QEvent::WindowDeactivate && isVisible()) hideBalloon();
  return QWidget::event(e);
}

}  // namespace zel::app
