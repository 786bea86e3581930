/*
 * Opens the program's windows one at a time in an offscreen Qt application and hands each to a
 * callback while it is shown. startProgram must run first: it prepares the theme, the font, the
 * engine and the settings. visitEveryForm then loads the main window, walks its tabs, and opens
 * the dialogs over it. Modal boxes would block that walk, so an application-wide event filter
 * shows them to the same callback and dismisses them. The callback can use cutCaptions and
 * countCaptions, which go over the same list of visible controls, so their results can be
 * compared.
 */
#include "tests/captions/formcatalogue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/common/cmndialogex.h"
#include "app/common/cmnfiledialog.h"
#include "app/common/frmgetinput.h"
#include "app/common/frmhelp.h"
#include "app/common/visualstyles.h"
#include "app/dialogs/frmfixpaths.h"
#include "app/dialogs/frmlistsingers.h"
#include "app/dialogs/frmmessage.h"
#include "app/dialogs/frmnewcapture.h"
#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/frmpicksinger.h"
#include "app/dialogs/frmserver.h"
#include "app/dialogs/frmsingerprop.h"
#include "app/dialogs/frmultemp.h"
#include "app/dialogs/requestdialogs.h"
#include "app/dialogs/singerdialogs.h"
#include "app/karaoke/frmcdg.h"
#include "app/karaoke/frmnewkaraoke.h"
#include "app/karaoke/karaokeseams.h"
#include "app/kscreen/frmadvancedvideo.h"
#include "app/kscreen/frmscreenarangement.h"
#include "app/kscreen/layouteditorseams.h"
#include "app/lines/frmfiledisplay.h"
#include "app/lines/frmtriggersettings.h"
#include "app/lines/registerlines.h"
#include "app/mixer/frmagc.h"
#include "app/mixer/frmid3.h"
#include "app/mixer/frmmp4.h"
#include "app/mixer/frmoptions.h"
#include "app/mixer/mixerforms.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/frmsearchoptions.h"
#include "app/playlist/registerplaylist.h"
#include "app/shell/frmcrash.h"
#include "app/shell/frmmain.h"
#include "app/shell/programwiring.h"
#include "app/shell/frmmainlayout.h"
#include "app/shell/frmnewsearch.h"
#include "app/shell/frmprogress.h"
#include "app/shell/frmstartup.h"
#include "app/shell/frmwizard.h"
#include "app/shell/mainengine.h"
#include "app/shell/mdlapi.h"
#include "app/shell/shellforms.h"
#include "app/widgets/darktaskdialog.h"
#include "app/widgets/engineui.h"
#include "app/widgets/formfonts.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/textfit.h"
#include "app/widgets/uimap.h"
#include "compressor/compressor.h"
#include "compressor/settingsdialog.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

namespace formcatalogue {

namespace m = zel::app::mdlAPI;
using namespace zel::app;

namespace {

// Lets the shown window lay itself out and run its first timers (the on-screen checks).
void settle() {
  // Handling one event often posts another, such as a layout request after a resize, so one pass
  // is not enough. The 30 ms wait then lets short timers fire, and the last pass delivers what
  // they posted.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QTest::qWait(30);
  QApplication::processEvents();
}

// A message box or question a form asks while it is opened is seen like a form, then answered
// with its escape button.
class BoxAnswerer : public QObject {
 public:
  // The filter sits on the application object, so it sees the events of objects in the main
  // thread, including boxes that nobody here holds a pointer to.
  explicit BoxAnswerer(const Visit& visit) : visit_(visit) { qApp->installEventFilter(this); }
  ~BoxAnswerer() override { qApp->removeEventFilter(this); }
  // Returns false on each path, so the filter only watches and the dialog still gets its Show
  // event.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    QDialog* d = qobject_cast<widgets::DarkTaskDialog*>(o);
    if (!d) d = qobject_cast<CmnFileDialog*>(o);
    if (!d) return false;
    QPointer<QDialog> box(d);
    // At the Show event the box is not yet laid out, so the visit waits 50 ms. The timer runs in
    // whatever event loop is active then, which for a modal box is its own, and that is how the
    // box can be rejected while its caller still waits. With the dialog as context object, the
    // timer is dropped if the dialog goes first.
    QTimer::singleShot(50, d, [this, box] {
      if (!box) return;
      // The view name is the class name after its last colon, then the window title: a file dialog
      // titled "Add Songs" becomes "CmnFileDialog/Add Songs". The caption test expects these exact
      // names.
      visit_(QString::fromLatin1(box->metaObject()->className()).section(u':', -1) + u'/' + box->windowTitle(), box);
      box->reject();
    });
    return false;
  }

 private:
  Visit visit_;
};

// The program's engine, except that the shut-down leaves the process running for the test.
class StayingEngine : public MainEngine {
 public:
  // This and the overrides down to loadCompressorPlugins pass their arguments and results through
  // unchanged to the engine that e() returns.
  int32_t loadOptions(ProgramOptions& a, ZelWindow b) override { return e().loadOptions(a, b); }
  int32_t saveOptions(const ProgramOptions& a) override { return e().saveOptions(a); }
  int32_t setBestMatch(int32_t a) override { return e().setBestMatch(a); }
  int32_t importFrom8x(ZelWindow a, int32_t b) override { return e().importFrom8x(a, b); }
  int32_t importDone() override { return e().importDone(); }
  int32_t startAudio() override { return e().startAudio(); }
  int32_t setHScrollProc(ZelWindow a) override { return e().setHScrollProc(a); }
  int32_t setSBProc(ZelWindow a, int32_t b) override { return e().setSBProc(a, b); }
  int32_t setMainVol(float a, float b, float c) override { return e().setMainVol(a, b, c); }
  int32_t vidInitialize(ZelWindow a, ZelWindow b, VideoSettings* c) override { return e().vidInitialize(a, b, c); }
  int32_t kSettingsChanged() override { return e().kSettingsChanged(); }
  int32_t findExtProg(int32_t a, const char* b) override { return e().findExtProg(a, b); }
  int32_t launchExternalApp(int32_t a) override { return e().launchExternalApp(a); }
  int32_t setNumLines(int32_t a, int32_t b) override { return e().setNumLines(a, b); }
  int32_t isMouseOverMe(ZelWindow a) override { return e().isMouseOverMe(a); }
  int32_t keepAlive(const std::string& a) override { return e().keepAlive(a); }
  int32_t checkPlaying() override { return e().checkPlaying(); }
  int32_t killAudio() override { return e().killAudio(); }
  int32_t stopDisplays() override { return e().stopDisplays(); }
  int32_t stopServer(int32_t a) override { return e().stopServer(a); }
  int32_t vidCleanup() override { return e().vidCleanup(); }
  int32_t killKaraoke() override { return e().killKaraoke(); }
  int32_t saveSingers() override { return e().saveSingers(); }
  int32_t queSave(int32_t a) override { return e().queSave(a); }
  int32_t queFree(int32_t a) override { return e().queFree(a); }
  int32_t unloadAllPlugins() override { return e().unloadAllPlugins(); }
  int32_t sqlCleanup() override { return e().sqlCleanup(); }
  int32_t deleteTempFiles() override { return e().deleteTempFiles(); }
  int32_t cleanUpWebTemp() override { return e().cleanUpWebTemp(); }
  int32_t killMF() override { return e().killMF(); }
  void loadCompressorPlugins() override { e().loadCompressorPlugins(); }
  // These two calls are not passed on. SessionEnd at the end of visitEveryForm therefore returns
  // to its caller, and the test can still make its checks.
  void dieNow(int32_t) override {}
  void exitWithFailure() override {}

 private:
  static MainEngine& e() { return exportsEngine(); }
};

// Uses show() and not exec(), so control comes back here at once. The form is still shown on
// return, which lets a caller bring it into another state and visit it again.
template <typename Form>
void showAndVisit(const Visit& visit, const QString& view, Form& f) {
  f.show();
  settle();
  visit(view, &f);
}

// A form that loads itself when made: made over the owner, shown, seen, closed.
template <typename Form>
void openAndVisit(const Visit& visit, const QString& view, QWidget* owner) {
  // The form lives on the stack although it has a parent. A QWidget takes itself off its parent's
  // child list when destroyed, so the owner does not delete it a second time.
  Form f(owner);
  showAndVisit(visit, view, f);
  f.hide();
}

// Finds the control by object name at any depth. When there is none it returns quietly, and the
// caller then visits the form in the state it already had.
void clickChild(QWidget* root, const QString& name) {
  auto* w = root->findChild<QWidget*>(name);
  if (!w) return;
  // click() acts without regard to the mouse position. A control that is not a button gets a real
  // press and release at its centre instead.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
  else QTest::mouseClick(w, Qt::LeftButton);
  settle();
}

// The first tab is seen under the plain name "frmMain", so the loop below starts at tab 1. Without
// a search panel only that one view is visited.
void mainWindowViews(const Visit& visit, frmMain& w) {
  visit(QStringLiteral("frmMain"), &w);
  auto* panel = w.searchPanel() ? qobject_cast<ctlSearch*>(w.searchPanel()->widget()) : nullptr;
  if (!panel) return;
  static const char* const kTabs[] = {"Music Database", "Karaoke Queue", "Saved Singers", "Request List"};
  // As a click on the tab selects it: the strip shows its boxes for the tab, the panel the tab.
  for (int t = 1; t < 4; ++t) {
    panel->ctlTabStrip1->selectTab(t, Qt::LeftButton);
    settle();
    visit(QStringLiteral("frmMain/") + QString::fromLatin1(kTabs[t]), &w);
  }
  // Goes back to the first tab, so the dialogs that follow open over the window as it was at the
  // start.
  panel->ctlTabStrip1->selectTab(0, Qt::LeftButton);
  settle();
}

// Each block makes its own form and lets it go before the next, so normally one dialog at a time
// lies over the owner. Forms with pages or an expanded state are visited once for each state,
// because only visible controls are measured.
void dialogViews(const Visit& visit, QWidget* owner) {
  {
    frmOptions f(owner);
    // The names go with the page indexes of frmOptions, in order. A page added there needs a name
    // here too, since the loop runs to the form's own count.
    static const char* const kPages[] = {"General", "Colors", "Audio Devices", "Playback", "Playlist", "Karaoke"};
    for (int i = 0; i < frmOptions::kPages; ++i) {
      // The page is chosen before the form is shown, so the first visit already sees "General". On
      // later rounds the form is already visible and show() changes nothing; settle() gives the
      // new page time to lay out.
      f.lblSelection_MouseDown(i, Qt::LeftButton);
      showAndVisit(visit, QStringLiteral("frmOptions/") + QString::fromLatin1(kPages[i]), f);
    }
  }
  openAndVisit<frmSearchOptions>(visit, QStringLiteral("frmSearchOptions"), owner);
  {
    frmScreenArangement f(owner);
    showAndVisit(visit, QStringLiteral("frmScreenArangement"), f);
    // The edit state is switched on first; the three option tabs are then clicked and visited in
    // that state, as "Edit 0" to "Edit 2".
    clickChild(&f, QStringLiteral("chkEdit"));
    for (int i = 0; i < 3; ++i) {
      clickChild(&f, QStringLiteral("opTab_%1").arg(i));
      visit(QStringLiteral("frmScreenArangement/Edit %1").arg(i), &f);
    }
  }
  {
    frmAdvancedVideo f(owner);
    showAndVisit(visit, QStringLiteral("frmAdvancedVideo"), f);
    // This window is a shared instance, so it is hidden after the visit and not destroyed.
    frmMonitorID::instance()->ShowYourself(0, 0, QStringLiteral("MonC (1280x540)"));
    settle();
    visit(QStringLiteral("frmMonitorID"), frmMonitorID::instance());
    frmMonitorID::instance()->hide();
  }
  {
    // The wizard asks this function for the sound devices. A fixed list of two keeps its captions
    // the same on any machine.
    frmWizard f(owner, [] {
      return std::vector<m::SoundDevice>{{QStringLiteral("ALSA: Card A"), QStringLiteral("ALSA: Card A")},
                                         {QStringLiteral("ALSA: Card B"), QStringLiteral("ALSA: Card B")}};
    });
    showAndVisit(visit, QStringLiteral("frmWizard/Welcome"), f);
    // The number counts presses of Next from the welcome page: "Page 0" is what the first press
    // shows, "Page 3" what the fourth shows.
    for (int p = 0; p < 4; ++p) {
      f.cmdNext_Click();
      settle();
      visit(QStringLiteral("frmWizard/Page %1").arg(p), &f);
    }
    f.hide();
  }
  openAndVisit<frmNewSearch>(visit, QStringLiteral("frmNewSearch"), owner);
  openAndVisit<frmNewKaraoke>(visit, QStringLiteral("frmNewKaraoke"), owner);
  openAndVisit<frmMainLayout>(visit, QStringLiteral("frmMainLayout"), owner);
  openAndVisit<frmCrash>(visit, QStringLiteral("frmCrash"), owner);
  openAndVisit<frmProgress>(visit, QStringLiteral("frmProgress"), owner);
  {
    // visitEveryForm has waited for the start-up window of the loading phase to go before this one
    // is made. This one is owned here and deleted below.
    frmStartup* s = frmStartup::load();
    s->ShowText(QStringLiteral("Loading Song Index..."));
    s->show();
    settle();
    visit(QStringLiteral("frmStartup"), s);
    delete s;
  }
  openAndVisit<frmFileDisplay>(visit, QStringLiteral("frmFileDisplay"), owner);
  openAndVisit<frmTriggerSettings>(visit, QStringLiteral("frmTriggerSettings"), owner);
  openAndVisit<frmAGC>(visit, QStringLiteral("frmAGC"), owner);
  {
    frmID3 f(owner);
    showAndVisit(visit, QStringLiteral("frmID3"), f);
    // The same form is visited twice, since the button changes what it shows.
    f.cmdMoreInfo_Click();
    settle();
    visit(QStringLiteral("frmID3/More Info"), &f);
  }
  openAndVisit<frmMP4>(visit, QStringLiteral("frmMP4"), owner);
  {
    frmGetInput f(owner);
    // The texts are set before the form is shown, so the visit measures captions with real
    // content.
    f.begin(QStringLiteral("Singer Name:"), QStringLiteral("Ann"), QStringLiteral("Add a Singer"));
    showAndVisit(visit, QStringLiteral("frmGetInput"), f);
  }
  {
    frmHelp& h = frmHelp::instance();
    // The place and the screen rectangle are given outright and match the 1920 x 1080 screen of
    // startApplication, so the layout does not depend on the mouse or the desktop.
    h.layoutAt(QStringLiteral("Shows the songs of the selected singer.\r\nDouble-click a song to add it."),
               QStringLiteral("singers"), QPoint(200, 200), QRect(0, 0, 1920, 1080));
    h.show();
    settle();
    visit(QStringLiteral("frmHelp"), &h);
    h.hide();
  }
  // Looks up the singer that startProgram added, and selects it before the singer's property form
  // opens.
  m::SelectedSingerIndex = sngGetSingerID(u"Ann Example");
  openAndVisit<frmSingerProp>(visit, QStringLiteral("frmSingerProp"), owner);
  openAndVisit<frmFixPaths>(visit, QStringLiteral("frmFixPaths"), owner);
  openAndVisit<frmListSingers>(visit, QStringLiteral("frmListSingers"), owner);
  openAndVisit<frmPickSinger>(visit, QStringLiteral("frmPickSinger"), owner);
  openAndVisit<frmNewPic>(visit, QStringLiteral("frmNewPic"), owner);
  openAndVisit<frmNewCapture>(visit, QStringLiteral("frmNewCapture"), owner);
  openAndVisit<frmMessage>(visit, QStringLiteral("frmMessage"), owner);
  {
    frmServer f(owner);
    showAndVisit(visit, QStringLiteral("frmServer"), f);
    f.cmdMore_Click();
    settle();
    visit(QStringLiteral("frmServer/More"), &f);
  }
  openAndVisit<frmULTemp>(visit, QStringLiteral("frmULTemp"), owner);
  {
    // The stage is declared before the dialog that works on it and outlives it, as the dialog is
    // deleted within the block. The empty callback means no settings are stored.
    compressor::Compressor stage(compressor::kCompressor1);
    auto* d = new compressor::SettingsDialog(stage, [] {}, owner);
    // The dialog is deleted by hand below; with delete-on-close set, a close before that would
    // free it twice.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    settle();
    visit(QStringLiteral("Compressor SettingsDialog"), d);
    delete d;
  }
  {
    // There is no visit call here. Each Show call opens a file dialog, and BoxAnswerer visits it
    // under its title and rejects it, so the call returns.
    CmnDialogEx d;
    d.setDialogTitle(QStringLiteral("Add Songs"));
    d.ShowOpen(owner);
    d.setDialogTitle(QStringLiteral("Save Playlist As"));
    d.ShowSave(owner);
  }
  {
    widgets::TaskDialogContent box;
    box.title = QStringLiteral("Quintaro Studio: Confirm Exit");
    box.instruction = QStringLiteral("Confirmation");
    box.text = QStringLiteral("Are you sure you want to exit Quintaro Studio?");
    box.checkText = QStringLiteral("Don't Show This Again");
    box.buttons = {{6, QStringLiteral("Yes")}, {7, QStringLiteral("No")}};
    // Showing this box also starts the 50 ms timer of BoxAnswerer. If that is still pending when
    // the block ends, it goes with the box.
    widgets::DarkTaskDialog d(box, owner);
    showAndVisit(visit, QStringLiteral("DarkTaskDialog"), d);
  }
}

// A subclass counts as its Qt base, so a class derived from QLabel is still a "label". A control
// that matches none of the kinds is reported by its class name.
QString kindOf(const QWidget* w) {
  if (qobject_cast<const QLabel*>(w)) return QStringLiteral("label");
  if (qobject_cast<const QCheckBox*>(w)) return QStringLiteral("check box");
  if (qobject_cast<const QRadioButton*>(w)) return QStringLiteral("option button");
  if (qobject_cast<const QPushButton*>(w)) return QStringLiteral("button");
  if (qobject_cast<const QGroupBox*>(w)) return QStringLiteral("group box");
  if (qobject_cast<const QTabBar*>(w)) return QStringLiteral("tab");
  return QString::fromLatin1(w->metaObject()->className());
}

// Qt gives its internal widgets names that begin with "qt_", so these count as unnamed. An unnamed
// control gets its parent's path and its class: a QLabel in a parent with path P becomes
// "P/<QLabel>". Unnamed siblings of one class share a path, so it takes the caption text as well
// to tell them apart.
QString pathOf(const QWidget* w) {
  const bool named = !w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_"));
  if (named) return widgets::uiMapPath(w);
  const QWidget* p = w->parentWidget();
  return (p && !w->isWindow() ? widgets::uiMapPath(p) : QString()) + QStringLiteral("/<") +
         QString::fromLatin1(w->metaObject()->className()) + u'>';
}

// QFontInfo tells which font is really used, where QFont only tells what was asked for. A report
// then shows when a missing family was replaced.
QString fontOf(const QWidget* w) {
  const QFontInfo info(w->font());
  return info.family() + u' ' + QString::number(info.pixelSize()) + QStringLiteral("px") +
         (info.bold() ? QStringLiteral(" bold") : QString());
}

// Made on first use and shared by the screen configuration and the data folder. It is never
// deleted, so the object stays valid while static objects are destroyed at exit.
zeltest::TempDir& workFolder() {
  static zeltest::TempDir* dir = new zeltest::TempDir;
  return *dir;
}

// A child is visible only when its ancestors are shown too, so controls on a hidden page are left
// out. Nested windows are skipped, and the window itself is not among its own children.
std::vector<QWidget*> shownControls(QWidget* window) {
  std::vector<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (!w->isWindow() && w->isVisible()) out.push_back(w);
  return out;
}

}  // namespace

void startApplication(int argc, char** argv) {
  // A caller may make the application first with its own arguments; startProgram's later call then
  // does nothing.
  if (qApp) return;
  // One screen of a common size: the main window's layout needs one at least 740 high.
  const std::string config = workFolder().file("screens.json");
  zeltest::writeFile(config, R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 1920, "height": 1080}]})");
  // Qt reads this variable while the QApplication is constructed, so both it and the configuration
  // file must be in place before that.
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str());
  static int n = 1;
  static char name[] = "formcatalogue";
  static char* args[] = {name, nullptr};
  new QApplication(argc > 0 ? argc : n, argc > 0 ? argv : args);
}

// The order matters: the application comes before the theme and fonts, the folder before the
// engine that is given its path, and all of it before the first form.
void startProgram() {
  startApplication();
  QApplication::setApplicationName(QStringLiteral("Quintaro Studio 9"));
  VisualStyles::installApplicationTheme();
  widgets::installFormsFont();
  widgets::installQtUiQueue();
  widgets::installEngineUiServices();
  const std::string data = workFolder().file("data");
  plat::makeDirectories(data);
  // The program folder of the build: its pictures, default layout and plug-ins, as the program has them.
  const std::u16string prog = QStringLiteral(ZEL_BIN_DIR).toStdU16String();
  const std::u16string d16 = QString::fromStdString(data).toStdU16String();
  zelInitLine(nullptr, 0, prog.c_str(), d16.c_str());
  // The forms' side keeps the data folder in its own variable, which must name the folder just
  // given to the engine.
  m::DataFolder = QString::fromStdString(data);
  zeltest::writeFile(data + "/singers.dat", "");  // nothing of an older version to import
  for (auto [key, value] : {std::pair{"Running", "0"}, std::pair{"Run Count", "3"},
                            std::pair{"Separate Windows", "0"}, std::pair{"Audio Device Pri", "null"},
                            std::pair{"Audio Device Sec", "none"}})
    m::SaveSetting(QStringLiteral("Settings"), QString::fromLatin1(key), QString::fromLatin1(value));
  // dialogViews looks this singer up by the same name.
  sngAddSinger(u"Ann Example");
}

void visitEveryForm(const Visit& visit) {
  // Declared first and so destroyed last: boxes that appear while the main window loads, shuts
  // down or is destroyed are still answered.
  BoxAnswerer answerer(visit);
  wireForms();  // the forms as main registers them
  // Static, so the engine outlives the window that was made with it.
  static StayingEngine engine;
  auto w = std::make_unique<frmMain>(engine);
  // Loading must not open these windows by itself. The wizard and the crash form are opened on
  // their own in dialogViews.
  w->dialogs.wizard = [] {};
  w->dialogs.crash = [] {};
  w->dialogs.importWindow = [] {};
  w->soundDeviceCount = [] { return 1; };  // the null device, whatever the machine has
  // When loading fails no form is visited, and the caption test then reports its expected views as
  // not opened.
  if (!w->Form_Load()) return;
  // Calls the timer's handler directly, without waiting for its interval, until the handler stops
  // the timer or 13 calls are made.
  for (int i = 0; i < 13 && w->tmrSkinReload.isActive(); ++i) w->tmrSkinReload_Timer();
  if (frmStartup* s = frmStartup::instance()) {
    // Starting the timer again with 10 ms makes the start-up window go soon; the loop below waits
    // at most 100 x 20 ms, two seconds, for that.
    s->tmrHide.setInterval(10);
    s->tmrHide.start();
  }
  for (int i = 0; i < 100 && frmStartup::instance(); ++i) QTest::qWait(20);
  settle();
  mainWindowViews(visit, *w);
  dialogViews(visit, w.get());
  // Runs the shut-down while the window still exists; the window itself is destroyed when the
  // function returns.
  w->SessionEnd();
  settle();
}

// One control can hold several captions, and each one that is cut gives its own entry. Captions
// that fit are left out, so an empty result means that nothing visible is cut.
std::vector<Cut> cutCaptions(const QString& view, QWidget* window) {
  std::vector<Cut> cuts;
  for (QWidget* w : shownControls(window))
    for (const widgets::CaptionFit& f : widgets::captionFits(w))
      if (f.cut())
        cuts.push_back({view, pathOf(w), kindOf(w), f.text, fontOf(w), f.overWidth(), f.overHeight()});
  return cuts;
}

// Counts over the same controls as cutCaptions. The caption test uses the total to notice a run
// that measured hardly anything and so found no cuts.
int countCaptions(QWidget* window) {
  int n = 0;
  for (QWidget* w : shownControls(window)) n += static_cast<int>(widgets::captionFits(w).size());
  return n;
}

}  // namespace formcatalogue
