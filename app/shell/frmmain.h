#pragma once
// The main window: the deck lines in a sideways-scrolling block with two sidebars and a scroll
// bar, the playlist player and the mixer panel beside them, the crossfader under the lines, and
// the list panel with the video preview in the band below. Its load is the program's start-up,
// its close the shut-down; between them it routes the engine's messages (MainDispatch) and runs
// a few timers. Controls are placed by hand in logical pixels from (0, 0) of the client area.
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/panel/requestintake.h"
#include "app/shell/maindispatch.h"
#include "app/shell/mainengine.h"
#include "app/shell/panels.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QScrollBar;

namespace widgets {
class WheelToMarkedClicks;
}

namespace zel::app {

class ControlHandle;
class FormHandle;
class frmMain;

// One sidebar of the lines block: shows its look and hands the pointer to the main window.
class SidebarBox : public QWidget {
 public:
  SidebarBox(frmMain* form, int index, QWidget* parent);
  void setLook(const QPixmap& look);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  frmMain* form_;
  int index_;
  QPixmap look_;
};

class frmMain : public QWidget, public MainWindowHost {
  Q_OBJECT
 public:
  // Geometry of the blocks, logical pixels.
  static constexpr int kLineWidth = 163;
  static constexpr int kLineHeight = 348;
  static constexpr int kSidebarWidth = 16;
  static constexpr int kScrollBarHeight = 17;
  static constexpr int kMixerWidth = 180;
  static constexpr int kMixerHeight = 378;
  static constexpr int kCrossFaderWidth = 260;
  static constexpr int kCrossFaderHeight = 30;
  static constexpr int kPreviewWidth = 392;
  static constexpr int kPreviewHeight = 253;
  static constexpr int kPreviewTop = 20;
  static constexpr int kExternalSize = 30;
  static constexpr int kTwipsPerPixel = 15;
  // Start-up's wait for the engine's look for the previous version.
  static constexpr int kImportProbeLimitMs = 10000;
  static constexpr int kImportProbePollMs = 50;
  // How long (and how many) the window spends taking queued request lines in before it answers
  // again: its views lay the new rows out and paint in between.
  static constexpr std::chrono::milliseconds kRequestSlice{15};
  static constexpr size_t kRequestSliceLines = 500;

  explicit frmMain(MainEngine& engine = exportsEngine(), QWidget* parent = nullptr);
  ~frmMain() override;
  // The loaded main window, or null.
  static frmMain* instance();
  // The playlist player's item preview ends (ctlPlaylist::preStop), when the window has a player.
  static void stopPlaylistPreview();

  ZelWindow messageWindow() const;
  // What comes forward when another copy of the program asks: a dialog or the splash of the
  // start-up, this window only once its start has finished; null when nothing is shown.
  QWidget* frontWindow();
  void BringToFront();
  MainDispatch& dispatch() { return dispatch_; }

  // --- the load (start-up) and its staged finish ---
  // The dialogs the load may show modally; tests replace them.
  struct Dialogs {
    std::function<void()> wizard;
    std::function<void()> crash;
    std::function<void()> importWindow;
  };
  Dialogs dialogs;
  // Runs the whole start-up; false when the program was ended on the way (no sound device, a
  // screen too small, Cancel in the import box).
  bool Form_Load();
  void tmrSkinReload_Timer();
  int32_t meLoading = 0;
  int32_t LastPlaying = -1;  // the deck that last started a karaoke or video song on the output
  bool ended() const { return ended_; }
  // What the start counts as sound devices, and how long it waits for the previous version's
  // look; tests replace them.
  std::function<int32_t()> soundDeviceCount;
  int importProbeLimitMs = kImportProbeLimitMs;

  // The load's first step: what mdlAPI::Panels reaches of this window's panels.
  void loadPanels();

  // --- the close (shut-down) ---
  // The questions of a close; false when the user kept the program running.
  bool Form_QueryUnload();
  // Everything after the questions, in order, to the end of the process.
  void ShutDown();
  // The session ends (logout, SIGTERM, SIGINT): the shut-down without its questions; before the
  // load has run to its end, the end of the process with nothing saved.
  void SessionEnd();

  // --- layout ---
  void Update(int32_t noLoad);
  void Form_Resize();
  // PlaylistPlayerShown from the setting "Interface - Pos Playlist" (2: no player).
  void followPlaylistSetting();
  void InitDND(int32_t unregister) override;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  // While the lists below the lines are hidden the window is only as tall as the lines band:
  // the height it had with them, given back when they show again; 0 while they show.
  int heightWithLists = 0;
  // The height the close stores for the normal window: its height with the lists.
  int storedHeight() const { return heightWithLists > 0 ? heightWithLists : height(); }
  // Where the two layout settings put the three blocks (W the inner width, L the lines block's).
  enum class Block { Lines, Playlist, Mixer };
  struct Placement {
    bool placed = false;
    int linesLeft = 0;
    int playlistLeft = 0, playlistWidth = 0;
    int mixerLeft = 0;
    bool hasPlaylist = false;
    std::vector<Block> raised;  // in this order
  };
  static Placement placeBlocks(int posMain, int posPlaylist, int innerWidth, int linesWidth);

  // --- scrolling, sidebars and keys ---
  static int snapPosition(int value, int minimum, int maximum);
  // The strip's positions of a slide from `from` to `to` (empty: it jumps).
  static std::vector<int> slideSteps(int from, int to);
  void doHScroll(intptr_t delta, intptr_t flag) override;
  void HScroll_Change();
  void HScroll_Scroll(int value);
  void EnsureLineVisible(int index);
  void pSidebar_MouseMove(int index, Qt::MouseButtons buttons, QPoint at);
  void pSidebar_MouseDown(int index, Qt::MouseButton button);
  void pSidebar_MouseUp(int index, Qt::MouseButton button);
  void tmrHScroll_Timer();
  void tmrSidebarHover_Timer();
  void tmrSlide_Timer();
  void ShowSidebarMenu(QPoint globalPos);
  // The menu's items enabled, captioned and ticked as the options stand.
  void prepareSidebarMenu();
  // The sidebar menu's items, by row 0 to 5.
  void mnuSidebar_Click(int item);
  void ctlLine_ChangeFocus(int index, int direction);
  void ctlPlaylist1_ChangeFocus(int direction);
  // The digit keys of the main keyboard; true when the key was used.
  bool DigitKey(int digit, Qt::KeyboardModifiers modifiers);
  // The digit of the main keyboard's row a key press came from (0..9), -1 for another key.
  static int digitOfKey(const QKeyEvent& e);
  bool sidebarEnabled(int index) const { return SidebarEnabled[static_cast<size_t>(index)]; }
  bool sliding() const { return Sliding; }
  // Tests: where the pointer is and whether the left button is held.
  std::function<QPoint()> cursorPos;
  std::function<bool()> leftButtonDown;

  // --- timers and commands ---
  void tmrSpinDisks_Timer();
  void tmrCheckAudio_Timer();
  void tmrMenuIgnore_Timer();
  void pExternal_Click();
  // The button's menu captioned and enabled by the app's last state.
  void prepareExternalMenu();
  void mnuExtToggle_Click();
  void mnuExtLaunch_Click();
  void mnuExtConfig_Click();
  void XFader_Scroll(int32_t left, int32_t right);
  void ClearXF(int32_t side);
  void SwapXFader();
  void UpdateSliders();
  void updatePreviewLabel(int32_t state) override;
  int32_t SpinCount = 0;
  // Tests: a launch of the outside app that ended (the worker's result, on the UI thread).
  void launchFinished(int32_t result);

  // --- MainWindowHost ---
  int32_t deckCount() override;
  DeckLine* deck(int32_t index) override;
  PlaylistPlayer* playlist() override { return playlist_; }
  // The crossfader, whose values a line reads when it starts; null until one is registered.
  CrossFader* crossFader() { return crossFader_; }
  ListPanel* searchPanel() override;
  RequestServiceWindow* requestService() override { return server_; }
  TriggerSettingsWindow* triggerSettings() override { return triggerSettings_; }
  KaraokeOutput* karaokeOutput() override { return karaokeOutput_; }
  void AddWebRequest(std::string_view line) override;
  void startMenuIgnore() override;
  void stopMenuIgnore() override;

  // The request intake; the list panel hands it its views.
  void setRequestIntakeHooks(RequestIntake::Hooks hooks);
  RequestIntake* requestIntake() { return intake_.get(); }
  // Takes every queued request line in now (with `showRows` false only into the list).
  void takeQueuedRequests(bool showRows);

  // --- controls, as the window's design names them ---
  QWidget* pLineContainer = nullptr;
  std::array<SidebarBox*, 2> pSidebar{};
  QWidget* pLines = nullptr;
  QScrollBar* HScroll = nullptr;
  QWidget* pBlackout = nullptr;
  std::vector<QWidget*> ctlLine;  // element i is line i; its deck control when one is registered
  QWidget* XFader = nullptr;
  QWidget* ctlPlaylist1 = nullptr;
  QWidget* ctlMain1 = nullptr;
  QWidget* pContainer = nullptr;
  QWidget* ctlSearch1 = nullptr;
  QWidget* ctlKaraoke1 = nullptr;
  QLabel* lPreviewScreen = nullptr;
  QLabel* pExternal = nullptr;
  std::array<QLabel*, 3> pExt{};
  std::array<QLabel*, 2> sbNormal{}, sbDisabled{}, pSBHover{};
  QMenu* mnuSidebar = nullptr;
  std::array<QAction*, 6> mnuSidebarItem{};
  QMenu* mnuExternal = nullptr;
  QAction* mnuExtToggle = nullptr;
  QAction* mnuExtLaunch = nullptr;
  QAction* mnuExtConfig = nullptr;
  QTimer tmrSkinReload, tmrSpinDisks, tmrCheckAudio, tmrMenuIgnore, tmrHScroll, tmrSidebarHover;
  QTimer tmrSlide;  // the strip's slide to its new place
  QTimer tmrImportProbe;
  QTimer tmrRequests;  // takes the queued request lines in, a slice at each tick

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct DeckSlot {
    QWidget* widget = nullptr;
    DeckLine* deck = nullptr;
  };
  void buildControls();
  void buildMenus();
  QWidget* makeHost(QWidget* parent, const QString& name, const QString& accessible, QSize size);
  DeckSlot makeDeck(int index);
  void applySizeLimits();
  void setSidebarEnabled(int index, bool enabled);
  void showSidebarLook(int index, int look);  // 0 normal, 1 hover, 2 disabled
  bool pointerOverSidebar(int index);
  void finishChange();
  void enableMainWindows();
  void disableMainWindows();
  void step(const QString& prefix, const std::function<void()>& fn);
  int runImportProbe();
  void bringSplashBack();
  void hideSplash();
  int linesBlockWidth() const;
  // The lists below the lines are switched off (not moved to a window of their own).
  bool listsHidden() const;
  // The window whose panels mdlAPI::Panels reaches.
  static frmMain*& panelsOwner();

  MainEngine& engine_;
  std::unique_ptr<FormHandle> handle_;
  std::unique_ptr<ControlHandle> lineContainerHandle_, scrollHandle_;
  std::array<std::unique_ptr<ControlHandle>, 2> sidebarHandles_;
  MainDispatch dispatch_;
  std::unique_ptr<RequestIntake> intake_;
  std::vector<DeckSlot> decks_;
  PlaylistPlayer* playlist_ = nullptr;
  ListPanel* listPanel_ = nullptr;
  MixerPanel* mixer_ = nullptr;
  CrossFader* crossFader_ = nullptr;
  KaraokePreview* karaokePreview_ = nullptr;
  KaraokeOutput* karaokeOutput_ = nullptr;
  SeparateWindow* separateSearch_ = nullptr;
  SeparateWindow* separateKaraoke_ = nullptr;
  RequestServiceWindow* server_ = nullptr;
  TriggerSettingsWindow* triggerSettings_ = nullptr;
  widgets::WheelToMarkedClicks* wheel_ = nullptr;
  std::array<bool, 2> SidebarEnabled{};
  bool Sliding = false;
  std::vector<int> slide_;  // positions still to come
  bool ended_ = false;
  bool loaded_ = false;  // the load ran to its end: every control holds what the shut-down saves
  bool layingOutForShow_ = false;  // the first show is under way: the layout runs while hidden
  bool closing_ = false;
  bool shutDownStarted_ = false;
  int importResult_ = -1;
  std::thread launchThread_;  // the outside app's launch
};

}  // namespace zel::app
