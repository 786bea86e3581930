#pragma once
// Opening the tag editors from a deck, the playlist or the list panel: the one way in, which picks
// the editor by the file name and refreshes the opener's line when the tags changed.
#include <QString>
#include <cstdint>
#include <functional>

#include "engine/zel_types.h"

class QWidget;

namespace zel::app {

// True for a name ending in "mp4" in any letter case: those get the display-title editor.
bool IsMp4Name(const QString& fileName);

// The "ID3 Tag" command of a line: for `fileName` on the opener's `line` shows, modally over
// `owner`, the display-title editor (an .mp4) or the ID3 tag editor (any other file; a still
// loaded one is unloaded first, the line's tags, album block, slot and path go into TagEditState
// and come back into `line` afterwards). When an editor changed the file, the changed flag is
// cleared and `refreshLine` runs. 1 when it ran, 0 otherwise (nothing to open, or no change).
int32_t ShowTagEditor(QWidget* owner, const QString& fileName, LineRecord* line,
                      const std::function<void()>& refreshLine);

// The editor of TagEditState as its opener filled it, modally over `owner`: the display-title
// editor (`mp4`) or the ID3 tag editor (one still loaded is unloaded first).
void ShowTagEditorForm(QWidget* owner, bool mp4);

}  // namespace zel::app
