#pragma once
// The master section beside the decks (ctlMain1): the left and right master faders, the
// headphone fader, mute and joint, which together give the three master levels the mixer
// applies; the headphone cue mode; the analyser the engine's master meter draws, with its menu;
// the ten-band master equaliser with its presets; mono, the workstation lock, the karaoke preview
// and list panel switches, the options menu, the gain control and help.
//
// The panel is a picture with hot zones over it. Positions are pixels of the panel at 96 dpi; a
// handle's position is the y of its top edge. The panel's handlers are the public members below,
// callable without clicking; the zones only forward their input to them.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "app/shell/panels.h"

class QAction;
class QMenu;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app {

class MixerZone;

class ctlMain : public QWidget, public MixerPanel {
  Q_OBJECT
 public:
  static constexpr int kWidth = 180, kHeight = 378;
  // Fader positions: the master faders run from 179 (200 %) to 299 (silent), the headphone
  // fader from 219 to 299; 219 is unity for all three.
  static constexpr int kMasterTop = 179, kFaderBottom = 299, kUnity = 219;
  static constexpr int kTrackTop[2] = {193, 193};
  static constexpr int kHpTrackTop = 219;
  static constexpr double kHandleHalfHeight = 16.5;  // of the 33-pixel fader handles
  // Equaliser handles: positions 15 (+36) to 87 (-36), flat at 51; one column of 17 pixels a band.
  static constexpr int kBands = 10, kEqTop = 15, kEqBottom = 87, kEqFlat = 51, kEqMaxLevel = 36;
  static constexpr double kEqHalfHeight = 4.5;
  static constexpr int kMonoOn = 1975;  // MasterMono's value for a mono master

  explicit ctlMain(QWidget* parent = nullptr);
  ~ctlMain() override;

  // --- what the panel calls outside itself; the defaults reach the engine, the shell and the
  // other panels, tests put their own in ---
  struct Outside {
    std::function<int32_t(float, float, float)> setMainVol;
    std::function<int32_t(int32_t, float)> setEQ;
    std::function<int32_t(ZelDC)> mainInit;
    std::function<int32_t()> stopDisplays;
    std::function<int32_t()> lockItUp;
    std::function<void()> saveOptions;
    std::function<void()> clickMainWindow;
    std::function<void(int32_t)> mainUpdate;  // frmMain::Update
    std::function<void()> searchPreStop, playlistPreStop;
    std::function<bool()> optionsVisible;
    std::function<void()> showOptions;
    std::function<void()> showMainLayout, showTriggerSettings, showAbout, launchHelp;
    std::function<bool()> agcVisible;
    std::function<void()> showAGC;
    std::function<void()> cdgSet, resetShow, unloadAdvancedVideo;
    std::function<int32_t()> monitorCount;
    std::function<QString(const QString& prompt, const QString& text, const QString& title)> getInput;
    std::function<void(QMenu* menu, QPoint globalPos)> popup;
  };
  Outside outside;

  // --- MixerPanel ---
  QWidget* widget() override { return this; }
  void Init() override;
  void CleanUp() override;
  void ShowLock(int32_t s) override;
  void UpdateButtons() override;
  void SetFader(int32_t fader, int32_t position) override;
  void SetEQ(int32_t band, int32_t level) override;

  // --- the rest of the panel's operations ---
  int32_t GetFader(int32_t fader) const;
  void SetVal(int16_t index, int32_t howMuch);
  void SetVolume(int32_t percent);
  void SetCue(int32_t pmo);
  int32_t GetEQ(int32_t band) const;
  void UserControl_KeyDown(int16_t keyCode, int32_t shift);
  // The control's window handle, which is also what the engine draws to (its device context).
  ZelWindow mHWND();
  ZelWindow mHDC() { return mHWND(); }

  // --- state ---
  float vL = 1, vr = 1, vH = 1;
  int32_t muted() const { return mute_; }
  int32_t jointOn() const { return joint_; }
  double sliderPosition(int i) const { return sliderPos_[static_cast<size_t>(i)]; }
  double hpPosition() const { return hpPos_; }
  double eqPosition(int band) const { return eqPos_[static_cast<size_t>(band)]; }
  QString sliderTag(int i) const { return sliderTag_[static_cast<size_t>(i)]; }
  QString eqTag(int band) const { return eqTag_[static_cast<size_t>(band)]; }
  int32_t dragAnchor() const { return anchor_; }

  // Level of a fader at position t, (299 - t) / 80; a master level above 1 counts double.
  static float faderLevel(double t, bool master);
  // The band under a pointer at x of the panel.
  static int32_t bandOfX(double x);

  // --- the faders' handlers; y is the pointer's within the handle or track ---
  void Slider_MouseDown(int index, Qt::MouseButton button, double y);
  void Slider_MouseMove(int index, Qt::MouseButtons buttons, double y);
  void Slider_MouseUp(int index, Qt::MouseButton button);
  void Slider_DblClick(int index, int mark);
  void iFaderBG_MouseMove(int index, Qt::MouseButtons buttons, double y);
  void iFaderBG_MouseUp(int index, Qt::MouseButton button);
  void iFaderBG_DblClick(int index, int mark);
  void SliderHP_MouseDown(Qt::MouseButton button, double y);
  void SliderHP_MouseMove(Qt::MouseButtons buttons, double y);
  void SliderHP_MouseUp(Qt::MouseButton button);
  void SliderHP_DblClick(int mark);
  void iHPBG_MouseMove(Qt::MouseButtons buttons, double y);
  void iHPBG_MouseUp(Qt::MouseButton button);
  void iHPBG_DblClick(int mark);
  // A middle press on the panel's own background (or a marked click that reaches it).
  void UserControl_MouseDown(Qt::MouseButton button);

  // --- buttons ---
  void Btn_MouseDown(int index, Qt::MouseButton button);
  void btnHP_MouseDown(Qt::MouseButton button, double x, double y);
  void pMONO_Click();
  void pLock_Click();
  void Image1_MouseDown(Qt::MouseButton button);
  void Image2_MouseDown(Qt::MouseButton button);
  void iOpts_MouseDown(Qt::MouseButton button);
  void iPlugins_MouseDown(Qt::MouseButton button);
  void iHelp_MouseDown();
  void pVU_MouseUp(Qt::MouseButton button, QPoint globalPos);

  // --- menus ---
  void prepareOptionsMenu();  // "Reset Dialog Confirmations" enabled as the answers stand
  void prepareAnalyserMenu();
  void mnuProgOpts_Click();
  void mnuInterfaceOpts_Click();
  void mnuExternal_Click();
  void mnuResetConfirms_Click();
  void mnuAbout_Click();
  void mnuAnalStyle_Click(int index);
  void mnuAnalPH_Click();

  // --- the equaliser (positions relative to the panel) ---
  void iEQBG_MouseDown(Qt::MouseButton button, QPointF pos);
  void iEQBG_MouseMove(Qt::MouseButtons buttons, QPointF pos);
  void iEQBG_MouseUp(Qt::MouseButton button, QPointF pos, QPoint globalPos);
  void capEQ_MouseDown(int band, Qt::MouseButton button, double y);
  void capEQ_MouseMove(int band, Qt::MouseButtons buttons, double y);
  void capEQ_MouseUp(int band, Qt::MouseButton button, QPoint globalPos);
  // A double click (mark 0) or a marked click on the area or a handle, at the pointer.
  void EQ_DblClick(QPointF pos, int mark);
  void ShowEQMenu(QPoint globalPos);
  void prepareEQMenu();
  void mnuSavePreset_Click();
  void LoadEQPreset(const std::string& name);
  void mnuDelete_Click(const std::string& name);
  void mnuEQFlat_Click();
  void mnuDB_Click(int index);
  // The presets the menu offers now, in file order (names as stored).
  std::vector<std::string> offeredPresets() const;

  // --- controls, by their names ---
  MixerZone* iEQBG = nullptr;
  std::array<MixerZone*, kBands> capEQ{};
  widgets::SurfaceWidget* pVU = nullptr;
  MixerZone *iOpts = nullptr, *iPlugins = nullptr, *iHelp = nullptr, *Image1 = nullptr, *Image2 = nullptr;
  MixerZone *pMONO = nullptr, *pLock = nullptr;
  std::array<MixerZone*, 2> Btn{}, iFaderBG{}, Slider{};
  MixerZone *iHPBG = nullptr, *SliderHP = nullptr, *btnHP = nullptr;
  std::array<QWidget*, 2> btnOn{}, btnOff{};
  std::array<QWidget*, 4> pHP{};
  QWidget *pMono1 = nullptr, *pMono2 = nullptr;
  QMenu *mnuOptions = nullptr, *AnalRC = nullptr, *mnuEQ = nullptr;
  QMenu *mnuLoadSavedMenu = nullptr, *mnuDelSavedMenu = nullptr;
  QAction *mnuProgOpts = nullptr, *mnuInterfaceOpts = nullptr, *mnuExternal = nullptr;
  QAction *mnuResetConfirms = nullptr, *mnuAbout = nullptr, *mnuCancel1 = nullptr;
  std::array<QAction*, 6> mnuAnalStyle{};
  QAction *mnuAnalPH = nullptr, *mnuCancel2 = nullptr;
  QAction *mnuSavePreset = nullptr, *mnuLoadSaved = nullptr, *mnuDelSaved = nullptr;
  QAction *mnuEQFlat = nullptr, *mnuDB0 = nullptr, *mnuDB1 = nullptr;
  QAction *mnuSaved0 = nullptr, *mnuDelete0 = nullptr;  // the hidden placeholders

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildControls();
  void buildMenus();
  void placeSlider(int index);
  void placeHP();
  void placeEqHandle(int band);
  void sendLevels();
  void sendBand(int band);
  void setMuteFace();
  void setJointFace();
  void setCueFace(int face);
  void saveOptions();
  void writeLiveEq(const std::vector<std::pair<std::string, std::string>>& keys, const QString& logPrefix);
  ZelWindow ownerWindow() const;

  QPixmap background_;
  std::array<double, 2> sliderPos_{kUnity, kUnity};
  double hpPos_ = kUnity;
  std::array<double, kBands> eqPos_{};
  std::array<QString, 2> sliderTag_{};
  QString hpTag_;
  std::array<QString, kBands> eqTag_{};
  int32_t mute_ = 0, joint_ = 0;
  int32_t anchor_ = 0;
  int eqHandover_ = -1;  // the band a press on the area was handed to, until its release
  bool meterStarted_ = false;
  QString offeredName_;
};

}  // namespace zel::app
