#pragma once
// "MP4 Display Title": edits the program's own display title of a video, kept in a box at the end
// of the file: typed or made from the file name, saved, or removed by saving it empty.
#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>

#include "engine/zel_types.h"

class QGroupBox;
class QLabel;
class QScrollArea;
class QPushButton;

namespace zel::app {

class FormHandle;
class PlainTextBox;

class frmMP4 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 370, kHeight = 243;
  // What the engine reads back of the title (its buffer of 80 bytes, the last one the NUL).
  static constexpr int kTitleBytes = 79;
  static constexpr unsigned kDisplayBack = 0x202020, kInfoBack = 0x404040, kInfoFore = 0xC0C0C0;

  // Loads the dialog for TagEditState's file name (the load steps run here).
  explicit frmMP4(QWidget* owner = nullptr);
  ~frmMP4() override;

  // --- the dialog's handlers, callable without clicking ---
  void Form_Load();
  void txtDisplay_Change();
  void cmdCreate_Click();
  // Its second half: the trimmed parts of the file name into the box.
  void ApplyNameParts(const QString& artist, const QString& title);
  void cmdSave_Click();
  // True when the dialog may close (asks while Save is enabled).
  bool Form_QueryUnload();

  static QString InfoText();

  QLabel* Label3 = nullptr;
  std::array<QLabel*, 8> lCaption{};  // 6 and 7 are used
  PlainTextBox* txtFilename = nullptr;
  QGroupBox* fraDisplayTitle = nullptr;
  PlainTextBox* txtDisplay = nullptr;
  QLabel* lblInfo = nullptr;
  QPushButton* cmdCreate = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdClose = nullptr;
  QTimer tmrOnScreen;

 public slots:
  void reject() override;  // Close, Esc and the close box
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void buildControls();
  ZelWindow owner() const;

  std::unique_ptr<FormHandle> handle_;
  QScrollArea* infoArea_ = nullptr;  // lblInfo's place
  bool closing_ = false;  // the title was written: no question
  bool themed_ = false;
};

}  // namespace zel::app
