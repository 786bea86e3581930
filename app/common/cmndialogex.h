#pragma once
// The file dialog object: one object for the open dialog, the save dialog and the folder browser,
// all on the program's own (non-native) file dialog so that they wear the dark look. It keeps the
// properties and their rules, raises its errors to the caller (with CancelError on, a cancel is an
// error too), can add custom controls and take over the OK button in custom modes, and reports
// what happens in the dialog through its events.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "app/common/dialogcontrols.h"

class QFileDialog;
class QLayout;
class QWidget;

namespace zel::app {

class CmnFileDialog;

// What a show member raises while CancelError is on: the number, "Common Dialog " with the
// dialog's kind, and the description of the number.
class DialogError : public std::runtime_error {
 public:
  DialogError(int32_t number, const QString& source, const QString& description);
  int32_t number;
  QString source;
  QString description;
};

QString dialogErrorDescription(int32_t number);

class CmnDialogEx : public QObject {
  Q_OBJECT
 public:
  static constexpr int32_t kCancelled = int32_t(0x800704C7u);  // "Cancel was selected"
  static constexpr int32_t kCouldNotCreate = 65535;
  static constexpr int32_t kVersion = 9;

  // Bits of FlagsDialog that shape the dialog (the other bits are kept for the caller).
  static constexpr int32_t kReadOnly = 0x1;
  static constexpr int32_t kOverwritePrompt = 0x2;
  static constexpr int32_t kPickFolders = 0x20;
  static constexpr int32_t kForceFileSystem = 0x40;
  static constexpr int32_t kAllNonStorageItems = 0x80;
  static constexpr int32_t kAllowMultiSelect = 0x200;
  static constexpr int32_t kPathMustExist = 0x800;
  static constexpr int32_t kFileMustExist = 0x1000;
  static constexpr int32_t kOpenDefaults = 0x1808;  // no change of folder, path and file must exist
  static constexpr int32_t kSaveDefaults = 0x880A;  // also: confirm overwrite, no read-only return
  // Folder browser flags.
  static constexpr int32_t kBrowseValidate = 0x20;
  static constexpr int32_t kBrowseIncludeFiles = 0x4000;

  enum CustomMode : int32_t {
    ModeNone = 0,
    BasketFiles = 0x1000,
    BasketFoldersPicker = 0x2000,  // a basket of folders in a dialog that picks folders
    BasketFolders = 0x3000,        // a basket of folders chosen among files
    BasketAny = 0x4000,
    SelectFolders = 0x8000,  // folders chosen among files
    FilesCustomOk = 0x9000,  // files, with the OK button's caption of the caller
    SelectAny = 0xA000,
  };

  // Bits of DialogState.
  static constexpr uint32_t kVersionMask = 0x7F;
  static constexpr uint32_t kCancelErrorBit = 1u << 7;
  static constexpr uint32_t kPlacesAtTop = 1u << 8;
  static constexpr uint32_t kModeMask = 0xF000;
  static constexpr uint32_t kWantDialogEvents = 1u << 16;
  static constexpr uint32_t kWantControlEvents = 1u << 17;
  static constexpr uint32_t kBrowserRunning = 1u << 24;
  static constexpr uint32_t kFileDialogShown = 1u << 31;
  static constexpr uint32_t kKeptAfterShow = 0xFCFFFF;  // version, CancelError, places, mode

  explicit CmnDialogEx(QObject* parent = nullptr);
  ~CmnDialogEx() override;

  // --- showing ---
  // WantEvents: 0 no events, 1 the dialog's events, 2 (or -1) also those of the custom controls.
  bool ShowOpen(QWidget* ownerHwnd, int32_t WantEvents = 0, const QString& ClientDataGUID = {});
  bool ShowSave(QWidget* ownerHwnd, int32_t WantEvents = 0, const QString& ClientDataGUID = {});
  bool ShowBrowseForFolder(QWidget* ParentHwnd, const QString& BrowserHint = {}, int32_t WantEvents = 0);
  // From an event handler: ends the shown dialog; 0 ends it as a success, anything else as that
  // code (the default as a cancel).
  bool CloseDialog(int32_t ExitCode = kCancelled);
  void ResetClientData(const QString& ClientDataGUID);
  QString CreateClientDataGUID(const QString& DialogID, const QString& AppID = {},
                               const QString& ClientID = QStringLiteral("All Clients"));
  void Clear();

  // --- properties ---
  QString Tag;
  int32_t Version() const { return int32_t(state_ & kVersionMask); }
  bool CancelError() const { return (state_ & kCancelErrorBit) != 0; }
  void setCancelError(bool on);
  QString ClientDataGUID() const { return clientDataGuid_; }
  // One path, or several joined by NUL characters, after a dialog; what was written otherwise.
  QString FileName() const { return fileName_; }
  void setFileName(const QString& name);
  QString FileTitle() const;
  QString InitDir() const { return initDir_; }
  void setInitDir(const QString& folder);
  QString DialogTitle() const { return title_; }
  void setDialogTitle(const QString& title);
  QString Filter() const;
  void setFilter(const QString& filter);
  int32_t FlagsFolderBrowsing() const { return flagsBrowse_; }
  void setFlagsFolderBrowsing(int32_t flags) { flagsBrowse_ = flags; }
  int32_t FlagsDialog() const;
  void setFlagsDialog(int32_t flags);
  int32_t FlagsDialogEx() const { return flagsEx_; }
  void setFlagsDialogEx(int32_t flags);
  int32_t CustomData() const { return customData_; }
  void setCustomData(int32_t v) { customData_ = v; }
  // Kept for callers; paths need no buffer here.
  int32_t MaxFileSize() const { return maxFileSize_ == 0 ? 520 : maxFileSize_; }
  void setMaxFileSize(int32_t v) { maxFileSize_ = v < 1 ? 0 : v; }
  int32_t MinimumBufferSizeRequired() const { return 0; }
  int32_t FilterIndex() const;
  void setFilterIndex(int32_t index);
  QString DefaultExt() const { return defaultExt_; }
  void setDefaultExt(const QString& ext);
  // The code of the last show that failed while CancelError was off.
  int32_t LastError() const { return lastError_; }
  uint32_t DialogState() const { return state_; }

  // --- custom controls, custom modes, root folder and places ---
  bool Controls_SetCustomMode(int32_t Mode, const QString& ButtonCaption = {}, const QString& OkCaption = {},
                              bool IncludeSelCount = true, const QString& SelCountCaptionFormat = {});
  bool Controls_AddReadOnlyOption(int32_t ControlID, bool AsCheckBox = true, bool isChecked = false,
                                  const QString& Caption1 = {}, const QString& Caption2 = {});
  // SubItemCaptions: the items, or one QStringList holding them.
  bool Controls_Add(int32_t ContainerID, int32_t ControlID, int32_t ControlType, const QString& CaptionText = {},
                    const QVariantList& SubItemCaptions = {});
  int32_t Controls_TypeOf(int32_t ControlID, int32_t& SubItemCount) const;
  // propType: 0 prominent, 1 enabled, 2 visible, 3 caption or text, 4 value, 5 tag; Get also 6
  // (a group's n-th member) and -1 (read value and text back from the shown dialog).
  void Controls_PropertySet(int32_t ControlID, int32_t propType, const QVariant& Value, int32_t SubItemlIndex = -1);
  QVariant Controls_PropertyGet(int32_t ControlID, int32_t propType, int32_t SubItemlIndex = -1);
  // A path, or the identifier of the desktop, documents, downloads, music, pictures or videos
  // folder. The dialog does not go above it.
  bool SetRootFolder(const QString& RootFolder);
  bool SetNavFolders(bool AtPanelTop, const QStringList& Folders);
  bool SetNavFoldersEx(bool AtPanelTop, const QStringList& FoldersAndAliases);

  // --- the shown dialog ---
  QFileDialog* IFileDialog() const;
  QWidget* IFileDialog_GetHwnd() const;
  QString IFileDialog_GetCurrentFolder() const;
  QStringList IFileDialog_GetCurrentSelection(bool WantArrayOfItems, int32_t& Count) const;
  // 4 details, 3 list.
  int32_t IFileDialog_GetViewMode(int32_t& IconSizePixels) const;
  bool IFileDialog_SetViewMode(int32_t Mode, int32_t IconSizePixels = -1);

  // For tests: the record behind a control id, or null.
  const ControlRecord* recordFor(int32_t ControlID) const;
  QString rootFolder() const { return root_; }
  QStringList navigationPlaces() const { return places_; }
  QStringList navigationAliases() const { return aliases_; }

 signals:
  void DialogOnInit(QWidget* DialogHwnd);
  void DialogOnFileOk(bool& Cancel);
  void DialogOnFolderChanging(const QString& folder, bool& Cancel);
  // Response: 0 ask the user, 1 replace without asking, 2 refuse.
  void DialogOnOverwrite(const QString& path, int& Response);
  void DialogOnFileTypeChange();
  void DialogOnFolderChanged();
  void DialogOnSelectionChanged();
  void DialogAddBasketItem(const QStringList& paths, bool& Reject);
  void DialogSubItemClicked(int ControlID, int SubItemIndex);
  void DialogButtonClicked(int ControlID);
  void DialogCheckBoxChanged(int ControlID, bool Value);
  void DialogMenuToBeDisplayed(int ControlID);
  void DialogBrowseFoldersInit(QWidget* DialogHwnd);
  void DialogBrowseFoldersValidateFailed(const QString& InvalidName, bool& CloseDialog);
  void DialogBrowseFoldersOnSelectionChanged(const QString& folder);

 private:
  friend class CmnFileDialog;

  bool showFile(QWidget* owner, bool isOpen, int32_t WantEvents, const QString& guid);
  bool PrepareFileDialog(QWidget* owner, bool isOpen, int32_t WantEvents, const QString& guid);
  void FinishFileDialog(int32_t& code, bool isOpen);
  bool failWith(int32_t code, const char* kind);
  int32_t derivedOptions(bool isOpen) const;
  int32_t customMode() const { return int32_t(state_ & kModeMask); }
  bool dialogUp() const;
  bool dialogShown() const;
  bool wantEvents() const { return (state_ & (kWantDialogEvents | kWantControlEvents)) != 0; }
  bool wantControlEvents() const { return (state_ & kWantControlEvents) != 0; }
  void clearTransient() { state_ &= kKeptAfterShow; }

  // Records.
  int ControlIndexByKey(const QString& key, bool create);
  bool anyControls() const { return !keys_.isEmpty() || !records_.empty(); }
  void applyCustomControls(CmnFileDialog& d);
  void readBackCustomControls(CmnFileDialog& d);
  QVariant propertyGet(int index, int32_t propType, int32_t SubItemlIndex, bool live);
  void propertySet(int index, int32_t propType, const QVariant& Value, int32_t SubItemlIndex);
  void buildControl(CmnFileDialog& d, int index, QLayout* into);
  void customOkClicked();

  // Client state kept per identifier in the settings store.
  QString clientKey() const;
  void restoreClientState(CmnFileDialog& d, bool folderGiven);
  void saveClientState(CmnFileDialog& d);

  // The basket of the custom modes: one list of paths per accepted press.
  void addToBasket(const QStringList& paths);
  QStringList mergedBasket() const;

  uint32_t state_;
  QString clientDataGuid_;
  QString fileName_;
  bool fileNameIsResult_ = false;
  QString initDir_, title_, filter_, defaultExt_;
  int32_t flags_ = 0, flagsEx_ = 0, flagsBrowse_ = 0, customData_ = 0, maxFileSize_ = 0, filterIndex_ = 0;
  int32_t lastError_ = 0;

  std::vector<ControlRecord> records_;
  QHash<QString, int> keys_;
  bool hasBasket_ = false;
  QList<QStringList> basket_;
  int basketTotal_ = 0;
  QString root_;
  QStringList places_, aliases_;

  QPointer<CmnFileDialog> dialog_;
};

}  // namespace zel::app
