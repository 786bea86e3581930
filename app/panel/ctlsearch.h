#pragma once
// The list panel: four tabs beside the decks ("Music Database", "Karaoke Queue", "Saved Singers",
// "Request List") chosen on its tab strip, the song search with the index's status and options,
// the preview of a list entry on line 23, and the panel's layout, columns, fonts, keys and
// settings. The lists are painted by the engine from its stores; the panel holds placeholder rows.
//
// The queue, request and saved singers tabs, the item commands and drag and drop between the
// lists are built on this frame: their members below are marked "show lists" and live in
// ctlsearch_showlists.cpp.
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QIcon>
#include <QPixmap>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/panels.h"
#include "engine/zel.h"

class QAction;
class QKeyEvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace widgets {
class EngineListView;
class PlainTextBox;
class SurfaceWidget;
}  // namespace widgets

namespace zel::app {

class ctlTabStrip;
class PictureButton;
class RequestIntake;

// The program's record of the indexer: bound to the engine by the panel's start and kept for the
// life of the process, since the indexer thread writes it.
IndexStatus& ProgramIndexStatus();

// A shape of the form: an outline or a filled box that takes no input.
class ShapeWidget : public QWidget {
 public:
  explicit ShapeWidget(QWidget* parent, QColor border = QColor(0x80, 0x80, 0x80), QColor fill = Qt::transparent,
                       int borderWidth = 1);
  void setFill(QColor c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor border_, fill_;
  int borderWidth_;
};

class ctlSearch : public QWidget, public ListPanel {
  Q_OBJECT
 public:
  // --- layout, in pixels ---
  static constexpr int kPageTop = 24;
  static constexpr int kButtonsWidth = 105;
  static constexpr int kMainButtonsHeight = 101, kMainButtonsSearchHeight = 69;
  static constexpr int kExtraButtonsHeight = 71;
  static constexpr int kMainButtonHeight = 23;
  static constexpr int kThumbnailWidth = 68, kThumbnailHeight = 50;  // the singer's picture
  static constexpr int kPreviewButtonHeight = 21;
  static constexpr int kStatusHeight = 19;
  static constexpr int kRequestStatusWidth = 221;  // lStatus3
  static constexpr int kStripButtonWidth = 61, kStripButtonHeight = 17;  // cmdServer, cmdReconnect
  static constexpr int kPercentWidth = 90;         // s2Perc
  static constexpr int kFixPathsWidth = 145;
  static constexpr int kRowButtonWidth = 73, kSearchTypeWidth = 89, kSearchRowHeight = 22;
  static constexpr int kSingersPaneWidth = 170;
  static constexpr int kIdleLookingWidth = 400;
  static constexpr int kFontPopupWidth = 321, kFontPopupHeight = 133;  // 4815 x 1995 twips
  // --- list ids (the user data of each list's parent window) ---
  static constexpr int32_t kSongsListId = 101, kSingersListId = 102, kQueueListId = 103,
                           kPlaylistListId = 104, kRequestsListId = 105, kSearchListId = 106;
  // --- lines, timers and limits ---
  static constexpr int32_t kPreviewLine = 23;
  static constexpr int kSetTabMs = 500, kSearchMs = 3000, kCheckDBMs = 100, kDoIndexMs = 250,
                       kIndexStartCheckMs = 300, kCheckPreviewMs = 100, kColSizeMs = 150,
                       kFontSizeMs = 2200, kCheckNewPicMs = 1000, kCheckFocusMs = 250;
  static constexpr int kMostResults = 1000;
  static constexpr int kPathUnits = 520;   // a hit's folder, "/" and file name
  // The search box is read whole: a "related:" search carries a full path.
  static constexpr int kQueryUnits = 1024;
  static constexpr int kStatusGate = 30;   // ticks a search's own text keeps the status line
  static constexpr int kStatusCountMax = 100;
  static constexpr int kSpinnerFrames = 12;
  static constexpr int kQueueSingerColumn = 207, kQueueNumbersWidth = 27;

  explicit ctlSearch(QWidget* parent = nullptr);
  ~ctlSearch() override;

  // --- ListPanel ---
  QWidget* widget() override { return this; }
  void DoInit() override;
  void Uninit() override;
  void SaveSettings() override;
  void preStop() override;
  void PreviewStarted(int32_t isgood) override;
  void previewLineDead() override;
  void DoValidateColumns() override { DoValidateColumns(0); }
  void ColumnRC(int32_t ww) override;
  void DoMouseUp() override;
  void LoadSingers() override;
  void AddSong(int32_t song, int32_t fileType) override;
  void updateSingersIfVisible(int32_t singer) override;
  void UpdateList(int32_t picChanged) override;
  void RefreshReqList() override;
  int32_t DoHitTest(int32_t listId, int32_t xTwips, int32_t yTwips) override;
  void ClearDH() override;
  void ReRegLists() override;
  int32_t AcceptDnD(int32_t targetId, const char16_t* paths, int32_t a, int32_t b) override;
  void editCancelled(std::string_view text) override;
  void updateStatus(int32_t state, const QString& text) override;
  void setStatCnt(int32_t value) override { statCnt = value; }
  void doCheckDB() override;
  int32_t indexState() override;

  // --- start-up and shut-down ---
  void tmrSetTab_Timer();
  // The copy on the main window while the separate search window carries the panel in use.
  bool isIdleCopy() const;

  // --- tabs ---
  void ctlTabStrip1_TabClick(int32_t index);
  int32_t currentTab() const;

  // --- layout, columns and fonts ---
  void Form_Resize(int ActuallySizing = 0);
  void ValidateMenus();
  void mnuRR_Click(int index);
  void mnuFSize_Click(int index);
  void nmResetColumns_Click();
  void tmrColSize_Timer();
  void tmrFontSize_Timer();
  void ctlTabStrip1_ShowTitleClick(int32_t value);
  void ValidateColumns(widgets::EngineListView* list, int32_t force);
  void DoValidateColumns(int32_t force);
  void UpdateColors();
  void ShowFontSizePopup(QWidget* list);
  // The column tags of a list ("0" flexible, else the fixed width; empty before the start).
  QStringList columnTags(widgets::EngineListView* list) const;
  void setColumnTag(widgets::EngineListView* list, int column, const QString& tag);

  // --- preview ---
  void cmdPreview_Click();
  void tmrCheckPreview_Timer();
  void UpdatePreviewButton();
  bool previewing() const;

  // --- song search ---
  void txtSearch_Change();
  void txtSearch_GotFocus();
  void txtSearch_KeyDown(int key);
  void txtSearch_LostFocus();
  void txtSearch_MouseUp(Qt::MouseButton button);
  void cmdSearch_Click();
  void cmdClear_Click();
  void cmbSearchType_Click();
  void ctlTabStrip1_BestMatchClick(int32_t checked);
  void nmFindSimilar_Click();
  void nmSearchTerms_Click();
  void tmrSearch_Timer();
  void lstSearch_MouseDown(Qt::MouseButton button, QPoint at);
  void lstSearch_ColumnClick(int column);
  void lstSearch_DblClick(int mark, Qt::KeyboardModifiers modifiers);
  void lstSearch_ItemClick();
  // True when the key was swallowed.
  bool lstSearch_KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void lstSearch_MouseUp(Qt::MouseButton button);
  void lStatus2_MouseUp(Qt::MouseButton button);
  void ShowSearchSortIndicator();
  void updateSearchStatus();
  // The text the search box holds.
  QString searchText() const;
  void setSearchText(const QString& text);

  // --- the index ---
  void tmrDoIndex_Timer();
  void tmrCheckDB_Timer();
  void cmdOptions_Click();
  void cmdCancel_Click() {}

  // --- keys and small members ---
  // The panel's key preview: true when the key is swallowed (its code set to 0).
  bool UserControl_KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void DoASearch(const QString& Terms);

  // --- show lists (ctlsearch_showlists.cpp) ---
  void LoadQueue();
  void LoadRequests();
  void ShowSingerSongs(int32_t force);
  void UpdateButtons();
  void lstQueue_ItemClick();
  void lstRequests_ItemClick();
  void lstQueue_MouseUp();
  void lstRequests_MouseUp();
  void lstSongs_MouseUp();
  void lstQueue_KeyDown(int key);
  void lstSingers_KeyDown(int key);
  void lstRequests_KeyDown(int key);
  void cmdDelete_Click();
  // Deletes the selected entries of the queue (0) or the request list (1), asking first for more
  // than one.
  void DeleteQueItems(int32_t Req);
  // The view's placeholder rows made again from the store list, in one go.
  void rebuildShowListRows(int32_t list);
  void AddSelectionToQueueEnd();
  void doNewRC();
  // Item i sets the selected entry's key to 5 - i.
  void nmSetKey_Click(int Index);
  void nmOpenFolder_Click();
  void cmdOpenInFolder_Click();
  // The side buttons for one list; the full selection count.
  int32_t UpdateBtnsForList(widgets::EngineListView* list, bool isMedia);
  // The item menu over the lists, fitted by doNewRC before each showing.
  QMenu* nmListRC = nullptr;
  QMenu* nmOpenIn = nullptr;
  QAction *nmLaunchNow = nullptr, *nmAddQueue = nullptr, *nmAddRequest = nullptr, *nmAddPlaylist = nullptr,
          *nmOpenInPlayer = nullptr, *nmOpenFolder = nullptr, *nmID3Tag = nullptr, *nmDelete = nullptr,
          *nmSubmitterSelect = nullptr, *nmSubmitterBan = nullptr, *nmSubmitterUnBan = nullptr,
          *sepSubmitter = nullptr, *nmMessageReply = nullptr, *nmMessageDelete = nullptr, *sepMessage = nullptr,
          *nmEditSinger = nullptr, *nmQueSep1 = nullptr, *nmQueSep2 = nullptr, *nmQueOnAdd = nullptr,
          *nmSetKeySep = nullptr, *nmSetKeyAdjust = nullptr, *sepKey = nullptr, *nmSaveSingerSong = nullptr,
          *sepSinger = nullptr, *nmFontOptions = nullptr, *nmCancel = nullptr;
  std::array<QAction*, 2> nmAddToQueue{}, nmAddToRequest{};
  std::array<QAction*, 3> nmAddToPlaylist{};
  std::array<QAction*, 11> nmSetKey{};
  // "Player Line #n", one per deck, made again at each showing.
  std::vector<QAction*> nmOpenInItems;
  // --- opening entries on the decks, Remove on Use, tags (ctlsearch_open.cpp, ctlsearch_tags.cpp) ---
  // "Player Line #n" for each deck the main window holds now.
  void rebuildOpenInMenu();
  // Opens the selected entry on deck Index (0-based); -1 is deck 0, started at once.
  void nmOpenIn_Click(int32_t Index);
  void nmLaunchNow_Click() { nmOpenIn_Click(-1); }
  void cmdOpenInPlayer_Click();
  // The entry an open (or a drag start) hands to a deck: Remove on Use takes exactly this one.
  struct UsedEntry {
    int32_t list = -1, index = -1;
    QString path;
  };
  UsedEntry usedEntry;
  void noteUsedEntry(int32_t list, int32_t index, const QString& path);
  void RemoveSelectedQueue() override;
  void RemoveSelectedRequest() override;
  // Deck `index` of the main window (null when there is none); tests put their own in.
  std::function<DeckLine*(int32_t index)> deckLine;
  void nmID3Tag_Click();
  // The tag editors (ShowTagEditor): an .mp4 gets no line.
  std::function<int32_t(QWidget* owner, const QString& file, LineRecord* line, const std::function<void()>& refresh)>
      showTagEditor;
  void tmrChecknewPic_Timer();
  void tmrCheckFocus_Timer();
  // The 1-based song number each row of lstSongs carries (the Key column's tag); ShowSingerSongs
  // fills it.
  std::vector<int32_t> songRowNumbers;

  // --- drag and drop (ctlsearch_dnd.cpp, ctlsearch_dnd_accept.cpp) ---
  // The start-drag handlers of the four lists that can be dragged from.
  void lstSearch_OLEStartDrag();
  void lstSongs_OLEStartDrag();
  void lstQueue_OLEStartDrag();
  void lstRequests_OLEStartDrag();
  // Up (1) and Down (0).
  void cmdMove_Click(int Index);
  // Runs the engine's drag of a DropPathList (zelStartDrag); tests put their own in.
  std::function<int32_t(const char16_t*)> startDrag;

  // --- adding to the lists (ctlsearch_add.cpp) ---
  // Index: queue and requests 0 top, 1 end; playlist 0 after the playing entry, 1 after the
  // selected rows, 2 at the end.
  void nmAddToQueue_Click(int Index);
  void nmAddToRequest_Click(int Index);
  void nmAddToPlaylist_Click(int Index);
  void cmdAddQueue_Click();
  void cmdAddPlaylist_Click();
  void cmdAddToRequests_Click();
  void chkNoSwitchonAdd_Click();
  void lblNoSwitchonAdd_Click();
  void chkRemove_Click();
  // A request the host adds (RequestIntake::addRequest): 1 when a song entry was filed.
  int32_t AddRequest(const QString& reqName, const QString& reqFilename, int32_t reqKey, int32_t FirstLast);
  QLabel* lblNoSwitchonAdd = nullptr;
  // The playlist the adds go to; the main window's by default.
  std::function<PlaylistPlayer*()> playlistPlayer;
  // Pops an add menu at a point of the panel; QMenu::exec there by default.
  std::function<void(QMenu*, QPoint)> popupMenuAt;

  // --- guest messages (ctlsearch_messages.cpp) ---
  // Index 0 the queue tab's button (list 0), 1 the request tab's (list 1).
  void cmdReplyMessage_Click(int32_t Index);
  void nmMessageReply_Click();
  void nmMessageDelete_Click();
  // The button's state, highlight and Tag from its tab's selection.
  void updateReplyButton(int32_t Index);
  // The message window (frmMessage::DoReply) for entry `index` of list `list`.
  std::function<void(int32_t list, int32_t index)> replyMessage;

  // --- karaoke queue (ctlsearch_queue.cpp) ---
  static constexpr int kTitleUnits = 260;  // a queue entry's title
  // One entry of list 0 or 1 as the strips and commands read it, trimmed.
  struct QueueEntryText {
    bool found = false;
    QString path, title, singer, message, uid;
    int16_t key = 0;
  };
  static QueueEntryText readQueueEntry(int32_t list, int32_t index);
  // The entry the status strips show: its list (0 queue, 1 requests) and 1-based number.
  struct StatusEntry {
    int32_t list = 0, entry = 0;
  };
  StatusEntry statusEntry;
  // The strips' unfold states (lStatusQ, lStatusR): -1 no entry shown, 0 nothing to unfold,
  // 1 message shortened, 2 message whole, 3 message folded to "[...]".
  std::array<int32_t, 2> stripStates{-1, -1};
  int32_t& stripState(widgets::SurfaceWidget* box);
  // The row (per list: 0 queue, 1 requests) the item click last set the side buttons, the UID
  // label and the singer commands for; -1 none.
  std::array<int32_t, 2> itemClickRows{-1, -1};
  // A right click selects its row without an item click: before the item menu is built, the
  // item click runs for that row when the panel's state is another row's.
  void followRightClickedRow(int32_t list);
  // The UID label of each list shows only on its own tab.
  void showUidLabel(QLabel* label, const QString& uid, int32_t tab);
  // index 0 redraws the remembered entry in its next state.
  void DrawEntryStatus(int32_t index, widgets::SurfaceWidget* box, int32_t list);
  void showCountText(widgets::SurfaceWidget* box, const QString& text);
  void statusStrip_MouseDown(widgets::SurfaceWidget* box, Qt::MouseButton button);
  // A marked click of the wheel on one of the lists: Ctrl steps the lists' font, else it scrolls.
  void listWheel(widgets::EngineListView* list, int mark, Qt::KeyboardModifiers mods);
  void lstQueue_MouseDown(Qt::MouseButton button, QPoint at);
  void lstQueue_MouseUp(Qt::MouseButton button);
  void queueKeyStep(int32_t step);
  void cmdSaveSinger_Click();
  // "Save Singer/Song" for the entry, and the singer the shell's commands act on.
  void setSingerButtons(int32_t list, int32_t index, const QString& path, bool setSelected);
  // The icon number (queueRowIcon) UpdateList gave each queue row.
  std::vector<int32_t> queueRowIcons;

  // --- request list (ctlsearch_requests.cpp) ---
  // The file-type icon (TypeToIcon) of entry `index` of list 1.
  static int32_t RequestEntryIcon(int32_t index);
  // One more request row at `at` (-1 or past the end: the end) with its icon.
  void addRequestRow(int32_t at);
  void requestRowAdded(int32_t at) override { addRequestRow(at); }
  void updateButtons() override { UpdateButtons(); }
  void flashNewRequest() override;
  void lstRequests_MouseDown(Qt::MouseButton button, QPoint at);
  void lstRequests_MouseUp(Qt::MouseButton button);
  void mnuRRSort_Click(int index);
  // "Select All from This Submitter", also a click on lblUID1 or lblUID2.
  void nmSubmitterSelect_Click();

  // --- request service line (ctlsearch_linkstatus.cpp) ---
  void setAddr(const QString& addr) override;
  void cmdServer_Click();
  void cmdReconnect_Click();
  void lStatus3_Click();
  void lStatus3_DblClick();
  // The last link state updateStatus was given, and what a click on lStatus3 shows.
  int32_t lastLinkState = 0;
  QString linkStatusTag;
  // A click on lStatus3 shows its box once the double-click time has passed without a second
  // click, so that a double click reaches its own box.
  QTimer tmrStatusClick;
  bool statusDoubleClicked = false;
  // The playlist's preview stop (ctlPlaylist::preStop on the main window's player by default) and
  // how frmServer is shown (empty: application-modal, not waited for).
  std::function<void()> stopPlaylistPreview;
  std::function<void(QWidget*)> showServerDialog;

  // --- guest pictures (ctlsearch_pictures.cpp) ---
  void cmdNewPics_Click();
  // Lists the folder again only when its times show a change, or when its last change was too
  // recent to tell from a later one (file times are coarse).
  bool picturesWaiting();
  std::optional<std::filesystem::file_time_type> webTempStamp;  // empty: no folder, or not looked at
  bool webTempWaiting = false;
  // How often the timer listed the folder.
  int32_t newPicListings = 0;
  // The review dialog (frmNewPic), modal; the one registered with the forms by default.
  std::function<void()> showNewPictures;
  bool reviewingPictures = false;
  // How often the timer laid the panel out again for the button.
  int32_t newPicLayouts = 0;
  // The frame of the thumbnail while the selected singer's picture waits.
  ShapeWidget* Shape1 = nullptr;

  // --- queue entry titles (ctlsearch_titles.cpp) ---
  // The queue's current entry for a title command (tab 1 only), -1 for none.
  int32_t titleCommandEntry() const;
  void nmQueEditTitle_Click();
  void nmQueCleanUp_Click();
  void nmQueReset_Click();
  void nmQueReset2_Click();
  void nmQueAutoClean_Click(int index);
  // The title prompt (frmGetInput::GetInput with room for a whole title).
  std::function<QString(const QString& prompt, const QString& def, const QString& title)> askTitle;
  QAction *nmQueEditTitle = nullptr, *nmQueCleanUp = nullptr, *nmQueReset = nullptr, *nmQueReset2 = nullptr;

  // --- saved singers (ctlsearch_singers*.cpp) ---
  // The row of lstSingers (from 1) whose songs lstSongs shows; 0 for none.
  int32_t shownSingerRow = 0;
  // Per row of lstSingers: pinned (the row's tag). Per row of lstSongs: the song's file is missing.
  std::vector<int32_t> singerPinned;
  std::vector<uint8_t> songMissing;
  // The row of lstSingers being renamed in place, -1 for none.
  int32_t singerEditRow = -1;
  // "3:05", "1:02:05".
  static QString SongDuration(int32_t seconds);
  // The path of a singer's thumbnail (or of the no-picture image) from the store; empty for none.
  static QString singerPicturePath(int32_t singer);
  // The selected row of a list from 0, -1 for none.
  static int32_t selectedRow(const widgets::EngineListView* list);
  void lstSingers_ItemClick();
  // The end of an in-place rename with the typed text; true when the row keeps its old text.
  bool lstSingers_AfterLabelEdit(const QString& newName);
  void lstSingers_MouseUp(Qt::MouseButton button);
  void lstSingers_DblClick();
  void mnuPinSinger_Click();
  void mnuRenameSinger_Click();
  void mnuDeleteSinger_Click();
  void lblSavedSingers_MouseUp(Qt::MouseButton button);
  void lSingerLabel_Click();
  void ShowSingerStatus();
  void txtSearchSaved_Change();
  void txtSearchSaved_KeyDown(int key);
  void lstSongs_ItemClick(bool withItem = true);
  void lstSongs_MouseDown(Qt::MouseButton button, QPoint at);
  void lstSongs_MouseUp(Qt::MouseButton button);
  // True when the key was used.
  bool lstSongs_KeyDown(int key);
  void lstSongs_ColumnClick(int column);
  void RemoveSingerSongs();
  void mnuBadDel_Click();
  void mnuSSNewEmpty_Click();
  void cmdSingerProp_Click();
  void pThumbnail_DblClick(int mark);
  void cmdFixPaths_Click();
  void mnuSSExport_Click();
  // A drop of local files on the thumbnail: the first becomes the selected singer's picture.
  void pThumbnail_Drop(const QStringList& localFiles);
  // "Songs for This Singer" or "Results Matching "..."".
  QString songsContextText() const;
  // The store answered -1 while filling: its path repair runs; the list waits for its end.
  bool singersStoreBusy = false;
  QMenu* mnuSavedSingers = nullptr;
  QAction *mnuPinSinger = nullptr, *mnuRenameSinger = nullptr, *mnuDeleteSinger = nullptr,
          *mnuSingerProp = nullptr, *mnuSSExport = nullptr, *mnuSSNewEmpty = nullptr;
  QMenu* mnuBadFile = nullptr;
  QAction* mnuBadDel = nullptr;
  QTimer tmrSingersBusy;
  // The singer dialogs of later forms; tests and the shell put them in. Each runs modally.
  std::function<void()> showSingerProp;   // frmSingerProp on TSI
  std::function<void()> showFixPaths;     // frmFixPaths on fixPathsSinger
  std::function<void()> showListSingers;  // frmListSingers
  // The name prompt (frmGetInput::GetInput) and the save dialog (mdlAPI::SaveFileDialog).
  std::function<QString(const QString& prompt, const QString& def, const QString& title)> askInput;
  std::function<QString(const QString& filter, const QString& title, const QString& start)> askSaveFile;
  // Opens the file's folder with the file selected (plat::showInFolder).
  std::function<void(const QString&)> showInFolder;

  // --- inline singer-name editor and its suggestions (ctlsearch_editsinger*.cpp) ---
  static constexpr int kDoEditMs = 300, kAllowedTipMs = 5000;
  // A queue entry's singer field holds 39 characters.
  static constexpr int kEditSingerLength = 39;
  static constexpr int kMostSuggestions = 20;
  static constexpr int kSuggestionWidth = 300;
  // The characters a typed singer name may hold.
  static bool singerNameCharAllowed(QChar c);
  // A saved singer's name offered for the typed text (trimmed, any letter case).
  static bool singerSuggestionMatches(const QString& name, const QString& typed);
  // "Ann  (3 Saved Songs)".
  static QString singerSuggestionText(const QString& name, int32_t songs);
  void nmEditSinger_Click();
  void tmrDoEdit_Timer();
  void BuildSingerSuggestions();
  // Commits the name into entry `row` of list `listNo` (0 queue, 1 requests); the target comes as
  // arguments, since the edit's own boxes may outlast the panel's edit state.
  void DoQueueSingerRename(const QString& name, int32_t row, int32_t listNo);
  // Arms an automatic opening on entry `row` of list `listNo`: onlyUnnamed (after a drop) opens
  // only for an entry without a real singer.
  void armSingerEdit(int32_t row, int32_t listNo, bool onlyUnnamed);
  // The edit target: the entry's 0-based index, the view over it, its list (0 queue, 1 requests).
  int32_t editRow = -1;
  widgets::EngineListView* editList = nullptr;
  int32_t editListNo = -1;
  // 1 while an edit is open that Esc and an emptied box commit.
  int32_t editAutoCommit = 0;
  // The mode of a pending automatic opening: "1" only for an entry without a real singer.
  QString tmrDoEditTag;
  QTimer tmrDoEdit, tmrAllowedTimer;
  QLineEdit* txtEditSinger = nullptr;
  QListWidget* lstEditSinger = nullptr;
  // How often the suggestions were made again, and how many thumbnails were read from disk.
  int32_t suggestionRebuilds = 0, suggestionPictureLoads = 0;

  // --- state ---
  bool initDone = false;
  LineRecord previewLine{};
  int32_t instantSearch = 1;
  int32_t searchLimit = 250;
  int32_t searchSortKey = 0, searchSortOrder = 0;
  int32_t songsSortKey = 1, songsSortOrder = 0;
  // The store has been given songsSortKey and songsSortOrder.
  bool songsOrderGiven = false;
  int32_t listFontSize = 0;
  int32_t karaokeHits = 0, videoHits = 0;
  int32_t statCnt = 0;
  int32_t spinnerFrame = 0;
  QString indexFolderText;
  int32_t lastFilesRemaining = 0;
  int32_t columnsChecked = 0;
  // The icon index of each row of lstSearch.
  std::vector<int32_t> searchIcons;
  // The record the panel follows; the program's own unless a test names another.
  IndexStatus* indexStatus = &ProgramIndexStatus();

  // --- what the panel asks of the world; tests put their own in ---
  // Shows the search options dialog modally over the panel's host form.
  std::function<void()> showSearchOptions;
  // zelStopStage2: run off the UI thread, since it may wait for a slow file.
  std::function<int32_t()> stopIndexer;
  // Opens a file on the preview line (mdlAPI::OpenOnLine); the engine answers with PreviewStarted.
  std::function<void(LineRecord*, const QString&)> openPreview;
  // Pops a menu up at the pointer.
  std::function<void(QMenu*)> popupMenu;
  // Whether the main window is still loading.
  std::function<bool()> mainWindowLoading;
  // The request-service window (frmServer) while it is loaded; the main window's by default.
  std::function<RequestServiceWindow*()> requestService;
  RequestServiceWindow* requestServiceWindow() const;

  // --- controls, as the panel's design names them ---
  ctlTabStrip* ctlTabStrip1 = nullptr;
  ShapeWidget* shBorder = nullptr;
  std::array<QWidget*, 4> pTabs{}, pContainer{};
  widgets::EngineListView *lstSearch = nullptr, *lstQueue = nullptr, *lstRequests = nullptr,
                           *lstSingers = nullptr, *lstSongs = nullptr;
  QWidget *pSingers = nullptr, *pSongs = nullptr;
  widgets::PlainTextBox *txtSearch = nullptr, *lblLooking = nullptr, *txtSearchSaved = nullptr;
  ShapeWidget *shSearchText = nullptr, *shSearch = nullptr;
  QComboBox* cmbSearchType = nullptr;
  QPushButton *cmdSearch = nullptr, *cmdClear = nullptr, *cmdOptions = nullptr, *cmdCancel = nullptr;
  QLabel* lArrow = nullptr;
  QWidget* pIndexing = nullptr;
  QLabel *Label5 = nullptr, *imgSpinner = nullptr, *lFeelFree = nullptr, *Label2 = nullptr;
  std::array<QLabel*, 4> Label4{}, lFNum{};
  widgets::SurfaceWidget *lStatus2 = nullptr, *lStatusQ = nullptr, *lStatusS = nullptr, *lStatusR = nullptr,
                          *lStatus3 = nullptr;
  QLabel* s2Perc = nullptr;
  ShapeWidget* s2PB = nullptr;
  QWidget *pMainButtons = nullptr, *pExtraButtons = nullptr, *pSingerExtra = nullptr, *pSearchButtons = nullptr;
  QPushButton *cmdAddQueue = nullptr, *cmdAddPlaylist = nullptr, *cmdOpenInPlayer = nullptr, *cmdOpenInFolder = nullptr, *cmdDelete = nullptr;
  ShapeWidget* Line3 = nullptr;
  QPushButton *cmdDown = nullptr, *cmdUp = nullptr, *cmdSaveSinger = nullptr, *cmdSingerProp = nullptr;
  QCheckBox *chkRemove = nullptr, *chkNoSwitchonAdd = nullptr;
  QLabel* pThumbnail = nullptr;
  PictureButton* cmdPreview = nullptr;
  QLabel* iPreviewDisabled = nullptr;
  QPushButton *cmdAddToRequests = nullptr, *cmdNewPics = nullptr, *cmdFixPaths = nullptr, *cmdServer = nullptr,
              *cmdReconnect = nullptr;
  std::array<QPushButton*, 2> cmdReplyMessage{};
  ShapeWidget* shNewPics = nullptr;
  std::array<ShapeWidget*, 2> shMessage{};
  QLabel *lblUID1 = nullptr, *lblUID2 = nullptr, *lSingerLabel = nullptr, *lblSavedSingers = nullptr;
  QWidget* pFontSize = nullptr;
  QLabel *lFontSize = nullptr, *lFontSize2 = nullptr;
  QWidget* pEvent = nullptr;
  QWidget* pAllowed = nullptr;
  std::array<QLabel*, 3> pAllowedLabels{};  // Label7, Label8, Label9
  QMenu* mnuRRPopup = nullptr;
  std::array<QAction*, 5> mnuRR{};
  std::array<QAction*, 6> mnuFSize{};
  std::array<QAction*, 4> mnuRRSort{};
  std::array<QAction*, 3> nmQueAutoClean{};
  QAction *nmResetColumns = nullptr, *nmFindSimilar = nullptr, *nmSearchTerms = nullptr, *nmSingerProps = nullptr;
  QTimer tmrSetTab, tmrChecknewPic, tmrCheckFocus, tmrSearch, tmrCheckDB, tmrDoIndex, tmrCheckPreview, tmrColSize,
      tmrFontSize;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The panel's key preview, through a filter of the whole application of its own: the panel's
  // filter of its controls then sees each of their events once, not again from the application.
  bool previewKey(QObject* watched, QEvent* e);

 private:
  void buildControls();
  void buildSearchPage();
  void buildShowPages();
  void buildButtons();
  void buildMenus();
  void connectControls();
  void buildSingers();
  void buildQueue();
  void buildTitles();
  void buildItemMenu();
  void buildAdd();
  void buildMessages();
  bool switchOnAdd();
  void popUnder(QMenu* menu, QPoint at);
  std::shared_ptr<RequestIntake> ownIntake_;
  void buildRequests();
  void connectDnD();
  int32_t acceptOnShowList(int32_t targetId, const char16_t* paths, int32_t DoMove, int32_t InsertPos,
                            int32_t& taken, QString& singerGiven);
  int32_t acceptOnSingers(int32_t targetId, const char16_t* paths, int32_t DoMove, int32_t InsertPos,
                          int32_t& taken);
  // Moves the first run of selected rows; the store's count of moved entries.
  int32_t moveBlock(int32_t list, int32_t DoMove, int32_t InsertPos);
  bool requestsEvent(QObject* watched, QEvent* e);
  void buildLinkStatus();
  void buildPictures();
  void buildEditSinger();
  bool editSingerKeyDown(QKeyEvent* k);
  void txtEditSinger_Edited(const QString& text);
  void txtEditSinger_Change();
  void txtEditSinger_LostFocus(QWidget* now);
  bool lstEditSinger_KeyDown(int key);
  void lstEditSinger_MouseUp(Qt::MouseButton button, QPoint at);
  void lstEditSinger_LostFocus(QWidget* now);
  void editFocusChanged(QWidget* old, QWidget* now);
  void closeEditWithoutSaving(bool focusList);
  void resetEditTarget();
  void escapeInEditor();
  void showAllowedTip();
  void hideAllowedTip();
  void placeSuggestions();
  QIcon suggestionPicture(int32_t singer);
  int editPrefixWidth(int32_t row) const;
  // The edit's own boxes are up: the focus check and the focus handling wait.
  int editBoxes_ = 0;
  bool lostFocusPending_ = false;
  struct CachedThumb {
    qint64 stamp = 0;
    QIcon icon;
  };
  QHash<QString, CachedThumb> thumbCache_;
  bool linkStatusEvent(QObject* watched, QEvent* e);
  // The queue tab's events; true when swallowed.
  bool queueEvent(QObject* watched, QEvent* e);
  void drawEntryText(widgets::SurfaceWidget* box, const QString& main, const QString& lead, uint32_t rgb,
                     int32_t whole, int32_t* result);
  // The saved singers tab's events; true when swallowed.
  bool singersEvent(QObject* watched, QEvent* e);
  QColor colourOf(unsigned bgr) const;
  void setBackground(QWidget* w, unsigned bgr);
  void setTextColour(QWidget* w, unsigned bgr);
  // A status line: the text in `rgb`, after a label in its own colour when one is given.
  void drawStatus(widgets::SurfaceWidget* box, const QString& text, uint32_t rgb, const QString& label = {});
  void applyColumnSettings();
  void searchListVisible(bool on);
  void wheelScroll(widgets::EngineListView* list, int mark);
  void startIndexRunAfterOptions();
  void finishOptions();
  QString selectedEntryPath(int32_t tab, int32_t* fileType);
  int32_t indexField(const int32_t& field) const;
  void setIndexField(int32_t& field, int32_t value);
  QString currentIndexFolder() const;
  void setLookingText(const QString& text);
  void trapStep(const char* procedure, int line, const std::function<void()>& step);

  std::array<QPixmap, 12> iSpinner_;
  std::array<QIcon, 5> typeIcons_;
  std::array<QPixmap, 2> iPreview_;
  bool searchHidesSelection_ = false;
  bool suppressChangeSearch_ = false;
  bool mouseOnSearchList_ = false;
  std::thread stopThread_;
  std::atomic<bool> stopping_{false};
  QObject* keyPreview_ = nullptr;  // installed on the application while the panel runs
  bool built_ = false;  // every control made: the filters may look at them
  std::vector<std::pair<const widgets::EngineListView*, QStringList>> tags_;
};

// Registers the panel with the main window and the separate search window (formFactories()).
void registerPanelForms();

}  // namespace zel::app
