// Start-up and line binding exports.
#include <cstdio>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/settingsstore.h"
#include "engine/zel_core.h"
#include "platform/core/text.h"

ZEL_API int32_t zelInitLine(LineRecord* record, ZelWindow /*window*/, const char16_t* programFolder,
                            const char16_t* dataFolder) {
  try {
    // A null record makes this the start call: only then are the folders read, and the result is 1
    // or -1. With a record they are ignored and the line is bound, giving 0 or -1.
    if (!record) {
      const bool started =
          zel::engine().initialise(plat::u16view(programFolder, 260), plat::u16view(dataFolder, 260));
      return started ? 1 : -1;
    }
    if (auto r = zel::lineCallRefused(record)) return *r;
    return zel::engine().bindLine(record);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelMainInit(ZelDC meterTarget) {
  try {
    return zel::engine().mainInit(meterTarget);
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelUpdatePos(LineRecord* record) { return zel::updatePosition(record); }

ZEL_API int32_t zelGetDLLVersion(void) { return kZelEngineVersion; }

ZEL_API void zelDieNow(int32_t markClean) {
  // The setting must be written before _exit, which runs no destructors or exit handlers; stdio
  // buffers are flushed by hand for the same reason.
  if (markClean) zel::SettingsStore::global().setText(u"Settings", u"Running", u"0");
  std::fflush(nullptr);
  ::_exit(0);  // other engine threads may still run; no static teardown under them
}
