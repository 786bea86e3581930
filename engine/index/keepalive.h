#pragma once
// The keep-alive file that keeps the disks of the search folders awake: ".keepalive.zel" with a
// line of text that changes at every write.
#include <cstdint>
#include <string>

namespace zel {

class KeepAlive {
 public:
  static constexpr const char* kFileName = ".keepalive.zel";

  // Writes the file on the disk of `folder` (an absolute folder; "/" stands for the system's
  // own disk, whose file goes to the user's private temporary folder): 0, else -1.
  static int32_t write(const std::string& folder);

  // Where the file for `folder` goes; empty when `folder` is not usable.
  static std::string fileFor(const std::string& folder);
};

}  // namespace zel
