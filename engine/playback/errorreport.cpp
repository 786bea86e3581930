/*
 * Writes the fatal text to standard error and ends the process at once.
 */
#include "engine/playback/errorreport.h"

#include <cstdio>
#include <unistd.h>

#include "platform/core/text.h"

namespace zel {

[[noreturn]] void FatalErrorBox(std::u16string_view text) {
  std::string t = plat::utf16ToUtf8(text);
  std::fprintf(stderr,
               "A fatal error has occurred:\n\n%s\n\nZel will now exit.\n\nYou may need to "
               "reinstall Zel to fix this issue if it persists.\n",
               t.c_str());
  // _exit runs no exit handlers and flushes no streams, so buffered output would be lost without
  // this.
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace zel
