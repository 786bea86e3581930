#pragma once
// Everything the playlist player calls outside itself: the engine's line and list exports, the
// decks it starts, the crossfader's sides and the log. The program's calls are the real ones;
// the advance's tests put in a scripted engine of their own, so the same machine that plays the
// show is the one they drive tick by tick.
#include <QString>
#include <cstdint>
#include <string>

#include "engine/zel_types.h"

class QMenu;
class QPoint;

namespace zel::app {

class PlaylistCalls {
 public:
  virtual ~PlaylistCalls() = default;

  // --- lines ---
  virtual int32_t zelInitLine(LineRecord* r, ZelWindow messageWindow);
  // mdlAPI::OpenOnLine: 0 the open started, anything else refused.
  virtual int32_t OpenOnLine(LineRecord* r, const QString& path, int32_t a, int32_t b);
  virtual int32_t zelClose(LineRecord* r);
  virtual int32_t zelCleanUp(LineRecord* r);
  virtual int32_t zelPlay(LineRecord* r, int32_t startPaused);
  virtual int32_t zelPause(LineRecord* r, int32_t gentle);
  virtual int32_t zelStop(LineRecord* r, int32_t keepScreen, int32_t noReload);
  virtual int32_t zelEndSong(LineRecord* r, int32_t now, int32_t noReload);
  virtual int32_t zelSetPos(LineRecord* r, int32_t percent);
  virtual int32_t zelDisplayPos(LineRecord* r, int32_t percent);
  virtual int32_t zelSetPreview(LineRecord* r);
  virtual int32_t zelSetPlayingAlbum(LineRecord* r, int32_t show);
  virtual int32_t zelUpdatePos(LineRecord* r);
  virtual int32_t zelSetVolume(LineRecord* r, float volume, float cueLevel);
  virtual int32_t zelSetPitch(LineRecord* r, int32_t pitch);
  virtual int32_t zelSetPan(LineRecord* r, int32_t pan);
  virtual int32_t zelSetAlbumInfo(LineRecord* r);
  // The song's own settings: 1 saves them beside the song, 2 applies the record's tone only.
  virtual int32_t zelSongSettings(LineRecord* r, int32_t mode);
  virtual int32_t zelIsKChannel(LineRecord* r, int32_t channel);
  virtual int32_t zelCanIPreview(LineRecord* r);
  virtual int32_t zelCheckAudio();
  virtual int32_t zelUpdateLineText(ZelDC target, const char16_t* row1, const char16_t* row2, const char16_t* row3,
                                    const char16_t* row4, int32_t focused, int32_t singer, int32_t greyOut,
                                    int32_t playlist);
  // --- the karaoke screen ---
  virtual int32_t zelAmIOnTV(LineRecord* r);
  virtual int32_t zelIsVideoPlaying();
  virtual int32_t zelMuteVideo();
  // --- the outside music app ---
  virtual int32_t zelFindExtProg(int32_t action);
  virtual int32_t zelStartExtProg();

  // --- list 2 ---
  virtual int32_t zelGetPlayingIndex();
  virtual int32_t zelSetPlayingIndex(int32_t index);
  virtual int32_t queGetCount(int32_t list);
  // The entry's path, singer and key change; false when there is no such entry.
  virtual bool queGetSong(int32_t list, int32_t index, QString& path, QString& singer, int16_t& key);
  virtual int32_t queGetFlags(int32_t list, int32_t index);
  virtual int32_t queSetFlags(int32_t list, int32_t index, int32_t flags);
  virtual int32_t queGetTrigger(int32_t list, int32_t index);
  virtual int32_t queSetTrigger(int32_t list, int32_t index, int32_t value);
  virtual int32_t queGetPlayable(int32_t list, int32_t index, int32_t backwards, int32_t wrap);
  virtual int32_t queFirstPlayable(int32_t list);
  virtual int32_t queSetShuffle(int32_t on);
  virtual int32_t queLoad(int32_t list);
  // Paints the entry's information into the strip (an empty note: the entry's own).
  virtual int32_t queShowPlaylistInfo(int32_t index, ZelDC target, int32_t width, int32_t height);
  // The same with a note (UTF-8) in place of the file name line.
  virtual int32_t queShowPlaylistNote(int32_t index, ZelDC target, int32_t width, int32_t height,
                                      const QString& note);
  virtual int32_t queDeleteSong(int32_t list, int32_t index);
  virtual int32_t queDeleteAll(int32_t list);
  virtual int32_t queRemoveBad(int32_t list);
  virtual int32_t queSave(int32_t list);
  virtual int32_t queSortPlaylist(int32_t mode);
  // --- additions, moves and drags ---
  // queAddSong on list 2 with no message, request id or note, added now (a list file loads its
  // entries from that position on).
  virtual int32_t queAddSong(int32_t list, const QString& path, const QString& singer, int32_t key,
                             int32_t position);
  virtual int32_t queLoadM3U(const QString& path, int32_t position);
  virtual int32_t queMoveMultiple(int32_t list, int32_t first, int32_t last, int32_t target);
  virtual int32_t GetFileKind(const QString& path);
  virtual bool zelFileExists(const QString& path);
  // The n-th absolute path of a drop list (empty when there is none); n below 0: the number of
  // them, in `count`.
  virtual QString zelGrabFileFromPointer(const char16_t* list, int32_t n, int32_t* count);
  // mdlAPI::LoadSingerFromQueue: the entry's singer and key into CurrentSinger.
  virtual int32_t LoadSingerFromQueue(int32_t list, int32_t index);
  // Runs the whole drag of the paths (NUL-ended, an empty one last); returns when it is over.
  virtual int32_t zelStartDrag(const std::u16string& paths);
  // The entry's length in seconds (below 0 not yet measured, 0 unreadable); 0 without the entry.
  virtual int32_t queGetLength(int32_t list, int32_t index);
  virtual int32_t iszip(const QString& path);
  // A message box owned by the main window (zelMessage's arguments, texts as they stand).
  virtual int32_t zelMessage(const char* text, const char* title, int32_t warning, const char* heading,
                             const char* key, int32_t question);
  // The file's folder in the file manager, the file selected.
  virtual void showInFolder(const QString& path);
  // --- the list view and the drop targets ---
  virtual int32_t zelSetListViewProc(ZelWindow list, int32_t isSearchList, int32_t exemptFromLock);
  virtual int32_t zelRestoreListViewProc(ZelWindow list);
  virtual int32_t zelSetPlaylistFontSize(int32_t size);
  virtual int32_t zelSetColText(ZelWindow list, int32_t column, const char* text);
  virtual int32_t zelSetPTitles(int32_t flag);
  virtual int32_t zelInitListDnD(ZelWindow list, int32_t index, int32_t flag);
  virtual int32_t zelInitCtrlDnD(ZelWindow control, int32_t index, int32_t flag);
  virtual int32_t zelInitDnD(ZelWindow window, int32_t index, int32_t flag);
  virtual int32_t zelGetRegInt(const char* name, int32_t defaultValue);
  virtual int32_t zelSetRegInt(const char* name, int32_t value);

  // --- the decks and the crossfader (the main window's) ---
  virtual int32_t deckCount();
  // ctlLine::Trigger(fromPlaylist) on the deck at that index.
  virtual int32_t deckTrigger(int32_t index, int32_t fromPlaylist);
  // The deck holds a file (FileName) whose song has not finished (FinishedPlaying 0).
  virtual bool deckTriggerable(int32_t index);
  virtual int32_t ValueLeft();
  virtual int32_t ValueRight();
  virtual void ClearXF(int32_t side);
  virtual ZelWindow messageWindow();

  virtual void LogInfo(const QString& text);
  virtual void ShowAbout();
  virtual void ClickMainWindow();
  // Pops a menu up at a screen point without waiting for the choice.
  virtual void popup(QMenu* menu, const QPoint& globalPos);
};

// The calls in use: the program's unless a test put its own in (null puts the program's back).
PlaylistCalls& playlistCalls();
void setPlaylistCalls(PlaylistCalls* calls);

}  // namespace zel::app
