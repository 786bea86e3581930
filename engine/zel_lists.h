#pragma once
// The show's lists and saved singers: the karaoke queue (list 0), the requests (list 1) and the
// playlist (list 2) with their list files and M3U playlists; the saved singers with their song
// histories, files and pictures; and the repair of singers' song paths after a disk moved.
//
// Called on the program's UI thread. Paths are absolute; wide text is UTF-16, NUL-terminated.
#include "engine/zel_types.h"

// The program's request to repair saved singers' song paths; the program owns it until the
// repair has finished (ZM_FIXPATHS_PROGRESS 0/1) or sngFixPathsCancel returned. The repair
// thread writes the counters while the program reads them: both sides use std::atomic_ref.
struct FixPathsRequest {
  ZelWindow window;         // receives ZM_FIXPATHS_PROGRESS
  int32_t singer;           // a saved singer's index, or negative for all singers
  int32_t reportAndRemove;  // non-zero: songs found nowhere are reported and removed
  int32_t singersToDo;      // written by the repair from here on
  int32_t currentSinger;    // 1-based
  int32_t songs;            // of the current singer
  int32_t songsDone;
  int32_t missingChecked;
  int32_t found;
};
static_assert(sizeof(FixPathsRequest) == 36);

// queEditSong's message argument that removes the entry's message.
#define ZEL_QUE_DELETE_MESSAGE ((const char16_t*)(intptr_t)-99)

constexpr int32_t kZelQueuePathUnits = 261;     // path and title outputs
constexpr int32_t kZelQueueSingerUnits = 40;
constexpr int32_t kZelQueueNoteUnits = 31;
constexpr int32_t kZelQueueUidUnits = 16;
constexpr int32_t kZelQueueMessageUnits = 1024; // a longer message is cut to fit
constexpr int32_t kZelSingerNameUnits = 40;
constexpr int32_t kZelSingerNotesUnits = 65536;
constexpr int32_t kZelSongTextUnits = 261;      // sngGetSong's path and display name
constexpr int32_t kZelDateTextUnits = 120;
constexpr int32_t kZelPicturePathUnits = 260;   // a path that does not fit is not given

// --- queue store ---
//
// The calls that save a list or a setting by themselves (queDeleteAll, queMoveMultiple,
// queResetPlayCount, queSortPlaylist, queSortRequests, queSetShuffle, zelSetPlayingIndex,
// queLoadM3U) return -1 (queLoadM3U -2) when that save failed: the change stays in memory, the
// file does not hold it, and zelGetStoreError says why.

// Adds an entry; returns its index (or where it was moved to), -1 for a null path or a guest's
// song (an entry with a request uid in list 1) whose path is neither in the song index nor
// inside a search folder. An M3U or list file is loaded into list 2 instead (its count); lists 0
// and 1 take none and return -2 (added nothing). Only 0 and more count as an addition.
ZEL_API int32_t queAddSong(int32_t list, const char16_t* path, const char16_t* singer,
                           const char16_t* message, int32_t key, int32_t timeAdded,
                           int32_t position, const char16_t* requestUid, const char16_t* note);
ZEL_API int32_t queEditSong(int32_t list, int32_t index, const char16_t* title,
                            const char16_t* singer, const char16_t* message, int32_t key,
                            int32_t refresh);
ZEL_API int32_t queDeleteSong(int32_t list, int32_t index);
ZEL_API int32_t queDeleteAll(int32_t list);
ZEL_API int32_t queFree(int32_t list);
ZEL_API int32_t queGetCount(int32_t list);
// Outputs may be null; sizes: path and title kZelQueuePathUnits, singer kZelQueueSingerUnits,
// message kZelQueueMessageUnits, uid kZelQueueUidUnits (untouched when the entry has none),
// note kZelQueueNoteUnits.
ZEL_API int32_t queGetSong(int32_t list, int32_t index, char16_t* path, char16_t* title,
                           char16_t* singer, char16_t* message, int32_t* length, int16_t* key,
                           int16_t* type, int32_t* timeAdded, char16_t* uid, char16_t* note);
ZEL_API int32_t queGetFType(int32_t list, int32_t index);
ZEL_API int32_t queGetFlags(int32_t list, int32_t index);
ZEL_API int32_t queSetFlags(int32_t list, int32_t index, int32_t flags);
ZEL_API int32_t queGetTrigger(int32_t list, int32_t index);
ZEL_API int32_t queSetTrigger(int32_t list, int32_t index, int32_t value);
ZEL_API int32_t queIsFile(int32_t list, int32_t index);
ZEL_API int32_t queIsMessage(int32_t list, int32_t index);
ZEL_API int32_t queIsSingerSaved(int32_t list, int32_t index);
// The next playable entry; -1 when none is.
ZEL_API int32_t queGetPlayable(int32_t list, int32_t index, int32_t backwards, int32_t wrap);
// The first playable entry in list order, -1 when none is; unlike queGetPlayable under shuffle it
// draws nothing, counts no play and saves nothing.
ZEL_API int32_t queFirstPlayable(int32_t list);
ZEL_API int32_t queMoveSong(int32_t list, int32_t from, int32_t to);
ZEL_API int32_t queMoveMultiple(int32_t list, int32_t first, int32_t last, int32_t target);
ZEL_API int32_t queQ2Q(int32_t fromList, int32_t index, int32_t toList, int32_t position,
                       int32_t deleteSource);
ZEL_API int32_t queRemoveBad(int32_t list);
ZEL_API int32_t queResetPlayCount(int32_t list);
ZEL_API int32_t queCleanTitle(int32_t index);
ZEL_API int32_t queSongByFilename(int32_t list, const char16_t* path);
ZEL_API int32_t queSortPlaylist(int32_t mode);
ZEL_API int32_t queSortRequests(void);
ZEL_API int32_t queSetShuffle(int32_t on);
ZEL_API int32_t queSetStart(int32_t index);
ZEL_API int32_t zelGetPlayingIndex(void);
ZEL_API int32_t zelSetPlayingIndex(int32_t index);
// Paints the playlist's information panel into the drawing target; `text` (UTF-8) replaces the
// file name line when not empty.
ZEL_API int32_t queShowPlaylistInfo(int32_t index, ZelDC target, int32_t width, int32_t height,
                                    const char* text);

// --- list files and M3U ---

ZEL_API int32_t queSave(int32_t list);
ZEL_API int32_t queLoad(int32_t list);
// The number of entries added to list 2; -1 when the M3U cannot be read, -2 when the entries
// were added but list 2 could not be saved.
ZEL_API int32_t queLoadM3U(const char16_t* m3uPath, int32_t position);
// The song lines queLoadM3U would read from the file, adding nothing; -1 when it cannot be read.
ZEL_API int32_t queCountM3U(const char16_t* m3uPath);
ZEL_API int32_t queSaveToM3U(int32_t list, const char16_t* m3uPath);

// --- singers store ---
//
// Every call that saves the singers file or a songs file returns -1 when the save failed
// (zelGetStoreError says why); a new singer or song whose save failed is not kept. A songs file
// that exists but cannot be read leaves its singer's songs unavailable and is never written
// over: adding, removing or changing that singer's songs is refused until it can be read.

// `name` holds at least 25 units when a repair may append a digit.
ZEL_API int32_t sngValidateSingerName(char16_t* name, int32_t count, int32_t strict);
ZEL_API int32_t sngAddSinger(const char16_t* name);
ZEL_API int32_t sngEditSinger(int32_t singer, const char16_t* newName);
ZEL_API int32_t sngDeleteSinger(int32_t singer);
ZEL_API int32_t sngCombineSingers(int32_t target, int32_t source);
ZEL_API int32_t sngGetSingerCount(void);
ZEL_API int32_t sngGetSinger(int32_t singer, char16_t* name, int32_t* pinned, int32_t unused);
ZEL_API int32_t sngGetSingerID(const char16_t* name);
ZEL_API int32_t sngGetSingerDate(int32_t singer);
ZEL_API int32_t sngGetLastUpdate(int32_t singer);
// `notes` holds kZelSingerNotesUnits; null only measures.
ZEL_API int32_t sngGetNotes(int32_t singer, char16_t* notes);
ZEL_API int32_t sngSetNotes(int32_t singer, const char16_t* notes);
ZEL_API int32_t sngPinSinger(int32_t singer, int32_t on);
ZEL_API int32_t sngSortSingers(void);
ZEL_API int32_t sngGetSongCount(int32_t singer);
// The new song's index; -2 when the singer has the song already (its key updated), -1 refused.
ZEL_API int32_t sngAddSong(int32_t singer, int32_t position, const char16_t* path, int32_t key);
ZEL_API int32_t sngDeleteSong(int32_t singer, int32_t song, int32_t keepGoing);
ZEL_API int32_t sngGetSong(int32_t singer, int32_t song, char16_t* path, char16_t* displayName,
                           int32_t* type, int16_t* key);
ZEL_API int32_t sngGetSongType(int32_t singer, int32_t song);
ZEL_API int32_t sngGetSingerKey(int32_t singer, int32_t song);
ZEL_API int32_t sngSetSingerKey(int32_t singer, int32_t song, int32_t key);
ZEL_API int32_t sngGetLastPerformed(int32_t singer, int32_t song, char16_t* dateAdded,
                                    char16_t* lastPerformed, int32_t* timesPerformed);
ZEL_API int32_t sngIsSongSaved(int32_t singer, const char16_t* path);
ZEL_API int32_t sngMoveMultiple(int32_t singer, int32_t first, int32_t last, int32_t target);
ZEL_API int32_t sngSortSongs(int32_t singer, int32_t key, int32_t descending);
ZEL_API int32_t sngUpdateSingerSong(const char16_t* name, const char16_t* path, int32_t key,
                                    int32_t markPerformed);
// `file` is UTF-8.
ZEL_API int32_t sngExport(int32_t singer, int32_t fullPaths, const char* file);

// --- singer files ---

ZEL_API int32_t sngLoad(const char16_t* path);
ZEL_API int32_t sngSave(const char16_t* path, int32_t withSongs);
ZEL_API int32_t sngLoadSingerSongs(int32_t singer, int32_t quick);

// --- path repair ---

// Starts the repair thread: 0, or -1 for a null request or while a repair runs.
ZEL_API int32_t sngFixPaths(FixPathsRequest* request);
// Stops a running repair and waits for it (bounded); 0.
ZEL_API int32_t sngFixPathsCancel(void);

// --- pictures and display names ---

ZEL_API int32_t zelCreateProfilePic(int32_t singer, const char16_t* imagePath);
ZEL_API int32_t sngIsSingerPic(int32_t singer, int32_t check);
ZEL_API int32_t sngGetSingerPic(const char16_t* name, char16_t* path);
ZEL_API int32_t sngLoadPic(int32_t singer, ZelDC target, char16_t* path);
ZEL_API int32_t sngClearSingerPic(int32_t singer);
ZEL_API int32_t zelGetPic(ZelDC target, const char16_t* imagePath);
ZEL_API int32_t zelSavePic(ZelDC target, const char16_t* path, int32_t width, int32_t height,
                           int32_t brightness, int32_t stretch);
ZEL_API int32_t zelCopyPicFromBitmap(ZelDC target, ZelImage* bitmap, int32_t width,
                                     int32_t height);
ZEL_API int32_t zelCleanUpWebTemp(void);
// The desktop folder (UTF-8) into 260 bytes.
ZEL_API int32_t zelGetDesktopFolder(char* path);
ZEL_API int32_t zelUndoProc(ZelWindow window);
