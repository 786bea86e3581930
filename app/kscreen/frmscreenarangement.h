#pragma once
// The layout editor "Configure Video Screen": per screen mode what the karaoke screen shows,
// edited in the working copy behind the live layout and handed to the engine by Apply or, in
// real time, 150 ms after the last change.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "app/kscreen/layoutchanges.h"
#include "app/kscreen/layoutpreview.h"

namespace widgets {
class PlainTextBox;
class SurfaceWidget;
class WheelToMarkedClicks;
}  // namespace widgets

namespace zel::app {

class FormHandle;
class frmAdvancedVideo;

class frmScreenArangement : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 791, kClientHeight = 514;  // 11,865 x 7,710 twips

  explicit frmScreenArangement(QWidget* owner);
  ~frmScreenArangement() override;

  int32_t editMode() const { return editMode_; }
  bool filling() const { return changes_.filling; }
  const LayoutChanges& changes() const { return changes_; }

  void Form_Load();
  void LoadLayoutIntoControls();
  void MarkLayoutChanged() { changes_.mark(); }
  void RedrawLayoutPreview();
  void ArrangeEditControls();
  void UpdateSingerListSample();
  void RaisePreviewOverlays();
  void ApplyDimSlider();
  void cmdAdvancedVideo_Click();
  // The advanced video options while they are loaded.
  frmAdvancedVideo* advancedVideo() const;
  void cmdApply_Click() { changes_.apply(); showChangeState(); }
  void opTab_Click(int i);
  void chkEdit_Click() { ArrangeEditControls(); }
  // A double click on the dim slider's cap or track: mark 0 real, 1 and 2 the wheel.
  void dimDoubleClick(int mark);
  // The presets (Load, Save Current, Delete) and the list's selection.
  void lstLayouts_Click();
  void cmdLoadLayout_Click();
  void cmdSaveLayout_Click();
  void cmdDeleteLayout_Click();
  // Header and footer of mode i onto the edited mode (texts, switches, alignment, colour).
  void lCopyFrom_Click(int i);
  // The colour swatches: lColor_0..2 (index 0..2) and pBGColor (3).
  void colourClick(int which);
  // The two font buttons: cmdFont (0, the texts) and cmdSFont (1, the singer list).
  void fontClick(int which);
  // The variables help, and the emoji picture beside the focused text box.
  void lVarHelp_Click();
  void txtHF_Focus(int i, bool in);
  void imgEmoji_Click();
  // The background list and its two buttons.
  void FillBackgroundList();
  void cmbBG_Click();
  void cmdDelBG_Click();
  void cmdAddBG_Click();
  QString selectedBackgroundKey() const;
  // The close question; true when the editor may close.
  bool queryUnload();

  // The edit panel and the mock-up.
  QCheckBox* chkEdit;
  QLabel* Image1;
  QFrame *pLayouts, *pEditScreen, *pBackground, *pDebug, *sEditing;
  QListWidget* lstLayouts;
  QPushButton *cmdLoadLayout, *cmdSaveLayout, *cmdDeleteLayout;
  QLabel* lNoSave;
  std::array<QPushButton*, 3> opTab{};
  QCheckBox *chkShowUCPics, *chkShowUCText, *chkUCTextSongs, *chkShowQR, *chkShowTimer,
      *chkAlbumArt, *chkLyricTrans, *chkEnhance, *chkAA, *chkVidAsKar, *chkUseProfile,
      *chkProfileZoom, *chkBGZoom, *chkRealtime;
  std::array<QCheckBox*, 2> chkShowHF{}, chkHideOverlay{};
  QComboBox *cmbUCPics, *cmbTimerPos, *cmbJustify, *cmbBG;
  std::array<QComboBox*, 2> cmbUCNum{};
  std::array<widgets::PlainTextBox*, 2> txtHF{};
  std::array<QLabel*, 3> lColor{}, lCopyFrom{};
  QLabel *lUC1, *lUC2, *lblVidAsKar, *lVarHelp, *imgEmoji, *lblMonName, *lblDim, *pBGColor;
  QFrame* Line6;
  QPushButton *cmdFont, *cmdSFont, *cmdAddBG, *cmdDelBG, *cmdAdvancedVideo, *cmdApply, *cmdClose;
  QFrame *pDimBG, *iDimCap;
  QFrame* pScreen;
  widgets::SurfaceWidget *Text1, *Text2;
  QLabel *lblLyrics, *lblSingerText, *imgQR, *imgTimer, *imgAnalyzer, *imgPolaroid1, *imgPolaroid2;
  QFrame *shQR, *sGhost;
  std::array<QLabel*, 3> imgSinger{}, lSinger{};
  std::array<QFrame*, 3> sSingerRect{};
  QTimer tmrApply, tmrCheckForVideo, tmrOnScreen;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void connectHandlers();
  // An option handler: nothing while filling or (when `needsEdit`) with editing off.
  bool editable(bool needsEdit) const;
  void changed(bool redraw = true);
  void showChangeState();
  int32_t ask(const QString& text, const char* title, int32_t warning, int32_t question);
  void setBoxes(int mode);
  void tmrCheckForVideo_Timer();
  void txtHF_Change(int i);
  int capTop() const;
  void setCapTop(int top);

  std::unique_ptr<FormHandle> handle_;
  LayoutChanges changes_;
  QString currentBackground_;
  QPointer<frmAdvancedVideo> advanced_;
  int32_t editMode_ = 0;
  widgets::WheelToMarkedClicks* wheel_ = nullptr;
  std::optional<int> grab_;
};

}  // namespace zel::app
