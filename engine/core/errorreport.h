#pragma once
// How the engine reports problems, by how bad they are:
// - ReportError: a notice for the program's main window (ZM_ERROR_TEXT), from any thread;
// - ErrorMessageBox: a box shown by the engine at once (configuration problems);
// - FatalErrorBox: a box after which the process ends with exit code 1.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/wideformat.h"

namespace zel {

constexpr size_t kErrorFormatBytes = 2046;  // formatted text before it is cut
constexpr size_t kErrorNoticeChars = 255;   // what the notice holds

// Formats the text (printf style; the format is always a literal, outside text goes in as an
// argument) and posts it as an ErrorNotice with ZM_ERROR_TEXT to the message window. Each post
// carries its own copy of the notice, so reports in quick succession all arrive intact. Returns -1,
// so that a caller can return its result as its failure.
int32_t ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t ReportErrorText(std::string_view text);

// The engine's error box ("Quintaro Studio Error Message", the warning icon, OK), owned by the
// message window. On the UI thread it waits for the user and returns what the box returns (1 OK,
// 0 closed or not shown). From an engine thread the box is only queued to the UI thread, which may
// be waiting for this thread, and 0 is returned.
int32_t ErrorMessageBoxText(std::u16string_view text);
template <typename... A>
int32_t ErrorMessageBox(std::u16string_view format, const A&... args) {
  return ErrorMessageBoxText(formatWide(format, {FormatArg(args)...}));
}

// A state the engine cannot go on from: the user is told, then the process ends with code 1. The
// text also goes to standard error. From an engine thread the box is shown by the UI thread, which
// then ends the process; when the UI thread does not take it up within a few seconds (it may be
// waiting for this thread) the process ends without the box.
[[noreturn]] void FatalErrorBox(std::u16string_view text);

// How long an engine thread's fatal box waits for the UI thread to take it up (tests shorten it).
void setFatalPickupTimeout(std::chrono::milliseconds t);

// The text of the fatal box for a reason.
std::u16string fatalErrorText(std::u16string_view reason);

}  // namespace zel
