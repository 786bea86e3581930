#pragma once
// The report of files the indexer could not read: "ZEL Index Log.txt" in the user's documents
// folder, and a notice to the user through the engine's message box.
#include <cstdint>
#include <ctime>
#include <string>

#include "engine/zel_types.h"

struct sqlite3;

namespace zel {

class IndexReport {
 public:
  static constexpr const char* kFileName = "ZEL Index Log.txt";

  // The user's documents folder (XDG), else the home folder.
  static std::string documentsFolder();

  // Writes the report of the rows of length 0 into `folder`; false when the file cannot be
  // written or the rows cannot be read.
  static bool write(sqlite3* db, const std::string& folder, int32_t invalidCount,
                    const std::tm& localNow);

  // The engine's message box (owner, text, title, warning, kind, key, question, footer,
  // buttons), registered by the message box service; the notice is not shown while none is.
  using MessageBoxFn = int32_t (*)(ZelWindow, const char*, const char*, int32_t, const char*,
                                   const char*, int32_t, const char*, int32_t);
  static void setMessageBox(MessageBoxFn fn);
  // Shows the "Invalid Files Found" notice for `invalidCount` files.
  static void showNotice(int32_t invalidCount);
  static std::string noticeText(int32_t invalidCount);
  // Tells the user that the index was damaged, set aside as `keptAs` and is built anew: through
  // the message box, or as an error notice where no box can be shown.
  static void showDamagedNotice(const std::string& keptAs);
  static std::string damagedText(const std::string& keptAs);
};

}  // namespace zel
