#pragma once
// File moves and deletions for the program (capture files, downloaded pictures).
#include <string>

namespace zel {

// Moves `from` to `to`, replacing a file there; the move is on disk when this returns (file and
// folder synced). Across file systems the file is copied to a temporary file beside the target,
// synced, renamed over it, and the source removed. False when the file was not moved (the target
// is then as it was).
bool moveFileReplacing(const std::string& from, const std::string& to);

// True when no file is at the path afterwards (deleted now, or there was none).
bool deleteFile(const std::string& path);

}  // namespace zel
