#pragma once
// The background list of the layout editor: the entries of the data folder's "Backgrounds" and
// "Backgrounds/custom", the cameras and the collage, with the key each stands for.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace zel::app {

// Icons of the list: none for a heading.
enum class BackgroundIcon { None = 0, Picture = 1, Video = 2, Camera = 3, NoBackground = 4, Collage = 5 };

struct BackgroundEntry {
  QString caption;
  BackgroundIcon icon = BackgroundIcon::None;
  QString key;  // empty for a heading
};

constexpr const char* kBackgroundsFolder = "Backgrounds";
constexpr const char* kCustomFolder = "custom";

// "jpg", "jpeg", "bmp", "gif", "png" / "mp4", "mkv", "flv", "mpg", "avi", "wmv", "mpeg", "vob",
// "m4v", by the text after the last "." in any letter case (a name without one is all extension).
bool isBackgroundPicture(const QString& fileName);
bool isBackgroundVideo(const QString& fileName);

// The list in its order: "No Background", the still pictures, the video loops, the custom files,
// the cameras (when there are any) and the collage, whose key is "@1" and `collageValue` written
// as a single-precision number.
std::vector<BackgroundEntry> backgroundEntries(const QString& dataFolder,
                                               const QStringList& cameras, float collageValue);
// The entry a key selects: the collage for any key beginning "@", else the first whose key equals
// it in any letter case; -1 when none does. An empty key counts as "COLOR".
int32_t backgroundEntryFor(const std::vector<BackgroundEntry>& entries, QString key);
// "DEL" deletes custom backgrounds only.
bool backgroundDeletable(const QString& key);
// The cameras' names as the engine lists them (trimmed); none when it lists none.
QStringList cameraNames(const std::function<int32_t(char* name, int32_t index, int32_t capacity)>& get);

}  // namespace zel::app
