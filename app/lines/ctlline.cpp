// The deck's spine: its pieces, its registration with the engine, the per-line settings it
// restores at the start and saves at the end, focus, size, the reset for "Clear All Files and
// Settings" and the tear-down.
#include "app/lines/ctlline.h"

#include <QApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <vector>

#include "app/common/quietly.h"
#include "app/lines/deckmenus.h"
#include "app/lines/linepictures.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/lines/vbmouse.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/shell/windowprocs.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A record the engine could not let go of (its feed thread hung) stays until the process ends:
// a thread that wakes up late must still find it.
std::vector<std::unique_ptr<LineRecord>>& deadRecords() {
  // Allocated and not deleted, so that no static destructor frees the records at exit while a late
  // thread may still use one.
  static auto* v = new std::vector<std::unique_ptr<LineRecord>>;
  return *v;
}

// One painting procedure for every deck's title window, made for the window that holds them.
LineTextProc* titleProcFor(MainWindowHost* host) {
  // The QPointer turns null when qApp deletes the procedure, so a later call makes a new one
  // instead of returning a dangling pointer. A different host also gets a new one, and a null host
  // gets null, which callers must test for.
  static QPointer<LineTextProc> proc;
  static MainWindowHost* madeFor = nullptr;
  if (!host) return nullptr;
  if (!proc || madeFor != host) {
    proc = new LineTextProc(*host, qApp);
    madeFor = host;
  }
  return proc;
}

void logInit(const std::exception& e) { m::LogInfo(QStringLiteral("ctlLine.Init(): ") + QString::fromUtf8(e.what())); }

template <class F>
void initStep(F&& f) {
  // Each step of Init catches its own exceptions, so one that fails is logged and the steps after
  // it still run.
  try {
    f();
  } catch (const std::exception& e) {
    logInit(e);
  } catch (...) {
    m::LogInfo(QStringLiteral("ctlLine.Init(): unknown error"));
  }
}

}  // namespace

// A null host falls back to the main window's. The record is made before the body runs, because
// build() and the lines after it may already need it.
ctlLine::ctlLine(QWidget* parent, LineHost* host)
    : QWidget(parent), host_(host ? host : &mainWindowLineHost()), rec_(std::make_unique<LineRecord>()) {
  try {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    resize(kWidth, kHeight);
    build();
    // The Initialize event: busy and disabled until Init.
    busy();
    setEnabled(false);
    volume = 100;
    // 1000 is the neutral pitch: Update() turns it into a slider offset of zero.
    pitch = 1000;
    pan = 0;
    pFile->setGeometry(2, 1, 160, 69);
    // 1 puts the deck on the crossfader's left side and 2 on its right. Init takes a crossfader
    // value for those two, and 3 is the default when nothing is stored.
    xfState_ = 3;
    wr(rec_->noSingerCredit, 0);
    pTimer->setGeometry(2, 74, 160, 34);
    txtEditSinger->setGeometry(0, 0, 163, 18);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("ctlLine.UserControl.Initialize(): ") + QString::fromUtf8(e.what()));
  }
}

ctlLine::~ctlLine() {
  // The timers stop before the engine lets go of the record, since their handlers work on this
  // deck.
  tmrDisplay.stop();
  tmrCheckTopo.stop();
  tmrSaveSongSettings.stop();
  tmrScrub.stop();
  tmrDrag.stop();
  // A deck that goes without its clean-up lets go of its drop place too, or the next deck there
  // could not take drops.
  if (!cleanedUp) quietly([&] { ::zelInitDnD(widgets::windowOf(this), number, 1); });
  // CleanUp() sets cleanedUp, so the engine is asked to release the record here just when that
  // call was left out. A nonzero answer means that it still holds the record.
  if (!cleanedUp && zelCleanUp(rec_.get()) != 0) keepRecord = true;
  // Moving the pointer away keeps the record's address valid for the engine. Otherwise rec_ frees
  // the record along with the deck.
  if (keepRecord || rd(rec_->state) == kZelLineTornDown) deadRecords().push_back(std::move(rec_));
}

// --- the pieces ---

void ctlLine::build() {
  auto surface = [this](const char* name, const QString& accessible, QRect r) {
    auto* s = new DeckSurface(this, QString::fromLatin1(name), accessible);
    s->setGeometry(r);
    return s;
  };
  pFile = surface("pFile", QStringLiteral("Deck title"), QRect(2, 1, 160, 69));
  pTimer = surface("pTimer", QStringLiteral("Deck time display"), QRect(2, 74, 160, 34));
  imgLNum = surface("imgLNum", QStringLiteral("Deck number"), QRect(46, 178, 28, 21));
  pVU = surface("pVU", QStringLiteral("Deck level meter"), QRect(46, 203, 25, 84));

  txtEditSinger = new QLineEdit(pFile);
  txtEditSinger->setObjectName(QStringLiteral("txtEditSinger"));
  txtEditSinger->setAccessibleName(QStringLiteral("Singer name"));
  txtEditSinger->setFrame(false);
  txtEditSinger->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
  txtEditSinger->hide();
  // The editor's keys and its loss of focus are handled in eventFilter(), as are presses on lKey
  // and lblFinished further down.
  txtEditSinger->installEventFilter(this);

  pFile->mouse.down = [this](int b, int s, double x, double y) { pFile_MouseDown(b, s, x, y); };
  pFile->mouse.move = [this](int b, int s, double x, double y) { pFile_MouseMove(b, s, x, y); };
  pFile->mouse.up = [this](int b, int s, double x, double y) { pFile_MouseUp(b, s, x, y); };
  // A double click brings its mark but no position, so the height within the title is taken from
  // where the cursor is now.
  pFile->mouse.dblClick = [this](int mark) {
    pFile_DblClick(mark, pFile->mapFromGlobal(QCursor::pos()).y());
  };
  pTimer->mouse.down = [this](int b, int s, double x, double y) { pTimer_MouseDown(b, s, x, y); };
  pTimer->mouse.move = [this](int b, int s, double x, double y) { pTimer_MouseMove(b, s, x, y); };
  pTimer->mouse.up = [this](int b, int s, double x, double y) { pTimer_MouseUp(b, s, x, y); };
  // The number box drags the file out as the title does, and restores a finished line.
  imgLNum->mouse.down = [this](int b, int s, double x, double y) { pFile_MouseDown(b, s, x, y); };
  imgLNum->mouse.move = [this](int b, int s, double x, double y) { pFile_MouseMove(b, s, x, y); };
  imgLNum->mouse.up = [this](int b, int s, double x, double y) {
    // Only the left button's release is passed on, so a right click on the number box does not act
    // as one on the title.
    if (b == 1) pFile_MouseUp(b, s, x, y);
  };
  imgLNum->mouse.dblClick = [this](int mark) { imgLNum_DblClick(mark); };

  auto label = [this](const char* name, const QString& accessible, QRect r, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setAccessibleName(accessible);
    l->setGeometry(r);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
  };
  lRemain = label("lRemain", QStringLiteral("Deck time left"), QRect(76, 290, 27, 12), QString());
  lRemain->hide();
  lKey = label("lKey", QStringLiteral("Deck pitch mode and value"), QRect(110, 335, 52, 13), QStringLiteral("Tmp: 100%"));
  lKey->setAlignment(Qt::AlignCenter);
  QFont small = lKey->font();
  small.setPixelSize(10);
  lKey->setFont(small);
  lKey->setStyleSheet(QStringLiteral("color: #FFFFC0; background: black;"));
  lKey->installEventFilter(this);
  lblFinished = label("lblFinished", QStringLiteral("Playback completed"), QRect(2, 110, 160, 27), QString());
  lblFinished->setAlignment(Qt::AlignCenter);
  lblFinished->setFont(small);
  lblFinished->setStyleSheet(QStringLiteral("color: #FFC040; background: black;"));
  lblFinished->hide();
  lblFinished->installEventFilter(this);

  buildSliders();
  buildButtons();

  ctlKnob1 = new ctlKnob(this);
  ctlKnob1->setObjectName(QStringLiteral("ctlKnob1"));
  ctlKnob1->setCaption(QStringLiteral("Pan"));
  // Set after the caption, because setCaption() has already filled the empty accessible name with
  // the bare "Pan".
  ctlKnob1->setAccessibleName(QStringLiteral("Deck pan"));
  ctlKnob1->setMin(-100);
  ctlKnob1->setMax(100);
  // Ten wheel notches take the pan from the centre to either end.
  ctlKnob1->setStep(10);
  ctlKnob1->setColor(QColor(0x00, 0x55, 0xAA));
  ctlKnob1->move(104, 202);
  ctlKnob1->Changed = [this](int32_t& v) { ctlKnob1_Changed(v); };
  ctlKnob1->ResetAll = [this] { knobs_ResetAll(); };
  // A click on a knob then gives the focus to the deck, so key presses keep going to the deck's
  // own handler.
  ctlKnob1->setFocusProxy(this);
  static const char* const kCaptions[3] = {"Bass", "Mid", "Treble"};
  // Stacked without gaps, so that the bass knob ends where the crossfader buttons begin (y 292).
  static const int kTops[3] = {262, 232, 202};
  // Index 0 is the bass and sits lowest. The index goes into the callback by value and tells
  // kEQ_Changed which band moved, so the order of captions, positions and kEQ must stay the same.
  for (int i = 0; i < 3; ++i) {
    auto* k = new ctlKnob(this);
    k->setObjectName(QStringLiteral("kEQ_%1").arg(i));
    k->setCaption(QString::fromLatin1(kCaptions[i]));
    k->setAccessibleName(QStringLiteral("Deck ") + QString::fromLatin1(kCaptions[i]).toLower());
    k->setStep(10);
    k->setColor(QColor(0xAA, 0xAA, 0x00));
    k->move(76, kTops[i]);
    k->Changed = [this, i](int32_t& v) { kEQ_Changed(i, v); };
    k->ResetAll = [this] { knobs_ResetAll(); };
    k->setFocusProxy(this);
    kEQ[static_cast<size_t>(i)] = k;
  }

  // This hidden one-pixel widget is there for its window: Init hands it to the engine as the
  // record's lineWindow.
  pEvent = new QWidget(this);
  pEvent->setObjectName(QStringLiteral("pEvent"));
  pEvent->setGeometry(0, 0, 1, 1);
  pEvent->hide();

  shFocus = new QWidget(this);
  shFocus->setObjectName(QStringLiteral("shFocus"));
  // The frame lies over the whole deck and is raised above its siblings, so without this it would
  // take the clicks meant for them.
  shFocus->setAttribute(Qt::WA_TransparentForMouseEvents);
  shFocus->setStyleSheet(QStringLiteral("border: 1px solid #C0C0FF; background: transparent;"));
  shFocus->hide();

  struct T {
    QTimer* t;
    const char* name;
    int ms;
    bool single;
  };
  // tmrDisplay repeats, while the other four fire once and must be started again for each use.
  // None is started here; Init starts tmrDisplay after the engine has been given the record.
  for (const T& t : {T{&tmrDisplay, "tmrDisplay", 100, false}, T{&tmrCheckTopo, "tmrCheckTopo", 8000, true},
                     T{&tmrSaveSongSettings, "tmrSaveSongSettings", 500, true}, T{&tmrScrub, "tmrScrub", 250, true},
                     T{&tmrDrag, "tmrDrag", 250, true}}) {
    t.t->setObjectName(QString::fromLatin1(t.name));
    t.t->setInterval(t.ms);
    t.t->setSingleShot(t.single);
  }
  connect(&tmrDisplay, &QTimer::timeout, this, [this] {
    // The function is looked up at each timeout, so one that is set after the deck was built is
    // still found, and an empty one is skipped.
    if (auto& f = deckSeams().tmrDisplay_Timer) f(*this);
  });
  connect(&tmrCheckTopo, &QTimer::timeout, this, [this] {
    if (auto& f = deckSeams().tmrCheckTopo_Timer) f(*this);
  });
  connect(&tmrSaveSongSettings, &QTimer::timeout, this, [this] { tmrSaveSongSettings_Timer(); });
  connect(&tmrScrub, &QTimer::timeout, this, [this] { tmrScrub_Timer(); });
  connect(&tmrDrag, &QTimer::timeout, this, [this] { tmrDrag_Timer(); });

  buildMenus();
  // Done last, so that no piece made earlier or later in build() covers the focus frame.
  shFocus->raise();
}

void ctlLine::buildMenus() {
  mnuPitchMode = new QMenu(this);
  mnuPitchMode->setObjectName(QStringLiteral("mnuPitchMode"));
  QAction* title = mnuPitchMode->addAction(QStringLiteral("\"Pitch\" Slider Adjusts:"));
  title->setEnabled(false);
  mnuPitchMode->addSeparator();
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    // With a menu the action is added to it; without one it belongs to the deck and can be put
    // into a menu later.
    QAction* a = menu ? menu->addAction(caption) : new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  mnuPadj1 = item(mnuPitchMode, "mnuPadj1", QStringLiteral("Speed (Pitch)"));
  mnuPadj2 = item(mnuPitchMode, "mnuPadj2", QStringLiteral("Tempo"));
  mnuPadj3 = item(mnuPitchMode, "mnuPadj3", QStringLiteral("Key"));
  for (QAction* a : {mnuPadj1, mnuPadj2, mnuPadj3}) a->setCheckable(true);
  mnuPitchMode->addSeparator();
  mnuZero = item(mnuPitchMode, "mnuZero", QStringLiteral("Slowly Creep to Zero"));
  mnuPitchMode->addSeparator();
  // Slot 2 is filled here, and the loop below that makes the other Cancel items leaves a filled
  // slot alone.
  mnuCancel[2] = item(mnuPitchMode, "mnuCancel2", QStringLiteral("Cancel"));
  connect(mnuPadj1, &QAction::triggered, this, [this] { mnuPadj1_Click(); });
  connect(mnuPadj2, &QAction::triggered, this, [this] { mnuPadj2_Click(); });
  connect(mnuPadj3, &QAction::triggered, this, [this] { mnuPadj3_Click(); });
  connect(mnuZero, &QAction::triggered, this, [this] { mnuZero_Click(); });
  watchMenu(mnuPitchMode);

  // The items of the settings and trigger menus that the deck's own operations set; the menus
  // that show them are built with the deck's other menus.
  mnuReopen = item(nullptr, "mnuReopen", QStringLiteral("Re-Open Last File"));
  mnuClear = item(nullptr, "mnuClear", QStringLiteral("Clear File"));
  mnuOpenInFolder = item(nullptr, "mnuOpenInFolder", QStringLiteral("Open in Folder"));
  mnuOpen = item(nullptr, "mnuOpen", QStringLiteral("Open File..."));
  mnuID3 = item(nullptr, "mnuID3", QStringLiteral("ID3 Tag..."));
  mnuDisplay = item(nullptr, "mnuDisplay", QStringLiteral("Filename Display Options..."));
  mnuEditSinger = item(nullptr, "mnuEditSinger", QStringLiteral("Edit Karaoke Singer..."));
  // Qt reads a single ampersand as a shortcut mark, so the doubled one shows as one.
  mnuFadeOut = item(nullptr, "mnuFadeOut", QStringLiteral("Fade Out && Stop"));
  for (int i = 1; i <= 7; ++i)
    if (!mnuCancel[static_cast<size_t>(i)])
      mnuCancel[static_cast<size_t>(i)] = item(nullptr, QStringLiteral("mnuCancel%1").arg(i).toLatin1().constData(),
                                               QStringLiteral("Cancel"));
  static const char* const kTrig[10] = {"No Trigger (Just Stop)", "Trigger Next Available Line",
                                        "Trigger Playlist Player", "Trigger External App", "",
                                        "Repeat This Track", "", "External App Configuration...", "",
                                        "Default Trigger on File Open..."};
  // The position in the table is the index in mnuTrigMode and in the object name, so inserting a
  // caption moves the ones after it. The empty captions at 4, 6 and 8 are the separators, which
  // cannot be checked.
  for (int i = 0; i < 10; ++i) {
    QAction* a = new QAction(QString::fromLatin1(kTrig[i]), this);
    a->setObjectName(QStringLiteral("mnuTrigMode_%1").arg(i));
    a->setSeparator(i == 4 || i == 6 || i == 8);
    a->setCheckable(!a->isSeparator());
    mnuTrigMode[static_cast<size_t>(i)] = a;
  }
  static const char* const kDef[6] = {"No Trigger (Just Stop)", "Trigger Next Available Line",
                                      "Trigger Playlist Player", "Trigger External App", "",
                                      "Repeat Current Track"};
  // The indices match those of mnuTrigMode for the modes that both lists offer, with the separator
  // again at 4 and the repeat mode at 5.
  for (int i = 0; i < 6; ++i) {
    QAction* a = new QAction(QString::fromLatin1(kDef[i]), this);
    a->setObjectName(QStringLiteral("mnuDefTrigMode_%1").arg(i));
    a->setSeparator(i == 4);
    a->setCheckable(i != 4);
    mnuDefTrigMode[static_cast<size_t>(i)] = a;
  }
  connect(mnuReopen, &QAction::triggered, this, [this] { mnuReopen_Click(); });
  connect(mnuClear, &QAction::triggered, this, [this] { mnuClear_Click(); });
  connect(mnuOpenInFolder, &QAction::triggered, this, [this] { mnuOpenInFolder_Click(); });
  connect(mnuOpen, &QAction::triggered, this, [this] { mnuOpen_Click(); });
  connect(mnuID3, &QAction::triggered, this, [this] { mnuID3_Click(); });
  connect(mnuDisplay, &QAction::triggered, this, [this] { mnuDisplay_Click(); });
  connect(mnuEditSinger, &QAction::triggered, this, [this] { mnuEditSinger_Click(); });
  connect(mnuFadeOut, &QAction::triggered, this, [this] { mnuFadeOut_Click(); });
}

ctlLine* ctlLine::lineAt(int index) { return host_->line(index); }

void ctlLine::busy() { setCursor(Qt::WaitCursor); }

void ctlLine::idle() {
  // Besides the deck's own wait cursor, the loop below empties Qt's whole stack of override
  // cursors, including those pushed elsewhere in the program.
  unsetCursor();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

QString ctlLine::settingKey(const char* suffix) const {
  return QStringLiteral("Line ") + QString::number(number + 1) + QString::fromLatin1(suffix);
}

namespace {

// The UTF-8 bytes are a temporary that lives until the call returns, so the pointer must not be
// kept in a variable.
int32_t regInt(const QString& key, int32_t def) { return zelGetRegInt(key.toUtf8().constData(), def); }
void setRegInt(const QString& key, int32_t v) { zelSetRegInt(key.toUtf8().constData(), v); }

}  // namespace

// --- Init and CleanUp ---

void ctlLine::Init(int32_t noLoad) {
  // 1.
  if (initialised == 1) return;
  // The steps below depend on their order: the stored settings come before the looks and
  // crossfader values made from them, and the engine gets the record before a file is opened.
  LineRecord& r = *rec_;
  // 2.
  initStep([&] {
    wr(r.finished, 0);
    lblFinished->setText(QStringLiteral("Playback Completed\r\nClick Here to Reset or Clear"));
    // The notice takes the place of the tracker, so pTrackerBG has to exist and have its geometry
    // by now.
    lblFinished->setGeometry(pTrackerBG->geometry());
  });
  // 3.
  initStep([&] {
    busy();
    setEnabled(false);
    Previewing = false;
  });
  // 4. The title window is painted by its line through the main window's procedure.
  initStep([&] {
    // Stored one higher than number, because 0 stands for "no line" and is what CleanUp() writes
    // back.
    pFile->setProperty(LineTextProc::kUserData, number + 1);
    if (LineTextProc* proc = titleProcFor(host_->windowHost())) {
      pFile->installEventFilter(proc);
      // Remembered so that CleanUp() looks for the procedure and removes the filter just when one
      // was installed.
      titleFilter_ = true;
    }
  });
  // 5.
  initStep([&] {
    setProperty(LineTextProc::kUserData, number + 1);
    plat::setWindowUserData(widgets::windowOf(this), number + 1);
    ::zelInitDnD(widgets::windowOf(this), number, 0);
  });
  // 6.
  initStep([&] {
    // Qt shows the text after the tab in the menu's shortcut column; it does not make Esc a
    // shortcut by itself.
    for (int i = 1; i <= 5; ++i) mnuCancel[static_cast<size_t>(i)]->setText(QStringLiteral("Cancel\tEsc"));
    for (int i = 6; i <= 7; ++i) mnuCancel[static_cast<size_t>(i)]->setText(QStringLiteral("Cancel\tESC"));
  });
  // 7.
  initStep([&] {
    // The second argument is the value for a deck with nothing stored: trigger 1, cue off, neither
    // crossfader side and the fader at unity. CleanUp() writes the same keys, so a key changed
    // here must change there too.
    wr(r.fadeTail, regInt(settingKey(" Trigger"), 1));
    wr(r.cue, regInt(settingKey(" CUE"), 0));
    xfState_ = regInt(settingKey(" XFState"), 3);
    setFaderTop(regInt(settingKey(" Fader"), kFaderUnity));
  });
  // 8.
  initStep([&] { SetButtonLook(3, rd(r.cue) > 0 ? 2 : 1); });
  // 9.
  initStep([&] {
    // A deck restored to one side takes that side's current value and enters itself as that side's
    // line. This needs xfState_ from step 7.
    if (xfState_ == 1) {
      SetXFValue(host_->ValueLeft());
      m::XFaderLeftLine = number;
    } else if (xfState_ == 2) {
      SetXFValue(host_->ValueRight());
      m::XFaderRightLine = number;
    }
    SetVal(0);
  });
  // 10.
  initStep([&] {
    // The windows, drawing targets and line number must be in the record before zelInitLine
    // receives it. A refusal is logged, and Init still goes on.
    r.lcdWindows[0] = pTimer->drawTarget();
    r.lcdWindows[1] = imgLNum->drawTarget();
    r.lcdWindows[2] = pVU->drawTarget();
    r.lcdWindows[3] = widgets::windowOf(this);
    r.lcdControlDC = widgets::windowOf(this);
    r.lcdContexts[0] = pTimer->drawTarget();
    r.lcdContexts[1] = imgLNum->drawTarget();
    r.lcdContexts[2] = pVU->drawTarget();
    r.lineWindow = widgets::windowOf(pEvent);
    wr(r.lineNumber, number);
    if (zelInitLine(&r, host_->messageWindow(), nullptr, nullptr) != 0)
      m::LogInfo(QStringLiteral("ctlLine.Init(): line %1 could not be registered").arg(number + 1));
  });
  // 11.
  initStep([&] {
    tmrDisplay.start();
    wr(r.finished, 0);
  });
  // Zero tries to bring back the last file. Any other value starts the deck empty and keeps that
  // file's name in reopenFile.
  if (noLoad == 0) {
    // 12.
    initStep([&] { FileName_ = m::GetSetting(QStringLiteral("Files"), settingKey(" Lastfile"), QString()); });
    bool reopen = false;
    initStep([&] { reopen = m::ShouldReopenFile(FileName_) != 0; });
    if (reopen) {
      initStep([&] {
        // Read before OpenFile and put back after it, so nothing the opening does to the name or
        // the setting can lose the singer. With none stored, the name stays as OpenFile left it.
        const QString singer = m::GetSetting(QStringLiteral("Settings"), settingKey(" Singer"), QString());
        // The flag is up just around this opening, which the user did not ask for.
        wr(r.quietErrors, 1);
        OpenFile(FileName_);
        wr(r.quietErrors, 0);
        if (!singer.isEmpty()) singerName = singer;
        SaveCurrentFile();
      });
      initStep([&] {
        // Comes after OpenFile, so the stored mode, finished flag and slider position replace
        // whatever the opening set. The position is clamped to the slider's travel, and SetPVal()
        // runs once the slider stands there.
        wr(r.processingMode, regInt(settingKey(" Pitch Adj"), 0));
        wr(r.finished, regInt(settingKey(" Finished"), 0));
        setPitchTop(std::clamp(regInt(settingKey(" Pitch"), kPitchNeutral), kPitchTop, kPitchBottom));
        SetPVal();
        // The file's ready notice keeps this mode and key, as it keeps a singer's.
        pitchRestored = !FileName_.isEmpty();
      });
      initStep([&] {
        reopenFile = m::GetSetting(QStringLiteral("Files"), settingKey(" Reopen"), QString());
        UpdateButtons();
      });
    } else {
      initStep([&] {
        // A file that is not to be opened becomes the one that "Re-Open Last File" offers, in
        // memory and in the settings, before its name is cleared.
        reopenFile = FileName_;
        FileName_.clear();
        m::SaveSetting(QStringLiteral("Files"), settingKey(" Reopen"), reopenFile);
        wr(r.finished, 0);
        singerName.clear();
        UpdateButtons();
        // With no file to wait for, the deck ends its busy state here and takes input at once.
        idle();
        setEnabled(true);
      });
    }
  } else {
    // 13.
    initStep([&] {
      m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), QString());
      m::SaveSetting(QStringLiteral("Files"), settingKey(" Reopen"), QString());
      // The last file's name has to be read before the next line empties its setting. From then on
      // reopenFile holds it in memory, while the stored Reopen entry is empty.
      reopenFile = m::GetSetting(QStringLiteral("Files"), settingKey(" Lastfile"), QString());
      m::SaveSetting(QStringLiteral("Files"), settingKey(" Lastfile"), QString());
      m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), QString());
      FileName_.clear();
      singerName.clear();
      wr(r.finished, 0);
      UpdateButtons();
      idle();
      setEnabled(true);
    });
  }
  // 14.
  initialised = 1;
}

// Undoes Init: the deck is unhooked from its windows, then its settings are saved from the sliders
// and the record, and last the timers stop and the engine releases the record. Saving has to come
// before that release.
void ctlLine::CleanUp() {
  LineRecord& r = *rec_;
  quietly([&] {
    if (titleFilter_)
      if (LineTextProc* proc = titleProcFor(host_->windowHost())) pFile->removeEventFilter(proc);
    titleFilter_ = false;
    pFile->setProperty(LineTextProc::kUserData, 0);
  });
  quietly([&] {
    setProperty(LineTextProc::kUserData, 0);
    plat::setWindowUserData(widgets::windowOf(this), 0);
  });
  quietly([&] { ::zelInitDnD(widgets::windowOf(this), number, 1); });
  quietly([&] { SaveCurrentFile(); });
  quietly([&] {
    setRegInt(settingKey(" Fader"), faderTop());
    setRegInt(settingKey(" Pitch"), pitchTop());
    setRegInt(settingKey(" CUE"), rd(r.cue));
    setRegInt(settingKey(" Trigger"), rd(r.fadeTail));
    setRegInt(settingKey(" XFState"), xfState_);
    setRegInt(settingKey(" Pitch Adj"), rd(r.processingMode));
    setRegInt(settingKey(" Finished"), rd(r.finished));
  });
  // No timer may fire once the record is released, because the handlers would then work on a line
  // that the engine has dropped.
  for (QTimer* t : {&tmrDisplay, &tmrCheckTopo, &tmrSaveSongSettings, &tmrScrub, &tmrDrag}) t->stop();
  // A nonzero result makes the destructor park the record instead of freeing it, and cleanedUp
  // keeps it from releasing the line a second time.
  if (zelCleanUp(&r) != 0) keepRecord = true;
  cleanedUp = true;
}

void ctlLine::Update() {
  quietly([&] { presentTitle(rd(rec_->finished)); });
  // The option holds red in its lowest byte and blue in its third. 0xFFC0C0 thus becomes #c0c0ff,
  // the colour the frame is built with.
  quietly([&] { shFocus->setStyleSheet(QStringLiteral("border: 1px solid %1; background: transparent;")
                                         .arg(QColor::fromRgb(qRgb(m::Options.ColorFocus & 0xFF,
                                                                   (m::Options.ColorFocus >> 8) & 0xFF,
                                                                   (m::Options.ColorFocus >> 16) & 0xFF))
                                                  .name())); });
  quietly([&] {
    static const int kRange[4] = {80, 160, 500, 1000};
    const int range = m::Options.PitchRange;
    const int d = range >= 0 && range <= 3 ? kRange[range] : 1000;
    // The full deviation of each range is 35 pixels of slider travel. With range 0, a pitch of
    // 1080 gives (37800 - 35000) / 80 = 35, so the slider sits 35 above neutral; range 1 needs
    // 1160 for that.
    const int offset = vb::Int((static_cast<double>(pitch) * 35.0 - 35000.0) / d);
    // A higher pitch means a smaller top, hence the subtraction. A pitch outside the chosen range
    // is clamped and rests at the end of the slider.
    setPitchTop(std::clamp(kPitchNeutral - offset, kPitchTop, kPitchBottom));
    SetPVal();
  });
  quietly([&] { UpdateButtons(); });
  quietly([&] { UpdateLabel(FileName_); });
}

void ctlLine::ClearingAll() {
  LineRecord& r = *rec_;
  quietly([&] { zelClose(&r); });
  quietly([&] { UpdateLabel(QString()); });
  quietly([&] {
    // An empty deck skips this, so the file it could re-open before is not overwritten with an
    // empty name.
    if (!FileName_.isEmpty()) {
      reopenFile = FileName_;
      m::SaveSetting(QStringLiteral("Files"), settingKey(" Reopen"), reopenFile);
      FileName_.clear();
    }
  });
  quietly([&] {
    m::SaveSetting(QStringLiteral("Files"), settingKey(" Lastfile"), QString());
    m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), QString());
  });
  // By now the file is closed and its settings are cleared. A record in this state gets no more
  // writes, and the destructor will park it.
  if (rd(r.state) == kZelLineTornDown) return;
  quietly([&] {
    wr(r.finished, 0);
    singerName.clear();
    wr(r.cue, 0);
    savedCue = 0;
    Previewing = false;
    setFaderTop(kFaderUnity);
    setPitchTop(kPitchNeutral);
    xfState_ = 3;
    savedXfState = 3;
    XFValue = 0;
  });
  // The calls from here on bring the display and the engine side in line with the members reset
  // above, so they have to follow that block.
  quietly([&] { SetXFValue(0); });
  quietly([&] { SetPVal(); });
  quietly([&] { m::ClearCurrentSinger(); });
  quietly([&] { SetButtonLook(3, 1); });
  quietly([&] { UpdateButtons(); });
  // Placed after UpdateButtons(), so the item ends up disabled whatever that call did with it.
  quietly([&] { mnuID3->setEnabled(false); });
}

void ctlLine::SaveCurrentFile() {
  // File and singer are written as a pair, empty ones included, so a singer stored for an earlier
  // file does not stay beside a new one.
  m::SaveSetting(QStringLiteral("Files"), settingKey(" Lastfile"), FileName_);
  m::SaveSetting(QStringLiteral("Settings"), settingKey(" Singer"), singerName);
}

// 0 registers the deck as a drop place and 1 removes it, as Init and CleanUp() use it.
void ctlLine::InitDND(int32_t unregister) { ::zelInitDnD(widgets::windowOf(this), number, unregister); }

int32_t ctlLine::FinishedPlaying() { return rd(rec_->finished); }

bool ctlLine::isKaraoke() {
  // CDG packets are enough by themselves. A file of type 5, which isVideo() tests for, counts just
  // when the screen layout shows video as karaoke.
  if (rd(rec_->cdgPackets) > 0) return true;
  return rd(rec_->fileType) == 5 && m::KScreenLayout.videoAsKaraoke == 1;
}

bool ctlLine::creditsSinger() { return isKaraoke() || !singerName.isEmpty(); }

bool ctlLine::isVideo() { return rd(rec_->fileType) == 5; }

// Unlike IsPlaying(), this answers 0 for a running line whose xfState_ is 0.
int32_t ctlLine::AreYouPlaying() { return rd(rec_->state) == 2 && xfState_ != 0 ? 1 : 0; }

int32_t ctlLine::IsPlaying() { return rd(rec_->state) == 2 ? 1 : 0; }

// --- focus, size, keys and drops ---

void ctlLine::focusChanged(bool in) {
  if (in) {
    wr(rec_->focused, 1);
    // Losing the focus does not reset this, so it goes on naming the deck that was focused last.
    m::FocusedLine = static_cast<int16_t>(number);
    // The deck is scrolled into view just when the pointer is over it, so a focus change made from
    // elsewhere does not move the view.
    if (zelIsMouseOverMe(widgets::windowOf(this)) == 1) host_->EnsureLineVisible(number);
  } else {
    wr(rec_->focused, 0);
  }
  UpdateButtons();
}

void ctlLine::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  focusChanged(true);
}

void ctlLine::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  // The singer editor is part of the deck: the deck keeps its focus frame while it edits.
  if (QApplication::focusWidget() == txtEditSinger) return;
  focusChanged(false);
}

void ctlLine::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  UpdateButtons();
}

void ctlLine::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The frame begins one pixel above the deck, where its top border is clipped away, so the sides
  // and the bottom are what shows.
  shFocus->setGeometry(1, -1, width() - 2, height());
}

void ctlLine::keyPressEvent(QKeyEvent* e) {
  if (KeyDown(e->key(), e->modifiers())) {
    e->accept();
    return;
  }
  // A key that KeyDown() does not take goes to the base class, which leaves it unaccepted so that
  // the parent can have it.
  QWidget::keyPressEvent(e);
}

bool ctlLine::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtEditSinger) {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Returning true swallows a key the deck has used. Other keys, and the loss of focus, go on
      // to the editor, which needs them for its own work.
      if (txtEditSinger_KeyDown(k->key())) return true;
    } else if (e->type() == QEvent::FocusOut) {
      txtEditSinger_LostFocus();
    }
    return false;
  }
  // The labels have no mouse handlers of their own, so their presses are caught here and end here.
  if (watched == lKey && e->type() == QEvent::MouseButtonPress) {
    lKey_MouseDown(vbButton(static_cast<QMouseEvent*>(e)->button()));
    return true;
  }
  if (watched == lblFinished && e->type() == QEvent::MouseButtonPress) {
    m::ClickMainWindow();
    if (auto& f = deckSeams().lblFinishedPress) f(*this);
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace zel::app
