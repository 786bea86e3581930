/*
 * Turns INI text into an ordered list of sections, each with an ordered list of entries, and back
 * again. Lookups scan these lists linearly with ASCII case folding, so order and spelling survive
 * a round trip while comments and blank lines do not. Edits through set() are checked against the
 * same syntax that parse() reads, so what it stores comes back unchanged after serialize() and
 * parse().
 */
#include "platform/core/inifile.h"

#include "platform/core/text.h"

namespace plat {

// Replaces the whole content. Lines before the first section header have no section to go to and
// are dropped.
void IniFile::parse(std::string_view text) {
  sections_.clear();
  // Skips a UTF-8 byte order mark, which would otherwise hide the '[' of a header on the first
  // line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    line = trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = trim(line.substr(1, close - 1));
      // A repeated header continues the earlier section, so a name parsed twice still gives one
      // section.
      current = findSection(name);
      if (!current) {
        sections_.push_back(Section{std::string(name), {}});
        // push_back may move the whole vector, so the pointer is taken again after it.
        current = &sections_.back();
      }
      continue;
    }
    // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || !current) continue;
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (key.empty()) continue;
    bool seen = false;
    for (auto& e : current->entries)
      if (iequalsAscii(e.first, key)) seen = true;  // the first of duplicate keys wins
    if (!seen) current->entries.emplace_back(std::string(key), std::string(value));
  }
}

std::string IniFile::serialize() const {
  std::string out;
  for (const Section& s : sections_) {
    out += '[';
    out += s.name;
    out += "]\n";
    for (const Entry& e : s.entries) {
      out += e.first;
      out += '=';
      out += e.second;
      out += '\n';
    }
  }
  return out;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
  for (Section& s : sections_)
    if (iequalsAscii(s.name, name)) return &s;
  return nullptr;
}

// The pointer refers into sections_, so adding or removing a section, or parsing again, can
// invalidate it.
const IniFile::Section* IniFile::section(std::string_view name) const {
  for (const Section& s : sections_)
    if (iequalsAscii(s.name, name)) return &s;
  return nullptr;
}

std::optional<std::string> IniFile::get(std::string_view sectionName, std::string_view key) const {
  const Section* s = section(sectionName);
  if (!s) return std::nullopt;
  for (const Entry& e : s->entries)
    if (iequalsAscii(e.first, key)) return e.second;
  return std::nullopt;
}

// Everything is validated before the first change, so a refusal cannot leave an empty new section
// behind.
bool IniFile::set(std::string_view sectionName, std::string_view key, std::string_view value) {
  if (!validSectionName(sectionName) || !validKey(key) || !validValue(value)) return false;
  // Trimmed here because parse() trims too; get() then returns the same text before and after a
  // save.
  std::string_view v = trim(value);
  Section* s = findSection(sectionName);
  if (!s) {
    sections_.push_back(Section{std::string(sectionName), {}});
    s = &sections_.back();
  }
  for (Entry& e : s->entries) {
    if (iequalsAscii(e.first, key)) {
      e.second = std::string(v);
      return true;
    }
  }
  s->entries.emplace_back(std::string(key), std::string(v));
  return true;
}

// The section stays even when its last entry goes, and serialize() still writes its header.
bool IniFile::remove(std::string_view sectionName, std::string_view key) {
  Section* s = findSection(sectionName);
  if (!s) return false;
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
    if (iequalsAscii(it->first, key)) {
      // erase() invalidates the iterator, so the function returns at once. One match is enough,
      // since neither parse() nor set() adds a duplicate key.
      s->entries.erase(it);
      return true;
    }
  }
  return false;
}

void IniFile::clearSection(std::string_view sectionName) {
  if (Section* s = findSection(sectionName)) s->entries.clear();
}

bool IniFile::removeSection(std::string_view sectionName) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (iequalsAscii(it->name, sectionName)) {
      sections_.erase(it);
      return true;
    }
  }
  return false;
}

// Each refused form would be read back as something else: a leading ';' as a comment, a leading
// '[' as a header, an '=' as an earlier split, and outer blanks would be trimmed away.
bool IniFile::validKey(std::string_view key) {
  if (key.empty() || trim(key).size() != key.size() || key.front() == ';') return false;
  for (char c : key)
    if (c == '=' || c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

// '=' is allowed, as parse() splits at the first one. Outer blanks pass too, because set() trims
// them.
bool IniFile::validValue(std::string_view value) {
  for (char c : value)
    if (c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

bool IniFile::validSectionName(std::string_view name) {
  if (name.empty() || trim(name).size() != name.size()) return false;
  for (char c : name)
    if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

}  // namespace plat
