/*
 * Runs a tag editor modally and reports whether it changed anything. The data travels in the
 * shared TagEditState: ShowTagEditor fills it, ShowTagEditorForm returns once the form is done,
 * and tagChanged is then read. Only the ID3 path copies data from and to the caller's line.
 */
#include "app/mixer/tageditors.h"

#include "app/mixer/frmid3.h"
#include "app/mixer/frmmp4.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

bool IsMp4Name(const QString& fileName) { return fileName.endsWith(QLatin1String("mp4"), Qt::CaseInsensitive); }

int32_t ShowTagEditor(QWidget* owner, const QString& fileName, LineRecord* line,
                      const std::function<void()>& refreshLine) {
  if (fileName.isEmpty()) return 0;
  if (IsMp4Name(fileName)) {
    m::TagEditState.fileName = fileName;
    ShowTagEditorForm(owner, true);
  } else {
    if (!line) return 0;
    m::TagEditState.loadFrom(*line);
    // Set after loadFrom, so the caller's file name stands whatever the line supplied.
    m::TagEditState.fileName = fileName;
    ShowTagEditorForm(owner, false);
    m::TagEditState.copyBackTo(*line);
  }
  if (m::TagEditState.tagChanged != 1) return 0;
  // Cleared before the callback, so the next call does not take this change for its own.
  m::TagEditState.tagChanged = 0;
  if (refreshLine) refreshLine();
  return 1;
}

void ShowTagEditorForm(QWidget* owner, bool mp4) {
  if (mp4) {
    frmMP4 f(owner);
    f.exec();
    return;
  }
  // One tag editor at a time; its unload leaves the edit buffer as the opener filled it.
  if (frmID3* open = frmID3::loadedForm()) open->Unload();
  frmID3 f(owner);
  if (!f.isVisible()) f.exec();
}

}  // namespace zel::app
