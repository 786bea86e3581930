/*
 * Lets the user arrange the main window, shows the arrangement in a schematic preview and stores
 * it on Apply. The constructor builds the controls and loads the stored values into work_; the
 * first show then copies work_ into the controls. After that the click handlers change work_,
 * refresh whatever depends on it and turn Apply on. The settings and m::Options keep their old
 * values until cmdApply_Click writes them. The enabled state of Apply doubles as the mark for
 * unapplied changes, and QueryUnload reads it before the dialog may close.
 */
#include "app/shell/frmmainlayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "app/common/visualstyles.h"
#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/frmwizard.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The width is the 799 pixel preview plus a margin of 10 on either side, so a change to the
// preview's tile widths has to be carried through to here.
constexpr int kClientWidth = 819, kClientHeight = 560;
const QColor kPreviewBack(0xFF, 0x00, 0x00);
const QColor kCaptionBack(0x40, 0x00, 0x00);

// Form_Load reads these keys and cmdApply_Click writes them. Both must use the same text, or a
// saved choice would not be found again.
const char* const kPosMainKey = "Interface - Pos Main Line";
const char* const kPosPlaylistKey = "Interface - Pos Playlist";
const char* const kSeparateWindowsKey = "Separate Windows";

// Text that is no number gives 0, because toInt returns 0 when it fails. A missing or garbled
// setting therefore selects the first option of its group.
int settingNumber(const char* key) {
  return m::TrimBlanks(m::GetSetting(QStringLiteral("Settings"), QString::fromUtf8(key), QStringLiteral("0"))).toInt();
}

// The parent owns the label. Plain text format stops Qt from reading a caption as rich text, and
// the object name is set only when one is given.
QLabel* label(const QString& text, QWidget* parent, const QRect& g, const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(g);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// --- the preview's pictures ---

const QColor kPanel(0x26, 0x26, 0x26), kEdge(0x70, 0x70, 0x70), kTitle(0x3A, 0x50, 0x78),
    kTrack(0x12, 0x12, 0x12), kKnob(0xC8, 0xC8, 0xC8), kWave(0x4F, 0x9A, 0x5A);

// With a one pixel pen drawRect paints one pixel beyond the given width and height, so the outline
// is pulled in by 1 to stay inside r.
void frame(QPainter& p, const QRect& r) {
  p.fillRect(r, kPanel);
  p.setPen(kEdge);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Both parts are centred on x: the track covers x - 1 to x + 1 and the knob x - 6 to x + 6. knobAt
// is the knob's top edge in picture coordinates, not an offset from top.
void fader(QPainter& p, int x, int top, int bottom, int knobAt) {
  p.fillRect(QRect(x - 1, top, 3, bottom - top), kTrack);
  p.fillRect(QRect(x - 6, knobAt, 13, 5), kKnob);
}

// Deck lines side by side: a title, a wave, a volume and a rate fader each.
QPixmap linesPicture(int width, int lines) {
  QPixmap pix(width, frmMainLayout::kPictureHeight);
  pix.fill(Qt::black);
  QPainter p(&pix);
  // Integer division leaves a remainder, which the last line takes up so that no black strip stays
  // at the right. For 350 pixels and 4 lines, w is 87 and the last line gets 350 - 261 = 89.
  const int w = width / lines;
  for (int i = 0; i < lines; ++i) {
    const QRect r(i * w, 0, i == lines - 1 ? width - i * w : w, pix.height());
    frame(p, r);
    p.fillRect(QRect(r.x() + 3, 3, r.width() - 6, 12), kTitle);
    p.fillRect(QRect(r.x() + 3, 19, r.width() - 6, 30), kTrack);
    for (int x = r.x() + 5; x < r.right() - 4; x += 3) {
      // A fixed formula instead of random numbers, so the same wave appears on every call. Bars
      // are 4 to 14 pixels high and centred on y 34, the middle of the 30 pixel track that starts
      // at 19.
      const int h = 4 + ((x * 7 + i * 13) % 11);
      p.fillRect(QRect(x, 34 - h / 2, 2, h), kWave);
    }
    fader(p, r.x() + r.width() / 3, 60, pix.height() - 12, 90 + (i * 29) % 70);
    fader(p, r.x() + 2 * r.width() / 3, 60, pix.height() - 12, 120);
  }
  return pix;
}

// The playlist player: a title, a list of songs and its two players' controls.
QPixmap playlistPicture() {
  QPixmap pix(frmMainLayout::kLinesWidth, frmMainLayout::kPictureHeight);
  pix.fill(Qt::black);
  QPainter p(&pix);
  frame(p, pix.rect());
  p.fillRect(QRect(3, 3, pix.width() - 6, 12), kTitle);
  // Nine rows at a pitch of 15 end at y 154, which leaves room for the buttons that start at 184.
  // Row 2 is tinted as the one selected song.
  for (int row = 0; row < 9; ++row)
    p.fillRect(QRect(6, 22 + row * 15, pix.width() - 12, 12),
               row == 2 ? QColor(0x5A, 0x5A, 0x30) : (row % 2 ? QColor(0x30, 0x30, 0x30) : QColor(0x38, 0x38, 0x38)));
  for (int b = 0; b < 5; ++b) p.fillRect(QRect(10 + b * 30, pix.height() - 30, 24, 18), QColor(0x50, 0x50, 0x50));
  p.fillRect(QRect(170, pix.height() - 24, pix.width() - 180, 6), kTrack);
  return pix;
}

// The mixer panel: the master fader between two level meters.
QPixmap mainOutPicture() {
  QPixmap pix(frmMainLayout::kMainOutWidth, frmMainLayout::kPictureHeight);
  pix.fill(Qt::black);
  QPainter p(&pix);
  frame(p, pix.rect());
  p.fillRect(QRect(3, 3, pix.width() - 6, 12), kTitle);
  for (int side = 0; side < 2; ++side) {
    // The meters start at x 14 and 76, on either side of the fader, which is centred at 49 in the
    // 99 pixel panel.
    const QRect meter(14 + side * 62, 24, 8, pix.height() - 40);
    p.fillRect(meter, kTrack);
    // The fill skips the top third and covers the rest down to the meter's foot. With a height of
    // 174 it starts 58 down and is 116 high.
    p.fillRect(QRect(meter.x(), meter.y() + meter.height() / 3, meter.width(), meter.height() * 2 / 3), kWave);
  }
  fader(p, pix.width() / 2, 24, pix.height() - 16, 80);
  return pix;
}

// The window choice's two pictures, drawn as the first-run wizard draws them.
QPixmap windowPicture(int kind, QSize size) {
  // The widget is never shown: grab renders it into a pixmap, and the widget itself is gone on
  // return. The size has to be set before the grab because it decides the picture's size.
  WindowTypePreview preview(nullptr);
  preview.resize(size);
  preview.setKind(kind);
  return preview.grab();
}

}  // namespace

frmMainLayout::frmMainLayout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmMainLayout"));
  setWindowTitle(QStringLiteral("Quintaro Studio Layout Options"));
  setModal(true);
  handle_ = std::make_unique<FormHandle>(this);
  // The two hooks are set before anything can call them. cmdApply_Click tests each one first,
  // since calling an empty std::function throws.
  saveOptions = [](const ProgramOptions& o) { return saveProgramOptions(o); };
  updateMainWindow = [this] {
    // The main window is looked up at the time of the call: first the dialog's parent, then the
    // global instance. If neither exists, the new layout is simply not applied to a window.
    frmMain* main = qobject_cast<frmMain*>(parentWidget());
    if (!main) main = frmMain::instance();
    if (main) main->Update(1);
  };
  // Must come before Form_Load, which colours the preview and its captions and disables Apply
  // through pointers that are still null until here.
  buildControls();
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(kOnScreenMs);
  // One shot per show: showEvent starts the timer, and the position check runs once, 200 ms later.
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
  Form_Load();
}

// Takes back the theme that Form_Load applied. The destructor's body runs before the members and
// child controls are destroyed, so they still exist at this point.
frmMainLayout::~frmMainLayout() { VisualStyles::RemoveFormTheme(this); }

// The playlist player takes the room of three lines, so it lowers the count that fits. If 9 lines
// are possible and MaxVisibleLinesFor allows 12, the result is 6 with the player and 9 without it.
// The result is never below kMinLines, even on a small monitor, so the list in DrawPreview has at
// least one entry.
int frmMainLayout::visibleLinesLimit(bool playlistPlayerShown) {
  const int fits = m::MaxPossibleLines() - (playlistPlayerShown ? kPlaylistLines : 0);
  return std::max(std::min(fits, m::MaxVisibleLinesFor(playlistPlayerShown)), kMinLines);
}

void frmMainLayout::buildControls() {
  setFixedSize(kClientWidth, kClientHeight);

  // The preview: the four element pictures with their captions on a red area.
  pPreview = new QWidget(this);
  pPreview->setObjectName(QStringLiteral("pPreview"));
  pPreview->setAccessibleName(QStringLiteral("Layout preview"));
  pPreview->setGeometry(10, 8, kPreviewWidth, kPreviewHeight);
  // The order matches the kLinesPicture to kWideLinesPicture values and the array in drawPictures,
  // because one index serves picture, caption and preview position. Both line pictures share a
  // caption; only one of them is visible at a time.
  const QString captions[4] = {QStringLiteral("Player Lines"), QStringLiteral("Playlist Player"),
                               QStringLiteral("Main Out"), QStringLiteral("Player Lines")};
  for (size_t i = 0; i < 4; ++i) {
    pElement[i] = new QLabel(pPreview);
    pElement[i]->setObjectName(QStringLiteral("pElement_%1").arg(i));
    pElement[i]->setAccessibleName(QStringLiteral("Preview: ") + captions[i]);
    lElement[i] = label(captions[i], pPreview, {}, QStringLiteral("lElement_%1").arg(i));
    lElement[i]->setContentsMargins(6, 1, 6, 1);
    lElement[i]->adjustSize();
  }
  drawPictures();

  auto group = [this](const QString& title, const QRect& g, const QString& name) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    box->setGeometry(g);
    return box;
  };
  // One option group: its buttons top to bottom in index order, each with its clickable label.
  auto options = [this](QGroupBox* box, QButtonGroup*& grp, auto& buttons, auto& labels, const QString* texts,
                        const QString& name, const QString& labelName, int labelWidth) {
    grp = new QButtonGroup(box);
    grp->setExclusive(true);
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Rows start at 22, 46 and 70, so three options of height 20 end at 90 and fit the 100 pixel
      // boxes.
      const int y = 22 + static_cast<int>(i) * 24;
      // The radio button carries no text of its own. The accessible name supplies it for screen
      // readers, and the visible text is the label beside it.
      buttons[i] = new QRadioButton(box);
      buttons[i]->setObjectName(name + QStringLiteral("_%1").arg(i));
      buttons[i]->setAccessibleName(texts[i]);
      buttons[i]->setGeometry(10, y, 20, 20);
      // The id equals the array index and also the value stored in work_, so idClicked can be
      // handed straight to the click handlers.
      grp->addButton(buttons[i], static_cast<int>(i));
      labels[i] = label(texts[i], box, QRect(32, y, labelWidth, 20), labelName + QStringLiteral("_%1").arg(i));
      // A label does not pass clicks on to its button; eventFilter turns them into calls of the
      // click handler.
      labels[i]->installEventFilter(this);
    }
    // idToggled also fires when code calls setChecked, unlike idClicked, so the Tab chain follows
    // the selection however it changes. The group pointer is captured by value because grp is only
    // a reference parameter of this lambda.
    connect(grp, &QButtonGroup::idToggled, this, [grp](int, bool) { keepCheckedOnTabChain(grp); });
  };

  fraMain = group(QStringLiteral("Main Out Position"), QRect(10, 256, 250, 100), QStringLiteral("fraMain"));
  const QString mainTexts[3] = {QStringLiteral("Far Right (Classic)"), QStringLiteral("Middle"),
                                QStringLiteral("Far Left")};
  options(fraMain, grpMain, opMain, lblMain, mainTexts, QStringLiteral("opMain"), QStringLiteral("lblMain"), 208);

  fraPlayers = group(QStringLiteral("Playlist Player Position"), QRect(268, 256, 300, 100),
                     QStringLiteral("fraPlayers"));
  const QString playerTexts[3] = {QStringLiteral("Playlist to Right of Players (Classic)"),
                                  QStringLiteral("Playlist to Left of Players"),
                                  QStringLiteral("Do Not Use the Playlist Player")};
  options(fraPlayers, grpPlayers, opPlayers, lblPlayers, playerTexts, QStringLiteral("opPlayers"),
          QStringLiteral("lblPlayers"), 258);

  fraLines = group(QStringLiteral("Player Lines"), QRect(576, 256, 233, 100), QStringLiteral("fraLines"));
  label(QStringLiteral("Visible Lines"), fraLines, QRect(10, 24, 110, 22));
  cmbNumLines = new QComboBox(fraLines);
  cmbNumLines->setObjectName(QStringLiteral("cmbNumLines"));
  cmbNumLines->setAccessibleName(QStringLiteral("Visible Lines"));
  cmbNumLines->setEditable(false);
  cmbNumLines->setGeometry(124, 22, 60, 24);
  label(QStringLiteral("Additional Lines"), fraLines, QRect(10, 54, 110, 22));
  cmbExtraLines = new QComboBox(fraLines);
  cmbExtraLines->setObjectName(QStringLiteral("cmbExtraLines"));
  cmbExtraLines->setAccessibleName(QStringLiteral("Additional Lines"));
  cmbExtraLines->setEditable(false);
  cmbExtraLines->setGeometry(124, 52, 60, 24);
  lTotal = label({}, fraLines, QRect(190, 54, 40, 22), QStringLiteral("lTotal"));
  lTotal->setAccessibleName(QStringLiteral("Total lines"));
  lblLinesInfo = label({}, this, QRect(578, 362, 231, 66), QStringLiteral("lblLinesInfo"));
  lblLinesInfo->setWordWrap(true);
  lblLinesInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  fraSepWin = group(QStringLiteral("Window Mode"), QRect(10, 364, 558, 186), QStringLiteral("fraSepWin"));
  const QString sepTexts[2] = {QStringLiteral("Single Integrated Interface - Zel-8 Default"),
                               QStringLiteral("Separate Karaoke & Search Windows (OG Classic Zel)")};
  options(fraSepWin, grpSepWindow, opSepWindow, lblSepWin, sepTexts, QStringLiteral("opSepWindow"),
          QStringLiteral("lblSepWin"), 340);
  lblSepWinInfo = label({}, fraSepWin, QRect(10, 74, 362, 106), QStringLiteral("lblSepWinInfo"));
  lblSepWinInfo->setWordWrap(true);
  lblSepWinInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pSepWin = new QLabel(fraSepWin);
  pSepWin->setObjectName(QStringLiteral("pSepWin"));
  pSepWin->setAccessibleName(QStringLiteral("Window mode preview"));
  pSepWin->setGeometry(380, 28, 168, 112);
  // Both pictures are rendered once, at the label's final size, so this has to follow setGeometry.
  // DrawPreview then only switches between them.
  for (int k = 0; k < 2; ++k) ps[static_cast<size_t>(k)] = windowPicture(k, pSepWin->size());

  chkShowLock = new QCheckBox(QStringLiteral("Show LOCK Button"), this);
  chkShowLock->setObjectName(QStringLiteral("chkShowLock"));
  chkShowLock->setAccessibleName(QStringLiteral("Show LOCK Button"));
  chkShowLock->setGeometry(584, 440, 220, 22);

  cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
  cmdApply->setObjectName(QStringLiteral("cmdApply"));
  cmdApply->setAccessibleName(QStringLiteral("Apply"));
  cmdApply->setGeometry(620, 520, 90, 28);
  cmdClose = new QPushButton(QStringLiteral("&Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  cmdClose->setAccessibleName(QStringLiteral("Close"));
  cmdClose->setGeometry(718, 520, 90, 28);

  // The keyboard's order.
  std::vector<QWidget*> order;
  for (auto* b : opMain) order.push_back(b);
  for (auto* b : opPlayers) order.push_back(b);
  for (auto* b : opSepWindow) order.push_back(b);
  for (QWidget* w : std::initializer_list<QWidget*>{chkShowLock, cmbNumLines, cmbExtraLines, cmdApply, cmdClose})
    order.push_back(w);
  // Linking neighbouring pairs gives one chain through all the controls. Options that are not
  // checked stay in it, but their focus policy makes Tab pass over them.
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // idClicked, clicked and activated report the user's actions only. The handlers and DrawPreview
  // can therefore set buttons and lists from code without calling a handler again.
  connect(grpMain, &QButtonGroup::idClicked, this, [this](int i) { opMain_Click(i); });
  connect(grpPlayers, &QButtonGroup::idClicked, this, [this](int i) { opPlayers_Click(i); });
  connect(grpSepWindow, &QButtonGroup::idClicked, this, [this](int i) { opSepWindow_Click(i); });
  connect(chkShowLock, &QCheckBox::clicked, this, [this] { chkShowLock_Click(); });
  connect(cmbNumLines, &QComboBox::activated, this, [this] { cmbNumLines_Click(); });
  connect(cmbExtraLines, &QComboBox::activated, this, [this] { cmbExtraLines_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { reject(); });
}

void frmMainLayout::drawPictures() {
  const QPixmap pictures[4] = {linesPicture(kLinesWidth, 4), playlistPicture(), mainOutPicture(),
                               linesPicture(kWideLinesWidth, 8)};
  // The labels are in no layout, so each must be resized to its picture by hand.
  for (size_t i = 0; i < 4; ++i) {
    pElement[i]->setPixmap(pictures[i]);
    pElement[i]->resize(pictures[i].size());
  }
}

// ClickFocus still lets the mouse focus an option that is not checked, while StrongFocus adds the
// Tab key for the checked one.
void frmMainLayout::keepCheckedOnTabChain(QButtonGroup* group) {
  for (QAbstractButton* b : group->buttons())
    b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// Fills work_ and sets colours and fixed texts, but does not touch the options or lists;
// Form_Activate does that on the first show. The two positions and the window mode come from the
// settings, the line counts and flags from m::Options.
void frmMainLayout::Form_Load() {
  VisualStyles::ApplyFormTheme(this);
  try {
    const ProgramOptions& o = m::Options;
    work_.posMain = static_cast<int16_t>(settingNumber(kPosMainKey));
    work_.posPlaylist = static_cast<int16_t>(settingNumber(kPosPlaylistKey));
    work_.separateWindows = settingNumber(kSeparateWindowsKey);
    // A stored value no option stands for is shown as the first option.
    if (work_.posMain < 0 || work_.posMain > 2) work_.posMain = kFarRight;
    if (work_.posPlaylist < 0 || work_.posPlaylist > 2) work_.posPlaylist = kPlaylistRight;
    if (work_.separateWindows < 0 || work_.separateWindows > 1) work_.separateWindows = 0;
    // The line counts are taken as stored. DrawPreview and takeVisibleLines bring them within
    // their limits when the lists are filled.
    work_.visibleLines = o.VisibleLines;
    work_.extraLines = o.ExtraLines;
    work_.showLock = o.ShowLockButton;
    work_.playlistPlayerShown = o.PlaylistPlayerShown;

    QPalette red = pPreview->palette();
    red.setColor(QPalette::Window, kPreviewBack);
    pPreview->setPalette(red);
    pPreview->setAutoFillBackground(true);
    for (QLabel* caption : lElement) {
      QPalette p = caption->palette();
      p.setColor(QPalette::Window, kCaptionBack);
      p.setColor(QPalette::WindowText, Qt::white);
      caption->setPalette(p);
      caption->setAutoFillBackground(true);
    }
    lblLinesInfo->setText(QStringLiteral("Additional Lines will be scrollable into view.\n"
                                         "Visible Lines determines how wide the Playlist Player can be."));
    cmdApply->setEnabled(false);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("frmMainLayout.Form_Load(): ") + QString::fromUtf8(e.what()));
  }
}

void frmMainLayout::Form_Activate() {
  activated_ = true;
  lblSepWinInfo->setText(QStringLiteral("The Classic Interface is useful if you use other apps along-side Zel, "
                                        "where the Standard interface is best when using Zel Maximized.\n\n"
                                        "Use whichever works best for your use case.\n\n"
                                        "This change requires restarting Zel to take effect."));
  // The groups come first because enableMiddle, called from there, may still change posMain, and
  // DrawPreview places the pictures by it.
  setGroupsFromWorking();
  DrawPreview();
  // Showing the stored values is no change by the user. Apply is turned off last so that the
  // dialog starts with nothing to save.
  cmdApply->setEnabled(false);
  if (QAbstractButton* b = grpMain->checkedButton()) b->setFocus(Qt::OtherFocusReason);
}

void frmMainLayout::setGroupsFromWorking() {
  opMain[static_cast<size_t>(work_.posMain)]->setChecked(true);
  opPlayers[static_cast<size_t>(work_.posPlaylist)]->setChecked(true);
  opSepWindow[static_cast<size_t>(work_.separateWindows)]->setChecked(true);
  chkShowLock->setChecked(work_.showLock == 1);
  enableMiddle();
  for (QButtonGroup* g : {grpMain, grpPlayers, grpSepWindow}) keepCheckedOnTabChain(g);
}

// When the player goes away while the mixer is in the middle, the mixer moves to the far right. It
// stays there if the player comes back later; only the Middle option becomes available again.
void frmMainLayout::enableMiddle() {
  // The mixer can only sit between the lines and the playlist player when there is one.
  const bool player = work_.posPlaylist != kNoPlaylist;
  opMain[kMiddle]->setEnabled(player);
  lblMain[kMiddle]->setEnabled(player);
  if (!player && work_.posMain == kMiddle) {
    work_.posMain = kFarRight;
    opMain[kFarRight]->setChecked(true);
  }
}

void frmMainLayout::DrawPreview() {
  try {
    QLabel* lines = pElement[kLinesPicture];
    QLabel* playlist = pElement[kPlaylistPicture];
    QLabel* mainOut = pElement[kMainOutPicture];
    QLabel* wide = pElement[kWideLinesPicture];
    // The tiles fill the 799 pixels exactly: 350 + 99 + 350 with the player, 700 + 99 without it.
    // For the mixer at the far left, the left tile starts at 99 and the right one at 449; in the
    // middle they start at 0 and 449; at the far right at 0 and 350.
    const int posMain = work_.posMain;
    // 1.
    mainOut->move(posMain == kFarRight ? 700 : posMain == kMiddle ? 350 : 0, 0);
    // 2 to 4.
    const bool farLeft = posMain == kFarLeft, farRight = posMain == kFarRight;
    const bool player = work_.posPlaylist != kNoPlaylist;
    lines->setVisible(player);
    playlist->setVisible(player);
    wide->setVisible(!player);
    if (work_.posPlaylist == kPlaylistRight) {
      lines->move(farLeft ? 99 : 0, 0);
      playlist->move(farRight ? 350 : 449, 0);
    } else if (work_.posPlaylist == kPlaylistLeft) {
      playlist->move(farLeft ? 99 : 0, 0);
      lines->move(farRight ? 350 : 449, 0);
    } else {
      // enableMiddle has ruled out the middle position here, so anything but far right means the
      // mixer is on the left and the wide picture starts after its 99 pixels.
      wide->move(farRight ? 0 : 99, 0);
    }
    mainOut->show();
    // 5.
    for (size_t i = 0; i < 4; ++i) {
      // isHidden tells whether the picture itself was hidden. isVisible would also be false
      // whenever the dialog is not on screen, and the captions would vanish with it.
      lElement[i]->setVisible(!pElement[i]->isHidden());
      lElement[i]->move(pElement[i]->x(), kCaptionTop);
      lElement[i]->raise();
    }
    // 6. Only the listed counts can be chosen, up to what the next start keeps.
    const int most = visibleLinesLimit(player);
    {
      const QSignalBlocker block(cmbNumLines);
      cmbNumLines->clear();
      for (int n = kMinLines; n <= most; ++n) cmbNumLines->addItem(QString::number(n));
      const int want = std::max(work_.visibleLines, kMinLines);
      // The first entry is 3, so a count's index is the count minus 3. With entries 3 to 6, a
      // wanted 5 selects index 2, while a wanted 8 falls back to the last entry, 6.
      cmbNumLines->setCurrentIndex(want > most ? cmbNumLines->count() - 1 : want - kMinLines);
    }
    // Reads the count back from the list, so a value that was capped above also reaches work_, the
    // extra list and the total.
    takeVisibleLines();
    // 7.
    pSepWin->setPixmap(ps[work_.separateWindows == 1 ? 1 : 0]);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("frmMainLayout.DrawPreview(): ") + QString::fromUtf8(e.what()));
  }
}

void frmMainLayout::takeVisibleLines() {
  if (cmbNumLines->currentIndex() < 0) return;
  work_.visibleLines = cmbNumLines->currentText().toInt();
  // Visible and extra lines share a total of 20. With 6 visible lines up to 14 extra ones are
  // offered, and a stored 16 is cut to 14. The lower bound of 0 keeps the range for clamp valid.
  const int most = std::max(kMaxTotalLines - work_.visibleLines, 0);
  work_.extraLines = std::clamp(work_.extraLines, 0, most);
  {
    const QSignalBlocker block(cmbExtraLines);
    cmbExtraLines->clear();
    for (int n = 0; n <= most; ++n) cmbExtraLines->addItem(QString::number(n));
    // This list starts at 0, so the number is its own index.
    cmbExtraLines->setCurrentIndex(work_.extraLines);
  }
  showTotal();
}

void frmMainLayout::showTotal() {
  lTotal->setText(QStringLiteral("= ") + QString::number(work_.visibleLines + work_.extraLines));
}

void frmMainLayout::opMain_Click(int index) {
  // The label leads here as well as the button, so the handler checks for itself that the option
  // is enabled. Otherwise Middle could be chosen without a playlist player.
  if (index < 0 || index > 2 || !opMain[static_cast<size_t>(index)]->isEnabled()) return;
  if (index == work_.posMain) return;
  // A click on the button has checked it already; a click on the label has not.
  opMain[static_cast<size_t>(index)]->setChecked(true);
  work_.posMain = static_cast<int16_t>(index);
  DrawPreview();
  cmdApply->setEnabled(true);
}

void frmMainLayout::opPlayers_Click(int index) {
  if (index < 0 || index > 2 || index == work_.posPlaylist) return;
  opPlayers[static_cast<size_t>(index)]->setChecked(true);
  work_.posPlaylist = static_cast<int16_t>(index);
  // The player's room goes to three more lines, and comes back from them.
  if (index == kNoPlaylist) {
    // playlistPlayerShown makes sure the lines are added or taken only when the player really goes
    // or comes. Switching between right and left leaves the count alone.
    if (work_.playlistPlayerShown == 1) {
      // With 4 visible lines and room for 9 this gives 7, and choosing the player again gives 4.
      // If the limit is 6, the count stops at 6 and returns to 3, so the way back does not always
      // restore the old number.
      work_.visibleLines = std::min(work_.visibleLines + kPlaylistLines, visibleLinesLimit(false));
      work_.playlistPlayerShown = 0;
    }
  } else if (work_.playlistPlayerShown == 0) {
    work_.visibleLines = std::max(work_.visibleLines - kPlaylistLines, kMinLines);
    work_.playlistPlayerShown = 1;
  }
  // Has to run before DrawPreview, since it may move the mixer out of the middle.
  enableMiddle();
  DrawPreview();
  cmdApply->setEnabled(true);
}

void frmMainLayout::opSepWindow_Click(int index) {
  if (index < 0 || index > 1 || index == work_.separateWindows) return;
  opSepWindow[static_cast<size_t>(index)]->setChecked(true);
  work_.separateWindows = index;
  DrawPreview();
  cmdApply->setEnabled(true);
}

void frmMainLayout::chkShowLock_Click() {
  work_.showLock = chkShowLock->isChecked() ? 1 : 0;
  // The warning appears only when the box is being ticked. Its answer is not used, so the choice
  // stands either way.
  if (work_.showLock == 1)
    zelMessage(handle_->handle(),
               "WARNING: When the PC is \"Locked\", Zel will continue to play.\r\n\r\n"
               "HOWEVER, it will NOT be able to trigger an External Program until it has been Unlocked again.",
               "PC Lock Warning", 1, "", "Lock PC Warning", 0, "", 0);
  cmdApply->setEnabled(true);
}

void frmMainLayout::cmbNumLines_Click() {
  takeVisibleLines();
  cmdApply->setEnabled(true);
}

void frmMainLayout::cmbExtraLines_Click() {
  if (cmbExtraLines->currentIndex() < 0) return;
  work_.extraLines = cmbExtraLines->currentText().toInt();
  showTotal();
  cmdApply->setEnabled(true);
}

void frmMainLayout::cmdApply_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  // Apply is disabled on its own as well as through the dialog. A child disabled explicitly stays
  // off when the dialog is enabled again, which marks the changes as applied.
  cmdApply->setEnabled(false);
  try {
    zelSetRegInt(kPosMainKey, work_.posMain);
    zelSetRegInt(kPosPlaylistKey, work_.posPlaylist);
    zelSetRegInt(kSeparateWindowsKey, work_.separateWindows);
    // The lists already keep the total at 20 or less when they can; this check looks at the final
    // numbers once more and cuts the extra lines, never the visible ones.
    if (work_.visibleLines + work_.extraLines > kMaxTotalLines) {
      m::LogInfo(QStringLiteral(">>>>>>> TOO MANY LINES!!! FIXING"));
      work_.extraLines = std::max(kMaxTotalLines - work_.visibleLines, 0);
    }
    ProgramOptions& o = m::Options;
    // The options are saved only if one of the four values differs. The main window is updated in
    // either case, because the positions written above are not part of this comparison.
    if (o.ShowLockButton != work_.showLock || o.VisibleLines != work_.visibleLines ||
        o.ExtraLines != work_.extraLines || o.PlaylistPlayerShown != work_.playlistPlayerShown) {
      o.ShowLockButton = work_.showLock;
      o.VisibleLines = work_.visibleLines;
      o.PlaylistPlayerShown = work_.playlistPlayerShown;
      o.ExtraLines = work_.extraLines;
      if (saveOptions) saveOptions(o);
    }
    if (updateMainWindow) updateMainWindow();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("frmMainLayout.cmdApply_Click(): ") + QString::fromUtf8(e.what()));
  }
  setEnabled(true);
  // Apply itself is off now; the focus goes on to Close.
  if (QWidget* f = focusWidget(); !f || !f->isEnabled()) cmdClose->setFocus();
  QApplication::restoreOverrideCursor();
  // Comes after the dialog is enabled and the cursor restored, so the message does not appear
  // under a wait cursor. Nothing here changes m::SeparateWindows, so the reminder returns with
  // each Apply for as long as the choice differs from it.
  if (work_.separateWindows != m::SeparateWindows)
    zelMessage(handle_->handle(),
               "The 'Separate Windows' Setting Change will take effect the next time you restart Zel.",
               "Re-Launch Required", 0, "", "", 0, "", 0);
}

bool frmMainLayout::QueryUnload() {
  // Apply being off means there is nothing to save, so the dialog closes without a question.
  if (!cmdApply->isEnabled()) return true;
  const int32_t answer = zelMessage(handle_->handle(), "Save your Changes before Closing?", "Confirm Close Window",
                                    0, "", "", 1, "", 1);
  if (answer == -1) return false;  // Cancel
  // Any answer other than -1 and 1 closes the dialog without writing the changes.
  if (answer == 1) cmdApply_Click();
  return true;
}

// QDialog sends Escape and the window's close button through reject as well, so the question is
// asked in one place. If the base call is skipped, the dialog stays visible.
void frmMainLayout::reject() {
  if (QueryUnload()) QDialog::reject();
}

void frmMainLayout::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Activation runs when the dialog first comes up; a box it owns closing brings no new one.
  if (!activated_) Form_Activate();
  // Started on every show, not just the first, so the position is checked again each time the
  // dialog appears.
  tmrOnScreen.start();
}

bool frmMainLayout::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    for (int i = 0; i < 3; ++i) {
      if (watched == lblMain[static_cast<size_t>(i)]) opMain_Click(i);
      if (watched == lblPlayers[static_cast<size_t>(i)]) opPlayers_Click(i);
    }
    // The window mode has only two labels, so it needs its own loop; index 2 would run past the
    // end of lblSepWin.
    for (int i = 0; i < 2; ++i)
      if (watched == lblSepWin[static_cast<size_t>(i)]) opSepWindow_Click(i);
  }
  // The event is passed on after the handler has run, so the label still gets its normal
  // treatment.
  return QDialog::eventFilter(watched, e);
}

}  // namespace zel::app
