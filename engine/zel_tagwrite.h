#pragma once
// Writing tags back: a song's ID3 tags and cover into its .mp3 or karaoke archive, and the
// display title of an .mp4. Every write replaces the file whole (a temporary file beside it,
// synced and renamed over it), so a save that is cut short leaves the song as it was.
#include "engine/zel_types.h"

// Saves the tags of the song in song-file slot `slot` (1..63) from `edited`: title, artist,
// album, comment, genre text, display title, year, track, total and genre number. The first tag
// block is rewritten as ID3v2.3 keeping the frames it does not edit (converted to 2.3), the
// ID3v1 tail is rewritten, and with `dropExtraTags` non-zero the tag blocks stacked behind the
// first go. A karaoke archive keeps every other member byte for byte. The cover follows
// `edited->coverBitmap`:
//   - the slot's own cover (zelGetSongCover): the old picture stays, and a cover attached
//     with zelAddCoverArt since is not written (the edit was undone);
//   - none: the old picture goes and an attached cover, if any, is written in its place;
//   - any other picture: an attached cover is written, else the old picture stays.
// After the save the slot's own cover is the one in the file (zelGetSongCover), and the
// attached cover is done with. Covers it replaced stay valid until the song is closed.
// 1 when the file was written; 0 for a bad slot, a file that is neither an .mp3 nor an archive,
// a file we may not write, or a failed write (the file is then unchanged).
ZEL_API int32_t zelZipSave(int32_t slot, int32_t dropExtraTags, const TagRecord* edited);

// The number of tag blocks behind the first at the start of the slot's song, with their total
// size in `bytes`; 0 for a bad or empty slot or a missing output.
ZEL_API int32_t zelCheckExtraTags(int32_t slot, int32_t* bytes);

// A picture file made into the slot's new cover (its centred square, at most 800 x 800, JPEG of
// quality 85), saved with the next zelZipSave. Returns a picture of it that the caller owns
// (free it with zelFreeImage), or null for a bad slot or a file that is no picture (the slot
// keeps the cover attached before).
ZEL_API ZelImage* zelAddCoverArt(int32_t slot, const char16_t* picturePath);

// Lets go of the cover attached to the slot and not saved yet: call it when the editor removes
// the new picture or undoes its changes. 1 when there was one, else 0.
ZEL_API int32_t zelRemoveCoverArt(int32_t slot);

// The cover the slot's song shows now: the one it was loaded with, or the one the last
// zelZipSave wrote (null once a save removed it). Owned by the slot and valid until the song is
// closed; null for none or a bad slot. The editor hands it back to the line after a save.
ZEL_API ZelImage* zelGetSongCover(int32_t slot);

// The display title of an .mp4 into `out` (UTF-8, NUL-terminated, at most outSize - 1 bytes);
// empty when it has none. Nothing happens without a path, an output, or with outSize <= 0.
ZEL_API void zelReadMP4Title(const char16_t* path, char* out, int32_t outSize);

// Writes the display title of an .mp4 (UTF-8; null or empty removes it): 1 when done, 0 when
// the file cannot be written or read or its boxes cannot be followed to its end, -1 for a missing
// path or one not ending ".mp4" (any case).
ZEL_API int32_t zelWriteMP4Title(const char16_t* path, const char* title);

// For the developer tool: the song at `path` loaded into a song-file slot as a line loads it,
// with its tags in `tags` (optional). The slot number, or 0 when the song cannot be loaded.
ZEL_API int32_t zelToolLoadSong(const char16_t* path, TagRecord* tags);
// Frees a slot zelToolLoadSong gave: 0, or -1 when it is not the tool's.
ZEL_API int32_t zelToolFreeSong(int32_t slot);
