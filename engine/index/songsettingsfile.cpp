/*
 * Turns the text of a settings file into a list of sections, each holding its lines as raw
 * strings, and back again. Lines are not split into keys and values until one is looked up, so
 * comments and unknown lines survive an edit. Reads fall back to a section name in another letter
 * case, while edits touch only a section with the exact name.
 */
#include "engine/index/songsettingsfile.h"

#include <utility>

#include "platform/core/text.h"

namespace zel {

bool SongSettingsFile::parse(std::string_view text) {
  preamble_.clear();
  sections_.clear();
  // Both lists are already cleared here, so a refused text leaves an empty object, not the
  // previous contents.
  if (text.find('\0') != std::string_view::npos) return false;
  Section* current = nullptr;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t close = line.find(']');
    if (!line.empty() && line.front() == '[' && close != std::string_view::npos) {
      // The name ends at the first "]" and the rest of the line is dropped: "[a]b" gives "a". A
      // "[" line with no "]" stays an ordinary line.
      sections_.push_back(Section{std::string(line.substr(1, close - 1)), {}});
      // Taken anew after each push_back, which may move the sections and leave the old pointer
      // dangling.
      current = &sections_.back();
      continue;
    }
    if (current) current->lines.emplace_back(line);
    else preamble_.emplace_back(line);
  }
  // A file that ended with a line break has no empty last line of its own.
  auto& last = sections_.empty() ? preamble_ : sections_.back().lines;
  while (!last.empty() && last.back().empty()) last.pop_back();
  return true;
}

std::string SongSettingsFile::serialize() const {
  std::string out;
  for (const std::string& l : preamble_) out += l + "\r\n";
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const std::string& l : s.lines) out += l + "\r\n";
  }
  return out;
}

// Such characters would not survive a round trip: "a]b" would be written as "[a]b]" and read back
// as "a".
bool SongSettingsFile::validSectionName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

const SongSettingsFile::Section* SongSettingsFile::find(std::string_view name) const {
  if (const Section* s = std::as_const(*this).exact(name)) return s;
  for (const Section& s : sections_)
    if (plat::iequalsAscii(std::string_view(s.name), name)) return &s;
  return nullptr;
}

const SongSettingsFile::Section* SongSettingsFile::exact(std::string_view name) const {
  for (const Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

SongSettingsFile::Section* SongSettingsFile::exact(std::string_view name) {
  // as_const picks the const overload; without it this function would call itself forever.
  return const_cast<Section*>(std::as_const(*this).exact(name));
}

std::optional<std::pair<std::string_view, std::string_view>> SongSettingsFile::keyValue(
    std::string_view line) {
  // Splits at the first "=", so a value may contain more of them: "EQ0 = 1=2" gives "EQ0" and
  // "1=2". Both views point into the given line.
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = plat::trim(line.substr(0, eq));
  if (key.empty() || key.front() == ';') return std::nullopt;
  return std::make_pair(key, plat::trim(line.substr(eq + 1)));
}

std::optional<std::string> SongSettingsFile::get(std::string_view section,
                                                 std::string_view key) const {
  const Section* s = find(section);
  if (!s) return std::nullopt;
  for (const std::string& l : s->lines) {
    auto kv = keyValue(l);
    if (kv && plat::iequalsAscii(kv->first, key)) return std::string(kv->second);
  }
  return std::nullopt;
}

std::optional<int64_t> SongSettingsFile::getInt(std::string_view section,
                                                std::string_view key) const {
  auto v = get(section, key);
  if (!v) return std::nullopt;
  // A key whose value does not parse gives 0; nullopt means the section or key is absent.
  return plat::parseLeadingInt(*v).value_or(0);
}

void SongSettingsFile::set(std::string_view section, std::string_view key,
                           std::string_view value) {
  Section* s = exact(section);
  if (!s) {
    sections_.push_back(Section{std::string(section), {}});
    s = &sections_.back();
  }
  std::string line = std::string(key) + "=" + std::string(value);
  for (std::string& l : s->lines) {
    auto kv = keyValue(l);
    if (kv && plat::iequalsAscii(kv->first, key)) {
      // Only the first line with the key is replaced, the same one that get reads.
      l = line;
      return;
    }
  }
  s->lines.push_back(line);
}

void SongSettingsFile::remove(std::string_view section, std::string_view key) {
  Section* s = exact(section);
  if (!s) return;
  std::erase_if(s->lines, [&](const std::string& l) {
    auto kv = keyValue(l);
    return kv && plat::iequalsAscii(kv->first, key);
  });
}

bool SongSettingsFile::hasSection(std::string_view section) const {
  return find(section) != nullptr;
}

void SongSettingsFile::removeSection(std::string_view section) {
  const Section* s = exact(section);
  if (!s) return;
  // Removes one section per call; a name stored twice needs two calls.
  sections_.erase(sections_.begin() + (s - sections_.data()));
}

// Returns copies, so a caller can remove sections while walking the list.
std::vector<std::string> SongSettingsFile::sectionNames() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

}  // namespace zel
