#pragma once
// What the layout editor calls of the engine. The calls start as the exports; tests put
// recording fakes in.
#include <QFont>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

#include "engine/zel.h"

class QWidget;

namespace zel::app {

struct LayoutEditorCalls {
  std::function<int32_t(const char*, ::KScreenLayout*)> saveLayout;
  std::function<int32_t(char*, ::KScreenLayout*)> loadLayout;
  std::function<int32_t(const char*)> deleteLayout;
  std::function<int32_t()> currentMode;
  std::function<int32_t()> kSettingsChanged;
  std::function<int32_t()> bgChanged;
  // The extent of a strip's text drawn into the mock-up strip (zelDrawRichText on its window).
  std::function<QSize(ZelWindow, const char16_t*)> drawStrip;
  std::function<int32_t(char*, int32_t, int32_t)> vidGetCamera;
  // The message box service (zelMessage) and the name prompt (frmGetInput::GetInput).
  std::function<int32_t(ZelWindow owner, const char* text, const char* title, int32_t warning,
                        const char* kind, const char* key, int32_t question, const char* footer,
                        int32_t buttons)>
      message;
  std::function<QString(QWidget* owner, const QString& prompt, const QString& def,
                        const QString& title)>
      getInput;
  // The file dialog (mdlAPI::OpenFileDialog) for one file to open; "" when cancelled.
  std::function<QString(QWidget* owner, const QString& filter, const QString& title,
                        const QString& folder)>
      openFile;
  // The colour dialog (zelGetColor): the colour chosen, or `initial` when cancelled.
  std::function<int32_t(ZelWindow owner, int32_t initial)> getColor;
  // The font dialog: scalable fonts only; false when cancelled.
  std::function<bool(QWidget* owner, QFont& font)> chooseFont;
  // The help balloon (frmHelp::ShowHelp without a topic) and the emoji picker for the focused box.
  std::function<void(const QString&)> showHelp;
  std::function<void()> showEmojiPicker;
};
LayoutEditorCalls& layoutEditorCalls();

// Registers the editor with the karaoke windows (showLayoutEditor, layoutEditorVisible), the
// options dialog (showScreenArangement) and the main window's shut-down (unloadLayoutEditor).
void registerLayoutEditorForms();

}  // namespace zel::app
