// The Saved Singers tab's commands: rename (and combine), pin, delete, the singers' menu, the
// songs' clicks, keys, sort and removal, and the singer commands (new, properties, path repair,
// export, a dropped picture). Each works on the selection, so tests call them without clicking.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "app/common/frmgetinput.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/shell/showinfolder.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The message belongs to the panel's top-level window; a null widget passes null on.
ZelWindow ownerOf(const QWidget* w) { return FormHandle::of(w ? w->window() : nullptr); }

// Turns the texts into UTF-8 for zelMessage; the temporary byte arrays live until the call
// returns. Callers read 1 as yes. The two that pass 1 for buttons also tell 0, meaning no, from a
// cancel.
int32_t ask(const QWidget* panel, const QString& text, const QString& title, bool warning, const QString& kind,
            const char* key, bool question, const QString& footer, int32_t buttons) {
  return zelMessage(ownerOf(panel), text.toUtf8().constData(), title.toUtf8().constData(), warning ? 1 : 0,
                    kind.toUtf8().constData(), key, question ? 1 : 0, footer.toUtf8().constData(), buttons);
}

QString quoted(const QString& s) { return u'"' + s + u'"'; }

}  // namespace

// --- wiring ---

void ctlSearch::buildSingers() {
  lstSingers->setSelectionMode(QAbstractItemView::SingleSelection);
  // The cells must be editable for edit() to open an editor, while the triggers are off so that
  // clicks and keys do not open one. A rename therefore starts in mnuRenameSinger_Click, which
  // notes the row that editCancelled relies on.
  lstSingers->cells()->setEditable(true);
  lstSingers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lblSavedSingers->setToolTip(QStringLiteral("Click to Manage Singers"));
  pThumbnail->setAcceptDrops(true);
  // The events of these filtered widgets are sorted out in singersEvent.
  pThumbnail->installEventFilter(this);
  lblSavedSingers->installEventFilter(this);
  lSingerLabel->installEventFilter(this);
  txtSearchSaved->installEventFilter(this);
  lStatusS->installEventFilter(this);
  cmdFixPaths->hide();

  mnuSavedSingers = new QMenu(this);
  mnuSavedSingers->setObjectName(QStringLiteral("mnuSavedSingers"));
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    return a;
  };
  mnuPinSinger = item(mnuSavedSingers, "mnuPinSinger", QStringLiteral("Pin Singer to Top Group"));
  // Triggering the item flips its check mark by itself; lstSingers_MouseUp sets the mark from
  // singerPinned before each showing.
  mnuPinSinger->setCheckable(true);
  mnuSavedSingers->addSeparator();
  mnuRenameSinger = item(mnuSavedSingers, "mnuRenameSinger", QStringLiteral("Rename Singer\tF2"));
  mnuDeleteSinger = item(mnuSavedSingers, "mnuDeleteSinger", QStringLiteral("Delete Singer"));
  mnuSavedSingers->addSeparator();
  mnuSingerProp = item(mnuSavedSingers, "mnuSingerProp", QStringLiteral("Singer Properties..."));
  mnuSavedSingers->addSeparator();
  mnuSSExport = item(mnuSavedSingers, "mnuSSExport", QStringLiteral("Export Song List As..."));
  mnuSavedSingers->addSeparator();
  mnuSSNewEmpty = item(mnuSavedSingers, "mnuSSNewEmpty", QStringLiteral("New Empty Singer"));
  mnuBadFile = new QMenu(this);
  mnuBadFile->setObjectName(QStringLiteral("mnuBadFile"));
  mnuBadDel = item(mnuBadFile, "mnuBadDel", QStringLiteral("Remove Missing File"));

  connect(mnuPinSinger, &QAction::triggered, this, [this] { mnuPinSinger_Click(); });
  connect(mnuRenameSinger, &QAction::triggered, this, [this] { mnuRenameSinger_Click(); });
  connect(mnuDeleteSinger, &QAction::triggered, this, [this] { mnuDeleteSinger_Click(); });
  // The menu item obeys the button's state, so properties cannot be opened from here while the
  // button is disabled.
  connect(mnuSingerProp, &QAction::triggered, this, [this] {
    if (cmdSingerProp->isEnabled()) cmdSingerProp_Click();
  });
  connect(mnuSSExport, &QAction::triggered, this, [this] { mnuSSExport_Click(); });
  connect(mnuSSNewEmpty, &QAction::triggered, this, [this] { mnuSSNewEmpty_Click(); });
  connect(mnuBadDel, &QAction::triggered, this, [this] { mnuBadDel_Click(); });
  connect(cmdSingerProp, &QPushButton::clicked, this, [this] { cmdSingerProp_Click(); });
  connect(cmdFixPaths, &QPushButton::clicked, this, [this] { cmdFixPaths_Click(); });
  connect(txtSearchSaved, &QPlainTextEdit::textChanged, this, [this] { txtSearchSaved_Change(); });
  // The header counts sections from 0, the handler counts columns from 1.
  connect(lstSongs->header(), &QHeaderView::sectionClicked, this, [this](int c) { lstSongs_ColumnClick(c + 1); });
  // A selection moved by the mouse or the keyboard is an item click. A mouse press moves the
  // current row before it selects it, so the singers follow the selection itself.
  connect(lstSingers->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { lstSingers_ItemClick(); });
  // A click on the row the list selected by itself changes no selection, yet it names the singer
  // the singer commands work on.
  connect(lstSingers, &QAbstractItemView::clicked, this, [this] {
    const int32_t row = selectedRow(lstSingers);
    if (row >= 0 && currentTab() == 2 && m::SelectedSingerIndex != row) m::SelectedSingerIndex = row;
  });
  connect(lstSongs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { lstSongs_ItemClick(true); });

  // The path repair answers -1 while it runs; the list is filled again once it has ended.
  tmrSingersBusy.setObjectName(QStringLiteral("tmrSingersBusy"));
  tmrSingersBusy.setInterval(500);
  connect(&tmrSingersBusy, &QTimer::timeout, this, [this] {
    // Asking for the first singer is a cheap test of whether the store answers again. LoadSingers
    // stops the timer once it has read every row; if a later row still answers negative, the timer
    // keeps running and tries again.
    if (sngGetSingerCount() <= 0 || sngGetSinger(0, nullptr, nullptr, 0) >= 0) LoadSingers();
  });

  // The singer dialogs are the later forms' own: whichever has registered is shown.
  showSingerProp = [this] {
    if (formFactories().singerProperties) formFactories().singerProperties(window());
  };
  showFixPaths = [this] {
    if (formFactories().fixPaths) formFactories().fixPaths(window());
  };
  showListSingers = [this] {
    if (formFactories().listSingers) formFactories().listSingers(window());
  };
  showInFolder = [](const QString& path) { plat::showInFolder(path.toStdString()); };
  // The dialogs are reached through these members, and the commands test each one before calling
  // it, so they can be replaced or left empty.
  askInput = [this](const QString& prompt, const QString& def, const QString& title) {
    return GetInput(window(), prompt, def, title);
  };
  askSaveFile = [this](const QString& filter, const QString& title, const QString& start) {
    return m::SaveFileDialog(window(), filter, title, 0, start, QString());
  };
}

// Returns true when the event is used up. Most mouse events return false after their handler, so
// that the view still does its own selecting. The handler runs before the view has seen the event.
bool ctlSearch::singersEvent(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (watched == lstSingers && type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Both keys are used up even when no row is selected; other keys go on to the list.
    if (key == Qt::Key_F2 || key == Qt::Key_Delete) {
      lstSingers_KeyDown(key);
      return true;
    }
    return false;
  }
  // The songs' handler decides for each key whether the list gets it too.
  if (watched == lstSongs && type == QEvent::KeyPress) return lstSongs_KeyDown(static_cast<QKeyEvent*>(e)->key());
  if (watched == txtSearchSaved && type == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    txtSearchSaved_KeyDown(Qt::Key_Escape);
    return true;
  }
  if (watched == lstSingers->viewport() && type == QEvent::MouseButtonRelease) {
    lstSingers_MouseUp(static_cast<QMouseEvent*>(e)->button());
    return false;
  }
  if (watched == lstSingers->viewport() && type == QEvent::MouseButtonDblClick) {
    lstSingers_DblClick();
    return false;
  }
  if (watched == lstSongs->viewport() && type == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    lstSongs_MouseDown(me->button(), me->position().toPoint());
    return false;
  }
  if (watched == lstSongs->viewport() && type == QEvent::MouseButtonRelease) {
    lstSongs_MouseUp(static_cast<QMouseEvent*>(e)->button());
    return false;
  }
  if (watched == lStatusS && type == QEvent::MouseButtonRelease) {
    // A right click on the status line opens the same menu as one on the selected song.
    if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) lstSongs_MouseUp(Qt::RightButton);
    return false;
  }
  if (watched == lblSavedSingers && type == QEvent::MouseButtonRelease) {
    lblSavedSingers_MouseUp(static_cast<QMouseEvent*>(e)->button());
    return false;
  }
  if (watched == lSingerLabel && type == QEvent::MouseButtonRelease) {
    lSingerLabel_Click();
    return false;
  }
  if (watched == pThumbnail) {
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
      // Enter and move events derive from QDropEvent, so one cast serves both.
      auto* d = static_cast<QDropEvent*>(e);
      if (d->mimeData()->hasUrls()) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
      }
      return true;
    }
    if (type == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      if (!d->mimeData()->hasUrls()) return true;
      QStringList files;
      for (const QUrl& u : d->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
      // Addresses that are not local files were left out above. The list may thus be empty, and
      // pThumbnail_Drop then does nothing.
      pThumbnail_Drop(files);
      d->acceptProposedAction();
      return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
      pThumbnail_DblClick(0);
      return true;
    }
  }
  return false;
}

void ctlSearch::editCancelled(std::string_view text) {
  // The end of the view's label edit; an empty text is a cancelled edit.
  if (singerEditRow < 0) return;
  const int32_t row = singerEditRow;
  // Reset before the name is handled, because the rename refills the list and a second end of the
  // same edit must find nothing to do.
  singerEditRow = -1;
  // If the edit began on row 3 and row 5 is selected by now, the text is dropped rather than given
  // to the wrong singer.
  if (text.empty() || selectedRow(lstSingers) != row) return;
  lstSingers_AfterLabelEdit(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// --- the singers list ---

void ctlSearch::lstSingers_KeyDown(int key) {
  // Also reached from the songs list, whose F2 renames the singer and not the song.
  const int32_t row = selectedRow(lstSingers);
  if (row < 0) return;
  if (key == Qt::Key_F2) {
    mnuRenameSinger_Click();
  } else if (key == Qt::Key_Delete) {
    mnuDeleteSinger_Click();
  }
}

void ctlSearch::mnuRenameSinger_Click() {
  const int32_t row = selectedRow(lstSingers);
  // While the store is busy the rows shown are old ones, and their numbers may not match its
  // indexes.
  if (row < 0 || singersStoreBusy) return;
  // Set before the editor opens, since editCancelled ignores an edit without a row.
  singerEditRow = row;
  lstSingers->setFocus();
  lstSingers->edit(lstSingers->cells()->index(row, 0));
}

// Renames the selected singer, or combines it with another that already has the name. Returns
// false only when the store took the new name; refusals, an unchanged name and a combine all
// return true.
bool ctlSearch::lstSingers_AfterLabelEdit(const QString& newName) {
  const int32_t s = selectedRow(lstSingers);
  if (s < 0 || singersStoreBusy) return true;
  // A refused name ends the rename: no combine question follows the invalid-name message.
  if (!m::ValidateSingerName(newName, 0, s)) return true;
  const std::u16string wide = newName.toStdU16String();
  // Three outcomes follow: the singer itself, no singer (negative), so the name is free, or
  // another singer, which leads to the combine question.
  int32_t f = sngGetSingerID(wide.c_str());
  if (f == s) return true;  // its own name, a change of case alone included
  if (f < 0) {
    bool cancel = false;
    // The row takes the new name before the store's rename: the main window fills the list anew
    // inside that call, and finds the selected singer by the row's text.
    const QString oldName = lstSingers->cells()->cellText(s, 0);
    lstSingers->cells()->setCellText(s, 0, newName);
    if (sngEditSinger(s, wide.c_str()) < 0) {
      m::LogInfo(QStringLiteral("sngEditSinger failed? ") + newName);
      cancel = true;
      // The old name goes back only if the row still holds the new one, because the list may have
      // been refilled during the call.
      if (selectedRow(lstSingers) == s && lstSingers->cells()->cellText(s, 0) == newName)
        lstSingers->cells()->setCellText(s, 0, oldName);
    }
    // The selection survives the new sorting because LoadSingers looks for the text now in the
    // row.
    LoadSingers();
    return cancel;
  }
  const QString oldName = lstSingers->cells()->cellText(s, 0);
  const QString text = QStringLiteral("You already have a singer named ") + quoted(newName) +
                       QStringLiteral(" - do you wish to combine the Songs from ") + quoted(oldName) +
                       QStringLiteral(" into the singer ") + quoted(newName) +
                       QStringLiteral("?\r\n\r\nNOTE: Any Profile Picture, notes, etc associated with singer ") +
                       quoted(oldName) + QStringLiteral(" will be DELETED.\r\n\r\nContinue?");
  if (ask(this, text, QStringLiteral("Combine Singers into One"), true, QStringLiteral("Combine Singers?"), "", true,
          {}, 0) != 1)
    return true;
  // The first argument is the singer that stays, the second the one whose songs move over.
  sngCombineSingers(f, s);
  // Removing a singer moves the later ones down by one. Combining 2 into 5 leaves the target at 4;
  // combining 5 into 2 leaves it at 2.
  if (s < f) --f;
  LoadSingers();
  if (f >= 0 && f < lstSingers->cells()->rowCount()) {
    const QModelIndex idx = lstSingers->cells()->index(f, 0);
    {
      // LoadSingers may have selected this very row already, and then no change would be
      // signalled. The signals are blocked and the click handler is called by hand, so it runs
      // exactly once either way.
      const QSignalBlocker block(lstSingers->selectionModel());
      lstSingers->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    lstSingers->scrollTo(idx);
    lstSingers_ItemClick();
  }
  return true;
}

void ctlSearch::mnuPinSinger_Click() {
  const int32_t row = selectedRow(lstSingers);
  // The pins are a separate vector, so the row is checked against its size as well.
  if (row < 0 || row >= static_cast<int32_t>(singerPinned.size()) || singersStoreBusy) return;
  // 1 - pin toggles: 0 becomes 1 and 1 becomes 0.
  const int32_t pin = 1 - singerPinned[static_cast<size_t>(row)];
  singerPinned[static_cast<size_t>(row)] = pin;
  sngPinSinger(row, pin);
  // Pinning can change the singer's place in the order; the reload finds the singer again by name
  // and reads the pins afresh.
  LoadSingers();
}

void ctlSearch::mnuDeleteSinger_Click() {
  const int32_t row = selectedRow(lstSingers);
  if (row < 0 || singersStoreBusy) return;
  const QString text = QStringLiteral("This action will delete ") + quoted(lstSingers->cells()->cellText(row, 0)) +
                       QStringLiteral(" and all profile information/saved songs.\r\n\r\nAre you sure?");
  // Any answer but yes leaves the singer alone.
  if (ask(this, text, QStringLiteral("Confirm Singer Deletion"), false, {}, "", true, {}, 0) != 1) return;
  sngDeleteSinger(row);
  // The later singers' indexes have shifted, so the whole list is read again. The deleted name is
  // normally not found, and the selection falls to the first row.
  LoadSingers();
}

void ctlSearch::lstSingers_MouseUp(Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  const bool rows = lstSingers->cells()->rowCount() > 0;
  // These commands need a singer; a new empty singer can be added to an empty list too.
  for (QAction* a : {mnuSSExport, mnuRenameSinger, mnuPinSinger, mnuSingerProp, mnuDeleteSinger}) a->setEnabled(rows);
  const int32_t row = selectedRow(lstSingers);
  // The bounds are tested before the pin is read, as there may be no selection.
  mnuPinSinger->setChecked(rows && row >= 0 && row < static_cast<int32_t>(singerPinned.size()) &&
                           singerPinned[static_cast<size_t>(row)] == 1);
  mnuRenameSinger->setText(QStringLiteral("Rename Singer\tF2"));
  mnuSSNewEmpty->setEnabled(true);
  // A set popupMenu takes the menu in place of the popup at the mouse pointer.
  if (popupMenu) popupMenu(mnuSavedSingers);
  else mnuSavedSingers->popup(QCursor::pos());
}

void ctlSearch::lstSingers_DblClick() {
  if (lstSingers->cells()->rowCount() > 0) cmdSingerProp_Click();
}

void ctlSearch::lblSavedSingers_MouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  if (showListSingers) showListSingers();
  // Reloaded whether or not a dialog was shown, since singers may have changed there.
  LoadSingers();
}

void ctlSearch::lSingerLabel_Click() { txtSearchSaved->setFocus(); }

// --- the songs ---

void ctlSearch::lstSongs_ItemClick(bool withItem) {
  preStop();
  const int32_t singer = selectedRow(lstSingers);
  // The singer commands work on this index, so a click on a song also names its singer.
  if (currentTab() == 2 && singer >= 0) m::SelectedSingerIndex = singer;
  const int32_t k = m::AreMultipleSelected(lstSongs, 0);
  const int32_t row = lstSongs->currentIndex().isValid() ? lstSongs->currentIndex().row() : -1;
  // With several songs selected no single path fits the status line, so it shows their number.
  if (k >= 2) {
    drawStatus(lStatusS, QString::number(k) + QStringLiteral(" Item(s) Selected"), 0xFFFFFF);
  } else if (!withItem || row < 0 || row >= static_cast<int32_t>(songRowNumbers.size())) {
    ShowSingerStatus();
  } else {
    char16_t path[261] = {};
    const int32_t answer =
        sngGetSong(singer, songRowNumbers[static_cast<size_t>(row)] - 1, path, nullptr, nullptr, nullptr);
    QString p = QString::fromStdU16String(std::u16string(plat::u16view(path, 260)));
    p = m::TrimBlanks(p);
    if (answer == 0) {
      drawStatus(lStatusS, p, 0xFFFFFF);
      cmdFixPaths->hide();
    } else if (answer == 2 || answer == 3) {
      // Answers 2 and 3 show the path in red and offer the path repair; 0 and other positive
      // answers show it plainly and hide the button.
      drawStatus(lStatusS, p, 0xFF6060, answer == 2 ? QStringLiteral("Missing:") : QStringLiteral("Invalid:"));
      cmdFixPaths->show();
      // Raised so that the status line does not cover the button.
      cmdFixPaths->raise();
    } else if (answer < 0) {
      drawStatus(lStatusS, QStringLiteral("No ") + songsContextText(), 0xC0C0C0);
      cmdFixPaths->hide();
    } else {
      drawStatus(lStatusS, p, 0xFFFFFF);
      cmdFixPaths->hide();
    }
  }
  UpdateButtons();
}

void ctlSearch::lstSongs_MouseDown(Qt::MouseButton button, QPoint at) {
  if (button != Qt::LeftButton) return;
  // The press arrives here before the list handles it, so the current row seen below is still the
  // one from before the click.
  const QModelIndex hit = lstSongs->indexAt(at);
  if (!hit.isValid()) {
    ShowSingerStatus();
    cmdFixPaths->hide();
    // Without the block, clearing the current row would run lstSongs_ItemClick and overwrite the
    // status just drawn.
    const QSignalBlocker block(lstSongs->selectionModel());
    lstSongs->selectionModel()->clearCurrentIndex();
    return;
  }
  // With a song already current its status stays until the click is handled. Otherwise the line
  // shows the row count, such as "12 Songs for This Singer", or the filter's text.
  if (lstSongs->currentIndex().isValid()) return;
  drawStatus(lStatusS, QString::number(lstSongs->cells()->rowCount()) + u' ' + songsContextText(), 0xFFFFFF);
  cmdFixPaths->hide();
}

void ctlSearch::lstSongs_MouseUp() { lstSongs_MouseUp(Qt::LeftButton); }

void ctlSearch::lstSongs_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    m::SetSelItem(lstSongs);
    // Without a current row the handler falls back to the singer's status.
    lstSongs_ItemClick(lstSongs->currentIndex().isValid());
  }
  if (button != Qt::RightButton) return;
  const int32_t row = selectedRow(lstSongs);
  if (row < 0) return;
  // A missing file gets its own short menu, which offers only its removal.
  if (row < static_cast<int32_t>(songMissing.size()) && songMissing[static_cast<size_t>(row)]) {
    if (popupMenu) popupMenu(mnuBadFile);
    else mnuBadFile->popup(QCursor::pos());
  } else {
    doNewRC();
  }
}

// Returns true when the key is used up and false when the list should have it. Escape is used only
// while there is a filter to clear.
bool ctlSearch::lstSongs_KeyDown(int key) {
  if (key == Qt::Key_Escape) {
    if (txtSearchSaved->toPlainText().isEmpty()) return false;
    txtSearchSaved->setPlainText({});
    return true;
  }
  const int32_t row = selectedRow(lstSongs);
  if (row < 0 || row >= static_cast<int32_t>(songRowNumbers.size())) return false;
  if (key == Qt::Key_Delete) {
    // Delete is used up even while the button is disabled, so it does not reach the list.
    if (cmdDelete->isEnabled()) cmdDelete_Click();
    return true;
  }
  // The row was checked against songRowNumbers, which ShowSingerSongs keeps the same length as
  // songMissing. A missing song has no key to change.
  if (songMissing[static_cast<size_t>(row)]) return false;
  if (key == Qt::Key_F2) {
    lstSingers_KeyDown(Qt::Key_F2);
    return true;
  }
  // The equals key counts as plus, so that no Shift is needed where both share a key.
  const bool minus = key == Qt::Key_Minus, plus = key == Qt::Key_Plus || key == Qt::Key_Equal;
  if (!minus && !plus) return false;
  const int32_t singer = selectedRow(lstSingers);
  if (singer < 0) return true;
  int32_t k = lstSongs->cells()->cellText(row, 2).toInt();
  // The key moves one step at a time between -5 and 5. From 4, plus gives 5; a further plus is
  // used up without writing to the store.
  if (minus && k > -5) --k;
  else if (plus && k < 5) ++k;
  else return true;
  lstSongs->cells()->setCellText(row, 2, QString::number(k));
  // The cell and the store are changed together, so the songs need no reload.
  sngSetSingerKey(singer, songRowNumbers[static_cast<size_t>(row)] - 1, k);
  return true;
}

void ctlSearch::lstSongs_ColumnClick(int c) {
  // Columns count from 1, and the third, the song's key, does not sort.
  if (c == 3 || c < 1 || c > 6) return;
  if (c == songsSortKey) {
    // A second click on the same column reverses the order; another column keeps the present
    // order. Both values are saved as settings.
    songsSortOrder = 1 - songsSortOrder;
    zelSetRegInt("Songs sortOrder", songsSortOrder);
  } else {
    songsSortKey = c;
    zelSetRegInt("Songs sortKey", c);
  }
  zelSetColumnSort(lstSongs->handle(), songsSortKey, songsSortOrder);
  const int32_t singer = selectedRow(lstSingers);
  if (singer < 0) {  // no singer to sort: the arrow and the setting, handed over at the next show
    // ShowSingerSongs hands over the order only while this is false.
    songsOrderGiven = false;
    return;
  }
  sngSortSongs(singer, songsSortKey, songsSortOrder);
  // Forced, because the singer's row is the same and only the order of the songs differs.
  ShowSingerSongs(1);
}

void ctlSearch::RemoveSingerSongs() {
  const int32_t singer = selectedRow(lstSingers);
  if (singer < 0 || selectedRow(lstSongs) < 0) return;
  // Only two or more songs bring up the question here; a single one is removed at once.
  const int32_t k = m::AreMultipleSelected(lstSongs, 0);
  if (k >= 2) {
    const QString text = QStringLiteral("Are you sure you wish to REMOVE ") + QString::number(k) +
                         QStringLiteral(" Songs from singer ") + quoted(lstSingers->cells()->cellText(singer, 0)) +
                         QStringLiteral("?");
    if (ask(this, text, QStringLiteral("Remove Multiple Songs from Singer"), false,
            QStringLiteral("Confirm Song Removal"), "Remove Multiple Songs", true, {}, 0) != 1)
      return;
  }
  // Highest song first, so the song numbers still to be removed stay valid.
  std::vector<int32_t> songs;
  for (int32_t r = 0; r < lstSongs->cells()->rowCount() && r < static_cast<int32_t>(songRowNumbers.size()); ++r)
    if (lstSongs->selectionModel()->isRowSelected(r, {})) songs.push_back(songRowNumbers[static_cast<size_t>(r)] - 1);
  // To remove songs 1 and 4, 4 goes first; removing 1 first would make the old 4 into 3, and the
  // wrong song would go.
  std::sort(songs.begin(), songs.end(), std::greater<>());
  for (int32_t n : songs) sngDeleteSong(singer, n, 0);
  lstSingers_ItemClick();
  // The click handler clears the filter but skips a row that is already shown, so the reload is
  // forced here.
  ShowSingerSongs(1);
  UpdateButtons();
}

void ctlSearch::mnuBadDel_Click() {
  const QString text =
      QStringLiteral("Would you like REMOVE this missing file? We can attempt to locate this, and other Missing Files, "
                     "if they may exist on a different Drive Letter, or can otherwise be located.\r\n\r\n"
                     "Click \"Yes\" if you would like to JUST delete the file\r\n"
                     "Click \"No\" to open the Missing Files dialog\r\n"
                     "Click \"Cancel\" to do nothing.");
  const int32_t a = ask(this, text, QStringLiteral("Confirm File Removal"), false, QStringLiteral("Remove Missing File?"),
                        "Delete Missing File", true, {}, 1);
  // Yes removes the selected songs, and with several selected RemoveSingerSongs asks once more. No
  // opens the path repair, and any other answer does nothing.
  if (a == 1) RemoveSingerSongs();
  else if (a == 0) cmdFixPaths_Click();
}

// --- the singer commands ---

void ctlSearch::mnuSSNewEmpty_Click() {
  for (;;) {
    const QString name = askInput ? askInput(QStringLiteral("New Singer Name:"), QStringLiteral("New Singer"),
                                             QStringLiteral("Add New Singer"))
                                  : QString();
    // An empty name, which a missing askInput also gives, is the way out of the loop; a refused
    // name asks again.
    if (name.isEmpty()) return;
    if (!m::ValidateSingerName(name, 1, -1)) continue;
    // At most 40 UTF-16 units of the name go to the store.
    const std::u16string wide = name.left(40).toStdU16String();
    const int32_t at = sngAddSinger(wide.c_str());
    LoadSingers();
    // The check covers a failed add as well as a reload that stopped early and kept the old,
    // shorter list.
    if (at >= 0 && at < lstSingers->cells()->rowCount()) {
      const QModelIndex idx = lstSingers->cells()->index(at, 0);
      {
        const QSignalBlocker block(lstSingers->selectionModel());
        lstSingers->selectionModel()->setCurrentIndex(idx,
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      lstSingers->scrollTo(idx);
      // Called by hand because the signals were blocked; it clears the filter and makes the new
      // singer the one the commands work on.
      lstSingers_ItemClick();
    }
    return;
  }
}

void ctlSearch::cmdSingerProp_Click() {
  // This works on the remembered index, not on the list's selection, so the index must have been
  // set by a click or a tab's selection.
  if (m::SelectedSingerIndex < 0) {
    m::LogInfo(QStringLiteral("NO SINGER INDEX (cmdSingerProp)"));
    return;
  }
  preStop();
  if (showSingerProp) showSingerProp();
  // The dialog may have changed the name or other details, so the list is read again.
  LoadSingers();
  UpdateList(1);
}

void ctlSearch::pThumbnail_DblClick(int mark) {
  // Only mark 0, which singersEvent passes, opens the properties.
  if (mark != 0) return;
  if (m::SelectedSingerIndex < 0) {
    m::LogInfo(QStringLiteral("NO TSI SET (pThumbnail click)"));
    return;
  }
  if (cmdSingerProp->isEnabled()) cmdSingerProp_Click();
}

void ctlSearch::cmdFixPaths_Click() {
  preStop();
  const int32_t row = selectedRow(lstSingers);
  if (row < 0) return;
  // The dialog is called with the window alone, so the singer must be set here first.
  m::fixPathsSinger = row;
  lStatusS->hide();
  if (showFixPaths) showFixPaths();
  lStatusS->show();
  // The row has not changed but its files may have been found, so the songs are read again by
  // force.
  ShowSingerSongs(1);
}

void ctlSearch::mnuSSExport_Click() {
  const int32_t row = selectedRow(lstSingers);
  if (row < 0) return;
  const QString question =
      QStringLiteral("This option saves this singer's songs to a .m3u file, which you can choose in the next step."
                     "\r\n\r\nWould you like to include the Full Path in each entry?");
  const int32_t full = ask(this, question, QStringLiteral("Save Singer Songlist"), false,
                           QStringLiteral("Save Songlist to .m3u"), "", true,
                           QStringLiteral("Choose \"No\" for Filenames Only"), 1);
  // A negative answer cancels the export, while 0 goes on with file names only and 1 with full
  // paths.
  if (full < 0) return;
  char desktop[261] = {};
  zelGetDesktopFolder(desktop);
  // For a singer Ann the dialog starts at Ann.m3u in the desktop folder.
  const QString start = QString::fromUtf8(desktop) + u'/' + lstSingers->cells()->cellText(row, 0) +
                        QStringLiteral(".m3u");
  const QString file =
      askSaveFile ? askSaveFile(QStringLiteral("M3U Playlist File|*.m3u|All Files (*.*)|*.*"),
                                QStringLiteral("Save Songlist to File"), start)
                  : QString();
  if (file.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int32_t r = sngExport(row, full == 1 ? 1 : 0, file.toUtf8().constData());
  // Restored before any message appears; each override cursor needs its own restore.
  QApplication::restoreOverrideCursor();
  if (r < 0) {
    // The file could not be written: say where.
    ask(this, QStringLiteral("There was an error saving your file. It could not be written to:\r\n\r\n") + file,
        QStringLiteral("File Save Error"), true, QStringLiteral("File Save Error"), "", false, {}, 0);
    return;
  }
  const QString done = QStringLiteral("Saved Successfully. Your M3U file can be found at:\r\n\r\n") + file +
                       QStringLiteral("\r\n\r\nWould you like to open the containing folder?");
  if (ask(this, done, QStringLiteral("Success!"), false, QStringLiteral("Saved Song List"), "", true, {}, 0) == 1 &&
      showInFolder)
    showInFolder(file);
}

void ctlSearch::pThumbnail_Drop(const QStringList& localFiles) {
  if (localFiles.isEmpty()) return;
  const int32_t row = selectedRow(lstSingers);
  if (row < 0) return;
  // Only the first of several dropped files is used.
  const std::u16string wide = localFiles.front().toStdU16String();
  // The store refuses a file that is not a picture; the old picture stays.
  if (zelCreateProfilePic(row, wide.c_str()) >= 0) {
    // The picture is loaded from the path the store now gives, not from the dropped file.
    const QString pic = singerPicturePath(row);
    if (!pic.isEmpty()) pThumbnail->setPixmap(QPixmap(pic));
  }
  // Draws the selected song's status line again and updates the buttons.
  if (selectedRow(lstSongs) >= 0) lstSongs_ItemClick(true);
}

}  // namespace zel::app
