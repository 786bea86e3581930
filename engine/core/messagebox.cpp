/*
 * Turns a message request into a dialog and the user's answer into a small result code.
 * zelMessageBox() first looks for a remembered answer, then fills a BoxContent from the flags and
 * the key. showBox() brings it to the UI thread, waiting or only queueing, and present() hands it
 * to the installed dialog as a plain C request. The tick for not asking again is stored by one
 * shared step, whether the box was waited for or queued.
 */
#include "engine/core/messagebox.h"

#include <cstring>

#include "engine/core/settingsstore.h"
#include "engine/core/uiservices.h"
#include "platform/window/window.h"

namespace zel {

namespace {

// The request holds bare pointers into `box` and `buttons`, so both must stay alive until the
// dialog returns.
intptr_t present(const BoxContent& box, int32_t* checkedOut) {
  ZelUiServices s = uiServices();
  // Tested again although showBox() did so: a queued box runs later, when the dialog may no longer
  // be installed.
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

std::optional<BoxAnswer> showBox(const BoxContent& box, BoxWait wait, std::function<bool()> giveUp,
                                 std::function<void(const BoxAnswer&)> later) {
  if (!uiServices().messageBox) return std::nullopt;
  if (wait == BoxWait::No && !plat::onUiThread() && plat::uiQueue()) {
    // The box is captured by copy because the caller goes on, and may drop its own, before the
    // user sees it.
    postToUiThread([box, later = std::move(later)] {
      int32_t checked = 0;
      const int32_t button = static_cast<int32_t>(present(box, &checked));
      if (later) later(BoxAnswer{button, checked != 0});
    });
    return std::nullopt;
  }
  // Shared with the closure, so the flag stays valid even if the closure outlives a wait that gave
  // up.
  auto checked = std::make_shared<int32_t>(0);
  std::optional<intptr_t> r =
      runOnUiThread([box, checked] { return present(box, checked.get()); }, std::move(giveUp));
  if (!r) return std::nullopt;
  return BoxAnswer{static_cast<int32_t>(*r), *checked != 0};
}

// The result only views the caller's strings, which must outlive it.
MessageArgs messageArgsOf(ZelWindow owner, const char* text, const char* title, int32_t warning,
                          const char* kind, const char* key, int32_t question, const char* footer,
                          int32_t buttons) {
  constexpr size_t kMaxText = size_t{1} << 20;
  auto view = [](const char* s) { return s ? std::string_view(s, strnlen(s, kMaxText)) : std::string_view(); };
  MessageArgs a;
  a.owner = owner;
  a.text = view(text);
  a.title = view(title);
  a.kind = view(kind);
  a.key = view(key);
  a.footer = view(footer);
  a.warning = warning != 0;
  a.question = question != 0;
  a.buttons = buttons;
  return a;
}

int32_t zelMessageBox(const MessageArgs& a, BoxWait wait, std::function<bool()> giveUp) {
  const bool hasKey = !a.key.empty();
  // The key's first character chooses its use: "foo" is stored as "noask: foo", ":Keep" labels the
  // check box "Keep", and a leading "0" gives the standard label.
  const bool plainKey = hasKey && a.key.front() != ':' && a.key.front() != '0';
  const bool labelKey = hasKey && a.key.front() == ':';
  std::string memory = plainKey ? std::string(kNoAskPrefix) + std::string(a.key) : std::string();

  // 1. A remembered answer: no box at all.
  if (plainKey && SettingsStore::global().getRegInt(memory, 0) == 1) return 1;

  int32_t buttons = a.buttons;
  BoxContent box;
  // One number carries two choices: from 99 up the box starts ticked, and a rest of 1 adds Cancel.
  // So 100 is ticked with Cancel, 99 ticked without.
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
  // Without a label there is no check box, so a starting tick is dropped.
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

  // A "0" key shows the check box but names no setting: nothing is stored for it.
  auto remember = [plainKey, memory, withCheck = !box.checkText.empty()](const BoxAnswer& ans) {
    const bool yes = ans.button == kZelIdYes || ans.button == kZelIdOk;
    if (yes && ans.checked && withCheck && plainKey) SettingsStore::global().setRegInt(memory, 1);
  };
  // A box queued without waiting still remembers "Don't Show This Again" when it is answered.
  std::optional<BoxAnswer> ans = showBox(box, wait, std::move(giveUp), remember);
  // A queued box, a wait that gave up and a dialog that failed all give 0, the same as No.
  if (!ans || ans->button == kZelBoxFailed) return 0;
  if (ans->button == kZelIdYes || ans->button == kZelIdOk) {
    // A ticked box with the caller's own label is reported as 9 and never stored.
    if (ans->checked && labelKey && !box.checkText.empty()) return 9;
    // showBox() calls `later` only for queued boxes, so an answer that was waited for is
    // remembered here.
    remember(*ans);
    return 1;
  }
  if (ans->button == kZelIdNo) return 0;
  return cancel ? -1 : 0;
}

}  // namespace zel
