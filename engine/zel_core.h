#pragma once
// Engine start-up, line binding, the settings store and the options.
#include "engine/zel_types.h"

// --- start-up and line binding ---

// With a null record: the engine's one-time start (program and data folders are kept from the
// call that starts it); returns 1 once started, -1 when neither this nor an earlier call gave
// both folders (nothing is started, so a later call with them still can). With a record: binds it to the slot of its lineNumber; returns 0
// (-1 when the slot still holds an open song, or for a torn-down record).
ZEL_API int32_t zelInitLine(LineRecord* record, ZelWindow window, const char16_t* programFolder,
                            const char16_t* dataFolder);
// Keeps the master meter's drawing target and starts the master meter once; returns 0.
ZEL_API int32_t zelMainInit(ZelDC meterTarget);
// Writes timeLeft and percent from the slot's position; 0, or -1 for a torn-down record.
ZEL_API int32_t zelUpdatePos(LineRecord* record);
ZEL_API int32_t zelGetDLLVersion(void);
// Ends the process with exit code 0; with markClean non-zero first stores "Running" = "0".
ZEL_API void zelDieNow(int32_t markClean);

// --- the data folder ---

// Takes the data folder's writer lock for this process, which then holds it until it ends: a
// copy takes it before it loads what it is going to change, so that another copy's changes are
// never lost under its own. 0 held (now or already); -1 another copy still holds it after
// `waitMs`; -2 the data folder cannot be written. zelGetStoreError then says why. Every store
// write takes the lock itself when it is not held yet, waiting a bounded time.
ZEL_API int32_t zelLockDataFolder(int32_t waitMs);
// 0 when a file can be made and written in the data folder; -1 when not, with the reason shown
// in the engine's error box and kept for zelGetStoreError. The program calls it at start.
ZEL_API int32_t zelCheckDataFolder(void);
// Why the last write of a store (settings, lists, singers, the song index) failed, UTF-8, cut to
// fit `size` bytes with its NUL: the full text's length in bytes, 0 when nothing failed.
ZEL_API int32_t zelGetStoreError(char* buffer, int32_t size);

// --- settings store ---

// Section "Settings": wide text into `buffer` (size in wide characters); returns size, or -1 when
// missing or empty. Other sections: raw bytes (size in bytes); returns the bytes read, -1 missing.
ZEL_API int32_t zelGetReg(const char16_t* section, const char16_t* key, void* buffer, int32_t size);
// Section "Settings": `data` is NUL-terminated wide text; returns `length`, -1 on failure.
// Other sections: `length` raw bytes; returns the bytes written, -1 on failure.
ZEL_API int32_t zelSetReg(const char16_t* section, const char16_t* key, const void* data,
                          int32_t length);
// `name` is UTF-8; "noask: <key>" addresses section "Don't Show Again", any other name "Settings".
ZEL_API int32_t zelGetRegInt(const char* name, int32_t defaultValue);
ZEL_API int32_t zelSetRegInt(const char* name, int32_t value);
ZEL_API int32_t zelDelReg(const char16_t* section, const char16_t* key);
ZEL_API int32_t zelAreThereQuestions(void);
// Forgets every remembered answer: 0, -1 before the engine has a data folder.
ZEL_API int32_t zelResetQuestions(void);
ZEL_API int32_t zelBanRequests(const char* submitter, const char* name, int32_t flags);
ZEL_API int32_t zelIsBanned(const char* submitter, const char* name, int32_t a, int32_t b,
                            int32_t c);
ZEL_API int32_t fileIsDirectory(const char16_t* path);

// --- options ---

// Takes `window` (when non-zero) as the window that receives every engine message, then reads the
// stored options into `out`: 0 read, -1 nothing stored (fewer than 8 bytes), -2 another size.
ZEL_API int32_t zelLoadOptions(EngineOptions* out, ZelWindow window);
// Keeps and stores the options: 0 when all 884 bytes were stored, else -1.
ZEL_API int32_t zelSaveOptions(const EngineOptions* in);
