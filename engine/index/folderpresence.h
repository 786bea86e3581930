#pragma once
// Whether the disk of a search folder is there. A folder counts as missing only when it does not
// exist, or when it is a mount point with nothing mounted on it (a disk not plugged in) or with
// nothing in it. An ordinary empty folder is there: its songs were deleted, and a full run sweeps
// them out of the index.
#include <optional>
#include <string>
#include <string_view>

namespace zel {

class FolderPresence {
 public:
  // The system's tables: the mount points it knows of ("/etc/fstab") and those mounted now
  // ("/proc/self/mountinfo").
  static bool present(const std::string& folder);
  // The same with the tables' texts given.
  static bool present(const std::string& folder, std::string_view fstab,
                      std::string_view mountinfo);

  // Tests stand in their own tables (nullopt: the system's again).
  static void setTablesForTesting(std::optional<std::string> fstab,
                                  std::optional<std::string> mountinfo);
};

}  // namespace zel
