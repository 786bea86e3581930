#pragma once
// Where the program and its data live.
#include <optional>
#include <string>

namespace plat {

// Folder of the running executable (assets/ and plugins/ are found below it).
std::string programFolder();

// The per-user data folder: $XDG_DATA_HOME (or ~/.local/share) + "Talvero Vevuvedeza Inc/Quintaro Studio 9".
std::string defaultDataFolder();

// The data folder to use: the one named on the command line, else $ZEL_DATA_DIR, else the default.
std::string chooseDataFolder(const std::optional<std::string>& fromCommandLine);

// Make the folder (and its parents) when missing; the folder itself gets mode 0700, since it holds
// the user's singers and settings. False when it cannot be made.
bool ensurePrivateFolder(const std::string& path);

// A file of `folder` named `name`: the exact name when it exists, else the first entry whose name
// matches ignoring ASCII letter case (song collections copied from other systems mix "Song.mp3" and
// "Song.CDG"). Returns the full path.
std::optional<std::string> findFileNoCase(const std::string& folder, const std::string& name);

}  // namespace plat
