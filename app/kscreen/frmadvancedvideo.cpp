/*
 * Lets the user change video options that take effect while the dialog stays open. Most handlers
 * write their value straight into the shared ProgramVideoSettings, and those for overscan and the
 * test pattern then announce it through the replaceable functions of advancedVideoCalls(). The
 * fullscreen monitor is different: choosing one just shows its name on that monitor, and the Apply
 * button hands its corner to the output window and stores it. The handlers are connected before
 * Form_Load fills the controls, so loading_ keeps the two lists from taking the filling for a
 * choice. Closing ends the test pattern.
 */
#include "app/kscreen/frmadvancedvideo.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/common/visualstyles.h"
#include "app/karaoke/ctlkaraoke.h"
#include "app/karaoke/frmcdg.h"
#include "app/karaoke/karaokeseams.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/common/quietly.h"
#include "app/widgets/formfonts.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Looked up again at each call instead of being kept. The result is null without a main form,
// without an output window, or when that window is of another type, so callers test it.
frmCDG* output() {
  frmMain* f = frmMain::instance();
  return f ? dynamic_cast<frmCDG*>(f->karaokeOutput()) : nullptr;
}

template <typename W>
W* named(W* w, const QString& name, const QString& accessible) {
  w->setObjectName(name);
  w->setAccessibleName(accessible);
  return w;
}

// Monitors are numbered from 1 and entry 0 is not counted: a list of size 4 means three monitors.
int monitorCount() { return static_cast<int>(m::Monitors.size()) - 1; }

}  // namespace

// Filled with the real functions on first use and then handed out by reference, so a function that
// is replaced or emptied stays so for later callers. The dialog therefore tests each one before
// calling it.
AdvancedVideoCalls& advancedVideoCalls() {
  static AdvancedVideoCalls calls = [] {
    AdvancedVideoCalls c;
    c.outputMonitor = [] {
      frmCDG* o = output();
      // The point (1, 1) stands for the default monitor. Form_Load recognises it by x being 1, and
      // cmdApplyMon_Click writes it when no particular monitor is chosen.
      return o ? QPoint(o->screenX, o->screenY) : QPoint(1, 1);
    };
    c.setOutputMonitor = [](int32_t x, int32_t y) {
      if (frmCDG* o = output()) {
        o->screenX = x;
        o->screenY = y;
      }
    };
    c.cdgSet = [] {
      if (frmCDG* o = output()) o->cdgSet();
    };
    c.doDebug = [](int32_t d) {
      // The cast gives null when there is no panel or it is of another type, and the call is then
      // left out.
      if (auto* k = dynamic_cast<ctlKaraoke*>(m::KaraokePanel)) k->doDebug(d);
    };
    c.kSettingsChanged = &zelKSettingsChanged;
    c.bgChanged = &zelBGChanged;
    return c;
  }();
  return calls;
}

// --- the monitor's label ---

frmMonitorID* frmMonitorID::instance() {
  // A QPointer turns null when its window is destroyed, so a later call makes a new window instead
  // of returning a dead pointer.
  static QPointer<frmMonitorID> window;
  if (!window) window = new frmMonitorID();
  return window;
}

frmMonitorID::frmMonitorID()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
  setObjectName(QStringLiteral("frmMonitorID"));
  setAccessibleName(QStringLiteral("Monitor identification"));
  // The window appears while the user works in the dialog's list and must not take the focus from
  // it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  lNumber = named(new QLabel(this), QStringLiteral("lNumber"), QStringLiteral("Monitor name"));
  // The label is inset by the frame's 5 pixels on each side, which makes it 498 x 273 and leaves
  // the white border that paintEvent draws uncovered.
  lNumber->setGeometry(kFrame, kFrame, kWidth - 2 * kFrame, kHeight - 2 * kFrame);
  lNumber->setAlignment(Qt::AlignCenter);
  // A name and its size ("DISPLAY2 (1920x1080)") are wider than the window at this size: the
  // size goes on a second line, as the label breaks its words.
  lNumber->setWordWrap(true);
  lNumber->setFont(widgets::formFont(QStringLiteral("Arial"), 60, true));
  QPalette p = lNumber->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  lNumber->setPalette(p);
  tmrHide.setObjectName(QStringLiteral("tmrHide"));
  tmrHide.setInterval(kHideMs);
  tmrHide.setSingleShot(true);
  connect(&tmrHide, &QTimer::timeout, this, [this] {
    tmrHide.stop();
    if (isVisible()) hide();
  });
}

void frmMonitorID::ShowYourself(int32_t x, int32_t y, const QString& text) {
  move(x, y);
  show();
  raise();
  lNumber->setText(text);
  // Starting a running timer begins its time anew, so another monitor picked after four seconds
  // still gets its full five.
  tmrHide.start();
}

void frmMonitorID::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // White goes over the whole window first and the green over its inside, which leaves a white
  // frame 5 pixels wide.
  p.fillRect(rect(), Qt::white);
  p.fillRect(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame), QColor(0x00, 0xC0, 0x00));
}

// --- the dialog ---

frmAdvancedVideo::frmAdvancedVideo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAdvancedVideo"));
  setWindowTitle(QStringLiteral("Advanced Video Options"));
  setAccessibleName(windowTitle());
  setModal(false);
  setFixedSize(460, 470);
  // y runs down the dialog as rows are added. A label moves it on by its height and 4 more, so the
  // 30-pixel title takes it from 8 to 42; controls placed by hand add their own step. The order of
  // these statements is therefore the order on the screen, and a row put in here pushes the later
  // ones down.
  int y = 8;
  auto label = [this, &y](const char* name, const QString& text, int h = 18) {
    auto* l = named(new QLabel(text, this), QString::fromLatin1(name), text);
    l->setGeometry(12, y, 436, h);
    l->setWordWrap(true);
    y += h + 4;
    return l;
  };
  Label1 = label("Label1", QStringLiteral("Advanced Video Display Settings"), 30);
  Label1->setFont(widgets::formFont(QStringLiteral("MS Sans Serif"), 18, true));
  label("fraCam", QStringLiteral(" Live Video Background "));
  chkKeepCamOpen = named(new QCheckBox(QStringLiteral("Keep Webcam Open during Video Playback"), this),
                         "chkKeepCamOpen", QStringLiteral("Keep Webcam Open during Video Playback"));
  chkKeepCamOpen->setGeometry(12, y, 436, 20);
  y += 24;
  Label4 = label("Label4", QStringLiteral("This setting prevents your webcam from having to re-initialize every time "
                                          "you switch from Video Playback to Webcam background. Check this box if "
                                          "your webcam takes too long to initialize"),
                 44);
  label("fraOverscan", QStringLiteral(" Overscan Compensation "));
  chkDebug = named(new QCheckBox(QStringLiteral("Show Test Pattern"), this), "chkDebug",
                   QStringLiteral("Show Test Pattern"));
  chkDebug->setGeometry(12, y, 200, 20);
  y += 24;
  lOSLabel = named(new QLabel(QStringLiteral("Overscan Percentage:"), this), "lOSLabel",
                   QStringLiteral("Overscan Percentage:"));
  lOSLabel->setGeometry(12, y, 140, 20);
  cmbPerc = named(new QComboBox(this), "cmbPerc", QStringLiteral("Overscan Percentage"));
  cmbPerc->setGeometry(156, y, 80, 22);
  y += 26;
  Label2 = label("Label2", QString(), 34);
  label("fraRender", QStringLiteral(" Internal Graphics Rendering "));
  const char* limits[4] = {"Allow Up to 4k UHD (2160p)", "Allow Up to Full HD (1080p)",
                           "Limit to HD (720p)", "Limit to Standard Definition (480p)"};
  for (int i = 0; i < 4; ++i) {
    const QString text = QString::fromLatin1(limits[i]);
    opLimitRes[i] = named(new QRadioButton(this), QStringLiteral("opLimitRes_%1").arg(i), text);
    opLimitRes[i]->setGeometry(12, y, 20, 20);
    lblLimitRes[i] = named(new QLabel(text, this), QStringLiteral("lblLimitRes_%1").arg(i), text);
    lblLimitRes[i]->setGeometry(34, y, 400, 20);
    // The radio buttons have no text of their own, so a click on the text beside one reaches it
    // through eventFilter.
    lblLimitRes[i]->installEventFilter(this);
    if (i == 1) {
      QFont b = lblLimitRes[i]->font();
      b.setBold(true);
      lblLimitRes[i]->setFont(b);
    }
    y += 22;
  }
  Label3 = label("Label3", QStringLiteral("Note: These limits apply to internal rendering of graphics and video. "
                                          "Actual maximum size will depend on your video hardware and display"),
                 34);
  lblFSMon = named(new QLabel(QStringLiteral("Fullscreen Monitor:"), this), "lblFSMon",
                   QStringLiteral("Fullscreen Monitor:"));
  lblFSMon->setGeometry(12, y, 120, 22);
  cmbFSMon = named(new QComboBox(this), "cmbFSMon", QStringLiteral("Fullscreen Monitor"));
  cmbFSMon->setGeometry(136, y, 220, 22);
  cmdApplyMon = named(new QPushButton(QStringLiteral("&Apply"), this), "cmdApplyMon", QStringLiteral("Apply"));
  cmdApplyMon->setGeometry(362, y, 86, 24);
  y += 32;
  OKButton = named(new QPushButton(QStringLiteral("&Close"), this), "OKButton", QStringLiteral("Close"));
  OKButton->setGeometry(362, y, 86, 26);

  connect(chkKeepCamOpen, &QCheckBox::toggled, this, [](bool on) {
    storeShared(m::ProgramVideoSettings.keepCameraOpen, on ? 1 : 0);
  });
  connect(chkDebug, &QCheckBox::toggled, this, [](bool on) {
    const int32_t v = on ? 1 : 0;
    storeShared(m::ProgramVideoSettings.showTestPattern, v);
    auto& c = advancedVideoCalls();
    quietly([&] {
      if (c.doDebug) c.doDebug(v);
    });
    quietly([&] {
      if (c.kSettingsChanged) c.kSettingsChanged();
    });
  });
  connect(cmbPerc, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Form_Load reads the stored percentage after filling this list, and the first entry added
    // moves the position to 0. Without this test that 0 would be stored before the real value is
    // read.
    if (loading_) return;
    storeShared(m::ProgramVideoSettings.overscanIndex, i);
    auto& c = advancedVideoCalls();
    quietly([&] {
      if (c.kSettingsChanged) c.kSettingsChanged();
    });
    quietly([&] {
      if (c.bgChanged) c.bgChanged();
    });
  });
  for (int i = 0; i < 4; ++i)
    connect(opLimitRes[i], &QRadioButton::toggled, this, [i](bool on) {
      // A change of choice signals twice, once for the button going off and once for the one going
      // on. The second carries the new limit.
      if (on) storeShared(m::ProgramVideoSettings.renderLimit, i);
    });
  connect(cmbFSMon, &QComboBox::currentIndexChanged, this, [this] { cmbFSMon_Click(); });
  connect(cmdApplyMon, &QPushButton::clicked, this, [this] { cmdApplyMon_Click(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { close(); });
  // Escape goes through close() and so through closeEvent. QDialog's own handling of the key
  // rejects the dialog without a close event, which would leave the test pattern on.
  OKButton->setShortcut(Qt::Key_Escape);
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { quietly([this] { m::KeepFormOnScreen(this); }); });
  Form_Load();
}

frmAdvancedVideo::~frmAdvancedVideo() {
  quietly([this] { VisualStyles::RemoveFormTheme(this); });
}

// Sets the controls from the shared settings. loading_ covers the two lists and has to be cleared
// again at the end, or later choices would be ignored. The check box and the radio buttons are not
// covered: their handlers write back the value just loaded, in its normal form.
void frmAdvancedVideo::Form_Load() {
  quietly([this] { VisualStyles::ApplyFormTheme(this); });
  m::AdvancedOptionsOpen = -1;
  updateOS();
  loading_ = true;
  cmbPerc->clear();
  for (int i = 0; i <= 20; ++i) cmbPerc->addItem(QStringLiteral("%1%").arg(i));
  const int32_t over = loadShared(m::ProgramVideoSettings.overscanIndex);
  // A stored value outside 0 to 20 selects nothing, and it stays stored because the handler is
  // held back.
  cmbPerc->setCurrentIndex(over >= 0 && over <= 20 ? over : -1);
  // The two remainders fold any stored number into 0 to 3, negative ones too: -1 gives -1, then 3,
  // then 3. The array index is then valid whatever was stored.
  opLimitRes[static_cast<size_t>(((loadShared(m::ProgramVideoSettings.renderLimit) % 4) + 4) % 4)]
      ->setChecked(true);
  // Odd values count as ticked, so both 1 and -1 tick the box.
  chkKeepCamOpen->setChecked(loadShared(m::ProgramVideoSettings.keepCameraOpen) % 2 != 0);
  // The monitors are read afresh before they are counted, since positions in the list below are
  // later used as indexes into Monitors.
  quietly([] { m::RefreshMonitorList(); });
  cmbFSMon->clear();
  cmbFSMon->addItem(QStringLiteral("Default (first non-primary)"));
  const int n = monitorCount();
  const QPoint chosen = advancedVideoCalls().outputMonitor ? advancedVideoCalls().outputMonitor()
                                                           : QPoint(1, 1);
  // With one or two monitors there is at most one besides the primary, and the default entry
  // already means that one.
  if (n < 3) {
    cmbFSMon->setCurrentIndex(0);
    cmbFSMon->setEnabled(false);
    lblFSMon->setEnabled(false);
  } else {
    cmbFSMon->setEnabled(true);
    lblFSMon->setEnabled(true);
    // The output's monitor is known by its left and top corner, not by a number. The list starts
    // with nothing selected and stays blank if no present monitor has that corner.
    cmbFSMon->setCurrentIndex(-1);
    for (int i = 1; i <= n; ++i) {
      const m::MonitorEntry& e = m::Monitors[static_cast<size_t>(i)];
      const QString name = e.handle ? e.handle->name() : QStringLiteral("Monitor %1").arg(i);
      cmbFSMon->addItem(QStringLiteral("%1 (%2x%3)").arg(m::TrimAtNul(name)).arg(e.right - e.left).arg(e.bottom - e.top));
      if (e.left == chosen.x() && e.top == chosen.y()) cmbFSMon->setCurrentIndex(i);
    }
    if (chosen.x() == 1) cmbFSMon->setCurrentIndex(0);
  }
  cmdApplyMon->setEnabled(false);
  loading_ = false;
  tmrOnScreen.start();
}

// Overscan and the test pattern can be set just while showCdgOnTv is on. When it is off, Label2
// says in bold what has to be turned on first.
void frmAdvancedVideo::updateOS() {
  const bool on = loadShared(m::ProgramVideoSettings.showCdgOnTv) != 0;
  for (QWidget* w : {static_cast<QWidget*>(chkDebug), static_cast<QWidget*>(cmbPerc),
                     static_cast<QWidget*>(lOSLabel)})
    w->setEnabled(on);
  Label2->setText(on ? QStringLiteral("Use 0% for Optimal Results unless your TV/monitor cuts off some of the picture")
                     : QStringLiteral("Enable Full Screen in order to adjust Overscan settings"));
  QFont f = Label2->font();
  f.setBold(!on);
  Label2->setFont(f);
}

void frmAdvancedVideo::cmbFSMon_Click() {
  if (loading_) return;
  const int i = cmbFSMon->currentIndex();
  // The default entry takes position 0, so position i is monitor i. The upper bound covers a
  // Monitors list that has become shorter than the combo box. The default entry, or no selection,
  // hides a label still on show.
  if (i > 0 && i < static_cast<int>(m::Monitors.size())) {
    const m::MonitorEntry& e = m::Monitors[static_cast<size_t>(i)];
    const QString text = cmbFSMon->itemText(i);
    // The part after the last backslash is shown: "\\.\DISPLAY2 (1920x1080)" becomes "DISPLAY2
    // (1920x1080)". With no backslash the position is -1 and the whole text is kept.
    frmMonitorID::instance()->ShowYourself(e.left, e.top, text.mid(text.lastIndexOf(u'\\') + 1));
  } else if (frmMonitorID::instance()->isVisible()) {
    frmMonitorID::instance()->hide();
  }
  cmdApplyMon->setEnabled(true);
}

// The new corner must be in place before cdgSet is called on the output window. The corner is
// stored even when no output window exists to take it.
void frmAdvancedVideo::cmdApplyMon_Click() {
  cmdApplyMon->setEnabled(false);
  const int i = cmbFSMon->currentIndex();
  int32_t x = 1, y = 1;
  if (i > 0 && i < static_cast<int>(m::Monitors.size())) {
    x = m::Monitors[static_cast<size_t>(i)].left;
    y = m::Monitors[static_cast<size_t>(i)].top;
  }
  auto& c = advancedVideoCalls();
  if (c.setOutputMonitor) c.setOutputMonitor(x, y);
  zelSetRegInt("Video FS Monitor X", x);
  zelSetRegInt("Video FS Monitor Y", y);
  quietly([&] {
    if (c.cdgSet) c.cdgSet();
  });
}

void frmAdvancedVideo::closeEvent(QCloseEvent* e) {
  // Unticking the box runs its handler, which turns the test pattern off and announces the
  // settings. With the box already clear the announcement is made here, so closing makes it in
  // both cases.
  if (chkDebug->isChecked()) {
    chkDebug->setChecked(false);
  } else {
    quietly([] {
      if (auto& f = advancedVideoCalls().kSettingsChanged) f();
    });
  }
  m::AdvancedOptionsOpen = 0;
  e->accept();
}

bool frmAdvancedVideo::eventFilter(QObject* watched, QEvent* e) {
  // The release is just watched: it passes on to the base class, and the label still gets it.
  if (e->type() == QEvent::MouseButtonRelease)
    for (int i = 0; i < 4; ++i)
      if (watched == lblLimitRes[i]) opLimitRes[i]->setChecked(true);
  return QDialog::eventFilter(watched, e);
}

}  // namespace zel::app
