// The plug-in library's six entry points. This file is built once per stage, with
// ZEL_COMPRESSOR_STAGE 1 or 2 choosing the constants; each library keeps its own state.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <cstring>

#include "compressor/compressor.h"
#include "compressor/settingsdialog.h"
#include "compressor/settingsfile.h"
#include "engine/zel_plugins.h"

#if ZEL_COMPRESSOR_STAGE == 1
#define STAGE_BUILD compressor::kCompressor1
#elif ZEL_COMPRESSOR_STAGE == 2
#define STAGE_BUILD compressor::kCompressor2
#else
#error "ZEL_COMPRESSOR_STAGE must be 1 or 2"
#endif

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Texts handed to Qt are built on the heap (never QStringLiteral): Qt may hold on to a string a
// little longer, and static data of this library goes when the host unloads it.

namespace {

compressor::Compressor& stage() {
  static compressor::Compressor c(STAGE_BUILD);
  return c;
}

int32_t g_blockFrames = 0;
void* g_module = nullptr;
// One dialog per stage: a second one would show stale positions and, when touched, put them back.
QPointer<compressor::SettingsDialog> g_dialog;

void saveAndApply() {
  // A failed write is not fatal: the settings are already in effect.
  compressor::writeSettings(compressor::settingsPath(STAGE_BUILD), stage().settings());
}

bool onGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

}  // namespace

PLUGIN_EXPORT int32_t plugin_info(char* name) {
  std::strcpy(name, STAGE_BUILD.infoName);
  return 1;
}

PLUGIN_EXPORT int32_t plugin_init(int32_t framesPerBlock, void* module, ZelWindow) {
  g_blockFrames = framesPerBlock;
  g_module = module;
  stage().resetState();
  stage().setSettings(compressor::loadSettings(STAGE_BUILD, compressor::settingsPath(STAGE_BUILD)));
  saveAndApply();  // a first run stores all eight defaults
  return 1;
}

PLUGIN_EXPORT void plugin_process(float* frames) {
  if (g_blockFrames <= 0 || !frames) return;
  stage().processBlock(frames, g_blockFrames);
}

// The host calls this on the program's UI thread before it frees the library: an open settings
// dialog must not outlive the code behind it.
PLUGIN_EXPORT void plugin_uninit() {
  if (g_dialog && onGuiThread()) delete g_dialog.data();
}

PLUGIN_EXPORT int32_t plugin_settings(void* owner) {
  if (!onGuiThread()) return 0;
  QWidget* parent = static_cast<QWidget*>(owner);
  if (g_dialog) {
    g_dialog->raise();
    g_dialog->activateWindow();
    return 1;
  }
  try {
    g_dialog = new compressor::SettingsDialog(stage(), saveAndApply, parent);
  } catch (...) {
    return QMessageBox::warning(parent, QString::fromLatin1("Settings Dialog Failed"),
                                QString::fromLatin1("Can't create dialog :("));
  }
  g_dialog->show();
  return 1;
}

PLUGIN_EXPORT int32_t plugin_about(void* owner) {
  if (!onGuiThread()) return 0;
  QString text = QString::fromLatin1(STAGE_BUILD.aboutLine) +
                 QString::fromLatin1("\n\nPart of Quintaro Studio 9 by Talvero Vevuvedeza Inc.");
  QMessageBox box(QMessageBox::Information, QString::fromLatin1("About Compressor/Limiter"), text,
                  QMessageBox::Ok, static_cast<QWidget*>(owner));
  box.setTextFormat(Qt::PlainText);
  return box.exec();
}
