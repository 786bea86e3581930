#pragma once
// The temporary files of the uploads live in one private folder of this process (mode 0700, a
// name no one else can guess or plant in advance), made on first use under $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp. Every temporary item and every delete stays inside it.
#include <cstdint>
#include <mutex>
#include <string>

namespace zel {

class LinkTempFolder {
 public:
  static LinkTempFolder& global();
  ~LinkTempFolder();

  static constexpr const char* kExportFolder = "zelsrv1.tmd";

  // The folder, made when missing; empty when it cannot be made.
  std::string root();
  // A new folder "zel<n>.tmx" inside it (the karaoke upload's); empty on failure.
  std::string makeUploadFolder();
  // The song-list export's folder inside it, made when missing; empty on failure.
  std::string exportFolder();

  // True for a path strictly inside the folder that has no "." or ".." part.
  bool contains(const std::string& path);
  // Deletes, with everything in it, the item directly inside the folder that holds `path`:
  // 0, or -1 for a path that is not inside the folder.
  int32_t deleteSubfolder(const std::string& path);
  // Deletes every "zel*.tmx" item of the folder: 0 (also when the folder was never made), -1 when
  // it cannot be read. An empty folder is removed as well.
  int32_t deleteUploadFolders();

  // Tests: removes the folder and starts over.
  void resetForTesting();

 private:
  LinkTempFolder() = default;
  std::string rootLocked();
  void removeAllLocked();

  std::mutex m_;
  std::string root_;
  unsigned next_ = 0;
};

}  // namespace zel
