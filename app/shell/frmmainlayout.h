#pragma once
// The main layout dialog ("Quintaro Studio Layout Options"): where the mixer ("Main Out") and the
// playlist player sit, whether the player is used, how many deck lines are visible and how many
// more scroll into view, the LOCK button, and one window or separate ones. A schematic preview
// follows every choice; Apply writes the choices to the settings and the options and lays the
// main window out again.
#include <QDialog>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "app/shell/programoptions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zel::app {

class FormHandle;

class frmMainLayout : public QDialog {
  Q_OBJECT
 public:
  // The preview area, and the pictures' sizes that tile it.
  static constexpr int kPreviewWidth = 799, kPreviewHeight = 240;
  static constexpr int kLinesWidth = 350, kMainOutWidth = 99, kWideLinesWidth = 700;
  static constexpr int kPictureHeight = 214, kCaptionTop = 218;
  static constexpr int kMinLines = 3, kMaxTotalLines = 20, kPlaylistLines = 3;
  static constexpr int kOnScreenMs = 200;

  enum { kFarRight = 0, kMiddle = 1, kFarLeft = 2 };                   // opMain
  enum { kPlaylistRight = 0, kPlaylistLeft = 1, kNoPlaylist = 2 };      // opPlayers
  enum { kLinesPicture = 0, kPlaylistPicture = 1, kMainOutPicture = 2, kWideLinesPicture = 3 };

  // The choices while the dialog is open.
  struct Working {
    int16_t posMain = 0;
    int16_t posPlaylist = 0;
    int32_t separateWindows = 0;
    int32_t visibleLines = 0, extraLines = 0, showLock = 0, playlistPlayerShown = 0;
  };

  explicit frmMainLayout(QWidget* owner = nullptr);
  ~frmMainLayout() override;

  const Working& working() const { return work_; }
  // The most visible lines the list offers with or without the playlist player: what the monitor
  // fits and what the next start keeps.
  static int visibleLinesLimit(bool playlistPlayerShown);

  void Form_Load();
  void Form_Activate();
  void DrawPreview();
  void opMain_Click(int index);
  void opPlayers_Click(int index);
  void opSepWindow_Click(int index);
  void chkShowLock_Click();
  void cmbNumLines_Click();
  void cmbExtraLines_Click();
  void cmdApply_Click();
  // Closing by any means: with unapplied changes the user is asked first. False when the dialog
  // stays open.
  bool QueryUnload();
  void reject() override;

  // Tests replace these: how the options are saved, and the main window's layout (Update(1)).
  std::function<int32_t(const ProgramOptions&)> saveOptions;
  std::function<void()> updateMainWindow;

  // --- controls ---
  QWidget* pPreview = nullptr;
  std::array<QLabel*, 4> pElement{};
  std::array<QLabel*, 4> lElement{};
  QLabel* pSepWin = nullptr;
  std::array<QPixmap, 2> ps;  // 0 one window, 1 separate windows
  QGroupBox* fraMain = nullptr;
  QGroupBox* fraPlayers = nullptr;
  QGroupBox* fraSepWin = nullptr;
  QGroupBox* fraLines = nullptr;
  std::array<QRadioButton*, 3> opMain{};
  std::array<QRadioButton*, 3> opPlayers{};
  std::array<QRadioButton*, 2> opSepWindow{};
  std::array<QLabel*, 3> lblMain{};
  std::array<QLabel*, 3> lblPlayers{};
  std::array<QLabel*, 2> lblSepWin{};
  QButtonGroup* grpMain = nullptr;
  QButtonGroup* grpPlayers = nullptr;
  QButtonGroup* grpSepWindow = nullptr;
  QLabel* lblSepWinInfo = nullptr;
  QCheckBox* chkShowLock = nullptr;
  QComboBox* cmbNumLines = nullptr;
  QComboBox* cmbExtraLines = nullptr;
  QLabel* lTotal = nullptr;
  QLabel* lblLinesInfo = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdClose = nullptr;
  QTimer tmrOnScreen;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildControls();
  void drawPictures();
  void setGroupsFromWorking();
  void enableMiddle();
  // The visible count from the list's entry, the extra list refilled to match, the total shown.
  void takeVisibleLines();
  void showTotal();
  // Only the checked option of a group is on the Tab chain; the arrows move within the group.
  static void keepCheckedOnTabChain(QButtonGroup* group);

  std::unique_ptr<FormHandle> handle_;
  Working work_;
  bool activated_ = false;
};

}  // namespace zel::app
