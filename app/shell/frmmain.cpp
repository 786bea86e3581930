// The main window: its controls, menus and the host role the message dispatch talks to.
#include "app/shell/frmmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>

#include "app/shell/formwindow.h"
#include "app/shell/frmstartup.h"
#include "app/shell/mdlapi.h"
#include "app/common/visualstyles.h"
#include "platform/core/text.h"
#include "app/widgets/darktaskdialog.h"
#include "app/widgets/markedclick.h"
#include "platform/window/window.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Builds the main window with its panels, menus, timers and request hooks, then answers the
// message dispatch until the destructor withdraws the shared pointers. buildControls asks the
// registered factories for the panels and puts a dark box wherever one is absent or fails, so the
// layout still has a widget to place. Engine messages pass from the FormHandle callback into
// dispatch_, while request lines wait in intake_ and are drained in slices by tmrRequests. The
// loaded window is held in this static and in mdlAPI::MainForm; the destructor clears each one
// only while it still points at the window being destroyed.
frmMain*& loadedForm() {
  static frmMain* f = nullptr;
  return f;
}

// A slot whose control is not built yet: a dark box of the control's size.
class EmptyHost : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x10, 0x10));
    p.setPen(QColor(0x2A, 0x2A, 0x2A));
    // A one-pixel outline drawn on the full rectangle would fall one pixel outside on the right
    // and at the bottom, hence the smaller rectangle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// The three looks of a sidebar: a dark strip with a chevron at each end pointing the way it
// scrolls. The middle stays free for the count of hidden lines the engine draws there.
QPixmap sidebarLook(int index, int look) {
  // Both colour tables are indexed by look: 0 normal, 1 hover, 2 disabled. buildControls fills its
  // label arrays in the same order.
  static const QColor kBack[3] = {QColor(0x1C, 0x1C, 0x1C), QColor(0x30, 0x30, 0x34),
                                  QColor(0x0C, 0x0C, 0x0C)};
  static const QColor kArrow[3] = {QColor(0x78, 0x78, 0x78), QColor(0xE8, 0xE8, 0xE8),
                                   QColor(0x28, 0x28, 0x28)};
  QPixmap pm(frmMain::kSidebarWidth, frmMain::kLineHeight);
  pm.fill(kBack[look]);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kArrow[look], 2));
  // Box 0 has its tip at x 4.5 and its open end at 11.5, so it points left; box 1 swaps the two
  // and points right. Both fit the 16-pixel strip.
  const qreal tip = index == 0 ? 4.5 : 11.5, back = index == 0 ? 11.5 : 4.5;
  // One chevron is centred 14 pixels from each end: y 14 and, with a height of 348, y 334.
  for (qreal y : {14.0, frmMain::kLineHeight - 14.0}) {
    QPainterPath chevron;
    chevron.moveTo(back, y - 5);
    chevron.lineTo(tip, y);
    chevron.lineTo(back, y + 5);
    p.drawPath(chevron);
  }
  return pm;
}

// The outside app's three states: not found (a grey ring, crossed), found and not playing (a
// green ring with a pause sign), playing (a bright green disc with a play sign).
QPixmap externalLook(int state) {
  // The shapes are worked out from the size: at 30 pixels the ring is 22 wide, the pause bars
  // cover x 10 to 13 and 17 to 20, and the play triangle runs from x 11 to 21.
  const int s = frmMain::kExternalSize;
  QPixmap pm(s, s);
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(4, 4, s - 8, s - 8);
  if (state == 0) {
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 2));
    p.drawEllipse(ring);
    p.drawLine(QPointF(10, 10), QPointF(s - 10, s - 10));
  } else if (state == 1) {
    p.setPen(QPen(QColor(0x30, 0xA0, 0x40), 2));
    p.drawEllipse(ring);
    p.fillRect(QRectF(s / 2.0 - 5, 10, 3, s - 20), QColor(0x30, 0xA0, 0x40));
    p.fillRect(QRectF(s / 2.0 + 2, 10, 3, s - 20), QColor(0x30, 0xA0, 0x40));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0xE0, 0x50));
    p.drawEllipse(ring);
    QPainterPath play;
    play.moveTo(s / 2.0 - 4, 9);
    play.lineTo(s / 2.0 + 6, s / 2.0);
    play.lineTo(s / 2.0 - 4, s - 9);
    play.closeSubpath();
    p.setBrush(Qt::black);
    p.drawPath(play);
  }
  return pm;
}

}  // namespace

// --- the sidebar box ---

SidebarBox::SidebarBox(frmMain* form, int index, QWidget* parent)
    : QWidget(parent), form_(form), index_(index) {
  setMouseTracking(true);  // the hover look follows the pointer without a button held
}

void SidebarBox::setLook(const QPixmap& look) {
  look_ = look;
  update();
}

void SidebarBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // No look has been set until the first setLook, so the strip is painted plain black until then.
  if (look_.isNull()) p.fillRect(rect(), Qt::black);
  else p.drawPixmap(0, 0, look_);
}

void SidebarBox::mouseMoveEvent(QMouseEvent* e) {
  form_->pSidebar_MouseMove(index_, e->buttons(), e->position().toPoint());
}

void SidebarBox::mousePressEvent(QMouseEvent* e) { form_->pSidebar_MouseDown(index_, e->button()); }

void SidebarBox::mouseReleaseEvent(QMouseEvent* e) {
  // The release goes to the form before the menu opens, so the press reported by mousePressEvent
  // is ended first.
  form_->pSidebar_MouseUp(index_, e->button());
  if (e->button() == Qt::RightButton) form_->ShowSidebarMenu(e->globalPosition().toPoint());
}

// --- the form ---

frmMain::frmMain(MainEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(engine), dispatch_(*this) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9"));
  setAccessibleName(QStringLiteral("Quintaro Studio 9"));
  // Registered before the controls are built, so code run by the panel factories can already find
  // the window through instance(). A window created later takes the place over.
  loadedForm() = this;
  m::MainForm = this;
  // Every engine message reaches the dispatch, which ignores them until the load installs it.
  handle_ = std::make_unique<FormHandle>(this, [this](const plat::WindowEvent& ev) {
    return dispatch_.handle(ev.msg, ev.wParam, ev.lParam, ev.payloadBytes());
  });
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  // These three are replaceable functions rather than direct calls, so pointer, button and device
  // count can be supplied from outside.
  cursorPos = [] { return QCursor::pos(); };
  soundDeviceCount = [] { return m::CountSoundDevices(); };
  leftButtonDown = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
  buildControls();
  buildMenus();
  // The dialogs start as functions that do nothing, because calling an empty std::function throws.
  dialogs.wizard = [] {};
  dialogs.crash = [] {};
  dialogs.importWindow = [] {};
  // An application-wide filter sees key presses before the focused child does, which is what lets
  // eventFilter take the digit keys wherever the focus is in this window.
  qApp->installEventFilter(this);
  wheel_ = new widgets::WheelToMarkedClicks(this);
  // The karaoke output follows the monitors.
  auto monitorsChanged = [this] {
    // There may be no output when a monitor changes, so the pointer is tested at each signal and
    // not once at connection time.
    if (karaokeOutput_) karaokeOutput_->cdgSet();
  };
  // A monitor that moves or changes its size is a display change too.
  auto followScreen = [this, monitorsChanged](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, monitorsChanged);
  };
  // Screens present now are followed here; one plugged in later gets its own geometry connection
  // from the screenAdded handler below, before the output is told of it.
  for (QScreen* screen : QGuiApplication::screens()) followScreen(screen);
  connect(qApp, &QGuiApplication::screenAdded, this, [followScreen, monitorsChanged](QScreen* screen) {
    followScreen(screen);
    monitorsChanged();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, monitorsChanged);
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, monitorsChanged);

  // The hooks are passed in empty on purpose: setRequestIntakeHooks fills every one with its
  // default.
  RequestIntake::Hooks hooks;
  setRequestIntakeHooks(std::move(hooks));
}

frmMain::~frmMain() {
  // Destroying a std::thread that is still joinable ends the program, so the destructor waits for
  // a running launch to finish first.
  if (launchThread_.joinable()) launchThread_.join();
  VisualStyles::RemoveFormTheme(this);
  qApp->removeEventFilter(this);
  // Each shared pointer is compared before it is cleared: another window may have registered
  // itself since, and its entry must survive this one's end.
  if (loadedForm() == this) loadedForm() = nullptr;
  if (m::MainForm == this) m::MainForm = nullptr;
  if (m::SearchHost == this) m::SearchHost = nullptr;
  // The module's links into this window's panels go with it.
  if (panelsOwner() == this) {
    m::Panels = {};
    panelsOwner() = nullptr;
  }
  // The search panel in use is either this window's own or the one inside the separate search
  // window, so both are compared. The karaoke panel below is handled the same way.
  if (m::SearchPanel == listPanel_ || (separateSearch_ && m::SearchPanel == separateSearch_->searchPanel()))
    m::SearchPanel = nullptr;
  if (m::KaraokePanel == karaokePreview_ ||
      (separateKaraoke_ && m::KaraokePanel == separateKaraoke_->karaokePanel()))
    m::KaraokePanel = nullptr;
}

frmMain*& frmMain::panelsOwner() {
  static frmMain* owner = nullptr;
  return owner;
}

frmMain* frmMain::instance() { return loadedForm(); }

void frmMain::stopPlaylistPreview() {
  if (frmMain* f = instance(); f && f->playlist()) f->playlist()->preStop();
}

ZelWindow frmMain::messageWindow() const { return handle_->handle(); }

QWidget* frmMain::frontWindow() {
  // Candidates are tried in order: the active modal dialog, the start-up form, then this window. A
  // hidden candidate counts as none, and this window qualifies only when visible with meLoading
  // back at 0.
  QWidget* front = QApplication::activeModalWidget();
  if (!front || !front->isVisible()) front = frmStartup::instance();
  if (front && !front->isVisible()) front = nullptr;
  if (!front && isVisible() && meLoading == 0) front = this;
  return front;
}

void frmMain::BringToFront() {
  QWidget* front = frontWindow();
  if (!front) return;
  // Raising and activating do not bring a window back from the minimised state, so it is restored
  // first.
  if (front->isMinimized()) front->showNormal();
  front->raise();
  front->activateWindow();
}

QWidget* frmMain::makeHost(QWidget* parent, const QString& name, const QString& accessible,
                           QSize size) {
  auto* w = new EmptyHost(parent);
  w->setObjectName(name);
  w->setAccessibleName(accessible);
  w->resize(size);
  return w;
}

void frmMain::buildControls() {
  FormFactories& f = formFactories();
  // Calls a factory and gives null when none is registered or when it throws a std::exception,
  // which is logged. One panel that cannot be made therefore does not stop the window from being
  // built.
  auto tryMake = [](auto& factory, auto... args) -> decltype(factory(args...)) {
    if (!factory) return nullptr;
    try {
      return factory(args...);
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("frmMain: a control could not be made: ") + QString::fromUtf8(e.what()));
      return nullptr;
    }
  };
  auto adopt = [this](QWidget* made, const QString& name, const QString& accessible,
                      QSize size) -> QWidget* {
    // The given size applies to the placeholder only; a control that was made keeps its own size,
    // and also its accessible name if it brought one. The object name is overwritten in both
    // cases.
    if (!made) return makeHost(this, name, accessible, size);
    made->setObjectName(name);
    if (made->accessibleName().isEmpty()) made->setAccessibleName(accessible);
    return made;
  };

  // The lines block.
  pLineContainer = new QWidget(this);
  pLineContainer->setObjectName(QStringLiteral("pLineContainer"));
  pLineContainer->setAccessibleName(QStringLiteral("Deck lines"));
  pLines = new QWidget(pLineContainer);
  pLines->setObjectName(QStringLiteral("pLines"));
  pLines->setAccessibleName(QStringLiteral("Deck line strip"));
  // The strip starts right of the 16-pixel left sidebar and is first sized for a single line, 163
  // pixels plus one.
  pLines->setGeometry(kSidebarWidth, 0, kLineWidth + 1, kLineHeight);
  for (int i = 0; i < 2; ++i) {
    pSidebar[i] = new SidebarBox(this, i, pLineContainer);
    pSidebar[i]->setObjectName(QStringLiteral("pSidebar_%1").arg(i));
    pSidebar[i]->setAccessibleName(i == 0 ? QStringLiteral("Scroll to earlier deck lines")
                                          : QStringLiteral("Scroll to later deck lines"));
    pSidebar[i]->setGeometry(0, 0, kSidebarWidth, kLineHeight);
    pSidebar[i]->setProperty("Tag", QString());
    const QString looks[3] = {QStringLiteral("sbNormal"), QStringLiteral("pSBHover"),
                              QStringLiteral("sbDisabled")};
    std::array<QLabel*, 2>* arrays[3] = {&sbNormal, &pSBHover, &sbDisabled};
    for (int look = 0; look < 3; ++look) {
      QLabel* pic = new QLabel(pLineContainer);
      pic->setObjectName(looks[look] + QStringLiteral("_%1").arg(i));
      pic->setPixmap(sidebarLook(i, look));
      pic->setProperty("Tag", QString());
      // These labels are never laid out here; they stay hidden and only store the pictures that
      // setLook is given.
      pic->hide();
      (*arrays[look])[i] = pic;
    }
    pSidebar[i]->setLook(sbNormal[i]->pixmap());
    SidebarEnabled[i] = true;
  }
  HScroll = new QScrollBar(Qt::Horizontal, pLineContainer);
  HScroll->setObjectName(QStringLiteral("HScroll"));
  HScroll->setAccessibleName(QStringLiteral("Deck lines scroll bar"));
  // The range holds the single value -16, so the bar cannot move until the range is changed. It is
  // set before the signals are connected, since moving the value from its default 0 would
  // otherwise call HScroll_Change in the middle of the build.
  HScroll->setRange(-kSidebarWidth, -kSidebarWidth);
  // An arrow click moves by one whole line, 163 pixels, and a page click by two, 326.
  HScroll->setSingleStep(kLineWidth);
  HScroll->setPageStep(2 * kLineWidth);
  // The strip follows the thumb while it is dragged; the value changes when it is let go.
  HScroll->setTracking(false);
  HScroll->hide();
  connect(HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });
  connect(HScroll, &QScrollBar::sliderMoved, this, [this](int v) { HScroll_Scroll(v); });

  auto* blackout = new QLabel(pLines);
  QPixmap dark(kLineWidth + 1, kLineHeight);
  // Alpha 160 of 255 darkens the lines beneath while leaving them visible.
  dark.fill(QColor(0, 0, 0, 160));
  blackout->setPixmap(dark);
  blackout->resize(dark.size());
  // Clicks pass through the dark layer to whatever lies under it.
  blackout->setAttribute(Qt::WA_TransparentForMouseEvents);
  blackout->hide();
  pBlackout = blackout;
  pBlackout->setObjectName(QStringLiteral("pBlackout"));

  // decks_ and ctlLine run in parallel: element i of both belongs to line i, so a line added to
  // one must be added to the other.
  decks_.push_back(makeDeck(0));
  ctlLine.push_back(decks_[0].widget);

  // The crossfader, the playlist player and the mixer.
  crossFader_ = tryMake(f.crossFader, static_cast<QWidget*>(this));
  // crossFader_ stays null when the factory gave nothing, while XFader is then a placeholder. Code
  // may place XFader freely but must test crossFader_ before using it; the playlist and the mixer
  // follow the same pattern.
  XFader = adopt(crossFader_ ? crossFader_->widget() : nullptr, QStringLiteral("XFader"),
                 QStringLiteral("Crossfader"), QSize(kCrossFaderWidth, kCrossFaderHeight));
  playlist_ = tryMake(f.playlist, static_cast<QWidget*>(this));
  ctlPlaylist1 = adopt(playlist_ ? playlist_->widget() : nullptr, QStringLiteral("ctlPlaylist1"),
                       QStringLiteral("Playlist player"), QSize(400, kLineHeight));
  ctlPlaylist1->hide();  // shown by the layout when the playlist player is in use
  mixer_ = tryMake(f.mixer, static_cast<QWidget*>(this));
  ctlMain1 = adopt(mixer_ ? mixer_->widget() : nullptr, QStringLiteral("ctlMain1"),
                   QStringLiteral("Mixer"), QSize(kMixerWidth, kMixerHeight));

  // The band below: the list panel and the video preview with its caption.
  pContainer = new QWidget(this);
  pContainer->setObjectName(QStringLiteral("pContainer"));
  pContainer->setAccessibleName(QStringLiteral("Search and preview"));
  QPalette black = pContainer->palette();
  black.setColor(QPalette::Window, Qt::black);
  pContainer->setPalette(black);
  pContainer->setAutoFillBackground(true);
  listPanel_ = tryMake(f.listPanel, pContainer);
  ctlSearch1 = listPanel_ ? listPanel_->widget() : nullptr;
  // The placeholder is made directly and not through adopt, because it has to be a child of
  // pContainer and adopt would parent it to the main window.
  if (!ctlSearch1) ctlSearch1 = makeHost(pContainer, QStringLiteral("ctlSearch1"),
                                         QStringLiteral("Search and requests"), QSize(600, 300));
  ctlSearch1->setObjectName(QStringLiteral("ctlSearch1"));
  ctlSearch1->move(4, 4);
  karaokePreview_ = tryMake(f.karaokePreview, pContainer);
  ctlKaraoke1 = karaokePreview_ ? karaokePreview_->widget() : nullptr;
  if (!ctlKaraoke1) ctlKaraoke1 = makeHost(pContainer, QStringLiteral("ctlKaraoke1"),
                                           QStringLiteral("Video preview"),
                                           QSize(kPreviewWidth, kPreviewHeight));
  ctlKaraoke1->setObjectName(QStringLiteral("ctlKaraoke1"));
  ctlKaraoke1->move(0, kPreviewTop);
  lPreviewScreen = new QLabel(pContainer);
  lPreviewScreen->setObjectName(QStringLiteral("lPreviewScreen"));
  lPreviewScreen->setAccessibleName(QStringLiteral("Video preview caption"));
  lPreviewScreen->setTextFormat(Qt::PlainText);
  lPreviewScreen->setAlignment(Qt::AlignCenter);
  lPreviewScreen->setAutoFillBackground(true);
  lPreviewScreen->setPalette(black);
  // The caption takes y 2 to 18, which leaves two pixels free above the preview at y 20.
  lPreviewScreen->setGeometry(0, 2, kPreviewWidth, kPreviewTop - 4);
  updatePreviewLabel(0);

  // The outside app's button and its three pictures.
  pExternal = new QLabel(this);
  pExternal->setObjectName(QStringLiteral("pExternal"));
  pExternal->setAccessibleName(QStringLiteral("Outside music app"));
  pExternal->resize(kExternalSize, kExternalSize);
  pExternal->setProperty("Tag", QString());
  pExternal->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so the mouse release is caught in eventFilter instead.
  pExternal->installEventFilter(this);
  pExternal->hide();
  // Hidden picture stores again, with the index equal to the state that externalLook draws.
  for (int i = 0; i < 3; ++i) {
    pExt[i] = new QLabel(this);
    pExt[i]->setObjectName(QStringLiteral("pExt_%1").arg(i));
    pExt[i]->setPixmap(externalLook(i));
    pExt[i]->hide();
  }

  // Handles the engine knows the lines block, its scroll bar and its sidebars by.
  lineContainerHandle_ = std::make_unique<ControlHandle>(pLineContainer);
  scrollHandle_ = std::make_unique<ControlHandle>(HScroll);
  for (int i = 0; i < 2; ++i) sidebarHandles_[i] = std::make_unique<ControlHandle>(pSidebar[i]);

  // Timers.
  auto timer = [this](QTimer& t, const char* name, int ms, auto fn) {
    // The helper names, times and connects a timer but does not start it; in this method only
    // tmrSpinDisks is started.
    t.setObjectName(QString::fromLatin1(name));
    t.setInterval(ms);
    t.setProperty("Tag", QString());
    connect(&t, &QTimer::timeout, this, fn);
  };
  timer(tmrSkinReload, "tmrSkinReload", 200, [this] { tmrSkinReload_Timer(); });
  timer(tmrSpinDisks, "tmrSpinDisks", 30000, [this] { tmrSpinDisks_Timer(); });
  timer(tmrCheckAudio, "tmrCheckAudio", 1000, [this] { tmrCheckAudio_Timer(); });
  timer(tmrMenuIgnore, "tmrMenuIgnore", 300, [this] { tmrMenuIgnore_Timer(); });
  timer(tmrHScroll, "tmrHScroll", 500, [this] { tmrHScroll_Timer(); });
  timer(tmrSidebarHover, "tmrSidebarHover", 20, [this] { tmrSidebarHover_Timer(); });
  timer(tmrSlide, "tmrSlide", 12, [this] { tmrSlide_Timer(); });
  timer(tmrImportProbe, "tmrImportProbe", kImportProbePollMs, [] {});
  // A poll's lines are taken in a slice at a time, the window answering in between.
  timer(tmrRequests, "tmrRequests", 0, [this] {
    // A true result means lines are left, so the timer is started for another slice. With an
    // interval of 0 it fires once pending events are handled, which keeps the window responsive
    // during a long queue.
    if (intake_ && intake_->takeQueued(kRequestSlice, kRequestSliceLines)) tmrRequests.start();
  });
  // Single-shot, so the ticks stop by themselves when a slice leaves nothing to take.
  tmrRequests.setSingleShot(true);
  // This must follow the helper call, which sets the Tag to an empty string.
  tmrSidebarHover.setProperty("Tag", QStringLiteral("0"));
  tmrSpinDisks.start();  // from the window's creation
}

void frmMain::buildMenus() {
  mnuSidebar = new QMenu(this);
  mnuSidebar->setObjectName(QStringLiteral("mnuSidebar"));
  const QString items[6] = {
      QStringLiteral("<< Show One Less Line"),     QStringLiteral(">> Show One More Line"),
      QStringLiteral("+ Add One Extra Line"),      QStringLiteral("- Remove One Extra Line"),
      QStringLiteral("Hide Horizontal Scrollbar"), QStringLiteral("Main Interfacce Layout...")};
  for (int i = 0; i < 6; ++i) {
    mnuSidebarItem[i] = mnuSidebar->addAction(items[i]);
    mnuSidebarItem[i]->setObjectName(QStringLiteral("mnuSidebarItem_%1").arg(i));
    // The row number is captured by value, so each entry reports its own position to
    // mnuSidebar_Click; reordering the captions means changing the rows handled there.
    connect(mnuSidebarItem[i], &QAction::triggered, this, [this, i] { mnuSidebar_Click(i); });
  }
  mnuSidebarItem[4]->setCheckable(true);

  mnuExternal = new QMenu(this);
  mnuExternal->setObjectName(QStringLiteral("mnuExternal"));
  mnuExtToggle = mnuExternal->addAction(QStringLiteral("Start / Stop External App"));
  mnuExtToggle->setObjectName(QStringLiteral("mnuExtToggle"));
  mnuExtToggle->setProperty("Tag", QString());
  mnuExtLaunch = mnuExternal->addAction(QStringLiteral("Launch External Player"));
  mnuExtLaunch->setObjectName(QStringLiteral("mnuExtLaunch"));
  mnuExtLaunch->setVisible(false);
  mnuExtConfig = mnuExternal->addAction(QStringLiteral("External App Configuration..."));
  mnuExtConfig->setObjectName(QStringLiteral("mnuExtConfig"));
  connect(mnuExtToggle, &QAction::triggered, this, [this] { mnuExtToggle_Click(); });
  connect(mnuExtLaunch, &QAction::triggered, this, [this] { mnuExtLaunch_Click(); });
  connect(mnuExtConfig, &QAction::triggered, this, [this] { mnuExtConfig_Click(); });
}

frmMain::DeckSlot frmMain::makeDeck(int index) {
  DeckSlot s;
  // With no factory, or one that throws, both members of the slot stay null and the placeholder
  // branch below takes over.
  if (auto& f = formFactories().deck) {
    try {
      s.deck = f(pLines, index);
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("frmmain.update(): ") + QString::fromUtf8(e.what()));
    }
    s.widget = s.deck ? s.deck->widget() : nullptr;
  }
  const QString name = QStringLiteral("ctlLine_%1").arg(index);
  if (!s.widget) {
    // A deck that came without a widget is dropped, so a slot with a deck also has that deck's
    // real widget.
    s.deck = nullptr;
    s.widget = makeHost(pLines, name, QStringLiteral("Deck %1").arg(index + 1),
                        QSize(kLineWidth, kLineHeight));
  }
  s.widget->setObjectName(name);
  if (s.widget->accessibleName().isEmpty())
    s.widget->setAccessibleName(QStringLiteral("Deck %1").arg(index + 1));
  // Lines stand side by side in the strip: index 2, for example, is placed at x 326.
  s.widget->setGeometry(index * kLineWidth, 0, kLineWidth, kLineHeight);
  if (s.deck) s.deck->setNumber(index);
  return s;
}

// --- the host role ---

int32_t frmMain::deckCount() { return static_cast<int32_t>(decks_.size()); }

DeckLine* frmMain::deck(int32_t index) {
  // Null is returned for an index out of range and also for a placeholder line, so callers must
  // test the result even inside 0 to deckCount() - 1.
  if (index < 0 || index >= deckCount()) return nullptr;
  return decks_[static_cast<size_t>(index)].deck;
}

// This is the module's current panel and not listPanel_, because the search panel in use can
// belong to the separate window.
ListPanel* frmMain::searchPanel() { return m::SearchPanel; }

void frmMain::AddWebRequest(std::string_view line) {
  // A line that comes while there is no intake is dropped.
  if (!intake_) return;
  intake_->queueWebRequest(line);
  // A pending tick is left as it is, since it will find the new line in the queue. Once the
  // shut-down has started no tick is scheduled, and queued lines are taken only by a direct
  // takeQueuedRequests call.
  if (!shutDownStarted_ && !tmrRequests.isActive()) tmrRequests.start();
}

void frmMain::takeQueuedRequests(bool showRows) {
  // The whole queue is emptied in this call, so a pending tick would have nothing to do.
  tmrRequests.stop();
  if (intake_) intake_->takeAllQueued(showRows);
}

// Replaces the intake. The queue is first drained through the old intake and its hooks, then each
// hook the caller left empty gets a default, so a caller can supply one hook and keep the standard
// behaviour of the others.
void frmMain::setRequestIntakeHooks(RequestIntake::Hooks hooks) {
  // Lines the old intake holds are not lost with it.
  takeQueuedRequests(true);
  if (!hooks.serviceDomain)
    hooks.serviceDomain = [] {
      char16_t host[1024] = {};
      // A negative result from the settings read gives an empty domain.
      if (zelGetReg(u"Settings", u"WebApp Service Host", host, 1024) < 0) return std::string();
      return plat::utf16ToUtf8(plat::u16view(host, 1024));
    };
  if (!hooks.log) hooks.log = [](const std::string& line) { m::LogInfo(QString::fromStdString(line)); };
  // The service's notices never wait for the host: one box that later notices join.
  if (!hooks.notice)
    hooks.notice = [](const std::string& text, const std::string& footer) {
      widgets::TaskDialogContent c;
      c.title = QStringLiteral("Server Message");
      c.text = QString::fromStdString(text);
      c.footer = QString::fromStdString(footer);
      widgets::showJoiningNotice(c);
    };
  // Nothing is filed into a request list or a singers store that this run has not loaded: their
  // files would be replaced by what little came in.
  if (!hooks.requestListLoaded) hooks.requestListLoaded = [] { return m::ListLoaded[1] == 1; };
  if (!hooks.singersLoaded) hooks.singersLoaded = [] { return m::SingersLoaded == 1; };
  // A guest's picture may have added a singer: the saved singers list and the queue's icons show
  // it at once.
  if (!hooks.singersChanged)
    hooks.singersChanged = [] {
      // The default hooks look the panel up when they run and keep no pointer to it, so they
      // follow it into another window and do nothing while there is none.
      if (!m::SearchPanel) return;
      m::SearchPanel->LoadSingers();
      m::SearchPanel->UpdateList(1);
    };
  if (!hooks.requestRowAdded)
    hooks.requestRowAdded = [](int32_t at) {
      if (m::SearchPanel) m::SearchPanel->requestRowAdded(at);
    };
  if (!hooks.updateButtons)
    hooks.updateButtons = [] {
      if (m::SearchPanel) m::SearchPanel->updateButtons();
    };
  if (!hooks.flashNewRequest)
    hooks.flashNewRequest = [] {
      if (m::SearchPanel) m::SearchPanel->flashNewRequest();
    };
  if (!hooks.reviewPicture)
    hooks.reviewPicture = [](const std::u16string& singer) {
      if (m::SearchPanel) m::SearchPanel->newWebPic(QString::fromStdU16String(singer), true);
    };
  // The old intake lives until the new one is fully built. The data folder is read at this moment,
  // so a call made after it changes passes on the new path.
  intake_ = std::make_unique<RequestIntake>(m::Options, m::DataFolder.toStdString(), std::move(hooks));
}

// Starting it while it already runs begins a fresh 300 ms period.
void frmMain::startMenuIgnore() { tmrMenuIgnore.start(); }
void frmMain::stopMenuIgnore() { tmrMenuIgnore.stop(); }

// --- events ---

void frmMain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

void frmMain::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The limits differ between a normal and a maximised window, so they are set again each time the
  // window state changes.
  if (e->type() == QEvent::WindowStateChange) applySizeLimits();
}

void frmMain::closeEvent(QCloseEvent* e) {
  // Once the shut-down has begun, another close request is accepted at once, so neither the
  // questions nor the steps run twice.
  if (shutDownStarted_) {
    e->accept();
    return;
  }
  // When the user chooses to stay, ignoring the event keeps the window open and nothing has been
  // shut down yet.
  if (!Form_QueryUnload()) {
    e->ignore();
    return;
  }
  ShutDown();
  e->accept();
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
  // Both the application-wide filter and the label's own lead here. The application one runs
  // first, and returning true ends the event there, so one release gives one click.
  if (watched == pExternal && e->type() == QEvent::MouseButtonRelease) {
    pExternal_Click();
    return true;
  }
  // Key events also go to objects that are not widgets, so the type is checked before the cast.
  // Comparing the top-level window leaves digits typed into dialogs and separate windows alone.
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(e);
    const int digit = digitOfKey(*key);
    // The key is swallowed only if DigitKey used it; otherwise it goes on to the focused control,
    // so digits can still be typed there.
    if (digit >= 0 && DigitKey(digit, key->modifiers())) return true;
  }
  return QWidget::eventFilter(watched, e);
}

// Outside the maximised and full-screen states the maximum is never set below the minimum: with
// minX 800 and maxX 600 the width limit becomes 800.
void frmMain::applySizeLimits() {
  setMinimumSize(minX, minY);
  // A maximised window fills the screen whatever the limit: Qt would refuse to maximise it.
  if (windowState().testFlag(Qt::WindowMaximized) || windowState().testFlag(Qt::WindowFullScreen))
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  else
    setMaximumSize(std::max(maxX, minX), std::max(maxY, minY));
}

void frmMain::enableMainWindows() {
  setEnabled(true);
  // The separate windows are top-level windows, which enabling or disabling this one does not
  // reach, so they are switched one by one.
  if (m::SeparateWindows == 1) {
    if (separateSearch_) separateSearch_->widget()->setEnabled(true);
    if (separateKaraoke_) separateKaraoke_->widget()->setEnabled(true);
  }
}

void frmMain::disableMainWindows() {
  setEnabled(false);
  // SeparateWindows should keep its value until enableMainWindows runs: if it left 1 in between,
  // the separate windows would stay disabled.
  if (m::SeparateWindows == 1) {
    if (separateSearch_) separateSearch_->widget()->setEnabled(false);
    if (separateKaraoke_) separateKaraoke_->widget()->setEnabled(false);
  }
}

// --- drop targets ---

void frmMain::InitDND(int32_t unregister) {
  // For the playlist, 1 withdraws the drop target and any other value registers it again; the
  // decks receive the flag unchanged. Placeholder lines have no deck and are skipped.
  if (m::Options.PlaylistPlayerShown == 1 && playlist_) {
    if (unregister == 1) playlist_->killAcceptDnD();
    else playlist_->ReRegList();
  }
  for (DeckSlot& s : decks_)
    if (s.deck) s.deck->InitDND(unregister);
}

}  // namespace zel::app
