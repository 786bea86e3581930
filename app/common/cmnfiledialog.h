#pragma once
// The dialog a CmnDialogEx shows: the program's own file dialog with the object's rules for what
// OK does (the custom modes, our own overwrite question, the vetoes of the events), the root
// folder it does not leave, and the custom controls below its own.
#include <QFileDialog>
#include <QHash>
#include <QList>
#include <QStringList>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace zel::app {

class CmnDialogEx;

class CmnFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  enum class Kind { Open, Save, Browse };

  CmnFileDialog(CmnDialogEx& owner, QWidget* parent, Kind kind);

  Kind kind() const { return kind_; }
  // The paths chosen when the dialog ended with code 0.
  QStringList result() const { return result_; }
  int32_t exitCode() const { return exitCode_; }
  // Ends the dialog: 0 as a success, any other code as a failure with that code.
  void closeWith(int32_t code);

  // The options word decides the file mode, with the custom mode of the owner.
  void applyOptions(int32_t options);
  int32_t options() const { return options_; }
  void setRoot(const QString& root);
  QString root() const { return root_; }
  void setPlaces(const QStringList& places, const QStringList& aliases, bool atTop);
  void setHint(const QString& hint);
  void setStartFolder(const QString& folder);

  QListView* listView() const;
  QLineEdit* fileNameEdit() const;
  QPushButton* acceptButton() const;
  // What is selected now (typed names included), existing items only, in the order chosen.
  QStringList currentSelection() const;
  // The selection-count label follows the basket.
  void showBasketTotal(int total);

  // The widgets of the custom controls, by record index.
  struct Live {
    QWidget* widget = nullptr;          // the control (a group box, a combo box, ...)
    QComboBox* combo = nullptr;
    QButtonGroup* radios = nullptr;
    QList<QAbstractButton*> radioButtons;
    QMenu* menu = nullptr;
    QList<QAction*> actions;
    int selected = -1;                  // the open-button drop-down's or a menu's last choice
  };
  QHash<int, Live> live;
  // Where the controls go: a column below the dialog's own, and one place beside its buttons for
  // the prominent control.
  QVBoxLayout* panelLayout();
  void placeProminent(QWidget* w);
  QWidget* panel() const { return panel_; }

 protected:
  void accept() override;
  void done(int r) override;
  void showEvent(QShowEvent* e) override;

 private:
  void finish(const QStringList& paths, int32_t code);
  bool customOkPressed();
  void offerToBasket(const QStringList& paths);
  bool confirmName(const QString& path);
  bool inRoot(const QString& folder) const;
  void onDirectoryEntered(const QString& folder);

  CmnDialogEx& owner_;
  Kind kind_;
  int32_t options_ = 0;
  QString root_;
  QString lastFolder_;
  QStringList result_;
  QStringList pending_;
  int32_t exitCode_;
  bool finishing_ = false;
  bool shownOnce_ = false;
  QWidget* panel_ = nullptr;
  QVBoxLayout* panelLayout_ = nullptr;
  QWidget* prominent_ = nullptr;
};

}  // namespace zel::app
