#include "engine/playback/messagebox.h"

#include "engine/playback/settingsstore.h"
#include "engine/playback/uiservices.h"
#include "platform/window/window.h"

namespace zel {

namespace {

intptr_t present(const BoxSpec& spec, int32_t* checkedOut) {
  ZelUiServices s = uiServices();
  if (!s.messageBox) return kZelBoxFailed;
  std::vector<ZelMessageButton> buttons;
  buttons.reserve(spec.buttons.size());
  for (auto& [id, label] : spec.buttons) buttons.push_back(ZelMessageButton{id, label.c_str()});
  ZelMessageBoxRequest r{};
  r.owner = spec.owner;
  r.title = spec.title.c_str();
  r.instruction = spec.instruction.c_str();
  r.text = spec.text.c_str();
  r.footer = spec.footer.c_str();
  r.checkText = spec.checkText.c_str();
  r.checked = spec.checked ? 1 : 0;
  r.icon = spec.icon;
  r.systemModal = spec.systemModal ? 1 : 0;
  r.buttonCount = static_cast<int32_t>(buttons.size());
  r.buttons = buttons.data();
  r.defaultButton = spec.defaultButton;
  r.escapeButton = spec.escapeButton;
  int32_t checked = r.checked;
  int32_t answer = s.messageBox(&r, &checked);
  *checkedOut = checked;
  return answer;
}

}  // namespace

std::optional<BoxAnswer> showBox(const BoxSpec& spec, BoxWait wait, std::function<bool()> giveUp) {
  if (!uiServices().messageBox) return std::nullopt;
  if (wait == BoxWait::No && !plat::onUiThread() && plat::uiQueue()) {
    postToUiThread([spec] {
      int32_t checked = 0;
      present(spec, &checked);
    });
    return std::nullopt;
  }
  auto checked = std::make_shared<int32_t>(0);
  std::optional<intptr_t> r =
      runOnUiThread([spec, checked] { return present(spec, checked.get()); }, std::move(giveUp));
  if (!r) return std::nullopt;
  return BoxAnswer{static_cast<int32_t>(*r), *checked != 0};
}

int32_t zelMessageBox(const MessageArgs& a, BoxWait wait, std::function<bool()> giveUp) {
  const bool hasKey = !a.key.empty();
  const bool plainKey = hasKey && a.key.front() != ':' && a.key.front() != '0';
  const bool labelKey = hasKey && a.key.front() == ':';
  std::string memory = plainKey ? std::string(kNoAskPrefix) + std::string(a.key) : std::string();

  // 1. A remembered answer: no box at all.
  if (plainKey && SettingsStore::global().getRegInt(memory, 0) == 1) return 1;

  int32_t buttons = a.buttons;
  BoxSpec spec;
  if (buttons >= 99) {
    spec.checked = true;
    buttons -= 99;
  }
  const bool cancel = buttons == 1;
  spec.owner = a.owner;
  spec.title = "Quintaro Studio: " + std::string(a.title);
  if (!a.kind.empty()) spec.instruction = a.kind;
  else spec.instruction = a.question ? "Confirmation" : a.warning ? "Error" : "Information";
  spec.text = a.text;
  spec.footer = a.footer;
  spec.icon = a.warning ? kZelIconWarning : kZelIconInformation;
  if (labelKey) spec.checkText = a.key.substr(1);
  else if (hasKey) spec.checkText = a.question ? kAskAgainQuestion : kAskAgainNotice;
  if (spec.checkText.empty()) spec.checked = false;
  if (a.question) {
    spec.buttons = {{kZelIdYes, "Yes"}, {kZelIdNo, "No"}};
    spec.defaultButton = kZelIdYes;
  } else {
    spec.buttons = {{kZelIdOk, "OK"}};
    spec.defaultButton = kZelIdOk;
  }
  if (cancel) spec.buttons.push_back({kZelIdCancel, "Cancel"});
  // The dialog can always be cancelled (Escape, its close button): as Cancel when offered.
  spec.escapeButton = cancel ? int32_t{kZelIdCancel} : int32_t{kZelBoxClosed};

  std::optional<BoxAnswer> ans = showBox(spec, wait, std::move(giveUp));
  if (!ans || ans->button == kZelBoxFailed) return 0;
  if (ans->button == kZelIdYes || ans->button == kZelIdOk) {
    if (ans->checked && !spec.checkText.empty()) {
      if (labelKey) return 9;
      // A "0" key shows the check box but names no setting: nothing is stored for it.
      if (plainKey) SettingsStore::global().setRegInt(memory, 1);
    }
    return 1;
  }
  if (ans->button == kZelIdNo) return 0;
  return cancel ? -1 : 0;
}

}  // namespace zel
