#pragma once
// The message box service: every box of the system goes through here and is shown by the
// program's dialog (zelSetUiServices) on the UI thread.
//
// On the UI thread a box runs modally and its answer is returned. An engine thread that needs
// the answer waits for the UI thread (until its giveUp says so); one that does not need it only
// queues the box, because the UI thread may at that moment be waiting for that very thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/zel_ui.h"

namespace zel {

struct BoxContent {
  ZelWindow owner = 0;
  std::string title, instruction, text, footer, checkText;
  bool checked = false;
  int32_t icon = kZelIconInformation;
  bool systemModal = false;
  std::vector<std::pair<int32_t, std::string>> buttons;  // id, label
  int32_t defaultButton = 0;
  int32_t escapeButton = kZelBoxClosed;
};

struct BoxAnswer {
  int32_t button = kZelBoxFailed;
  bool checked = false;
};

enum class BoxWait { ForAnswer, No };

// The box through the program's dialog. nullopt when no answer is known: no dialog installed,
// the wait gave up, or a box queued from another thread without waiting; such a box hands its
// answer to `later` on the UI thread once the user gave it.
std::optional<BoxAnswer> showBox(const BoxContent& box, BoxWait wait = BoxWait::ForAnswer,
                                 std::function<bool()> giveUp = {},
                                 std::function<void(const BoxAnswer&)> later = {});

// What zelMessage does (see engine/zel_ui.h for the arguments and results).
struct MessageArgs {
  ZelWindow owner = 0;
  std::string_view text, title, kind, key, footer;
  bool warning = false;
  bool question = false;
  int32_t buttons = 0;
};
int32_t zelMessageBox(const MessageArgs& a, BoxWait wait = BoxWait::ForAnswer,
                      std::function<bool()> giveUp = {});
// zelMessage's arguments (null texts as empty ones, texts cut at 1 MiB).
MessageArgs messageArgsOf(ZelWindow owner, const char* text, const char* title, int32_t warning,
                          const char* kind, const char* key, int32_t question, const char* footer,
                          int32_t buttons);

constexpr std::string_view kNoAskPrefix = "noask: ";
constexpr std::string_view kAskAgainQuestion = "Don't Ask Again (Always Yes)";
constexpr std::string_view kAskAgainNotice = "Don't Show This Again";

}  // namespace zel
