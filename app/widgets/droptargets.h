#pragma once
// Drag and drop on the toolkit's: the program's windows registered with the engine take drops of
// local files (text/uri-list, as file managers give them) and, from a drag of this process, the
// engine's own list of paths, which goes unchanged (so a list's "[MSG]" items arrive too). Drags
// the engine starts offer both.
#include <QMimeData>
#include <QString>
#include <optional>
#include <string>

#include "engine/zel_listview.h"

namespace widgets {

// The private type: a DropPathList's UTF-16 units (little-endian), both closing NULs included.
inline const QString kDropPathListMime = QStringLiteral("application/x-zel-drop-path-list");

// The DropPathList a drag carries: the private list when the drag comes from this process, else
// the local files of its uri-list (percent-decoded; other schemes skipped). nullopt when it
// carries no files.
std::optional<std::u16string> dropPathListOf(const QMimeData* data, bool fromThisProcess);
// What a drag of the list offers: the private list, and the uri-list of its local paths.
QMimeData* mimeForPathList(const char16_t* list, int32_t units);

}  // namespace widgets
