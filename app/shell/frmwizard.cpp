/*
 * Leads the user through a welcome frame and four pages, collecting start-up settings. The
 * constructor builds the widgets and then Form_Load fills them from copy_, a working copy of the
 * global options. Most handlers change only copy_, and SaveAndExit publishes it; the window layout
 * and the disk setting take effect outside the copy straight away. Next and Back move page_, and
 * showPage brings the stack, header and buttons into line with it. The visible and extra line
 * boxes depend on each other, so each refill blocks signals and passes the result on by an
 * explicit call. The dialog cannot be closed until it is finished.
 */
#include "app/shell/frmwizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <algorithm>

#include "app/shell/formwindow.h"
#include "app/common/visualstyles.h"
#include "app/widgets/captions.h"
#include "app/widgets/formfonts.h"

namespace zel::app {

namespace {

constexpr int kClientWidth = 485, kClientHeight = 312;  // 7,365 x 5,130 twips with its frame
const QString kNext = QStringLiteral("&Next >>");
const QString kFinish = QStringLiteral("Fi&nish");

// The parent owns the new label. Plain text is forced so that Qt does not guess at markup in the
// caption. A name is given only where one is passed; purely decorative captions stay unnamed.
QLabel* label(const QString& text, QWidget* parent, const QRect& g, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(g);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

QCheckBox* check(const QString& text, QWidget* parent, const QRect& g, const char* name) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QLatin1String(name));
  // The colon belongs to the visible layout and is removed from the name a screen reader gets.
  c->setAccessibleName(widgets::shownCaption(text).remove(u':'));
  c->setGeometry(g);
  return c;
}

}  // namespace

void WindowTypePreview::setKind(int kind) {
  kind_ = kind;
  update();
}

void WindowTypePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
  const QColor frame(0xC0, 0xC0, 0xC0), deck(0x50, 0x70, 0xA0), list(0x60, 0x60, 0x60),
      video(0x30, 0x30, 0x30);
  // The outline is drawn first and the title strip is then laid inside it, one pixel in from the
  // left and top.
  auto window = [&](const QRect& r) {
    p.setPen(frame);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(r);
    p.fillRect(QRect(r.x() + 1, r.y() + 1, r.width() - 1, 5), QColor(0x80, 0x80, 0x80));
  };
  auto decks = [&](const QRect& r, int n) {
    // n boxes need n + 1 gaps of 2 pixels. In the single-window picture at width 176 the strip is
    // 160 wide, so each of 5 decks gets (160 - 12) / 5 = 29 pixels and 3 pixels stay empty on the
    // right.
    const int w = (r.width() - (n + 1) * 2) / n;
    for (int i = 0; i < n; ++i) p.fillRect(QRect(r.x() + 2 + i * (w + 2), r.y(), w, r.height()), deck);
  };
  const int w = width(), h = height();
  if (kind_ == 0) {
    // One window: the decks above, the song lists and the karaoke preview below.
    const QRect main(6, 6, w - 12, h - 12);
    window(main);
    decks(QRect(main.x() + 2, main.y() + 10, main.width() - 4, main.height() / 2 - 12), 5);
    p.fillRect(QRect(main.x() + 4, main.y() + main.height() / 2 + 2, main.width() * 2 / 3,
                     main.height() / 2 - 8), list);
    p.fillRect(QRect(main.x() + main.width() * 2 / 3 + 8, main.y() + main.height() / 2 + 2,
                     main.width() / 3 - 12, main.height() / 2 - 8), video);
  } else {
    // The decks in one window, the song lists and the preview in two more.
    const QRect main(4, 4, w - 30, h / 2 - 6);
    window(main);
    decks(QRect(main.x() + 2, main.y() + 10, main.width() - 4, main.height() - 14), 5);
    const QRect search(14, h / 2 + 4, w * 3 / 5 - 14, h / 2 - 10);
    window(search);
    p.fillRect(search.adjusted(3, 9, -3, -3), list);
    const QRect preview(w * 3 / 5 + 6, h / 2 + 12, w * 2 / 5 - 12, h / 2 - 18);
    window(preview);
    p.fillRect(preview.adjusted(3, 9, -3, -3), video);
  }
}

frmWizard::frmWizard(QWidget* parent, DeviceSource devices)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      devices_(std::move(devices)) {
  // An empty source falls back to the system's devices, so devices_ can be called without a check
  // later.
  if (!devices_) devices_ = [] { return mdlAPI::SystemSoundDevices(); };
  setObjectName(QStringLiteral("frmWizard"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9 Configuration Wizard"));
  setModal(true);
  handle_ = std::make_unique<FormHandle>(this);
  buildPages();
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { mdlAPI::KeepFormOnScreen(this); });
  // Needs the finished widgets of buildPages, since it fills and ticks them without null checks.
  Form_Load();
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

frmWizard::~frmWizard() { VisualStyles::RemoveFormTheme(this); }

// Form_Load is cut into several of these steps, so a failure in one, such as the sound devices,
// still lets the later ones run, including the one that enables the dialog again. Only exceptions
// derived from std::exception are caught.
void frmWizard::step(const char* procedure, const std::function<void()>& fn) {
  // Each statement's error is logged and the procedure goes on.
  try {
    fn();
  } catch (const std::exception& e) {
    mdlAPI::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) +
                    QStringLiteral(") line 0 in procedure ") + QLatin1String(procedure) +
                    QStringLiteral(" of Form frmWizard"));
  }
}

void frmWizard::buildPages() {
  setFixedSize(kClientWidth, kClientHeight);
  lblHeader = label(QStringLiteral("Welcome"), this, QRect(10, 10, 465, 28), "lblHeader");
  lblHeader->setFont(widgets::formsFont(15, true));

  pages = new QStackedWidget(this);
  pages->setObjectName(QStringLiteral("pages"));
  pages->setGeometry(4, 48, 477, 218);

  // The welcome frame.
  auto* welcome = new QWidget;
  welcome->setObjectName(QStringLiteral("fraWelcome"));
  lblWelcome = label({}, welcome, QRect(8, 4, 461, 206), "lblWelcome");
  lblWelcome->setWordWrap(true);
  lblWelcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The order of the addWidget calls matters: the welcome frame takes stack index 0, so page p
  // sits at index p + 1, which showPage relies on.
  pages->addWidget(welcome);

  // Page 0: interface and layout.
  auto* interface = new QWidget;
  interface->setObjectName(QStringLiteral("fraPage_0"));
  label(QStringLiteral("Main Window Layout:"), interface, QRect(8, 2, 270, 20));
  const QString types[2] = {QStringLiteral("Use Single Integrated Window"),
                            QStringLiteral("Use Separate Windows (Classic Zel)")};
  for (int i = 0; i < 2; ++i) {
    optWindowType[i] = new QRadioButton(interface);
    optWindowType[i]->setObjectName(QStringLiteral("optWindowType_%1").arg(i));
    optWindowType[i]->setAccessibleName(types[i]);
    optWindowType[i]->setGeometry(12, 26 + i * 26, 20, 22);
    lblWindowType[i] = label(types[i], interface, QRect(34, 26 + i * 26, 240, 22));
    lblWindowType[i]->setObjectName(QStringLiteral("lblWindowType_%1").arg(i));
    // The caption is a separate label and not part of the radio button, so a click on it has to be
    // picked up through eventFilter.
    lblWindowType[i]->installEventFilter(this);
    // clicked fires for the user's action but not for setChecked(), which lets optWindowType_Click
    // set the button without calling itself again.
    connect(optWindowType[i], &QRadioButton::clicked, this, [this, i] { optWindowType_Click(i); });
  }
  picPreview = new WindowTypePreview(interface);
  picPreview->setObjectName(QStringLiteral("picPreview"));
  picPreview->setAccessibleName(QStringLiteral("Window layout preview"));
  picPreview->setGeometry(292, 4, 176, 104);
  chkPlaylist = check(QStringLiteral("Show Playlist Player Line (Recommended)"), interface,
                      QRect(8, 118, 360, 22), "chkPlaylist");
  label(QStringLiteral("Player Lines:"), interface, QRect(8, 152, 90, 22));
  cmbNumLines = new QComboBox(interface);
  cmbNumLines->setObjectName(QStringLiteral("cmbNumLines"));
  cmbNumLines->setAccessibleName(QStringLiteral("Visible player lines"));
  cmbNumLines->setGeometry(100, 150, 104, 26);
  cmbExtraLines = new QComboBox(interface);
  cmbExtraLines->setObjectName(QStringLiteral("cmbExtraLines"));
  cmbExtraLines->setAccessibleName(QStringLiteral("Extra player lines"));
  cmbExtraLines->setGeometry(212, 150, 104, 26);
  lblTotal = label({}, interface, QRect(326, 152, 146, 22), "lblTotal");
  label(QStringLiteral("Extra lines are reached by scrolling the player lines."), interface,
        QRect(8, 184, 460, 22));
  pages->addWidget(interface);

  // Page 1: sound and audio.
  auto* sound = new QWidget;
  sound->setObjectName(QStringLiteral("fraPage_1"));
  lblSoundHelp = label({}, sound, QRect(8, 0, 461, 70), "lblSoundHelp");
  lblSoundHelp->setWordWrap(true);
  lblSoundHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label(QStringLiteral("Primary Device:"), sound, QRect(8, 74, 128, 24));
  cmbPri = new QComboBox(sound);
  cmbPri->setObjectName(QStringLiteral("cmbPri"));
  cmbPri->setAccessibleName(QStringLiteral("Primary audio device"));
  cmbPri->setGeometry(140, 72, 328, 26);
  chkUseSecondary = check(QStringLiteral("&Enable Secondary Audio Device (Preview):"), sound,
                          QRect(8, 102, 460, 22), "chkUseSecondary");
  cmbSec = new QComboBox(sound);
  cmbSec->setObjectName(QStringLiteral("cmbSec"));
  cmbSec->setAccessibleName(QStringLiteral("Secondary audio device"));
  cmbSec->setGeometry(140, 124, 328, 26);
  chkpMax = check(QStringLiteral("Maximize Audio on Preview Device"), sound,
                  QRect(28, 154, 236, 20), "chkpMax");
  lblCompression = label(QStringLiteral("(strong compression and gain)"), sound,
                         QRect(268, 154, 200, 20), "lblCompression");
  chkMono = check(QStringLiteral("Mono (Mixdown) Audio for Preview Device"), sound,
                  QRect(28, 174, 440, 20), "chkMono");
  chkTurnOff = check(QStringLiteral("Turn Off Preview Device when Not in Use to Save Power"),
                     sound, QRect(28, 194, 440, 20), "chkTurnOff");
  pages->addWidget(sound);

  // Page 2: advanced options.
  auto* advanced = new QWidget;
  advanced->setObjectName(QStringLiteral("fraPage_2"));
  chkAGC = check(QStringLiteral("Use Automatic Gain Control (AGC)"), advanced,
                 QRect(8, 8, 400, 22), "chkAGC");
  label(QStringLiteral("Keeps every song at about the same loudness."), advanced,
        QRect(30, 30, 440, 20));
  chkKeepSpinning = check(QStringLiteral("Keep Hard Disks Spinning"), advanced,
                          QRect(8, 66, 400, 22), "chkKeepSpinning");
  label(QStringLiteral("Reads the indexed drives now and then, so they never fall asleep."),
        advanced, QRect(30, 88, 440, 20));
  pages->addWidget(advanced);

  // Page 3: summary.
  auto* summary = new QWidget;
  summary->setObjectName(QStringLiteral("fraPage_3"));
  txtSummary = new QPlainTextEdit(summary);
  txtSummary->setObjectName(QStringLiteral("txtSummary"));
  txtSummary->setAccessibleName(QStringLiteral("Summary of options"));
  txtSummary->setReadOnly(true);
  txtSummary->setGeometry(0, 0, 477, 216);
  pages->addWidget(summary);

  cmdBack = new QPushButton(QStringLiteral("<< &Back"), this);
  cmdBack->setObjectName(QStringLiteral("cmdBack"));
  cmdBack->setAccessibleName(QStringLiteral("Back"));
  cmdBack->setGeometry(290, 276, 90, 28);
  cmdBack->setAutoDefault(false);
  cmdNext = new QPushButton(kNext, this);
  cmdNext->setObjectName(QStringLiteral("cmdNext"));
  cmdNext->setAccessibleName(QStringLiteral("Next"));
  cmdNext->setGeometry(386, 276, 90, 28);
  cmdNext->setDefault(true);

  connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  // The check boxes report only user clicks, so code that ticks one must call the handler itself.
  // The two combo boxes below differ: currentIndexChanged also fires when code changes them, hence
  // the signal blockers around every refill.
  connect(chkPlaylist, &QCheckBox::clicked, this, [this] { chkPlaylist_Click(); });
  connect(chkUseSecondary, &QCheckBox::clicked, this, [this] { chkUseSecondary_Click(); });
  connect(cmbNumLines, &QComboBox::currentIndexChanged, this, [this] { cmbNumLines_Click(); });
  connect(cmbExtraLines, &QComboBox::currentIndexChanged, this, [this] { cmbExtraLines_Click(); });
  // Each box writes its value into its field.
  const std::pair<QCheckBox*, int32_t ProgramOptions::*> boxes[] = {
      {chkpMax, &ProgramOptions::PreviewMaximize},
      {chkTurnOff, &ProgramOptions::PreviewDeviceAutoOff},
      {chkMono, &ProgramOptions::PreviewMono},
      {chkAGC, &ProgramOptions::AgcMode}};
  // The box and the member pointer are captured by value, because the table is a local that is
  // gone when the click arrives.
  for (const auto& [box, field] : boxes)
    connect(box, &QCheckBox::clicked, this,
            [this, box, field] { copy_.*field = box->isChecked() ? 1 : 0; });
  // This setting is not part of ProgramOptions, so it goes straight into the global and
  // SaveAndExit writes it separately.
  connect(chkKeepSpinning, &QCheckBox::clicked, this,
          [this] { mdlAPI::KeepDisksSpinning = chkKeepSpinning->isChecked() ? 1 : 0; });
}

void frmWizard::Form_Load() {
  VisualStyles::ApplyFormTheme(this);
  step("Form_Load", [&] {
    // Everything after this works on the copy, so the global options stay as they were until
    // SaveAndExit.
    copy_ = mdlAPI::Options;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The dialog stays disabled until the last step. Code that runs in between must ask
    // isEnabledTo(this) and not isEnabled(), which would be false for every child.
    setEnabled(false);
  });
  step("Form_Load", [&] {
    // -1 stands for the welcome frame; the numbered pages run from 0 to 3.
    page_ = -1;
    optWindowType[1]->setChecked(true);
    // setChecked() does not emit clicked, so the handler is called directly to store the choice
    // and update the preview.
    optWindowType_Click(1);
  });
  step("Form_Load", [&] {
    lblWelcome->setText(
        QStringLiteral("Welcome to the Quintaro & Karaoke Studio Configuration Wizard.\n\n"
                       "You are seeing this either because you have upgraded or reinstalled Zel, "
                       "or are using it for the very first time.\n\n"
                       "This Wizard will help you get started using Quintaro & Karaoke Studio "
                       "right away. We'll ask you a few questions and help configure Zel for "
                       "first use.\n\n"
                       "All of these options are available within the Options dialog and can be "
                       "changed later on if you like.\n\n"
                       "Click \"Next\" to proceed."));
    lblSoundHelp->setText(
        QStringLiteral("Your \"Primary\" Audio Device is the sound card, USB, or built-in audio "
                       "you wish to use for playback. \n\n"
                       "Your \"Secondary\" device is a second device, if installed, that you can "
                       "use to \"preview\" a song over headphones, without interrupting the main "
                       "playback."));
  });
  // Comes after the copy is made, because it may switch the preview device on in copy_.
  step("Form_Load", [&] { LoadSoundDevices(); });
  step("Form_Load", [&] {
    // The other boxes show the copy's values.
    chkpMax->setChecked(copy_.PreviewMaximize == 1);
    chkTurnOff->setChecked(copy_.PreviewDeviceAutoOff == 1);
    chkMono->setChecked(copy_.PreviewMono == 1);
    chkAGC->setChecked(copy_.AgcMode == 1);
    // The box gets one seed item holding the largest possible count, from which chkPlaylist_Click
    // below works out the real list. With a maximum of 12 it reads 12, takes off 3 for the
    // playlist line and selects 9, or less if the limit for that choice is lower. The blocker
    // keeps the seed from being taken as a user's choice.
    const QSignalBlocker b(cmbNumLines);
    cmbNumLines->clear();
    cmbNumLines->addItem(QString::number(mdlAPI::MaxPossibleLines()) + QStringLiteral(" Visible"));
    cmbNumLines->setCurrentIndex(0);
  });
  step("Form_Load", [&] {
    chkPlaylist->setChecked(true);
    chkPlaylist_Click();
  });
  step("Form_Load", [&] {
    mdlAPI::KeepDisksSpinning = 1;
    chkKeepSpinning->setChecked(true);
    // Shown only once all pages are filled; the dialog is then enabled and the wait cursor from
    // the first step is taken off.
    showPage();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
  });
}

void frmWizard::LoadSoundDevices() {
  storedPri_ = mdlAPI::GetSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), {});
  storedSec_ = mdlAPI::GetSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), {});
  const QSignalBlocker bp(cmbPri), bs(cmbSec);
  cmbPri->clear();
  cmbSec->clear();
  // ids_ runs parallel to both combo boxes: the entry at an index is the id of the device shown
  // there. All three must be cleared and filled together.
  ids_.clear();
  std::vector<mdlAPI::SoundDevice> devices;
  // If listing the devices throws, the list stays empty and the code below goes on as for a
  // machine without sound devices.
  step("LoadSoundDevices",
       [&] { devices = mdlAPI::ListSoundDevices(devices_(), storedPri_, storedSec_); });
  const int n = static_cast<int>(devices.size());
  // With two or more devices the preview starts switched on, whatever the options held before.
  if (n > 1) copy_.PreviewDeviceEnabled = 1;
  for (const mdlAPI::SoundDevice& d : devices) {
    cmbPri->addItem(d.name);
    cmbSec->addItem(d.name);
    ids_.push_back(d.id);
  }
  // A stored id names its device exactly, else ignoring ASCII case (as the mixer opens it).
  auto find = [&](const QString& stored) {
    // The exact pass runs over all devices first, so an exact match further down wins over a
    // looser one nearer the top. An empty stored id is never an exact match.
    for (int d = 0; d < n; ++d)
      if (ids_[d] == stored && !stored.isEmpty()) return d;
    for (int d = 0; d < n; ++d)
      if (mdlAPI::SoundDeviceIdMatches(stored, ids_[d])) return d;
    return -1;
  };
  int pri = find(storedPri_), sec = find(storedSec_);
  // When no stored device is found, the first one becomes the primary.
  if (pri < 0 && n > 0) pri = 0;
  if (sec < 0 && n > 0) {
    if (n < 2) sec = 0;
    else {
      sec = 1;
      // Picks a neighbour so that the default pair differs. With 3 devices and the primary at 1
      // the secondary becomes 2; with 2 devices and the primary at 1 it becomes 0. A stored
      // secondary that was found is left alone even if it equals the primary; cmdNext_Click checks
      // for that.
      if (sec == pri) sec = pri == n - 1 ? pri - 1 : pri + 1;
    }
  }
  // Without any device both indexes are still -1, which leaves the boxes with no selection.
  cmbPri->setCurrentIndex(pri);
  cmbSec->setCurrentIndex(sec);
  // A preview needs a second device, so with one or none the box is unticked and locked.
  if (n <= 1) {
    chkUseSecondary->setChecked(false);
    chkUseSecondary->setEnabled(false);
    storedSec_.clear();
  } else {
    chkUseSecondary->setEnabled(true);
    chkUseSecondary->setChecked(copy_.PreviewDeviceEnabled == 1);
  }
  applySecondaryState();
}

void frmWizard::applySecondaryState() {
  // isEnabledTo(this) leaves the dialog's own state out of account. This also runs from Form_Load
  // while the dialog is disabled, where isEnabled() would be false and would switch the preview
  // controls off.
  const bool on = chkUseSecondary->isEnabledTo(this) && chkUseSecondary->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{cmbSec, chkpMax, chkMono, chkTurnOff, lblCompression})
    w->setEnabled(on);
}

void frmWizard::chkUseSecondary_Click() {
  copy_.PreviewDeviceEnabled = chkUseSecondary->isChecked() ? 1 : 0;
  applySecondaryState();
}

// Reads the number back out of an item's text: "12 Visible" gives 12. Text that is empty or does
// not begin with a digit gives 0.
int frmWizard::leadingNumber(const QString& item) {
  int i = 0, v = 0;
  while (i < item.size() && item[i].isDigit()) v = v * 10 + item[i++].digitValue();
  return v;
}

// Showing the playlist line costs three player lines and hiding it gives them back. With a maximum
// of 12 and no lower limit in force, ticking turns 8 visible lines into 5, and unticking turns 5
// into 8 again. The list is then rebuilt to run from 3 up to the new limit.
void frmWizard::chkPlaylist_Click() {
  const bool ticked = chkPlaylist->isChecked();
  const int m = mdlAPI::MaxPossibleLines();
  const int v = leadingNumber(cmbNumLines->currentText());
  // At most what the next start keeps for this choice, so it never cuts the number back.
  int hi = ticked ? std::min(m - 3, mdlAPI::MaxVisibleLinesFor(true))
                  : std::min(m, mdlAPI::MaxVisibleLinesFor(false));
  // Keeps at least one entry in the list and makes the clamp below valid, as std::clamp requires
  // its lower bound not to exceed the upper.
  hi = std::max(hi, 3);
  int choice = ticked ? std::max(v - 3, 3) : std::min(v + 3, hi);
  choice = std::clamp(choice, 3, hi);
  {
    // clear() and the first addItem() change the current index, and unblocked they would run
    // cmbNumLines_Click on a half-filled list. The block ends with this scope, so the user's later
    // choices are reported.
    const QSignalBlocker b(cmbNumLines);
    cmbNumLines->clear();
    for (int i = 3; i <= hi; ++i) cmbNumLines->addItem(QString::number(i) + QStringLiteral(" Visible"));
    // The first item stands for 3 lines, so the index is the count less 3: 9 lines are at index 6.
    cmbNumLines->setCurrentIndex(choice - 3);
  }
  copy_.PlaylistPlayerShown = ticked ? 1 : 0;
  copy_.VisibleLines = choice;
  // Called by hand because the signals were blocked; it brings the extra lines and the total into
  // line with the new count.
  cmbNumLines_Click();
}

void frmWizard::cmbNumLines_Click() {
  step("cmbNumLines_Click", [&] {
    // An empty box has index -1, and its empty text would otherwise be read as 0 lines.
    if (cmbNumLines->currentIndex() < 0) return;
    copy_.VisibleLines = leadingNumber(cmbNumLines->currentText());
    // Visible and extra lines together may not exceed 20. With 8 visible, 15 extra are cut to 12.
    // The next line catches a visible count above 20, which would make the remainder negative.
    if (copy_.ExtraLines > 20 - copy_.VisibleLines) copy_.ExtraLines = 20 - copy_.VisibleLines;
    if (copy_.ExtraLines < 0) copy_.ExtraLines = 0;
    fillExtraLines();
  });
}

// Expects copy_.ExtraLines to lie between 0 and 20 less the visible lines, as cmbNumLines_Click
// has just ensured. The list starts at 0, so the number of extra lines is also its index: 8
// visible lines give the entries 0 to 12.
void frmWizard::fillExtraLines() {
  const QSignalBlocker b(cmbExtraLines);
  cmbExtraLines->clear();
  for (int i = 0; i <= 20 - copy_.VisibleLines; ++i)
    cmbExtraLines->addItem(QString::number(i) + QStringLiteral(" Extra"));
  cmbExtraLines->setCurrentIndex(copy_.ExtraLines);
  lblTotal->setText(QStringLiteral("= ") + QString::number(copy_.VisibleLines + copy_.ExtraLines) +
                    QStringLiteral(" Total Players"));
}

void frmWizard::cmbExtraLines_Click() {
  // Guards against an empty box, whose text would be read as 0 and overwrite the choice.
  if (cmbExtraLines->currentIndex() < 0) return;
  copy_.ExtraLines = leadingNumber(cmbExtraLines->currentText());
  // The total follows the choice too.
  lblTotal->setText(QStringLiteral("= ") + QString::number(copy_.VisibleLines + copy_.ExtraLines) +
                    QStringLiteral(" Total Players"));
}

// Serves the radio button, its caption and Form_Load. Index 0 is the single window and 1 the
// separate windows. The choice is stored at once and not held in copy_, so even Form_Load's preset
// of 1 is written before the user picks anything.
void frmWizard::optWindowType_Click(int index) {
  if (index < 0 || index > 1) return;
  optWindowType[index]->setChecked(true);
  zelSetRegInt("Separate Windows", index);
  picPreview->setKind(index);
}

bool frmWizard::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 2; ++i)
      if (watched == lblWindowType[i]) optWindowType_Click(i);
  }
  // The event is passed on and not consumed, so the label still handles it in the usual way.
  return QDialog::eventFilter(watched, e);
}

// Takes the line count and gain control from copy_, but the device names from the boxes as they
// stand, since those choices are not kept in copy_. It is built anew on each entry to page 3, so
// changes made after going back show up.
QString frmWizard::SummaryText() const {
  QString s = QStringLiteral("Summary of Options: \n\n     Player Lines:\t") +
              QString::number(copy_.VisibleLines) + u'\n';
  s += copy_.AgcMode == 1 ? QStringLiteral("\n     * Using Automatic Gain Control")
                          : QStringLiteral("\n     * Not Using Automatic Gain Control");
  if (mdlAPI::KeepDisksSpinning == 1) s += QStringLiteral("\n     * Keep Hard Disks Spinning");
  s += QStringLiteral("\n\n     Primary Sound Card: \n") + QString(10, u' ') + cmbPri->currentText();
  if (chkUseSecondary->isEnabledTo(this) && chkUseSecondary->isChecked())
    s += QStringLiteral("\n\n     Secondary Sound Card: \n") + QString(10, u' ') + cmbSec->currentText();
  return s;
}

// page_ must be between -1 and 3, because page_ + 1 indexes both the stack and the five headers
// without a check.
void frmWizard::showPage() {
  pages->setCurrentIndex(page_ + 1);
  static const char* const kHeaders[] = {"Welcome", "Interface and Layout", "Sound and Audio",
                                         "Advanced Options", "Summary"};
  lblHeader->setText(QLatin1String(kHeaders[page_ + 1]));
  // On page 0 Back is disabled, so the welcome frame is not reached again once it has been left.
  cmdBack->setEnabled(page_ >= 1);
  cmdNext->setEnabled(true);
  cmdNext->setText(page_ == 3 ? kFinish : kNext);
}

void frmWizard::cmdNext_Click() {
  try {
    // Checked when leaving the sound page, and only if the preview is really in use. Both indexes
    // must lie inside ids_ before the cards are compared, so a box without a selection does not
    // count as a clash. On a clash the page stays and the focus goes to the secondary box.
    if (page_ == 1 && chkUseSecondary->isEnabledTo(this) && chkUseSecondary->isChecked()) {
      const int pri = cmbPri->currentIndex(), sec = cmbSec->currentIndex();
      const bool same = pri >= 0 && sec >= 0 && pri < static_cast<int>(ids_.size()) &&
                        sec < static_cast<int>(ids_.size()) &&
                        mdlAPI::SameSoundCard(ids_[pri], ids_[sec]);
      if (same) {
        zelMessage(handle_->handle(),
                   "You must choose two different sound cards for the Preview function. Please "
                   "change one of your sound devices, or uncheck \"Enable Secondary Device\"",
                   "Audio Device Selection Error", 1, "", "", 0, "", 0);
        cmbSec->setFocus();
        return;
      }
    }
    // On the summary the same button carries the Finish caption; page_ decides what it does, not
    // its text.
    if (page_ == 3) {
      SaveAndExit();
      return;
    }
    page_ = std::min(page_ + 1, 3);
    // Filled before showPage, so the summary is complete when it appears.
    if (page_ == 3) txtSummary->setPlainText(SummaryText());
    showPage();
  } catch (...) {
  }
}

void frmWizard::cmdBack_Click() {
  try {
    // Stops at page 0, which matches the state of the Back button.
    page_ = std::max(page_ - 1, 0);
    showPage();
  } catch (...) {
  }
}

// Publishes the copy to the global options and saves it, then writes the values that live outside
// ProgramOptions one by one: the device ids, the playlist position, the disk setting and the main
// window type.
void frmWizard::SaveAndExit() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  mdlAPI::Options = copy_;
  saveProgramOptions(mdlAPI::Options);
  const int pri = cmbPri->currentIndex(), sec = cmbSec->currentIndex();
  const int n = static_cast<int>(ids_.size());
  // The id is stored and not the displayed name, as LoadSoundDevices looks devices up by id.
  // Without a selection an empty text is stored.
  mdlAPI::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"),
                      pri >= 0 && pri < n ? ids_[pri] : QString());
  // Without a preview device the secondary is stored as none: never the primary a second time,
  // which the mixer would open as both outputs.
  const bool secondary = chkUseSecondary->isEnabledTo(this) && chkUseSecondary->isChecked();
  mdlAPI::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"),
                      secondary && sec >= 0 && sec < n ? ids_[sec] : QStringLiteral("none"));
  zelSetRegInt("Interface - Pos Playlist", copy_.PlaylistPlayerShown == 1 ? 0 : 2);
  zelSetRegInt("Search Keep Disks Spinning", mdlAPI::KeepDisksSpinning);
  zelSetRegInt("Main Window", optWindowType[0]->isChecked() ? 2 : 0);
  setEnabled(true);
  QApplication::restoreOverrideCursor();
  // From here closeEvent and reject let the dialog go, so this has to be set before accept().
  finished_ = true;
  accept();
}

// Until SaveAndExit has run, the title bar's close button has no effect; Escape is held back in
// the same way by reject().
void frmWizard::closeEvent(QCloseEvent* e) {
  if (!finished_) e->ignore();
  else QDialog::closeEvent(e);
}

void frmWizard::reject() {
  if (finished_) QDialog::reject();
}

void frmWizard::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Restarted on each show, so the window's position is checked 200 ms after it appears.
  tmrOnScreen.start();
}

}  // namespace zel::app
