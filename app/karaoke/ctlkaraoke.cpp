/*
 * Lays out the karaoke preview with its slider, buttons and two context menus, and passes the
 * user's choices on to callbacks, stored settings and the output window. Drags, wheel turns,
 * double clicks and resets move the cap through setSliderPos, which applies the delay with
 * ApplySyncSlider. Display toggles write shared fields and then call settingsChanged. The CDG
 * button leads the output switch; the menu entry and outside callers act through it. DoInit must
 * run after construction to load the stored sync state.
 */
#include "app/karaoke/ctlkaraoke.h"

#include <QLocale>
#include <QMouseEvent>

#include "app/common/quietly.h"
#include "app/common/visualstyles.h"
#include "app/karaoke/karaokeseams.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/shell/vbmath.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

void settingsChanged() {
  if (auto& f = karaokeCalls().kSettingsChanged) f();
}

void updateAdvancedVideo() {
  if (m::AdvancedOptionsOpen == -1 && karaokeCalls().updateAdvancedVideo)
    karaokeCalls().updateAdvancedVideo();
}

// Does nothing until both the main window and its karaoke output exist.
void cdgSet() {
  if (frmMain* f = frmMain::instance(); f && f->karaokeOutput()) f->karaokeOutput()->cdgSet();
}

QWidget* plainBox(QWidget* parent, const char* name, QColor colour) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
  // A plain child QWidget does not paint its Window colour unless this is on.
  w->setAutoFillBackground(true);
  return w;
}

}  // namespace

// Builds the widgets and menus but applies no delay and stores nothing; the children belong to
// this parent, which deletes them.
ctlKaraoke::ctlKaraoke(QWidget* parent) : QWidget(parent) {
  setObjectName("ctlKaraoke");
  setAccessibleName(QStringLiteral("Karaoke preview"));
  resize(392, 253);
  kPreview = new widgets::SurfaceWidget(this);
  kPreview->setObjectName("kPreview");
  kPreview->setAccessibleName(QStringLiteral("Karaoke screen preview"));
  kPreview->setGeometry(0, 0, 392, 222);
  pSliderBG = plainBox(this, "pSliderBG", QColor(0x20, 0x20, 0x20));
  pSliderBG->setAccessibleName(QStringLiteral("Karaoke sync"));
  pSliderBG->setGeometry(134, 224, 93, 29);
  pSliderCap = plainBox(pSliderBG, "pSliderCap", QColor(0xA0, 0xA0, 0xA0));
  pSliderCap->setAccessibleName(QStringLiteral("Karaoke sync position"));
  pSliderCap->setGeometry(kCentre, 4, 13, 21);
  Label1 = new QLabel(QStringLiteral("SYNC:\n0.00s"), this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  cmdReset = new QPushButton(QStringLiteral("R&eset"), this);
  cmdReset->setObjectName("cmdReset");
  cmdReset->setAccessibleName(QStringLiteral("Reset"));
  cmdSettings = new QPushButton(QStringLiteral("&Config"), this);
  cmdSettings->setObjectName("cmdSettings");
  cmdSettings->setAccessibleName(QStringLiteral("Config"));
  chkShowCDG = new QPushButton(QStringLiteral("CDG Window"), this);
  chkShowCDG->setObjectName("chkShowCDG");
  chkShowCDG->setCheckable(true);
  chkShowCDG->setAccessibleName(QStringLiteral("CDG Window"));
  // toggled fires for changes from code too, as a click would.
  connect(chkShowCDG, &QPushButton::toggled, this, [this](bool on) { chkShowCDG_Toggled(on); });
  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdSettings, &QPushButton::clicked, this, [this] { openLayoutEditor(); });
  tmrForceRefresh.setInterval(1000);
  tmrForceRefresh.setSingleShot(true);
  connect(&tmrForceRefresh, &QTimer::timeout, this, [this] { doRefresh(); });
  for (QWidget* w : {static_cast<QWidget*>(kPreview), pSliderBG, pSliderCap,
                     static_cast<QWidget*>(Label1), static_cast<QWidget*>(cmdReset)})
    w->installEventFilter(this);

  mnuRC = new QMenu(this);
  mnuRC->setObjectName("mnuRC");
  mnuCDG = mnuRC->addAction(QStringLiteral("Show Video Window"));
  mnuCDG->setObjectName("mnuCDG");
  mnuCDG->setCheckable(true);
  connect(mnuCDG, &QAction::triggered, this, [this] { mnuCDG_Click(); });
  mnuRC->addSeparator();
  menuToggle(mnuRC, "mnuTrans", QStringLiteral("Transparent Behind CDG Lyrics"),
             &m::KScreenLayout.lyricsBackground);
  menuToggle(mnuRC, "mnuEnhance", QStringLiteral("Enhance CDG Colors"),
             &m::KScreenLayout.enhanceColours);
  menuToggle(mnuRC, "mnuAA", QStringLiteral("Anti-Alias CDG Karake Lyrics"),
             &m::KScreenLayout.smoothCdg);
  mnuRC->addSeparator();
  menuToggle(mnuRC, "mnukHideOverlay", QStringLiteral("Hide Overlay on Karaoke (Full-Screen Lyrics)"),
             &m::ProgramVideoSettings.noOverlayOnKaraoke);
  menuToggle(mnuRC, "mnuvHideOverlay", QStringLiteral("Hide Overlay on Video Playback"),
             &m::ProgramVideoSettings.noOverlayOnVideo);
  mnuRC->addSeparator();
  mnuCorruptCDG = mnuRC->addMenu(QStringLiteral("Corrupt CDG Color Override..."));
  mnuCorruptCDG->setObjectName("mnuCorruptCDG");
  const char* overrides[4] = {"Default (No Override)", "First Good Color Table",
                              "Alternate Color Table 1", "Alternate Color Table 2"};
  for (int i = 0; i < 4; ++i) {
    mnuOverride[i] = mnuCorruptCDG->addAction(QString::fromUtf8(overrides[i]));
    mnuOverride[i]->setObjectName(QStringLiteral("mnuOverride_%1").arg(i));
    mnuOverride[i]->setCheckable(true);
    connect(mnuOverride[i], &QAction::triggered, this, [i] {
      storeShared(m::KScreenLayout.colourOverride, i);
      settingsChanged();
    });
  }
  mnuRC->addSeparator();
  QAction* settings = mnuRC->addAction(QStringLiteral("Configure Screen Layout..."));
  settings->setObjectName("mnuSettings");
  connect(settings, &QAction::triggered, this, [this] { openLayoutEditor(); });
  mnuSmallerSep = mnuRC->addSeparator();
  mnuSmaller = mnuRC->addAction(QStringLiteral("Use Smaller Window"));
  mnuSmaller->setObjectName("mnuSmaller");
  mnuSmaller->setCheckable(true);
  connect(mnuSmaller, &QAction::triggered, this, [this] { UseSmaller_Click(); });

  mnuSyncRC = new QMenu(this);
  mnuSyncRC->setObjectName("mnuSyncRC");
  QAction* reset = mnuSyncRC->addAction(QStringLiteral("Reset to Zero"));
  reset->setObjectName("mnuPSReset");
  connect(reset, &QAction::triggered, this, [this] { cmdReset_Click(); });
  mnuSyncRC->addSeparator();
  QMenu* header = mnuSyncRC->addMenu(QStringLiteral("Auto Reset..."));
  header->setObjectName("mnuSyncResetHeader");
  const char* modes[3] = {nullptr, "At Program Launch", "Never (Always Save)"};
  for (int i = 1; i <= 2; ++i) {
    mnuSyncReset[i] = header->addAction(QString::fromUtf8(modes[i]));
    mnuSyncReset[i]->setObjectName(QStringLiteral("mnuSyncReset_%1").arg(i));
    mnuSyncReset[i]->setCheckable(true);
    connect(mnuSyncReset[i], &QAction::triggered, this, [this, i] { setSyncReset(i); });
  }
  mnuSyncRC->addSeparator();
  mnuRange1 = mnuSyncRC->addAction(QStringLiteral("Normal Range (+/- 2 Seconds)"));
  mnuRange1->setObjectName("mnuRange1");
  mnuRange1->setCheckable(true);
  connect(mnuRange1, &QAction::triggered, this, [this] { setRange(0); });
  mnuRange2 = mnuSyncRC->addAction(QStringLiteral("Wider Range (+/- 4 Seconds)"));
  mnuRange2->setObjectName("mnuRange2");
  mnuRange2->setCheckable(true);
  connect(mnuRange2, &QAction::triggered, this, [this] { setRange(1); });
  mnuSyncRC->addSeparator();
  mnuCancel1 = mnuSyncRC->addAction(QStringLiteral("Cancel"));
  mnuCancel1->setObjectName("mnuCancel1");
  // A click flips a checkable action by itself, so the marks are set again from the real state
  // whenever the menu opens.
  connect(mnuSyncRC, &QMenu::aboutToShow, this, [this] {
    mnuSyncReset[1]->setChecked(resetMode_ == 1);
    mnuSyncReset[2]->setChecked(resetMode_ == 2);
    mnuRange1->setChecked(wide_ == 0);
    mnuRange2->setChecked(wide_ == 1);
  });
  // The design layout; the slider is applied first by DoInit, which reads the stored delay.
  placeControls();
}

// Adds an on/off entry tied to a shared field: a click turns 1 into 0 and any other value into 1.
// It works from the field, not from its own check mark. The pointer is kept in the lambda and in
// toggles_, so the field must outlive this control.
QAction* ctlKaraoke::menuToggle(QMenu* menu, const char* name, const QString& caption,
                                int32_t* field) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setCheckable(true);
  connect(a, &QAction::triggered, this, [field] {
    storeShared(*field, loadShared(*field) == 1 ? 0 : 1);
    settingsChanged();
  });
  toggles_.push_back({a, field});
  return a;
}

int ctlKaraoke::sliderPos() const { return pSliderCap->x(); }

// Clamps to 0..80, so a caller may pass a position off the track; the delay is applied even when
// the cap did not move.
void ctlKaraoke::setSliderPos(int l) {
  pSliderCap->move(std::clamp(l, 0, kMax), pSliderCap->y());
  ApplySyncSlider();
}

// Turns the cap position into a delay, hands it to setKSync, stores it and updates the label. A
// cap at 60 gives k = 20 and "+1.00s"; in the wide range the same k reads "+2.00s". The full
// travel is k from -40 to 40. The decimal sign follows the locale.
void ctlKaraoke::ApplySyncSlider() {
  const int k = sliderPos() - kCentre;
  quietly([k] {
    if (auto& f = karaokeCalls().setKSync) f(k);
  });
  zelSetRegInt("Karaoke Frame Delay", k);
  double seconds = k / 20.0;
  if (wide_ == 1) seconds *= 2;
  const QString prefix = m::Options.SmallerPreview != 0 ? QString() : QStringLiteral("SYNC:\n");
  const QString sign = seconds > 0 ? QStringLiteral("+") : QString();
  Label1->setText(prefix + sign + QLocale().toString(seconds, 'f', 2) + QStringLiteral("s"));
  QPalette pal = Label1->palette();
  pal.setColor(QPalette::WindowText, k == 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFF, 0x80, 0x40));
  Label1->setPalette(pal);
  cmdReset->setEnabled(k != 0);
}

// Centres or steps the slider. One pixel is 0.05 s in the normal range and 0.1 s in the wide one,
// so steps of 2 and 1 pixels both change the delay by 0.1 s. Near an end it jumps to the limit: in
// the normal range 74 goes up to 76, but 75 straight to 80.
void ctlKaraoke::sliderDblClick(int mark) {
  const int l = sliderPos();
  int next = l;
  if (mark == 0) {
    next = kCentre;
  } else if (mark == 1) {
    next = l < 75 ? l + (wide_ == 1 ? 1 : 2) : kMax;
  } else if (mark == 2) {
    next = l > 5 ? l - (wide_ == 1 ? 1 : 2) : 0;
  } else {
    ApplySyncSlider();
    return;
  }
  if (next != l) setSliderPos(next);
}

// Remembers where in the cap it was gripped; grab_ is an optional because 0 is a valid grip.
void ctlKaraoke::dragStart(int xInCap) { grab_ = xInCap; }

// The pointer is given relative to the cap, which moves along with it, so the cap's own position
// is added back. Gripped at 5 with the cap at 40, a pointer at 12 gives 12 + 40 - 5 = 47.
void ctlKaraoke::dragMove(int xInCap) {
  if (!grab_) return;
  const int l = sliderPos();
  const int next = std::clamp(xInCap + l - *grab_, 0, kMax);
  if (next != l) setSliderPos(next);
}

void ctlKaraoke::dragEnd() { grab_.reset(); }

void ctlKaraoke::cmdReset_Click() { setSliderPos(kCentre); }

// Switches the range and moves the cap so that the delay in seconds stays about the same. Going
// wide, 60 becomes 40 + 20 / 2 = 50, "+1.00s" both times. Odd offsets are rounded to a whole
// pixel, and going back clamps a delay beyond 2 seconds: 75 would give 110 and ends at 80.
void ctlKaraoke::setRange(int wide) {
  const bool changed = wide != wide_;
  wide_ = wide;
  zelSetRegInt("Double Vid Sync Range", wide);
  const int l = sliderPos();
  if (!changed || l == kCentre) return;
  if (wide == 1) setSliderPos(kCentre + vb::Round((l - kCentre) / 2.0));
  else setSliderPos(std::clamp(kCentre + (l - kCentre) * 2, 0, kMax));
}

// Takes effect at the next start, when DoInit restores the stored delay in mode 2 alone.
void ctlKaraoke::setSyncReset(int mode) {
  resetMode_ = mode;
  zelSetRegInt("Karaoke Sync Reset", mode);
}

// Goes through the button, so a real change runs chkShowCDG_Toggled; setting the state it already
// has emits nothing.
void ctlKaraoke::UpdateCheck(int32_t on) { chkShowCDG->setChecked(on != 0); }

void ctlKaraoke::resetShow() { chkShowCDG->setChecked(false); }

void ctlKaraoke::mnuCDG_Click() { chkShowCDG->setChecked(!chkShowCDG->isChecked()); }

// Publishes the output switch. When the output window hides itself it sets the shared field first
// and then updates the button through UpdateCheck; the comparison sees that the two agree and
// stops, so cdgSet is not called again from within itself.
void ctlKaraoke::chkShowCDG_Toggled(bool on) {
  const int32_t state = on ? 1 : 0;
  if (state == loadShared(m::ProgramVideoSettings.showCdgOnTv)) return;
  storeShared(m::ProgramVideoSettings.showCdgOnTv, state);
  quietly([] { cdgSet(); });
  quietly([] { updateAdvancedVideo(); });
  tmrForceRefresh.start(1000);
}

// Repaints the controls at once, leaving out the preview surface. A direct call also cancels a
// refresh that is still pending.
void ctlKaraoke::doRefresh() {
  tmrForceRefresh.stop();
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w != kPreview) w->repaint();
  update();
}

void ctlKaraoke::doDebug(int32_t d) {
  const bool shown = d != 1;
  for (QWidget* w : {static_cast<QWidget*>(kPreview), pSliderBG, static_cast<QWidget*>(Label1),
                     static_cast<QWidget*>(cmdReset), static_cast<QWidget*>(cmdSettings),
                     static_cast<QWidget*>(chkShowCDG)})
    w->setVisible(shown);
}

bool ctlKaraoke::smallerLayout() const {
  return m::Options.SmallerPreview != 0 && m::SeparateWindows != 0;
}

void ctlKaraoke::UseSmaller_Click() {
  if (initialised_) {
    m::Options.SmallerPreview = 1 - m::Options.SmallerPreview;
    quietly([] { saveProgramOptions(m::Options); });
  }
  layoutControls();
}

// The label is rewritten after placing since its "SYNC:" prefix depends on the size option;
// Resized comes last, when the new size is set.
void ctlKaraoke::layoutControls() {
  placeControls();
  ApplySyncSlider();
  emit Resized();
}

// Sets fixed pixel places for both layouts. The cap keeps its x, which holds the delay, and just
// its y within the track changes.
void ctlKaraoke::placeControls() {
  const bool small = smallerLayout();
  if (small) {
    kPreview->resize(286, 161);
    cmdSettings->setGeometry(4, 165, 49, 21);
    Label1->setGeometry(54, 168, 45, 17);
    pSliderBG->setGeometry(100, 157, 93, 29);
    cmdReset->setGeometry(196, 165, 43, 21);
    chkShowCDG->setGeometry(242, 165, 41, 21);
    chkShowCDG->setText(QStringLiteral("CDG"));
    pSliderCap->move(pSliderCap->x(), 6);
    resize(4290 / 15, 2835 / 15);
  } else {
    kPreview->resize(392, 222);
    cmdSettings->setGeometry(4, 226, 69, 26);
    // 34 wide in the layout (80 to 114), too narrow for a bold "+1.00s": it takes the gaps beside it
    // towards the Config button and the track, centred where the layout centres it.
    Label1->setGeometry(74, 225, 46, 29);
    pSliderBG->setGeometry(134, 224, 93, 29);
    cmdReset->setGeometry(236, 226, 43, 26);
    chkShowCDG->setGeometry(284, 226, 105, 26);
    chkShowCDG->setText(QStringLiteral("CDG Window"));
    pSliderCap->move(pSliderCap->x(), 4);
    resize(5880 / 15, 3795 / 15);
  }
  chkShowCDG->setAccessibleName(chkShowCDG->text());
}

// Loads the stored sync state and applies it; later calls return at once. The cap is centred and
// applied first, which stores a zero delay, then a kept delay is put back: a stored -10 moves the
// cap to 30, -0.50 s in the normal range.
void ctlKaraoke::DoInit() {
  if (initOnce_) return;
  initOnce_ = true;
  for (QWidget* w : findChildren<QWidget*>()) quietly([w] { VisualStyles::ApplyControlTheme(w); });
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
  setPalette(pal);
  setAutoFillBackground(true);
  // Read before the first application of the slider, which overwrites the stored delay.
  resetMode_ = zelGetRegInt("Karaoke Sync Reset", 1);
  wide_ = zelGetRegInt("Double Vid Sync Range", 0) == 1 ? 1 : 0;
  const int stored = resetMode_ == 2 ? zelGetRegInt("Karaoke Frame Delay", 0) : 0;
  pSliderCap->move(kCentre, pSliderCap->y());
  layoutControls();
  storeShared(m::KScreenLayout.colourOverride, 0);
  // A stored value outside the slider's travel is dropped, which leaves the zero applied above.
  if (stored >= -40 && stored <= 40) setSliderPos(kCentre + stored);
  mnuCancel1->setText(QStringLiteral("Cancel\tESC"));
  mnuSmaller->setVisible(m::SeparateWindows != 0);
  mnuSmallerSep->setVisible(m::SeparateWindows != 0);
  initialised_ = true;
}

// Sets the check marks from the current state just before the menu opens, as clicks alone could
// leave two override entries checked or the active one unchecked.
QMenu* ctlKaraoke::prepareMenu() {
  mnuCDG->setChecked(chkShowCDG->isChecked());
  for (const Toggle& t : toggles_) t.action->setChecked(loadShared(*t.field) == 1);
  mnuCorruptCDG->setEnabled(m::ScreenMode == 1);
  const int32_t o = loadShared(m::KScreenLayout.colourOverride);
  for (int i = 0; i < 4; ++i) mnuOverride[i]->setChecked(o == i);
  mnuSmaller->setChecked(m::Options.SmallerPreview == 1);
  return mnuRC;
}

// Opens the layout editor unless it is already visible. The list panel and, when shown, the
// playlist player get their preStop before the editor opens.
void ctlKaraoke::openLayoutEditor() {
  KaraokeCalls& c = karaokeCalls();
  if (c.layoutEditorVisible && c.layoutEditorVisible()) return;
  quietly([] {
    if (m::SearchPanel) m::SearchPanel->preStop();
  });
  quietly([&c] {
    if (m::Options.PlaylistPlayerShown == 1 && c.playlistPreStop) c.playlistPreStop();
  });
  quietly([&c] {
    if (c.showLayoutEditor) c.showLayoutEditor();
  });
}

// Handles the mouse for the child widgets. Marked clicks, which carry wheel turns, are sorted out
// first by event type. Preview events are watched but not consumed, while left presses and drags
// on the cap and double clicks on the slider return true and stop here.
bool ctlKaraoke::eventFilter(QObject* watched, QEvent* e) {
  const bool onSlider = watched == pSliderCap || watched == pSliderBG;
  if (e->type() == widgets::MarkedClickEvent::eventType()) {
    auto* mc = static_cast<widgets::MarkedClickEvent*>(e);
    if (onSlider && (mc->mark() == 1 || mc->mark() == 2)) {
      sliderDblClick(mc->mark());
      e->accept();
      return true;
    }
    return false;
  }
  auto* me = dynamic_cast<QMouseEvent*>(e);
  if (!me) return false;
  if (watched == kPreview) {
    if (e->type() == QEvent::MouseButtonPress) doRefresh();
    if (e->type() == QEvent::MouseButtonRelease) {
      quietly([] { m::ClickMainWindow(); });
      if (me->button() == Qt::RightButton) prepareMenu()->popup(me->globalPosition().toPoint());
    }
    return false;
  }
  // Qt sends the double click in place of a second press, so no drag starts here.
  if (e->type() == QEvent::MouseButtonDblClick && onSlider) {
    sliderDblClick(0);
    return true;
  }
  if (watched == pSliderCap) {
    if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
      dragStart(vb::Round(me->position().x()));
      return true;
    }
    // During a move button() is empty; the held buttons are in buttons().
    if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) {
      dragMove(vb::Round(me->position().x()));
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonRelease) {
    if (watched == pSliderCap) dragEnd();
    if (me->button() == Qt::RightButton && (onSlider || watched == Label1 || watched == cmdReset)) {
      mnuSyncRC->popup(me->globalPosition().toPoint());
      return true;
    }
  }
  return false;
}

}  // namespace zel::app
