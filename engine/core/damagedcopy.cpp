/*
 * Reads a file whole, with 512 MiB given as the limit, and writes its copy beside it; either step
 * failing gives an empty path.
 */
#include "engine/core/damagedcopy.h"

#include "platform/core/fileio.h"

namespace zel {

namespace {
constexpr size_t kMaxCopyBytes = size_t{512} << 20;
}

std::string keepDamagedCopy(const std::string& path) {
  auto bytes = plat::readFile(path, kMaxCopyBytes);
  if (!bytes) return {};
  std::string copy = path + ".damaged";
  if (!plat::writeFileAtomic(copy, std::span<const uint8_t>(*bytes))) return {};
  return copy;
}

}  // namespace zel
