// The karaoke queue's title commands (typed, cleaned up, reset to the file name or the display
// title) and how new queue entries are titled.
#include <QAction>

#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

// Gives the row the title commands act on: the list's current item, which need not be a selected
// one. It is -1 on another tab, with an empty queue or without a current item, and the commands
// then leave the queue untouched.
int32_t ctlSearch::titleCommandEntry() const {
  if (currentTab() != 1 || lstQueue->cells()->rowCount() == 0) return -1;
  const QModelIndex current = lstQueue->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ctlSearch::nmQueEditTitle_Click() {
  const int32_t index = titleCommandEntry();
  if (index < 0) return;
  const QueueEntryText e = readQueueEntry(0, index);
  const QString answer = askTitle ? askTitle(QStringLiteral("Song Title"), e.title, QStringLiteral("Manual Type Song Title"))
                                  : QString();
  // An empty answer, which is also the result while askTitle is unset, counts as a cancel, so a
  // title can't be blanked here.
  if (answer.isEmpty()) return;
  // The cut counts UTF-16 units, and the named string keeps c_str() valid during the call.
  const std::u16string title = answer.left(kTitleUnits).toStdU16String();
  // Key 255 lies outside -5..5: the key stays as it is.
  queEditSong(0, index, title.c_str(), nullptr, nullptr, 255, 0);
  queSave(0);
  UpdateList(1);
}

void ctlSearch::nmQueCleanUp_Click() {
  const int32_t index = titleCommandEntry();
  if (index < 0) return;
  queCleanTitle(index);
  queSave(0);
  UpdateList(1);
}

// Key 0 lies inside -5..5, so unlike a typed title a reset also sets the key to 0. The last
// argument picks the source of the title: 1 the file name, 2 in nmQueReset2_Click the display
// title.
void ctlSearch::nmQueReset_Click() {
  const int32_t index = titleCommandEntry();
  if (index < 0) return;
  queEditSong(0, index, nullptr, nullptr, nullptr, 0, 1);
  queSave(0);
  UpdateList(1);
}

void ctlSearch::nmQueReset2_Click() {
  const int32_t index = titleCommandEntry();
  if (index < 0) return;
  queEditSong(0, index, nullptr, nullptr, nullptr, 0, 2);
  queSave(0);
  UpdateList(1);
}

void ctlSearch::nmQueAutoClean_Click(int index) {
  if (index < 0 || index > 2) return;
  zelSetRegInt("Queue Auto Cleanup", index);
  // Sets all three marks, so exactly one stays checked even if the chosen item was checked before.
  // setChecked() doesn't emit triggered, so this handler isn't entered again.
  for (int i = 0; i < 3; ++i) nmQueAutoClean[static_cast<size_t>(i)]->setChecked(i == index);
}

void ctlSearch::buildTitles() {
  struct Item {
    QAction** action;
    const char* name;
    const char* caption;
    Qt::Key key;
    void (ctlSearch::*fn)();
  };
  const Item items[] = {
      {&nmQueEditTitle, "nmQueEditTitle", "Edit Song Title", Qt::Key_F3, &ctlSearch::nmQueEditTitle_Click},
      {&nmQueCleanUp, "nmQueCleanUp", "Clean Up Song Title", Qt::Key_F7, &ctlSearch::nmQueCleanUp_Click},
      {&nmQueReset, "nmQueReset", "Reset to Raw Filename", Qt::Key_F8, &ctlSearch::nmQueReset_Click},
      {&nmQueReset2, "nmQueReset2", "Reset to Display Title", Qt::Key_F9, &ctlSearch::nmQueReset2_Click},
  };
  for (const Item& it : items) {
    QAction* a = new QAction(QString::fromUtf8(it.caption), this);
    a->setObjectName(QString::fromUtf8(it.name));
    // Shown beside the item; the queue's own key handler acts on it, so only the queue hears it.
    a->setShortcut(QKeySequence(it.key));
    a->setShortcutContext(Qt::WidgetShortcut);
    // `fn` is copied into the lambda, because the table is gone by the time the action fires.
    connect(a, &QAction::triggered, this, [this, fn = it.fn] { (this->*fn)(); });
    *it.action = a;
  }
  for (int i = 0; i < 3; ++i)
    connect(nmQueAutoClean[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { nmQueAutoClean_Click(i); });
}

}  // namespace zel::app
