#pragma once
// An initialisation file: "[section]" lines, then "key=value" lines. Section and key names match
// ignoring ASCII letter case; values are trimmed. The text is UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class IniFile {
 public:
  using Entry = std::pair<std::string, std::string>;
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  // Lines that are neither a section header nor "key=value" are ignored, as are comments (';').
  void parse(std::string_view text);
  std::string serialize() const;

  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  // Replaces the value (keeping the stored spelling of the names) or appends the key.
  // False, with nothing changed, for a name or value that cannot be stored (see below).
  bool set(std::string_view section, std::string_view key, std::string_view value);
  bool remove(std::string_view section, std::string_view key);
  void clearSection(std::string_view section);
  // The section with every key in it; false when there is none.
  bool removeSection(std::string_view section);
  const Section* section(std::string_view name) const;
  const std::vector<Section>& sections() const { return sections_; }

  // A key may not hold '=', '[', ']', a line break or NUL, nor begin or end with a blank or ';';
  // a value may not hold a line break or NUL. Anything else could inject or lose lines.
  static bool validKey(std::string_view key);
  static bool validValue(std::string_view value);
  static bool validSectionName(std::string_view name);

 private:
  Section* findSection(std::string_view name);
  std::vector<Section> sections_;
};

}  // namespace plat
