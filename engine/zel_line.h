#pragma once
// The player line transport (open, play, pause, stop, seek, fade out, close) and the small
// utilities the program uses for titles, levels, dropped files and paths, and the import of the
// previous version's singers.
//
// Every line export takes the program's LineRecord: 0 for a null record (or one without a slot,
// unless said otherwise), -1 at once for a record in state 1701.
//
// Reports a line sends the program (all queued from engine threads):
// - ZM_LINE_READY (line, 0): once per zelOpen, when the song is buffered (after the leading-silence
//   skip). A line rewound by zelStop becomes ready again without a second ZM_LINE_READY: its
//   openStatus goes 0 while it refills and back to 1, and zelPlay waits for that.
// - ZM_LINE_FAILED (line, 0): once per failed song: by zelOpen or by the feed thread when the
//   player never got ready (neither with quietErrors), or by the media player when it cannot
//   decode the song (the feed thread then adds none).
// - ZM_SINGER_PERFORMED (line, 0): once per start from the beginning, 15 s into the song.
// - ZM_LINE_HUNG (line, 0): a feed thread did not end within 8 s, or the mixer did not let go of
//   the line within 500 ms (zelStop, zelSetPos); the program marks the record 1701.
#include "engine/zel_types.h"

// --- transport ---

// Opens a song file (.mp3, an MP3+G pair, a karaoke archive, any audio or video the media player
// takes) on the line. `unused` is ignored; `ready` non-zero plays from the first frame (no
// leading-silence skip). 0 opened (the feed thread runs), -1 refused or failed. A null record, one
// never bound or one without a line window is the caller's error: -1 with an error notice.
ZEL_API int32_t zelOpen(LineRecord* record, const char16_t* path, int32_t unused, int32_t ready);
// Starts the line (startPaused: paused, silent). Waits about 5 s for the line to be ready.
// 0; -1 when it never became ready or its open failed.
ZEL_API int32_t zelPlay(LineRecord* record, int32_t startPaused);
// Toggles pause; a resume starts at 0.5 of the level (0.1 when gentle) and rises. 0.
ZEL_API int32_t zelPause(LineRecord* record, int32_t gentle);
// Stops and rewinds to the start (reloading unless noReload). 0; -1 when the feed thread hung.
ZEL_API int32_t zelStop(LineRecord* record, int32_t keepScreen, int32_t noReload);
// Seeks to a percentage (0..99) and leaves the line started but silent. 0; -1 when hung.
ZEL_API int32_t zelSetPos(LineRecord* record, int32_t percent);
// Shows a position without moving the line. 0.
ZEL_API int32_t zelDisplayPos(LineRecord* record, int32_t percent);
// Fades a playing line out (now: within 1 s) and stops it at the end of the fade. 0, or the
// result of zelStop for a line that stops at once.
ZEL_API int32_t zelEndSong(LineRecord* record, int32_t now, int32_t noReload);
// Applies the record's cue flag (preview output and preview window). 0.
ZEL_API int32_t zelSetPreview(LineRecord* record);
// Closes the song. 0; -1 when the feed thread hung.
ZEL_API int32_t zelClose(LineRecord* record);
// Releases the line at shut-down. 0.
ZEL_API int32_t zelCleanUp(LineRecord* record);
// Fills the album block unless it holds an artist and a title: 1 filled, 0 kept.
ZEL_API int32_t zelSetAlbumInfo(LineRecord* record);
// Takes the karaoke line off the screen and mutes the line video on the TV. 0.
ZEL_API int32_t zelMuteVideo(void);
// 1 while a fade-out is pending or draining, else 0.
ZEL_API int32_t zelIsItStoppingVB(LineRecord* record);
// Where the song title begins in a file name (without folder and extension).
ZEL_API int32_t zelCleanUpSongTitle(const char16_t* name);

// --- utilities ---

// 20 x log10(percent / 100), truncated towards zero; -96 for 0 or less.
ZEL_API int32_t zelDec2DB(int32_t percent);
// `list`: NUL-terminated wide paths ended by an empty one; only absolute paths shorter than 260
// units count. With `out` (260 units) and an n-th such entry: copied, 0. A negative n or one
// beyond the last: the number of entries. Otherwise 0.
ZEL_API int32_t zelGrabFileFromPointer(const char16_t* list, int32_t n, char16_t* out);
// The index after the last '/', 0 when there is none.
ZEL_API int32_t zelStripPath(const char16_t* path);
// Copies `count` bytes; returns the count (0 for null pointers or a count of 0 or less).
ZEL_API int32_t zelCopyMemory(void* destination, const void* source, int32_t count);

// --- import of the previous version's singers ---

// The previous version's data folder is the one named by the setting "Previous Version Folder"
// (section "Settings"; an absolute path). Starts the import thread: with checkOnly it only finds
// out whether an import is possible. The counters (program memory, may be null; songs is kept
// only with singers) are written while the singers are loaded. 0.
ZEL_API int32_t zelImportFrom8x(ZelWindow owner, int32_t checkOnly, int32_t* percent,
                                int32_t* singers, int32_t* songs);
// -1 until the import has finished; then 0 (nothing to import), 1 (an import is possible, check
// only) or the result of loading the singers again (0, or -1), and the import state is reset.
ZEL_API int32_t zelImportDone(void);
