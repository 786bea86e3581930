#pragma once
// The equaliser's presets file, "eq.ini" in the data folder: one section per preset, keys "0" to
// "9" holding the band levels, and section "Default" holding the live equaliser. Every call reads
// the file as it stands and every change rewrites it whole (a temporary file renamed over it), so
// a crash leaves the old file or the new one and another writer's change is never lost under ours.
// Section and key names match ignoring letter case; values are trimmed; a file with CR LF line
// ends (an earlier version's) reads the same.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::app {

class EqPresetFile {
 public:
  static constexpr const char* kLiveSection = "Default";
  static constexpr const char* kFileName = "eq.ini";

  explicit EqPresetFile(std::string path) : path_(std::move(path)) {}
  // The file in the data folder.
  static EqPresetFile inDataFolder();
  const std::string& path() const { return path_; }

  // The section names in file order, as stored (bytes).
  std::vector<std::string> sectionNames() const;
  std::optional<std::string> text(const std::string& section, const std::string& key) const;
  // A key read as the profile functions read a number: blanks skipped, an optional sign and the
  // digits that follow; `fallback` when the key or the section is missing, 0 when the value does
  // not begin with a number.
  int32_t integer(const std::string& section, const std::string& key, int32_t fallback) const;

  // Writes the keys into the section (made when missing) in one rewrite. False when the file
  // could not be written (the reason is in lastError) or a name cannot be stored.
  bool write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys);
  // Removes the whole section. False when it could not be written; true also when it was missing.
  bool removeSection(const std::string& section);

  QString lastError() const { return lastError_; }

  // A name in the file shown as text: UTF-8, or an earlier version's single-byte text.
  static QString displayName(const std::string& bytes);

 private:
  std::string path_;
  QString lastError_;
};

// A preset name the user typed, checked: trimmed; kEmpty when nothing is left, kReserved for the
// live section's name in any letter case, kInvalid when it holds "[", "]" or a control character
// (which would break the file or hide the section), else kOk.
enum class PresetNameCheck { kOk, kEmpty, kReserved, kInvalid };
PresetNameCheck checkPresetName(const QString& trimmedName);

}  // namespace zel::app
