#pragma once
// The text of one folder's song settings file: "[section]" lines naming song files, then
// "key=value" lines. Section names are kept byte for byte (they are file names); keys match
// ignoring ASCII letter case. Reading finds a section by its exact name first, then ignoring
// ASCII letter case, as files made on systems with case-blind names expect; changes go to the
// exact section only, since two names that differ in case are two songs here. Lines this code
// does not understand are kept as they are. Written back with CRLF line ends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class SongSettingsFile {
 public:
  // Largest file that is read (and so rewritten).
  static constexpr size_t kMaxBytes = (1u << 24) - 1;

  // False for text that is not a settings file (it holds NUL bytes): such a file is never
  // rewritten.
  bool parse(std::string_view bytes);
  std::string serialize() const;
  bool empty() const { return preamble_.empty() && sections_.empty(); }

  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  // The key's value as an integer (leading number, 0 when it has none); nullopt when absent.
  std::optional<int64_t> getInt(std::string_view section, std::string_view key) const;
  // `section` must be a valid section name, `key` and `value` plain text.
  void set(std::string_view section, std::string_view key, std::string_view value);
  void remove(std::string_view section, std::string_view key);
  bool hasSection(std::string_view section) const;
  void removeSection(std::string_view section);

  // Section names in file order, exactly as stored.
  std::vector<std::string> sectionNames() const;

  // A name that can stand between "[" and "]" on one line and be read back the same.
  static bool validSectionName(std::string_view name);

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;  // without line ends
  };
  const Section* find(std::string_view name) const;
  const Section* exact(std::string_view name) const;
  Section* exact(std::string_view name);
  static std::optional<std::pair<std::string_view, std::string_view>> keyValue(
      std::string_view line);

  std::vector<std::string> preamble_;
  std::vector<Section> sections_;
};

}  // namespace zel
