#pragma once
// The system's message and task dialog, in dark colours: a main instruction with its icon, the
// message, an optional footer, custom buttons and an optional check box ("Don't Show This Again").
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QWindow;

namespace widgets {

struct TaskDialogContent {
  enum class Icon { Information, Warning, Error, None };
  QString title, instruction, text, footer, checkText;
  bool checked = false;
  Icon icon = Icon::Information;
  bool stayOnTop = false;    // no owner: above the other windows
  bool systemModal = false;  // blocks every window of the program
  std::vector<std::pair<int, QString>> buttons;  // id, label, in order
  int defaultButton = 0;
  int escapeButton = -1;  // what Escape and the close button answer
};

class DarkTaskDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DarkTaskDialog(const TaskDialogContent& box, QWidget* owner = nullptr);

  // Runs modally; the chosen button's id, or the escape id.
  int run();
  int answer() const { return answer_; }
  bool checked() const;

  QPushButton* button(int id) const;
  QCheckBox* checkBox() const { return check_; }
  QLabel* instructionLabel() const { return instruction_; }
  QLabel* textLabel() const { return text_; }
  QLabel* footerLabel() const { return footer_; }

  static constexpr unsigned kContentBack = 0x2C2C2C;
  static constexpr unsigned kBandBack = 0x202020;

 public slots:
  void reject() override;  // Escape and the close button

 private:
  // The windows the question keeps from input while it is open.
  bool blocksWindow(const QWindow* w) const;
  TaskDialogContent content_;
  int answer_;
  QLabel* instruction_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* footer_ = nullptr;
  QCheckBox* check_ = nullptr;
  std::vector<std::pair<int, QPushButton*>> buttons_;
};

// A notice that asks for no answer and does not wait: one box per title, above the other windows
// and owned by none (so that a disabled window cannot take its button); a notice of the same
// title while it shows joins its text, the first kJoinedNotices in full and the rest as a count,
// so that a stream of them stays one box of a readable size.
constexpr int kJoinedNotices = 10;
void showJoiningNotice(const TaskDialogContent& notice);

}  // namespace widgets
