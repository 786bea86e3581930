// The program's real wiring, as main runs it, on the offscreen platform: every factory, seam and
// hook that a control calls is set, row by row. A seam that may stay empty says why, and where
// that is cheap the test shows that its empty case does the real work.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/commonservices.h"
#include "app/common/visualstyles.h"
#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/frmserver.h"
#include "app/dialogs/frmsingerprop.h"
#include "app/karaoke/karaokeseams.h"
#include "app/kscreen/layouteditorseams.h"
#include "app/lines/linemenus.h"
#include "app/lines/lineseams.h"
#include "app/mixer/ctlcrossfader.h"
#include "app/mixer/ctlmain.h"
#include "app/mixer/frmoptions.h"
#include "app/mixer/mixerforms.h"
#include "app/panel/ctlsearch.h"
#include "app/playlist/ctlplaylist.h"
#include "app/shell/frmmain.h"
#include "app/shell/panels.h"
#include "app/shell/programwiring.h"
#include "tests/app/dialogs/dialogtest.h"
#include "tests/app/main_fixture.h"

namespace {

namespace m = zel::app::mdlAPI;
using namespace zel::app;

// A row per seam: its name, whether it is set, and, for one that may stay empty, why.
struct Seam {
  std::string name;
  // Asked when expectSet walks the table, not when the row is built, so a row reports the seam as
  // it stands at the check. The std::function hides the seam's own signature, which lets seams of
  // unlike types share one table.
  std::function<bool()> set;
  const char* emptyMeans = nullptr;  // null: the program must set it
};
// Makes a row for a seam that must be set. F is deduced, so anything that converts to bool will
// do, whatever arguments the seam itself takes. The lambda keeps a reference to the seam and no
// copy of it: the object that holds the seam has to live until expectSet returns, which is why the
// tests keep their panels and dialogs in locals.
template <class F>
Seam row(std::string name, const F& f) {
  // emptyMeans is left out of the braces and so stays null, which is what makes expectSet fail on
  // an empty seam.
  return {std::move(name), [&f] { return static_cast<bool>(f); }};
}
// The same row with a reason attached. Give one only where the caller of the seam has work of its
// own for the empty case: with a reason the row cannot fail, so a seam that the program ought to
// set would go unnoticed.
template <class F>
Seam fallback(std::string name, const F& f, const char* emptyMeans) {
  return {std::move(name), [&f] { return static_cast<bool>(f); }, emptyMeans};
}

// Walks the rows and reports each empty seam by its name. It uses EXPECT and not ASSERT, so one
// run lists all the missing seams of a table and not just the first.
void expectSet(const std::vector<Seam>& table) {
  for (const Seam& s : table) {
    // The reason is looked at before the seam. A row with a reason prints a line when its seam is
    // empty and nothing when it is set, and in both cases skips the expectation below.
    if (s.emptyMeans) {
      if (!s.set()) std::printf("  %s: empty, %s\n", s.name.c_str(), s.emptyMeans);
      continue;
    }
    EXPECT_TRUE(s.set()) << s.name << " is never set: the control that calls it does nothing";
  }
}

// Runs the program's own wiring calls before each test and lets the tests look at the result. No
// test fills a seam by hand, so a seam that the wiring forgets shows up as a failing row.
class ProgramWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    // A QWidget can be built only once the application object exists, so this comes first and the
    // host widget last. The engine is up before the wiring calls as well.
    shelltest::ensureApp();
    shelltest::ensureEngine();
    wireUiServices();
    wireForms();
    hostWidget = std::make_unique<QWidget>();
  }
  void TearDown() override {
    // The widget goes while the UI services are still registered; the registration is withdrawn
    // after it. With null in its place, tests that run later in the same process do not call into
    // services this fixture set up.
    hostWidget.reset();
    zelSetUiServices(nullptr);
  }
  std::unique_ptr<QWidget> hostWidget;
  // Lends the parent for the panels and dialogs under test; the fixture keeps ownership. A test
  // holds what it makes in a unique_ptr or on the stack, so these children are destroyed when its
  // body ends, before TearDown deletes the host. Qt takes a destroyed child off its parent's list,
  // so nothing is deleted twice.
  QWidget* host() { return hostWidget.get(); }
};

// Covers the seams that can be read without making a control. The rows are written out by hand: a
// seam added to one of these structs is checked only after it gets a row here.
TEST_F(ProgramWiring, TheTablesOfFormsAndSeamsAreSet) {
  const FormFactories& f = formFactories();
  const PendingExports& p = pendingExports();
  const KaraokeCalls& k = karaokeCalls();
  const MixerSeams& mx = mixerSeams();
  const LayoutEditorCalls& le = layoutEditorCalls();
  const DeckSeams& d = deckSeams();
  const LineTriggerSeams& lt = lineTriggerSeams();
  const VisualStyles::DarkControlHooks& dark = VisualStyles::darkControlHooks();
  const CommonShellServices& common = commonShellServices();
  // One reason shared by six of the deck seams below: with the seam empty, the engine function of
  // that name is called. removeUsedEntry is not among them, since its empty case goes to the list
  // panel instead.
  const char* engineExport = "the engine's export of the same name (lineseams.cpp)";
  expectSet({
      row("formFactories().deck", f.deck),
      row("formFactories().playlist", f.playlist),
      row("formFactories().listPanel", f.listPanel),
      row("formFactories().mixer", f.mixer),
      row("formFactories().crossFader", f.crossFader),
      row("formFactories().karaokePreview", f.karaokePreview),
      row("formFactories().karaokeOutput", f.karaokeOutput),
      row("formFactories().separateSearch", f.separateSearch),
      row("formFactories().separateKaraoke", f.separateKaraoke),
      row("formFactories().requestService", f.requestService),
      row("formFactories().triggerSettings", f.triggerSettings),
      row("formFactories().showLayoutDialog", f.showLayoutDialog),
      row("formFactories().unloadLayoutEditor", f.unloadLayoutEditor),
      row("formFactories().singerProperties", f.singerProperties),
      row("formFactories().fixPaths", f.fixPaths),
      row("formFactories().listSingers", f.listSingers),
      row("formFactories().newPictures", f.newPictures),
      row("formFactories().guestMessage", f.guestMessage),
      row("pendingExports().zelKSettingsChanged", p.zelKSettingsChanged),
      row("pendingExports().zelKillKaraoke", p.zelKillKaraoke),
      row("pendingExports().zelGetDropFile", p.zelGetDropFile),
      row("pendingExports().DragFinish", p.DragFinish),
      row("karaokeCalls().setHW", k.setHW),
      row("karaokeCalls().setFullScreen", k.setFullScreen),
      row("karaokeCalls().saveVSettings", k.saveVSettings),
      row("karaokeCalls().setKaraoke", k.setKaraoke),
      row("karaokeCalls().loadLayout", k.loadLayout),
      row("karaokeCalls().setKSync", k.setKSync),
      row("karaokeCalls().kSettingsChanged", k.kSettingsChanged),
      row("karaokeCalls().updateAdvancedVideo", k.updateAdvancedVideo),
      row("karaokeCalls().showLayoutEditor", k.showLayoutEditor),
      row("karaokeCalls().layoutEditorVisible", k.layoutEditorVisible),
      row("karaokeCalls().playlistPreStop", k.playlistPreStop),
      row("mixerSeams().showOptions", mx.showOptions),
      row("mixerSeams().optionsVisible", mx.optionsVisible),
      row("mixerSeams().resetShow", mx.resetShow),
      row("mixerSeams().unloadAdvancedVideo", mx.unloadAdvancedVideo),
      row("optionsSeams().showScreenArangement", optionsSeams().showScreenArangement),
      row("layoutEditorCalls().saveLayout", le.saveLayout),
      row("layoutEditorCalls().loadLayout", le.loadLayout),
      row("layoutEditorCalls().deleteLayout", le.deleteLayout),
      row("layoutEditorCalls().currentMode", le.currentMode),
      row("layoutEditorCalls().kSettingsChanged", le.kSettingsChanged),
      row("layoutEditorCalls().bgChanged", le.bgChanged),
      row("layoutEditorCalls().drawStrip", le.drawStrip),
      row("layoutEditorCalls().vidGetCamera", le.vidGetCamera),
      row("layoutEditorCalls().message", le.message),
      row("layoutEditorCalls().getInput", le.getInput),
      row("layoutEditorCalls().openFile", le.openFile),
      row("layoutEditorCalls().getColor", le.getColor),
      row("layoutEditorCalls().chooseFont", le.chooseFont),
      row("layoutEditorCalls().showHelp", le.showHelp),
      row("layoutEditorCalls().showEmojiPicker", le.showEmojiPicker),
      fallback("deckSeams().zelCanIPreview", d.zelCanIPreview, engineExport),
      fallback("deckSeams().zelAmIOnTV", d.zelAmIOnTV, engineExport),
      fallback("deckSeams().zelSetPlayingAlbum", d.zelSetPlayingAlbum, engineExport),
      fallback("deckSeams().zelIsVideoPlaying", d.zelIsVideoPlaying, engineExport),
      fallback("deckSeams().zelUpdateLineSinger", d.zelUpdateLineSinger, engineExport),
      fallback("deckSeams().zelStartDrag", d.zelStartDrag, engineExport),
      fallback("deckSeams().removeUsedEntry", d.removeUsedEntry,
               "the list panel's RemoveSelectedQueue / RemoveSelectedRequest"),
      row("deckSeams().DoSettingsMenu", d.DoSettingsMenu),
      row("deckSeams().showButtonMenu", d.showButtonMenu),
      row("deckSeams().mpxMouse", d.mpxMouse),
      row("deckSeams().lblFinishedPress", d.lblFinishedPress),
      row("deckSeams().tmrDisplay_Timer", d.tmrDisplay_Timer),
      row("deckSeams().tmrCheckTopo_Timer", d.tmrCheckTopo_Timer),
      row("deckSeams().showTemplatesDialog", d.showTemplatesDialog),
      row("lineTriggerSeams().playlistTrigger", lt.playlistTrigger),
      fallback("lineTriggerSeams().popup", lt.popup, "QMenu::popup at the point (linemenus.cpp)"),
      row("playlistSeams().showTagEditor", playlistSeams().showTagEditor),
      row("VisualStyles darkControlHooks().setDarkMode", dark.setDarkMode),
      row("VisualStyles darkControlHooks().subclassOption", dark.subclassOption),
      row("commonShellServices().shellOpen", common.shellOpen),
      row("commonShellServices().keepFormOnScreen", common.keepFormOnScreen),
  });
}

// Covers the seams that belong to a control or a dialog. Nothing is set between the making of an
// object and the check: a row passes only if the factory or the constructor has done the wiring.
TEST_F(ProgramWiring, TheControlsTheFactoriesMakeAreWired) {
  std::unique_ptr<ListPanel> panel(formFactories().listPanel(host()));
  // The factory's result is held by its interface type, while the seams are fields of the concrete
  // class. The cast gets at them, and it also proves that the program's factory makes this class
  // and no other.
  auto* s = dynamic_cast<ctlSearch*>(panel.get());
  ASSERT_TRUE(s);
  std::unique_ptr<MixerPanel> mixer(formFactories().mixer(host()));
  auto* mp = dynamic_cast<ctlMain*>(mixer.get());
  ASSERT_TRUE(mp);
  const ctlMain::Outside& o = mp->outside;
  std::unique_ptr<CrossFader> fader(formFactories().crossFader(host()));
  auto* x = dynamic_cast<ctlCrossFader*>(fader.get());
  ASSERT_TRUE(x);
  std::unique_ptr<PlaylistPlayer> player(formFactories().playlist(host()));
  auto* pl = dynamic_cast<ctlPlaylist*>(player.get());
  ASSERT_TRUE(pl);
  // The options dialog is not opened. What it reaches outside itself is collected in one struct,
  // so its default set can be checked alone; the local keeps that set alive while the rows refer
  // to it.
  const frmOptions::Outside options = frmOptions::defaultOutside();
  // This dialog and the next are built directly and not through a factory, so their seams have to
  // be in place after plain construction with a parent.
  frmSingerProp prop(host());
  frmNewPic pictures(host());
  // The fallback rows of ctlSearch name what the panel does on its own when the seam is empty,
  // such as QMenu::exec for popupMenuAt. popupMenu is a plain row all the same: the two are
  // separate fields, and only popupMenuAt may stay empty.
  expectSet({
      fallback("ctlSearch::deckLine", s->deckLine, "the main window's deck of that index (mainWindowDeck)"),
      fallback("ctlSearch::showTagEditor", s->showTagEditor, "ShowTagEditor, the editors' one way in"),
      row("ctlSearch::startDrag", s->startDrag),
      fallback("ctlSearch::playlistPlayer", s->playlistPlayer, "the main window's playlist player"),
      fallback("ctlSearch::popupMenuAt", s->popupMenuAt, "QMenu::exec at the point (popUnder)"),
      row("ctlSearch::replyMessage", s->replyMessage),
      row("ctlSearch::stopPlaylistPreview", s->stopPlaylistPreview),
      fallback("ctlSearch::showServerDialog", s->showServerDialog,
               "the request panel shown application-modal (cmdServer_Click)"),
      row("ctlSearch::showNewPictures", s->showNewPictures),
      row("ctlSearch::askTitle", s->askTitle),
      row("ctlSearch::showSingerProp", s->showSingerProp),
      row("ctlSearch::showFixPaths", s->showFixPaths),
      row("ctlSearch::showListSingers", s->showListSingers),
      row("ctlSearch::askInput", s->askInput),
      row("ctlSearch::askSaveFile", s->askSaveFile),
      row("ctlSearch::showInFolder", s->showInFolder),
      row("ctlSearch::showSearchOptions", s->showSearchOptions),
      row("ctlSearch::stopIndexer", s->stopIndexer),
      row("ctlSearch::openPreview", s->openPreview),
      row("ctlSearch::popupMenu", s->popupMenu),
      row("ctlSearch::mainWindowLoading", s->mainWindowLoading),
      fallback("ctlSearch::requestService", s->requestService, "the main window's request panel"),
      row("ctlMain::outside.setMainVol", o.setMainVol),
      row("ctlMain::outside.setEQ", o.setEQ),
      row("ctlMain::outside.mainInit", o.mainInit),
      row("ctlMain::outside.stopDisplays", o.stopDisplays),
      row("ctlMain::outside.lockItUp", o.lockItUp),
      row("ctlMain::outside.saveOptions", o.saveOptions),
      row("ctlMain::outside.clickMainWindow", o.clickMainWindow),
      row("ctlMain::outside.mainUpdate", o.mainUpdate),
      row("ctlMain::outside.searchPreStop", o.searchPreStop),
      row("ctlMain::outside.playlistPreStop", o.playlistPreStop),
      row("ctlMain::outside.optionsVisible", o.optionsVisible),
      row("ctlMain::outside.showOptions", o.showOptions),
      row("ctlMain::outside.showMainLayout", o.showMainLayout),
      row("ctlMain::outside.showTriggerSettings", o.showTriggerSettings),
      row("ctlMain::outside.showAbout", o.showAbout),
      row("ctlMain::outside.launchHelp", o.launchHelp),
      row("ctlMain::outside.agcVisible", o.agcVisible),
      row("ctlMain::outside.showAGC", o.showAGC),
      row("ctlMain::outside.cdgSet", o.cdgSet),
      row("ctlMain::outside.resetShow", o.resetShow),
      row("ctlMain::outside.unloadAdvancedVideo", o.unloadAdvancedVideo),
      row("ctlMain::outside.monitorCount", o.monitorCount),
      row("ctlMain::outside.getInput", o.getInput),
      row("ctlMain::outside.popup", o.popup),
      row("ctlCrossFader::outside.clickMainWindow", x->outside.clickMainWindow),
      row("ctlCrossFader::outside.swapSides", x->outside.swapSides),
      row("ctlPlaylist::ChangeFocus", pl->ChangeFocus),
      row("frmOptions::defaultOutside().systemDevices", options.systemDevices),
      row("frmOptions::defaultOutside().saveOptions", options.saveOptions),
      row("frmOptions::defaultOutside().updateColors", options.updateColors),
      row("frmOptions::defaultOutside().killAudio", options.killAudio),
      row("frmOptions::defaultOutside().startAudio", options.startAudio),
      row("frmOptions::defaultOutside().relayoutMain", options.relayoutMain),
      row("frmOptions::defaultOutside().getColor", options.getColor),
      row("frmOptions::defaultOutside().drawLed", options.drawLed),
      row("frmOptions::defaultOutside().showHelp", options.showHelp),
      row("frmOptions::defaultOutside().launchHelp", options.launchHelp),
      row("frmOptions::defaultOutside().clickMainWindow", options.clickMainWindow),
      row("frmOptions::defaultOutside().showScreenSettings", options.showScreenSettings),
      row("frmSingerProp::chooseFile", prop.chooseFile),
      row("frmSingerProp::openCapture", prop.openCapture),
      row("frmSingerProp::openWebPic", prop.openWebPic),
      row("frmNewPic::pickSinger", pictures.pickSinger),
  });
}

// Builds a main window on a recording engine, wires it, loads its panels, and then checks three
// places: the window's own fields, the global mdlAPI::Panels links and the hooks of its request
// intake.
TEST_F(ProgramWiring, TheMainWindowIsWired) {
  maintest::RecordingEngine engine;
  frmMain w(engine);
  // The wiring comes before loadPanels, so whatever it sets is there while the panels load. The
  // links and the intake's hooks are read only after both steps.
  wireMainWindow(w);
  w.loadPanels();
  const m::PanelLinks& p = m::Panels;
  const RequestIntake::Hooks& h = w.requestIntake()->hooks();
  const char* uploadWindow = "set by the upload window while it runs (frmULTemp); without one nothing shows";
  expectSet({
      row("frmMain::dialogs.wizard", w.dialogs.wizard),
      row("frmMain::dialogs.crash", w.dialogs.crash),
      row("frmMain::dialogs.importWindow", w.dialogs.importWindow),
      row("frmMain::soundDeviceCount", w.soundDeviceCount),
      row("frmMain::cursorPos", w.cursorPos),
      row("frmMain::leftButtonDown", w.leftButtonDown),
      row("mdlAPI::Panels.deckCount", p.deckCount),
      row("mdlAPI::Panels.deckPlaying", p.deckPlaying),
      row("mdlAPI::Panels.deckFileName", p.deckFileName),
      row("mdlAPI::Panels.deckClearingAll", p.deckClearingAll),
      row("mdlAPI::Panels.playlistPlaying", p.playlistPlaying),
      row("mdlAPI::Panels.playlistFileName", p.playlistFileName),
      row("mdlAPI::Panels.playlistClearingAll", p.playlistClearingAll),
      row("mdlAPI::Panels.setFader", p.setFader),
      row("mdlAPI::Panels.setEQ", p.setEQ),
      row("mdlAPI::Panels.searchAddSong", p.searchAddSong),
      fallback("mdlAPI::Panels.uploadStatus", p.uploadStatus, uploadWindow),
      fallback("mdlAPI::Panels.setUploadStatus", p.setUploadStatus, uploadWindow),
      fallback("mdlAPI::Panels.setUploadProgress", p.setUploadProgress, uploadWindow),
      fallback("mdlAPI::Panels.hideUploadWindow", p.hideUploadWindow, uploadWindow),
      row("mdlAPI::Panels.enableMainWindows", p.enableMainWindows),
      row("RequestIntake hooks.log", h.log),
      row("RequestIntake hooks.flashNewRequest", h.flashNewRequest),
      row("RequestIntake hooks.reviewPicture", h.reviewPicture),
      row("RequestIntake hooks.singersChanged", h.singersChanged),
      row("RequestIntake hooks.requestRowAdded", h.requestRowAdded),
      row("RequestIntake hooks.updateButtons", h.updateButtons),
      row("RequestIntake hooks.sendAction", h.sendAction),
      row("RequestIntake hooks.notice", h.notice),
      row("RequestIntake hooks.serviceDomain", h.serviceDomain),
      row("RequestIntake hooks.requestListLoaded", h.requestListLoaded),
      row("RequestIntake hooks.singersLoaded", h.singersLoaded),
      row("RequestIntake hooks.knownSong", h.knownSong),
  });
  // The request panel the start-up loads tells the list panel whether an account is given.
  for (const char* key : {"WebApp Enabled", "WebApp Username", "WebApp Password"}) dialogtest::clearSetting(key);
  // Made only after the three settings are cleared: what an earlier test left stored there could
  // otherwise decide the first answer. The unique_ptr is declared later than the window, so it
  // deletes the panel before the window, its parent, goes.
  std::unique_ptr<RequestServiceWindow> server(formFactories().requestService(&w));
  auto* panel = dynamic_cast<frmServer*>(server.get());
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->accountGiven()) << "nothing typed, the service off";
  // A user name alone is enough: the password stays empty and the stored settings stay cleared.
  // The answer changes with no save in between, so accountGiven() goes by what stands in the text
  // field.
  panel->txtUsername->setText(QStringLiteral("alice"));
  EXPECT_TRUE(panel->accountGiven()) << "the status label's double click shows the account then";
}

// Where an empty seam stands for real work, that work is done.
TEST_F(ProgramWiring, EmptySeamsFallBackToTheRealWork) {
  // Remove on Use: the list panel in use drops the entry that was handed over.
  dialogtest::RecordingPanel recording;
  // The pointer is global and the recording panel is a local of this test, so the old value is
  // kept here and put back below. Left in place, it would point at a dead object once the test
  // ends.
  ListPanel* before = m::SearchPanel;
  m::SearchPanel = &recording;
  // The first argument picks the list: 0 leads to RemoveSelectedQueue and 1 to
  // RemoveSelectedRequest. The result depends on deckSeams().removeUsedEntry being empty, since a
  // set seam would be called in the panel's place.
  lineseam::removeUsedEntry(0, QStringLiteral("/music/a.mp3"));
  lineseam::removeUsedEntry(1, QStringLiteral("/music/b.mp3"));
  m::SearchPanel = before;
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"RemoveSelectedQueue", "RemoveSelectedRequest"}));

  // The karaoke screen's exports: a line that is not on the screen is not on TV.
  LineRecord line{};
  EXPECT_EQ(lineseam::zelAmIOnTV(&line), 0);
  EXPECT_EQ(lineseam::zelIsVideoPlaying(), 0);
}

}  // namespace
