/*
 * Keeps a single process-wide text, the most recent store failure, behind a mutex; each new
 * failure replaces the one before, and readers get their own copy, which a later failure cannot
 * change.
 */
#include "engine/core/storefailure.h"

#include <mutex>

#include "engine/core/errorreport.h"
#include "platform/core/text.h"

namespace zel {

namespace {

std::mutex g_m;
std::string g_last;

}  // namespace

void noteStoreFailure(std::u16string_view text) {
  std::lock_guard<std::mutex> lk(g_m);
  g_last = plat::utf16ToUtf8(text);
}

int32_t StoreFailureText(std::u16string_view text) {
  noteStoreFailure(text);
  ErrorMessageBoxText(text);
  return -1;
}

std::string lastStoreFailure() {
  std::lock_guard<std::mutex> lk(g_m);
  return g_last;
}

void clearStoreFailure() {
  std::lock_guard<std::mutex> lk(g_m);
  g_last.clear();
}

}  // namespace zel
