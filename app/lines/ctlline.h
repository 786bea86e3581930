#pragma once
// One deck (player line): the control on which the host loads a song, plays, pauses, stops,
// previews and fades it, sets its level, crossfader side, pan, tone, pitch, tempo or key, and
// watches its title, singer, key, position and time. It owns the line record that the engine
// works on and passes it to every line call; the engine's threads write the record's state,
// position and tag fields at any time, and the deck reads them through std::atomic_ref.
//
// The deck's operations are plain member functions, named as the host and the other panels call
// them; the widgets only show state and hand their input to these members.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "app/lines/ctlknob.h"
#include "app/lines/deckparts.h"
#include "app/lines/linehost.h"
#include "app/shell/panels.h"
#include "engine/zel.h"


namespace zel::app {

class ctlLine : public QWidget, public DeckLine {
  Q_OBJECT
 public:
  // The deck's own size; the main window places it in a 163 x 348 host cell.
  static constexpr int kWidth = 164, kHeight = 348;

  // Fader knob: top 179 (loudest) .. 299 (silent), 219 unity.
  static constexpr int kFaderTop = 179, kFaderBottom = 299, kFaderUnity = 219;
  // Pitch knob: top 240 (fastest) .. 310 (slowest), 275 neutral; key grid of 6 pixels.
  static constexpr int kPitchTop = 240, kPitchBottom = 310, kPitchNeutral = 275, kKeyStep = 6;
  static constexpr int kKeyTop = 245, kKeyBottom = 305;
  // Position marker: left 2 (start) .. 143 (end).
  static constexpr int kTrackerLeft = 2, kTrackerRight = 143;

  ctlLine(QWidget* parent, LineHost* host = nullptr);
  ~ctlLine() override;

  // --- DeckLine (what the main window and its message handling call) ---
  QWidget* widget() override { return this; }
  void setNumber(int32_t n) override { number = n; }
  QString FileName() override { return FileName_; }
  int32_t xfState() override { return xfState_; }
  void setXfState(int32_t side) override { xfState_ = side; }
  void Init(int32_t noLoad) override;
  void CleanUp() override;
  void UpdateButtons() override;
  void InitDND(int32_t unregister) override;
  int32_t AreYouPlaying() override;
  int32_t IsPlaying() override;
  void Pause() override;
  void DoStop() override;
  void mnuFadeOut_Click() override;
  void SetXFValue(int32_t value) override;
  void ClearXF(int32_t side) override;
  void SetVal() override { SetVal(0); }
  void lineDead() override;
  void mnuClear_Click() override;
  void Enable(int32_t flags) override;
  void EnablePitch(int32_t yesNo) override;
  void UpdateSingerSong() override;
  bool AcceptDroppedFile(const QString& path) override;
  void updateSingerName() override;
  int32_t FinishedPlaying() override;
  void DoLineText(QPainter& painter, int32_t greyOut) override;
  void ClearingAll() override;

  // --- the spine ---
  void Update();
  void SaveCurrentFile();
  bool isKaraoke();
  // A karaoke song, or any song a singer came with: the title's top row names the singer.
  bool creditsSinger();
  bool isVideo();
  LineRecord* vAddress() { return rec_.get(); }
  LineRecord& record() { return *rec_; }
  int32_t ShowF(int32_t) { return 0; }
  QString SaveSess(const QString&) { return {}; }
  QString LoadSess(const QString&) { return {}; }
  // The deck was given (true) or lost the keyboard focus.
  void focusChanged(bool in);
  // The settings key of this deck: "Line " + (number + 1) + suffix.
  QString settingKey(const char* suffix) const;

  // --- loading and clearing ---
  int32_t OpenFile(const QString& fName) override;
  void setDoStart(int32_t start) override { doStart = start; }
  void mnuOpen_Click();
  void mnuReopen_Click();
  void mnuID3_Click();
  void mnuOpenInFolder_Click();
  // "Restore to Open State" of a finished line.
  void mnuResetLine_Click();

  // --- buttons ---
  void Btn_MouseDown(int index, int button, int shift, double x, double y);
  void Btn_MouseMove(int index, int button, int shift, double x, double y);
  void Btn_MouseUp(int index, int button, int shift, double x, double y);
  void StopPlayback();
  void StopPreview();
  void UpdateTvButton();
  void tvBtn_MouseDown(int button, int shift, double x, double y);
  // The deck's keys (it sees its pieces' keys first); true when the key was used.
  bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void imgLNum_DblClick(int mark);
  void SetButtonLook(int index, int look);
  int NextLineIndex();
  int PreviousLineIndex();

  // --- title display and singer ---
  void UpdateLabel(const QString& fName);
  void mnuDisplay_Click();
  void mnuEditSinger_Click();
  void BeginSingerEdit();
  // The singer editor's keys: Enter, Escape; true when used.
  bool txtEditSinger_KeyDown(int key);
  void txtEditSinger_LostFocus();
  void pFile_MouseDown(int button, int shift, double x, double y);
  void pFile_MouseMove(int button, int shift, double x, double y);
  void pFile_MouseUp(int button, int shift, double x, double y);
  void pFile_DblClick(int mark, double y);

  // --- fader and crossfader side ---
  int32_t SetVal(int32_t amt);
  void AdjustSlider(int32_t howMuch);
  void SetVolume(int32_t l);
  void Slider_MouseDown(int button, int shift, double x, double y);
  void Slider_MouseMove(int button, int shift, double x, double y);
  void Slider_MouseUp(int button, int shift, double x, double y);
  void Slider_DblClick(int mark);
  void iFaderBG_MouseDown(int button, int shift, double x, double y);
  void iFaderBG_MouseMove(int button, int shift, double x, double y);
  void iFaderBG_MouseUp(int button, int shift, double x, double y);
  void iFaderBG_DblClick(int mark);
  int faderTop() const;
  void setFaderTop(int top);

  // --- pitch, tempo and key ---
  int32_t SetPVal();
  void SetPitch(int32_t pv);
  void SetPSlider(int32_t perc);
  void UpdatePitchLabel();
  void mnuPadj1_Click();
  void mnuPadj2_Click();
  void mnuPadj3_Click();
  void mnuZero_Click();
  void pSlider_MouseDown(int button, int shift, double x, double y);
  void pSlider_MouseMove(int button, int shift, double x, double y);
  void pSlider_MouseUp(int button, int shift, double x, double y);
  void pSlider_DblClick(int mark);
  void iPitchBG_MouseDown(int button, int shift, double x, double y);
  void iPitchBG_MouseMove(int button, int shift, double x, double y);
  void iPitchBG_DblClick(int mark);
  void lKey_MouseDown(int button);
  int pitchTop() const;
  void setPitchTop(int top);

  // --- position and seeking ---
  static int32_t percentOfLeft(int left);
  static int leftOfPercent(int32_t percent);
  void pTrackerBG_MouseDown(int button, int shift, double x, double y);
  void pTracker_MouseDown(int button, int shift, double x, double y);
  void pTracker_MouseMove(int button, int shift, double x, double y);
  void pTracker_MouseUp(int button, int shift, double x, double y);
  void tmrScrub_Timer();
  void pTimer_MouseDown(int button, int shift, double x, double y);
  void pTimer_MouseMove(int button, int shift, double x, double y);
  void pTimer_MouseUp(int button, int shift, double x, double y);
  void tmrDrag_Timer();
  int trackerLeft() const;
  void setTrackerLeft(int left);

  // --- knobs and tone ---
  void SetEQ(int32_t band, int32_t level);
  void ctlKnob1_Changed(int32_t newValue);
  void kEQ_Changed(int index, int32_t newValue);
  void knobs_ResetAll();
  void tmrSaveSongSettings_Timer();

  // --- end of track and triggers (ctlline_triggers.cpp; the menus are linemenus.h's) ---
  // Another deck or the playlist player starts this one: 1 when it accepted.
  int32_t Trigger(int32_t fromPlaylist);
  // The end-of-track action; `flag` 1 lets the skipping search take finished decks.
  int32_t DoTheTrigger(int32_t& flag);
  void tmrDisplay_Timer();
  void tmrCheckTopo_Timer();
  int32_t creepTicks = 0;

  // --- public variables ---
  int32_t number = 0;
  QString FileName_;
  int32_t xfState_ = 3;
  int32_t XFValue = 0;
  bool Previewing = false;
  int32_t CrawlToZero = 0;
  int32_t doStart = 0;

  // --- private fields, open for the tests ---
  int32_t initialised = 0;
  QString singerName;
  QString reopenFile;
  int32_t openedKind = 0;
  int32_t keyFromSinger = 0;
  int32_t fadingOut = 0;
  int32_t lastState = 0;
  int32_t savedXfState = 3;
  int32_t savedCue = 0;
  int32_t volume = 100;
  int32_t pan = 0;
  int32_t pitch = 1000;
  int32_t grabX = -1, grabY = -1;
  int32_t trackerGrabX = 0, sliderGrabY = 0, lastTrackerLeft = 0;
  std::array<QString, 4> displayLines;
  bool faderHeld = false, pitchHeld = false;
  int32_t trackerDragMode = 0;  // 0 none, 1 grabbed while paused, 2 grabbed while playing
  int32_t redraw = 0;           // asks for the displays to be drawn again
  // The pitch mode and slider that the start-up re-open restored: the ready notice keeps them.
  bool pitchRestored = false;
  bool cleanedUp = false;
  bool keepRecord = false;  // the engine may still read the record: it lives to the process's end

  // --- pieces ---
  std::array<DeckPart*, 25> btn{};  // 0..4, 19, 20, 22, 23, 24
  std::array<QPixmap, 25> btnOff, btnOn;
  std::array<QString, 25> btnOffName, btnOnName;
  std::array<QPixmap, 5> bTrigger;
  std::array<QPixmap, 3> bPunch;
  std::array<QPixmap, 5> mpxPicture;  // 1..4
  std::array<QPixmap, 5> tvPicture;   // 1..4
  DeckPart* tvBtn = nullptr;
  DeckPart* mpx = nullptr;
  DeckSurface* pFile = nullptr;
  QLineEdit* txtEditSinger = nullptr;
  DeckSurface* pTimer = nullptr;
  DeckSurface* pVU = nullptr;
  DeckSurface* imgLNum = nullptr;
  QLabel* lRemain = nullptr;
  QLabel* lKey = nullptr;
  QLabel* lblFinished = nullptr;
  QWidget* shFocus = nullptr;
  DeckPart* Slider = nullptr;
  DeckPart* iFaderBG = nullptr;
  DeckPart* pSlider = nullptr;
  DeckPart* iPitchBG = nullptr;
  DeckPart* pTracker = nullptr;
  DeckPart* pTrackerBG = nullptr;
  ctlKnob* ctlKnob1 = nullptr;
  std::array<ctlKnob*, 3> kEQ{};
  QWidget* pEvent = nullptr;
  QTimer tmrDisplay, tmrCheckTopo, tmrSaveSongSettings, tmrScrub, tmrDrag;
  // The pitch mode menu of the tempo label.
  QMenu* mnuPitchMode = nullptr;
  QAction *mnuPadj1 = nullptr, *mnuPadj2 = nullptr, *mnuPadj3 = nullptr, *mnuZero = nullptr;
  // Items of the deck's other menus that these operations set (the menus hold them).
  QAction *mnuReopen = nullptr, *mnuClear = nullptr, *mnuOpenInFolder = nullptr, *mnuOpen = nullptr;
  QAction *mnuID3 = nullptr, *mnuDisplay = nullptr, *mnuEditSinger = nullptr, *mnuFadeOut = nullptr;
  std::array<QAction*, 8> mnuCancel{};       // 1..7
  std::array<QAction*, 10> mnuTrigMode{};    // 4, 6 and 8 are separators
  std::array<QAction*, 6> mnuDefTrigMode{};  // 4 is a separator
  // The press marks ("Tag") of buttons 0, 1 and 2.
  std::array<QString, 3> pressMark;

  LineHost& host() { return *host_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void buildButtons();
  void buildSliders();
  void buildMenus();
  ctlLine* lineAt(int index);
  void busy();
  void idle();
  void presentTitle(int32_t greyOut);
  bool pointInside(QWidget* w, double x, double y) const;
  void PlayInPreview();
  void endPreviewMarks();
  void checkPitchItem(int mode);
  void logUpdateButtons(int step, const std::exception& e);

  LineHost* host_;
  std::unique_ptr<LineRecord> rec_;
  // The title box as last drawn: repainted only when what it shows changed.
  QString titleKey_;
  bool titleFilter_ = false;
  bool validatingSinger_ = false;
};

}  // namespace zel::app
