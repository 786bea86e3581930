/*
 * Runs open, save and folder-browser dialogs from one object and turns their outcome into
 * properties, a return value or an exception. A file dialog passes through PrepareFileDialog, exec
 * and FinishFileDialog in that order, while the browser does similar steps inline. The properties
 * are plain members, but several getters and setters go to the live dialog while one is shown. The
 * bits of state_ hold the version, custom mode, wanted events and shown flag, and clearTransient
 * drops the per-show ones at the end. A successful file dialog also stores its folder and layout
 * under the client identifier for the next show.
 */
#include "app/common/cmndialogex.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QStandardPaths>
#include <QUuid>

#include "app/common/cmnfiledialog.h"
#include "app/common/filefilter.h"
#include "engine/zel.h"

namespace zel::app {

namespace {

const QChar kNul(u'\0');

// Masks of FlagsDialog as it is written: the help button, hook, template and long-name switches
// have no meaning here.
constexpr uint32_t kWriteMask = 0xFF9FFBEFu;
// Bits of the older dialog's frame that mean nothing to the newer options.
constexpr int32_t kClassicFrameBits = 0x880000;

// Client state in the settings store: one record per identifier.
constexpr const char16_t* kClientSection = u"File Dialogs";
constexpr quint32 kClientMagic = 0x5A454C46;  // "ZELF"
constexpr quint32 kClientVersion = 1;
// Size of the read buffer. restoreClientState accepts only a record shorter than this, so one that
// fills the buffer counts as unreadable.
constexpr int kClientMaxBytes = 256 * 1024;

}  // namespace

// what() returns "source: description" in UTF-8; the same parts stay available separately as
// fields.
DialogError::DialogError(int32_t n, const QString& s, const QString& d)
    : std::runtime_error((s + QStringLiteral(": ") + d).toStdString()), number(n), source(s), description(d) {}

QString dialogErrorDescription(int32_t number) {
  switch (number) {
    case 0:
    case CmnDialogEx::kCancelled: return QStringLiteral("Cancel was selected");
    case 1:
      return QStringLiteral(
          "The lStructSize member of the initialization structure for the corresponding common dialog box is invalid.");
    case 2: return QStringLiteral("The common dialog box function failed during initialization.");
    case 3:
      return QStringLiteral(
          "The ENABLETEMPLATE flag was set in the Flags member of the initialization structure for the corresponding "
          "common dialog box, but you failed to provide a corresponding template.");
    case 4:
      return QStringLiteral(
          "The ENABLETEMPLATE flag was set in the Flags member of the initialization structure for the corresponding "
          "common dialog box, but you failed to provide a corresponding instance handle.");
    case 5: return QStringLiteral("The common dialog box function failed to load a specified string.");
    case 6:
    case 7: return QStringLiteral("The common dialog box function failed to find a specified resource.");
    case 8: return QStringLiteral("The common dialog box function failed to lock a specified resource.");
    case 9:
      return QStringLiteral("The common dialog box function was unable to allocate memory for internal structures.");
    case 10:
      return QStringLiteral("The common dialog box function was unable to lock the memory associated with a handle.");
    case 12:
      return QStringLiteral(
          "The RegisterWindowMessage function returned an error code when it was called by the common dialog box "
          "function.");
    case 12289:
      return QStringLiteral("An attempt to subclass a list box failed because sufficient memory was not available.");
    case 12290: return QStringLiteral("A file name is invalid.");
    case 12291:
      return QStringLiteral("The PathFileBufferSize is too small for the file name(s) specified by the user.");
    case CmnDialogEx::kCouldNotCreate: return QStringLiteral("The dialog box could not be created");
    default: return QStringLiteral("Unknown error code of ") + QString::number(number);
  }
}

CmnDialogEx::CmnDialogEx(QObject* parent) : QObject(parent), state_(uint32_t(kVersion)) {}

CmnDialogEx::~CmnDialogEx() {
  // The dialog has to go first: Clear returns at once while dialogUp() is true, and the QPointer
  // turns null when its object is deleted.
  if (dialog_) delete dialog_.data();
  Clear();
}

bool CmnDialogEx::dialogUp() const { return !dialog_.isNull(); }

// A dialog exists from its construction but counts as shown only once the state bit is set, so
// property setters called in between only store their value.
bool CmnDialogEx::dialogShown() const { return dialog_ && (state_ & kFileDialogShown); }

void CmnDialogEx::setCancelError(bool on) {
  state_ = on ? (state_ | kCancelErrorBit) : (state_ & ~kCancelErrorBit);
}

void CmnDialogEx::Clear() {
  if (dialogUp()) return;
  // Only the version survives. CancelError, the custom mode, the position of the places and the
  // event bits all go back to zero.
  state_ &= kVersionMask;
  records_.clear();
  keys_.clear();
  hasBasket_ = false;
  basket_.clear();
  basketTotal_ = 0;
  places_.clear();
  aliases_.clear();
  root_.clear();
  Tag.clear();
  clientDataGuid_.clear();
  flags_ = flagsEx_ = flagsBrowse_ = customData_ = maxFileSize_ = filterIndex_ = 0;
  lastError_ = 0;
  defaultExt_.clear();
  fileName_.clear();
  fileNameIsResult_ = false;
  filter_.clear();
  initDir_.clear();
  title_.clear();
}

// --- properties ---

void CmnDialogEx::setFileName(const QString& name) {
  fileName_ = name;
  // A name written by the caller is a proposal and not a result, so FileTitle stays empty until a
  // dialog succeeds.
  fileNameIsResult_ = false;
  if (dialogShown()) dialog_->selectFile(name);
}

QString CmnDialogEx::FileTitle() const {
  if (!fileNameIsResult_ || fileName_.isEmpty()) return {};
  // With several results only the first counts: "/m/a.mp3", NUL, "/m/b.mp3" gives "a.mp3".
  const QString first = fileName_.section(kNul, 0, 0);
  return first.mid(first.lastIndexOf(u'/') + 1);
}

void CmnDialogEx::setInitDir(const QString& folder) {
  if (dialogUp()) return;
  initDir_.clear();
  if (folder.isEmpty()) return;
  // A slash marks a path, which is kept as written. Text without one is looked up as a known
  // folder identifier.
  if (folder.contains(u'/')) {
    initDir_ = folder;
    return;
  }
  initDir_ = filedialog::knownFolderPath(folder);
}

void CmnDialogEx::setDialogTitle(const QString& title) {
  title_ = title;
  if (dialogShown()) dialog_->setWindowTitle(title);
}

QString CmnDialogEx::Filter() const { return filedialog::readFilter(filter_); }

void CmnDialogEx::setFilter(const QString& filter) { filter_ = filedialog::storeFilter(filter); }

// While a dialog is shown this returns the derived options, which can differ from the flags that
// were written.
int32_t CmnDialogEx::FlagsDialog() const { return dialogShown() ? dialog_->options() : flags_; }

void CmnDialogEx::setFlagsDialog(int32_t flags) {
  // The mask is applied unsigned because it has the top bit set.
  flags_ = int32_t(uint32_t(flags) & kWriteMask);
  if (dialogShown()) dialog_->applyOptions(derivedOptions(dialog_->kind() != CmnFileDialog::Kind::Save));
}

void CmnDialogEx::setFlagsDialogEx(int32_t flags) { flagsEx_ = flags & ~1; }

int32_t CmnDialogEx::FilterIndex() const {
  if (dialogShown()) {
    const qsizetype i = dialog_->nameFilters().indexOf(dialog_->selectedNameFilter());
    // Filter indexes count from 1, and a selected filter that is not in the list reads as 1.
    return i < 0 ? 1 : int32_t(i + 1);
  }
  return filterIndex_;
}

void CmnDialogEx::setFilterIndex(int32_t index) {
  if (index < 1) index = 1;
  if (dialogShown()) {
    const QStringList filters = dialog_->nameFilters();
    // While shown, an index beyond the list is ignored. Before a show it is stored as it is, and
    // PrepareFileDialog brings it into range.
    if (index <= filters.size()) dialog_->selectNameFilter(filters[index - 1]);
  } else {
    filterIndex_ = index;
  }
}

void CmnDialogEx::setDefaultExt(const QString& ext) {
  defaultExt_ = ext;
  if (dialogShown()) dialog_->setDefaultSuffix(ext);
}

// --- showing ---

int32_t CmnDialogEx::derivedOptions(bool isOpen) const {
  int32_t o;
  // Zero means the caller chose nothing, so the defaults apply. Any other value replaces them
  // entirely: writing only 0x200 gives multiple selection without the default 0x1800 existence
  // checks.
  if (flags_ == 0) {
    o = isOpen ? kOpenDefaults : kSaveDefaults;
  } else {
    o = flags_;
    // Each kind drops the bits that belong to the other: opening asks no overwrite question, and
    // saving picks neither folders nor several files.
    if (isOpen) o &= ~kOverwritePrompt;
    else o &= ~(kPickFolders | kAllowMultiSelect);
    if (o & kAllNonStorageItems) o &= ~kForceFileSystem;
    o &= ~kClassicFrameBits;
  }
  // The extra flags join after the clean-up above, so that clean-up does not filter them. With no
  // flags set, an open dialog and 0x200 here give 0x1808 | 0x200 = 0x1A08.
  o |= flagsEx_;
  const int32_t mode = isOpen ? customMode() : ModeNone;
  if (mode != ModeNone) {
    // A custom mode has the last word on picking folders, even over the extra flags. Only
    // BasketFoldersPicker turns the bit on again.
    o &= ~kPickFolders;
    if (mode == FilesCustomOk) o = (o & ~kForceFileSystem) | kAllNonStorageItems;
    if (mode == BasketFoldersPicker) o |= kPickFolders;
  }
  return o;
}

bool CmnDialogEx::ShowOpen(QWidget* ownerHwnd, int32_t WantEvents, const QString& guid) {
  return showFile(ownerHwnd, true, WantEvents, guid);
}

bool CmnDialogEx::ShowSave(QWidget* ownerHwnd, int32_t WantEvents, const QString& guid) {
  return showFile(ownerHwnd, false, WantEvents, guid);
}

bool CmnDialogEx::showFile(QWidget* owner, bool isOpen, int32_t WantEvents, const QString& guid) {
  if (dialogUp()) return false;  // one dialog at a time per object
  if (!PrepareFileDialog(owner, isOpen, WantEvents, guid)) {
    clearTransient();
    return false;
  }
  dialog_->exec();
  // The code is copied out before FinishFileDialog deletes the dialog. It is passed by reference
  // because an empty basket can still turn a success into a cancel.
  int32_t code = dialog_->exitCode();
  FinishFileDialog(code, isOpen);
  // This comes before failWith, which may throw; the event and shown bits must not outlive the
  // show.
  clearTransient();
  if (code == 0) return true;
  return failWith(code, isOpen ? "Open" : "Save");
}

// With CancelError on, every failing code is thrown and lastError_ stays as it was. With it off,
// the code is kept there and the caller sees false.
bool CmnDialogEx::failWith(int32_t code, const char* kind) {
  if (code == 0) code = kCancelled;
  if (CancelError())
    throw DialogError(code, QStringLiteral("Common Dialog ") + QLatin1String(kind), dialogErrorDescription(code));
  lastError_ = code;
  return false;
}

bool CmnDialogEx::PrepareFileDialog(QWidget* owner, bool isOpen, int32_t WantEvents, const QString& guid) {
  state_ &= ~(0xFu << 16);
  // The low two bits land on the two event bits: 1 sets the first, 2 the second and -1 both.
  // wantEvents() accepts either, so 2 brings the dialog's events too.
  state_ |= (uint32_t(WantEvents) & 3u) << 16;
  clientDataGuid_ = filedialog::clientGuidArgument(guid);
  if (!isOpen) {
    state_ &= ~kModeMask;  // the custom modes are for opening
    hasBasket_ = false;
    basket_.clear();
  }
  if (isOpen && customMode() != ModeNone && hasBasket_) state_ |= kWantDialogEvents | kWantControlEvents;

  auto* d = new CmnFileDialog(*this, owner, isOpen ? CmnFileDialog::Kind::Open : CmnFileDialog::Kind::Save);
  dialog_ = d;
  d->applyOptions(derivedOptions(isOpen));

  // File types, unless an open dialog was given a lone NUL for none.
  if (!(isOpen && filter_ == QString(kNul))) {
    const QStringList filters = filedialog::nameFilters(filedialog::fileTypes(filter_));
    if (!filters.isEmpty()) {
      d->setNameFilters(filters);
      // The stored index is fitted to the list: with three filters, 0 becomes 1 and 5 becomes 3.
      const int32_t index = qBound(1, filterIndex_ == 0 ? 1 : filterIndex_, int32_t(filters.size()));
      d->selectNameFilter(filters[index - 1]);
    }
  }

  // The root, and what the pane offers.
  d->setRoot(root_);
  // The root and places are set before the start folder, because setStartFolder checks its folder
  // against the root.
  d->setPlaces(places_, aliases_, (state_ & kPlacesAtTop) != 0);

  // A folder in the proposed name wins over InitDir.
  QString folder, name = fileName_.section(kNul, 0, 0);
  const qsizetype slash = name.lastIndexOf(u'/');
  if (!name.isEmpty() && slash >= 0) {
    // The slash stays with the folder, so "/mix.m3u" yields "/" and not an empty string that would
    // let InitDir take over. "/music/mix.m3u" splits into "/music/" and "mix.m3u".
    folder = name.left(slash + 1);
    name = name.mid(slash + 1);
  }
  if (folder.isEmpty() && !initDir_.isEmpty()) {
    const QFileInfo i(initDir_);
    // If InitDir names an existing file, its folder is used. A path that does not exist is passed
    // on, and setStartFolder climbs to the nearest folder that does.
    folder = i.isDir() || !i.exists() ? initDir_ : i.path();
  }
  // The saved state must be restored before the folder and name are set, since restoring it also
  // changes the current folder and would undo them.
  restoreClientState(*d, !folder.isEmpty());
  if (!folder.isEmpty()) d->setStartFolder(folder);
  if (!name.isEmpty()) d->selectFile(name);

  QString title = title_;
  if (title.isEmpty() && isOpen && (customMode() == SelectFolders || customMode() == BasketFoldersPicker))
    title = QStringLiteral("Select Folder");
  if (!title.isEmpty()) d->setWindowTitle(title);
  if (!defaultExt_.isEmpty()) d->setDefaultSuffix(defaultExt_);

  applyCustomControls(*d);
  return true;
}

// Takes the answer out of the dialog and then deletes it, so everything that reads the dialog has
// to happen before the end of this method. A changed code goes back to the caller through the
// reference.
void CmnDialogEx::FinishFileDialog(int32_t& code, bool isOpen) {
  CmnFileDialog* d = dialog_;
  QStringList result = d->result();
  // A filled basket becomes the result only if the dialog ended with 0; with another code its
  // contents are dropped.
  if (isOpen && hasBasket_) {
    // The basket is the answer: an empty one is a cancel.
    if (basket_.isEmpty()) code = kCancelled;
    else if (code == 0) result = mergedBasket();
    basket_.clear();
    basketTotal_ = 0;
  }
  if (code != 0) {
    fileName_.clear();
    fileNameIsResult_ = false;
  } else {
    // The file type the user chose becomes the property only after a success, so a cancel keeps
    // the earlier index.
    const qsizetype i = d->nameFilters().indexOf(d->selectedNameFilter());
    if (i >= 0) filterIndex_ = int32_t(i + 1);
    const bool many = isOpen && (hasBasket_ || customMode() != ModeNone || (d->options() & kAllowMultiSelect));
    if (!many) result = result.mid(0, 1);
    // Several paths become one string joined by NUL, the form FileTitle and PrepareFileDialog
    // split again.
    fileName_ = result.join(kNul);
    fileNameIsResult_ = !fileName_.isEmpty();
    readBackCustomControls(*d);
    saveClientState(*d);
  }
  // Cleared before the delete, so that dialogUp() is already false while the dialog is being torn
  // down.
  dialog_ = nullptr;
  delete d;
}

bool CmnDialogEx::ShowBrowseForFolder(QWidget* ParentHwnd, const QString& BrowserHint, int32_t WantEvents) {
  if (dialogUp()) return false;
  state_ |= kBrowserRunning;
  if (flagsBrowse_ == 0 || (flagsBrowse_ & 0x8000)) flagsBrowse_ |= 0x40;
  // Bit 0x80 brings 0x4050 with it: 0x80 alone becomes 0x40D0, whose 0x4000 makes applyOptions
  // list files as well as folders. The widened flags stay in the property.
  if (flagsBrowse_ & 0x80) flagsBrowse_ |= 0x4050;
  if (WantEvents & 3) state_ |= (uint32_t(WantEvents) & 3u) << 16;

  auto* d = new CmnFileDialog(*this, ParentHwnd, CmnFileDialog::Kind::Browse);
  dialog_ = d;
  // The argument does not matter to the browser, because applyOptions reads FlagsFolderBrowsing
  // for this kind.
  d->applyOptions(0);
  d->setRoot(root_);
  root_.clear();  // a root serves one browse only
  d->setHint(BrowserHint);
  if (!initDir_.isEmpty()) d->setStartFolder(initDir_);
  if (!title_.isEmpty()) d->setWindowTitle(title_);
  // Set ahead of exec, so dialogShown() is already true when the dialog's loop starts.
  state_ |= kFileDialogShown;

  d->exec();
  int32_t code = d->exitCode();
  const QStringList result = d->result();
  if (code == 0 && !result.isEmpty()) {
    fileName_ = QDir::cleanPath(result.first());
    fileNameIsResult_ = true;
  } else {
    fileName_.clear();
    fileNameIsResult_ = false;
    // A success without any path is reported as a cancel.
    if (code == 0) code = kCancelled;
  }
  dialog_ = nullptr;
  delete d;
  clearTransient();
  if (code == 0) return true;
  return failWith(code, "BrowseForFolder");
}

bool CmnDialogEx::CloseDialog(int32_t ExitCode) {
  if (!dialogShown()) return false;
  CmnFileDialog* d = dialog_;
  // This runs for every exit code, whereas FinishFileDialog reads the controls back only after a
  // success.
  if (d->kind() != CmnFileDialog::Kind::Browse) {
    // The edit boxes' texts outlive the dialog.
    for (size_t i = 0; i < records_.size(); ++i)
      if (records_[i].kind() == KindEditBox) propertyGet(int(i), 3, -1, true);
  }
  // Only ends the dialog's loop. The object lives on until the show method that created it has
  // read the result and deletes it.
  d->closeWith(ExitCode);
  return true;
}

// --- the shown dialog ---

QFileDialog* CmnDialogEx::IFileDialog() const { return dialogShown() ? dialog_.data() : nullptr; }

// Unlike IFileDialog, this already returns the window while the dialog is being prepared.
QWidget* CmnDialogEx::IFileDialog_GetHwnd() const { return dialog_.data(); }

QString CmnDialogEx::IFileDialog_GetCurrentFolder() const {
  return dialog_ ? QDir::cleanPath(dialog_->directory().absolutePath()) : QString();
}

QStringList CmnDialogEx::IFileDialog_GetCurrentSelection(bool WantArrayOfItems, int32_t& Count) const {
  // Without a shown dialog Count is left untouched, so the caller should set it beforehand.
  if (!dialogShown()) return {};
  Count = 0;
  QStringList items = dialog_->currentSelection();
  if (!(WantArrayOfItems && dialog_->kind() == CmnFileDialog::Kind::Open)) items = items.mid(0, 1);
  Count = int32_t(items.size());
  return items;
}

int32_t CmnDialogEx::IFileDialog_GetViewMode(int32_t& IconSizePixels) const {
  if (!dialogShown()) return 0;
  if (QListView* v = dialog_->listView()) IconSizePixels = v->iconSize().width();
  return dialog_->viewMode() == QFileDialog::Detail ? 4 : 3;
}

bool CmnDialogEx::IFileDialog_SetViewMode(int32_t Mode, int32_t IconSizePixels) {
  if (!dialogShown() || Mode == 0 || Mode < -1 || IconSizePixels < -1) return false;
  // Of the folder views, the dialog has the details (4, and 8 the content view) and the list.
  const int m = Mode & 0xF;
  // Only the low four bits of Mode count, so 0x14 acts as 4. A Mode of -1 masks to 15 and gives
  // the list.
  dialog_->setViewMode(m == 4 || m == 8 ? QFileDialog::Detail : QFileDialog::List);
  if (IconSizePixels > 0)
    if (QListView* v = dialog_->listView()) v->setIconSize(QSize(IconSizePixels, IconSizePixels));
  return true;
}

// --- client identifiers and their remembered state ---

QString CmnDialogEx::CreateClientDataGUID(const QString& DialogID, const QString& AppID, const QString& ClientID) {
  if (DialogID.isEmpty()) return {};
  const QString app = AppID.isEmpty() ? QCoreApplication::applicationName() : AppID;
  return filedialog::clientDataGuid(DialogID, app, ClientID);
}

namespace {

// Identifiers are the same whatever the case of their digits.
QString normalisedGuid(const QString& text) {
  // 38 characters are 32 digits, four hyphens and two braces. Malformed text and the null
  // identifier both give an empty string.
  if (text.size() != 38 || !text.startsWith(u'{') || !text.endsWith(u'}')) return {};
  const QUuid id = QUuid::fromString(text);
  if (id.isNull()) return {};
  return id.toString(QUuid::WithBraces).toUpper();
}

QString defaultClientKey() { return QStringLiteral("Default Client"); }

}  // namespace

QString CmnDialogEx::clientKey() const {
  // No identifier means the shared default record. A malformed one gives an empty key, and then
  // nothing is restored or saved.
  if (clientDataGuid_.isEmpty()) return defaultClientKey();
  return normalisedGuid(clientDataGuid_);
}

void CmnDialogEx::ResetClientData(const QString& guid) {
  const QString key = guid.isEmpty() ? defaultClientKey() : normalisedGuid(guid);
  if (key.isEmpty()) return;
  const std::u16string k = key.toStdU16String();
  zelDelReg(kClientSection, k.c_str());
}

void CmnDialogEx::restoreClientState(CmnFileDialog& d, bool folderGiven) {
  const QString key = clientKey();
  QString folder;
  if (!key.isEmpty()) {
    QByteArray bytes(kClientMaxBytes, Qt::Uninitialized);
    const std::u16string k = key.toStdU16String();
    const int32_t n = zelGetReg(kClientSection, k.c_str(), bytes.data(), int32_t(bytes.size()));
    // Zero or less means there is nothing to read, and a full buffer may hold a cut-off record.
    if (n > 0 && n < kClientMaxBytes) {
      bytes.truncate(n);
      // The fields are read in the order saveClientState writes them. A change to that layout
      // needs a new kClientVersion, so that older records are passed over.
      QDataStream in(bytes);
      quint32 magic = 0, version = 0;
      QByteArray state;
      in >> magic >> version >> folder >> state;
      if (in.status() == QDataStream::Ok && magic == kClientMagic && version == kClientVersion) {
        d.restoreState(state);
        d.setPlaces(places_, aliases_, (state_ & kPlacesAtTop) != 0);  // the pane is the caller's
      } else {
        // A record that fails the check may still have filled the folder, which must not be used
        // below.
        folder.clear();
      }
    }
  }
  // A folder from the caller replaces only the remembered folder; the rest of the restored state
  // still applies.
  if (folderGiven) return;
  // The remembered folder may be gone by now. The music folder comes next, then the home folder.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
  }
  d.setStartFolder(folder);
}

void CmnDialogEx::saveClientState(CmnFileDialog& d) {
  const QString key = clientKey();
  if (key.isEmpty()) return;
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << kClientMagic << kClientVersion << QDir::cleanPath(d.directory().absolutePath()) << d.saveState();
  const std::u16string k = key.toStdU16String();
  zelSetReg(kClientSection, k.c_str(), bytes.constData(), int32_t(bytes.size()));
}

// --- the basket ---

void CmnDialogEx::addToBasket(const QStringList& paths) {
  if (paths.isEmpty()) return;
  basket_.append(paths);
  // The total is kept to 15 bits, so 32767 plus one wraps to 0. It counts repeated paths too and
  // serves the caption, not the result.
  basketTotal_ = (basketTotal_ + int(paths.size())) & 0x7FFF;
  if (dialog_) dialog_->showBasketTotal(basketTotal_);
}

// Joins the presses in order and keeps the first of any duplicates: {a, b} and {b, c} give a, b,
// c.
QStringList CmnDialogEx::mergedBasket() const {
  QStringList out;
  for (const QStringList& press : basket_)
    for (const QString& p : press)
      if (!out.contains(p)) out.append(p);
  return out;
}

}  // namespace zel::app
