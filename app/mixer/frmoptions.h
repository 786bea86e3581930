#pragma once
// "Quintaro Studio 9 - Program Options": six pages picked from the list at the left. Every
// control edits a private copy of the options; only Apply (also through OK and the questions on
// leaving) copies it back, saves it, recolours the lists, lays the main window out again and
// restarts the sound output when the devices, the preview or the output rate changed.
#include <QColor>
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app {

class FormHandle;

// The options keep colours as &H00BBGGRR (red in the low byte).
QColor colorFromRef(int32_t ref);
int32_t refFromColor(const QColor& c);

// Windows the options dialog opens that other work builds; each does nothing while empty.
struct OptionsSeams {
  // The karaoke screen layout editor (frmScreenArangement), modeless over `owner`, when it is
  // not visible.
  std::function<void(QWidget* owner)> showScreenArangement;
};
OptionsSeams& optionsSeams();

// Fills the mixer section's seams with this dialog (called by registerMixerForms).
void registerOptionsForm();

class frmOptions : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 499, kHeight = 298;
  static constexpr int kPages = 6, kSwatches = 48, kElements = 9;
  static constexpr int kDevicePage = 2, kColorsPage = 1;

  // What the dialog reaches outside itself; tests replace these.
  struct Outside {
    std::function<std::vector<mdlAPI::SoundDevice>()> systemDevices;
    std::function<int32_t(const ProgramOptions&)> saveOptions;
    std::function<void()> updateColors;   // the list panel's UpdateColors
    std::function<int32_t()> killAudio, startAudio;
    std::function<void()> relayoutMain;   // frmMain::Form_Resize, then Update(1)
    std::function<int32_t(ZelWindow, int32_t)> getColor;
    std::function<void(ZelDC, int32_t)> drawLed;
    std::function<void(const QString&)> showHelp;  // the help balloon, no topic
    std::function<void()> launchHelp;
    std::function<void()> clickMainWindow;
    std::function<void(QWidget*)> showScreenSettings;
  };
  static Outside defaultOutside();

  explicit frmOptions(QWidget* owner = nullptr, Outside outside = defaultOutside());
  ~frmOptions() override;
  // The dialog while one is open, else null.
  static frmOptions* shown();

  const ProgramOptions& copy() const { return copy_; }
  ProgramOptions& copy() { return copy_; }
  int page() const { return page_; }
  const std::vector<QString>& deviceIds() const { return ids_; }
  QString savedPrimary() const { return savedPri_; }
  QString savedSecondary() const { return savedSec_; }

  // --- the dialog ---
  void Form_Load();
  void lblSelection_MouseDown(int index, Qt::MouseButton button);
  void pTree_KeyDown(int key);
  void FillAudioDevices();
  // False when it refused (the device conflict) and applied nothing.
  bool cmdApply_Click();
  void cmdOk_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void cmdConfigure_Click();
  // Closing by any means: false when the dialog stays open.
  bool QueryUnload();
  void reject() override;
  // Whether Apply now restarts the sound output.
  bool audioMustRestart() const;

  // --- the option pages ---
  void chkBox_Click(QCheckBox* box);
  void chkUseSecondary_Click();
  void chkSkipSilence_Click();
  void chkSuggestions_Click();
  void chkShowXFader_Click();
  void chkAutoAdd_Click();
  void sbThreshold_Change();
  void opXFMethod_Click(int index);
  void udTrigger_Change();
  void imgHelp1_Click();
  static QString help48kText();

  // --- the Colors page ---
  void InitPalette();
  void UpdateSamples();
  void cmbElement_Click();
  void pColor_Click(int index);
  void cmdCustom_Click();
  void cmdDefaults_Click();
  void chkColorCode_Click();
  void lblSample_MouseDown(int index, Qt::MouseButton button);
  void pSampleBG_MouseDown();
  void pLED_Click();
  void tmrUpdatesample_Timer();
  static int32_t defaultColor(int element);
  // The field of an element entry, or null for the separator and the heading.
  int32_t* elementField(int element);
  static std::array<int32_t, kSwatches> paletteColors();
  // The swatch that carries the border now, or -1.
  int markedSwatch() const;
  int ledDraws() const { return ledDraws_; }

  // --- controls ---
  QWidget* pTree = nullptr;
  std::array<QLabel*, kPages> lblSelection{};
  std::array<QFrame*, kPages> fSelection{};
  QPushButton* cmdHelp = nullptr;
  QPushButton* cmdOk = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdApply = nullptr;
  // General
  QCheckBox* chkAutoPlay = nullptr;
  QCheckBox* chkAutoClear = nullptr;
  QCheckBox* chkNoDropPlaying = nullptr;
  QCheckBox* chkNoDClick = nullptr;
  std::array<QRadioButton*, 3> opReopen{};
  std::array<QLabel*, 3> lblReopen{};
  QButtonGroup* grpReopen = nullptr;
  std::array<QRadioButton*, 3> opConfirmExit{};
  std::array<QLabel*, 3> lblConfirmExit{};
  QButtonGroup* grpConfirmExit = nullptr;
  // Audio Devices
  QComboBox* cmbPri = nullptr;
  QComboBox* cmbSec = nullptr;
  QCheckBox* chkUseSecondary = nullptr;
  QCheckBox* chkTurnOff = nullptr;
  QCheckBox* chkpMax = nullptr;
  QCheckBox* chkMono = nullptr;
  QLabel* Label15 = nullptr;
  // Playback
  std::array<QRadioButton*, 2> opTimeScale{};
  std::array<QLabel*, 2> lblTimeScale{};
  QButtonGroup* grpTimeScale = nullptr;
  QComboBox* cmbOSamp = nullptr;
  QComboBox* cmbPercent = nullptr;
  QCheckBox* chkSkipSilence = nullptr;
  QSpinBox* sbThreshold = nullptr;
  QLabel* lblThreshCap = nullptr;
  QLabel* lblThreshold = nullptr;
  QLabel* lSkipPerc = nullptr;
  QCheckBox* chk48k = nullptr;
  QPushButton* imgHelp1 = nullptr;
  // Crossfade Options
  std::array<QRadioButton*, 2> opXFMethod{};
  std::array<QLabel*, 2> lblXFMethod{};
  QButtonGroup* grpXFMethod = nullptr;
  QLabel* lblTrigger = nullptr;
  QSpinBox* udTrigger = nullptr;
  QLabel* Label2 = nullptr;
  QCheckBox* chkEnsureOn = nullptr;
  QCheckBox* chkSkipEmptyLines = nullptr;
  QCheckBox* chkTriggerFade = nullptr;
  QCheckBox* chkReflectTrigger = nullptr;
  QCheckBox* chkShowXFader = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* cmbFadeSpeed = nullptr;
  // Karaoke
  QCheckBox* chkNoGap = nullptr;
  QCheckBox* chkSuggestions = nullptr;
  QCheckBox* chkThumbs = nullptr;
  QCheckBox* chkAutoAdd = nullptr;
  QPushButton* cmdConfigure = nullptr;
  // Colors
  QComboBox* cmbElement = nullptr;
  std::array<QLabel*, kSwatches> pColor{};
  QPushButton* cmdCustom = nullptr;
  QLabel* pColorDisplay = nullptr;
  QLabel* pSampleBG = nullptr;
  std::array<QLabel*, 4> lblSample{};
  QFrame* shFocus = nullptr;
  widgets::SurfaceWidget* pLED = nullptr;
  QCheckBox* chkColorCode = nullptr;
  QPushButton* cmdDefaults = nullptr;
  QTimer tmrUpdatesample;
  QTimer tmrOnScreen;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildControls();
  void buildGeneral(QFrame* f);
  void buildColors(QFrame* f);
  void buildDevices(QFrame* f);
  void buildPlayback(QFrame* f);
  void buildCrossfade(QFrame* f);
  void buildKaraoke(QFrame* f);
  void loadControls();
  void enableSecondaryGroup(bool on);
  void showTrigger(int32_t method);
  void showThresholdLabels(int value);
  void markSwatches(int32_t colour);
  void showCurrentColor(int32_t colour);
  // Refuses the device conflict: the notice, page 2, the focus on cmbSec. True when it refused.
  bool refuseConflict(const char* text);
  bool deviceConflict() const;
  QString chosenId(const QComboBox* list) const;
  void changed() const;
  void pump();

  std::unique_ptr<FormHandle> handle_;
  Outside outside_;
  ProgramOptions copy_{};
  int page_ = 0;
  QString savedPri_, savedSec_;
  std::vector<QString> ids_;
  std::array<int32_t, kSwatches> palette_{};
  int marked_ = -1;
  int ledDraws_ = 0;
  bool loading_ = false;
  bool closing_ = false;
};

}  // namespace zel::app
