#include "engine/core/engineutils.h"

#include <cmath>

#include "platform/core/text.h"

namespace zel {

namespace {
constexpr size_t kPathUnits = 260;
// A dropped-file list longer than this is not one.
constexpr size_t kMaxListUnits = size_t{1} << 24;
}  // namespace

int32_t EngineUtils::dec2Db(int32_t percent) {
  const double v = percent * 0.01;
  if (v <= 0.0) return -96;
  return static_cast<int32_t>(std::trunc(20.0 * std::log10(v)));
}

int32_t EngineUtils::grabFileFromList(const char16_t* list, int32_t n, char16_t* out) {
  if (!list || list[0] == 0) return 0;
  int32_t counted = 0;
  size_t at = 0;
  while (at < kMaxListUnits && list[at] != 0) {
    const size_t len = plat::u16nlen(list + at, kMaxListUnits - at);
    const std::u16string_view entry(list + at, len);
    // An entry that does not fit the caller's buffer would come back cut: another file.
    if (entry[0] == u'/' && len < kPathUnits) {
      if (counted == n && out) {
        plat::copyToField(out, kPathUnits, entry);
        return 0;
      }
      ++counted;
    }
    at += len + 1;
  }
  if (n < 0 || n >= counted) return counted;
  return 0;
}

int32_t EngineUtils::stripPath(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? 0 : static_cast<int32_t>(slash + 1);
}

}  // namespace zel
