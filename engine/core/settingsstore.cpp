/*
 * Keeps the program's settings under one data folder: text values and integers in settings.ini,
 * other values as one .dat file for each section and key. classify() picks the place. The entry
 * points lock m_, while iniGet(), iniSet() and the methods ending in Locked expect it to be held.
 * A write first passes beginWrite(), which makes the folders and asks DataFolderLock for leave,
 * and only then takes m_ for the change itself. The ini file is cached in memory and read again
 * when its stamp on disk differs.
 */
#include "engine/core/settingsstore.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "engine/core/datafolderlock.h"
#include "engine/core/errorreport.h"
#include "engine/core/storefailure.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Folders made at the first write of a process, in this order.
constexpr const char* kTree[] = {"Backgrounds", "Backgrounds/custom", "Layouts",
                                 "Profiles",    "Profiles/Polaroids", "Profiles/WebTemp",
                                 "Settings",    "Settings/Data",      "Settings/Files"};

// A section or key that becomes a file name must stay one name inside its folder.
bool safeFileName(std::string_view name) {
  // "." and ".." hold no separator, so the loop would let them through, yet they name the folder
  // itself and its parent.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// The settings store shows no box for a failed write; the reason is kept for whoever asks.
void noteWriteFailure(const std::string& path) {
  // Saved first, because building the message may change errno, and put back at the end for the
  // caller.
  int err = errno;
  noteStoreFailure(plat::utf8ToUtf16("Can't write " + path + ": " + std::strerror(err)));
  errno = err;
}

// The inode helps to notice a file that was replaced by another of the same size and time. The
// outputs stay untouched when stat fails.
bool statStamp(const std::string& path, ino_t& ino, off_t& size, int64_t& mtimeNs) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  ino = st.st_ino;
  size = st.st_size;
  mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

SettingsStore::SettingsStore(std::string dataFolder) : folder_(std::move(dataFolder)) {}

SettingsStore& SettingsStore::global() {
  // Never deleted, so threads still running at exit can go on using it.
  static SettingsStore* s = new SettingsStore;
  return *s;
}

void SettingsStore::setDataFolder(std::string dataFolder) {
  std::lock_guard<std::mutex> lk(m_);
  folder_ = std::move(dataFolder);
  // Everything cached belongs to the old folder; without this the next read could return its
  // values for the new one.
  treeMade_ = false;
  iniLoaded_ = false;
  ini_ = plat::IniFile();
  iniStamp_ = {};
}

std::string SettingsStore::dataFolder() const {
  std::lock_guard<std::mutex> lk(m_);
  return folder_;
}

SettingsStore::Where SettingsStore::classify(std::u16string_view section,
                                             std::u16string_view key) const {
  // Compared without regard to ASCII case and before the name check: an ini key never becomes a
  // file name, so it may hold a slash.
  if (plat::iequalsAscii(section, std::u16string_view(u"Settings"))) return Where::Ini;
  if (section == u"Files" && key == u"Search Folders") return Where::SearchFolders;
  if (!safeFileName(plat::utf16ToUtf8(section)) || !safeFileName(plat::utf16ToUtf8(key)))
    return Where::Invalid;
  return Where::Raw;
}

std::string SettingsStore::rawPathLocked(std::u16string_view section,
                                         std::u16string_view key) const {
  // Section "Data" with key "zelpopt" gives Settings/Data/zelpopt.dat in the data folder.
  return plat::joinPath(plat::joinPath(plat::joinPath(folder_, "Settings"),
                                       plat::utf16ToUtf8(section)),
                        plat::utf16ToUtf8(key) + ".dat");
}

std::string SettingsStore::searchFoldersPathLocked() const {
  std::string path = plat::joinPath(folder_, "searchfolders.dat");
  if (!plat::fileExists(path)) {
    // An earlier layout kept the list under the general rule; move it to its own file.
    std::string old = rawPathLocked(u"Files", u"Search Folders");
    if (plat::isRegularFile(old)) ::rename(old.c_str(), path.c_str());
  }
  return path;
}

std::string SettingsStore::iniPathLocked() const {
  return plat::joinPath(folder_, "Settings/settings.ini");
}

void SettingsStore::loadIniLocked() {
  std::string path = iniPathLocked();
  FileStamp now;
  bool exists = statStamp(path, now.ino, now.size, now.mtimeNs);
  // An unchanged stamp keeps the cached copy. The case of a missing file relies on a default
  // FileStamp having a negative size.
  if (iniLoaded_ && (exists ? now == iniStamp_ : iniStamp_.size < 0)) return;
  ini_ = plat::IniFile();
  if (exists) {
    if (auto bytes = plat::readFile(path, kMaxRawBytes))
      ini_.parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  iniStamp_ = exists ? now : FileStamp{};
  iniLoaded_ = true;
}

bool SettingsStore::saveIniLocked() {
  std::string path = iniPathLocked();
  if (!plat::makeDirectories(plat::parentPath(path)) ||
      !plat::writeFileAtomic(path, ini_.serialize())) {
    // Must directly follow the failed call, since it reads errno.
    noteWriteFailure(path);
    return false;
  }
  // Takes over the stamp of the file just written, so the next loadIniLocked() does not read our
  // own change back.
  statStamp(path, iniStamp_.ino, iniStamp_.size, iniStamp_.mtimeNs);
  return true;
}

bool SettingsStore::makeTreeLocked() {
  if (treeMade_) return true;
  // Set before the work, so the folders are tried once, until setDataFolder() clears the mark. Of
  // the results only the data folder itself counts.
  treeMade_ = true;
  plat::makeDirectories(folder_, 0700);
  for (const char* sub : kTree) plat::makeDirectory(plat::joinPath(folder_, sub), 0700);
  return plat::isDirectory(folder_);
}

std::optional<std::string> SettingsStore::iniGet(std::string_view section, std::string_view key) {
  loadIniLocked();
  return ini_.get(section, key);
}

bool SettingsStore::iniSet(std::string_view section, std::string_view key,
                           std::string_view value) {
  // Loads first, so that a change another process made to the file is kept when the whole file is
  // written back.
  loadIniLocked();
  // Kept for a failed save: without it, reads would return a value that never reached the disk.
  plat::IniFile before = ini_;
  if (!ini_.set(section, key, value)) return false;
  if (!saveIniLocked()) {
    ini_ = std::move(before);
    return false;
  }
  return true;
}

// Returns -1 when there is nothing to read. A file gives the number of bytes read, which may be
// less than `size`; an ini text gives `size` itself, whatever its length.
int32_t SettingsStore::getReg(std::u16string_view section, std::u16string_view key, void* buffer,
                              int32_t size) {
  std::lock_guard<std::mutex> lk(m_);
  if (folder_.empty()) return -1;
  // Clears the first UTF-16 character early, so a caller that ignores a later -1 finds an empty
  // text.
  if (buffer && size > 0) std::memset(buffer, 0, size >= 2 ? 2 : 1);
  Where where = classify(section, key);
  if (where == Where::Invalid) return -1;
  if (where == Where::Ini) {
    auto* out = static_cast<char16_t*>(buffer);
    std::u16string text;
    if (auto v = iniGet(kIniSection, plat::utf16ToUtf8(key))) text = plat::utf8ToUtf16(*v);
    if (out && size > 0) plat::copyToField(out, static_cast<size_t>(size), text);
    // An empty text counts as missing here; getText() tells the two apart.
    return text.empty() ? -1 : size;
  }
  std::string path = where == Where::SearchFolders ? searchFoldersPathLocked()
                                                   : rawPathLocked(section, key);
  size_t want = size > 0 ? static_cast<size_t>(size) : 0;
  auto bytes = plat::readFilePrefix(path, want);
  if (!bytes) return -1;
  // The rest of the buffer is zeroed: a 100-byte file read with size 884 gives 100 bytes and 784
  // zeros, and returns 100. readFilePrefix() must not return more than `want`, or the subtraction
  // would wrap.
  if (want > 0) {
    std::memcpy(buffer, bytes->data(), bytes->size());
    std::memset(static_cast<uint8_t*>(buffer) + bytes->size(), 0, want - bytes->size());
  }
  return static_cast<int32_t>(bytes->size());
}

int32_t SettingsStore::writeRawLocked(const std::string& path, const void* data, int32_t length) {
  // A negative length must stop here, as the cast to size_t would make it huge. Length 0 is valid,
  // even with null data, and writes an empty file.
  if (length < 0 || (length > 0 && !data)) return -1;
  std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
  if (!plat::writeFileAtomic(path, bytes)) {
    noteWriteFailure(path);
    return -1;
  }
  return length;
}

// Call it without holding m_, which it locks itself. The lock is free again on return, so callers
// must test folder_ once more after taking it: setDataFolder() may have run in between.
bool SettingsStore::beginWrite() {
  std::string folder;
  {
    std::unique_lock<std::mutex> lk(m_);
    if (folder_.empty()) return false;
    if (!makeTreeLocked()) {
      // Released before the box, because one that reads settings would wait for m_ on the very
      // thread that holds it.
      lk.unlock();
      FatalErrorBox(u"Can't Find Application Data Path - Please Reinstall Zel");
    }
    folder = folder_;
  }
  // Outside the store's lock: the error box of a refusal may read settings.
  return DataFolderLock::global().requireForWriting(folder);
}

int32_t SettingsStore::setReg(std::u16string_view section, std::u16string_view key,
                              const void* data, int32_t length) {
  if (!beginWrite()) return -1;
  std::unique_lock<std::mutex> lk(m_);
  if (folder_.empty()) return -1;
  Where where = classify(section, key);
  switch (where) {
    case Where::Invalid:
      return -1;
    case Where::Ini: {
      // The text must end with a zero: `length` is not used to bound it, only returned on success.
      auto text = plat::u16view(static_cast<const char16_t*>(data));
      return iniSet(kIniSection, plat::utf16ToUtf8(key), plat::utf16ToUtf8(text)) ? length : -1;
    }
    case Where::SearchFolders:
      return writeRawLocked(plat::joinPath(folder_, "searchfolders.dat"), data, length);
    case Where::Raw: {
      std::string path = rawPathLocked(section, key);
      std::string dir = plat::parentPath(path);
      // The parent comes first: Settings, then the section's folder inside it.
      if (!plat::makeDirectory(plat::parentPath(dir)) || !plat::makeDirectory(dir)) return -1;
      return writeRawLocked(path, data, length);
    }
  }
  return -1;
}

std::pair<const char*, std::string> SettingsStore::intKey(std::string_view name) {
  // The name is kept to what its 80-character buffer holds.
  std::u16string wide = plat::utf8ToUtf16(name);
  // Reads and writes cut alike, so an overlong name still finds its own value; two names that
  // differ only after the cut share one.
  if (wide.size() > kMaxIntNameChars) wide.resize(kMaxIntNameChars);
  std::string n = plat::utf16ToUtf8(wide);
  // "noask: Delete" becomes key "Delete" in the questions section. The 7 is the length of this
  // prefix, which must stay equal to kNoAskPrefix in messagebox.h.
  if (n.compare(0, 7, "noask: ") == 0) return {kQuestionsSection, n.substr(7)};
  return {kIniSection, n};
}

int32_t SettingsStore::getRegInt(std::string_view name, int32_t defaultValue) {
  std::lock_guard<std::mutex> lk(m_);
  if (folder_.empty()) return defaultValue;
  auto [section, key] = intKey(name);
  auto v = iniGet(section, key);
  if (!v) return defaultValue;
  auto n = plat::parseLeadingInt(*v);
  // Text that does not parse as a number gives 0; the default is only for a missing key or an
  // unset folder.
  if (!n) return 0;
  return static_cast<int32_t>(*n);
}

// Returns 1 when stored and 0 on failure, unlike setReg(), which returns the length or -1.
int32_t SettingsStore::setRegInt(std::string_view name, int32_t value) {
  if (!beginWrite()) return 0;
  std::unique_lock<std::mutex> lk(m_);
  if (folder_.empty()) return 0;
  auto [section, key] = intKey(name);
  return iniSet(section, key, std::to_string(value)) ? 1 : 0;
}

// The results depend on the place: a file gives 1 when removed, 0 when removal failed and -1 when
// absent; an ini key gives 0, also when it was not there.
int32_t SettingsStore::delReg(std::u16string_view section, std::u16string_view key) {
  if (dataFolder().empty()) return -1;
  // Tested before beginWrite(), so a bad name creates no folders. classify() uses only its
  // arguments and needs no lock.
  if (classify(section, key) == Where::Invalid) return -1;
  if (!beginWrite()) return -1;
  std::lock_guard<std::mutex> lk(m_);
  if (folder_.empty()) return -1;
  Where where = classify(section, key);
  if (where == Where::Ini) {
    loadIniLocked();
    // The file is written only when a key was really removed.
    if (ini_.remove(kIniSection, plat::utf16ToUtf8(key)) && !saveIniLocked()) return -1;
    return 0;
  }
  std::string path = where == Where::SearchFolders ? searchFoldersPathLocked()
                                                   : rawPathLocked(section, key);
  if (!plat::fileExists(path)) return -1;
  return plat::removeFile(path) ? 1 : 0;
}

int32_t SettingsStore::areThereQuestions() {
  std::lock_guard<std::mutex> lk(m_);
  if (folder_.empty()) return 0;
  loadIniLocked();
  const plat::IniFile::Section* s = ini_.section(kQuestionsSection);
  if (!s) return 0;
  // The characters a 10-character buffer takes of "key=value\0..." (at most 8).
  size_t total = 0;
  // Only zero or not zero is meaningful to a caller: "a=1" counts 1+1+1+1 = 4, while "Delete=1"
  // counts 9 and is cut to 8.
  for (const auto& e : s->entries) total += e.first.size() + 1 + e.second.size() + 1;
  return static_cast<int32_t>(total > 8 ? 8 : total);
}

// Forgets the remembered answers, so zelMessageBox() shows those boxes again. Having none is a
// success too; -1 means the write was refused or failed.
int32_t SettingsStore::resetQuestions() {
  if (dataFolder().empty()) return 0;
  if (!beginWrite()) return -1;
  std::lock_guard<std::mutex> lk(m_);
  if (folder_.empty()) return 0;
  loadIniLocked();
  if (ini_.section(kQuestionsSection)) {
    // As in iniSet(), the copy brings memory back in line with the disk when the save fails.
    plat::IniFile before = ini_;
    ini_.clearSection(kQuestionsSection);
    if (!saveIniLocked()) {
      ini_ = std::move(before);
      return -1;
    }
  }
  return 0;
}

std::optional<std::u16string> SettingsStore::getText(std::u16string_view section,
                                                     std::u16string_view key) {
  std::lock_guard<std::mutex> lk(m_);
  // Only ini texts are served; a key kept in a file of its own gives nullopt.
  if (folder_.empty() || classify(section, key) != Where::Ini) return std::nullopt;
  auto v = iniGet(kIniSection, plat::utf16ToUtf8(key));
  if (!v) return std::nullopt;
  return plat::utf8ToUtf16(*v);
}

bool SettingsStore::setText(std::u16string_view section, std::u16string_view key,
                            std::u16string_view value) {
  // A view need not end with a zero, which setReg() relies on for ini text, so a copy supplies it.
  std::u16string v(value);
  // An empty text is stored with length 0, so 0 is a success as well.
  return setReg(section, key, v.c_str(), static_cast<int32_t>(v.size())) >= 0;
}

std::optional<std::vector<uint8_t>> SettingsStore::getRaw(std::u16string_view section,
                                                          std::u16string_view key,
                                                          size_t maxBytes) {
  std::lock_guard<std::mutex> lk(m_);
  if (folder_.empty()) return std::nullopt;
  Where where = classify(section, key);
  // Returns at most maxBytes and, unlike getReg(), does not pad a shorter file.
  if (where == Where::Raw) return plat::readFilePrefix(rawPathLocked(section, key), maxBytes);
  if (where == Where::SearchFolders) return plat::readFilePrefix(searchFoldersPathLocked(), maxBytes);
  return std::nullopt;
}

bool SettingsStore::setRaw(std::u16string_view section, std::u16string_view key, const void* data,
                           size_t length) {
  // kMaxRawBytes must stay within int32_t, since the length is narrowed in the next step.
  if (length > kMaxRawBytes) return false;
  return setReg(section, key, data, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
}

}  // namespace zel
