#pragma once
// The song index: its database, the indexer that fills it, the search, song names and the
// per-folder song settings.
#include "engine/zel_types.h"

// The record through which the program follows the indexer. The program owns it for the life of
// the process (zelLoadDB binds it); the indexer thread writes it while the program reads it, so
// both sides access the fields through std::atomic_ref.
struct IndexStatus {
  int32_t active;          // 0 idle, 1 scanning folders (stage 1), 2 reading lengths and tags
  int32_t mode;            // of the run: 0 all search folders, 1 the re-index list or one file,
                           // 2 lengths and tags only
  int32_t stopRequest;     // non-zero stops a run at its next test (1 a new run waits, 2 stop)
  int32_t fileCount;       // valid rows; during stage 2 all rows
  int32_t karaokeCount;    // rows of type 3 and 4 with a length other than 0
  int32_t videoCount;      // rows of type 5 with a length other than 0
  int32_t progress;        // stage 2, hundredths of a percent 0..10000
  int32_t secondsLeft;     // stage 2 estimate
  int32_t filesRemaining;  // stage 2 rows still pending
  char16_t* currentFolder; // engine's buffer of kZelIndexFolderUnits: the folder being scanned
};
constexpr int kZelIndexFolderUnits = 512;  // 1,024 bytes; holds at most 260 characters

// Called once per search hit (song id, file type) and with (-1, 0) after the last one.
typedef void (*ZelResultCallback)(int32_t songId, int32_t fileType);

// The value the program passes to zelDeleteIndex, and what a wrong value returns.
constexpr int32_t kZelDeleteIndexGuard = 0x5A454C44;
constexpr int32_t kZelDeleteIndexBadGuard = 87;

// --- index database ---

// 0 when the index is open; -1 when it already was or cannot be opened or created.
ZEL_API int32_t sqlInitialize(void);
// Stops a running index run, folds the log back into the file and closes: the library's close
// result (0 = closed, 5 = still in use), -1 when it was not open.
ZEL_API int32_t sqlCleanup(void);
// The row of a full path: its id, artist and title (80 units each), length and type; -1 when
// there is none, the index is closed or an index run is active.
ZEL_API int32_t zelGetDBidFromFilename(const char16_t* path, char16_t* artist, char16_t* title,
                                       int32_t* length, int32_t* fileType);
ZEL_API int32_t zelIsValidSong(const char16_t* path);
// Length in seconds: from the index when `useIndex` and the row has one, else read from the file;
// 0 for a missing file or a path that is not absolute.
ZEL_API int64_t zelGetSongLen(const char16_t* path, int32_t useIndex);
// Rows whose length is not read yet; -1 when the index is closed.
ZEL_API int32_t get_pending_count(void);
// Moves the index to its ".bak" files and opens an empty one (the result of sqlInitialize); -1
// when the old one does not close; kZelDeleteIndexBadGuard for a wrong guard.
ZEL_API int32_t zelDeleteIndex(int32_t guard);
// 1 for ".zip", ".kz" or ".7z" (any case), 0 for another path of 4 or more characters, -1 else.
ZEL_API int32_t iszip(const char16_t* path);
ZEL_API int32_t zelFileExistsW(const char16_t* path);

// --- indexer ---

// Binds the record (when given) and recounts it: 0; -1 when none is given and none was bound.
ZEL_API int32_t zelLoadDB(IndexStatus* status);
ZEL_API int32_t zelClearIndex(void);
// Starts an index run on the indexer thread for the mode written into the record: 0.
ZEL_API int32_t zelReIndex(void);
// Indexes a folder list (absolute folders separated by line feeds) or one file, on the caller's
// thread: 0 after the run; -1 when the index is closed, the text is null, the previous run does
// not end, no song file reader is registered or the writer cannot be prepared.
ZEL_API int32_t zelCreateDB(const char16_t* text);
// Asks a running index run to stop and waits (bounded) for it: 0.
ZEL_API int32_t zelStopStage2(void);
// Writes the keep-alive file on the file system of `folder` (UTF-8, absolute; "/" means the
// system's own disk, whose file goes to the user's private temporary folder): 0, else -1.
ZEL_API int32_t zelKeepAlive(const char* folder);

// --- search ---

// Searches the index; the callback gets each hit and the end. Returns the number of hits.
ZEL_API int32_t zelFindSong(const char16_t* query, int32_t maximum, int32_t typeFilter,
                            ZelResultCallback callback, int32_t order, int32_t descending);
// Hit `position` of the last search: its song id, full path (520 units), type and length; -1
// for a position outside the list.
ZEL_API int32_t zelGetResultByIndex(int32_t position, char16_t* path, int32_t* fileType,
                                    int32_t* length);
// The ranking score of hit `position` (0 for an unranked search); -1 outside the list.
ZEL_API int32_t zelGetResultScore(int32_t position, double* score);
ZEL_API int32_t zelSetBestMatch(int32_t on);
ZEL_API int32_t zelSetFuzzy(int32_t on);

// --- song names ---

// Splits a song's path into disc id (20 units), artist (80), title (80) and track; any output
// may be null. Returns 0.
ZEL_API int32_t zelParseSong(const char16_t* path, char16_t* discId, char16_t* artist,
                             char16_t* title, int32_t* track);

// --- per-folder song settings ---

// mode 0 loads the song's settings from its folder's settings file into the record, 1 saves
// them, 2 only applies the record's equaliser to the line. 0; -1 for a torn-down record or a
// path whose folder or name cannot be stored.
ZEL_API int32_t zelSongSettings(LineRecord* record, int32_t mode);
