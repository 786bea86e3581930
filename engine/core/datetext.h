#pragma once
// The short date and time text of the lists ("last performed", "added").
#include <cstdint>
#include <string>

namespace zel {

constexpr uint32_t kTimeNever = 0xFFFFFFFFu;
constexpr size_t kDateTextChars = 120;
constexpr int64_t kRecentSeconds = 82'800;  // 23 hours

// "- never -" for kTimeNever, "--:--" for 0. Otherwise the local time of `t` (Unix seconds): with
// `recent` and t within the last 23 hours only the time; with `recent` otherwise only the date;
// without it the date, a blank and the time. Dates are the user's short date, times the user's
// time format without seconds. `now` is the current Unix time.
std::u16string shortDateTimeText(uint32_t t, bool recent, int64_t now);

// Writes the text into `out` (room for 120 characters with the terminator); 0.
int32_t FormatShortDateTime(uint32_t t, char16_t* out, int32_t recent);

}  // namespace zel
