#pragma once
// The engine-wide table of open song files. Every reader and writer of song files opens them
// here, so that one file has one descriptor however many parts of the engine hold it.
//
// A file is identified by its device and inode (two names that differ only in letter case are
// two files). Holders share the descriptor but never its file position: read and write it with
// pread/pwrite only.
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

constexpr int kSharedFileEntries = 240;
constexpr size_t kMaxPathUnits = 259;  // longest path the song files accept, in UTF-16 units

// Mode bit: on input, demand a read-write descriptor; on output, the descriptor is read-write.
constexpr int kSharedReadWrite = 1;

// Opens `path` (absolute) or takes one more reference on its entry: 1 with the descriptor in
// *fd, 0 on failure (*fd = -1). Without kSharedReadWrite in *mode the file is opened read-write
// when it can be and read-only otherwise, and a missing file is never created; with it, only a
// read-write descriptor will do and a missing file is created. *mode (optional) receives
// kSharedReadWrite or 0.
int openSharedFile(std::u16string_view path, int* fd, int* mode);

// Gives back one reference taken under `path`; sets *fd to -1 when it found the entry. The file
// is closed with its last reference.
void closeSharedFile(std::u16string_view path, int* fd);

// Renames `tempPath` (a finished file in the same folder) over `fullPath` (as fullSongPath gives
// it) and points every shared descriptor of the file it replaces at the new file, keeping the
// descriptor numbers, so holders read the new file from then on. False (errno set, nothing
// renamed) when the rename fails.
bool replaceSharedFile(const std::string& tempPath, const std::string& fullPath);

// Entries in use (tests check that nothing stays open).
int sharedFilesInUse();

// The absolute, lexically normal UTF-8 form of an absolute path; empty when it is not absolute
// or too long.
std::string fullSongPath(std::u16string_view path);

}  // namespace zel
