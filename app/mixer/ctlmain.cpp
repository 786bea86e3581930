/*
 * Runs the mixer panel: master and headphone faders, mute, joint, cue, mono and the menus. Fader
 * positions are kept in pixels and are the source of the levels; SetVal and SetFader clamp them,
 * faderLevel converts them, and sendLevels hands the result to the engine with mute applied. Calls
 * into the main window, dialogs and most engine functions go through the replaceable functions in
 * outside. Button and menu choices change m::Options and are saved at once, while joint, mute and
 * fader positions are written only by CleanUp. Init must follow construction, because it restores
 * the stored state and starts the meter that CleanUp ends.
 */
#include "app/mixer/ctlmain.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app/common/frmgetinput.h"
#include "app/common/quietly.h"
#include "app/mixer/eqpresets.h"
#include "app/mixer/frmagc.h"
#include "app/mixer/mixerart.h"
#include "app/mixer/mixerforms.h"
#include "app/mixer/mixerzone.h"
#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/shell/vbmath.h"
#include "engine/zel.h"
#include "app/widgets/markedclick.h"
#include "app/widgets/surfacewidget.h"
#include "app/widgets/widgetwindows.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A fader follows the pointer only while its tag equals this; an empty tag and "0" both mean no
// drag.
const QString kMarkDragging = QStringLiteral("1");

double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

ctlMain::ctlMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ctlMain1"));
  setAccessibleName(QStringLiteral("Mixer"));
  setFixedSize(kWidth, kHeight);
  // The panel takes the keyboard when it is asked to (a middle click, the wheel), not at every
  // click on it.
  setFocusPolicy(Qt::TabFocus);
  // Qt does not clear the background for this widget, so paintEvent has to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  background_ = mixerart::panelBackground();
  // Matches the y at which buildControls places the band handles, so stored and shown positions
  // agree from the start.
  eqPos_.fill(kEqFlat);

  // These functions are where the panel reaches outside itself. The lambdas look up the main form,
  // seams and panels when called, so the mixer can be built before those exist, and a missing one
  // makes the call do nothing.
  outside.setMainVol = &zelSetMainVol;
  outside.setEQ = &zelSetEQ;
  outside.mainInit = &zelMainInit;
  outside.stopDisplays = &zelStopDisplays;
  outside.lockItUp = &LockItUp;
  outside.saveOptions = [] { saveProgramOptions(m::Options); };
  outside.clickMainWindow = &m::ClickMainWindow;
  outside.mainUpdate = [](int32_t force) {
    if (frmMain* f = frmMain::instance()) f->Update(force);
  };
  outside.searchPreStop = [] {
    if (m::SearchPanel) m::SearchPanel->preStop();
  };
  outside.playlistPreStop = &frmMain::stopPlaylistPreview;
  // Without the hook the answer is false, so callers go on to showOptions, which makes its own
  // check.
  outside.optionsVisible = [] { return mixerSeams().optionsVisible && mixerSeams().optionsVisible(); };
  outside.showOptions = [] {
    if (mixerSeams().showOptions) mixerSeams().showOptions(m::MainForm);
  };
  outside.showMainLayout = [] {
    if (auto& show = formFactories().showLayoutDialog) show(m::MainForm);
  };
  outside.showTriggerSettings = [] {
    if (frmMain* f = frmMain::instance()) f->mnuExtConfig_Click();
  };
  outside.showAbout = &m::ShowAbout;
  outside.launchHelp = [] { m::LaunchHelp(); };
  outside.agcVisible = [] { return frmAGC::shown() != nullptr; };
  // exec runs its own event loop, so this call returns only when the dialog has been closed.
  outside.showAGC = [] {
    frmAGC dialog(m::MainForm);
    dialog.exec();
  };
  outside.cdgSet = [] {
    if (frmMain* f = frmMain::instance(); f && f->karaokeOutput()) f->karaokeOutput()->cdgSet();
  };
  outside.resetShow = [] {
    if (mixerSeams().resetShow) mixerSeams().resetShow();
  };
  outside.unloadAdvancedVideo = [] {
    if (mixerSeams().unloadAdvancedVideo) mixerSeams().unloadAdvancedVideo();
  };
  // The list is refreshed first so the count is current, and one entry is left out of it: a list
  // of three gives 2.
  outside.monitorCount = [] {
    m::RefreshMonitorList();
    return static_cast<int32_t>(m::Monitors.size()) - 1;
  };
  outside.getInput = [](const QString& prompt, const QString& text, const QString& title) {
    return GetInput(m::MainForm, prompt, text, title);
  };
  // popup returns at once while the menu is still open, so code after it must not expect a choice
  // to have been made.
  outside.popup = [](QMenu* menu, QPoint at) { menu->popup(at); };

  buildControls();
  buildMenus();
}

// CleanUp clears meterStarted_, so the stop here runs only when the panel is destroyed with the
// meter still on.
ctlMain::~ctlMain() {
  // The master meter draws into pVU: it ends before pVU goes.
  if (meterStarted_ && outside.stopDisplays) quietly([this] { outside.stopDisplays(); });
}

ZelWindow ctlMain::mHWND() { return widgets::windowOf(this); }

ZelWindow ctlMain::ownerWindow() const { return FormHandle::of(m::MainForm); }

// --- building ---

void ctlMain::buildControls() {
  auto zone = [this](const QString& name, const QString& accessible, QRect r) {
    return new MixerZone(this, name, accessible, r);
  };

  // The equaliser: the area under the handles, then the handles above it.
  iEQBG = zone(QStringLiteral("iEQBG"), QStringLiteral("Master equaliser"), QRect(4, 16, 173, 81));
  // Mouse positions arrive relative to the zone and are shifted to panel coordinates: (10, 20)
  // inside this zone becomes (14, 36).
  iEQBG->onPress = [this](QMouseEvent* e) { iEQBG_MouseDown(e->button(), e->position() + QPointF(iEQBG->pos())); };
  iEQBG->onMove = [this](QMouseEvent* e) { iEQBG_MouseMove(e->buttons(), e->position() + QPointF(iEQBG->pos())); };
  iEQBG->onRelease = [this](QMouseEvent* e) {
    iEQBG_MouseUp(e->button(), e->position() + QPointF(iEQBG->pos()), e->globalPosition().toPoint());
  };
  iEQBG->onClickMark = [this](int mark, QPointF at) {
    EQ_DblClick(at + QPointF(iEQBG->pos()), mark);
    return true;
  };
  static const char* const kBandNames[kBands] = {"31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz",
                                                 "1 kHz", "2 kHz",  "4 kHz",  "8 kHz",  "16 kHz"};
  // Handles are 15 wide at a pitch of 17, which leaves two pixels between them; band 3 starts at x
  // 57.
  for (int b = 0; b < kBands; ++b) {
    MixerZone* h = zone(QStringLiteral("capEQ_%1").arg(b),
                        QStringLiteral("Equaliser band %1 (%2)").arg(b + 1).arg(QLatin1String(kBandNames[b])),
                        QRect(6 + 17 * b, kEqFlat, 15, 9));
    h->setFace(mixerart::eqHandle());
    // The handle is drawn on a whole pixel while eqPos_ keeps the fraction. Measuring the pointer
    // from the exact position stops that rounding from entering the drag.
    auto inHandle = [this, b](QMouseEvent* e) { return capEQ[b]->y() + e->position().y() - eqPos_[b]; };
    h->onPress = [this, b, inHandle](QMouseEvent* e) { capEQ_MouseDown(b, e->button(), inHandle(e)); };
    h->onMove = [this, b, inHandle](QMouseEvent* e) { capEQ_MouseMove(b, e->buttons(), inHandle(e)); };
    h->onRelease = [this, b](QMouseEvent* e) { capEQ_MouseUp(b, e->button(), e->globalPosition().toPoint()); };
    h->onClickMark = [this, b](int mark, QPointF at) {
      EQ_DblClick(at + QPointF(capEQ[b]->pos()), mark);
      return true;
    };
    capEQ[b] = h;
  }

  pVU = new widgets::SurfaceWidget(this);
  pVU->setObjectName(QStringLiteral("pVU"));
  pVU->setAccessibleName(QStringLiteral("Analyser"));
  pVU->setGeometry(4, 100, 173, 67);
  // Mouse releases over the analyser go to pVU and not to the panel, so a filter is needed to open
  // its menu.
  pVU->installEventFilter(this);

  iOpts = zone(QStringLiteral("iOpts"), QStringLiteral("Options"), QRect(126, 172, 49, 19));
  iOpts->onPress = [this](QMouseEvent* e) { iOpts_MouseDown(e->button()); };
  iPlugins = zone(QStringLiteral("iPlugins"), QStringLiteral("Automatic gain control"), QRect(126, 196, 49, 19));
  iPlugins->onPress = [this](QMouseEvent* e) { iPlugins_MouseDown(e->button()); };
  iHelp = zone(QStringLiteral("iHelp"), QStringLiteral("Help"), QRect(126, 220, 49, 19));
  iHelp->onPress = [this](QMouseEvent*) { iHelp_MouseDown(); };
  Image1 = zone(QStringLiteral("Image1"), QStringLiteral("Karaoke preview"), QRect(126, 244, 49, 19));
  Image1->onPress = [this](QMouseEvent* e) { Image1_MouseDown(e->button()); };
  Image2 = zone(QStringLiteral("Image2"), QStringLiteral("List panel"), QRect(126, 268, 49, 19));
  Image2->onPress = [this](QMouseEvent* e) { Image2_MouseDown(e->button()); };
  pMONO = zone(QStringLiteral("pMONO"), QStringLiteral("Mono"), QRect(126, 292, 49, 19));
  pMONO->setToolTip(QStringLiteral("Mono All Audio Output"));
  // A click: press and release on the button.
  pMONO->onRelease = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pMONO->rect().contains(e->position().toPoint())) pMONO_Click();
  };
  pLock = zone(QStringLiteral("pLock"), QStringLiteral("Lock workstation"), QRect(126, 323, 49, 19));
  pLock->setFace(mixerart::wideButton(QStringLiteral("LOCK"), false));
  // Acting on the release, and only inside the button, lets the user back out by moving the
  // pointer off before letting go.
  pLock->onRelease = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pLock->rect().contains(e->position().toPoint())) pLock_Click();
  };
  // Stays hidden until ShowLock(1) asks for it.
  pLock->hide();

  const QString btnNames[2] = {QStringLiteral("Mute"), QStringLiteral("Joint")};
  for (int i = 0; i < 2; ++i) {
    Btn[i] = zone(QStringLiteral("Btn_%1").arg(i), btnNames[i], QRect(91, 172 + 22 * i, 27, 19));
    Btn[i]->onPress = [this, i](QMouseEvent* e) { Btn_MouseDown(i, e->button()); };
    const QString cap = i == 0 ? QStringLiteral("MUTE") : QStringLiteral("JOIN");
    btnOn[i] = makePictureHolder(this, QStringLiteral("btnOn_%1").arg(i), mixerart::smallButton(cap, true, i == 0));
    btnOff[i] = makePictureHolder(this, QStringLiteral("btnOff_%1").arg(i), mixerart::smallButton(cap, false, i == 0));
    // The holders only supply pictures for holderFace, so they are parked outside the panel's
    // visible area.
    btnOn[i]->move(-100, -100);
    btnOff[i]->move(-100, -100);
  }

  const QString side[2] = {QStringLiteral("left"), QStringLiteral("right")};
  // Tracks are created before the handles because Qt stacks later siblings on top. The other way
  // round, a track would cover its handle and take its presses.
  for (int i = 0; i < 2; ++i) {
    iFaderBG[i] = zone(QStringLiteral("iFaderBG_%1").arg(i), QStringLiteral("Master %1 fader track").arg(side[i]),
                       QRect(i == 0 ? 11 : 46, kTrackTop[i], 33, 125));
    iFaderBG[i]->onMove = [this, i](QMouseEvent* e) { iFaderBG_MouseMove(i, e->buttons(), e->position().y()); };
    iFaderBG[i]->onRelease = [this, i](QMouseEvent* e) { iFaderBG_MouseUp(i, e->button()); };
    iFaderBG[i]->onClickMark = [this, i](int mark, QPointF) {
      iFaderBG_DblClick(i, mark);
      return true;
    };
  }
  for (int i = 0; i < 2; ++i) {
    Slider[i] = zone(QStringLiteral("Slider_%1").arg(i), QStringLiteral("Master %1 fader").arg(side[i]),
                     QRect(i == 0 ? 14 : 49, kUnity, 27, 33));
    Slider[i]->setFace(mixerart::masterHandle());
    // Pointer distance from the exact fader position. With sliderPos_ at 100.4, the handle drawn
    // at 100 and the pointer 10 below its top, this gives 9.6, so the next move adds no rounding
    // error.
    auto inHandle = [this, i](QMouseEvent* e) { return Slider[i]->y() + e->position().y() - sliderPos_[i]; };
    Slider[i]->onPress = [this, i, inHandle](QMouseEvent* e) { Slider_MouseDown(i, e->button(), inHandle(e)); };
    Slider[i]->onMove = [this, i, inHandle](QMouseEvent* e) { Slider_MouseMove(i, e->buttons(), inHandle(e)); };
    Slider[i]->onRelease = [this, i](QMouseEvent* e) { Slider_MouseUp(i, e->button()); };
    Slider[i]->onClickMark = [this, i](int mark, QPointF) {
      Slider_DblClick(i, mark);
      return true;
    };
  }

  // As with the master faders, the track comes before its handle so that the handle lies above it.
  iHPBG = zone(QStringLiteral("iHPBG"), QStringLiteral("Headphone fader track"), QRect(92, kHpTrackTop, 25, 97));
  iHPBG->setFace(mixerart::headphoneTrack());
  iHPBG->onMove = [this](QMouseEvent* e) { iHPBG_MouseMove(e->buttons(), e->position().y()); };
  iHPBG->onRelease = [this](QMouseEvent* e) { iHPBG_MouseUp(e->button()); };
  iHPBG->onClickMark = [this](int mark, QPointF) {
    iHPBG_DblClick(mark);
    return true;
  };
  SliderHP = zone(QStringLiteral("SliderHP"), QStringLiteral("Headphone fader"), QRect(93, kUnity, 23, 33));
  SliderHP->setFace(mixerart::headphoneHandle());
  auto inHP = [this](QMouseEvent* e) { return SliderHP->y() + e->position().y() - hpPos_; };
  SliderHP->onPress = [this, inHP](QMouseEvent* e) { SliderHP_MouseDown(e->button(), inHP(e)); };
  SliderHP->onMove = [this, inHP](QMouseEvent* e) { SliderHP_MouseMove(e->buttons(), inHP(e)); };
  SliderHP->onRelease = [this](QMouseEvent* e) { SliderHP_MouseUp(e->button()); };
  SliderHP->onClickMark = [this](int mark, QPointF) {
    SliderHP_DblClick(mark);
    return true;
  };

  btnHP = zone(QStringLiteral("btnHP"), QStringLiteral("CUE mode"), QRect(26, 319, 80, 36));
  btnHP->onPress = [this](QMouseEvent* e) { btnHP_MouseDown(e->button(), e->position().x(), e->position().y()); };
  // Faces 0 to 2 stand for the three cue modes; face 3 is shown while no preview device is
  // enabled.
  for (int i = 0; i < 4; ++i) {
    pHP[i] = makePictureHolder(this, QStringLiteral("pHP_%1").arg(i), mixerart::cueFace(i));
    pHP[i]->move(-200, -200);
  }
  pMono1 = makePictureHolder(this, QStringLiteral("pMono1"), mixerart::wideButton(QStringLiteral("MONO"), false));
  pMono2 = makePictureHolder(this, QStringLiteral("pMono2"), mixerart::wideButton(QStringLiteral("MONO"), true));

  // The faces are taken from the picture holders, so these calls must come after all of the
  // holders exist. Init sets joint, mute and mono again from the stored state.
  setMuteFace();
  setJointFace();
  setCueFace(0);
  pMONO->setFace(holderFace(pMono1));
}

void ctlMain::buildMenus() {
  auto action = [](QMenu* menu, const QString& name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
  };
  mnuOptions = new QMenu(this);
  mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
  mnuProgOpts = action(mnuOptions, QStringLiteral("mnuProgOpts"), QStringLiteral("Program Options..."));
  mnuOptions->addSeparator();
  mnuInterfaceOpts = action(mnuOptions, QStringLiteral("mnuInterfaceOpts"), QStringLiteral("Main Interface Layout..."));
  mnuExternal = action(mnuOptions, QStringLiteral("mnuExternal"), QStringLiteral("External App Configuration..."));
  mnuOptions->addSeparator();
  mnuResetConfirms = action(mnuOptions, QStringLiteral("mnuResetConfirms"), QStringLiteral("Reset Dialog Confirmations"));
  mnuOptions->addSeparator();
  mnuAbout = action(mnuOptions, QStringLiteral("mnuAbout"), QStringLiteral("About Quintaro Studio"));
  mnuOptions->addSeparator();
  mnuCancel1 = action(mnuOptions, QStringLiteral("mnuCancel1"), QStringLiteral("Cancel"));
  // Qt draws the default action emphasised; it does not run by itself.
  mnuOptions->setDefaultAction(mnuProgOpts);
  connect(mnuProgOpts, &QAction::triggered, this, [this] { mnuProgOpts_Click(); });
  connect(mnuInterfaceOpts, &QAction::triggered, this, [this] { mnuInterfaceOpts_Click(); });
  connect(mnuExternal, &QAction::triggered, this, [this] { mnuExternal_Click(); });
  connect(mnuResetConfirms, &QAction::triggered, this, [this] { mnuResetConfirms_Click(); });
  connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });

  AnalRC = new QMenu(this);
  AnalRC->setObjectName(QStringLiteral("AnalRC"));
  static const char* const kStyles[6] = {"Turn Off Analyzer",       "Spectrum: Solid Bars",
                                         "Spectrum: Line Segments", "Spectrum: Dot Matrix",
                                         "Wave Form Display",       "Starfield Simulation"};
  // All six entries are made, even those that stay hidden, so that an entry's index equals the
  // AnalyzerStyle value it stands for.
  for (int i = 0; i < 6; ++i) {
    mnuAnalStyle[i] = action(AnalRC, QStringLiteral("mnuAnalStyle_%1").arg(i), QString::fromLatin1(kStyles[i]));
    mnuAnalStyle[i]->setCheckable(true);
    // Styles 0, 4 and 5 cannot be chosen.
    mnuAnalStyle[i]->setVisible(i >= 1 && i <= 3);
    connect(mnuAnalStyle[i], &QAction::triggered, this, [this, i] { mnuAnalStyle_Click(i); });
  }
  AnalRC->addSeparator();
  mnuAnalPH = action(AnalRC, QStringLiteral("mnuAnalPH"), QStringLiteral("Hold Analyzer Peaks"));
  mnuAnalPH->setCheckable(true);
  connect(mnuAnalPH, &QAction::triggered, this, [this] { mnuAnalPH_Click(); });
  AnalRC->addSeparator();
  mnuCancel2 = action(AnalRC, QStringLiteral("mnuCancel2"), QStringLiteral("Cancel"));
  AnalRC->setDefaultAction(mnuAnalStyle[1]);

  mnuEQ = new QMenu(this);
  mnuEQ->setObjectName(QStringLiteral("mnuEQ"));
  mnuSavePreset = action(mnuEQ, QStringLiteral("mnuSavePreset"), QStringLiteral("&Save Current EQ Settings..."));
  connect(mnuSavePreset, &QAction::triggered, this, [this] { mnuSavePreset_Click(); });
  mnuLoadSavedMenu = mnuEQ->addMenu(QStringLiteral("&Load Saved EQ Settings"));
  mnuLoadSavedMenu->setObjectName(QStringLiteral("mnuLoadSaved"));
  // A submenu's own entry in its parent menu is a separate QAction. It is kept so that the entry
  // can be handled apart from the submenu's contents.
  mnuLoadSaved = mnuLoadSavedMenu->menuAction();
  mnuLoadSaved->setObjectName(QStringLiteral("mnuLoadSaved"));
  mnuSaved0 = action(mnuLoadSavedMenu, QStringLiteral("mnuSaved_0"), QStringLiteral("Placeholder"));
  mnuSaved0->setVisible(false);
  mnuDelSavedMenu = mnuEQ->addMenu(QStringLiteral("&Delete Saved EQ Settings"));
  mnuDelSavedMenu->setObjectName(QStringLiteral("mnuDelSaved"));
  mnuDelSaved = mnuDelSavedMenu->menuAction();
  mnuDelSaved->setObjectName(QStringLiteral("mnuDelSaved"));
  mnuDelete0 = action(mnuDelSavedMenu, QStringLiteral("mnuDelete_0"), QStringLiteral("Placeholder"));
  mnuDelete0->setVisible(false);
  mnuEQ->addSeparator();
  mnuEQFlat = action(mnuEQ, QStringLiteral("mnuEQFlat"), QStringLiteral("Reset EQ to Flat"));
  connect(mnuEQFlat, &QAction::triggered, this, [this] { mnuEQFlat_Click(); });
  mnuEQ->addSeparator();
  mnuDB0 = action(mnuEQ, QStringLiteral("mnuDB0"), QStringLiteral("12db / Octave"));
  mnuDB1 = action(mnuEQ, QStringLiteral("mnuDB1"), QStringLiteral("24db / Octave"));
  // Both entries share one handler, which gets 0 for the 12 dB entry and 1 for the 24 dB entry.
  for (int i = 0; i < 2; ++i) {
    QAction* a = i == 0 ? mnuDB0 : mnuDB1;
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { mnuDB_Click(i); });
  }

  // The guard follows the menus that pop up; a submenu closes while its menu stays open.
  for (QMenu* menu : {mnuOptions, AnalRC, mnuEQ}) guardMenu(menu);
  // The property is a copy of the text as it is now. When Init later adds the key hint to the
  // Cancel entries, their accessible name stays plain "Cancel". Separators have no text to copy.
  for (QMenu* menu : {mnuOptions, AnalRC, mnuEQ, mnuLoadSavedMenu, mnuDelSavedMenu}) {
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) a->setProperty("accessibleName", a->text());
  }
}

// --- faces and placing ---

void ctlMain::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
}

// Only the widget is rounded to a whole pixel; sliderPos_ keeps its fraction for the next drag
// step and for the level.
void ctlMain::placeSlider(int i) { Slider[i]->move(Slider[i]->x(), vb::Round(sliderPos_[i])); }

void ctlMain::placeHP() { SliderHP->move(SliderHP->x(), vb::Round(hpPos_)); }

void ctlMain::placeEqHandle(int band) { capEQ[band]->move(capEQ[band]->x(), vb::Round(eqPos_[band])); }

void ctlMain::setMuteFace() { Btn[0]->setFace(holderFace(mute_ == 1 ? btnOn[0] : btnOff[0])); }

void ctlMain::setJointFace() { Btn[1]->setFace(holderFace(joint_ == 1 ? btnOn[1] : btnOff[1])); }

// The index is not checked, so callers pass 0 to 3 only; UpdateButtons and SetCue map other cue
// modes to 0 first.
void ctlMain::setCueFace(int face) { btnHP->setFace(holderFace(pHP[static_cast<size_t>(face)])); }

void ctlMain::saveOptions() {
  if (outside.saveOptions) quietly(outside.saveOptions);
}

// --- levels ---

float ctlMain::faderLevel(double t, bool master) {
  // The level grows by 1.0 for 80 pixels above the bottom: 40 pixels up gives 0.5 and 80 gives
  // 1.0.
  float level = static_cast<float>((kFaderBottom - t) / 80.0);
  // Above 1.0 a master fader climbs twice as fast, with no jump at the joining point: 1.0 would
  // still give (1.0 - 0.5) * 2 = 1.0, and 120 pixels up gives (1.5 - 0.5) * 2 = 2.0.
  if (master && level > 1.0f) level = (level - 0.5f) * 2.0f;
  return level;
}

// Mute silences the two master levels only and leaves the headphones playing. The stored levels
// are untouched, so faders can be moved while muted and unmuting brings in their latest values.
void ctlMain::sendLevels() {
  quietly([this] {
    if (mute_ == 1) outside.setMainVol(0.0f, 0.0f, vH);
    else outside.setMainVol(vL, vr, vH);
  });
}

// Moves a master fader by howMuch pixels, where a positive number goes down and makes it quieter.
// Handlers that have already written sliderPos_ call it with 0, which clamps that position, works
// out the level, places both handles and sends. An index other than 0 or 1 is ignored.
void ctlMain::SetVal(int16_t index, int32_t howMuch) {
  if (index != 0 && index != 1) return;
  double& p = sliderPos_[static_cast<size_t>(index)];
  p = clampTo(p + howMuch, kMasterTop, kFaderBottom);
  (index == 0 ? vL : vr) = faderLevel(p, true);
  // With joint on, the fader being moved leads and the other copies both its position and its
  // level. SetFader differs here: there the left fader leads.
  if (joint_ == 1) {
    if (index == 0) {
      sliderPos_[1] = p;
      vr = vL;
    } else {
      sliderPos_[0] = p;
      vL = vr;
    }
  }
  placeSlider(0);
  placeSlider(1);
  sendLevels();
}

// Faders 1 and 2 are the left and right masters; any other number means the headphones. The
// position is a pixel value as GetFader returns it, not a level.
void ctlMain::SetFader(int32_t fader, int32_t position) {
  if (fader == 1 || fader == 2) {
    const size_t i = static_cast<size_t>(fader - 1);
    sliderPos_[i] = clampTo(position, kMasterTop, kFaderBottom);
    (fader == 1 ? vL : vr) = faderLevel(sliderPos_[i], true);
  } else {
    // The headphone fader stops at kUnity and not at the masters' higher top, so its level does
    // not pass 1.0.
    hpPos_ = clampTo(position, kUnity, kFaderBottom);
    vH = faderLevel(hpPos_, false);
    placeHP();
  }
  // With joint on the right fader stands where the left one does, whichever was set.
  if (joint_ == 1) {
    vr = vL;
    sliderPos_[1] = sliderPos_[0];
  }
  placeSlider(0);
  placeSlider(1);
  sendLevels();
}

int32_t ctlMain::GetFader(int32_t fader) const {
  if (fader == 1 || fader == 2) return vb::Round(sliderPos_[static_cast<size_t>(fader - 1)]);
  return vb::Round(hpPos_);
}

// Spreads the percentage over 120 pixels up from the bottom: 50 percent is 60 pixels up, a level
// of 0.75, and 100 percent is 120 pixels up.
void ctlMain::SetVolume(int32_t percent) {
  const double p = kFaderBottom - percent * 120.0 / 100.0;
  // Both positions are set before either SetVal call. With joint on, each call copies its own side
  // to the other, so an old position on either side would otherwise be copied too.
  sliderPos_ = {p, p};
  SetVal(0, 0);
  SetVal(1, 0);
}

// --- the faders ---

void ctlMain::Slider_MouseDown(int i, Qt::MouseButton button, double y) {
  if (button != Qt::LeftButton) return;
  sliderTag_[static_cast<size_t>(i)] = kMarkDragging;
  // The point where the handle was gripped. One field serves the master and headphone faders,
  // since the mouse drags one at a time.
  anchor_ = vb::Round(y);
}

void ctlMain::Slider_MouseMove(int i, Qt::MouseButtons buttons, double y) {
  if (!(buttons & Qt::LeftButton) || sliderTag_[static_cast<size_t>(i)] != kMarkDragging) return;
  // The handle moves by the pointer's distance from the grip point: gripped at 12 with the pointer
  // now at 20, it goes down 8 pixels.
  double n = sliderPos_[static_cast<size_t>(i)] + y - anchor_;
  if (n < kMasterTop) n = kMasterTop;
  else if (n > kFaderBottom) n = kFaderBottom;
  else if (n > kUnity - 2 && n < kUnity + 2) n = kUnity;  // unity catches within two pixels
  sliderPos_[static_cast<size_t>(i)] = n;
  // A change of 0 passes the new position on to the level, the joined fader and the engine.
  SetVal(static_cast<int16_t>(i), 0);
}

void ctlMain::Slider_MouseUp(int i, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  sliderTag_[static_cast<size_t>(i)].clear();
  anchor_ = 0;
}

// Mark 0 is a plain double click and returns the fader to unity. Other marks are wheel turns,
// handled as if made over the track.
void ctlMain::Slider_DblClick(int i, int mark) {
  if (mark == 0) {
    sliderPos_[static_cast<size_t>(i)] = kUnity;
    SetVal(static_cast<int16_t>(i), 0);
    return;
  }
  iFaderBG_DblClick(i, mark);
}

void ctlMain::iFaderBG_MouseMove(int i, Qt::MouseButtons buttons, double y) {
  if (!(buttons & Qt::LeftButton) || sliderTag_[static_cast<size_t>(i)] != kMarkDragging) return;
  quietly(outside.clickMainWindow);
  // The track's y is turned into a panel position, and half the handle's height is taken off so
  // the handle centres on the pointer.
  sliderPos_[static_cast<size_t>(i)] = clampTo(kTrackTop[i] + y - kHandleHalfHeight, kMasterTop, kFaderBottom);
  SetVal(static_cast<int16_t>(i), 0);
}

void ctlMain::iFaderBG_MouseUp(int i, Qt::MouseButton button) {
  if (button == Qt::LeftButton) sliderTag_[static_cast<size_t>(i)] = QStringLiteral("0");
}

void ctlMain::iFaderBG_DblClick(int i, int mark) {
  if (mark == 0) return;
  // Turning the wheel forward raises the fader by 3 pixels, which means a smaller y.
  if (mark == widgets::MarkedClickEvent::kWheelForward) SetVal(static_cast<int16_t>(i), -3);
  else if (mark == widgets::MarkedClickEvent::kWheelBack) SetVal(static_cast<int16_t>(i), 3);
  // With the keyboard focus here, Space and the Up and Down keys then work on the mixer.
  setFocus();
}

void ctlMain::SliderHP_MouseDown(Qt::MouseButton button, double y) {
  if (button != Qt::LeftButton) return;
  hpTag_ = kMarkDragging;
  anchor_ = vb::Round(y);
}

void ctlMain::SliderHP_MouseMove(Qt::MouseButtons buttons, double y) {
  if (!(buttons & Qt::LeftButton) || hpTag_ != kMarkDragging) return;
  // There is no catching zone as on the master faders, because unity is already the upper stop.
  hpPos_ = clampTo(hpPos_ + y - anchor_, kUnity, kFaderBottom);
  placeHP();
  vH = faderLevel(hpPos_, false);
  sendLevels();
}

void ctlMain::SliderHP_MouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  hpTag_.clear();
  anchor_ = 0;
}

void ctlMain::SliderHP_DblClick(int mark) {
  if (mark == 0) {
    // Done here and not through SetVal, which handles only the two masters; placing, level and
    // sending are therefore separate steps.
    hpPos_ = kUnity;
    placeHP();
    vH = 1.0f;
    sendLevels();
    return;
  }
  iHPBG_DblClick(mark);
}

void ctlMain::iHPBG_MouseMove(Qt::MouseButtons buttons, double y) {
  if (!(buttons & Qt::LeftButton) || hpTag_ != kMarkDragging) return;
  quietly(outside.clickMainWindow);
  hpPos_ = clampTo(kHpTrackTop + y - kHandleHalfHeight, kUnity, kFaderBottom);
  placeHP();
  vH = faderLevel(hpPos_, false);
  sendLevels();
}

void ctlMain::iHPBG_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) hpTag_ = QStringLiteral("0");
}

void ctlMain::iHPBG_DblClick(int mark) {
  if (mark == 0) return;
  // The limits are applied here for the same reason: near the top, a 3 pixel step ends exactly at
  // kUnity.
  if (mark == widgets::MarkedClickEvent::kWheelForward) hpPos_ = std::max<double>(kUnity, hpPos_ - 3);
  else if (mark == widgets::MarkedClickEvent::kWheelBack) hpPos_ = std::min<double>(kFaderBottom, hpPos_ + 3);
  placeHP();
  vH = faderLevel(hpPos_, false);
  sendLevels();
  setFocus();
}

void ctlMain::UserControl_MouseDown(Qt::MouseButton button) {
  if (button == Qt::MiddleButton) setFocus();
}

void ctlMain::mousePressEvent(QMouseEvent* e) {
  UserControl_MouseDown(e->button());
  e->accept();
}

bool ctlMain::event(QEvent* e) {
  // The frame's marked clicks are middle clicks: one that reaches the background gives the panel
  // the keyboard.
  if (e->type() == widgets::MarkedClickEvent::eventType()) {
    UserControl_MouseDown(Qt::MiddleButton);
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

// Only releases over the analyser are handled, and returning true keeps them from pVU itself.
// Other events take the usual way.
bool ctlMain::eventFilter(QObject* watched, QEvent* e) {
  if (watched == pVU && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    pVU_MouseUp(me->button(), me->globalPosition().toPoint());
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// --- keys ---

void ctlMain::keyPressEvent(QKeyEvent* e) {
  // The three keys become the codes that UserControl_KeyDown expects. Other keys go to QWidget,
  // which leaves them unaccepted so that a parent can use them.
  int16_t code = 0;
  switch (e->key()) {
    case Qt::Key_Space: code = 32; break;
    case Qt::Key_Up: code = 38; break;
    case Qt::Key_Down: code = 40; break;
    default: QWidget::keyPressEvent(e); return;
  }
  UserControl_KeyDown(code, static_cast<int32_t>(e->modifiers()));
  e->accept();
}

void ctlMain::UserControl_KeyDown(int16_t keyCode, int32_t) {
  switch (keyCode) {
    case 32:
      mute_ = mute_ == 1 ? 0 : 1;
      setMuteFace();
      // Moves nothing, but sends the levels again so that the changed mute takes effect.
      SetVal(0, 0);
      break;
    case 38:
    case 40: {
      // Up gives a negative step because y grows downwards.
      const int32_t step = keyCode == 38 ? -4 : 4;
      SetVal(0, step);
      // With joint on, the first SetVal has already moved both faders; a second call would make
      // the step 8 pixels.
      if (joint_ != 1) SetVal(1, step);
      break;
    }
    default: break;
  }
}

// --- buttons ---

void ctlMain::Btn_MouseDown(int i, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  quietly(outside.clickMainWindow);
  if (i == 0) {
    if (mute_ == 1) {
      mute_ = 0;
      // vL, vr and vH kept their values during the mute, so the sound returns at the faders'
      // present positions.
      quietly([this] { outside.setMainVol(vL, vr, vH); });
    } else {
      mute_ = 1;
      quietly([this] { outside.setMainVol(0.0f, 0.0f, vH); });
    }
    setMuteFace();
  } else if (i == 1) {
    if (joint_ == 1) {
      joint_ = 0;
    } else {
      joint_ = 1;
      // Turning joint on brings the right fader to the left one. Turning it off moves nothing, and
      // both stay where they are.
      sliderPos_[1] = sliderPos_[0];
      placeSlider(1);
      vr = vL;
      // While muted nothing is sent, or joining the faders would make the output audible again;
      // the new level goes out when mute ends.
      if (mute_ != 1) quietly([this] { outside.setMainVol(vL, vL, vH); });
    }
    setJointFace();
  }
}

void ctlMain::btnHP_MouseDown(Qt::MouseButton button, double x, double y) {
  if (button != Qt::LeftButton) return;
  // Only the drawn button at x 48 to 71 below the caption takes a press.
  if (x < 48 || x > 71 || y < 10) return;
  quietly(outside.clickMainWindow);
  ProgramOptions& o = m::Options;
  if (o.PreviewDeviceEnabled == 1) {
    // Steps through 0, 1, 2 and back to 0; a stored value outside these also goes to 0.
    o.CueMode = o.CueMode == 0 ? 1 : (o.CueMode == 1 ? 2 : 0);
    setCueFace(o.CueMode);
    saveOptions();
    return;
  }
  const int32_t yes = zelMessage(
      ownerWindow(),
      "You must have two separate audio devices configured in order to use this feature.\r\n\r\n"
      "You can configure this feature in the Options dialog.\r\n\r\n"
      "Would you like to go to the Options now?",
      "Feature Not Enabled", 0, "", "", 1, "", 0);
  if (yes != 1) return;
  // Set before the dialog is shown so that it can open on this page.
  m::OptionsStartPage = 2;  // "Audio Devices"
  if (!outside.optionsVisible()) quietly(outside.showOptions);
}

void ctlMain::UpdateButtons() {
  const ProgramOptions& o = m::Options;
  if (o.PreviewDeviceEnabled == 1) {
    // A stored cue mode other than 1 or 2 shows face 0, which also keeps the index within the four
    // faces.
    setCueFace(o.CueMode == 1 ? 1 : (o.CueMode == 2 ? 2 : 0));
    SliderHP->show();
    iHPBG->show();
    // Puts the handle back above its track, which would otherwise be able to cover it and take its
    // presses.
    SliderHP->raise();
  } else {
    // Without a preview device the fader disappears, but hpPos_ and vH keep their values and vH is
    // still sent with the masters.
    SliderHP->hide();
    iHPBG->hide();
    setCueFace(3);
  }
}

void ctlMain::SetCue(int32_t pmo) {
  ProgramOptions& o = m::Options;
  // An unchanged mode returns early, which saves writing the options again.
  if (pmo == o.CueMode) return;
  o.CueMode = pmo;
  setCueFace(pmo == 1 ? 1 : (pmo == 2 ? 2 : 0));
  saveOptions();
}

void ctlMain::ShowLock(int32_t s) { pLock->setVisible(s == 1); }

void ctlMain::pMONO_Click() {
  ProgramOptions& o = m::Options;
  // Switches the option, the face and the saved options; the levels are not sent again, since mono
  // does not change them.
  if (o.MasterMono == kMonoOn) {
    o.MasterMono = 0;
    pMONO->setFace(holderFace(pMono1));
  } else {
    o.MasterMono = kMonoOn;
    pMONO->setFace(holderFace(pMono2));
  }
  saveOptions();
}

void ctlMain::pLock_Click() { quietly([this] { outside.lockItUp(); }); }

void ctlMain::Image1_MouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  quietly(outside.clickMainWindow);
  quietly(outside.searchPreStop);
  ProgramOptions& o = m::Options;
  // With nothing stored the setting counts as 1, so the first press turns the preview off.
  if (zelGetRegInt("Show Karaoke", 1) == 1) {
    zelSetRegInt("Show Karaoke", 0);
    m::ProgramVideoSettings.showCdgOnTv = 0;
    // The advanced video window is unloaded after showCdgOnTv is cleared and before cdgSet runs.
    if (m::AdvancedOptionsOpen == -1) quietly(outside.unloadAdvancedVideo);
    quietly(outside.cdgSet);
  } else {
    zelSetRegInt("Show Karaoke", 1);
    // While the list panel is shown, resetShow alone handles turning the preview on. Without the
    // panel, the lyrics go to the other screen, and only when monitorCount gives at least 2.
    if (o.SearchPanelShown != 0) {
      quietly(outside.resetShow);
    } else if (outside.monitorCount() >= 2) {
      m::ProgramVideoSettings.showCdgOnTv = 1;
      quietly(outside.cdgSet);
    }
  }
  saveOptions();
  // Comes last so that the main window lays itself out from the settings changed above.
  quietly([this] { outside.mainUpdate(1); });
}

void ctlMain::Image2_MouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  quietly(outside.clickMainWindow);
  quietly(outside.searchPreStop);
  ProgramOptions& o = m::Options;
  // Anything other than 1 counts as hidden, so the press then shows the panel.
  o.SearchPanelShown = o.SearchPanelShown == 1 ? 0 : 1;
  saveOptions();
  quietly([this] { outside.mainUpdate(1); });
}

// The reset entry is available only when there are stored answers to reset.
void ctlMain::prepareOptionsMenu() { mnuResetConfirms->setEnabled(zelAreThereQuestions() > 0); }

void ctlMain::iOpts_MouseDown(Qt::MouseButton button) {
  // The press that closed a menu a moment ago opens nothing.
  if (m::MenuOpen == 1) return;
  prepareOptionsMenu();
  if (button != Qt::LeftButton) return;
  // The previews are asked to stop before the menu opens, the playlist's only while its player is
  // shown.
  quietly(outside.searchPreStop);
  if (m::Options.PlaylistPlayerShown == 1) quietly(outside.playlistPreStop);
  // The menu's top left corner goes to the button's bottom left, so it drops down below the
  // button.
  outside.popup(mnuOptions, iOpts->mapToGlobal(QPoint(0, iOpts->height())));
}

void ctlMain::mnuProgOpts_Click() {
  // A dialog that is already open is left as it is, and no second one is made.
  if (!outside.optionsVisible()) quietly(outside.showOptions);
}

void ctlMain::mnuInterfaceOpts_Click() { quietly(outside.showMainLayout); }

void ctlMain::mnuExternal_Click() { quietly(outside.showTriggerSettings); }

void ctlMain::mnuResetConfirms_Click() {
  const int32_t yes = zelMessage(
      ownerWindow(),
      "This will reset all \"Don't Ask Again\" and \"Don't Show Again\" dialog checkboxes.\r\n\r\n"
      "You will be prompted for confirmation on those dialogs once again, the next time each comes up.\r\n\r\n"
      "Reset All Confirations?",
      "Reset Confirmations?", 0, "Confirm Dialog Reset", "", 1, "", 0);
  // Only an answer of 1 resets; any other result leaves the stored answers alone.
  if (yes == 1) zelResetQuestions();
}

void ctlMain::mnuAbout_Click() { quietly(outside.showAbout); }

// Qt toggles a checkable entry when it is chosen, so choosing the current style would uncheck it.
// Setting the checks from the options before each popup keeps one style marked; a value outside 0
// to 5 marks none.
void ctlMain::prepareAnalyserMenu() {
  const ProgramOptions& o = m::Options;
  for (int i = 0; i < 6; ++i) mnuAnalStyle[i]->setChecked(i == o.AnalyzerStyle);
  mnuAnalPH->setChecked(o.AnalyzerPeakHold == 1);
  // Holding peaks applies to the three spectrum styles, so the entry is greyed for the others.
  mnuAnalPH->setEnabled(o.AnalyzerStyle >= 1 && o.AnalyzerStyle <= 3);
}

void ctlMain::pVU_MouseUp(Qt::MouseButton button, QPoint globalPos) {
  if (button != Qt::RightButton) return;
  prepareAnalyserMenu();
  outside.popup(AnalRC, globalPos);
}

void ctlMain::mnuAnalStyle_Click(int index) {
  if (index < 1 || index > 3) return;  // the hidden styles are never chosen
  m::Options.AnalyzerStyle = index;
  saveOptions();
}

void ctlMain::mnuAnalPH_Click() {
  ProgramOptions& o = m::Options;
  o.AnalyzerPeakHold = o.AnalyzerPeakHold == 1 ? 0 : 1;
  saveOptions();
}

void ctlMain::iPlugins_MouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  // showAGC keeps events running until its dialog closes. The disabled button cannot take another
  // press during that time.
  iPlugins->setEnabled(false);
  if (!outside.agcVisible()) quietly(outside.showAGC);
  iPlugins->setEnabled(true);
}

// Responds to whichever mouse button is pressed, unlike the buttons that check for the left one.
void ctlMain::iHelp_MouseDown() { quietly(outside.launchHelp); }

// --- start and end ---

void ctlMain::Init() {
  quietly([this] {
    // Joint and mute are read before the faders because the code below copies left to right by
    // joint_, and sendLevels depends on mute_.
    joint_ = zelGetRegInt("Joint", 1) == 1 ? 1 : 0;
    mute_ = zelGetRegInt("Mute", 0) == 1 ? 1 : 0;
    setJointFace();
    setMuteFace();
  });
  quietly([this] { pMONO->setFace(holderFace(m::Options.MasterMono == kMonoOn ? pMono2 : pMono1)); });
  // Cancel shows Esc as its key; choosing it only closes the menu.
  const QString cancel = QStringLiteral("Cancel\tESC");
  mnuCancel1->setText(cancel);
  mnuCancel2->setText(cancel);
  quietly([this] {
    // Stored pixel positions are clamped before use, so a value out of range cannot put a handle
    // off its track or give a level beyond the fader's limits. A missing entry means unity.
    sliderPos_[0] = clampTo(zelGetRegInt("Fader 1", kUnity), kMasterTop, kFaderBottom);
    vL = faderLevel(sliderPos_[0], true);
    sliderPos_[1] = clampTo(zelGetRegInt("Fader 2", kUnity), kMasterTop, kFaderBottom);
    vr = faderLevel(sliderPos_[1], true);
    hpPos_ = clampTo(zelGetRegInt("Fader 3", kUnity), kUnity, kFaderBottom);
    vH = faderLevel(hpPos_, false);
    // The right position stored on its own is dropped in favour of the left, so joined faders
    // start together.
    if (joint_ == 1) {
      vr = vL;
      sliderPos_[1] = sliderPos_[0];
    }
    placeSlider(0);
    placeSlider(1);
    placeHP();
  });
  // Sent once, after all three levels and the mute state are known, so the engine gets no
  // half-restored mix.
  sendLevels();
  quietly([this] { LoadEQPreset(EqPresetFile::kLiveSection); });
  quietly([this] {
    outside.mainInit(pVU->drawTarget());
    // Set after mainInit has returned, so an exception from it leaves the flag off and nothing is
    // stopped later.
    meterStarted_ = true;
  });
  quietly([this] { UpdateButtons(); });
}

void ctlMain::CleanUp() {
  // The master meter ends before the surface it draws into goes with the panel.
  if (meterStarted_) {
    quietly([this] { outside.stopDisplays(); });
    // Keeps the destructor from stopping the meter a second time.
    meterStarted_ = false;
  }
  quietly([this] {
    std::vector<std::pair<std::string, std::string>> keys;
    // Each band becomes a pair of texts, its index and its GetEQ value, so band 3 is stored under
    // the key "3".
    for (int b = 0; b < kBands; ++b) keys.emplace_back(std::to_string(b), std::to_string(GetEQ(b)));
    writeLiveEq(keys, QStringLiteral("ctlMain: CleanUp(): "));
  });
  quietly([this] {
    // Written under the names that Init reads, so the panel comes back as it was left, muted or
    // joined included.
    zelSetRegInt("Joint", joint_);
    zelSetRegInt("Mute", mute_);
  });
  quietly([this] {
    // Whole pixel positions are stored, not levels; Init works the levels out again. They are the
    // real fader positions even when the panel is closed while muted.
    zelSetRegInt("Fader 1", GetFader(1));
    zelSetRegInt("Fader 2", GetFader(2));
    zelSetRegInt("Fader 3", GetFader(3));
  });
}

}  // namespace zel::app
