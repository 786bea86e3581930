#pragma once
// What the main window and its message dispatch use of the panels and windows that other parts of
// the program build: the deck lines, the playlist player, the list panel, the mixer panel and the
// crossfader, the karaoke windows, the request-service window, the outside app's settings, the
// path repair window and the help balloon. Each of those forms implements its interface and
// registers a factory (formFactories()); until one is registered, the main window keeps an empty
// host of the control's size in its place and skips the calls on it.
//
// Also engine exports the dispatch reaches through replaceable functions (pendingExports()): those
// not landed yet do nothing while empty; landed ones start as the export (tests put fakes in).
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/zel.h"

class QDialog;
class QPainter;
class QWidget;

namespace zel::app {

// A deck line (ctlLine). The line raises its focus move (Left -1, Right 1) by calling
// frmMain::ctlLine_ChangeFocus, and asks to be scrolled into view with frmMain::EnsureLineVisible.
class DeckLine {
 public:
  virtual ~DeckLine() = default;
  virtual QWidget* widget() = 0;
  virtual void setNumber(int32_t number) = 0;  // its index in the main window's array
  virtual QString FileName() = 0;
  virtual int32_t xfState() = 0;  // 1 crossfader left, 2 right, other values none
  virtual void setXfState(int32_t side) = 0;
  // Registers the line with the engine and restores it; unless noLoad is 1 it reopens its last
  // file. Does nothing when it is initialised already.
  virtual void Init(int32_t noLoad) = 0;
  virtual void CleanUp() = 0;  // saves its settings and releases its engine slot
  virtual void UpdateButtons() = 0;
  virtual void InitDND(int32_t unregister) = 0;  // 0 a drop target for files, 1 no longer
  virtual int32_t AreYouPlaying() = 0;           // 1 while playing audibly (on the main output)
  virtual int32_t IsPlaying() = 0;               // 1 while started (state 2), audible or not
  virtual void Pause() = 0;                      // toggles; a line not playing starts
  virtual void DoStop() = 0;
  virtual void mnuFadeOut_Click() = 0;
  virtual void SetXFValue(int32_t value) = 0;  // 0..100
  virtual void ClearXF(int32_t side) = 0;
  virtual void SetVal() = 0;  // redraws its sliders from their values
  virtual void lineDead() = 0;
  virtual void mnuClear_Click() = 0;
  virtual void Enable(int32_t flags) = 0;
  // 1 rate control usable, 0 not, 255 (kZelPitchNoGrabber) no sample grabber.
  virtual void EnablePitch(int32_t state) = 0;
  virtual void UpdateSingerSong() = 0;
  // True when the line took the file; a refusal sets mdlAPI::DragSourceLine to -2.
  virtual bool AcceptDroppedFile(const QString& path) = 0;
  virtual void updateSingerName() = 0;  // reads mdlAPI::OldSingerName and NewSingerName
  virtual int32_t FinishedPlaying() = 0;
  virtual void DoLineText(QPainter& painter, int32_t greyOut) = 0;
  virtual void ClearingAll() = 0;
  // Loads a file, with the singer and key of mdlAPI::CurrentSinger; 1 when the engine took it.
  virtual int32_t OpenFile(const QString& fName) {
    (void)fName;
    return 0;
  }
  // 1: the line starts playing once the engine reports the file ready.
  virtual void setDoStart(int32_t start) { (void)start; }
};

// The playlist player (ctlPlaylist1): lines 21 and 22, and 24 for its preview. It raises its focus
// move by calling frmMain::ctlPlaylist1_ChangeFocus.
class PlaylistPlayer {
 public:
  virtual ~PlaylistPlayer() = default;
  virtual QWidget* widget() = 0;
  virtual QString FileName() = 0;
  virtual int32_t xfState() = 0;
  virtual void setXfState(int32_t side) = 0;
  virtual void SetXFValue(int32_t value) = 0;
  virtual void ClearXF(int32_t side) = 0;
  virtual void Init(int32_t noLoad) = 0;
  virtual void Update() = 0;
  virtual void UpdateButtons() = 0;
  virtual void cList() = 0;
  virtual void checkSize() = 0;
  virtual int32_t DoHitTest(int32_t xTwips, int32_t yTwips) = 0;
  virtual void ClearDH() = 0;
  // `paths`: wide paths, each NUL-ended, an empty one last.
  virtual int32_t AcceptDnD(const char16_t* paths) = 0;
  virtual void ReRegList() = 0;
  virtual void killAcceptDnD() = 0;
  // 21 or 22: that player's line is dead; 24: its preview line is dead and the preview ends.
  virtual void lineDead(int32_t line) = 0;
  virtual void StopPlayback(int32_t line) = 0;  // 21, 22, or 1 at shut-down
  virtual void Enable(int32_t line) = 0;
  virtual void EnablePitch(int32_t state) = 0;
  virtual void DoLineText(QPainter& painter) = 0;
  virtual int32_t AreYouPlaying() = 0;
  virtual void ClearingAll() = 0;
  virtual void preStop() = 0;  // ends its item preview
  virtual void CleanUp() = 0;
  virtual void Uninit() = 0;
  // A batch of additions (the list panel's "Add to Playlist...", the playlist's own Add Files and
  // Add Folder): AddStart gives the 1-based row after the selection or the playing entry, -1 for
  // an empty list; AddToPlaylist adds one file at insPos (0 after the playing entry, -1 the end);
  // AddDone saves the list once and shows the first added row. A player without them adds nothing.
  virtual int32_t AddStart() { return -1; }
  virtual void AddToPlaylist(const QString& fName, const QString& tSinger, int16_t tkey,
                             int32_t insPos) {
    (void)fName;
    (void)tSinger;
    (void)tkey;
    (void)insPos;
  }
  virtual void AddDone() {}
};

// The list panel (ctlSearch). Its DoInit loads the lists and the saved singers through
// mdlAPI::LoadList and mdlAPI::LoadSingers, so that shut-down saves only what was loaded.
class ListPanel {
 public:
  virtual ~ListPanel() = default;
  virtual QWidget* widget() = 0;
  virtual void DoInit() = 0;
  virtual void Uninit() = 0;
  virtual void SaveSettings() = 0;
  virtual void preStop() = 0;
  virtual void PreviewStarted(int32_t ready) = 0;  // 1 ready, 0 failed
  virtual void previewLineDead() = 0;              // line 23 hung: marked dead, preview ended
  virtual void DoValidateColumns() = 0;
  virtual void ColumnRC(int32_t listId) = 0;
  virtual void DoMouseUp() = 0;
  virtual void LoadSingers() = 0;
  virtual void AddSong(int32_t song, int32_t fileType) = 0;  // one search hit; negative: the end
  virtual void updateSingersIfVisible(int32_t singer) = 0;
  virtual void UpdateList(int32_t which) = 0;
  virtual void RefreshReqList() = 0;
  virtual int32_t DoHitTest(int32_t listId, int32_t xTwips, int32_t yTwips) = 0;
  virtual void ClearDH() = 0;
  virtual void ReRegLists() = 0;
  virtual int32_t AcceptDnD(int32_t targetId, const char16_t* paths, int32_t a, int32_t b) = 0;
  virtual void editCancelled(std::string_view text) = 0;
  virtual void updateStatus(int32_t state, const QString& text) = 0;
  virtual void setStatCnt(int32_t value) = 0;
  virtual void doCheckDB() = 0;
  // The indexer's state from the panel's IndexStatus: 1 first full index, 2 background, else 0.
  virtual int32_t indexState() = 0;
  // What the request-service and singer dialogs call besides; a panel without them does nothing.
  // The app address for the karaoke screen's QR code (stored as "HTTP URL", drawn by zelAddQRCode).
  virtual void setAddr(const QString& address) { (void)address; }
  virtual void LoadRequests() {}  // the request list view again from list 1
  // The "NEW" mark of the queue rows of a guest whose picture waits (isNew) or was handled.
  virtual void newWebPic(const QString& name, bool isNew) {
    (void)name;
    (void)isNew;
  }
  // The record the panel follows the indexer by (bound with zelLoadDB); null before it is.
  virtual const IndexStatus* indexStatus() { return nullptr; }
  // Takes the options' list fonts and colours again (after the options dialog's Apply).
  virtual void UpdateColors() {}
  // The request intake's ends: a request entry was filed at `at` of list 1 (-1: at the end),
  // the side buttons follow, the tab strip's arrow flashes for a new request.
  virtual void requestRowAdded(int32_t at) { (void)at; }
  virtual void updateButtons() {}
  virtual void flashNewRequest() {}
  // Remove on Use, called by a deck once its open succeeded: the entry of the queue (requests)
  // the open or drag handed over leaves its list, if it is still there with the same file.
  virtual void RemoveSelectedQueue() {}
  virtual void RemoveSelectedRequest() {}
};

// The mixer panel (ctlMain1), 180 x 378.
class MixerPanel {
 public:
  virtual ~MixerPanel() = default;
  virtual QWidget* widget() = 0;
  virtual void Init() = 0;
  virtual void CleanUp() = 0;
  virtual void ShowLock(int32_t show) = 0;
  virtual void UpdateButtons() = 0;
  virtual void SetFader(int32_t fader, int32_t position) = 0;
  virtual void SetEQ(int32_t band, int32_t level) = 0;
};

// The crossfader (XFader), 260 x 30. Each handle change calls frmMain::XFader_Scroll with the left
// and the right value; its swap button calls frmMain::SwapXFader.
class CrossFader {
 public:
  virtual ~CrossFader() = default;
  virtual QWidget* widget() = 0;
  virtual int32_t ValueLeft() = 0;
  virtual int32_t ValueRight() = 0;
  virtual void XFReverse() = 0;
  virtual void Update() = 0;
};

// The karaoke preview pane (ctlKaraoke), 392 x 253 in the main window.
class KaraokePreview {
 public:
  virtual ~KaraokePreview() = default;
  virtual QWidget* widget() = 0;
  virtual void DoInit() = 0;
  virtual ZelWindow pHwnd() = 0;  // the preview surface
  // Its output switch to `on` (0 or 1); runs the switch when the state changes.
  virtual void UpdateCheck(int32_t on) { (void)on; }
  virtual void resetShow() {}  // the output switch off
  virtual void doRefresh() {}  // repaints now
};

// The karaoke output window (frmCDG) with the screen's layout loading (mdlKaraokeScreen).
class KaraokeOutput {
 public:
  virtual ~KaraokeOutput() = default;
  virtual QWidget* widget() = 0;
  virtual ZelWindow pHwnd() = 0;  // the output surface
  virtual void Init() = 0;
  virtual void cdgSet() = 0;      // the monitors changed
  virtual void LoadCurrentLayout() = 0;
};

// The separate search window (frmNewSearch) and the separate karaoke window (frmNewKaraoke).
class SeparateWindow {
 public:
  virtual ~SeparateWindow() = default;
  virtual QWidget* widget() = 0;
  virtual void SavePos() = 0;
  virtual ListPanel* searchPanel() { return nullptr; }
  virtual KaraokePreview* karaokePanel() { return nullptr; }
};

// The request-service window (frmServer).
class RequestServiceWindow {
 public:
  virtual ~RequestServiceWindow() = default;
  virtual QWidget* widget() = 0;
  virtual int32_t webAppRunning() = 0;
  virtual void setWebAppRunning(int32_t state) = 0;  // -1 in progress, 0 stopped, 1 running
  // The "enable" box decides what the dialog's controls and the enable setting show.
  virtual void chkEnableFWRO_Click() {}
  // Logs in and starts the engine's request client.
  virtual void loginandstart() {}
  // The service is switched on, or a user name or password is typed.
  virtual bool accountGiven() { return false; }
  // The queue's copy for the guests (UpcomingSingersString): sent as a "singerlist" action when
  // it differs from the one sent last, or always with `force`.
  virtual void updateServerString(const QString& singers, bool force) {
    (void)singers;
    (void)force;
  }
};

// The outside app's trigger settings (frmTriggerSettings), shown modally.
class TriggerSettingsWindow {
 public:
  virtual ~TriggerSettingsWindow() = default;
  virtual QDialog* dialog() = 0;
  // state -1 not found, 0 found, 1 playing, 2 toggled.
  virtual void SetExternalTitle(const QString& title, int32_t state) = 0;
};

// The path repair dialog (frmFixPaths).
class FixPathsWindow {
 public:
  virtual ~FixPathsWindow() = default;
  virtual void updateSinger(const QString& name, int32_t done) = 0;
};

// The factories the later forms register; each makes its control on the given parent (owned by
// it) or its window owned by the main window. Empty: not built yet.
struct FormFactories {
  std::function<DeckLine*(QWidget* strip, int32_t index)> deck;
  std::function<PlaylistPlayer*(QWidget* parent)> playlist;
  std::function<ListPanel*(QWidget* parent)> listPanel;
  std::function<MixerPanel*(QWidget* parent)> mixer;
  std::function<CrossFader*(QWidget* parent)> crossFader;
  std::function<KaraokePreview*(QWidget* parent)> karaokePreview;
  std::function<KaraokeOutput*()> karaokeOutput;
  std::function<SeparateWindow*(QWidget* owner)> separateSearch;
  std::function<SeparateWindow*(QWidget* owner)> separateKaraoke;
  std::function<RequestServiceWindow*(QWidget* owner)> requestService;
  std::function<TriggerSettingsWindow*(QWidget* owner)> triggerSettings;
  std::function<void(QWidget* owner)> showLayoutDialog;  // the main layout dialog, modal
  std::function<void()> unloadLayoutEditor;              // frmScreenArangement, when loaded
  // The saved singers' dialogs, each modal: a singer's properties on SelectedSingerIndex
  // (frmSingerProp), the path repair on fixPathsSinger (frmFixPaths), the singers' manager
  // (frmListSingers).
  std::function<void(QWidget* owner)> singerProperties;
  std::function<void(QWidget* owner)> fixPaths;
  std::function<void(QWidget* owner)> listSingers;
  // The review of guests' waiting pictures (frmNewPic), modal.
  std::function<void(QWidget* owner)> newPictures;
  // The guest message window (frmMessage::DoReply) on entry `index` of list 0 or 1.
  std::function<void(int32_t list, int32_t index)> guestMessage;
};
FormFactories& formFactories();

// Engine exports by their names; one still empty does nothing (and gives the value noted).
struct PendingExports {
  // The karaoke screen (-1).
  std::function<int32_t()> zelKSettingsChanged;
  std::function<int32_t()> zelKillKaraoke;
  // Files dropped on a deck: the index-th path of the drop into `buffer` (at least 260 units) and
  // the end of the drop (zelGetDropFile, zelFinishDrop).
  std::function<int32_t(intptr_t drop, int32_t index, char16_t* buffer, int32_t units)>
      zelGetDropFile;
  std::function<void(intptr_t drop)> DragFinish;
};
PendingExports& pendingExports();

// What the message dispatch and the window procedures need of the main window.
class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  virtual int32_t deckCount() = 0;
  virtual DeckLine* deck(int32_t index) = 0;  // null for an empty host or an index out of range
  virtual PlaylistPlayer* playlist() = 0;
  virtual ListPanel* searchPanel() = 0;        // the list panel in use
  virtual RequestServiceWindow* requestService() = 0;
  virtual TriggerSettingsWindow* triggerSettings() = 0;
  virtual KaraokeOutput* karaokeOutput() = 0;
  virtual void AddWebRequest(std::string_view line) = 0;
  virtual void doHScroll(intptr_t delta, intptr_t flag) = 0;
  virtual void updatePreviewLabel(int32_t state) = 0;
  virtual void InitDND(int32_t unregister) = 0;
  virtual void startMenuIgnore() = 0;  // (re)starts the 300 ms menu-ignore timer
  virtual void stopMenuIgnore() = 0;
};

}  // namespace zel::app
