#pragma once
// The playlist player: plays list 2 by itself on two player lines that take turns (21 and 22):
// the current slot plays while the other is loaded with the next entry ahead of time, and at the
// trigger point the two change places while the old song plays out its quiet tail. A third line
// (24) previews an entry on the preview device.
//
// The engine's threads write the records' state, position and open fields at any time; the
// player reads and writes them through std::atomic_ref (recordfield.h). Every call out of the
// player goes through playlistCalls(), so the advance's tests drive it on a scripted engine.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/lines/ctlknob.h"
#include "app/lines/deckparts.h"
#include "app/shell/panels.h"
#include "engine/zel_types.h"

namespace plat::ui {
class EngineListView;
}

namespace zel::app {

// What the player asks of the list work that lands later (row icons, list menus, playlist files
// and the list's drag and drop); an empty member does nothing.
struct PlaylistSeams {
  std::function<void(int32_t row)> UpdateIcon;  // 1-based row; 0 every row
  std::function<void(int32_t row)> UpdateOneIcon;
  std::function<void()> mnuOpen_Click;
  std::function<void()> mnuClearList_Click;
  std::function<void()> ReRegList;
  std::function<void()> killAcceptDnD;
};
PlaylistSeams& playlistSeams();

class ctlPlaylist : public QWidget, public PlaylistPlayer {
  Q_OBJECT
 public:
  static constexpr int32_t kFirstLine = 21, kSecondLine = 22, kPreviewLine = 24;
  static constexpr int32_t kDead = 1701;
  // Fader knob: top 179 (level 200) .. 299 (silent), 219 unity.
  static constexpr int kFaderTop = 179, kFaderBottom = 299, kFaderUnity = 219;
  // Pitch knob: top 240 .. 310, 275 neutral; a key step is 6 pixels.
  static constexpr int kPitchTop = 240, kPitchBottom = 310, kPitchNeutral = 275, kKeyStep = 6;
  static constexpr int kTrackerLeft = 2, kTrackerRight = 143;

  explicit ctlPlaylist(QWidget* parent = nullptr);
  ~ctlPlaylist() override;

  // --- PlaylistPlayer (what the main window and its message dispatch call) ---
  QWidget* widget() override { return this; }
  QString FileName() override { return FileName_; }
  int32_t xfState() override { return xfState_; }
  void setXfState(int32_t side) override { xfState_ = side; }
  void SetXFValue(int32_t value) override;
  void ClearXF(int32_t side) override;
  void Init(int32_t noLoad) override;
  void Update() override;
  void UpdateButtons() override;
  void cList() override {}
  void checkSize() override {}
  int32_t DoHitTest(int32_t, int32_t) override { return 0; }
  void ClearDH() override {}
  int32_t AcceptDnD(const char16_t*) override { return 0; }
  void ReRegList() override;
  void killAcceptDnD() override;
  void lineDead(int32_t line) override;
  void StopPlayback(int32_t line) override;
  void Enable(int32_t line) override;
  void EnablePitch(int32_t yesNo) override;
  void DoLineText(QPainter& painter) override;
  int32_t AreYouPlaying() override;
  void ClearingAll() override;
  void preStop() override;
  void CleanUp() override;
  void Uninit() override;

  // --- the spine ---
  void Trigger();
  void UnTrigger() {}
  int32_t FinishedPlaying() { return 0; }
  void OpenFile(const QString& fName);
  void KillAllPlayback();
  int32_t SetCI(int32_t index);
  void SwapSlots();
  void tmrPreCheck_Timer();

  // --- the display (ctlplaylist_display.cpp) ---
  void UpdateLabel(const QString& fName);
  bool isKaraoke();
  bool isVideo();
  QString GetTimeRemain();
  // The pitch label's text colour for the current mode and value.
  QColor pitchLabelColour();
  std::array<QString, 4> lineText;

  // --- the advance (ctlplaylist_advance.cpp) ---
  void tmrDisplay_Timer();

  // --- stepping and the transport's release actions (ctlplaylist_transport.cpp) ---
  void StepToTrack(int32_t button);
  void Btn_MouseDown(int index, int button, int shift, double x, double y);
  void btn_MouseUp(int index, int button, int shift, double x, double y);
  void Pause();
  void DoStop();
  void mnuFadeOut_Click();
  void mnuCutNext_Click();
  void mnuCutSelected_Click();

  // --- fader and pitch arithmetic (ctlplaylist_sliders.cpp) ---
  int32_t SetVal(int32_t amt);
  int32_t SetPVal();
  void SetPitch(int32_t pv);
  // The tone knobs drive five bands (the two between are the means of their neighbours), applied
  // at once; the song's settings file is written once the knobs rest for 500 ms.
  void SetEQ(int32_t band, int32_t level);
  void kEQ_Changed(int index, int32_t newValue);
  void ctlKnob1_Changed(int32_t newValue);
  void knobs_ResetAll();
  void tmrSaveSongSettings_Timer();
  // The knobs show the current song's stored tone, without raising their events.
  void showSongTone();
  void mnuPadj1_Click();
  void mnuPadj2_Click();
  void mnuPadj3_Click();
  static int32_t levelOfTop(int top);
  // The fader knob: a drag catches at unity; a wheel notch (mark 1 up, 2 down) moves 3 pixels.
  void Slider_MouseDown(int button, int shift, double x, double y);
  void Slider_MouseMove(int button, int shift, double x, double y);
  void Slider_MouseUp(int button, int shift, double x, double y);
  void Slider_DblClick(int mark);
  // The pitch knob: the same in 2-pixel steps (6 in key mode).
  void pSlider_MouseDown(int button, int shift, double x, double y);
  void pSlider_MouseMove(int button, int shift, double x, double y);
  void pSlider_MouseUp(int button, int shift, double x, double y);
  void pSlider_DblClick(int mark);
  // The position tracker: a click on its track steps 5 pixels and seeks; a drag shows the place
  // and seeks at the release (a video 250 ms after each rest); a seek always ends playing.
  static int32_t percentOfLeft(int left);
  void pTrackerBG_MouseDown(int button, int shift, double x, double y);
  void pTracker_MouseDown(int button, int shift, double x, double y);
  void pTracker_MouseMove(int button, int shift, double x, double y);
  void pTracker_MouseUp(int button, int shift, double x, double y);
  void tmrScrub_Timer();
  // The player sees every key before its children: Left and Right move the focus ring, + and -
  // the pitch knob; true when the key was used.
  bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Focus entering (true) or leaving the player or any of its children.
  void focusChanged(bool in);
  // The host's focus ring: -1 to the last deck, 1 to the first.
  std::function<void(int32_t whichWay)> ChangeFocus;
  int faderTop() const { return faderTop_; }
  void setFaderTop(int top) { faderTop_ = top; }
  int pitchTop() const { return pitchTop_; }
  void setPitchTop(int top) { pitchTop_ = top; }
  int trackerLeft() const { return trackerLeft_; }

  // --- the records ---
  LineRecord& slot(int i) { return *slots_[static_cast<size_t>(i)]; }
  LineRecord& cur() { return slot(curSlot); }
  LineRecord& other() { return slot(1 - curSlot); }
  LineRecord& preview() { return *previewRec; }
  // The list-2 entry each slot was last given (-1 none).
  int32_t entryOf(int i) const { return slotEntry_[static_cast<size_t>(i)]; }

  // --- state (names as the other parts of the player use them) ---
  int32_t curSlot = 0;
  int32_t number = 21;
  QString FileName_;
  QString singerName;
  QString previewFile;
  bool Previewing = false;
  int32_t xfState_ = 3;
  int32_t XFValue = 0;
  int32_t UseAsBG = 0;
  int32_t selCount = 0;
  int32_t linesRegistered = 0;
  int32_t shuffleOn = 0;
  int32_t nextIndex = -1;
  int32_t cutPending = 0;
  // The cut's swap-when-ready request: the tick swaps as soon as the other slot is open.
  bool swapWhenReady = false;
  int32_t loopOn = 1;
  int32_t fontSize = 12;
  int32_t playOnReady = 0;
  int32_t cueOn = 0;
  int32_t initDone = 0;
  int32_t openKind = 0;
  int32_t faderLevel = 100;
  int32_t pitchValue = 1000;
  int32_t pan = 0;
  int32_t buttonTick = 0;
  bool dead = false;
  int32_t sliderDragY = 0;
  bool faderHeld = false, pitchHeld = false;

  // --- pieces ---
  plat::ui::EngineListView* lstPlaylist = nullptr;
  QWidget* pDND = nullptr;  // the list's panel: the engine knows the list by this parent
  DeckSurface* pFile = nullptr;
  DeckSurface* pTimer = nullptr;
  DeckSurface* imgLNum = nullptr;
  DeckSurface* pVU = nullptr;
  DeckPart* Slider = nullptr;
  DeckPart* pSlider = nullptr;
  DeckPart* pTracker = nullptr;
  DeckPart* pTrackerBG = nullptr;
  int32_t trackerDragX = 0, trackerLastLeft = 0;
  int32_t trackerDrag = 0;  // 0 idle, 1 dragging, 2 dragging a song it paused
  QLabel* lKey = nullptr;
  std::array<DeckPart*, 25> btn{};  // 0..10, 19, 20, 23, 24
  std::array<QString, 25> btnTag;   // the pressed marker "1" of the release-acting buttons
  std::array<ctlKnob*, 3> kEQ{};
  ctlKnob* ctlKnob1 = nullptr;
  std::array<QWidget*, 3> pEvent{};
  QMenu* mnuPitchMode = nullptr;
  QAction *mnuPadj1 = nullptr, *mnuPadj2 = nullptr, *mnuPadj3 = nullptr;
  QAction *mnuSCancel = nullptr, *mnuCancelRC = nullptr, *mnuShuffleCancel = nullptr;
  QAction* mnuTrackTrig20 = nullptr;
  QTimer tmrDisplay, tmrPreCheck, tmrSaveSongSettings, tmrScrub;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  bool listHasRows() const;
  int32_t rowCount() const;
  int32_t selectedRow() const;  // 1-based, 0 none
  void selectRow(int32_t row);  // 1-based; the only selected row
  void scrollToRow(int32_t row);
  void giveDisplays(LineRecord& r);
  static void takeDisplays(LineRecord& r);
  // Reads the entry into FileName_ and singerName and opens it on the slot; false when the open
  // was refused (the failure is then handled already).
  bool loadEntry(int s, int32_t index, int32_t quiet);
  void keyFromEntry(int s, int16_t key);
  // A slot whose open failed: start requests cleared, one line logged, the entry marked missing.
  void openFailed(int s);
  void checkOpenFailures();
  void cancelCut();
  void presentText();
  void sendPan();
  void log(const QString& text);

  std::array<std::unique_ptr<LineRecord>, 2> slots_;
  std::unique_ptr<LineRecord> previewRec;
  std::array<int32_t, 2> slotEntry_{-1, -1};
  std::array<QString, 2> slotPath_;
  std::array<bool, 2> failSeen_{false, false};
  int faderTop_ = kFaderUnity;
  int pitchTop_ = kPitchNeutral;
  int trackerLeft_ = kTrackerLeft;
  bool pitchRestored_ = false;
  QMetaObject::Connection focusWatch_;
};

}  // namespace zel::app
