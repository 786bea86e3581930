#pragma once
// Checks and clean-up of the data folder as a whole.
#include <optional>
#include <string>

namespace zel {

// Nothing when a file can be made, written and synced in the folder; else why not.
std::optional<std::string> dataFolderUnwritable(const std::string& folder);

// The mode of a file the engine makes at `path`: its owner's only inside the engine's data
// folder, the usual mode elsewhere (a file the user asked for in a folder of their own).
unsigned fileModeFor(const std::string& path);

// Whether a file name is one of our own temporaries: a store's "<name>.tmp" and six hex digits,
// or a copy's "<name>.zeltmp-" and six letters or digits.
bool isOwnTemporaryName(std::string_view name);

// Removes the temporaries of our own naming that an interrupted save left in the folder and its
// subfolders (symbolic links are not followed). Only while no other copy writes there, so that
// no save in progress loses its file. Returns how many went.
int sweepStaleTemporaries(const std::string& folder);

}  // namespace zel
