#pragma once
// The line display templates dialog: four templates for songs with tag data, four for songs
// without, and whether karaoke lines show their singer in the top row. It edits the program's
// template working copy (mdlAPI::templateWorkCopy) and answers in mdlAPI::templatesAccepted.
#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zel::app {

class FormHandle;

// A template as a fixed 20-byte field: at most 16 characters and 20 UTF-8 bytes, cut at whole
// characters, padded with spaces.
void storeTemplateField(const QString& text, char (&field)[20]);
// The longest start of `text` that fits such a field.
QString fitTemplateText(const QString& text);

class frmFileDisplay : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxChars = 16;
  explicit frmFileDisplay(QWidget* owner);
  ~frmFileDisplay() override;

  void Form_Load();
  void templateChanged();
  void chkShowSinger_Click();
  void chkSingerCDG_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  static QString SpecsText();

  std::array<QLineEdit*, 4> txtID3Format{}, txtFormat{};
  QPlainTextEdit* txtSpecs = nullptr;
  QCheckBox *chkShowSinger = nullptr, *chkSingerCDG = nullptr;
  QPushButton *cmdOK = nullptr, *cmdCancel = nullptr;
  QTimer tmrOnScreen;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  std::unique_ptr<FormHandle> handle_;
  bool themed_ = false;
  bool loading_ = false;
};

// "Filename Display Options...": the dialog modal over `owner`, unless one is open already.
void showFileDisplay(QWidget* owner);

}  // namespace zel::app
