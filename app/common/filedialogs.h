#pragma once
// The application's two file dialogs: open (a file, several files, or a folder) and save, each on
// a fresh file dialog object. A cancel or any error of the object gives "".
#include <QString>

class QWidget;

namespace zel::app {

// The pattern lists behind "All Supported", each "*.ext;*.ext;".
struct FilePatterns {
  QString audio, karaoke, video;
};
// The fixed audio and karaoke lists and the engine's video list.
FilePatterns defaultFilePatterns();
// The application shell sets the lists it built at start-up.
void setFilePatterns(const FilePatterns& p);
FilePatterns filePatterns();

// A filter of exactly "All Supported" becomes "All Supported File Types|" and the three lists;
// any other filter is used as it is.
QString expandFilter(const QString& filter);

// The chosen name (several chosen files: their full paths joined by NUL), or "".
QString OpenFileDialog(QWidget* owner, const QString& filter, const QString& title, const QString& initialFolder,
                       bool multiSelect, bool chooseFolder);
// `initialName` is both the proposed name and, when it names a folder, where the dialog opens.
QString SaveFileDialog(QWidget* owner, const QString& filter, const QString& title, const QString& initialName,
                       const QString& defaultExt);

}  // namespace zel::app
