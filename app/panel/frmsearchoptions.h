#pragma once
// The song index options ("Database Options"): the folders the index covers and which of them are
// re-indexed at start-up, how results come while typing, best match and prefix matching, the
// background reading of tags and lengths, and a refresh or a complete reset of the index. The
// dialog stores its choices and tells the list panel through sChanged and onlychecked whether and
// how the index is to be rebuilt; the panel starts the run once the dialog has closed.
//
// SearchOptionsPresenter holds the dialog's state and rules without widgets; frmSearchOptions
// shows it.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/formwindow.h"
#include "engine/zel_types.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zel::app {

// Set when the index is to be rebuilt (folders changed, a refresh or reset asked for, or the
// ticked folders' re-index); cleared by the panel before it opens the dialog and by a close that
// keeps nothing.
inline bool sChanged = false;
// The rebuild covers only the folders ticked for start-up.
inline bool onlychecked = false;

class SearchOptionsPresenter {
 public:
  struct Folder {
    QString path;
    bool checked = false;
  };
  struct Box {
    bool value = false;
    bool enabled = true;
  };
  static const QStringList& limits();  // "100", "250", "500", "1000"

  // What the presenter asks of the world; tests put their own in.
  struct Services {
    // The folder chooser: the folder picked, "" when cancelled.
    std::function<QString(const QString& title, const QString& startFolder)> chooseFolder;
    // A folder of the stored list that cannot be found, by its path ("" when all are there).
    std::function<QString()> findMissingFolder;
    // zelDeleteIndex with its guard: 0 when the index was reset.
    std::function<int32_t()> deleteIndex;
    // The dialog closes (after a save, or when the close may go on).
    std::function<void()> close;
    // The owner of the questions.
    std::function<ZelWindow()> owner;
  };

  explicit SearchOptionsPresenter(Services services = {});

  // --- the dialog's controls ---
  std::vector<Folder> folders;
  int selectedRow = -1;
  bool listVisible = false;
  bool removeEnabled = false;
  Box chkStartup, chkSpin, chkReset, chkRefresh, chkSOD, chkBestMatch, chkPrefix1, chkIndexID3,
      chkNoID3Zip;
  int limitIndex = -1;  // the selected entry of "Limit Immediate Results to:", -1 none
  bool limitEnabled = false;
  bool updateCheckedEnabled = false;
  bool saveEnabled = false;
  QString saveCaption = QStringLiteral("Save Changed Settings");
  QString firstTimeCaption = QStringLiteral("Click to Save -->");
  bool firstTimeGreen = false;
  bool label8Visible = false;

  // --- flags ---
  bool settingsChanged = false;
  bool savingNow = false;

  // --- handlers ---
  void Form_Load();
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdUpdateChecked_Click();
  void Command2_Click();  // the save
  // The close: true when the dialog may close now.
  bool Form_QueryUnload();
  void lstFolders_Click(int row);
  void lstFolders_ItemCheck(int row, bool checked);
  void chkIndexID3_Click(bool ticked);
  void chkReset_Click(bool ticked);
  void chkRefresh_Click(bool ticked);
  void chkSOD_Click(bool ticked);
  // The boxes and the limit list whose change is only kept for the save.
  void optionChanged(Box& box, bool ticked);
  void cmbLimit_Click(int index);

  // A folder the index may not cover ("/" and the system's own trees), and why not.
  static bool isRefusedFolder(const QString& folder);
  // Where the folder chooser starts next: the chosen folder's parent, ending in "/".
  static QString parentOf(const QString& folder);

 private:
  void UpdateFolderControls();
  void markForRebuild();
  bool anyTicked() const;
  void store();
  ZelWindow owner() const;

  Services s_;
};

class frmSearchOptions : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 602, kHeight = 381;  // 9030 x 5715 twips
  static constexpr int kOnScreenMs = 200;

  explicit frmSearchOptions(QWidget* owner = nullptr);
  ~frmSearchOptions() override;

  SearchOptionsPresenter& presenter() { return p_; }
  // The widgets shown again from the presenter's state.
  void refresh();

  QListWidget* lstFolders = nullptr;
  QLabel* Label8 = nullptr;
  QPushButton *cmdAdd = nullptr, *cmdRemove = nullptr, *cmdUpdateChecked = nullptr, *Command2 = nullptr,
              *cmdOK = nullptr;
  QCheckBox *chkStartup = nullptr, *chkSpin = nullptr, *chkReset = nullptr, *chkRefresh = nullptr,
            *chkSOD = nullptr, *chkBestMatch = nullptr, *chkPrefix1 = nullptr, *chkIndexID3 = nullptr,
            *chkNoID3Zip = nullptr;
  QLabel *Label2 = nullptr, *lFirstTime = nullptr, *iHelp = nullptr, *Image1 = nullptr;
  QComboBox* cmbLimit = nullptr;
  QTimer tmrOnScreen;

 public Q_SLOTS:
  void done(int r) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void connectBox(QCheckBox* box, const std::function<void(bool)>& handler);

  SearchOptionsPresenter p_;
  std::unique_ptr<FormHandle> handle_;
  bool syncing_ = false;
  bool closing_ = false;
};

// Shows the dialog modally over `owner` and returns when it has closed.
void ShowSearchOptions(QWidget* owner);

// The help balloons' texts (lines joined by CR LF).
QString keepDisksSpinningHelp();
QString localSearchTermsHelp(const QString& serviceHost);

}  // namespace zel::app
