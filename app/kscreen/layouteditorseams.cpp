/*
 * Connects the layout editor with the rest of the program in both directions. One table holds the
 * engine calls, message boxes and dialogs the editor uses; in the other direction, registration
 * fills hooks of the karaoke windows, options dialog, mixer and main window with lambdas. Those
 * lambdas share one guarded pointer to a single editor, so they reach it only after registration
 * has run.
 */
#include "app/kscreen/layouteditorseams.h"

#include <QFontDialog>
#include <QPointer>

#include "app/common/frmgetinput.h"
#include "app/common/frmhelp.h"
#include "app/karaoke/karaokeseams.h"
#include "app/kscreen/frmadvancedvideo.h"
#include "app/kscreen/frmscreenarangement.h"
#include "app/mixer/frmoptions.h"
#include "app/mixer/mixerforms.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"

namespace zel::app {

// Built on the first call and returned by reference, so a replaced entry stays in force for later
// callers.
LayoutEditorCalls& layoutEditorCalls() {
  static LayoutEditorCalls calls = [] {
    LayoutEditorCalls c;
    c.saveLayout = [](const char* name, ::KScreenLayout* r) { return zelSaveLayout(name, r); };
    c.loadLayout = &zelLoadLayout;
    c.deleteLayout = &zelDeleteLayout;
    c.currentMode = &zelCurrentMode;
    c.kSettingsChanged = &zelKSettingsChanged;
    c.bgChanged = &zelBGChanged;
    c.drawStrip = [](ZelWindow w, const char16_t* text) {
      int32_t rect[4] = {0, 0, kMockWidth, kStripHeight};
      // rect goes in as the 480 x 27 box and its last two values come back as the extent. A
      // nonzero result returns the default QSize, which is -1 by -1, not 0 by 0.
      if (zelDrawRichText(w, text, rect) != 0) return QSize();
      return QSize(rect[2], rect[3]);
    };
    c.vidGetCamera = &zelVidGetCamera;
    c.message = &zelMessage;
    c.getInput = [](QWidget* owner, const QString& prompt, const QString& def,
                    const QString& title) { return GetInput(owner, prompt, def, title); };
    c.openFile = [](QWidget* owner, const QString& filter, const QString& title,
                    const QString& folder) {
      return mdlAPI::OpenFileDialog(owner, filter, title, 0, folder, false, false);
    };
    c.getColor = &zelGetColor;
    c.chooseFont = [](QWidget* owner, QFont& font) {
      bool ok = false;
      const QFont chosen = QFontDialog::getFont(&ok, font, owner, QStringLiteral("Choose Font"),
                                                QFontDialog::ScalableFonts);
      // font is the dialog's starting choice as well as the result, and a cancel leaves it
      // untouched.
      if (ok) font = chosen;
      return ok;
    };
    c.showHelp = [](const QString& text) { frmHelp::instance().ShowHelp(text, QString()); };
    c.showEmojiPicker = [] { ShowEmojiPicker(); };
    return c;
  }();
  return calls;
}

namespace {
// WA_DeleteOnClose destroys the form after closing, and the QPointer then turns null by itself, so
// the next opening builds a new one.
QPointer<frmScreenArangement>& editor() {
  static QPointer<frmScreenArangement> e;
  return e;
}

// Modeless over the main window; no opener shows it a second time while it is visible.
void showEditor(QWidget* owner) {
  if (editor() && editor()->isVisible()) return;
  if (!editor()) {
    editor() = new frmScreenArangement(owner ? owner : mdlAPI::MainForm);
    editor()->setAttribute(Qt::WA_DeleteOnClose);
  }
  editor()->show();
}

}  // namespace

void registerLayoutEditorForms() {
  KaraokeCalls& k = karaokeCalls();
  k.showLayoutEditor = [] { showEditor(mdlAPI::MainForm); };
  // The options dialog's "Open Karaoke / Video Screen Settings", which closes the options first.
  optionsSeams().showScreenArangement = [](QWidget* owner) { showEditor(owner); };
  k.layoutEditorVisible = [] { return editor() && editor()->isVisible(); };
  // close() sends the form its close event, which a plain delete would skip.
  formFactories().unloadLayoutEditor = [] {
    if (editor()) editor()->close();
  };
  k.updateAdvancedVideo = [] {
    if (editor() && editor()->advancedVideo()) editor()->advancedVideo()->updateOS();
  };
  mixerSeams().unloadAdvancedVideo = [] {
    if (editor() && editor()->advancedVideo()) editor()->advancedVideo()->close();
  };
}

}  // namespace zel::app
