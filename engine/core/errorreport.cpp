/*
 * Carries problems to the user at three strengths. A notice is formatted into a stack buffer, cut
 * to a fixed size and posted to the message window; the error box is cut likewise and goes to
 * zelMessageBox. The fatal path writes its text to standard error, then shows its box directly or
 * hands it to the UI queue, with a shared flag telling the failing thread that the box was taken
 * up. Both fatal routes end in endProcess.
 */
#include "engine/core/errorreport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "engine/core/messagebox.h"
#include "engine/core/messages.h"
#include "engine/core/uiservices.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace zel {

namespace {

std::atomic<int64_t> g_fatalPickupMs{5000};
constexpr size_t kBoxTextChars = 2046;
constexpr size_t kBoxTextBytes = 2048;

[[noreturn]] void endProcess(int code) {
  std::fflush(nullptr);
  ::_exit(code);  // other engine threads may still run; no static teardown under them
}

[[noreturn]] void finish(int code) { endProcess(code); }

}  // namespace

int32_t ReportErrorText(std::string_view text) {
  ErrorNotice n;
  std::memset(&n, 0, sizeof n);
  // Cut twice: to 2046 bytes first, then to what the notice holds. The struct was zeroed, so
  // whatever the copy does not cover stays zero.
  text = plat::utf8Prefix(text.substr(0, std::min(text.size(), kErrorFormatBytes)), kErrorNoticeChars);
  std::memcpy(n.text, text.data(), text.size());
  n.kind = 2;
  n.reserved = 0;
  postMessage(plat::WindowEvent::withBytes(
      ZM_ERROR_TEXT, std::string_view(reinterpret_cast<const char*>(&n), sizeof n),
      plat::PayloadAt::WParam, 0));
  return -1;
}

int32_t ReportError(const char* format, ...) {
  if (!format) return -1;
  char buf[kErrorFormatBytes + 2];
  va_list ap;
  va_start(ap, format);
  // At most 2046 bytes plus the terminator are written, but n is the uncut length: for a 3000-byte
  // text it is 3000. The length is therefore taken from the buffer below.
  int n = std::vsnprintf(buf, sizeof buf - 1, format, ap);
  va_end(ap);
  if (n < 0) return ReportErrorText("");
  return ReportErrorText(std::string_view(buf, std::strlen(buf)));
}

int32_t ErrorMessageBoxText(std::u16string_view text) {
  text = text.substr(0, plat::utf16PrefixLength(text, kBoxTextChars));
  std::string utf8 = plat::utf16ToUtf8(text);
  // The second cut is needed because one UTF-16 unit can take three UTF-8 bytes: 2046 units may
  // become 6138 bytes.
  utf8.resize(plat::utf8PrefixLength(utf8, kBoxTextBytes - 1));
  MessageArgs a;
  a.owner = messageWindow();
  a.text = utf8;
  a.title = "Quintaro Studio Error Message";
  a.warning = true;
  return zelMessageBox(a, BoxWait::No);
}

void setFatalPickupTimeout(std::chrono::milliseconds t) { g_fatalPickupMs.store(t.count()); }

std::u16string fatalErrorText(std::u16string_view reason) {
  return u"A fatal error has occurred:\n\n" + std::u16string(reason) +
         u"\n\nZel will now exit.\n\nYou may need to reinstall Zel to fix this issue if it persists.";
}

[[noreturn]] void FatalErrorBox(std::u16string_view reason) {
  std::u16string text = fatalErrorText(reason);
  std::string utf8 = plat::utf16ToUtf8(text);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  std::fflush(stderr);

  BoxContent box;
  box.owner = messageWindow();
  box.title = "Zel Fatal Error";
  box.text = utf8;
  box.icon = kZelIconError;
  box.systemModal = true;
  box.buttons = {{kZelIdOk, "OK"}};
  box.defaultButton = kZelIdOk;
  box.escapeButton = kZelIdOk;

  // With no box function registered nothing can be shown, so the text on standard error is the
  // only report.
  if (!uiServices().messageBox) finish(1);
  auto q = plat::uiQueue();
  if (!q || q->onUiThread()) {
    showBox(box);
    finish(1);
  }
  // The UI thread shows the box and ends the process; this thread waits for it to take the box up.
  auto taken = std::make_shared<std::atomic<bool>>(false);
  q->enqueue([box, taken] {
    taken->store(true);
    showBox(box);
    finish(1);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_fatalPickupMs.load());
  while (!taken->load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The flag is read once more, as the UI thread may have set it just as the deadline passed.
  if (!taken->load()) finish(1);
  // This function must not return, so the thread idles here until the UI thread's finish ends the
  // process.
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace zel
