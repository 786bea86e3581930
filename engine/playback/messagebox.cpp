/*
 * Builds a message box, shows it through the UI service and turns the pressed button into a small
 * result code. zelMessageBox first looks for a remembered answer, then fills a BoxContent, which
 * showBox brings to the UI thread and present hands to the service. An accepted answer with the
 * check box ticked can be stored in the settings, and the next call with that key then returns
 * without a box.
 */
#include "engine/playback/messagebox.h"

#include "engine/playback/settingsstore.h"
#include "engine/playback/uiservices.h"
#include "platform/window/window.h"

namespace zel {

namespace {

// The request only borrows pointers into `box` and the local button list, so both must stay alive
// until the service returns.
intptr_t present(const BoxContent& box, int32_t* checkedOut) {
  ZelUiServices s = uiServices();
  if (!s.messageBox) return kZelBoxFailed;
  std::vector<ZelMessageButton> buttons;
  buttons.reserve(box.buttons.size());
  for (auto& [id, label] : box.buttons) buttons.push_back(ZelMessageButton{id, label.c_str()});
  ZelMessageBoxRequest r{};
  r.owner = box.owner;
  r.title = box.title.c_str();
  r.instruction = box.instruction.c_str();
  r.text = box.text.c_str();
  r.footer = box.footer.c_str();
  r.checkText = box.checkText.c_str();
  r.checked = box.checked ? 1 : 0;
  r.icon = box.icon;
  r.systemModal = box.systemModal ? 1 : 0;
  r.buttonCount = static_cast<int32_t>(buttons.size());
  r.buttons = buttons.data();
  r.defaultButton = box.defaultButton;
  r.escapeButton = box.escapeButton;
  int32_t checked = r.checked;
  int32_t answer = s.messageBox(&r, &checked);
  *checkedOut = checked;
  return answer;
}

}  // namespace

std::optional<BoxAnswer> showBox(const BoxContent& box, BoxWait wait, std::function<bool()> giveUp) {
  if (!uiServices().messageBox) return std::nullopt;
  // Without waiting, the box is posted as a copy and its answer is dropped. On the UI thread, or
  // with no queue, even BoxWait::No goes on to the call below.
  if (wait == BoxWait::No && !plat::onUiThread() && plat::uiQueue()) {
    postToUiThread([box] {
      int32_t checked = 0;
      present(box, &checked);
    });
    return std::nullopt;
  }
  // Shared with the task, not a reference to a local, so the flag stays valid if the wait is given
  // up before the task has finished.
  auto checked = std::make_shared<int32_t>(0);
  std::optional<intptr_t> r =
      runOnUiThread([box, checked] { return present(box, checked.get()); }, std::move(giveUp));
  if (!r) return std::nullopt;
  return BoxAnswer{static_cast<int32_t>(*r), *checked != 0};
}

// Returns 1 for Yes or OK, 9 for the same with a ":" key's box ticked, 0 for No or when there is
// no answer, and -1 when an offered Cancel ends the box.
int32_t zelMessageBox(const MessageArgs& a, BoxWait wait, std::function<bool()> giveUp) {
  const bool hasKey = !a.key.empty();
  // A plain key names a setting, ":Text" brings its own check box label, and a key starting with
  // "0" gets the standard label.
  const bool plainKey = hasKey && a.key.front() != ':' && a.key.front() != '0';
  const bool labelKey = hasKey && a.key.front() == ':';
  std::string memory = plainKey ? std::string(kNoAskPrefix) + std::string(a.key) : std::string();

  // 1. A remembered answer: no box at all.
  if (plainKey && SettingsStore::global().getRegInt(memory, 0) == 1) return 1;

  int32_t buttons = a.buttons;
  BoxContent box;
  // Adding 99 asks for a ticked check box: 100 means ticked, with buttons = 1, which adds Cancel.
  if (buttons >= 99) {
    box.checked = true;
    buttons -= 99;
  }
  const bool cancel = buttons == 1;
  box.owner = a.owner;
  box.title = "Quintaro Studio: " + std::string(a.title);
  if (!a.kind.empty()) box.instruction = a.kind;
  else box.instruction = a.question ? "Confirmation" : a.warning ? "Error" : "Information";
  box.text = a.text;
  box.footer = a.footer;
  box.icon = a.warning ? kZelIconWarning : kZelIconInformation;
  if (labelKey) box.checkText = a.key.substr(1);
  else if (hasKey) box.checkText = a.question ? kAskAgainQuestion : kAskAgainNotice;
  // Without a label there is no check box to show, so it must not count as ticked.
  if (box.checkText.empty()) box.checked = false;
  if (a.question) {
    box.buttons = {{kZelIdYes, "Yes"}, {kZelIdNo, "No"}};
    box.defaultButton = kZelIdYes;
  } else {
    box.buttons = {{kZelIdOk, "OK"}};
    box.defaultButton = kZelIdOk;
  }
  if (cancel) box.buttons.push_back({kZelIdCancel, "Cancel"});
  // The dialog can always be cancelled (Escape, its close button): as Cancel when offered.
  box.escapeButton = cancel ? int32_t{kZelIdCancel} : int32_t{kZelBoxClosed};

  std::optional<BoxAnswer> ans = showBox(box, wait, std::move(giveUp));
  if (!ans || ans->button == kZelBoxFailed) return 0;
  if (ans->button == kZelIdYes || ans->button == kZelIdOk) {
    if (ans->checked && !box.checkText.empty()) {
      if (labelKey) return 9;
      // A "0" key shows the check box but names no setting: nothing is stored for it.
      if (plainKey) SettingsStore::global().setRegInt(memory, 1);
    }
    return 1;
  }
  if (ans->button == kZelIdNo) return 0;
  // Closing the box counts as Cancel only if Cancel was offered, otherwise as No.
  return cancel ? -1 : 0;
}

}  // namespace zel
