/*
 * Keeps equaliser presets as sections of an ini file and holds none of its content in memory
 * between calls. A lookup parses the file through readIni and picks from the result; write and
 * removeSection parse it, edit that copy and hand the serialised text to an atomic write. A
 * failure returns false and leaves its reason in lastError_, which success does not clear, so read
 * it after a false return.
 */
#include "app/mixer/eqpresets.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "app/shell/mdlapi.h"
#include "platform/core/fileio.h"
#include "platform/core/inifile.h"

namespace zel::app {

namespace {

// A presets file is a few hundred bytes; anything near this is not ours.
constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

// The file as it stands; `readable` false when it is there but cannot be read (too large, no
// access), which a rewrite must then leave alone.
plat::IniFile readIni(const std::string& path, bool* readable = nullptr) {
  plat::IniFile ini;
  auto bytes = plat::readFile(path, kMaxFileBytes);
  if (bytes) ini.parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // A missing file counts as readable and gives an empty ini, so the first write can create it.
  if (readable) *readable = bytes.has_value() || !plat::fileExists(path);
  return ini;
}

bool validUtf8(const std::string& s) {
  const QByteArray b = QByteArray::fromStdString(s);
  // Bytes that are not UTF-8 decode to replacement characters, which encode back to different
  // bytes, so the round trip fails.
  return QString::fromUtf8(b).toUtf8() == b;
}

}  // namespace

EqPresetFile EqPresetFile::inDataFolder() {
  return EqPresetFile((mdlAPI::DataFolder + QLatin1Char('/') + QLatin1String(kFileName)).toStdString());
}

std::vector<std::string> EqPresetFile::sectionNames() const {
  std::vector<std::string> names;
  const plat::IniFile ini = readIni(path_);
  for (const plat::IniFile::Section& s : ini.sections()) names.push_back(s.name);
  return names;
}

std::optional<std::string> EqPresetFile::text(const std::string& section, const std::string& key) const {
  return readIni(path_).get(section, key);
}

int32_t EqPresetFile::integer(const std::string& section, const std::string& key, int32_t fallback) const {
  // " -12dB" gives -12, "+7" gives 7 and "abc" gives 0.
  const std::optional<std::string> v = text(section, key);
  if (!v) return fallback;
  size_t i = 0;
  while (i < v->size() && ((*v)[i] == ' ' || (*v)[i] == '\t')) ++i;
  bool negative = false;
  if (i < v->size() && ((*v)[i] == '-' || (*v)[i] == '+')) negative = (*v)[i++] == '-';
  int64_t n = 0;
  for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i) {
    n = n * 10 + ((*v)[i] - '0');
    // Clamping after each digit keeps the next multiplication inside 64 bits however long the
    // number is. "-99999999999" therefore gives -2147483647.
    if (n > std::numeric_limits<int32_t>::max()) n = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(negative ? -n : n);
}

bool EqPresetFile::write(const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& keys) {
  bool readable = true;
  plat::IniFile ini = readIni(path_, &readable);
  if (!readable) {
    lastError_ = QStringLiteral("the presets file cannot be read: ") + QString::fromStdString(path_);
    return false;
  }
  // The keys change the parsed copy first, so a refused one returns before the file is touched.
  for (const auto& [key, value] : keys) {
    if (!ini.set(section, key, value)) {
      lastError_ = QStringLiteral("the name cannot be stored: ") + QString::fromStdString(section);
      return false;
    }
  }
  if (!plat::writeFileAtomic(path_, ini.serialize())) {
    lastError_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

bool EqPresetFile::removeSection(const std::string& section) {
  bool readable = true;
  plat::IniFile ini = readIni(path_, &readable);
  if (!readable) {
    lastError_ = QStringLiteral("the presets file cannot be read: ") + QString::fromStdString(path_);
    return false;
  }
  // With no such section there is nothing to rewrite.
  if (!ini.removeSection(section)) return true;
  if (!plat::writeFileAtomic(path_, ini.serialize())) {
    lastError_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

QString EqPresetFile::displayName(const std::string& bytes) {
  if (validUtf8(bytes)) return QString::fromStdString(bytes);
  QString out;
  // The unsigned type keeps bytes above 0x7F from turning negative before they become code points.
  for (unsigned char c : bytes) out += QChar(c);  // Latin-1 for an old file's own code page
  return out;
}

// The name must arrive trimmed: "default" is refused as reserved, but "default " with a trailing
// blank would not match.
PresetNameCheck checkPresetName(const QString& name) {
  if (name.isEmpty()) return PresetNameCheck::kEmpty;
  if (name.compare(QLatin1String(EqPresetFile::kLiveSection), Qt::CaseInsensitive) == 0)
    return PresetNameCheck::kReserved;
  for (QChar c : name)
    if (c == u'[' || c == u']' || c.category() == QChar::Other_Control) return PresetNameCheck::kInvalid;
  return PresetNameCheck::kOk;
}

}  // namespace zel::app
