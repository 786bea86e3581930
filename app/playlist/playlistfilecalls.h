#pragma once
// What the playlist's file commands call outside the player: the file dialogs, the file kinds,
// the archive check, the store's playlist-file reader and writer, the "Files" settings and the
// full message box. The program's calls are the real ones; tests answer the dialogs themselves.
#include <QString>
#include <cstdint>

class QWidget;

namespace zel::app {

class PlaylistFileCalls {
 public:
  virtual ~PlaylistFileCalls() = default;
  // "" when cancelled; several files joined by NUL.
  virtual QString OpenFileDialog(QWidget* owner, const QString& filter, const QString& title,
                                 const QString& initialFolder, bool multiSelect, bool chooseFolder);
  virtual QString SaveFileDialog(QWidget* owner, const QString& filter, const QString& title,
                                 const QString& initialName, const QString& defaultExt);
  virtual int32_t GetFileKind(const QString& path);
  // 0 when the archive holds an MP3 and CD+G pair.
  virtual int32_t zelCheckZip(const QString& path);
  virtual int32_t queLoadM3U(const QString& path, int32_t position);
  // The entries the file would give, adding nothing; -1 unreadable.
  virtual int32_t queCountM3U(const QString& path);
  virtual int32_t queSaveToM3U(int32_t list, const QString& path);
  virtual QString GetSetting(const QString& section, const QString& key, const QString& defaultValue);
  virtual int32_t SaveSetting(const QString& section, const QString& key, const QString& value);
  // zelMessage with its footer and the Cancel button (buttons 1): 1 Yes, 0 No, -1 Cancel.
  virtual int32_t message(const QString& text, const QString& title, int32_t warning, const QString& heading,
                          int32_t question, const QString& footer, int32_t buttons);
};

// The calls in use: the program's unless a test put its own in (null puts the program's back).
PlaylistFileCalls& playlistFileCalls();
void setPlaylistFileCalls(PlaylistFileCalls* calls);

}  // namespace zel::app
