#pragma once
// Showing a file in the desktop's file manager.
#include <string>

namespace plat {

// Asks the session's file manager to open the file's folder with the file selected
// (org.freedesktop.FileManager1.ShowItems); without one, opens the folder with xdg-open. The path
// goes as a file URL, never through a command line. True when one of them was started.
bool showInFolder(const std::string& path);

}  // namespace plat
