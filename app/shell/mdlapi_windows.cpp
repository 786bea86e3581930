// The module's window, monitor and list-view services.
#include <QAbstractItemView>
#include <QCursor>
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <set>

#include "app/shell/mdlapi.h"
#include "app/widgets/markedclick.h"

namespace zel::app::mdlAPI {

namespace {

// Holds the replacement screen list inside a function, so it exists whenever it is first asked
// for. While it is empty, the system's own screens are used.
std::function<std::vector<MonitorEntry>()>& monitorSource() {
  static std::function<std::vector<MonitorEntry>()> f;
  return f;
}

std::vector<MonitorEntry> systemMonitors() {
  std::vector<MonitorEntry> out;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    // Right and bottom lie one past the last pixel, because QRect's own right() would be one less.
    // A screen 1920 wide at left 0 gets right 1920, so right minus left is the true width.
    out.push_back({s, g.left(), g.top(), g.left() + g.width(), g.top() + g.height(),
                   s == primary ? 1 : 0});
  }
  return out;
}

// Reads the screens afresh at every call. The pointer leads into Monitors and holds only until the
// next refresh rebuilds that vector; it is null when no entry is marked primary.
const MonitorEntry* primaryMonitor() {
  RefreshMonitorList();
  for (size_t i = 1; i < Monitors.size(); ++i)
    if (Monitors[i].primary == 1) return &Monitors[i];
  return nullptr;
}

// The list's tag, as the toolkit's controls carry one.
const char* kTag = "Tag";

}  // namespace

void SetMonitorSource(std::function<std::vector<MonitorEntry>()> source) {
  monitorSource() = std::move(source);
}

void RefreshMonitorList() {
  std::vector<MonitorEntry> found = monitorSource() ? monitorSource()() : systemMonitors();
  // Element 0 stays an empty entry, so real monitors are numbered from 1 and the loops over them
  // start there.
  Monitors.assign(1, MonitorEntry{});
  Monitors.insert(Monitors.end(), found.begin(), found.end());
  if (found.size() == 1) MultiMonitor = 0;
}

QRect WithinMonitors(const QRect& stored, QSize least) {
  RefreshMonitorList();
  QRect area, primary;
  auto rectOf = [](const MonitorEntry& m) { return QRect(m.left, m.top, m.right - m.left, m.bottom - m.top); };
  for (size_t i = 1; i < Monitors.size(); ++i) {
    const QRect r = rectOf(Monitors[i]);
    area = area.united(r);
    if (primary.isNull() || Monitors[i].primary == 1) primary = r;  // the first one, unless one is primary
  }
  // Without any monitor there is nothing to fit the window to, so the stored place comes back
  // unchanged.
  if (area.isEmpty()) return stored;
  // The minimum is applied last and so wins over the area: with an area 600 high and a least
  // height of 700, the window gets 700.
  const QSize size(std::max(std::min(stored.width(), area.width()), least.width()),
                   std::max(std::min(stored.height(), area.height()), least.height()));
  QRect placed(keepRectInArea(QRect(stored.topLeft(), size), area), size);
  // The united area can hold spots no monitor covers. With 1920x1080 at (0,0) and 1280x720 at
  // (1920,0), a 300x200 window at (2000,800) is inside the area yet on neither screen, so it goes
  // to the primary's top left corner.
  bool onOne = false;
  for (size_t i = 1; i < Monitors.size() && !onOne; ++i) onOne = rectOf(Monitors[i]).intersects(placed);
  if (!onOne) placed.moveTopLeft(primary.topLeft());
  return placed;
}

int32_t PrimaryMonitorHeight() {
  const MonitorEntry* m = primaryMonitor();
  return m ? m->bottom - m->top : 0;
}

int32_t PrimaryMonitorWidth() {
  const MonitorEntry* m = primaryMonitor();
  return m ? m->right - m->left : 0;
}

int32_t MaxVisibleLinesFor(bool playlistPlayerShown) {
  return maxVisibleLinesForWidth(PrimaryMonitorWidth(), playlistPlayerShown);
}

int32_t MaxVisibleLines() { return MaxVisibleLinesFor(Options.PlaylistPlayerShown == 1); }

int32_t maxPossibleLinesForWidth(int monitorWidth) {
  // The division drops the remainder: a width of 1920 gives 1708 / 163, so 10 lines. The cap of 16
  // is reached at a width of 2820.
  return std::min((monitorWidth - 180 - 32) / 163, 16);
}

int32_t MaxPossibleLines() { return maxPossibleLinesForWidth(PrimaryMonitorWidth()); }

void SetTopmost(QWidget* window, bool on) {
  if (!window) return;
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  // Visibility has to be read before the flag changes, since the change itself hides the window. A
  // window that was hidden stays hidden.
  const bool shown = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) window->show();  // changing the flags hides a window
}

int16_t IsFormLoaded(const QString& formName) {
  const QString want = formName.toLower();
  // Compares object names without regard to case. Hidden top-level windows count too, as
  // visibility is not asked.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName().toLower() == want) return -1;
  return 0;
}

// Handlers of waiting events run inside this call, so state a caller read before it may have
// changed when it returns.
void PumpIfInputPending() { QCoreApplication::processEvents(); }

void ClickMainWindow() {
  try {
    QWidget* main = MainForm;
    if (!main || !main->isVisible()) return;
    const QPoint at = QCursor::pos();
    // The frame's rectangle, edges included.
    if (!main->frameGeometry().adjusted(0, 0, 1, 1).contains(at)) return;
    widgets::sendMarkedClickAt(at, widgets::MarkedClickEvent::kProgramClick);
  } catch (...) {
  }
}

// --- list views ---

int32_t ListViewHitTest(QAbstractItemView* list, int xTwips, int yTwips) {
  try {
    if (!list || !list->model() || list->model()->rowCount(list->rootIndex()) == 0) return -1;
    // The position comes in twips, 15 to a pixel: (300, 450) becomes the viewport point (20, 30).
    const QModelIndex at = list->indexAt(QPoint(xTwips / 15, yTwips / 15));
    if (!at.isValid()) return -1;
    const int row = at.row() + 1;
    // The 1-based row is kept on the list itself and repainted only when it changes, so a drag
    // moving within one row causes no redraws.
    if (list->property("DropHighlight").toInt() != row) {
      list->setProperty("DropHighlight", row);
      list->viewport()->update();
    }
    return row;
  } catch (const std::exception& e) {
    LogInfo(QStringLiteral("ListViewHitTest: ") + QString::fromUtf8(e.what()));
    return -1;
  }
}

// Gives a list that has a selection but no current item its topmost selected row as the current
// one. A list that already has a current item is left alone.
void SetSelItem(QAbstractItemView* list) {
  try {
    if (!list || !list->selectionModel() || list->currentIndex().isValid()) return;
    // The selection model promises no order, so the set sorts the rows and its first element is
    // the top one.
    std::set<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedIndexes()) rows.insert(i.row());
    if (rows.empty()) return;
    // NoUpdate moves only the current item; the selection stays as the user made it.
    list->selectionModel()->setCurrentIndex(list->model()->index(*rows.begin(), 0, list->rootIndex()),
                                            QItemSelectionModel::NoUpdate);
  } catch (const std::exception& e) {
    LogInfo(QStringLiteral("SetSelItem Error: ") + QString::fromUtf8(e.what()));
  }
}

std::vector<int> SelectedRows(const QAbstractItemView* list) {
  std::vector<int> out;
  if (!list || !list->model() || !list->selectionModel()) return out;
  const int rows = list->model()->rowCount(list->rootIndex());
  // One mark per row: a row reached through several columns or ranges is still returned once, and
  // reading the marks in order gives top to bottom.
  std::vector<char> marked(static_cast<size_t>(std::max(rows, 0)), 0);
  // Asking row by row walks every range for every row: slow for a scattered selection.
  for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
    // Row numbers count within their parent, so ranges under another parent would mark the wrong
    // rows.
    if (range.parent() != list->rootIndex()) continue;
    for (int r = std::max(range.top(), 0); r <= range.bottom() && r < rows; ++r) marked[static_cast<size_t>(r)] = 1;
  }
  for (int r = 0; r < rows; ++r)
    if (marked[static_cast<size_t>(r)]) out.push_back(r);
  return out;
}

int32_t AreMultipleSelected(QAbstractItemView* list, int32_t stopAtTwo) {
  try {
    if (!list) return 0;
    // Cleared before the early returns, so an earlier call's "cont" cannot be mistaken for this
    // one's answer.
    list->setProperty(kTag, QString());
    if (!list->model() || !list->selectionModel()) return 0;
    int count = 0, last = -1;
    bool unbroken = true;
    for (int r : SelectedRows(list)) {
      if (last >= 0 && r != last + 1) unbroken = false;
      last = r;
      // Stopping here also limits the tag to the first two rows: rows 2, 3 and 7 give 2 and
      // "cont", while a full count gives 3 and an empty tag.
      if (++count == 2 && stopAtTwo == 1) break;
    }
    if (unbroken) list->setProperty(kTag, QStringLiteral("cont"));
    return count;
  } catch (const std::exception& e) {
    LogInfo(QStringLiteral("AreMultipleSelected Error: ") + QString::fromUtf8(e.what()));
    return 0;
  }
}

void selAll(QWidget* textBox) {
  try {
    // The tag "1" marks a box already handled, so further calls do nothing until the tag is
    // changed elsewhere.
    if (!textBox || textBox->property(kTag).toString() == QStringLiteral("1")) return;
    textBox->setFocus();
    textBox->setProperty(kTag, QStringLiteral("1"));
    if (auto* line = qobject_cast<QLineEdit*>(textBox)) {
      // Text the user has already selected keeps its selection; only a box without one is selected
      // whole.
      if (!line->hasSelectedText() && !line->text().isEmpty()) line->selectAll();
    } else if (auto* rich = qobject_cast<QTextEdit*>(textBox)) {
      if (!rich->textCursor().hasSelection() && !rich->document()->isEmpty()) rich->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox)) {
      if (!plain->textCursor().hasSelection() && !plain->document()->isEmpty()) plain->selectAll();
    }
  } catch (const std::exception& e) {
    LogInfo(QStringLiteral("selAll Error: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace zel::app::mdlAPI
