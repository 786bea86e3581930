#pragma once
// The files of a saved singer in the data folder's "Profiles": its picture, the picture's
// thumbnail, its polaroid, a guest's picture waiting for review and its songs file.
//
// A singer's name becomes part of a path only here. Names that could reach outside the folder
// (anything but the singer-name characters, which hold no '/' and no '.') name no file at all.
// Singer names match ignoring letter case, so a singer's file is found whatever case its name
// was written in; files are made under the singer's own spelling.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

enum class ProfileFile { Picture, Thumbnail, Polaroid, WebPicture, Songs };

class ProfileFiles {
 public:
  // The file-name stem for a singer's name, or nullopt when the name may not name a file.
  static std::optional<std::string> stem(std::u16string_view name);

  static std::string profilesFolder();                // <data>/Profiles
  static std::string folderOf(ProfileFile kind);
  static std::string_view extensionOf(ProfileFile kind);

  // Where the file of this kind is made for the name.
  static std::optional<std::string> path(ProfileFile kind, std::u16string_view name);
  // The existing file of this kind for the name, found ignoring letter case.
  static std::optional<std::string> existing(ProfileFile kind, std::u16string_view name);
  // Every existing file of this kind whose name matches ignoring case.
  static std::vector<std::string> allSpellings(ProfileFile kind, std::u16string_view name);

  // Deletes every spelling of the file; true when none is left.
  static bool remove(ProfileFile kind, std::u16string_view name);
  // Deletes the spellings other than the one `path` gives (after that one was written).
  static void removeOtherSpellings(ProfileFile kind, std::u16string_view name);
  // Moves the file from the old name to the new one, replacing what is there; true when there
  // was nothing to move or it moved.
  static bool move(ProfileFile kind, std::u16string_view oldName, std::u16string_view newName);

  // Moves the file of a name from the previous version, which may break today's rules: it is
  // found among the folder's entries by name, never made into a path itself.
  static bool moveLegacy(ProfileFile kind, std::string_view oldNameUtf8, std::u16string_view newName);

  static bool makeFolders();
};

}  // namespace zel
