/*
 * Runs the open and save dialogs through CmnDialogEx and supplies the filter text they show. The
 * pattern lists sit in one process-wide optional, filled by setFilePatterns or, if nothing was
 * set, on the first filePatterns call. Outside folder mode the filter goes through expandFilter
 * before the dialog is shown.
 */
#include "app/common/filedialogs.h"

#include <mutex>
#include <optional>

#include "app/common/cmndialogex.h"
#include "engine/zel.h"

namespace zel::app {

namespace {

// The folder mode's flags: pick folders, the path must exist, a resizable frame.
constexpr int32_t kFolderModeFlags = 0x800820;

std::optional<FilePatterns>& patterns() {
  static std::optional<FilePatterns> p;
  return p;
}

}  // namespace

FilePatterns defaultFilePatterns() {
  FilePatterns p;
  p.audio = QStringLiteral("*.mp3;*.wma;*.ac3;*.aac;*.flac;*.wav;");
  p.karaoke = QStringLiteral("*.cdg;*.zip;*.kz;*.7z;");
  // A text that starts with a space asks the engine for its list of video patterns.
  std::u16string buffer(8192, u' ');
  // The engine writes into the buffer in place, and the text is then cut at its first NUL. A
  // buffer left all spaces trims to an empty list.
  zelIsVideoType(buffer.data());
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  p.video = QString::fromStdU16String(buffer).trimmed();
  return p;
}

void setFilePatterns(const FilePatterns& p) { patterns() = p; }

FilePatterns filePatterns() {
  if (!patterns()) patterns() = defaultFilePatterns();
  return *patterns();
}

QString expandFilter(const QString& filter) {
  if (filter != QStringLiteral("All Supported")) return filter;
  const FilePatterns p = filePatterns();
  // The lists join without a separator because audio and karaoke end in ";": "*.wav;" and "*.cdg;"
  // meet as "*.wav;*.cdg;".
  return QStringLiteral("All Supported File Types|") + p.audio + p.karaoke + p.video;
}

QString OpenFileDialog(QWidget* owner, const QString& filter, const QString& title, const QString& initialFolder,
                       bool multiSelect, bool chooseFolder) {
  try {
    CmnDialogEx d;
    d.setCancelError(true);
    d.setDialogTitle(title);
    if (!initialFolder.isEmpty()) d.setInitDir(initialFolder);
    if (chooseFolder) {
      // Folder mode replaces the whole flag word and takes neither the filter nor multiSelect.
      d.setFlagsDialog(kFolderModeFlags);
    } else {
      d.setFilter(expandFilter(filter));
      // Adds one bit and keeps the flags the object already has.
      if (multiSelect) d.setFlagsDialog(d.FlagsDialog() | CmnDialogEx::kAllowMultiSelect);
    }
    // A false result and an exception both end at the empty return.
    if (d.ShowOpen(owner)) return d.FileName();
  } catch (...) {
  }
  return {};
}

QString SaveFileDialog(QWidget* owner, const QString& filter, const QString& title, const QString& initialName,
                       const QString& defaultExt) {
  try {
    CmnDialogEx d;
    d.setCancelError(true);
    d.setDialogTitle(title);
    d.setDefaultExt(defaultExt);
    if (!initialName.isEmpty()) d.setInitDir(initialName);
    d.setFileName(initialName);
    d.setFilter(expandFilter(filter));
    if (d.ShowSave(owner)) return d.FileName();
  } catch (...) {
  }
  return {};
}

}  // namespace zel::app
