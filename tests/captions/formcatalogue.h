#pragma once
// Every form of the program, opened as the program opens it: the application in the program's
// theme and font, the engine on a fresh data folder with its sound on the null device, the main
// window loaded with the program's own factories, then each dialog over it at its own size. For
// each view of a form (an options page, a list tab, a wizard page) a visitor sees the window
// while it is shown. The caption test and the font measuring tool (tests/fontfit) share it.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace formcatalogue {

// The application on one offscreen screen of 1920 x 1080 (once per process; startProgram makes
// it when it is not there yet).
void startApplication(int argc = 0, char** argv = nullptr);
// Once per process, before any form: the theme, the forms' font, the engine and the settings as
// the program starts them.
void startProgram();

using Visit = std::function<void(const QString& view, QWidget* window)>;
// Opens every form in turn and calls `visit` for each of its views; closes each form after.
void visitEveryForm(const Visit& visit);

// A caption that does not fit its room.
struct Cut {
  QString view;   // the form's view ("frmOptions/General")
  QString path;   // the control's path in the window (unnamed controls by their class)
  QString kind;   // label, button, check box, option button, group box, tab
  QString text;   // the caption as measured
  QString font;   // family and pixel size, bold marked
  int overWidth = 0, overHeight = 0;
};
// The cut captions of every visible control of a window.
std::vector<Cut> cutCaptions(const QString& view, QWidget* window);
// How many captions were measured (cut or not) in the window.
int countCaptions(QWidget* window);

}  // namespace formcatalogue
