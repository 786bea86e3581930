#pragma once
// "ID3 Tag Information": edits the tag of an MP3, alone or inside a karaoke archive, from the
// shell's TagEditState: artist, title, album, year, track and total, genre, comment, the display
// title and the cover; drops the extra tag blocks on request; Undo reloads the tag as it was
// loaded; Save hands the record to the engine and sets the changed flag.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "engine/zel_types.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app {

class FormHandle;
class PlainTextBox;

class frmID3 : public QDialog {
  Q_OBJECT
 public:
  // The window's outer size, with the information area closed and open; the client area is that
  // less the frame's borders and caption, so the closed window hides the area's frame whole.
  static constexpr int kWidth = 508, kClosedHeight = 396, kOpenHeight = 586;
  static constexpr int kFrameWidth = 8, kFrameHeight = 31;
  static constexpr int kClientWidth = kWidth - kFrameWidth;
  static constexpr int kTextBytes = 79, kGenreBytes = 39;
  static constexpr int kArtSide = 169;
  // What the "Invalid Image" warning promises; larger files are refused before they are read.
  static constexpr qint64 kMaxCoverFileBytes = 5 * 1024 * 1024;
  static constexpr unsigned kFieldBack = 0x202020, kFileNameBack = 0x404040;
  static constexpr unsigned kArtBack = 0xE0E0E0, kSavingBack = 0xC0FFC0;

  // Loads the dialog from TagEditState (the load steps run here).
  explicit frmID3(QWidget* owner = nullptr);
  ~frmID3() override;

  // The loaded editor, or null.
  static frmID3* loadedForm();

  // --- the editor's handlers, callable without clicking ---
  void Form_Load();
  void Field_Change();  // any txtField or txtNum
  void chkUseZELTag_Click();
  void chkExtraTags_Click();
  void cmdCreate_Click();
  // Its second half: the parts of the file name (trimmed; track -1 for none) into the fields.
  void ApplyNameParts(const QString& artist, const QString& title, int32_t track);
  void cmdAddArt_Click();
  void cmdDeleteArt_Click();
  void cmdUndo_Click();
  void cmdSave_Click();
  void cmdMoreInfo_Click();
  // True when the dialog may close (asks while Save is enabled).
  bool Form_QueryUnload();
  // Closes the dialog without the unsaved-changes question (an opener unloading it).
  void Unload();

  // "Found 2 Additional Tags, 128.3kb - Check to Remove on Save".
  static QString ExtraTagsCaption(int32_t count, int32_t bytes);
  // The information area's text.
  static QString InfoText();

  // The cover chosen with Add/Replace (the editor's own), or null.
  ZelImage* newPicture() const { return newPicture_; }
  bool pictureRemoved() const { return pictureRemoved_; }
  // The tag as the dialog was opened with it, which Undo and a failed save go back to.
  const TagRecord& loadedTags() const { return loaded_; }
  bool isLoaded() const { return loadedFlag_; }

  // How Add/Replace asks for a picture file (owner, filter, title, start folder); the shell's
  // open-file dialog unless a test puts its own.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> chooseFile;

  QLabel* Label3 = nullptr;
  std::array<QLabel*, 18> lCaption{};  // 0..6, 9, 16, 17 are used
  PlainTextBox* txtFilename = nullptr;
  QGroupBox* fraMetaData = nullptr;
  std::array<PlainTextBox*, 6> txtField{};
  std::array<QLineEdit*, 3> txtNum{};
  QCheckBox* chkUseZELTag = nullptr;
  QFrame* shpDisplayTitle = nullptr;
  QGroupBox* fraCoverArt = nullptr;
  widgets::SurfaceWidget* pAlbumArt = nullptr;
  QLabel* lNoArt = nullptr;
  QPushButton* cmdDeleteArt = nullptr;
  QPushButton* cmdAddArt = nullptr;
  QPushButton* cmdCreate = nullptr;
  QPushButton* cmdUndo = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdClose = nullptr;
  QPushButton* cmdMoreInfo = nullptr;
  QCheckBox* chkExtraTags = nullptr;
  QGroupBox* fraInfo = nullptr;
  QPlainTextEdit* lInfo = nullptr;
  QFrame* pSaving = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lStatus = nullptr;
  QTimer tmrOnScreen;

 public slots:
  void reject() override;  // Close, Esc and the close box
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void buildControls();
  void loadSteps();
  void Form_Unload();
  void drawPicture(ZelImage* picture);
  void clearPicture();
  void redrawPicture();
  void releaseNewPicture();
  QString coverStartFolder() const;
  ZelWindow owner() const;

  std::unique_ptr<FormHandle> handle_;
  TagRecord loaded_{};
  ZelImage* newPicture_ = nullptr;
  ZelImage* shownPicture_ = nullptr;  // what the picture box shows: the tag's or the new cover
  bool pictureRemoved_ = false;
  bool loadedFlag_ = false;
  bool closing_ = false;  // a save succeeded or an opener unloads: no question
  bool saved_ = false;
  QString moreInfoTag_;
};

}  // namespace zel::app
