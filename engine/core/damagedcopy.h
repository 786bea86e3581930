#pragma once
// A show file that loaded only in part is kept aside before the next save writes over it, so
// that what could not be read is not lost for good.
#include <string>

namespace zel {

// Copies the file to "<path>.damaged" (replacing an older copy). Returns the copy's path, or
// empty when it could not be made.
std::string keepDamagedCopy(const std::string& path);

}  // namespace zel
