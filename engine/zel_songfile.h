#pragma once
// Song files: what a path is, karaoke archives, and a song's tags and length.
#include "engine/zel_types.h"

// The file-type code of `path` (NUL-terminated): 0 not recognised, too short (under 5) or too
// long (over 259) or missing; 1 other audio; 2 MP3; 3 MP3 with a CD+G file of the same name
// beside it; 4 karaoke archive (".zip", ".7z", ".kz"); 5 video; 256 ".pls"; 512 ".m3u",
// ".m3u8" or ".zel". A ".cdg" path whose ".mp3" lies beside it is rewritten in place to that ".mp3".
ZEL_API int32_t zelWhatIsIt(char16_t* path);

// 1 when the path's extension is a video type, 0 when not, -1 for a null or empty path. A path
// that begins with a blank asks for the video patterns instead: they are copied into `path`,
// which must hold 61 units, and the result is 0.
ZEL_API int32_t zelIsVideoType(char16_t* path);

// 0 when the archive's directory names an MP3 member and a CD+G member, 1 when it does not or
// cannot be read, -1 for a path of 260 units or more.
ZEL_API int32_t zelCheckZip(const char16_t* path);

// For the developer tool: the song at `path` read as the song index reads it, so that both tell
// the same. `tags` receives the tags that reader finds (ID3v2, else an ID3v1 tail; a genre given
// only by number gets the genre list's name), with title and artist as the index holds them
// (from the file name where the tags name none); `lengthSeconds` the length the index stores;
// `cdgPackets` the CD+G packets a player line loads with the song. Each output is optional. 0
// when anything was read, -1 when nothing was.
ZEL_API int32_t zelReadSongInfo(const char16_t* path, TagRecord* tags, int32_t* lengthSeconds,
                                int32_t* cdgPackets);

// For the developer tool: whether the song at `path` opens on a player line: 0 when it does, -1
// when not, with the reason in words in `why` (UTF-8, cut to `capacity` bytes with the NUL):
// an archive's "not a zip archive", a member's unsupported compression method or encryption.
ZEL_API int32_t zelSongLoadError(const char16_t* path, char* why, int32_t capacity);

// For the developer tool: one member of a zip archive, by its name, decoded whole and checked.
// Returns the member's size and copies it into `buffer` when `size` is enough (call with a null
// buffer to learn the size); -1 when there is no such member, -2 when it cannot be decoded
// (encrypted, unknown method, too large, corrupt or a bad CRC).
ZEL_API int32_t zelZipExtract(const char16_t* archive, const char16_t* member, uint8_t* buffer,
                              int32_t size);
// Why zelZipExtract could not decode the member: 0 when it can be had; else -1 with the reason in
// `why` (UTF-8, at most capacity - 1 bytes; empty when the member is not there).
ZEL_API int32_t zelZipExtractError(const char16_t* archive, const char16_t* member, char* why,
                                   int32_t capacity);
