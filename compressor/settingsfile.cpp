/*
 * Turns the integer settings into the lines of an INI-style section and back. Loading reads the
 * file whole, picks the known keys out of one section and clamps each value or puts its default
 * in. Saving reads the file again, leaves that section out, puts its new text in front of the rest
 * and hands the result to the replacing write. Nothing stays in memory between calls.
 */
#include "compressor/settingsfile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace compressor {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;  // a settings file is a few hundred bytes

// Carriage returns count as blanks, so CRLF files read the same; newlines need no care, as the
// callers split at them.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, 'A' (65) to 'a' (97); other bytes must match exactly, whatever the
// locale.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> readWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > kMaxFileBytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

// Makes each prefix that ends before a slash, then the whole: "/a/b" gives "" (skipped), "/a" and
// "/a/b". A prefix that exists is no failure.
bool makeFolders(const std::string& folder) {
  std::string p;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t j = folder.find('/', i);
    if (j == std::string::npos) j = folder.size();
    p = folder.substr(0, j);
    if (!p.empty() && ::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    i = j + 1;
  }
  return true;
}

bool writeAtomic(const std::string& path, const std::string& data) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!makeFolders(folder)) return false;
  // The temporary lies in the target's own folder because rename replaces a file in one step only
  // within a file system.
  std::string tmpl = path + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Synced before the rename, so that the final name never comes to stand for data not yet on
  // disk.
  ok = ok && ::fsync(fd) == 0;
  // The close comes first in the expression so that it runs even after a failure.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(name.data(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(name.data());
    return false;
  }
  // Syncing the folder makes the rename itself last; a failure here is not reported, since the new
  // file is already in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

int settingIndex(std::string_view key) {
  for (int i = 0; i < kSettingCount; ++i)
    if (iequals(key, kSettingNames[i])) return i;
  return -1;
}

}  // namespace

std::string settingsPath(const CompressorBuild& build) {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    base = x;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/Talvero Vevuvedeza Inc/ZEL9/" + build.storeName + ".ini";
}

// A key given twice takes its last line, even when that one holds no valid number and so clears
// the earlier value.
std::array<std::optional<int32_t>, kSettingCount> readSettings(const std::string& path,
                                                               const char* section) {
  std::array<std::optional<int32_t>, kSettingCount> out{};
  auto text = readWhole(path);
  if (!text) return out;
  bool in = false;
  std::string_view rest(*text);
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.empty() || line.front() == ';') continue;
    // Blanks inside the brackets do not matter. A lone "[" fails the test for "]" first, so its
    // length minus two is never taken.
    if (line.front() == '[') {
      in = line.back() == ']' && iequals(trim(line.substr(1, line.size() - 2)), section);
      continue;
    }
    size_t eq = line.find('=');
    if (!in || eq == std::string_view::npos) continue;
    int k = settingIndex(trim(line.substr(0, eq)));
    if (k < 0) continue;
    std::string_view v = trim(line.substr(eq + 1));
    int32_t value;
    // from_chars stops at the first character that does not fit, so "12x" leaves p short of the
    // end; 3000000000 fails as out of range.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // Only a whole 32-bit number counts, like a stored value of exactly four bytes.
    out[static_cast<size_t>(k)] =
        (ec == std::errc() && p == v.data() + v.size() && !v.empty()) ? std::optional(value)
                                                                      : std::nullopt;
  }
  return out;
}

bool writeSettings(const std::string& path, const std::array<int32_t, kSettingCount>& values,
                   const char* section) {
  // Keep what else the file holds; our section is written whole in the store's order.
  std::string kept;
  if (auto text = readWhole(path)) {
    bool ours = false;
    std::string_view rest(*text);
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      std::string_view raw = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      std::string_view line = trim(raw);
      if (!line.empty() && line.front() == '[')
        ours = line.back() == ']' && iequals(trim(line.substr(1, line.size() - 2)), section);
      if (ours) continue;
      // The untrimmed line is kept, so blanks and carriage returns survive; a last line without a
      // newline gains one.
      kept.append(raw);
      kept.push_back('\n');
    }
  }
  std::string out = "[";
  out += section;
  out += "]\n";
  for (int i = 0; i < kSettingCount; ++i) {
    out += kSettingNames[i];
    out += '=';
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room.
    char num[16];
    auto r = std::to_chars(num, num + sizeof num, values[static_cast<size_t>(i)]);
    out.append(num, r.ptr);
    out += '\n';
  }
  if (!kept.empty()) out += kept;
  return writeAtomic(path, out);
}

// Only stored values are clamped; defaults go in as the build gives them.
std::array<int32_t, kSettingCount> loadSettings(const CompressorBuild& build,
                                                const std::string& path) {
  auto stored = readSettings(path);
  std::array<int32_t, kSettingCount> s;
  for (int i = 0; i < kSettingCount; ++i) {
    auto& v = stored[static_cast<size_t>(i)];
    s[static_cast<size_t>(i)] =
        v ? clampSetting(build, i, *v) : build.defaults[static_cast<size_t>(i)];
  }
  return s;
}

}  // namespace compressor
