/*
 * Adapts Qt's own file dialog to the rules of its owner, CmnDialogEx, and raises the owner's
 * events while the user works in it. The owner sets it up, runs exec and then reads the result and
 * exit code. Pressing OK enters accept(), which settles browser validation and the later custom
 * modes itself and leaves the rest to Qt, whose checks end in done(). Every ending passes through
 * finish(), which stores both values before the loop stops. Navigation is held inside root_ by
 * going back to lastFolder_, the last folder that was allowed.
 */
#include "app/common/cmnfiledialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/common/cmndialogex.h"

namespace zel::app {

namespace {

// The navigation pane shows a place under the caller's alias instead of the folder's name.
class AliasDelegate : public QStyledItemDelegate {
 public:
  AliasDelegate(QHash<QString, QString> names, QObject* parent)
      : QStyledItemDelegate(parent), names_(std::move(names)) {}

 protected:
  // The base class fills in the normal text first, and a matching alias then replaces it. The
  // address is cleaned because setPlaces stores its keys that way.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QUrl url = index.data(Qt::UserRole + 1).toUrl();  // the pane's own role for its address
    auto it = names_.find(QDir::cleanPath(url.toLocalFile()));
    if (url.isLocalFile() && it != names_.end()) option->text = it.value();
  }

 private:
  QHash<QString, QString> names_;
};

// Climbs from a path to the nearest existing folder: if only "/m" exists, "/m/a/b" gives "/m". A
// file gives the folder that holds it.
QString existingFolderAtOrAbove(const QString& path) {
  QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  while (!p.isEmpty()) {
    if (QFileInfo(p).isDir()) return p;
    const QString up = QFileInfo(p).path();
    // The top of the file system is its own parent, so without this test a missing top would loop
    // forever.
    if (up == p) break;
    p = up;
  }
  return {};
}

}  // namespace

// The exit code starts as a cancel, so a dialog that ends without finish() does not pass for a
// success.
CmnFileDialog::CmnFileDialog(CmnDialogEx& owner, QWidget* parent, Kind kind)
    : QFileDialog(parent), owner_(owner), kind_(kind), exitCode_(CmnDialogEx::kCancelled) {
  setObjectName(QStringLiteral("CmnFileDialog"));
  // Our own dialog, not the desktop's: it wears the program's dark look and takes its rules.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The overwrite question is our own, so that DialogOnOverwrite can answer it.
  setOption(QFileDialog::DontConfirmOverwrite, true);

  connect(this, &QFileDialog::directoryEntered, this, &CmnFileDialog::onDirectoryEntered);
  connect(this, &QFileDialog::filterSelected, this, [this] {
    // shownOnce_ keeps changes made while the owner prepares the dialog from reaching the caller
    // as user actions.
    if (shownOnce_ && kind_ != Kind::Browse && owner_.wantEvents()) emit owner_.DialogOnFileTypeChange();
  });
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
    if (shownOnce_ && kind_ == Kind::Browse && owner_.wantEvents())
      emit owner_.DialogBrowseFoldersOnSelectionChanged(path);
  });
  if (QListView* v = listView()) {
    connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
      if (shownOnce_ && kind_ != Kind::Browse && owner_.wantEvents()) emit owner_.DialogOnSelectionChanged();
    });
  }
}

// This and the lookups below rely on the object names Qt gives the widgets of its non-native
// dialog. They return null when nothing matches, so callers must test the result.
QListView* CmnFileDialog::listView() const { return findChild<QListView*>(QStringLiteral("listView")); }

QLineEdit* CmnFileDialog::fileNameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QPushButton* CmnFileDialog::acceptButton() const {
  if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(b);
  }
  return nullptr;
}

void CmnFileDialog::applyOptions(int32_t options) {
  // Kept for options() and for the checks in confirmName.
  options_ = options;
  const int32_t mode = owner_.customMode();
  const bool multi = (options & CmnDialogEx::kAllowMultiSelect) != 0;
  if (kind_ == Kind::Browse) {
    setFileMode(QFileDialog::Directory);
    // The browser takes its choice from the folder flags: files appear only when 0x4000 is set
    // there.
    setOption(QFileDialog::ShowDirsOnly, (owner_.FlagsFolderBrowsing() & CmnDialogEx::kBrowseIncludeFiles) == 0);
    return;
  }
  if (kind_ == Kind::Save) {
    // AnyFile lets a new name through Qt's checks, and done() then sends it to confirmName.
    setFileMode(QFileDialog::AnyFile);
    return;
  }
  if (mode == CmnDialogEx::BasketFoldersPicker || (mode == CmnDialogEx::ModeNone && (options & CmnDialogEx::kPickFolders))) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
  } else if (mode != CmnDialogEx::ModeNone) {
    // The custom modes judge the selection themselves; folders can be chosen like files.
    setOption(QFileDialog::ShowDirsOnly, false);
    setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else if (multi) {
    setFileMode(QFileDialog::ExistingFiles);
  } else if (options & CmnDialogEx::kFileMustExist) {
    // In this mode Qt itself refuses a name that does not exist; in AnyFile below, confirmName
    // checks only the folder part.
    setFileMode(QFileDialog::ExistingFile);
  } else {
    setFileMode(QFileDialog::AnyFile);
  }
}

bool CmnFileDialog::inRoot(const QString& folder) const {
  if (root_.isEmpty()) return true;
  const QString f = QDir::cleanPath(folder);
  const QString r = QDir::cleanPath(root_);
  // The added slash keeps "/music2" out of the root "/music". The root "/" is used unchanged,
  // because "//" would match no cleaned path.
  return f == r || f.startsWith(r == QStringLiteral("/") ? r : r + u'/');
}

void CmnFileDialog::setRoot(const QString& root) { root_ = root.isEmpty() ? QString() : QDir::cleanPath(root); }

void CmnFileDialog::setStartFolder(const QString& folder) {
  QString f = existingFolderAtOrAbove(folder);
  // A folder outside the root is replaced by the root itself. If neither gives a folder, the
  // dialog stays where it is.
  if (f.isEmpty() || !inRoot(f)) f = root_;
  if (f.isEmpty()) return;
  setDirectory(f);
  lastFolder_ = f;
}

void CmnFileDialog::setPlaces(const QStringList& places, const QStringList& aliases, bool atTop) {
  QList<QUrl> base{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())};
  QList<QUrl> mine;
  QHash<QString, QString> names;
  for (qsizetype i = 0; i < places.size(); ++i) {
    mine.append(QUrl::fromLocalFile(places[i]));
    // The alias list may be shorter than the places or hold empty entries; those places keep their
    // folder names.
    if (i < aliases.size() && !aliases[i].isEmpty()) names.insert(QDir::cleanPath(places[i]), aliases[i]);
  }
  setSidebarUrls(atTop ? mine + base : base + mine);
  if (!names.isEmpty()) {
    // A view does not own its delegate, so the pane is made its parent and frees it.
    if (auto* pane = findChild<QListView*>(QStringLiteral("sidebar")))
      pane->setItemDelegate(new AliasDelegate(std::move(names), pane));
  }
}

void CmnFileDialog::setHint(const QString& hint) {
  if (hint.isEmpty()) return;
  auto* l = new QLabel(hint, this);
  l->setObjectName(QStringLiteral("lblBrowserHint"));
  // Plain text, so that markup characters in the caller's hint appear as they are written.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  panelLayout()->insertWidget(0, l);
}

// Builds the panel for custom controls on first use, in a new row below Qt's widgets. It spans
// columns 0 and 1, leaving column 2 for the prominent control.
QVBoxLayout* CmnFileDialog::panelLayout() {
  if (!panelLayout_) {
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("customControls"));
    panelLayout_ = new QVBoxLayout(panel_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(panel_, grid->rowCount(), 0, 1, 2);
  }
  return panelLayout_;
}

void CmnFileDialog::placeProminent(QWidget* w) {
  // Called for its effect: panel_ must exist before its row can be looked up below.
  panelLayout();
  prominent_ = w;
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    int row = 0, col = 0, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(panel_), &row, &col, &rs, &cs);
    grid->addWidget(w, row, 2, Qt::AlignRight | Qt::AlignTop);
  }
}

// Keeps only paths that exist, each once, so a new name typed by the user does not appear here.
QStringList CmnFileDialog::currentSelection() const {
  QStringList out;
  for (const QString& p : selectedFiles())
    if (QFileInfo::exists(p) && !out.contains(p)) out.append(p);
  return out;
}

// The keys of live are indexes into the owner's records, hence the range check. The caption in the
// record keeps its "%s" as a template for the next update: "Chosen: %s" with 3 shows "Chosen: 3".
void CmnFileDialog::showBasketTotal(int total) {
  for (auto it = live.begin(); it != live.end(); ++it) {
    if (it.key() < 0 || size_t(it.key()) >= owner_.records_.size()) continue;
    const ControlRecord& r = owner_.records_[size_t(it.key())];
    if (r.id != ctl::kSelCountGroupId) continue;
    QString caption = r.caption;
    caption.replace(QStringLiteral("%s"), QString::number(total));
    if (auto* g = qobject_cast<QGroupBox*>(it->widget)) g->setTitle(caption);
  }
}

void CmnFileDialog::showEvent(QShowEvent* e) {
  QFileDialog::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // From here on the owner's dialogShown() is true, and its property setters act on the dialog
  // directly.
  owner_.state_ |= CmnDialogEx::kFileDialogShown;
  // Catches a starting folder outside the root that was set without setStartFolder, such as one
  // from the restored state.
  if (!inRoot(directory().absolutePath())) setDirectory(root_);
  lastFolder_ = QDir::cleanPath(directory().absolutePath());
  // Raised from inside the dialog's own loop, so that a handler can already close it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Tested when the queued call runs, not when it is posted. The dialog is the call's
        // context, so the call is dropped if the dialog is destroyed first.
        if (!owner_.wantEvents()) return;
        if (kind_ == Kind::Browse) emit owner_.DialogBrowseFoldersInit(this);
        else emit owner_.DialogOnInit(this);
      },
      Qt::QueuedConnection);
}

// Qt has already moved when this runs, so refusing a folder means going back. lastFolder_ may
// change only after both the root and the handler have agreed, or there would be nowhere to return
// to.
void CmnFileDialog::onDirectoryEntered(const QString& folder) {
  const QString f = QDir::cleanPath(folder);
  if (!inRoot(f)) {
    setDirectory(lastFolder_.isEmpty() ? root_ : lastFolder_);  // never above the root
    return;
  }
  if (owner_.wantEvents() && kind_ != Kind::Browse) {
    bool cancel = false;
    emit owner_.DialogOnFolderChanging(f, cancel);
    if (cancel) {
      setDirectory(lastFolder_);
      return;
    }
  }
  lastFolder_ = f;
  if (owner_.wantEvents() && kind_ != Kind::Browse) emit owner_.DialogOnFolderChanged();
}

void CmnFileDialog::accept() {
  QLineEdit* edit = fileNameEdit();
  const QString typed = edit ? edit->text() : QString();
  if (typed == QStringLiteral("..")) {  // up one folder, as the dialog does it
    QFileDialog::accept();
    return;
  }
  if (kind_ == Kind::Browse && (owner_.FlagsFolderBrowsing() & CmnDialogEx::kBrowseValidate) && owner_.wantEvents()) {
    const QString chosen = selectedFiles().value(0);
    if (!QFileInfo(chosen).isDir()) {
      bool close = false;
      // The handler gets the text as typed, or the selected path if the box is empty.
      emit owner_.DialogBrowseFoldersValidateFailed(typed.isEmpty() ? chosen : typed, close);
      if (close) closeWith(CmnDialogEx::kCancelled);
      return;  // the browser stays open unless the handler closed it
    }
  }
  // BasketFolders and the modes with higher values are judged here, because Qt's accept would open
  // a chosen folder instead of returning it. BasketFiles and BasketFoldersPicker lie below it and
  // are caught in done().
  if (kind_ == Kind::Open && owner_.customMode() >= CmnDialogEx::BasketFolders) {
    if (customOkPressed()) finish(pending_, 0);
    return;
  }
  QFileDialog::accept();  // checks the names, then ends in done()
}

void CmnFileDialog::done(int r) {
  // Once finish() has stored the outcome, a later call goes straight to Qt and cannot replace it.
  if (finishing_) {
    QFileDialog::done(r);
    return;
  }
  // Cancel and Escape end up here and leave an empty result.
  if (r != QDialog::Accepted) {
    finish({}, CmnDialogEx::kCancelled);
    return;
  }
  QStringList files = selectedFiles();
  if (kind_ == Kind::Browse) {
    finish(files.mid(0, 1), 0);
    return;
  }
  // Only AnyFile needs this, as Qt checks existence in the other file modes. Returning without
  // finish() keeps the dialog open for another try.
  if (fileMode() == QFileDialog::AnyFile && !confirmName(files.value(0))) return;
  const int32_t mode = owner_.customMode();
  if (kind_ == Kind::Open && (mode == CmnDialogEx::BasketFiles || mode == CmnDialogEx::BasketFoldersPicker)) {
    const QStringList items = currentSelection();
    if (!items.isEmpty()) offerToBasket(items);
    return;  // the dialog stays open for the next press
  }
  if (owner_.wantEvents()) {
    bool cancel = false;
    emit owner_.DialogOnFileOk(cancel);
    if (cancel) return;
  }
  finish(files, 0);
}

// Returns true if the name may be used. The folder is checked first, for opening too when that
// option is set; the overwrite question concerns saving only.
bool CmnFileDialog::confirmName(const QString& path) {
  const QFileInfo info(path);
  if ((options_ & CmnDialogEx::kPathMustExist) && !QFileInfo(info.absolutePath()).isDir()) {
    QMessageBox::warning(this, windowTitle(),
                         tr("%1\nPath does not exist.\nCheck the path and try again.").arg(info.absolutePath()));
    return false;
  }
  if (kind_ != Kind::Save || !(options_ & CmnDialogEx::kOverwritePrompt) || !info.exists()) return true;
  int response = 0;  // ask
  // Without wanted events the response stays 0 and the user is asked.
  if (owner_.wantEvents()) emit owner_.DialogOnOverwrite(info.absoluteFilePath(), response);
  if (response == 1) return true;
  if (response == 2) return false;
  QMessageBox box(QMessageBox::Warning, tr("Confirm Save As"),
                  tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("confirmOverwrite"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  // Anything but Yes returns to the open dialog; No is the default, so a stray Enter replaces
  // nothing.
  return box.exec() == QMessageBox::Yes;
}

// Returns true only when pending_ holds the final answer and the dialog may end. The basket modes
// return false even after taking the paths, which keeps the dialog open for the next press.
bool CmnFileDialog::customOkPressed() {
  const int32_t mode = owner_.customMode();
  const QStringList items = currentSelection();
  // SelectFolders goes on without a selection, because the folder on display can be the answer.
  if (items.isEmpty() && mode != CmnDialogEx::SelectFolders) return false;  // nothing to judge
  auto fileOk = [this] {
    if (!owner_.wantEvents()) return true;
    bool cancel = false;
    emit owner_.DialogOnFileOk(cancel);
    return !cancel;
  };
  switch (mode) {
    case CmnDialogEx::FilesCustomOk:
      for (const QString& p : items)
        if (QFileInfo(p).isDir()) return false;  // files only: a folder among them is no answer
      if (!fileOk()) return false;
      pending_ = items;
      return true;
    case CmnDialogEx::BasketFolders:
    case CmnDialogEx::SelectFolders: {
      // Files in a mixed selection are left out: a folder and two files give just the folder.
      QStringList folders;
      for (const QString& p : items)
        if (QFileInfo(p).isDir()) folders.append(p);
      if (mode == CmnDialogEx::SelectFolders && folders.isEmpty())
        folders.append(QDir::cleanPath(directory().absolutePath()));  // the folder being shown
      if (folders.isEmpty()) return false;
      if (mode == CmnDialogEx::BasketFolders) {
        offerToBasket(folders);
        return false;
      }
      if (!fileOk()) return false;
      pending_ = folders;
      return true;
    }
    case CmnDialogEx::BasketAny:
      offerToBasket(items);
      return false;
    case CmnDialogEx::SelectAny:
      if (!fileOk()) return false;
      pending_ = items;
      return true;
    default:
      return false;
  }
}

void CmnFileDialog::offerToBasket(const QStringList& paths) {
  bool reject = false;
  // Raised whatever events were asked for. Without a handler reject stays false and the paths are
  // added.
  emit owner_.DialogAddBasketItem(paths, reject);
  if (!reject) owner_.addToBasket(paths);
}

void CmnFileDialog::closeWith(int32_t code) {
  QStringList paths;
  // Paths already settled by a custom mode win over the raw selection. A code other than 0 carries
  // no paths.
  if (code == 0) paths = pending_.isEmpty() ? selectedFiles() : pending_;
  finish(paths, code);
}

void CmnFileDialog::finish(const QStringList& paths, int32_t code) {
  result_ = paths;
  exitCode_ = code;
  finishing_ = true;
  // The outcome is stored before this call, since it ends exec and the owner reads it next. Naming
  // the base class bypasses the checks in our own done().
  QFileDialog::done(code == 0 ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace zel::app
