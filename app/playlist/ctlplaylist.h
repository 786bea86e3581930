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
#include <QIcon>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/lines/ctlknob.h"
#include "app/lines/deckparts.h"
#include "app/shell/panels.h"
#include "engine/zel_types.h"

namespace widgets {
class EngineListView;
}

namespace zel::app {

// What the player opens of the mixer section's forms; the program registers it
// (registerPlaylistPlayer), tests put their own in.
struct PlaylistSeams {
  // The tag editors on mdlAPI::TagEditState, shown modally (true: the MP4 title editor).
  std::function<void(bool mp4)> showTagEditor;
};
PlaylistSeams& playlistSeams();

// The order a folder's songs are added in, as a file manager shows names: letters regardless of
// case, a run of digits by its value ("Track 2" before "Track 10"); names alike in that order
// keep a fixed one (by their characters).
bool nameOrderLess(const QString& a, const QString& b);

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
  void cList() override;
  // Refits the title column when the duration column's width has changed.
  void checkSize() override;
  int32_t DoHitTest(int32_t xTwips, int32_t yTwips) override;
  void ClearDH() override;
  int32_t AcceptDnD(const char16_t* paths) override;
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
  // --- additions (ctlplaylist_add.cpp): list 2 is saved once per batch, at AddDone or by the
  // caller at its end, not after every song ---
  int32_t AddStart() override;
  void AddToPlaylist(const QString& fName, const QString& tSinger, int16_t tkey, int32_t insPos) override;
  void AddDone() override;
  // Saves list 2 when additions are waiting for their save.
  void saveAdded();
  bool addSavePending = false;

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
  void btn_MouseMove(int index, int button, int shift, double x, double y);

  // --- the settings menu, the item preview, the TV and channel-mode buttons (ctlplaylist_menu.cpp) ---
  void DoSettingsMenu(int32_t alignToTop);
  void DoRC();
  void mnuAutoCrossfade_Click();
  void mnuAbout_Click();
  void UpdateBGMenu();
  void pbEnable_Click();
  void pbToggle_Click();
  void tvBtn_MouseDown(int button, int shift, double x, double y);
  void mpx_MouseDown(int button, int shift, double x, double y);
  void pFile_MouseUp(int button, int shift, double x, double y);
  // The list's trigger command pops its line menu where the item menu was (its row's bottom).
  void startTriggerPopup(int32_t rowBottom);
  void tmrTriggerPopup_Timer();
  void previewSelected();
  void popListOptions();
  // 0 hidden, 1 the off picture, 2 the on picture.
  void SetButtonState(int index, int state);
  void UpdateTvButton();
  // The two focus frames show while the player has the focus and the options give a colour.
  void showFocusFrames();
  // The menu entries by object name, for the list work and the tests.
  QAction* menuEntry(const QString& name) const;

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
  void lKey_Click(int mark);
  int32_t SetVolume(int32_t l);
  void AdjustSlider(int32_t howMuch);
  void SetPSlider(int32_t perc);
  static int32_t levelOfTop(int top);
  // The fader knob: a drag catches at unity; a wheel notch (mark 1 up, 2 down) moves 3 pixels.
  void Slider_MouseDown(int button, int shift, double x, double y);
  void Slider_MouseMove(int button, int shift, double x, double y);
  void Slider_MouseUp(int button, int shift, double x, double y);
  void Slider_DblClick(int mark);
  // The fader's track: a press puts the knob's middle at the pointer (no catch at unity).
  void iFaderBG_MouseDown(int button, int shift, double x, double y);
  void iFaderBG_MouseMove(int button, int shift, double x, double y);
  void iFaderBG_MouseUp(int button, int shift, double x, double y);
  void iFaderBG_DblClick(int mark);
  void iPitchBG_MouseDown(int button, int shift, double x, double y);
  void iPitchBG_MouseMove(int button, int shift, double x, double y);
  void iPitchBG_MouseUp(int button, int shift, double x, double y);
  void iPitchBG_DblClick(int mark);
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
  // The font-size notice at the list's bottom left, gone 2.2 s after the last call.
  void ShowFontSize();
  // The list's font at fontSize, and the duration column fitted to it (the title takes the rest).
  void applyListFont();
  static constexpr int kDurIconRoom = 20, kDurMargin = 8;
  void tmrFontSize_Timer();
  // The small queries of the player's interface.
  int32_t isStopAfter();
  int32_t CanDoNext() { return 0; }
  int32_t CanDoPrev() { return 0; }
  int32_t IsFlashing() { return 0; }
  bool IsInPlaylist(const QString&) { return false; }
  QString GetNextSong();
  QString SaveSess(const QString&) { return {}; }
  void UpdateColors() {}
  void ShowF(int32_t) {}
  // The host's focus ring: -1 to the last deck, 1 to the first.
  std::function<void(int32_t whichWay)> ChangeFocus;
  // --- adding files and folders, playlist files (ctlplaylist_files.cpp) ---
  void mnuAddFiles_Click();
  void mnuAddFolder_Click();
  // Adds the folder's songs and those of its subfolders at the end; the number added.
  int32_t AddFolderToPlaylist(const QString& folder);
  void mnuOpenList_Click();
  void mnuOpen_Click() { mnuOpenList_Click(); }
  void mnuSaveList_Click();
  int faderTop() const { return faderTop_; }
  void setFaderTop(int top) { faderTop_ = top; }
  int pitchTop() const { return pitchTop_; }
  void setPitchTop(int top) { pitchTop_ = top; }
  int trackerLeft() const { return trackerLeft_; }

  // --- the list and its item menu (ctlplaylist_list.cpp) ---
  int32_t GetListStart();
  void lstPlaylist_ItemClick(int32_t row);
  // mark 0 a real double click; 1 and 2 the wheel's marked clicks (up, down).
  void lstPlaylist_DblClick(int mark, Qt::KeyboardModifiers modifiers = {});
  // True when the list used the key.
  bool lstPlaylist_KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void lstPlaylist_MouseUp(int button, int shift, double x, double y);
  void mnuSetNext_Click();
  void mnuShowInFolder_Click();
  void mnuPLDoID3_Click();
  void mnuQueDelete_Click();
  void mnuQueDeleteAll_Click();
  void mnuRemoveBad_Click();
  void mnuDupeCheck_Click() {}
  void mnuShowTitles_Click();
  void ShowListInfo();
  // 0 ascending, 1 descending, 2 shuffled; the playing entry's row stays selected.
  void SortList(int32_t mode);
  // Empties the playlist and resets the player; asks first while a song plays.
  void mnuClearList_Click();
  void mnuClear_Click() { mnuClearList_Click(); }
  // "1 Days, 1 Hours, 01:01" for 90,061 seconds.
  static QString listDuration(int64_t seconds);
  // The text ShowListInfo shows.
  QString listInfoText();
  // Every row again from the store, icons set, one refresh.
  void rebuildRows();
  // The list menus' entries that are the list's own; others go on to the seam.
  void listCommand(const QString& entry);
  void buildItemMenu();
  QMenu* mnuQue = nullptr;
  QAction *mnuStopAfter = nullptr, *mnuSkipTrack = nullptr, *mnuTrackTrigger = nullptr, *mnuTriggerExt = nullptr;
  QAction *mnuSkipSep1 = nullptr, *mnuPlayNormal = nullptr, *mnuSetNext = nullptr, *mnuShowInFolder = nullptr;
  QAction *mnuPLDoID3 = nullptr, *mnuQueDelete = nullptr, *mnuQueDeleteAll = nullptr, *mnuPTotals2 = nullptr;

  // --- marks, triggers and icons (ctlplaylist_marks.cpp) ---
  // 1-based row; 0 every row and one refresh.
  void UpdateIcon(int32_t index);
  void UpdateOneIcon(int32_t index, int32_t noRefresh);
  // The image a row shows, 1..6 (stop after, skip, missing, deck line, outside app, none).
  int32_t iconOf(int32_t index);
  int32_t rowIcon(int32_t row) const;
  void mnuStopAfter_Click();
  void mnuSkipTrack_Click();
  void mnuPlayNormal_Click();
  void mnuTrackTrigger_Click();
  void mnuTrackTrig_Click(int index);
  void mnuTriggerExt_Click();
  void buildTriggerMenu();
  std::array<QAction*, 21> mnuTrackTrig{};
  std::array<QIcon, 7> ilPlaylist;  // 1..6

  // --- drag and drop (ctlplaylist_dnd.cpp) ---
  // The user dragged rows: their existing files go out through zelStartDrag, which returns when
  // the drop is over (an in-list move's AcceptDnD runs inside it).
  void lstPlaylist_OLEStartDrag();
  // The drop highlight's 1-based row, 0 none.
  int32_t dropHighlightRow() const;
  // The list marker ("cont" for an unbroken selection).
  QString listMarker() const;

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
  bool faderTrackHeld = false, pitchTrackHeld = false;

  // --- pieces ---
  widgets::EngineListView* lstPlaylist = nullptr;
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
  QWidget* pContainer = nullptr;  // the player area: buttons, displays, fader, pitch and knobs
  DeckSurface* pInfo = nullptr;     // the list's information strip
  QWidget* Line1 = nullptr;
  QWidget* Line3 = nullptr;
  std::array<QWidget*, 2> shFocus{};
  QWidget* pFontSize = nullptr;
  QLabel* lFontSize = nullptr;
  QLabel* Label6 = nullptr;
  DeckPart* iFaderBG = nullptr;
  DeckPart* iPitchBG = nullptr;
  DeckPart* tvBtn = nullptr;
  DeckPart* mpx = nullptr;
  std::array<QPixmap, 25> btnOff, btnOn;
  std::array<QString, 25> btnOffName, btnOnName;
  std::array<QPixmap, 3> bPunch;
  std::array<QPixmap, 5> tvPicture, mpxPicture;  // 1..4
  double lastDurWidth = 0;
  int32_t triggerPopupTag = 0;
  QMenu* mnuRC = nullptr;
  QMenu* mnuListOpts = nullptr;
  QMenu* mnuListOpts2 = nullptr;
  QMenu* mnuPBRC = nullptr;
  QMenu* mnuSort = nullptr;
  QMenu* mnuWTT = nullptr;
  QAction *mnuAutoCrossfade = nullptr, *mnuCutNext = nullptr, *mnuCutSelected = nullptr, *mnuSep33 = nullptr;
  QAction *mnuAbout = nullptr, *mnuShowTitles = nullptr, *mnuShowTitles2 = nullptr, *mnuSaveList = nullptr;
  QAction *mnuSavePlaylist2 = nullptr, *pbEnable = nullptr, *pbToggle = nullptr, *mnuPreviewSel2 = nullptr;
  QMenu* mnuPitchMode = nullptr;
  QAction *mnuPadj1 = nullptr, *mnuPadj2 = nullptr, *mnuPadj3 = nullptr;
  QAction *mnuSCancel = nullptr, *mnuCancelRC = nullptr, *mnuShuffleCancel = nullptr;
  QAction* mnuTrackTrig20 = nullptr;
  QTimer tmrDisplay, tmrPreCheck, tmrSaveSongSettings, tmrScrub, tmrFontSize, tmrTriggerPopup;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void buildPlayerArea();
  void buildMenus();
  void layOut();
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
  // The knob and mode (speed or tempo) the host set for songs without karaoke graphics; a karaoke
  // entry's key takes the knob only while that entry is current.
  int hostPitchTop_ = kPitchNeutral;
  int32_t hostPitchMode_ = 0;
  int trackerLeft_ = kTrackerLeft;
  bool pitchRestored_ = false;
  QMetaObject::Connection focusWatch_;
};

}  // namespace zel::app
