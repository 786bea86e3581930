#pragma once
// The link to the request service: log-in and polling, the program's actions, the song list and
// karaoke uploads, and their temporary files.
#include "engine/zel_types.h"

// The program's upload progress callback: (1, 0) temporary folder ready, (2, 0) song list copied,
// (3, 0) before the upload, (3, percent) while at most 99.5 % is sent, (4, percent) after that,
// (5, 0) when the upload is over.
typedef void (*ZelUploadCallback)(int32_t code, int32_t value);

// The HTTP library's one-time set-up for the process; returns 21 when it set itself up, else -1.
ZEL_API int32_t zelInitCurl(void);
// Starts the link with the request address: the service's request endpoint, "?", and the login
// fields (username, password, VER; URL-encoded). The address is kept in memory only; the login
// fields travel only in request bodies. The user name comes from the setting "WebApp Username".
// 0 when the poll thread was started; -1 otherwise.
ZEL_API int32_t zelStartServer(const char* address);
// Stops the link; flag 1 with the final reset call to the service (waits up to 5 s), 0 without
// (up to 15 s). 0 when the thread ended (or had ended), -1 when none was known or it did not end
// in time. Posts ZM_WEB_STATUS (0, 0) once it ended.
ZEL_API int32_t zelStopServer(int32_t flag);
// Queues an action ("name&key=value...", at most 65,535 bytes); the actions go one per request in
// the order queued, and a "singerlist" action replaces only a "singerlist" queued right before it:
// 0 when queued (or empty), -1 while the link is not running.
ZEL_API int32_t zelSendAction(const char* action);
// What is playing (already URL-encoded by the program; null or "" for nothing), sent with the
// next poll, which then follows at once: 0; -1 while the link is not running.
ZEL_API int32_t zelUpdateNowPlaying(const char16_t* text);
// How the link reads a request line (11 tab-separated fields) for a guest's picture: 0 when it
// names none (field 7 is no "https://" address, in any letter case); -1 when it does but the
// singer's name (field 8, trimmed of blanks) can name no file, so nothing was fetched; else the
// length of the picture's file name in "Profiles/WebTemp" (the name and ".jpg"), written to
// `name` (`capacity` units with the NUL; -1 when it does not fit).
ZEL_API int32_t zelGuestPictureName(const char* line, char16_t* name, int32_t capacity);
// Sends the text of the rich edit window to the guest with that submitter id: zelSendAction's
// result (-1 also while no reader of rich edit windows is registered).
ZEL_API int32_t zelSendReply(ZelWindow richEdit, const char* submitter);

// With a callback and a text beginning "checkfirst": checks the credentials (0 when the service
// answered "OK", else -1). Otherwise exports the song index filtered by the "FWRO AUD", "FWRO
// CDG" and "FWRO VID" switches, compacts and zips it and uploads it: 0 when done (whatever the
// upload's outcome; the service's reply is left in the text, at least 300 characters), -2 on a
// failure before the upload (reported as a ZM_ERROR_TEXT notice).
ZEL_API int32_t zelCreateServerDB(ZelUploadCallback callback, char16_t* text);
// Uploads the file (null: only checks the credentials) to the user's address on the service;
// the reply goes to `reply` (300 characters) when given. 0; for a check 0 only when the service
// answered "OK". -1 when the link is not logged in, the user name cannot be a host name, another
// upload does not end, or the file is missing.
ZEL_API int32_t zelSendKarFile(const char16_t* path, char16_t* reply, ZelUploadCallback callback);
// Removes every karaoke upload folder left behind: 0; -1 when the temporary folder cannot be read.
ZEL_API int32_t zelDeleteTempFiles(void);

// Developer tools and tests only (the program never calls it): a CA file to trust in place of the
// system's (null or "": the system's) and host overrides, "HOST:PORT:ADDRESS" lines separated by
// line feeds, for transfers started afterwards. Certificates are always checked. Returns 0.
ZEL_API int32_t zelSetLinkTransport(const char* caFile, const char* resolve);
