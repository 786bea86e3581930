// The deck lines' sideways scrolling: the scroll bar, the two sidebars with their menu, the focus
// moving between lines, and the digit keys.
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {
constexpr int kSnapOffset = 97;  // past 97 pixels into a line, the snap goes on to the next
constexpr int kSlideJump = 9;    // a strip this close to its place jumps there
constexpr int kSlideMost = 70;   // the most a slide travels
constexpr int kSlideSteps = 5;
constexpr int kRepeatFirstMs = 500, kRepeatMs = 50, kRepeatResumeMs = 100;
constexpr int kHoverGraceTicks = 9;
constexpr int kMaxLines = 20;
constexpr int kMinLines = 3;

QString tagOf(const QObject* o) { return o->property("Tag").toString(); }
void setTag(QObject* o, const QString& t) { o->setProperty("Tag", t); }

void logError(const QString& what, int line, const char* procedure) {
  m::LogInfo(QStringLiteral("Error 0 (") + what + QStringLiteral(") line ") + QString::number(line) +
             QLatin1String(procedure));
}
}  // namespace

int frmMain::snapPosition(int value, int minimum, int maximum) {
  const int s = ((value + kSnapOffset) / kLineWidth) * kLineWidth - kSidebarWidth;
  // std::clamp is undefined when its upper bound lies below the lower one, so a maximum under the
  // minimum is lifted to it, and the result is then the minimum.
  return std::clamp(s, minimum, std::max(minimum, maximum));
}

// Lists the strip's positions in travel order, ending exactly on the target. A distance of 9 or
// less gives an empty list, and the strip is then placed at once. From 30 to 0 the steps are 24,
// 18, 12, 6, 0; from 300 to 0 the travel is cut to 70, so the strip jumps to 56 and goes on with
// 42, 28, 14, 0.
std::vector<int> frmMain::slideSteps(int from, int to) {
  const int d = from - to;
  if (std::abs(d) <= kSlideJump) return {};
  const int travel = std::clamp(d, -kSlideMost, kSlideMost);
  std::vector<int> steps;
  for (int k = 1; k <= kSlideSteps; ++k) steps.push_back(to + travel * (kSlideSteps - k) / kSlideSteps);
  return steps;
}

void frmMain::doHScroll(intptr_t delta, intptr_t flag) {
  try {
    const int v = HScroll->value(), lo = HScroll->minimum(), hi = HScroll->maximum();
    if (flag != 0) {
      // The thumb was let go, or the layout changed: rest on a line boundary.
      const int c = snapPosition(v, lo, hi);
      // A scroll bar emits no signal when it is set to the value it already has, so flag 2 calls
      // HScroll_Change directly to have the strip and the sidebars set again.
      if (c != v) HScroll->setValue(c);
      else if (flag == 2) HScroll_Change();
      if (!pBlackout->isHidden()) pBlackout->hide();
      return;
    }
    if (engine_.isMouseOverMe(lineContainerHandle_->handle()) != 1) return;
    if (delta > 0) HScroll->setValue(std::min(v + kLineWidth, hi));
    else if (delta < 0) HScroll->setValue(std::max(v - kLineWidth, lo));
  } catch (...) {
  }
}

// Brings the strip and the sidebars in line with the bar's value; the strip's x is the negative of
// that value. Either a slide starts and tmrSlide_Timer completes the change, or finishChange
// completes it at once.
void frmMain::HScroll_Change() {
  try {
    const ProgramOptions& o = m::Options;
    if (o.ExtraLines == 0) pLines->move(kSidebarWidth, 0);
    if (o.HideHScroll != 0 || !HScroll->isHidden()) {
      const int v = HScroll->value();
      const int ends[2] = {HScroll->minimum(), HScroll->maximum()};
      for (int i = 0; i < 2; ++i) {
        const bool atEnd = v == ends[i];
        if (SidebarEnabled[i] && atEnd) {
          setSidebarEnabled(i, false);
          setTag(pSidebar[i], QString());
          tmrHScroll.stop();
          setTag(&tmrHScroll, QString());
        } else if (!SidebarEnabled[i] && !atEnd) {
          setSidebarEnabled(i, true);
        }
      }
      // A change during a slide starts no second one: it falls through to finishChange, which
      // drops the remaining steps and places the strip at the newest value.
      if (!Sliding) {
        // Far from its new place the strip slides there, by the timer, never by pumping events.
        slide_ = slideSteps(pLines->x(), -v);
        if (!slide_.empty()) {
          Sliding = true;
          std::reverse(slide_.begin(), slide_.end());  // taken from the back
          tmrSlide.start();
          return;
        }
      }
      finishChange();
      return;
    }
    for (SidebarBox* s : pSidebar) s->update();
  } catch (...) {
  }
}

// Takes one position per tick; the tick that uses up the last one also calls finishChange, which
// stops the timer.
void frmMain::tmrSlide_Timer() {
  if (slide_.empty()) {
    finishChange();
    return;
  }
  pLines->move(slide_.back(), 0);
  slide_.pop_back();
  if (slide_.empty()) finishChange();
}

void frmMain::finishChange() {
  tmrSlide.stop();
  slide_.clear();
  const int v = HScroll->value();
  pLines->move(-v, 0);
  Sliding = false;
  // Whole lines out of view on the left; the rest of ExtraLines lies on the right. With 4 extra
  // lines and the strip one line width along, the engine is told 1 and 3.
  const int hiddenLeft = (v + kSidebarWidth) / kLineWidth;
  engine_.setNumLines(hiddenLeft, m::Options.ExtraLines - hiddenLeft);
  for (SidebarBox* s : pSidebar) s->update();
}

void frmMain::HScroll_Scroll(int value) {
  try {
    if (m::Options.ExtraLines == 0) return;
    if (pLines->x() != -value) pLines->move(-value, 0);
    // The line only partly in view, which the snap would take away, is darkened.
    const int s = ((value + kSnapOffset) / kLineWidth) * kLineWidth - kSidebarWidth;
    // When the snap goes forward, the line leaving on the left is covered, otherwise the one
    // entering on the right. With the snap at line n, s is kSidebarWidth short of the boundary, so
    // for a sidebar narrower than a line s / kLineWidth gives n - 1. At n = 0 the negative s
    // truncates to 0 instead, which is why just the branch above 100 adds one.
    int left = 0;
    if (value < s) left = (s / kLineWidth) * kLineWidth;
    else if (s <= 100) left = ((s / kLineWidth) + m::Options.VisibleLines) * kLineWidth;
    else left = ((s / kLineWidth) + m::Options.VisibleLines + 1) * kLineWidth;
    pBlackout->move(left, 0);
    if (pBlackout->isHidden()) {
      pBlackout->show();
      pBlackout->raise();
      for (SidebarBox* b : pSidebar) b->raise();
    }
  } catch (...) {
  }
}

void frmMain::EnsureLineVisible(int index) {
  int line = 1;
  try {
    // With no extra lines the method ends before its focus step too; ctlLine_ChangeFocus and
    // ctlPlaylist1_ChangeFocus set the focus themselves before they call it.
    if (m::Options.ExtraLines == 0) return;
    line = 2;
    const int left = index * kLineWidth - kSidebarWidth;
    const int v = HScroll->value();
    if (left < v) {
      HScroll->setValue(std::max(left, HScroll->minimum()));
    } else {
      // The line comes in as the last one in view, the strip at rest on a line boundary.
      const int needed = (index + 1 - m::Options.VisibleLines) * kLineWidth - kSidebarWidth;
      if (needed > v) HScroll->setValue(std::min(needed, HScroll->maximum()));
    }
    line = 3;
    if (index >= 0 && index < deckCount()) {
      QWidget* w = ctlLine[static_cast<size_t>(index)];
      if (w->isVisible() && index != m::FocusedLine) w->setFocus();
    }
  } catch (const std::exception& e) {
    logError(QString::fromUtf8(e.what()), line, " in procedure EnsureLineVisible of Form frmMain");
  }
}

// --- the sidebars ---

void frmMain::showSidebarLook(int index, int look) {
  // Look 0 is normal, 1 hover, 2 disabled. The value indexes the array unchecked, so callers have
  // to keep to that range.
  const std::array<QLabel*, 2>* looks[3] = {&sbNormal, &pSBHover, &sbDisabled};
  pSidebar[index]->setLook((*looks[look])[index]->pixmap());
}

void frmMain::setSidebarEnabled(int index, bool enabled) {
  SidebarEnabled[index] = enabled;
  const bool hover = tagOf(pSBHover[index]) == QStringLiteral("1");
  showSidebarLook(index, enabled ? (hover ? 1 : 0) : 2);
}

bool frmMain::pointerOverSidebar(int index) {
  SidebarBox* b = pSidebar[index];
  return b->isVisible() && b->rect().contains(b->mapFromGlobal(cursorPos()));
}

// The tag of pSidebar holds the press state: empty for no press, "1" while scrolling, "2" while
// paused because the pointer left. Moves with the left button held switch between the last two.
void frmMain::pSidebar_MouseMove(int i, Qt::MouseButtons buttons, QPoint at) {
  int line = 1;
  try {
    if (tagOf(pSBHover[i]).isEmpty() && SidebarEnabled[i]) {
      setTag(pSBHover[i], QStringLiteral("1"));
      showSidebarLook(i, 1);
      tmrSidebarHover.start();
    }
    line = 2;
    if (buttons.testFlag(Qt::LeftButton)) {
      const QString state = tagOf(pSidebar[i]);
      const int x = at.x(), y = at.y();
      if (state == QStringLiteral("1")) {
        // Scrolling pauses while the pointer is away from the sidebar.
        if (!(x >= -16 && x <= 32 && y >= 0 && y <= 364)) {
          // The direction stays in the timer's own tag, so coming back just has to start the timer
          // again.
          tmrHScroll.stop();
          setTag(pSidebar[i], QStringLiteral("2"));
        }
      } else if (state == QStringLiteral("2")) {
        // These limits are one pixel tighter than the pausing ones: at x = 32 a running scroll
        // goes on and a paused one stays paused, so a pointer resting on the edge does not flip
        // the state.
        if (x > -16 && x < 32 && y > 0 && y < 364) {
          tmrHScroll.setInterval(kRepeatResumeMs);
          tmrHScroll.start();
          setTag(pSidebar[i], QStringLiteral("1"));
        }
      }
    }
  } catch (const std::exception& e) {
    logError(QString::fromUtf8(e.what()), line, " in procedure pSidebar_MouseMove of Form frmMain");
  }
}

void frmMain::pSidebar_MouseDown(int i, Qt::MouseButton button) {
  try {
    if (button == Qt::LeftButton) {
      const int direction = 2 * i - 1;
      tmrHScroll.setInterval(kRepeatFirstMs);
      setTag(&tmrHScroll, QString::number(direction));
      tmrHScroll.start();
      setTag(pSidebar[i], QStringLiteral("1"));
      // The first step comes last: if it reaches an end, HScroll_Change stops the timer and clears
      // the tags, and setting them afterwards would undo that.
      doHScroll(direction, 0);
    }
  } catch (const std::exception& e) {
    logError(QString::fromUtf8(e.what()), 1, " in procedure pSidebar_MouseDown of Form frmMain");
  }
  m::ClickMainWindow();
}

void frmMain::pSidebar_MouseUp(int i, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  tmrHScroll.stop();
  setTag(&tmrHScroll, QString());
  setTag(pSidebar[i], QString());
}

void frmMain::tmrHScroll_Timer() {
  try {
    tmrHScroll.setInterval(kRepeatMs);
    const int direction = tagOf(&tmrHScroll).toInt();
    if (direction != 0) doHScroll(direction, 0);
    else tmrHScroll.stop();
  } catch (...) {
  }
}

void frmMain::tmrSidebarHover_Timer() {
  try {
    if (leftButtonDown() || pointerOverSidebar(0) || pointerOverSidebar(1)) return;
    // The timer's tag counts ticks with the pointer away. A tick with the button down or the
    // pointer over a sidebar returns earlier and leaves the count as it is.
    const int count = tagOf(&tmrSidebarHover).toInt() + 1;
    setTag(&tmrSidebarHover, QString::number(count));
    if (count < kHoverGraceTicks) return;
    tmrSidebarHover.stop();
    setTag(&tmrSidebarHover, QStringLiteral("0"));
    for (int i = 0; i < 2; ++i) {
      if (SidebarEnabled[i] && tagOf(pSBHover[i]) == QStringLiteral("1")) showSidebarLook(i, 0);
      setTag(pSBHover[i], QString());
    }
  } catch (const std::exception& e) {
    logError(QString::fromUtf8(e.what()), 1, " in procedure tmrSidebarHover_Timer of Form frmMain");
  }
}

// Enables the items by the same limits that mnuSidebar_Click checks again, so the two have to be
// changed together.
void frmMain::prepareSidebarMenu() {
  const ProgramOptions& o = m::Options;
  const int visible = o.VisibleLines, extra = o.ExtraLines;
  mnuSidebarItem[0]->setEnabled(visible > kMinLines);
  mnuSidebarItem[1]->setEnabled(visible < m::MaxVisibleLinesFor(o.PlaylistPlayerShown == 1) &&
                                extra > 0);
  mnuSidebarItem[2]->setEnabled(visible + extra < kMaxLines);
  mnuSidebarItem[3]->setEnabled(visible + extra > kMinLines);
  mnuSidebarItem[3]->setText(extra == 0 ? QStringLiteral("- Remove One Line")
                                        : QStringLiteral("- Remove One Extra Line"));
  mnuSidebarItem[4]->setChecked(o.HideHScroll == 1);
  mnuSidebarItem[4]->setEnabled(extra > 0);
  mnuSidebarItem[5]->setEnabled(true);
}

void frmMain::ShowSidebarMenu(QPoint globalPos) {
  prepareSidebarMenu();
  mnuSidebar->exec(globalPos);
}

void frmMain::mnuSidebar_Click(int item) {
  ProgramOptions& o = m::Options;
  bool changed = false;
  switch (item) {
    case 0:
      if (o.VisibleLines > kMinLines) {
        --o.VisibleLines;
        ++o.ExtraLines;
        changed = true;
      }
      break;
    case 1:
      if (o.VisibleLines < m::MaxVisibleLinesFor(o.PlaylistPlayerShown == 1) && o.ExtraLines > 0) {
        ++o.VisibleLines;
        --o.ExtraLines;
        changed = true;
      }
      break;
    case 2:
      if (o.VisibleLines + o.ExtraLines < kMaxLines) {
        ++o.ExtraLines;
        changed = true;
      }
      break;
    case 3: {
      const int total = o.VisibleLines + o.ExtraLines;
      if (total <= kMinLines) break;
      DeckLine* last = deck(deckCount() - 1);
      if (last && last->AreYouPlaying() != 0) {
        const QString text = QStringLiteral("Removing Player #") + QString::number(total) +
                             QStringLiteral(" will stop Playback and clear that player line!\r\n\r\nAre you sure?");
        if (zelMessage(messageWindow(), text.toUtf8().constData(), "Confirm Remove Active Player", 0,
                       "Playback will Stop", "Delete Active Player", 1, "", 0) != 1)
          break;
      }
      // Extra lines go first. With none left the total equals VisibleLines, which was checked to
      // be above 3, so at least 3 stay.
      if (o.ExtraLines >= 1) --o.ExtraLines;
      else --o.VisibleLines;
      changed = true;
      break;
    }
    case 4:
      if (o.ExtraLines > 0) {
        o.HideHScroll = 1 - o.HideHScroll;
        changed = true;
      }
      break;
    case 5:
      if (auto& show = formFactories().showLayoutDialog) show(this);
      break;
    default:
      break;
  }
  if (!changed) return;
  engine_.saveOptions(o);
  Update(1);
}

// --- focus and keys ---

void frmMain::ctlLine_ChangeFocus(int index, int direction) {
  const int n = deckCount();
  const bool playlistShown = ctlPlaylist1->isVisible();
  int target = index + direction;
  if (target > n - 1) target = playlistShown ? n : 0;
  else if (target < 0) target = playlistShown ? n : n - 1;
  if (target < n) {
    QWidget* w = ctlLine[static_cast<size_t>(target)];
    if (w->isVisible()) w->setFocus();
    EnsureLineVisible(target);
  } else {
    ctlPlaylist1->setFocus();
  }
  m::FocusedLine = static_cast<int16_t>(target);
}

void frmMain::ctlPlaylist1_ChangeFocus(int direction) {
  const int target = direction <= 0 ? deckCount() - 1 : 0;
  ctlLine[static_cast<size_t>(target)]->setFocus();
  m::FocusedLine = static_cast<int16_t>(target);
  EnsureLineVisible(target);
}

int frmMain::digitOfKey(const QKeyEvent& e) {
  // The main keyboard's digit row by where the key is (X keycodes 10 to 19), so Shift and other
  // keyboard layouts give the same digit; without a native code, by the key itself.
  const quint32 code = e.nativeScanCode();
  // Keycode 10 gives digit 1, 18 gives 9 and 19 gives 0. Any other nonzero code ends in -1 on the
  // next line.
  if (code >= 10 && code <= 19) return code == 19 ? 0 : static_cast<int>(code) - 9;
  if (code != 0 || e.modifiers().testFlag(Qt::KeypadModifier)) return -1;
  if (e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9) return e.key() - Qt::Key_0;
  return -1;
}

bool frmMain::DigitKey(int digit, Qt::KeyboardModifiers modifiers) {
  const int line = digit == 0 ? 9 : digit - 1;
  DeckLine* d = deck(line);
  if (!d) return false;
  // Other modifier bits, such as the keypad's, are masked away so the comparisons below can be
  // exact: Ctrl+Shift does not match the Ctrl branch.
  const Qt::KeyboardModifiers mods =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods == Qt::ControlModifier) {
    // A muted or previewing deck that plays is stopped too, never paused by mistake.
    if (d->IsPlaying() != 0) d->DoStop();
    else d->Pause();
    return true;
  }
  if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (d->AreYouPlaying() != 0) d->mnuFadeOut_Click();
    return true;
  }
  if (mods == Qt::AltModifier) {
    d->Pause();
    return true;
  }
  return false;
}

}  // namespace zel::app
