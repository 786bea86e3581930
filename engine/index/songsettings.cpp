#include "engine/index/songsettings.h"

#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/index/songsettingsfile.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxFolderUnits = 247;
constexpr size_t kMaxSectionBytes = 259;  // with the terminating NUL
constexpr size_t kMaxPruneFolderUnits = 230;
constexpr size_t kMaxPathUnits = 259;
constexpr const char* kEqKeys[5] = {"EQ0", "EQ1", "EQ2", "EQ3", "EQ4"};

// The indexer prunes while a line loads or saves: one writer at a time for every settings file.
std::mutex g_fileMutex;

std::optional<std::vector<std::string>> folderEntries(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

bool hasEntry(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& e : entries)
    if (e == name) return true;
  for (const std::string& e : entries)
    if (plat::iequalsAscii(std::string_view(e), name)) return true;
  return false;
}

// The settings file of a folder: the one there in any letter case, else the name a new one gets.
std::string settingsFileOf(const std::string& folder, const std::vector<std::string>* entries,
                           bool* exists) {
  *exists = false;
  if (entries) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& e : *entries) {
        bool match = pass == 0 ? e == SongSettings::kFileName
                               : plat::iequalsAscii(std::string_view(e), SongSettings::kFileName);
        if (match) {
          std::string p = plat::joinPath(folder, e);
          *exists = plat::isRegularFile(p);
          if (*exists) return p;
        }
      }
    }
    return plat::joinPath(folder, SongSettings::kFileName);
  }
  if (auto found = plat::findFileNoCase(folder, SongSettings::kFileName)) {
    if (plat::isRegularFile(*found)) {
      *exists = true;
      return *found;
    }
  }
  return plat::joinPath(folder, SongSettings::kFileName);
}

// The file's text; nullopt when it exists but cannot be read whole (then it is never rewritten).
std::optional<std::string> readSettings(const std::string& path, bool exists) {
  if (!exists) return std::string();
  auto bytes = plat::readFile(path, SongSettingsFile::kMaxBytes);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool storeSettings(const std::string& path, const SongSettingsFile& f) {
  if (f.empty()) return plat::removeFile(path);
  return plat::writeFileAtomic(path, f.serialize(), 0644);
}

void applyToSlot(const LineRecord* record, const int16_t bands[5]) {
  LineSlot* slot = ald(record->slot);
  if (!slot) return;
  for (int n = 0; n < 5; ++n) slot->eqGains[n].store(bands[n] * 0.1f);
}

int16_t bandInRange(int64_t v) {
  return v < -SongSettings::kBandLimit || v > SongSettings::kBandLimit ? 0 : static_cast<int16_t>(v);
}

}  // namespace

std::string SongSettings::sectionName(std::u16string_view fileName) {
  std::string s = plat::utf16ToUtf8(fileName);
  // A line break in a name (possible on this system) would start a line of its own.
  for (char& c : s) {
    if (c == '\n' || c == '\r' || c == '\0') return {};
    if (c == '[') c = '<';
    else if (c == ']') c = '>';
  }
  return s;
}

int32_t SongSettings::songSettings(LineRecord* record, int32_t mode) {
  if (auto r = lineCallRefused(record)) return *r;
  int16_t bands[5];
  for (int n = 0; n < 5; ++n) bands[n] = ald(record->eqValues[n]);

  std::string file, section, folder;
  bool exists = false;
  if (mode == 0 || mode == 1) {
    std::u16string_view path = plat::u16view(record->openedPath, 260);
    size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos) return -1;
    // A song in the root folder keeps its settings there.
    std::u16string dir(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
    if (dir.size() > kMaxFolderUnits) return -1;
    std::u16string_view name = path.substr(slash + 1);
    size_t bytes = plat::utf16ToUtf8(name).size() + 1;
    if (bytes < 2 || bytes > kMaxSectionBytes) return -1;
    section = sectionName(name);
    if (section.empty()) return -1;
    folder = plat::utf16ToUtf8(dir);
  }

  if (mode == 0) {
    SongSettingsFile f;
    {
      std::lock_guard<std::mutex> lk(g_fileMutex);
      file = settingsFileOf(folder, nullptr, &exists);
      if (auto text = readSettings(file, exists)) f.parse(*text);
    }
    for (int n = 0; n < 5; ++n) bands[n] = bandInRange(f.getInt(section, kEqKeys[n]).value_or(0));
    // Only bands 0, 2 and 4 are stored; the two between follow their neighbours.
    bands[1] = static_cast<int16_t>((bands[0] + bands[2]) / 2);
    bands[3] = static_cast<int16_t>((bands[2] + bands[4]) / 2);
    int64_t channels = f.getInt(section, "Multiplex").value_or(0);
    int64_t audioOnly = f.getInt(section, "AudioOnly").value_or(0);
    for (int n = 0; n < 5; ++n) ast(record->eqValues[n], bands[n]);
    ast(record->channelMode, channels >= 0 && channels <= 3 ? channels : 0);
    ast(record->audioOnly, audioOnly >= INT16_MIN && audioOnly <= INT16_MAX ? audioOnly : 0);
    applyToSlot(record, bands);
    return 0;
  }

  bands[1] = static_cast<int16_t>((bands[0] + bands[2]) / 2);
  bands[3] = static_cast<int16_t>((bands[2] + bands[4]) / 2);
  ast(record->eqValues[1], bands[1]);
  ast(record->eqValues[3], bands[3]);
  applyToSlot(record, bands);
  if (mode != 1) return 0;

  std::lock_guard<std::mutex> lk(g_fileMutex);
  file = settingsFileOf(folder, nullptr, &exists);
  auto text = readSettings(file, exists);
  SongSettingsFile f;
  // A file that cannot be read whole, or is not a settings file, is left alone.
  if (!text || !f.parse(*text)) return 0;
  std::string before = f.serialize();
  int stored = 0;
  for (int n = 0; n < 5; ++n) {
    if (n % 2 == 1 || bands[n] == 0) {
      f.remove(section, kEqKeys[n]);
    } else {
      f.set(section, kEqKeys[n], std::to_string(bands[n]));
      ++stored;
    }
  }
  f.remove(section, "SongKey");
  f.remove(section, "SongBPM");
  int16_t channels = ald(record->channelMode), audioOnly = ald(record->audioOnly);
  if (channels != 0) {
    f.set(section, "Multiplex", std::to_string(channels));
    ++stored;
  } else {
    f.remove(section, "Multiplex");
  }
  if (audioOnly != 0) {
    f.set(section, "AudioOnly", std::to_string(audioOnly));
    ++stored;
  } else {
    f.remove(section, "AudioOnly");
  }
  if (stored == 0) f.removeSection(section);
  if (!exists && f.empty()) return 0;
  if (exists && f.serialize() == before && !f.empty()) return 0;
  storeSettings(file, f);  // a folder that cannot be written leaves the song without settings
  return 0;
}

void SongSettings::PruneSongSettings(const std::string& folder,
                                     const std::vector<std::string>* entries) {
  std::u16string folder16 = plat::utf8ToUtf16(folder);
  if (folder16.empty() || folder16.size() > kMaxPruneFolderUnits) return;
  std::lock_guard<std::mutex> lk(g_fileMutex);
  bool exists = false;
  std::string file = settingsFileOf(folder, entries, &exists);
  if (!exists) return;
  // Read-only media: nothing to do there.
  if (::access(folder.c_str(), W_OK) != 0) return;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return;
  if (st.st_size == 0) {
    plat::removeFile(file);
    return;
  }
  if (static_cast<uint64_t>(st.st_size) > SongSettingsFile::kMaxBytes) return;
  auto text = readSettings(file, true);
  SongSettingsFile f;
  if (!text || !f.parse(*text)) return;

  std::optional<std::vector<std::string>> listed;
  if (!entries) {
    // Without a listing nothing can be known missing.
    listed = folderEntries(folder);
    if (!listed) return;
    entries = &*listed;
  }
  int removed = 0;
  for (const std::string& stored : f.sectionNames()) {
    if (stored.size() >= kMaxSectionBytes) break;  // as the walk of a damaged file ends
    std::string name = stored;
    for (char& c : name) {
      if (c == '<') c = '[';
      else if (c == '>') c = ']';
    }
    if (folder16.size() + 1 + plat::utf8ToUtf16(name).size() > kMaxPathUnits) continue;
    // A name that really holds "<" or ">" is found under the name as stored.
    if (hasEntry(*entries, name) || hasEntry(*entries, stored)) continue;
    f.removeSection(stored);
    ++removed;
  }
  if (removed > 0) storeSettings(file, f);
}

}  // namespace zel
