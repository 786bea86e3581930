#pragma once
// The one-time import of the previous version's singers: "singers.dat" and the "Profiles" folder
// of a data folder the user names (there is no fixed place for it here) are copied into this
// version's data folder, on a thread of its own, and the singers are loaded again.
//
// Nothing newer is overwritten: the import runs only while this version has no "singers.dat",
// files already in this version's "Profiles" are kept, and every file is written crash-safely
// with "singers.dat" last, so an interrupted import is simply offered again.
#include <cstdint>
#include <string>

#include "engine/zel_types.h"

namespace zel {

class PreviousVersionImport {
 public:
  // The setting (section "Settings") that names the previous version's data folder.
  static constexpr const char16_t* kFolderKey = u"Previous Version Folder";
  static constexpr size_t kMaxFileBytes = size_t{256} << 20;

  // zelImportFrom8x: keeps the window, the flag and the counters (songs only with singers),
  // clears the state and starts the import thread. 0. While an import runs, nothing new starts.
  static int32_t start(ZelWindow owner, int32_t checkOnly, int32_t* percent, int32_t* singers,
                       int32_t* songs);
  // zelImportDone: -1 until the import has finished; then its result (0 nothing to import,
  // 1 an import is possible, else the singers' reload result), and the state is reset.
  static int32_t done();

  // The singers store's reload of its file (sngLoad without a path), which writes the counters.
  // It registers it when it is built; until then an import that copied the files reports -1.
  using SingersReload = int32_t (*)(ZelWindow owner, int32_t* percent, int32_t* singers,
                                    int32_t* songs);
  static void setSingersReload(SingersReload reload);

  // Tests: waits until the import thread has ended.
  static void waitForTesting();
};

}  // namespace zel
