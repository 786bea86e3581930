/*
 * Lets the user change the program's options on a set of pages, working on a private copy that
 * replaces the live options only on Apply or OK. Loading fills the controls from the copy with
 * their signals blocked; after that each handler writes its value into the copy and enables Apply,
 * which therefore also marks unsaved changes. The two sound devices are the exception: they live
 * in the list selections and are read when Apply runs. Apply refuses a device conflict, then
 * commits, saves, refreshes and, if needed, restarts the audio. Calls to the rest of the program
 * go through a replaceable set of functions.
 */
#include "app/mixer/frmoptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>

#include "app/common/frmhelp.h"
#include "app/common/visualstyles.h"
#include "app/mixer/mixerforms.h"
#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/panels.h"
#include "app/widgets/captions.h"
#include "app/widgets/formfonts.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;
using widgets::shownCaption;

namespace {

// The dialog built last, or null. The constructor sets it, and the destructor clears it only if it
// still points to that same dialog.
frmOptions* g_shown = nullptr;

const QColor kEntryBack(0x40, 0x40, 0x40);
const QColor kListBack(0x20, 0x20, 0x20);

// The position here is the page number used by lblSelection, fSelection and OptionsStartPage, so
// reordering the names means reordering kHeadings and the build calls in buildControls as well.
const char* const kPageNames[frmOptions::kPages] = {"General", "Colors", "Audio Devices", "Playback",
                                                "Crossfade Options", "Karaoke (MP3+G)"};
// Written as group box titles, with doubled ampersands and outer blanks; buildControls passes them
// through shownCaption before putting them in a plain label.
const char* const kHeadings[frmOptions::kPages] = {" General Settings ", " Colors ", " Audio Devices ", " Playback ",
                                                   " Crossfade && Trigger Options ",
                                                   " Advanced Karaoke (MP3+CDG) Options "};

// Plain text format keeps a caption from being read as markup. An empty name leaves the object
// name unset.
QLabel* label(const QString& text, QWidget* parent, const QRect& g, const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(g);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text, const QRect& g) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setAccessibleName(shownCaption(text));
  c->setGeometry(g);
  return c;
}

QGroupBox* group(QWidget* parent, const QString& title, const QRect& g) {
  auto* b = new QGroupBox(title, parent);
  b->setGeometry(g);
  return b;
}

// The entries may be left out, as for the device lists, which FillAudioDevices fills later.
QComboBox* list(QWidget* parent, const char* name, const QString& accessible, const QRect& g,
                const QStringList& entries = {}) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setAccessibleName(accessible);
  c->setEditable(false);
  c->setGeometry(g);
  c->addItems(entries);
  return c;
}

// The stored value as an entry index, or -1 when no entry stands for it.
int entryOf(int32_t value, int count) { return value >= 0 && value < count ? value : -1; }

// Shows a stored index without signalling. With five entries a stored 7 becomes -1: the list shows
// nothing selected and the copy keeps its 7.
void selectEntry(QComboBox* c, int32_t value) {
  const QSignalBlocker b(c);
  c->setCurrentIndex(entryOf(value, c->count()));
}

// Shows a stored value on a set of radio buttons. A value outside 0 to N-1 leaves them all
// unticked, so the user sees that none of the offered choices is in force.
template <size_t N>
void selectOption(QButtonGroup* g, const std::array<QRadioButton*, N>& buttons, int32_t value) {
  const QSignalBlocker b(g);
  const int i = entryOf(value, static_cast<int>(N));
  // An exclusive group refuses to untick its checked button, so exclusivity is lifted while the
  // buttons are cleared and restored once the right one is set.
  g->setExclusive(false);
  for (QRadioButton* r : buttons) {
    const QSignalBlocker rb(r);
    r->setChecked(false);
  }
  if (i >= 0) {
    const QSignalBlocker rb(buttons[static_cast<size_t>(i)]);
    buttons[static_cast<size_t>(i)]->setChecked(true);
  }
  g->setExclusive(true);
}

// Odd positive values tick the box: 1 and 3 do, 0 and 2 do not. A negative odd value does not
// either, since -1 % 2 is -1 in C++.
void setBox(QCheckBox* c, int32_t value) {
  const QSignalBlocker b(c);
  c->setChecked(value % 2 == 1);
}

}  // namespace

// A function-local static: it is built on the first call, and later callers get the same object,
// so a hook set in one place is seen in the others.
OptionsSeams& optionsSeams() {
  static OptionsSeams s;
  return s;
}

// Hooks the dialog into the mixer's seams, so the mixer can open it and ask whether it is visible
// without knowing the class.
void registerOptionsForm() {
  mixerSeams().showOptions = [](QWidget* owner) {
    // Lives on the stack: exec() returns when the dialog closes, and the destructor then clears
    // the shown pointer before the caller goes on.
    frmOptions dialog(owner);
    dialog.exec();
  };
  mixerSeams().optionsVisible = [] { return frmOptions::shown() != nullptr && frmOptions::shown()->isVisible(); };
}

// Red sits in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
QColor colorFromRef(int32_t ref) {
  const auto v = static_cast<uint32_t>(ref);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// The inverse of colorFromRef: red 255, green 128, blue 0 packs to 0x0080FF, which is 33023. Alpha
// is dropped.
int32_t refFromColor(const QColor& c) {
  return static_cast<int32_t>(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                              (static_cast<uint32_t>(c.blue()) << 16));
}

// The real connections to the engine, the shell and the main window. A caller can hand the
// constructor another set; Apply, Help and the page list test a hook before calling it, so an
// empty one is skipped.
frmOptions::Outside frmOptions::defaultOutside() {
  Outside o;
  o.systemDevices = [] { return m::SystemSoundDevices(); };
  o.saveOptions = [](const ProgramOptions& p) { return saveProgramOptions(p); };
  o.updateColors = [] {
    if (m::SearchPanel) m::SearchPanel->UpdateColors();
  };
  o.killAudio = &zelKillAudio;
  o.startAudio = &zelStartAudio;
  o.relayoutMain = [] {
    // Does nothing when no main window exists. The resize comes first, so the update works on the
    // new layout.
    if (frmMain* f = frmMain::instance()) {
      f->Form_Resize();
      f->Update(1);
    }
  };
  o.getColor = &zelGetColor;
  o.drawLed = [](ZelDC dc, int32_t colour) { zelDrawLCDPreview(dc, colour); };
  o.showHelp = [](const QString& text) { frmHelp::instance().ShowHelp(text, QString()); };
  o.launchHelp = [] { m::LaunchHelp(); };
  o.clickMainWindow = [] { m::ClickMainWindow(); };
  // The seam is looked up at the moment of the click, so a hook registered after this dialog was
  // built still counts.
  o.showScreenSettings = [](QWidget* owner) {
    if (optionsSeams().showScreenArangement) optionsSeams().showScreenArangement(owner);
  };
  return o;
}

// The order matters: handle_ must exist before a message box can be shown, the controls before
// Form_Load fills them, and both timers are set up before Form_Load, which can already start the
// sample timer when it opens the colours page.
frmOptions::frmOptions(QWidget* owner, Outside outside)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      outside_(std::move(outside)) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9 - Program Options"));
  setModal(true);
  g_shown = this;
  handle_ = std::make_unique<FormHandle>(this);
  buildControls();
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] {
    tmrOnScreen.stop();
    m::KeepFormOnScreen(this);
  });
  // Not single-shot, unlike tmrOnScreen: it ticks every 100 ms while it runs.
  tmrUpdatesample.setObjectName(QStringLiteral("tmrUpdatesample"));
  tmrUpdatesample.setInterval(100);
  connect(&tmrUpdatesample, &QTimer::timeout, this, [this] { tmrUpdatesample_Timer(); });
  Form_Load();
  tmrUpdatesample.start();
}

// Stops the ticks and removes the theme while the child controls still exist; they are destroyed
// later, by the QWidget base.
frmOptions::~frmOptions() {
  tmrUpdatesample.stop();
  VisualStyles::RemoveFormTheme(this);
  if (g_shown == this) g_shown = nullptr;
}

frmOptions* frmOptions::shown() { return g_shown; }

// Enabling Apply is the only record of an unsaved edit. OK, closing and cmdConfigure_Click all
// test that button, so a handler that skips this call would let its change be dropped without a
// question.
void frmOptions::changed() const { cmdApply->setEnabled(true); }

void frmOptions::pump() { m::PumpIfInputPending(); }

// --- building ---

void frmOptions::buildControls() {
  setFixedSize(kWidth, kHeight);
  // The page list is a plain widget with one label per page. Labels do not report clicks, so the
  // dialog filters the events of the widget and of its labels.
  pTree = new QWidget(this);
  pTree->setObjectName(QStringLiteral("pTree"));
  pTree->setAccessibleName(QStringLiteral("Option pages"));
  pTree->setGeometry(4, 4, 117, 233);
  // Lets the list take keyboard focus; without it the Up and Down keys would never reach the event
  // filter.
  pTree->setFocusPolicy(Qt::StrongFocus);
  pTree->setAutoFillBackground(true);
  QPalette tp = pTree->palette();
  tp.setColor(QPalette::Window, kEntryBack);
  pTree->setPalette(tp);
  pTree->installEventFilter(this);
  QFont bold = font();
  bold.setBold(true);
  // Rows are 17 pixels apart from y = 2, so page 3 sits at y = 53. The frames share one spot and
  // start hidden; lblSelection_MouseDown shows one of them at a time.
  for (int i = 0; i < kPages; ++i) {
    auto* l = label(QString::fromLatin1(kPageNames[i]), pTree, QRect(0, 2 + 17 * i, 117, 17),
                    QStringLiteral("lblSelection_%1").arg(i));
    l->setFont(bold);
    l->setAutoFillBackground(true);
    l->setAccessibleName(QString::fromLatin1(kPageNames[i]));
    l->installEventFilter(this);
    lblSelection[static_cast<size_t>(i)] = l;
    auto* f = new QFrame(this);
    f->setObjectName(QStringLiteral("fSelection_%1").arg(i));
    f->setAccessibleName(shownCaption(QString::fromLatin1(kHeadings[i])).trimmed());
    f->setGeometry(128, 4, 361, 233);
    f->hide();
    const QFont head = widgets::formFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    auto* h = label(shownCaption(QString::fromLatin1(kHeadings[i])), f, QRect(0, 0, 361, 18));
    h->setFont(head);
    fSelection[static_cast<size_t>(i)] = f;
  }
  // The frames must exist first, and each index has to match its entry in kPageNames.
  buildGeneral(fSelection[0]);
  buildColors(fSelection[1]);
  buildDevices(fSelection[2]);
  buildPlayback(fSelection[3]);
  buildCrossfade(fSelection[4]);
  buildKaraoke(fSelection[5]);

  auto button = [this](const char* name, const QString& text, int x) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(shownCaption(text));
    b->setGeometry(x, 244, 69, 21);
    // Keeps Enter with OK, the one default button, whichever of these has the focus.
    b->setAutoDefault(false);
    return b;
  };
  cmdHelp = button("cmdHelp", QStringLiteral("&Help"), 128);
  cmdOk = button("cmdOk", QStringLiteral("&OK"), 268);
  cmdOk->setDefault(true);
  cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"), 344);
  cmdApply = button("cmdApply", QStringLiteral("&Apply"), 420);
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
}

// The boxes are connected to clicked, which setChecked does not emit, so showing the stored values
// never writes to the copy or enables Apply.
void frmOptions::buildGeneral(QFrame* f) {
  auto* open = group(f, QStringLiteral(" Opening Files: "), QRect(0, 20, 361, 92));
  chkAutoPlay = check(open, "chkAutoPlay", QStringLiteral("Automatically &Play Drag 'n' Dropped Files"), QRect(8, 16, 345, 18));
  chkAutoClear = check(open, "chkAutoClear", QStringLiteral("Automatically Clear Line when Done Playing"), QRect(8, 34, 345, 18));
  chkNoDropPlaying = check(open, "chkNoDropPlaying", QStringLiteral("Do &Not accept Dropped File while line is Playing"),
                           QRect(8, 52, 345, 18));
  chkNoDClick = check(open, "chkNoDClick", QStringLiteral("Disable Double-Click in Playlist when Playing"), QRect(8, 70, 345, 18));
  for (QCheckBox* c : {chkAutoPlay, chkAutoClear, chkNoDropPlaying, chkNoDClick})
    connect(c, &QCheckBox::clicked, this, [this, c] { chkBox_Click(c); });

  // Builds a column of radio buttons with separate caption labels. The order array maps a screen
  // row to an option number, so the rows can be arranged freely while the stored values keep their
  // meaning.
  auto options = [this](QGroupBox* box, QButtonGroup*& grp, auto& buttons, auto& labels, const int* order,
                        const QString* texts, const QString& name, const QString& labelName) {
    grp = new QButtonGroup(box);
    for (size_t row = 0; row < buttons.size(); ++row) {
      // For the reopen group, row 0 takes option 2, "All Files Previously Opened", at y = 16, and
      // option 0 lands in the last row at y = 52.
      const int i = order[row];
      const int y = 16 + static_cast<int>(row) * 18;
      auto* r = new QRadioButton(box);
      r->setObjectName(name + QStringLiteral("_%1").arg(i));
      r->setAccessibleName(texts[i]);
      r->setGeometry(6, y, 18, 18);
      // The group id is the stored value itself; idClicked hands it straight to the copy.
      grp->addButton(r, i);
      buttons[static_cast<size_t>(i)] = r;
      auto* l = label(texts[i], box, QRect(24, y, box->width() - 28, 18), labelName + QStringLiteral("_%1").arg(i));
      // The button is only 18 pixels wide and has no text. The filter passes a click on the
      // caption to it.
      l->installEventFilter(this);
      labels[static_cast<size_t>(i)] = l;
    }
  };
  auto* reopen = group(f, QStringLiteral(" Re-Open Files on Startup: "), QRect(0, 116, 178, 76));
  const QString reopenTexts[3] = {QStringLiteral("Never Re-Open Files"), QStringLiteral("Files on Local Drives Only"),
                                  QStringLiteral("All Files Previously Opened")};
  const int reopenOrder[3] = {2, 1, 0};
  options(reopen, grpReopen, opReopen, lblReopen, reopenOrder, reopenTexts, QStringLiteral("opReopen"),
          QStringLiteral("lblReopen"));
  auto* confirm = group(f, QStringLiteral(" Confirm on Exit: "), QRect(183, 116, 178, 76));
  const QString confirmTexts[3] = {QStringLiteral("Always Confirm"), QStringLiteral("When Files are Playing"),
                                   QStringLiteral("Never Confirm")};
  const int confirmOrder[3] = {0, 1, 2};
  options(confirm, grpConfirmExit, opConfirmExit, lblConfirmExit, confirmOrder, confirmTexts,
          QStringLiteral("opConfirmExit"), QStringLiteral("lblConfirmExit"));
  // idClicked comes from a click, real or through click(), but not from setChecked, so
  // selectOption does not trigger it.
  connect(grpReopen, &QButtonGroup::idClicked, this, [this](int i) {
    copy_.ReopenMode = i;
    changed();
  });
  connect(grpConfirmExit, &QButtonGroup::idClicked, this, [this](int i) {
    copy_.ConfirmExit = i;
    changed();
  });
}

// Builds the primary list and the preview group. Choosing a device only enables Apply: no field of
// the copy holds the choice, and Apply reads it from the list's current row.
void frmOptions::buildDevices(QFrame* f) {
  auto* pri = group(f, QStringLiteral(" Primary Audio Device: "), QRect(0, 20, 361, 48));
  const QFont devFont = widgets::formFont(QStringLiteral("Calibri"), 11.25, true);
  cmbPri = list(pri, "cmbPri", QStringLiteral("Primary audio device"), QRect(8, 18, 345, 24));
  auto* sec = new QGroupBox(f);
  sec->setGeometry(0, 72, 361, 160);
  // A child of the page rather than of the group, lying over the group's top edge in place of a
  // title. It therefore stays usable while the controls inside the group are disabled.
  chkUseSecondary = check(f, "chkUseSecondary", QStringLiteral("&Enable Secondary Audio Device (Preview):"),
                          QRect(8, 72, 300, 18));
  cmbSec = list(sec, "cmbSec", QStringLiteral("Secondary audio device (preview)"), QRect(8, 22, 345, 24));
  for (QComboBox* c : {cmbPri, cmbSec}) {
    c->setFont(devFont);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, kListBack);
    p.setColor(QPalette::Button, kListBack);
    c->setPalette(p);
    connect(c, &QComboBox::activated, this, [this] { changed(); });
  }
  chkTurnOff = check(sec, "chkTurnOff", QStringLiteral("Turn Off Preview Device when Not in Use to Save Power"),
                     QRect(8, 50, 345, 18));
  label(QStringLiteral("Recommended when using a wireless or Bluetooth Headset"), sec, QRect(26, 67, 327, 14));
  chkpMax = check(sec, "chkpMax", QStringLiteral("Maximize Audio on Preview Device"), QRect(8, 84, 345, 18));
  Label15 = label(QStringLiteral("Applies heavy compression and high gain to the preview audio"), sec,
                  QRect(26, 101, 327, 14), QStringLiteral("Label15"));
  chkMono = check(sec, "chkMono", QStringLiteral("Mono (Mixdown) Audio for Preview Device"), QRect(8, 118, 345, 18));
  label(QStringLiteral("Useful if using only one ear of your headphones"), sec, QRect(26, 135, 327, 14));
  chkUseSecondary->raise();
  connect(chkUseSecondary, &QCheckBox::clicked, this, [this] { chkUseSecondary_Click(); });
  for (QCheckBox* c : {chkTurnOff, chkpMax, chkMono})
    connect(c, &QCheckBox::clicked, this, [this, c] { chkBox_Click(c); });
  // Off until FillAudioDevices knows how many devices there are and whether the preview is
  // enabled.
  enableSecondaryGroup(false);
}

void frmOptions::buildPlayback(QFrame* f) {
  auto* pitch = group(f, QStringLiteral(" Pitch / Tempo Control: "), QRect(0, 20, 361, 110));
  label(QStringLiteral("Default Setting on Audio/Video Files"), pitch, QRect(8, 16, 345, 16));
  grpTimeScale = new QButtonGroup(pitch);
  const QString texts[2] = {QStringLiteral("Adjust Speed and Pitch (Faster)"), QStringLiteral("Adjust Tempo (More CPU)")};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(pitch);
    r->setObjectName(QStringLiteral("opTimeScale_%1").arg(i));
    r->setAccessibleName(texts[i]);
    r->setGeometry(8, 32 + 18 * i, 18, 18);
    // The id is stored as PitchMode: 0 changes speed and pitch together, 1 changes the tempo.
    grpTimeScale->addButton(r, i);
    opTimeScale[static_cast<size_t>(i)] = r;
    auto* l = label(texts[i], pitch, QRect(26, 32 + 18 * i, 200, 18), QStringLiteral("lblTimeScale_%1").arg(i));
    l->installEventFilter(this);
    lblTimeScale[static_cast<size_t>(i)] = l;
  }
  connect(grpTimeScale, &QButtonGroup::idClicked, this, [this](int i) {
    copy_.PitchMode = i;
    changed();
  });
  label(QStringLiteral("FFT Overlap:"), pitch, QRect(230, 32, 120, 16));
  // The copy stores the row, not the factor, so 16x is kept as 2. The percentages are 1 -
  // 1/factor, rounded: 4x gives 75, 16x gives 93.75, shown as 94.
  cmbOSamp = list(pitch, "cmbOSamp", QStringLiteral("FFT Overlap"), QRect(230, 48, 123, 22),
                  {QStringLiteral("4x (75%)"), QStringLiteral("8x (87%)"), QStringLiteral("16x (94%)"),
                   QStringLiteral("32x (97%)"), QStringLiteral("64x (99%)")});
  auto* line = new QFrame(pitch);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(8, 74, 345, 4);
  QLabel* adjustBy = label({}, pitch, QRect(8, 82, 80, 22));
  cmbPercent = list(pitch, "cmbPercent", QStringLiteral("Adjust by"), QRect(90, 82, 130, 22),
                    {QStringLiteral("8 Percent"), QStringLiteral("16 Percent"), QStringLiteral("50 Percent")});
  // Set only now because setLabelCaption also takes the list, which has to exist by then.
  widgets::setLabelCaption(adjustBy, QStringLiteral("Adjust &by:"), cmbPercent);
  connect(cmbOSamp, &QComboBox::activated, this, [this](int i) {
    copy_.FftOverlap = i;
    changed();
  });
  connect(cmbPercent, &QComboBox::activated, this, [this](int i) {
    copy_.PitchRange = i;
    changed();
  });

  auto* gap = group(f, QStringLiteral(" Gap Killer: "), QRect(0, 134, 361, 50));
  chkSkipSilence = check(gap, "chkSkipSilence", QStringLiteral("Skip &Leading Silence"), QRect(8, 20, 140, 20));
  chkSkipSilence->setChecked(true);
  lblThreshCap = label({}, gap, QRect(150, 20, 64, 20), QStringLiteral("lblThreshCap"));
  sbThreshold = new QSpinBox(gap);
  widgets::setLabelCaption(lblThreshCap, QStringLiteral("Thre&shold:"), sbThreshold);
  sbThreshold->setObjectName(QStringLiteral("sbThreshold"));
  sbThreshold->setAccessibleName(QStringLiteral("Threshold"));
  // Whole percent. The copy holds ten times this number, so 1 to 9 stands for 10 to 90.
  sbThreshold->setRange(1, 9);
  sbThreshold->setSingleStep(1);
  sbThreshold->setGeometry(214, 18, 40, 24);
  lSkipPerc = label({}, gap, QRect(258, 20, 40, 20), QStringLiteral("lSkipPerc"));
  lblThreshold = label({}, gap, QRect(298, 20, 58, 20), QStringLiteral("lblThreshold"));
  connect(chkSkipSilence, &QCheckBox::clicked, this, [this] { chkSkipSilence_Click(); });
  // Unlike clicked, valueChanged also fires when code sets the value, which is why loadControls
  // blocks the spinner's signals.
  connect(sbThreshold, &QSpinBox::valueChanged, this, [this] { sbThreshold_Change(); });

  chk48k = check(f, "chk48k", QStringLiteral("Upscale Audio Output to 48kHz"), QRect(8, 192, 250, 20));
  connect(chk48k, &QCheckBox::clicked, this, [this] { chkBox_Click(chk48k); });
  imgHelp1 = new QPushButton(QStringLiteral("?"), f);
  imgHelp1->setObjectName(QStringLiteral("imgHelp1"));
  imgHelp1->setAccessibleName(QStringLiteral("Help on 48kHz output"));
  imgHelp1->setGeometry(262, 192, 20, 20);
  imgHelp1->setAutoDefault(false);
  // Keeps the help button out of the tab order, and a click on it leaves the focus where it was.
  imgHelp1->setFocusPolicy(Qt::NoFocus);
  connect(imgHelp1, &QPushButton::clicked, this, [this] { imgHelp1_Click(); });
}

// Builds the trigger settings and the manual crossfader. Both trigger methods share one spinner
// and one value label, which showTrigger switches between seconds and decibels.
void frmOptions::buildCrossfade(QFrame* f) {
  auto* trig = group(f, QStringLiteral(" Playlist Crossfade && Auto-Trigger Settings: "), QRect(0, 20, 361, 134));
  grpXFMethod = new QButtonGroup(trig);
  const QString texts[2] = {QStringLiteral("Trigger when Remain Time Hits"), QStringLiteral("Trigger when Audio Less Than")};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(trig);
    r->setObjectName(QStringLiteral("opXFMethod_%1").arg(i));
    r->setAccessibleName(texts[i]);
    r->setGeometry(8, 16 + 18 * i, 18, 18);
    grpXFMethod->addButton(r, i);
    opXFMethod[static_cast<size_t>(i)] = r;
    auto* l = label(texts[i], trig, QRect(26, 16 + 18 * i, 190, 18), QStringLiteral("lblXFMethod_%1").arg(i));
    l->installEventFilter(this);
    lblXFMethod[static_cast<size_t>(i)] = l;
  }
  const QFont calibri = widgets::formFont(QStringLiteral("Calibri"), 9.75);
  lblTrigger = label({}, trig, QRect(216, 24, 34, 20), QStringLiteral("lblTrigger"));
  lblTrigger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblTrigger->setFont(calibri);
  lblTrigger->setAccessibleName(QStringLiteral("Trigger point"));
  udTrigger = new QSpinBox(trig);
  udTrigger->setObjectName(QStringLiteral("udTrigger"));
  udTrigger->setAccessibleName(QStringLiteral("Trigger point"));
  udTrigger->setGeometry(252, 22, 46, 24);
  // The range for seconds, as a start; showTrigger sets the one that fits the stored method.
  udTrigger->setRange(1, 10);
  Label2 = label({}, trig, QRect(300, 24, 58, 20), QStringLiteral("Label2"));
  Label2->setFont(calibri);
  chkEnsureOn = check(trig, "chkEnsureOn", QStringLiteral("&Ensure Auto-Triggered Line is Audible"), QRect(8, 56, 345, 18));
  chkSkipEmptyLines = check(trig, "chkSkipEmptyLines", QStringLiteral("Trigger Next Line Skips Empty/Disabled Lines"),
                            QRect(8, 74, 345, 18));
  chkTriggerFade = check(trig, "chkTriggerFade", QStringLiteral("Fade Out Song when Triggering or Crossfading"),
                         QRect(8, 92, 345, 18));
  chkReflectTrigger = check(trig, "chkReflectTrigger", QStringLiteral("Update Count-Down Timer to reflect Trigger Point"),
                            QRect(8, 110, 345, 18));
  for (QCheckBox* c : {chkEnsureOn, chkSkipEmptyLines, chkTriggerFade, chkReflectTrigger})
    connect(c, &QCheckBox::clicked, this, [this, c] { chkBox_Click(c); });
  connect(grpXFMethod, &QButtonGroup::idClicked, this, [this](int i) { opXFMethod_Click(i); });
  connect(udTrigger, &QSpinBox::valueChanged, this, [this] { udTrigger_Change(); });

  auto* xf = group(f, QStringLiteral(" Manual Crossfader: "), QRect(0, 158, 361, 70));
  chkShowXFader = check(xf, "chkShowXFader", QStringLiteral("Show Crossfader"), QRect(8, 18, 200, 18));
  Label4 = label({}, xf, QRect(8, 40, 110, 22), QStringLiteral("Label4"));
  cmbFadeSpeed = list(xf, "cmbFadeSpeed", QStringLiteral("Auto-Fade Speed"), QRect(120, 40, 130, 22),
                      {QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast"), QStringLiteral("Very Fast"),
                       QStringLiteral("Ludicrous")});
  widgets::setLabelCaption(Label4, QStringLiteral("Auto-Fade &Speed:"), cmbFadeSpeed);
  // The speed can be used only while the crossfader is shown; loadControls and chkShowXFader_Click
  // keep the two in step.
  Label4->setEnabled(false);
  cmbFadeSpeed->setEnabled(false);
  connect(chkShowXFader, &QCheckBox::clicked, this, [this] { chkShowXFader_Click(); });
  connect(cmbFadeSpeed, &QComboBox::activated, this, [this](int i) {
    copy_.AutoFadeSpeed = i;
    changed();
  });
}

// The suggestion and auto-add boxes have handlers of their own, since one governs another box and
// the other filters out clicks that change nothing. The rest go through chkBox_Click.
void frmOptions::buildKaraoke(QFrame* f) {
  auto* g = group(f, QStringLiteral(" General Options: "), QRect(0, 20, 361, 206));
  chkNoGap = check(g, "chkNoGap", QStringLiteral("Disable Gap-Killer for Karaoke Files (Recommended)"), QRect(8, 18, 345, 18));
  chkSuggestions = check(g, "chkSuggestions", QStringLiteral("Display Suggestions when Adding Singer to Queue"),
                         QRect(8, 38, 345, 18));
  // Indented under the suggestions box because it depends on it and is disabled with it.
  chkThumbs = check(g, "chkThumbs", QStringLiteral("Show Thumbnail Photos in Suggestions"), QRect(26, 56, 327, 18));
  chkAutoAdd = check(g, "chkAutoAdd", QStringLiteral("Automatically Save New Singers && Songs when Performed"),
                     QRect(8, 76, 345, 18));
  auto* line = new QFrame(g);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(8, 102, 345, 4);
  auto* note = label(QStringLiteral("Most Karaoke Display Options are now located in the Screen Settings dialog:"), g,
                     QRect(8, 110, 345, 34));
  note->setWordWrap(true);
  cmdConfigure = new QPushButton(QStringLiteral("Open Karaoke / Video Screen Settings"), g);
  cmdConfigure->setObjectName(QStringLiteral("cmdConfigure"));
  cmdConfigure->setAccessibleName(QStringLiteral("Open Karaoke / Video Screen Settings"));
  cmdConfigure->setGeometry(60, 150, 240, 26);
  cmdConfigure->setAutoDefault(false);
  connect(chkNoGap, &QCheckBox::clicked, this, [this] { chkBox_Click(chkNoGap); });
  connect(chkSuggestions, &QCheckBox::clicked, this, [this] { chkSuggestions_Click(); });
  connect(chkThumbs, &QCheckBox::clicked, this, [this] { chkBox_Click(chkThumbs); });
  connect(chkAutoAdd, &QCheckBox::clicked, this, [this] { chkAutoAdd_Click(); });
  connect(cmdConfigure, &QPushButton::clicked, this, [this] { cmdConfigure_Click(); });
}

// --- load ---

void frmOptions::Form_Load() {
  // While this is set, opening the start page does not call the clickMainWindow hook.
  loading_ = true;
  VisualStyles::ApplyFormTheme(this);
  InitPalette();
  setFixedSize(kWidth, kHeight);
  shFocus->setGeometry(0, 0, pSampleBG->contentsRect().width() - 1, pSampleBG->contentsRect().height() - 1);
  // Override cursors stack, so this needs exactly one restore. Exceptions from loading the
  // controls are caught below, so they do not skip it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Disabled before the first pump, so input handled while loading cannot reach half-filled
  // controls.
  setEnabled(false);
  pump();
  try {
    // From here on the controls work on this copy. The live options stay untouched until Apply,
    // and dropping the dialog drops the edits.
    copy_ = m::Options;
    loadControls();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("frmOptions.Form_Load(): ") + QString::fromUtf8(e.what()));
  }
  pump();
  {
    // The index is set silently and the handler is then called once by hand, so it runs even if
    // the index was already 0.
    const QSignalBlocker b(cmbElement);
    cmbElement->setCurrentIndex(0);
  }
  cmbElement_Click();
  // The opener may ask for a page through OptionsStartPage; a number outside the pages falls back
  // to the first one.
  const int start = m::OptionsStartPage >= 0 && m::OptionsStartPage < kPages ? m::OptionsStartPage : 0;
  lblSelection_MouseDown(start, Qt::LeftButton);
  // The request counts once: the next opening starts on the first page unless a page is asked for
  // again.
  m::OptionsStartPage = 0;
  UpdateSamples();
  // Comes after the loading steps, so nothing they did to the button is taken for an edit by the
  // user.
  cmdApply->setEnabled(false);
  setEnabled(true);
  QApplication::restoreOverrideCursor();
  loading_ = false;
}

// Every control shows the copy without writing it back: a value no entry offers selects nothing
// and is kept until the user picks one. Dependent controls follow the stored values.
void frmOptions::loadControls() {
  // A reference, not a snapshot: FillAudioDevices below may change the copy, and later reads
  // through o see that.
  const ProgramOptions& o = copy_;
  setBox(chkNoDClick, o.NoDoubleClickWhilePlaying);
  setBox(chkSuggestions, o.SuggestionsOnQueueAdd);
  setBox(chkThumbs, o.SuggestionThumbnails);
  setBox(chkAutoAdd, o.AutoSaveSingers);
  chkThumbs->setEnabled(o.SuggestionsOnQueueAdd == 1);
  setBox(chk48k, o.Upscale48k);
  setBox(chkReflectTrigger, o.CountdownReflectsTrigger);
  {
    const QSignalBlocker b(sbThreshold);
    // A stored 40 shows as 4. nearbyint rounds halves to even in the default mode, so 45 also
    // shows as 4. The spinner clamps to 1 to 9, but with its signals blocked the copy keeps the
    // stored number until the user changes it.
    sbThreshold->setValue(static_cast<int>(std::nearbyint(o.SilenceThreshold / 10.0)));
  }
  // The change handler was blocked, so the labels beside the spinner are refreshed by hand.
  showThresholdLabels(sbThreshold->value());
  setBox(chkSkipSilence, o.SkipLeadingSilence);
  for (QWidget* w : std::initializer_list<QWidget*>{sbThreshold, lblThreshold, lblThreshCap})
    w->setEnabled(o.SkipLeadingSilence == 1);
  pump();
  FillAudioDevices();
  pump();
  selectOption(grpReopen, opReopen, o.ReopenMode);
  selectEntry(cmbOSamp, o.FftOverlap);
  setBox(chkMono, o.PreviewMono);
  setBox(chkTurnOff, o.PreviewDeviceAutoOff);
  selectOption(grpXFMethod, opXFMethod, o.TriggerMethod);
  // Gives the spinner the range, unit and number that belong to the stored method.
  showTrigger(o.TriggerMethod);
  setBox(chkTriggerFade, o.TriggerFadeOut);
  setBox(chkColorCode, o.ColorByFileType);
  setBox(chkSkipEmptyLines, o.TriggerSkipsEmpty);
  setBox(chkAutoPlay, o.AutoPlayDropped);
  setBox(chkNoDropPlaying, o.RefuseDropWhilePlaying);
  setBox(chkAutoClear, o.AutoClearLine);
  setBox(chkpMax, o.PreviewMaximize);
  selectOption(grpConfirmExit, opConfirmExit, o.ConfirmExit);
  selectOption(grpTimeScale, opTimeScale, o.PitchMode);
  setBox(chkShowXFader, o.ShowCrossfader);
  // Reads the box that was set in the line above, so the controls match the tick the user sees.
  Label4->setEnabled(chkShowXFader->isChecked());
  cmbFadeSpeed->setEnabled(chkShowXFader->isChecked());
  setBox(chkEnsureOn, o.TriggerEnsureAudible);
  setBox(chkNoGap, o.NoGapKillerKaraoke);
  selectEntry(cmbPercent, o.PitchRange);
  selectEntry(cmbFadeSpeed, o.AutoFadeSpeed);
}

// --- the page list ---

void frmOptions::lblSelection_MouseDown(int index, Qt::MouseButton button) {
  if (index < 0 || index >= kPages) return;
  if (button == Qt::LeftButton) {
    if (!loading_ && outside_.clickMainWindow) outside_.clickMainWindow();
    page_ = index;
    // Takes the highlight colours from the application rather than from the label, whose own
    // palette this loop overwrites on each switch.
    const QPalette sys = QApplication::palette();
    for (int i = 0; i < kPages; ++i) {
      QLabel* l = lblSelection[static_cast<size_t>(i)];
      QPalette p = l->palette();
      if (i == index) {
        p.setColor(QPalette::Window, sys.color(QPalette::Highlight));
        p.setColor(QPalette::WindowText, sys.color(QPalette::HighlightedText));
      } else {
        p.setColor(QPalette::Window, kEntryBack);
        p.setColor(QPalette::WindowText, Qt::white);
      }
      l->setPalette(p);
      QFrame* f = fSelection[static_cast<size_t>(i)];
      if (i == index) {
        f->move(128, 4);
        f->show();
      } else {
        f->hide();
      }
    }
  }
  // Starting a running timer restarts it, so the next sample tick comes 100 ms after the click.
  if (index == kColorsPage) tmrUpdatesample.start(100);
}

// Stops at the ends instead of wrapping: Up on page 0 selects page 0 again. Passing the left
// button sends the keys down the same path as a click.
void frmOptions::pTree_KeyDown(int key) {
  if (key == Qt::Key_Up) lblSelection_MouseDown(std::max(page_ - 1, 0), Qt::LeftButton);
  if (key == Qt::Key_Down) lblSelection_MouseDown(std::min(page_ + 1, kPages - 1), Qt::LeftButton);
}

// --- the sound devices ---

void frmOptions::FillAudioDevices() {
  // Read from the settings on each fill. Both ids are kept in members because audioMustRestart
  // later compares the chosen devices with them.
  savedPri_ = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), {});
  savedSec_ = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), {});
  // Clearing and refilling moves the current row; the blockers keep those moves from being
  // reported as choices.
  const QSignalBlocker bp(cmbPri), bs(cmbSec);
  cmbPri->clear();
  cmbSec->clear();
  ids_.clear();
  // Our own devices the settings name are listed first, as the system never lists them.
  const std::vector<m::SoundDevice> devices =
      m::ListSoundDevices(outside_.systemDevices ? outside_.systemDevices() : std::vector<m::SoundDevice>{},
                          savedPri_, savedSec_);
  const int n = static_cast<int>(devices.size());
  for (const m::SoundDevice& d : devices) {
    // ids_ and both lists grow together, so row i in either list names ids_[i]. chosenId relies on
    // this.
    ids_.push_back(d.id);
    cmbPri->addItem(d.name);
    cmbSec->addItem(d.name);
  }
  // A stored id names its device exactly, else ignoring ASCII case, as the mixer opens it.
  auto find = [&](const QString& stored) {
    if (stored.isEmpty()) return -1;
    // The exact pass runs over the whole list first, so an id that differs only in case cannot win
    // over an exact match further down.
    for (int d = 0; d < n; ++d)
      if (ids_[static_cast<size_t>(d)] == stored) return d;
    for (int d = 0; d < n; ++d)
      if (m::SoundDeviceIdMatches(stored, ids_[static_cast<size_t>(d)])) return d;
    return -1;
  };
  int pri = find(savedPri_), sec = find(savedSec_);
  // A primary that is not set or not found falls back to the first row. With no devices both rows
  // stay -1.
  if (pri < 0 && n > 0) pri = 0;
  if (sec < 0 && n > 0) {
    if (n < 2) {
      sec = 0;
    } else {
      // Prefers row 1 and steps aside if the primary holds it. With two devices and the primary on
      // row 1 the preview gets row 0; with three it gets row 2.
      sec = 1;
      if (sec == pri) sec = pri == n - 1 ? pri - 1 : pri + 1;
    }
  }
  cmbPri->setCurrentIndex(pri);
  cmbSec->setCurrentIndex(sec);
  if (n > 1) {
    chkUseSecondary->setEnabled(true);
  } else {
    const QSignalBlocker b(chkUseSecondary);
    chkUseSecondary->setChecked(false);
    chkUseSecondary->setEnabled(false);
    // Unticked as a click would: one device cannot be the preview as well.
    copy_.PreviewDeviceEnabled = 0;
    savedSec_.clear();
  }
  {
    const QSignalBlocker b(chkUseSecondary);
    // Read after the copy may have been cleared above, so the tick and the stored flag agree when
    // there are fewer than two devices.
    chkUseSecondary->setChecked(n > 1 && copy_.PreviewDeviceEnabled == 1);
  }
  enableSecondaryGroup(chkUseSecondary->isChecked());
}

void frmOptions::enableSecondaryGroup(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmbSec, chkpMax, chkMono, Label15, chkTurnOff}) w->setEnabled(on);
}

// An empty string means that nothing is selected or that the row has no id; callers treat it as no
// device.
QString frmOptions::chosenId(const QComboBox* l) const {
  const int i = l->currentIndex();
  return i >= 0 && i < static_cast<int>(ids_.size()) ? ids_[static_cast<size_t>(i)] : QString();
}

// Two equal choices matter only while the preview is enabled; with it off, both lists may show the
// same device.
bool frmOptions::deviceConflict() const {
  if (copy_.PreviewDeviceEnabled != 1) return false;
  if (cmbPri->currentIndex() == cmbSec->currentIndex()) return true;
  // One card under two names is one card.
  return m::SameSoundCard(chosenId(cmbPri), chosenId(cmbSec));
}

// Compares the edits with the saved ids and the live options, so Apply has to ask this before it
// overwrites either. Asked afterwards, it would find them equal and the audio would keep its old
// settings.
bool frmOptions::audioMustRestart() const {
  const ProgramOptions& o = m::Options;
  // With no device listed the stored one is kept.
  if (cmbPri->currentIndex() >= 0 && chosenId(cmbPri) != savedPri_) return true;
  // A different preview device needs no restart while the preview is off, as it is not in use
  // then.
  if (copy_.PreviewDeviceEnabled == 1 && chosenId(cmbSec) != savedSec_) return true;
  return copy_.PreviewDeviceEnabled != o.PreviewDeviceEnabled || copy_.Upscale48k != o.Upscale48k;
}

// Returns true when the choice was refused. The user has been told by then and stands on the
// device page with the focus in the preview list. The text is a parameter because Apply and OK
// word it differently.
bool frmOptions::refuseConflict(const char* text) {
  if (!deviceConflict()) return false;
  zelMessage(handle_->handle(), text, "Audio Device Selection Error", 1, "", "", 0, "", 0);
  lblSelection_MouseDown(kDevicePage, Qt::LeftButton);
  cmbSec->setFocus(Qt::OtherFocusReason);
  return true;
}

// --- the buttons ---

bool frmOptions::cmdApply_Click() {
  if (refuseConflict("You must choose two different sound cards for the Preview function. Please change one of "
                     "your sound devices, or uncheck \"Enable Secondary Device\""))
    return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  pump();
  // Runs one stage and logs an exception instead of passing it on. The later stages still run, and
  // the dialog is always enabled and the cursor restored after them. The number only labels the
  // log entry.
  auto step = [](int line, const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("frmOptions.cmdApply_Click() line %1: ").arg(line) + QString::fromUtf8(e.what()));
    }
  };
  bool restart = false;
  // First of the stages, because the next two replace what it compares with.
  step(3, [&] { restart = audioMustRestart(); });
  step(4, [&] {
    // With no row selected the stored primary id is written back unchanged, so a device that is
    // unplugged for now is not forgotten.
    if (cmbPri->currentIndex() >= 0) savedPri_ = chosenId(cmbPri);
    savedSec_ = chosenId(cmbSec);
    // The preview never names the primary's device: one device would be opened twice.
    if (savedSec_.isEmpty() || cmbSec->currentIndex() == cmbPri->currentIndex()) savedSec_ = QStringLiteral("none");
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), savedPri_);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), savedSec_);
  });
  // Comes before saving and the audio restart, so both work with the new values.
  step(5, [&] { m::Options = copy_; });
  step(6, [&] {
    if (outside_.saveOptions) outside_.saveOptions(m::Options);
  });
  step(7, [&] {
    if (outside_.updateColors) outside_.updateColors();
  });
  if (restart) {
    step(8, [&] {
      if (outside_.killAudio) outside_.killAudio();
      // Lets pending input be handled between stopping and starting; the dialog is still disabled,
      // so it cannot start a second Apply.
      pump();
      if (outside_.startAudio) outside_.startAudio();
    });
  }
  step(9, [&] {
    if (outside_.relayoutMain) outside_.relayoutMain();
  });
  setEnabled(true);
  QApplication::restoreOverrideCursor();
  pump();
  // Marks the edits as stored, so OK and closing go through without a question.
  cmdApply->setEnabled(false);
  // Apply has just been disabled and cannot keep the focus, so it moves to OK.
  cmdOk->setFocus(Qt::OtherFocusReason);
  return true;
}

// Checks for a conflict even when Apply is off, since the stored devices may already clash. Apply
// then runs only if something was edited.
void frmOptions::cmdOk_Click() {
  if (refuseConflict("You must choose two different sound cards for the Preview/CUE function. Please change one "
                     "of your sound devices, or uncheck \"Enable Secondary Device\""))
    return;
  if (cmdApply->isEnabled() && !cmdApply_Click()) return;
  // Tells reject() and closeEvent() that the question has been settled.
  closing_ = true;
  accept();
}

// Goes through reject(), so Cancel also asks when there are unsaved edits.
void frmOptions::cmdCancel_Click() { reject(); }

// Decides whether the dialog may close. Without edits it may. Otherwise -1 keeps it open, 1
// applies first, and another answer closes it and drops the edits.
bool frmOptions::QueryUnload() {
  if (!cmdApply->isEnabled()) return true;
  const int32_t answer =
      zelMessage(handle_->handle(), "Do you want to apply your Changes?", "Confirm Close Window", 1, "", "", 1, "", 1);
  if (answer == -1) return false;
  // Apply refusing (the device conflict) keeps the dialog, on the page to mend it.
  if (answer == 1) return cmdApply_Click();
  return true;
}

void frmOptions::reject() {
  if (closing_ || QueryUnload()) {
    // Set before the base call, so a further close does not ask again.
    closing_ = true;
    QDialog::reject();
  }
}

void frmOptions::closeEvent(QCloseEvent* e) {
  if (closing_ || QueryUnload()) {
    closing_ = true;
    // QDialog's own handler calls reject() on a visible dialog. closing_ is already set, so the
    // user is not asked twice.
    QDialog::closeEvent(e);
  } else {
    e->ignore();
  }
}

void frmOptions::cmdHelp_Click() {
  if (outside_.launchHelp) outside_.launchHelp();
}

// Leaves this dialog for the screen settings. Unsaved edits are offered for saving first; -1 stays
// here, and so does a refused Apply.
void frmOptions::cmdConfigure_Click() {
  if (cmdApply->isEnabled()) {
    const int32_t answer = zelMessage(handle_->handle(), "Would you like to save your changes first?",
                                      "Confirm Leave Options Dialog", 1, "", "", 1, "", 1);
    if (answer == -1) return;
    if (answer == 1 && !cmdApply_Click()) return;
    // If the user chose not to save, this drops the unsaved mark, so the edits are not asked about
    // again.
    cmdApply->setEnabled(false);
  }
  hide();
  // The other dialog gets this one's owner as its parent, since this one is hidden by now and
  // about to close.
  if (outside_.showScreenSettings) outside_.showScreenSettings(parentWidget());
  closing_ = true;
  // Calls the base directly, because the question has already been asked above.
  QDialog::reject();
}

// --- the option pages ---

void frmOptions::chkBox_Click(QCheckBox* box) {
  const int32_t v = box->isChecked() ? 1 : 0;
  ProgramOptions& o = copy_;
  if (box == chkAutoPlay) o.AutoPlayDropped = v;
  else if (box == chkAutoClear) o.AutoClearLine = v;
  else if (box == chkNoDropPlaying) o.RefuseDropWhilePlaying = v;
  else if (box == chkNoDClick) o.NoDoubleClickWhilePlaying = v;
  else if (box == chkTurnOff) o.PreviewDeviceAutoOff = v;
  else if (box == chkpMax) o.PreviewMaximize = v;
  else if (box == chkMono) o.PreviewMono = v;
  else if (box == chk48k) o.Upscale48k = v;
  else if (box == chkEnsureOn) o.TriggerEnsureAudible = v;
  else if (box == chkSkipEmptyLines) o.TriggerSkipsEmpty = v;
  else if (box == chkTriggerFade) o.TriggerFadeOut = v;
  else if (box == chkReflectTrigger) o.CountdownReflectsTrigger = v;
  else if (box == chkNoGap) o.NoGapKillerKaraoke = v;
  else if (box == chkThumbs) o.SuggestionThumbnails = v;
  else return;
  changed();
}

void frmOptions::chkUseSecondary_Click() {
  // Only the flag changes. Equal devices are allowed at this point and are refused on Apply or OK,
  // so the user can tick the box first and choose the device next.
  copy_.PreviewDeviceEnabled = chkUseSecondary->isChecked() ? 1 : 0;
  enableSecondaryGroup(chkUseSecondary->isChecked());
  changed();
}

// Turning the option off disables the threshold but keeps its number, which is back in use when
// the option is ticked again.
void frmOptions::chkSkipSilence_Click() {
  copy_.SkipLeadingSilence = chkSkipSilence->isChecked() ? 1 : 0;
  for (QWidget* w : std::initializer_list<QWidget*>{sbThreshold, lblThreshold, lblThreshCap})
    w->setEnabled(copy_.SkipLeadingSilence == 1);
  changed();
}

void frmOptions::chkSuggestions_Click() {
  copy_.SuggestionsOnQueueAdd = chkSuggestions->isChecked() ? 1 : 0;
  // The thumbnail setting keeps its stored value while its box is disabled.
  chkThumbs->setEnabled(copy_.SuggestionsOnQueueAdd == 1);
  changed();
}

void frmOptions::chkShowXFader_Click() {
  copy_.ShowCrossfader = chkShowXFader->isChecked() ? 1 : 0;
  Label4->setEnabled(chkShowXFader->isChecked());
  cmbFadeSpeed->setEnabled(chkShowXFader->isChecked());
  changed();
}

void frmOptions::chkAutoAdd_Click() {
  const int32_t v = chkAutoAdd->isChecked() ? 1 : 0;
  // A click that leaves the stored value as it was does not count as an edit.
  if (v == copy_.AutoSaveSingers) return;
  copy_.AutoSaveSingers = v;
  changed();
}

// Shows one threshold in two units: 4 gives "4% or", followed by whatever zelDec2DB returns for 4.
void frmOptions::showThresholdLabels(int value) {
  lSkipPerc->setText(QString::number(value) + QStringLiteral("% or"));
  lblThreshold->setText(QString::number(zelDec2DB(value)) + QStringLiteral("db"));
}

void frmOptions::sbThreshold_Change() {
  // Stored in tenths of a percent: 4 becomes 40, which loadControls divides back to 4.
  copy_.SilenceThreshold = sbThreshold->value() * 10;
  showThresholdLabels(sbThreshold->value());
  changed();
}

// One spinner serves both methods: v is taken before the bounds change, so that a value the
// spinner clamps on the way is put back.
void frmOptions::showTrigger(int32_t method) {
  // setRange can clamp the old number and signal it. Unblocked, udTrigger_Change would write that
  // clamped number over the stored one.
  const QSignalBlocker b(udTrigger);
  if (method != 0) {
    const int v = copy_.TriggerLevelDb;
    // Coming from 5 seconds, the new range first clamps the spinner to -3; the stored level, say
    // -12, is then put in.
    udTrigger->setRange(-24, -3);
    if (udTrigger->value() != v) udTrigger->setValue(v);
    Label2->setText(QStringLiteral("Decibels"));
    // The label shows the stored number even where the spinner had to clamp it: a stored -30 reads
    // -30 beside a spinner at -24.
    lblTrigger->setText(QString::number(copy_.TriggerLevelDb));
  } else {
    const int v = copy_.TriggerSeconds;
    udTrigger->setRange(1, 10);
    if (udTrigger->value() != v) udTrigger->setValue(v);
    Label2->setText(QStringLiteral("Seconds"));
    lblTrigger->setText(QString::number(copy_.TriggerSeconds));
  }
}

void frmOptions::opXFMethod_Click(int index) {
  // udTrigger_Change chooses its field by this value, so it has to match the range the spinner is
  // given next.
  copy_.TriggerMethod = index;
  showTrigger(index);
  changed();
}

// Each method keeps its own number, so switching to the other and back brings the earlier one up
// again. showTrigger is called to refresh the value label.
void frmOptions::udTrigger_Change() {
  if (copy_.TriggerMethod != 0) copy_.TriggerLevelDb = udTrigger->value();
  else copy_.TriggerSeconds = udTrigger->value();
  showTrigger(copy_.TriggerMethod);
  changed();
}

QString frmOptions::help48kText() {
  return QStringLiteral(
      "All audio in Quintaro Studio is internally mixed using 32-bit\r\n"
      "floating point samples, at the CD standard of 44.1 kHz \r\n"
      "sampling rate. Most audio content is mastered to this standard.\r\n"
      "\r\n"
      "However, many modern audio devices are locked to an internal sample\r\n"
      "rate of some multiple of 48kHz (48, 96 or 192). This forces either\r\n"
      "the sound server, or the Device Driver itself, to \"Upsample\" the audio,\r\n"
      "with varying quality results.\r\n"
      "\r\n"
      "Quintaro Studio offers a proprietary resampler that may sound\r\n"
      "better on higher-end audio devices, such as DJ controllers, Mixer \r\n"
      "Board USB audio, or stand-alone audio interfaces.\r\n"
      "\r\n"
      "Check this box to use Zel's resampling, and decide for yourself which\r\n"
      "method sounds better in your particular hardware configuration.");
}

void frmOptions::imgHelp1_Click() {
  if (outside_.showHelp) outside_.showHelp(help48kText());
}

// --- events ---

// F1 from any control: none of them takes the key, so it reaches the dialog.
void frmOptions::keyPressEvent(QKeyEvent* e) {
  // Handled here and not passed to QDialog; other keys, such as Enter and Esc, keep their usual
  // effect.
  if (e->key() == Qt::Key_F1) {
    cmdHelp_Click();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmOptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Starts the one check on the position 200 ms after the window appears, and again after each
  // later showing.
  tmrOnScreen.start();
}

// Gives labels and plain widgets the behaviour of controls. Pages and samples react to the press,
// options and colour fields to the release of the left button. Returning true ends the event here;
// what is not matched goes on to the base class.
bool frmOptions::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(e)->button();
    for (int i = 0; i < kPages; ++i)
      if (watched == lblSelection[static_cast<size_t>(i)]) {
        // Gives the list the focus, so the arrow keys carry on from the page just clicked.
        pTree->setFocus(Qt::MouseFocusReason);
        lblSelection_MouseDown(i, button);
        return true;
      }
    for (int i = 0; i < 4; ++i)
      if (watched == lblSample[static_cast<size_t>(i)]) {
        lblSample_MouseDown(i, button);
        return true;
      }
    if (watched == pSampleBG) {
      pSampleBG_MouseDown();
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    // A caption label selects its option, and so runs that option's handler.
    auto clickOption = [](auto& labels, auto& buttons, QObject* w) {
      for (size_t i = 0; i < labels.size(); ++i)
        if (w == labels[i] && buttons[i]->isEnabled()) {
          // click() rather than setChecked(), because only click() emits the signal that writes
          // the copy. A disabled option is passed over.
          buttons[i]->click();
          return true;
        }
      return false;
    };
    // The groups are tried in turn, and the first one that owns the label ends the search.
    if (clickOption(lblReopen, opReopen, watched) || clickOption(lblConfirmExit, opConfirmExit, watched) ||
        clickOption(lblTimeScale, opTimeScale, watched) || clickOption(lblXFMethod, opXFMethod, watched))
      return true;
    if (watched == pLED) {
      pLED_Click();
      return true;
    }
    for (int i = 0; i < kSwatches; ++i)
      if (watched == pColor[static_cast<size_t>(i)]) {
        pColor_Click(i);
        return true;
      }
  }
  // Takes only Up and Down from the list; Tab and the other keys go on, so the user can leave it
  // by keyboard.
  if (watched == pTree && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      pTree_KeyDown(key);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace zel::app
