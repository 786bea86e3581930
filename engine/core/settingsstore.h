#pragma once
// Every setting of the system, kept in the data folder: section "Settings" and the remembered
// answers ("Don't Show Again") in "Settings/settings.ini", the search folders in
// "searchfolders.dat", and every other section as one raw file per key,
// "Settings/<section>/<key>.dat".
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/core/inifile.h"

namespace zel {

class SettingsStore {
 public:
  explicit SettingsStore(std::string dataFolder = "");
  // The store of the process, rooted at the data folder of the engine's start.
  static SettingsStore& global();

  void setDataFolder(std::string dataFolder);
  std::string dataFolder() const;

  // The exports' semantics (see zel_core.h).
  int32_t getReg(std::u16string_view section, std::u16string_view key, void* buffer, int32_t size);
  int32_t setReg(std::u16string_view section, std::u16string_view key, const void* data,
                 int32_t length);
  int32_t getRegInt(std::string_view name, int32_t defaultValue);
  int32_t setRegInt(std::string_view name, int32_t value);
  int32_t delReg(std::u16string_view section, std::u16string_view key);
  int32_t areThereQuestions();
  int32_t resetQuestions();

  // For engine code: the same store with owned results.
  std::optional<std::u16string> getText(std::u16string_view section, std::u16string_view key);
  bool setText(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  std::optional<std::vector<uint8_t>> getRaw(std::u16string_view section, std::u16string_view key,
                                             size_t maxBytes);
  bool setRaw(std::u16string_view section, std::u16string_view key, const void* data,
              size_t length);

  static constexpr const char* kIniSection = "Settings";
  static constexpr const char* kQuestionsSection = "Don't Show Again";
  static constexpr size_t kMaxIntNameChars = 79;
  static constexpr size_t kMaxRawBytes = 64u << 20;  // no setting is anywhere near this

 private:
  enum class Where { Ini, SearchFolders, Raw, Invalid };
  Where classify(std::u16string_view section, std::u16string_view key) const;
  std::string rawPathLocked(std::u16string_view section, std::u16string_view key) const;
  std::string iniPathLocked() const;
  std::string searchFoldersPathLocked() const;
  void loadIniLocked();
  bool saveIniLocked();
  bool makeTreeLocked();
  // Before any write: the data-folder tree is there and this process holds the folder's lock.
  bool beginWrite();
  // Splits an integer setting's name into its section and key.
  static std::pair<const char*, std::string> intKey(std::string_view name);
  std::optional<std::string> iniGet(std::string_view section, std::string_view key);
  bool iniSet(std::string_view section, std::string_view key, std::string_view value);
  int32_t writeRawLocked(const std::string& path, const void* data, int32_t length);

  mutable std::mutex m_;
  std::string folder_;
  bool treeMade_ = false;
  plat::IniFile ini_;
  bool iniLoaded_ = false;
  // Identity of the ini file as last read, so a change by another process is picked up.
  struct FileStamp {
    ino_t ino = 0;
    off_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
  } iniStamp_;
};

}  // namespace zel
