/*
 * Builds the editor's background list from folder contents and camera names, and maps a stored key
 * back to its row. Files are sorted into groups by extension alone; their content is not opened.
 * The order of the rows matters, since the lookup relies on the collage being last and on headings
 * having an empty key.
 */
#include "app/kscreen/backgroundlist.h"

#include <QDir>
#include <array>
#include <charconv>

namespace zel::app {

namespace {

constexpr int kCameraNameChars = 200;
constexpr std::array<const char*, 5> kPictureExts = {"jpg", "jpeg", "bmp", "gif", "png"};
constexpr std::array<const char*, 9> kVideoExts = {"mp4", "mkv",  "flv", "mpg", "avi",
                                                   "wmv", "mpeg", "vob", "m4v"};

// Without a dot lastIndexOf gives -1, so mid(0) returns the whole name; "Clip.MP4" gives "mp4",
// and "clip." gives an empty text that matches nothing.
QString extensionOf(const QString& fileName) {
  return fileName.mid(fileName.lastIndexOf(u'.') + 1).toLower();
}

template <size_t N>
bool hasExtension(const QString& fileName, const std::array<const char*, N>& exts) {
  const QString ext = extensionOf(fileName);
  for (const char* e : exts)
    if (ext == QLatin1String(e)) return true;
  return false;
}

// The folder's files in the directory's order; none when it cannot be read.
QStringList filesIn(const QString& folder) {
  QStringList out;
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Unsorted)) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) out << trimmed;
  }
  return out;
}

// to_chars writes the shortest text that reads back as the same float, with "." in any locale. It
// adds no terminating null, hence the length taken from r.ptr.
QString floatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

}  // namespace

bool isBackgroundPicture(const QString& fileName) { return hasExtension(fileName, kPictureExts); }
bool isBackgroundVideo(const QString& fileName) { return hasExtension(fileName, kVideoExts); }

std::vector<BackgroundEntry> backgroundEntries(const QString& dataFolder,
                                               const QStringList& cameras, float collageValue) {
  std::vector<BackgroundEntry> out;
  auto heading = [&](const char* caption) { out.push_back({QString::fromLatin1(caption), {}, {}}); };
  out.push_back({QStringLiteral("No Background"), BackgroundIcon::NoBackground, QStringLiteral("COLOR")});
  const QString folder = dataFolder + u'/' + QLatin1String(kBackgroundsFolder);
  const QStringList files = filesIn(folder);
  heading("-- Still Images --");
  for (const QString& f : files)
    if (isBackgroundPicture(f)) out.push_back({f, BackgroundIcon::Picture, f});
  heading("-- Video Loops --");
  for (const QString& f : files)
    if (isBackgroundVideo(f)) out.push_back({f, BackgroundIcon::Video, f});
  heading("-- My Custom Backgrounds --");
  for (const QString& f : filesIn(folder + u'/' + QLatin1String(kCustomFolder))) {
    // This prefix is what backgroundDeletable looks for, so the two must change together.
    const QString key = QStringLiteral("custom\\") + f;
    if (isBackgroundVideo(f)) out.push_back({f, BackgroundIcon::Video, key});
    else if (isBackgroundPicture(f)) out.push_back({f, BackgroundIcon::Picture, key});
  }
  if (!cameras.isEmpty()) {
    heading("-- Live Video Source --");
    // The key holds the camera's position in the list, counted from 0, so `cameras` must keep the
    // order of the engine's indexes.
    for (int i = 0; i < cameras.size(); ++i)
      out.push_back({cameras[i], BackgroundIcon::Camera, QStringLiteral("webcam://cam%1.avi").arg(i)});
  }
  // Must stay the last entry: backgroundEntryFor returns the last row for a key beginning "@".
  heading("-- Special Backgrounds --");
  out.push_back({QStringLiteral("Singer Pic Collage"), BackgroundIcon::Collage,
                 QStringLiteral("@1") + floatText(collageValue)});
  return out;
}

int32_t backgroundEntryFor(const std::vector<BackgroundEntry>& entries, QString key) {
  key = key.trimmed();
  if (key.isEmpty()) key = QStringLiteral("COLOR");
  // The number after "@" is not compared, so a collage saved with another value is still found. An
  // empty list gives 0 - 1 = -1, the same as not found.
  if (key.startsWith(u'@')) return static_cast<int32_t>(entries.size()) - 1;
  const QString want = key.toLower();
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].key.isEmpty() && entries[i].key.toLower() == want) return static_cast<int32_t>(i);
  return -1;
}

bool backgroundDeletable(const QString& key) {
  if (key.isEmpty() || key == QLatin1String("COLOR")) return false;
  return key.startsWith(QLatin1String("custom\\"), Qt::CaseInsensitive);
}

QStringList cameraNames(const std::function<int32_t(char*, int32_t, int32_t)>& get) {
  QStringList out;
  if (!get) return out;
  // One byte more than the capacity passed on, and zeroed, so a name of 200 bytes still ends in a
  // null. The first call also supplies the number of cameras.
  char name[kCameraNameChars + 1] = {};
  const int32_t n = get(name, 0, kCameraNameChars);
  if (n <= 0) return out;
  out << QString::fromUtf8(name).trimmed();
  for (int32_t i = 1; i < n; ++i) {
    // Cleared so that a call that writes nothing gives an empty name, not the previous camera's.
    // The empty name is still added, which keeps positions equal to indexes.
    name[0] = 0;
    get(name, i, kCameraNameChars);
    out << QString::fromUtf8(name).trimmed();
  }
  return out;
}

}  // namespace zel::app
