#pragma once
// The program's shared module: the state every form and control reads, and the small services
// they all use (settings and log, files and paths, monitors, boxes, list helpers, the engine's two
// callbacks, genres and times).
//
// Everything here runs on the UI thread. Truth values follow the program's convention where they
// are stored or handed on (True -1, False 0); flags are 1 and 0.
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/common/commonservices.h"
#include "app/shell/mounts.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"

class QAbstractItemView;
class QScreen;
class QTimeZone;
class QWidget;

namespace zel::app {
class KaraokePreview;
class ListPanel;
}  // namespace zel::app

namespace zel::app::mdlAPI {

// --- records ---

// The singer of the song a line is about to load. The texts keep at most the record's
// capacities; an empty text stands for the blank-filled field.
struct CurrentSingerRecord {
  static constexpr int kNameChars = 40;
  static constexpr int kRequestUidChars = 20;
  static constexpr int kMessageChars = 100;
  QString name;
  QString requestUid;
  QString message;
  int16_t key = 0;    // -6..6
  int32_t valid = 0;  // 1 when filled for the current load
};

// What a line, the playlist or the list panel hands to the tag editors.
struct TagEditStateRecord {
  LineRecord editRecord{};  // the tags, album block, song-file slot and path of the opener's line
  QString fileName;
  int32_t tagChanged = 0;       // set by an editor that changed the tags
  int32_t tagEditorLoaded = 0;  // 1 while the tag editor window is loaded

  // Copies the tag record and the album block whole, the song-file slot and the path; the file
  // type becomes 2 and the engine fills the album information.
  void loadFrom(const LineRecord& line);
  // The tags and the album block back into the opener's line.
  void copyBackTo(LineRecord& line) const;
};

struct MonitorEntry {
  QScreen* handle = nullptr;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the full rectangle, virtual-screen pixels
  int32_t primary = 0;                                // 1 for the system's primary screen
};

// The line display templates dialog's working copy (fixed 20-character texts, as the options
// keep them).
struct TemplateWorkCopyRecord {
  char tag[4][20];
  char noTag[4][20];
  char playlistTag[20];
  char playlistNoTag[20];
};

// --- module state ---

inline QString DataFolder;        // never ends in a separator
inline QString PicturesFolder;
inline QString VideoPatterns;     // "*.mp4;*.mpg;...;" (semicolon-separated, ending in one)
inline QString AudioPatterns;
inline QString KaraokePatterns;
inline QString ItemPadding;       // 200 spaces and "_": every list placeholder row's text

inline CurrentSingerRecord CurrentSinger;
inline TagEditStateRecord TagEditState;
inline std::array<QString, 148> GenreTable;
inline std::vector<MonitorEntry> Monitors{MonitorEntry{}};  // element 0 is empty
inline int32_t MultiMonitor = 1;  // cleared when exactly one monitor exists

inline int32_t DragSourceLine = -1;  // deck a drag started from; -1 none; -2 the drop was refused
// Where the item being dragged, moved or opened comes from (0 none).
inline int32_t QueueSourceCount = 0;
inline int32_t RequestSourceCount = 0;   // -1 while request messages alone are dragged
inline int32_t PlaylistSourceIndex = 0;  // 1-based row
inline int32_t SongSourceSinger = 0;     // 1-based row of the saved singers list
inline int32_t SongSourceSong = 0;       // positive while a saved singer's songs are dragged
inline int32_t MessageDragFlag = 0;      // 1 while request messages alone are dragged
inline int32_t ListDragActive = 0;
// The queue or request entries a drag carries, in the payload's order: what a Remove on Use
// after a drop on a deck removes, once it has checked that the path still matches.
struct DragEntryRecord {
  int32_t list = 0;   // 0 queue, 1 requests
  int32_t index = 0;  // 0-based entry index when the drag started
  QString path;
};
inline std::vector<DragEntryRecord> DragEntries;

inline int32_t XFaderLeftLine = -1;
inline int32_t XFaderRightLine = -1;
inline int16_t FocusedLine = 0;
inline int32_t MenuOpen = 0;
inline int32_t ScreenMode = 0;
inline QString WebStatusText;
inline int32_t ShuttingDown = 0;
inline int32_t TriggerSettingsOpen = 0;
inline int32_t AdvancedOptionsOpen = 0;  // -1 while the advanced video options are open
inline int16_t UploadFormOpen = 0;       // True while the song-index upload window is open
inline int32_t UploadSucceeded = 0;      // 1 after an upload the service answered "SUCCESS"
inline int32_t VirtualisedStart = 0;
inline int32_t KeepDisksSpinning = 0;
inline int32_t NoReopenFiles = 0;
inline int32_t NoBackgroundIndex = 0;
inline int32_t MainWindowLoaded = 0;
inline int32_t SeparateWindows = 0;
inline int32_t FirstRun = 0;
inline int32_t BestMatch = 1;
inline int32_t SelectedSingerIndex = -1;  // saved singer the list panel's selection refers to
inline int32_t& TSI = SelectedSingerIndex;
inline int32_t fixPathsSinger = -1;       // saved singer selected when the path repair opened
inline QString PickedSingerName;          // hint into the singer picker, its choice out
inline int16_t OptionsStartPage = 0;      // the options dialog's page at its next opening
inline QString OldSingerName, NewSingerName;  // 30 characters each
inline ErrorNotice ErrorNoticeCopy{};
inline int32_t templatesAccepted = 0;
inline TemplateWorkCopyRecord templateWorkCopy{};
// The two karaoke screen layouts, one behind the other: the live one the engine renders from
// (the first it is handed) and the layout editor's working copy.
inline ::KScreenLayout KScreenLayouts[2]{};
inline ::KScreenLayout& KScreenLayout = KScreenLayouts[0];
inline ::KScreenLayout& KScreenLayoutWork = KScreenLayouts[1];
inline ProgramOptions Options{};          // the program's options record
inline ::VideoSettings ProgramVideoSettings{};  // handed to the engine with the karaoke windows
// The list panel and the karaoke preview in use (the main window's, or the separate windows'),
// and the window that owns the list panel's dialogs; null until the main window's load sets them.
inline ListPanel* SearchPanel = nullptr;
inline KaraokePreview* KaraokePanel = nullptr;
inline QWidget* SearchHost = nullptr;
// The main window while it is loaded.
inline QWidget* MainForm = nullptr;
// Which of the three lists and whether the saved singers were loaded in this run: only those are
// saved at shut-down, so an empty store never replaces the user's file.
inline std::array<int32_t, 3> ListLoaded{};
inline int32_t SingersLoaded = 0;

constexpr int kOldNameChars = 30;

// Clears where a drag came from: source line, counts, indexes and flags.
void ResetDragState();

// --- panels the services reach ---

// The main window connects these as it loads its panels; a service whose panel is missing does
// nothing for it.
struct PanelLinks {
  std::function<int()> deckCount;
  std::function<bool(int)> deckPlaying;                // ctlLine::AreYouPlaying
  std::function<QString(int)> deckFileName;            // ctlLine::FileName
  std::function<void(int)> deckClearingAll;
  std::function<bool()> playlistPlaying;               // ctlPlaylist::AreYouPlaying
  std::function<QString()> playlistFileName;
  std::function<void()> playlistClearingAll;
  std::function<void(int, int)> setFader;              // ctlMain::SetFader
  std::function<void(int, int)> setEQ;                 // ctlMain::SetEQ
  std::function<void(int32_t, int32_t)> searchAddSong; // ctlSearch::AddSong
  // The upload window (frmULTemp): its status label and progress bar.
  std::function<QString()> uploadStatus;
  std::function<void(const QString&)> setUploadStatus;
  std::function<void(int)> setUploadProgress;
  std::function<void()> hideUploadWindow;
  // The splash window has gone while the main window is loaded: enable it (and the separate
  // windows when they are in use).
  std::function<void()> enableMainWindows;
};
inline PanelLinks Panels;

// --- the show's lists ---

// Loads list 0, 1 or 2 from its file; it counts as loaded when it was read, or when there was no
// file to read. Returns queLoad's result.
int32_t LoadList(int32_t list);
// Loads the saved singers from the data folder; returns sngLoad's result.
int32_t LoadSingers();

// --- current singer ---

int32_t LoadSingerFromQueue(int32_t list, int32_t index, QString* pathOut = nullptr);
void LoadSingerFromStore(int32_t singerIndex, int32_t songIndex);
void SetCurrentSinger(const QString& name, int16_t key);
void ClearCurrentSinger();

// --- settings and log ---

// The list font sizes, as read from the settings: the list panel's "Search List Font Size" is 0
// (fixed columns) or 8 to 18 points, the playlist's "Playlist Font Size" 8 to 18; anything else
// stored gives the default (0, 12).
int32_t SearchListFontSizeInRange(int32_t stored);
int32_t PlaylistFontSizeInRange(int32_t stored);

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue);
int32_t SaveSetting(const QString& section, const QString& key, const QString& value);
void LogInfo(const QString& text);
// Runs one step under the error trap: what it throws is logged as the prefix and its
// description, and the caller goes on.
void GuardedStep(const QString& logPrefix, const std::function<void()>& step);
// Ends the process at once with exit code 1: a start that could not go on (no sound device, a
// screen too small, the data folder in use by another login's copy).
[[noreturn]] void ExitWithFailure();

// --- files, paths and texts ---

int32_t CopyFile(const QString& source, const QString& target, bool failIfExists);
int32_t FileExists(const QString& path);
int32_t IsVideoFile(const QString& path);
int32_t GetFileKind(const QString& path);
int16_t IsPlayableCached(const QString& path);
int32_t OpenOnLine(LineRecord* record, const QString& path, int32_t a, int32_t b);
void TrimBuffer(QString& text, bool keepSpaces = false);
QString TrimAtNul(const QString& text);
QString TrimBlanks(const QString& text);  // spaces off both ends, as the toolkit's Trim
QString FileNameOfPath(const QString& path);
QString StripExtension(const QString& name);
QString UrlEncode(const QString& text);
// The desktop's "open" and keeping a window on its screen are the common dialogs' (one of each
// for the whole program).
using zel::app::ShellOpen;
int16_t WebPictureExists(const QString& userName);
int16_t ShouldReopenFile(const QString& path);
int16_t ShouldReopenFile(const QString& path, const std::vector<MountPoint>& mounts,
                         const RemovableQuery& removable);
QString FindMissingDrive();
QString FindMissingDrive(const QString& folders, const std::vector<MountPoint>& mounts,
                         const QString& userName);
QString NowPlayingName();

// --- engine plug-ins ---

void LoadCompressorPlugins();
// The file LoadCompressorPlugins loads as stage 1 or 2 of the gain control.
QString CompressorPluginPath(int32_t stage);

// --- windows and monitors ---

void SetTopmost(QWidget* window, bool on);
int16_t IsFormLoaded(const QString& formName);
using zel::app::KeepFormOnScreen;
void PumpIfInputPending();
// A marked click (3) at the pointer, when the main window is visible and the pointer lies on it.
void ClickMainWindow();
void RefreshMonitorList();
int32_t PrimaryMonitorHeight();
int32_t MaxVisibleLines();
int32_t MaxPossibleLines();
// The visible lines the next start keeps (MaxVisibleLines for that playlist player choice).
int32_t MaxVisibleLinesFor(bool playlistPlayerShown);
int32_t maxPossibleLinesForWidth(int monitorWidth);
// Width of the primary monitor, 0 when there is none.
int32_t PrimaryMonitorWidth();
// Tests replace the system's screens with their own list (entries 1..n; null restores).
void SetMonitorSource(std::function<std::vector<MonitorEntry>()> source);
// A window's stored place and size brought onto the monitors: no larger than the area they cover
// together (but not below `least`), moved to lie within it, and onto the primary monitor when it
// would meet none of them.
QRect WithinMonitors(const QRect& stored, QSize least = {});

// --- boxes and dialogs ---

void ShowMessage(const QString& text, int32_t kind, int32_t ignored = 0);
// The engine's notices (ZM_ERROR_TEXT) come from its threads whenever something goes wrong, many
// at a time in a bad moment: logged, and shown as ShowMessage's box would show them, in one box
// that does not wait and that later notices of the same kind join.
void ShowNotice(const QString& text, int32_t kind);
void ShowAbout();
void LaunchHelp();
QString OpenFileDialog(QWidget* owner, const QString& filter, const QString& title,
                       int32_t ignored, const QString& initialFolder, bool multiSelect,
                       bool chooseFolder);
QString SaveFileDialog(QWidget* owner, const QString& filter, const QString& title,
                       int32_t ignored, const QString& initialName, const QString& defaultExt);
void ClearAllFilesAndSettings();
int32_t ValidateSingerName(const QString& name, int32_t checkDuplicates, int32_t editedSinger);
void ApplySkin(const QString& skinName);

// --- list views (indexes 1-based) ---

int32_t ListViewHitTest(QAbstractItemView* list, int xTwips, int yTwips);
void SetSelItem(QAbstractItemView* list);
int32_t AreMultipleSelected(QAbstractItemView* list, int32_t stopAtTwo);
// The selected rows of a list, top to bottom, read from the selection's ranges in one pass.
std::vector<int> SelectedRows(const QAbstractItemView* list);
void selAll(QWidget* textBox);

// --- callbacks the engine calls ---

void mvResult(int32_t songId, int32_t fileType);
void zelUploadCallback(int32_t stage, int32_t value);
// Forgets the callback's last call: each upload starts with its own first stage shown.
void ResetUploadCallback();

// --- sound devices ---

struct SoundDevice {
  QString name;  // for lists
  QString id;    // what "Audio Device Pri"/"Sec" store
};
// The system's output devices as the engine lists them.
std::vector<SoundDevice> SystemSoundDevices();
// The devices the program offers: a stored device of our own ("null", "wav:PATH") first, since
// the system never lists those, then the system's devices.
std::vector<SoundDevice> ListSoundDevices(const std::vector<SoundDevice>& system,
                                          const QString& storedPri, const QString& storedSec);
int32_t CountSoundDevices();
bool IsOwnSoundDevice(const QString& id);
// Whether a stored id names this device: exactly, then ignoring ASCII case, as the mixer matches.
bool SoundDeviceIdMatches(const QString& stored, const QString& id);
// Two devices are one card when their ids are equal or they name one ALSA card ("hw:N").
bool SameSoundCard(const QString& idA, const QString& idB);

// --- tables and time ---

void FillGenreTable();
QString FormatUnixTime(int64_t seconds);
QString FormatUnixTime(int64_t seconds, const QTimeZone& zone);
void SortLongs(std::vector<int32_t>& values);

}  // namespace zel::app::mdlAPI

namespace zel::app::mdlTimeZone {
// The current offset of UTC from local time, in minutes (UTC = local + bias).
int32_t GetUtcBias();
}  // namespace zel::app::mdlTimeZone
