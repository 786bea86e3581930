#pragma once
// The input prompt: one short line typed in a small dark dialog (a preset or layout name, a new
// singer's name, a song title).
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zel::app {

// Shows the prompt modally over `hOwner`; the typed text as it stands (at least one character), or
// "" when the user cancelled or closed the prompt. `maxLength` bounds what can be typed (a song
// title holds 260 characters, a name 40).
QString GetInput(QWidget* hOwner, const QString& Prompt, const QString& Default, const QString& Title,
                 int maxLength = 40);

class frmGetInput : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 366, kHeight = 91;
  static constexpr int kMaxLength = 40;
  static constexpr unsigned kBackColor = 0x202020;

  explicit frmGetInput(QWidget* owner = nullptr);
  ~frmGetInput() override;

  // GetInput's steps before the dialog is shown: caption, prompt, the default text selected whole,
  // an empty result.
  void begin(const QString& Prompt, const QString& Default, const QString& Title, int maxLength = kMaxLength);
  QString result() const { return result_; }

  QLabel* lblPrompt() const { return lblPrompt_; }
  QLineEdit* txtInput() const { return txtInput_; }
  QPushButton* cmdOk() const { return cmdOk_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }

 public slots:
  void reject() override;  // Cancel, Escape and the close button

 private:
  void txtInput_Change();
  void cmdOk_Click();

  QLabel* lblPrompt_;
  QLineEdit* txtInput_;
  QPushButton* cmdCancel_;
  QPushButton* cmdOk_;
  QTimer* tmrOnScreen_;
  QString result_;
};

}  // namespace zel::app
