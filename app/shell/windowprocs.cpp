/*
 * Handles events for windows that need more than their widget's default behaviour: size limits,
 * wheel turns, title painting, a link press and progress messages. The filters answer true only
 * when they have painted a title, and false otherwise, so the widget's own handling still runs.
 * The two free functions take a window and an event directly and keep no state.
 */
#include "app/shell/windowprocs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "app/shell/mdlapi.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {
constexpr int32_t kPlaylistTitle = 22;
constexpr size_t kFixPathsNameChars = 80;
}  // namespace

frmNewKaraokeWndProc::frmNewKaraokeWndProc(QWidget* window)
    : QObject(window), wheel_(new widgets::WheelToMarkedClicks(window)) {}

frmNewSearchWndProc::frmNewSearchWndProc(QWidget* window)
    : QObject(window), window_(window), wheel_(new widgets::WheelToMarkedClicks(window)) {
  window->installEventFilter(this);
  // Applied at once as well, so the limits hold before the first filtered event.
  applyLimits();
}

void frmNewSearchWndProc::applyLimits() {
  try {
    if (!window_) return;
    // Minimised and full screen states leave here too, not just the maximised one.
    if (window_->windowState() != Qt::WindowNoState) {
      // Maximised, the window takes what the screen gives it.
      window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      return;
    }
    window_->setMinimumSize(kMinWidth, kMinHeight);
    // A 1920 x 1080 monitor allows 7680 x 2160. The std::max keeps the upper limit from falling
    // below the minimum when the monitor size is reported as very small or zero.
    window_->setMaximumSize(std::max(4 * m::PrimaryMonitorWidth(), kMinWidth),
                            std::max(2 * m::PrimaryMonitorHeight(), kMinHeight));
  } catch (...) {
  }
}

bool frmNewSearchWndProc::eventFilter(QObject* watched, QEvent* event) {
  // Going back to the normal state also arrives as a state change, which is what puts the limits
  // back after they were lifted.
  if (watched == window_ && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show))
    applyLimits();
  return false;
}

bool LineTextProc::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  // Only the low five bits count: 54 is read as 22. A missing property gives 0, which matches no
  // line.
  const int32_t value = w->property(kUserData).toInt() & 0x1F;
  try {
    // Value 1 is deck 0, hence the subtraction. Returning false for a missing deck leaves the
    // painting to the widget.
    if (value >= 1 && value <= host_.deckCount()) {
      DeckLine* d = host_.deck(value - 1);
      if (!d) return false;
      QPainter p(w);
      d->DoLineText(p, d->FinishedPlaying());
      return true;
    }
    if (value == kPlaylistTitle && m::Options.PlaylistPlayerShown == 1) {
      PlaylistPlayer* pl = host_.playlist();
      if (!pl) return false;
      QPainter p(w);
      pl->DoLineText(p);
      return true;
    }
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("LineTextProc (index ") + QString::number(value) +
               QStringLiteral(" Error: ") + QString::fromUtf8(e.what()));
  }
  // A standard exception during painting ends up here after it is logged, so the event goes on to
  // the widget.
  return false;
}

bool frmHelpWndProc(frmHelp& balloon, QPoint at) {
  const LinkRect& r = HelpLinkRect;
  m::LogInfo(QStringLiteral("x, y: ") + QString::number(at.x()) + QStringLiteral(" : ") +
             QString::number(at.y()) + QStringLiteral(" -- l, t: ") + QString::number(r.left) +
             QStringLiteral(" -- ") + QString::number(r.top));
  return frmHelp::defaultWindowProc(balloon, at);
}

intptr_t frmFixPathsWndProc(FixPathsWindow& window, const plat::WindowEvent& ev) {
  if (ev.msg != ZM_FIXPATHS_PROGRESS) return 0;
  // lParam is a flag or a length: 1 passes the flag 1 without a name, zero or less passes 0, and
  // larger values count bytes. A name cannot be mistaken for the flag, as one UTF-16 unit already
  // takes two bytes.
  if (ev.lParam == 1) {
    window.updateSinger(QString(), 1);
  } else if (ev.lParam <= 0) {
    window.updateSinger(QString(), 0);
  } else {
    // The singer's name: lParam bytes of wide text, at most 80 characters, cut at its NUL.
    const size_t bytes = std::min(ev.payload.size(), static_cast<size_t>(ev.lParam));
    std::u16string name(bytes / sizeof(char16_t), u'\0');
    std::memcpy(name.data(), ev.payload.data(), name.size() * sizeof(char16_t));
    if (size_t nul = name.find(u'\0'); nul != std::u16string::npos) name.resize(nul);
    if (name.size() > kFixPathsNameChars) name.resize(kFixPathsNameChars);
    window.updateSinger(m::TrimBlanks(QString::fromStdU16String(name)), 0);
  }
  return 0;
}

}  // namespace zel::app
