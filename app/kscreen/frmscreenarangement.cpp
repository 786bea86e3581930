/*
 * Edits a working copy of the screen layout, KScreenLayoutWork, and shows it in a small mock-up. A
 * user's edit passes from its handler through editable() into the working copy, and changed() then
 * redraws the mock-up and marks the layout; changes_ keeps track of what is unapplied and decides
 * when it is saved. The live record is read here but never written directly. While controls are
 * being set from a record, changes_.filling keeps their signals from being taken for edits.
 * editMode_ (0 Standby, 1 CDG/ZIP, 2 Video) picks the entry in the per-mode fields.
 */
#include "app/kscreen/frmscreenarangement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRandomGenerator>

#include "app/common/visualstyles.h"
#include "app/kscreen/arrangeeditcontrols.h"
#include "app/kscreen/frmadvancedvideo.h"
#include "app/kscreen/backgroundlist.h"
#include "app/kscreen/editorpictures.h"
#include "app/kscreen/editorrules.h"
#include "app/kscreen/layouteditorseams.h"
#include "app/kscreen/layouttext.h"
#include "app/karaoke/karaokeseams.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "app/shell/vbmath.h"
#include "app/widgets/captions.h"
#include "app/widgets/markedclick.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"
#include "app/common/quietly.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Layout colours hold red in the lowest byte: 0xFFC080 is red 128, green 192 and blue 255.
QColor colourOf(int32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void setTextColour(QWidget* w, int32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colourOf(bgr));
  w->setPalette(p);
}

void setBackColour(QWidget* w, int32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colourOf(bgr));
  w->setPalette(p);
  // A child widget paints its palette's Window colour just when this is set.
  w->setAutoFillBackground(true);
}

// The object name is more than a label: ArrangeEditControls finds controls by it, so a renamed
// control no longer follows the rules there. Without an accessible name the object name serves for
// both.
template <typename W>
W* named(W* w, const QString& name, const QString& accessible = {}) {
  w->setObjectName(name);
  w->setAccessibleName(accessible.isEmpty() ? name : accessible);
  return w;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& text, int x, int y, int w) {
  auto* c = named(new QCheckBox(text, parent), name, text);
  c->setGeometry(x, y, w, 20);
  return c;
}

QComboBox* combo(QWidget* parent, const QString& name, const QString& accessible, int x, int y,
                 int w) {
  auto* c = named(new QComboBox(parent), name, accessible);
  c->setGeometry(x, y, w, 22);
  return c;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect geo) {
  auto* l = named(new QLabel(text, parent), name, text.isEmpty() ? name : text);
  l->setGeometry(geo);
  return l;
}

QFrame* frame(QWidget* parent, const QString& name, QRect geo) {
  auto* f = named(new QFrame(parent), name);
  f->setGeometry(geo);
  return f;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, QRect geo) {
  auto* b = named(new QPushButton(text, parent), name, widgets::shownCaption(text));
  b->setGeometry(geo);
  return b;
}

// A check box takes a stored value: 0 clear, 1 ticked, 2 grey; others it refuses.
void setCheck(QCheckBox* c, int32_t v) {
  if (v == 0) c->setCheckState(Qt::Unchecked);
  else if (v == 1) c->setCheckState(Qt::Checked);
  else if (v == 2) c->setCheckState(Qt::PartiallyChecked);
}

// The reverse of setCheck, so a grey box is stored as 2 and comes back grey.
int32_t valueOf(const QCheckBox* c) {
  return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
}

// A list takes a position it holds, or -1 for none; others it refuses.
void setPos(QComboBox* c, int32_t pos) {
  if (pos >= -1 && pos < c->count()) c->setCurrentIndex(pos);
}

void fill(QComboBox* c, const QStringList& items) {
  c->clear();
  c->addItems(items);
}

}  // namespace

// The hooks connect changes_ to saving, the timer, the closing question and the pointer. They run
// later than this initialiser, and handle_ is made in the body, so they test it before use. The
// three calls at the end have a fixed order: connectHandlers needs the widgets build makes, and
// Form_Load fills widgets whose handlers are already connected.
frmScreenArangement::frmScreenArangement(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      changes_(LayoutChanges::Hooks{
          [] {
            auto& f = layoutEditorCalls().saveLayout;
            return f ? f("", &m::KScreenLayoutWork) : -1;
          },
          [] {
            if (m::SearchPanel) m::SearchPanel->UpdateList(1);
          },
          [this] { tmrApply.start(LayoutChanges::kRealtimeDelayMs); },
          [this] { tmrApply.stop(); },
          [this] { return tmrApply.isActive(); },
          [this](bool withCancel) {
            auto& f = layoutEditorCalls().message;
            return f ? f(handle_ ? handle_->handle() : 0,
                         "Do you want to apply your Screen Settings before closing?",
                         "Apply Changes?", 1, "", "", 1, "", withCancel ? 1 : 0)
                     : 0;
          },
          [](bool on) {
            // Qt keeps override cursors on a stack, so each call with true needs one with false,
            // or the hourglass stays.
            if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
            else QApplication::restoreOverrideCursor();
          }}) {
  handle_ = std::make_unique<FormHandle>(this);
  setObjectName(QStringLiteral("frmScreenArangement"));
  setWindowTitle(QStringLiteral("Configure Video Screen"));
  setAccessibleName(windowTitle());
  setModal(false);
  build();
  connectHandlers();
  Form_Load();
}

frmScreenArangement::~frmScreenArangement() {
  quietly([this] { VisualStyles::RemoveFormTheme(this); });
}

// Makes the widgets at fixed pixel places and leaves the layout's values to
// LoadLayoutIntoControls. Each widget has the form or one of its panels as parent, so Qt deletes
// it along with that. Among widgets of one parent, a later one lies above an earlier one until
// something is raised.
void frmScreenArangement::build() {
  setFixedSize(kClientWidth, kClientHeight);
  setBackColour(this, 0x404040);

  // The mock-up of the screen, 480 x 270.
  pScreen = frame(this, "pScreen", QRect(8, 8, kMockWidth, kMockHeight));
  // No input, yet drawn in colour: a disabled widget would grey its pictures.
  pScreen->setAttribute(Qt::WA_TransparentForMouseEvents);
  sGhost = frame(pScreen, "sGhost", QRect(0, 0, 0, 0));
  Text1 = named(new widgets::SurfaceWidget(pScreen), "Text1", "Header sample");
  // The header strip lies at the top edge and the footer strip ends at the bottom edge.
  // RedrawLayoutPreview later gives both the rectangles from its plan.
  Text1->setGeometry(0, 0, kMockWidth, kStripHeight);
  Text2 = named(new widgets::SurfaceWidget(pScreen), "Text2", "Footer sample");
  Text2->setGeometry(0, kMockHeight - kStripHeight, kMockWidth, kStripHeight);
  lblLyrics = label(pScreen, "lblLyrics", {}, QRect(98, 27, 298, 216));
  lblLyrics->setAlignment(Qt::AlignCenter);
  lblLyrics->setFrameShape(QFrame::Box);
  lblLyrics->setWordWrap(true);
  // The label is wider than the 480-pixel mock-up, so long lines are cut at the screen's edge and
  // not at the label's.
  lblSingerText = label(pScreen, "lblSingerText", QStringLiteral("Singer's List Text"),
                        QRect(10, 27, 1000, 216));
  lblSingerText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Frames and pictures get no place here; the plan in RedrawLayoutPreview supplies it. The three
  // names stand 72 pixels apart, at 80, 152 and 224.
  for (int i = 0; i < 3; ++i) {
    sSingerRect[i] = frame(pScreen, QStringLiteral("sSingerRect_%1").arg(i), {});
    sSingerRect[i]->setFrameShape(QFrame::Box);
    imgSinger[i] = label(pScreen, QStringLiteral("imgSinger_%1").arg(i), {}, {});
    imgSinger[i]->setPixmap(mockupPicture(MockupPicture::Singer));
    imgSinger[i]->setScaledContents(true);
    lSinger[i] = label(pScreen, QStringLiteral("lSinger_%1").arg(i),
                       QStringLiteral("Singer %1").arg(i + 1), QRect(8, 80 + 72 * i, 61, 15));
  }
  imgPolaroid1 = label(pScreen, "imgPolaroid1", {}, QRect(0, 0, 480, 270));
  imgPolaroid1->setPixmap(mockupPicture(MockupPicture::ThreePhotos));
  // Cut, not squeezed, at 130 pixels: one photograph shows.
  imgPolaroid2 = label(pScreen, "imgPolaroid2", {}, QRect(0, 0, 480, 270));
  imgPolaroid2->setPixmap(mockupPicture(MockupPicture::TwoPhotos));
  // Aligned to the top, the first photograph stays where it is when ArrangeEditControls changes
  // the label's height. A label centres its picture vertically by default, which would shift it.
  imgPolaroid2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // One pixel wider and higher than the QR picture laid on it. Its colour follows the QR colour
  // setting.
  shQR = frame(pScreen, "shQR", QRect(402, 168, 73, 73));
  imgQR = label(pScreen, "imgQR", {}, QRect(402, 168, 72, 72));
  imgQR->setPixmap(mockupPicture(MockupPicture::QrCode));
  imgQR->setScaledContents(true);
  imgTimer = label(pScreen, "imgTimer", {}, QRect(8, 248, 46, 16));
  imgTimer->setPixmap(mockupPicture(MockupPicture::Countdown));
  imgTimer->setScaledContents(true);
  imgTimer->setFrameShape(QFrame::Box);
  imgAnalyzer = label(pScreen, "imgAnalyzer", {}, QRect(115, 26, 250, 218));
  imgAnalyzer->setPixmap(mockupPicture(MockupPicture::AlbumArt));
  imgAnalyzer->setScaledContents(true);
  imgAnalyzer->setFrameShape(QFrame::Box);
  lblMonName = label(this, "lblMonName", QStringLiteral("ZEL HDTV"), QRect(8, 280, 480, 16));
  lblMonName->setAlignment(Qt::AlignCenter);

  // The frame around the edit area, the mode buttons and the edit switch.
  sEditing = frame(this, "sEditing", QRect(496, 4, 290, 406));
  sEditing->setFrameShape(QFrame::Box);
  chkEdit = check(this, "chkEdit", QStringLiteral("Edit Screen Layout"), 504, 8, 160);
  const char* tabs[3] = {"Standby", "CDG/ZIP", "Video"};
  for (int i = 0; i < 3; ++i) {
    opTab[i] = button(this, QStringLiteral("opTab_%1").arg(i), QString::fromLatin1(tabs[i]),
                      QRect(504 + 92 * i, 30, 88, 22));
    // The three buttons share a parent, so checking one unchecks the others. That makes two
    // signals per change, and connectHandlers acts on the button going on.
    opTab[i]->setCheckable(true);
    opTab[i]->setAutoExclusive(true);
  }

  // The presets panel, in the edit panel's place.
  pLayouts = frame(this, "pLayouts", QRect(500, 56, 282, 244));
  Image1 = label(pLayouts, "Image1", {}, QRect(4, 4, 32, 32));
  Image1->installEventFilter(this);
  label(pLayouts, "lblPresets", QStringLiteral("Saved Layout Presets:"), QRect(40, 4, 200, 16));
  lstLayouts = named(new QListWidget(pLayouts), "lstLayouts", "Saved Layout Presets");
  lstLayouts->setGeometry(4, 40, 274, 140);
  cmdLoadLayout = button(pLayouts, "cmdLoadLayout", "Load", QRect(4, 186, 86, 24));
  cmdSaveLayout = button(pLayouts, "cmdSaveLayout", "Save Current", QRect(96, 186, 90, 24));
  cmdDeleteLayout = button(pLayouts, "cmdDeleteLayout", "Delete", QRect(192, 186, 86, 24));
  // These start disabled. lstLayouts_Click decides about Load and Delete, while Save follows the
  // change state in showChangeState.
  for (QPushButton* b : {cmdLoadLayout, cmdSaveLayout, cmdDeleteLayout}) b->setEnabled(false);
  lNoSave = label(pLayouts, "lNoSave",
                  QStringLiteral("Please click Apply Settings before you can save the current layout"),
                  QRect(4, 214, 274, 28));
  lNoSave->setWordWrap(true);
  lNoSave->hide();

  // The edit panel.
  // Rows shared by controls that never show in the same mode: pictures (Standby, CDG/ZIP) and
  // the video option; the text list (Standby), the timer (CDG/ZIP, Video).
  pEditScreen = frame(this, "pEditScreen", QRect(500, 56, 282, 352));
  QWidget* e = pEditScreen;
  label(e, "lblScreenMode", QStringLiteral("Screen Mode:"), QRect(4, 0, 100, 14));
  QFrame* hf = frame(e, "pHF", QRect(0, 14, 282, 92));
  chkShowHF[0] = check(hf, "chkShowHF_0", QStringLiteral("Show Header Text:"), 4, 2, 140);
  chkShowHF[1] = check(hf, "chkShowHF_1", QStringLiteral("Show Footer Text:"), 4, 46, 140);
  // The boxes stand at 22 and 66. The step of 44 is used again in txtHF_Focus to bring the help
  // text and the emoji beside the box in use, so the two places must change together.
  for (int i = 0; i < 2; ++i) {
    txtHF[i] = named(new widgets::PlainTextBox(hf), QStringLiteral("txtHF_%1").arg(i),
                     i == 0 ? QStringLiteral("Header text") : QStringLiteral("Footer text"));
    txtHF[i]->setGeometry(4, 22 + 44 * i, 250, 22);
    txtHF[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtHF[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtHF[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtHF[i]->installEventFilter(this);
  }
  lVarHelp = label(hf, "lVarHelp", QStringLiteral("Variables ?"), QRect(200, 4, 76, 14));
  lVarHelp->hide();
  imgEmoji = label(hf, "imgEmoji", QString::fromUtf8("\xF0\x9F\x98\x80"), QRect(258, 22, 20, 20));
  imgEmoji->hide();
  // A press on this picture must not take the focus from the text box, as losing it hides the
  // picture.
  imgEmoji->setFocusPolicy(Qt::NoFocus);
  imgEmoji->installEventFilter(this);
  lVarHelp->installEventFilter(this);
  // The alignment list, the header colour and the font button share the row; the colour's caption
  // is the longest of the three.
  cmbJustify = combo(e, "cmbJustify", QStringLiteral("Alignment"), 4, 108, 96);
  fill(cmbJustify, {QStringLiteral("Align Left"), QStringLiteral("Align Right"),
                    QStringLiteral("Centered Text")});
  // The position is the number colourClick receives: 0 for header and footer, 1 for the singer
  // list, 2 for the QR code. The fill colour has its own field, pBGColor, and number 3.
  const char* colours[3] = {"Header && Footer Color", "Text / Outline Color", "Color"};
  const QRect colourAt[3] = {QRect(104, 108, 126, 22), QRect(140, 224, 138, 22),
                             QRect(190, 154, 88, 22)};
  for (int i = 0; i < 3; ++i) {
    const QString caption = QString::fromLatin1(colours[i]);
    lColor[i] = label(e, QStringLiteral("lColor_%1").arg(i), widgets::shownCaption(caption), colourAt[i]);
    lColor[i]->setAlignment(Qt::AlignCenter);
    lColor[i]->setFrameShape(QFrame::Box);
    // The setting shows as the colour of the caption, on black.
    setBackColour(lColor[i], 0);
    lColor[i]->installEventFilter(this);
  }
  cmdFont = button(e, "cmdFont", "Font", QRect(234, 108, 44, 22));
  cmdFont->setAccessibleName(QStringLiteral("Header and footer font"));
  label(e, "lblCopy", QStringLiteral("Copy Header/Footer From:"), QRect(4, 132, 150, 16));
  const char* copies[3] = {"STBY", "CDG", "VID"};
  // The position is the mode to copy from, in the order of the tabs: 0, 1, 2.
  for (int i = 0; i < 3; ++i) {
    lCopyFrom[i] = label(e, QStringLiteral("lCopyFrom_%1").arg(i), QString::fromLatin1(copies[i]),
                         QRect(162 + 38 * i, 132, 36, 16));
    lCopyFrom[i]->setAlignment(Qt::AlignCenter);
    lCopyFrom[i]->installEventFilter(this);
  }
  chkShowUCPics = check(e, "chkShowUCPics", QStringLiteral("Show Upcoming Singer Pictures"), 4, 178, 220);
  lUC1 = label(e, "lUC1", QStringLiteral("Picture Style:"), QRect(4, 202, 80, 16));
  cmbUCPics = combo(e, "cmbUCPics", QStringLiteral("Picture Style"), 84, 200, 150);
  lUC2 = label(e, "lUC2", QStringLiteral("# Of Pics:"), QRect(4, 226, 60, 16));
  // Left empty here. RedrawLayoutPreview fills it with the numbers its plan offers.
  cmbUCNum[0] = combo(e, "cmbUCNum_0", QStringLiteral("Number of pictures"), 84, 224, 50);
  Line6 = frame(e, "Line6", QRect(4, 249, 274, 1));
  Line6->setFrameShape(QFrame::HLine);
  chkShowUCText = check(e, "chkShowUCText", QStringLiteral("Show Upcoming Singer Text List"), 4, 252, 222);
  chkUCTextSongs = check(e, "chkUCTextSongs", QStringLiteral("Include Song Names in List"), 4, 274, 180);
  cmbUCNum[1] = combo(e, "cmbUCNum_1", QStringLiteral("Number of singers in the list"), 230, 252, 48);
  cmdSFont = button(e, "cmdSFont", "Font", QRect(234, 274, 44, 22));
  cmdSFont->setAccessibleName(QStringLiteral("Singer list font"));
  chkShowQR = check(e, "chkShowQR", QStringLiteral("Show QR Code for App URL"), 4, 154, 184);
  chkShowTimer = check(e, "chkShowTimer", QStringLiteral("Show Countdown Timer"), 4, 252, 162);
  cmbTimerPos = combo(e, "cmbTimerPos", QStringLiteral("Timer position"), 168, 252, 110);
  chkLyricTrans = check(e, "chkLyricTrans", QStringLiteral("Use Transparent Background behind Lyrics"), 4, 276, 274);
  chkAA = check(e, "chkAA", QStringLiteral("Anti-Alias CDG Graphics (Smoother Look)"), 4, 298, 274);
  chkEnhance = check(e, "chkEnhance", QStringLiteral("Enhance CDG Colors"), 4, 320, 200);
  chkVidAsKar = check(e, "chkVidAsKar", QStringLiteral("Treat All Video Files as Karaoke"), 4, 202, 250);
  lblVidAsKar = label(e, "lblVidAsKar", {}, QRect(22, 224, 256, 124));
  lblVidAsKar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  {
    QFont small = lblVidAsKar->font();
    small.setPixelSize(11);
    lblVidAsKar->setFont(small);
  }
  lblVidAsKar->hide();
  // A child of the form and not of pEditScreen, so hiding that panel does not hide it. Made later
  // than the panel, it lies above it.
  chkAlbumArt = check(this, "chkAlbumArt", QStringLiteral("Show Album Art (When No Text Singers)"),
                      529, 389, 250);

  // Background and the switches, usable whether editing is on or off.
  pBackground = frame(this, "pBackground", QRect(8, 300, 480, 168));
  QWidget* b = pBackground;
  label(b, "lblBG", QStringLiteral("Background Selection:"), QRect(4, 4, 140, 16));
  cmbBG = combo(b, "cmbBG", QStringLiteral("Background"), 4, 22, 300);
  cmdAddBG = button(b, "cmdAddBG", "...", QRect(308, 22, 30, 22));
  cmdAddBG->setAccessibleName(QStringLiteral("Add background"));
  cmdDelBG = button(b, "cmdDelBG", "DEL", QRect(342, 22, 40, 22));
  cmdDelBG->setEnabled(false);
  label(b, "lblBGColor", QStringLiteral("Background Fill Color:"), QRect(4, 50, 140, 16));
  pBGColor = label(b, "pBGColor", {}, QRect(146, 48, 40, 20));
  pBGColor->setAccessibleName(QStringLiteral("Background Fill Color"));
  pBGColor->setFrameShape(QFrame::Box);
  pBGColor->installEventFilter(this);
  chkBGZoom = check(b, "chkBGZoom", QStringLiteral("Crop Background Pic to Fill"), 4, 72, 200);
  chkUseProfile = check(b, "chkUseProfile", QStringLiteral("Use Profile Pic when Singing"), 4, 94, 200);
  chkProfileZoom = check(b, "chkProfileZoom", QStringLiteral("Crop Profile Pic to Fill"), 4, 116, 200);
  label(b, "lblBehind", QStringLiteral("Background behind Karaoke Graphics:"), QRect(230, 50, 240, 16));
  lblDim = label(b, "lblDim", QStringLiteral("Darken by: 95%"), QRect(230, 70, 120, 16));
  pDimBG = frame(b, "pDimBG", QRect(400, 70, 31, 63));  // 465 x 945 twips
  pDimBG->setAccessibleName(QStringLiteral("Darken background"));
  setBackColour(pDimBG, 0x202020);
  // The cap is 13 pixels high, so at its lowest place, 48, it ends at 61 and stays inside the
  // 63-pixel track.
  iDimCap = frame(pDimBG, "iDimCap", QRect(4, 0, 21, 13));  // 315 x 195 twips
  iDimCap->setAccessibleName(QStringLiteral("Darken background position"));
  setBackColour(iDimCap, 0xA0A0A0);
  // Both widgets are watched, so a double click or a wheel step works on the track as well as on
  // the cap. Dragging works on the cap alone.
  pDimBG->installEventFilter(this);
  iDimCap->installEventFilter(this);

  pDebug = frame(this, "pDebug", QRect(500, 412, 282, 70));
  label(pDebug, "lblDebug", QStringLiteral("Temporarily Disable On-Screen Graphics and Text:"),
        QRect(4, 0, 278, 16));
  chkHideOverlay[0] = check(pDebug, "chkHideOverlay_0", QStringLiteral("No Overlays on Karaoke"), 4, 18, 180);
  chkHideOverlay[1] = check(pDebug, "chkHideOverlay_1", QStringLiteral("No Overlays on Video Playback"), 4, 38, 200);
  cmdAdvancedVideo = button(this, "cmdAdvancedVideo", "Advanced Screen Options",
                            QRect(8, 476, 180, 28));
  chkRealtime = check(this, "chkRealtime", QStringLiteral("Apply Changes in Real Time"), 500, 486, 180);
  cmdApply = button(this, "cmdApply", "&Apply Settings", QRect(196, 476, 140, 28));
  cmdApply->setEnabled(false);
  cmdClose = button(this, "cmdClose", "&Close", QRect(686, 482, 96, 28));

  tmrApply.setObjectName(QStringLiteral("tmrApply"));
  // The timer repeats until it is stopped, by the hook given to changes_ or by closeEvent.
  tmrApply.setSingleShot(false);
  tmrCheckForVideo.setObjectName(QStringLiteral("tmrCheckForVideo"));
  tmrCheckForVideo.setInterval(300);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
}

// The gate for a user's edits. It is closed while the code itself sets controls and, for settings
// that belong to the layout proper, while editing is off. Background and profile settings pass
// false and can be changed at any time outside filling.
bool frmScreenArangement::editable(bool needsEdit) const {
  return !changes_.filling && (!needsEdit || chkEdit->isChecked());
}

// The state is shown last because it is MarkLayoutChanged that alters it. Callers pass false for
// settings the mock-up does not draw, such as the dim level or the background file.
void frmScreenArangement::changed(bool redraw) {
  if (redraw) RedrawLayoutPreview();
  MarkLayoutChanged();
  showChangeState();
}

// The lambdas capture w by reference, which binds them to the global working copy and not to this
// function's local name, so they stay valid after it returns. They read editMode_ when they run,
// so an edit goes to the tab open at that moment.
void frmScreenArangement::connectHandlers() {
  ::KScreenLayout& w = m::KScreenLayoutWork;
  // The box's value is read when the signal arrives and passed to write, so a grey box arrives as
  // 2. Nothing is written or marked while editable() says no.
  auto onCheck = [this](QCheckBox* c, bool needsEdit, std::function<void(int32_t)> write,
                        bool redraw = true) {
    connect(c, &QCheckBox::stateChanged, this, [this, c, needsEdit, write, redraw] {
      if (!editable(needsEdit)) return;
      write(valueOf(c));
      changed(redraw);
    });
  };
  // write may turn a position down by returning false, and then nothing is redrawn or marked as
  // changed.
  auto onList = [this](QComboBox* c, bool needsEdit, std::function<bool(int32_t)> write) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, needsEdit, write](int pos) {
      if (!editable(needsEdit)) return;
      if (write(pos)) changed();
    });
  };
  onCheck(chkShowUCPics, true, [this, &w](int32_t v) {
    if (editMode_ != 2) w.showPictures[editMode_] = v;
  });
  onList(cmbUCPics, true, [this, &w](int32_t pos) {
    // The picture fields exist for Standby and CDG/ZIP only.
    if (editMode_ == 2) return false;
    w.pictureStyle[editMode_] = pos;
    return true;
  });
  onList(cmbUCNum[0], true, [this, &w](int32_t pos) {
    if (editMode_ == 2) return false;
    w.pictureCount[editMode_] = pos;
    return true;
  });
  onList(cmbUCNum[1], true, [this, &w](int32_t pos) {
    if (editMode_ != 0) return false;
    // The list shows 1 to 10 at positions 0 to 9, so position 4 is stored as length 5.
    // LoadLayoutIntoControls takes the 1 off again.
    w.listLength = pos + 1;
    UpdateSingerListSample();
    return true;
  });
  onCheck(chkShowUCText, true, [this, &w](int32_t v) {
    w.showList = v;
    UpdateSingerListSample();
  });
  onCheck(chkUCTextSongs, true, [this, &w](int32_t v) {
    w.listWithSongs = v;
    UpdateSingerListSample();
  });
  onCheck(chkShowQR, true, [this, &w](int32_t v) { w.showQrCode[editMode_] = v; });
  onCheck(chkShowTimer, true, [this, &w](int32_t v) {
    w.timerPosition[editMode_] = v == 0 ? 0 : cmbTimerPos->currentIndex() + 1;
  });
  onList(cmbTimerPos, true, [this, &w](int32_t pos) {
    // Positions are stored one higher because 0 means no timer: "Top Left" is position 2 and is
    // stored as 3.
    w.timerPosition[editMode_] = pos + 1;
    return true;
  });
  // Off is stored as 2, not as 0.
  onCheck(chkAlbumArt, true, [&w](int32_t v) { w.albumScreen = v == 1 ? 1 : 2; });
  onCheck(chkLyricTrans, true, [&w](int32_t v) { w.lyricsBackground = v; });
  onCheck(chkEnhance, true, [&w](int32_t v) { w.enhanceColours = v; });
  onCheck(chkAA, true, [&w](int32_t v) { w.smoothCdg = v; });
  onCheck(chkVidAsKar, true, [&w](int32_t v) { w.videoAsKaraoke = v; });
  for (int i = 0; i < 2; ++i)
    onCheck(chkShowHF[i], true, [this, &w](int32_t) {
      w.showHeader[editMode_] = valueOf(chkShowHF[0]);
      w.showFooter[editMode_] = valueOf(chkShowHF[1]);
    });
  onList(cmbJustify, true, [this, &w](int32_t pos) {
    w.captionAlign[editMode_] = pos;
    return true;
  });
  onCheck(chkUseProfile, false, [&w](int32_t v) { w.profilePictureWhenSinging = v; });
  onCheck(chkProfileZoom, false, [&w](int32_t v) { w.cropProfilePicture = v; });
  onCheck(chkBGZoom, false, [&w](int32_t v) { w.cropBackground = v; }, false);
  for (int i = 0; i < 2; ++i) {
    // These two are program settings and not part of the layout. They go to the shared settings at
    // once, are announced, and do not mark the layout as changed.
    connect(chkHideOverlay[i], &QCheckBox::stateChanged, this, [this, i] {
      if (changes_.filling) return;
      int32_t& flag = i == 0 ? m::ProgramVideoSettings.noOverlayOnKaraoke
                             : m::ProgramVideoSettings.noOverlayOnVideo;
      storeShared(flag, valueOf(chkHideOverlay[i]));
      quietly([] {
        if (auto& f = layoutEditorCalls().kSettingsChanged) f();
      });
    });
    connect(txtHF[i], &QPlainTextEdit::textChanged, this, [this, i] { txtHF_Change(i); });
  }
  connect(chkEdit, &QCheckBox::toggled, this, [this] { chkEdit_Click(); });
  for (int i = 0; i < 3; ++i)
    connect(opTab[i], &QPushButton::toggled, this, [this, i](bool on) {
      if (on) opTab_Click(i);
    });
  connect(chkRealtime, &QCheckBox::toggled, this, [this](bool on) {
    changes_.realtimeClicked(on);
    showChangeState();
    // The choice is kept outside the layout record, so it is stored here and read back in
    // LoadLayoutIntoControls.
    zelSetRegInt("KScreen RT", on ? 1 : 0);
  });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(&tmrApply, &QTimer::timeout, this, [this] {
    changes_.timerFired();
    showChangeState();
  });
  connect(&tmrCheckForVideo, &QTimer::timeout, this, [this] { tmrCheckForVideo_Timer(); });
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { quietly([this] { m::KeepFormOnScreen(this); }); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
  connect(cmbBG, &QComboBox::currentIndexChanged, this, [this] { cmbBG_Click(); });
  connect(cmdDelBG, &QPushButton::clicked, this, [this] { cmdDelBG_Click(); });
  connect(cmdAddBG, &QPushButton::clicked, this, [this] { cmdAddBG_Click(); });
  connect(cmdAdvancedVideo, &QPushButton::clicked, this, [this] { cmdAdvancedVideo_Click(); });
  connect(cmdFont, &QPushButton::clicked, this, [this] { fontClick(0); });
  connect(cmdSFont, &QPushButton::clicked, this, [this] { fontClick(1); });
  // A click on the row that is already current gives no currentRowChanged, and moving by keyboard
  // gives no click, so both signals are needed.
  connect(lstLayouts, &QListWidget::itemClicked, this, [this] { lstLayouts_Click(); });
  connect(lstLayouts, &QListWidget::currentRowChanged, this, [this] { lstLayouts_Click(); });
  connect(cmdLoadLayout, &QPushButton::clicked, this, [this] { cmdLoadLayout_Click(); });
  connect(cmdSaveLayout, &QPushButton::clicked, this, [this] { cmdSaveLayout_Click(); });
  connect(cmdDeleteLayout, &QPushButton::clicked, this, [this] { cmdDeleteLayout_Click(); });
}

// Writes on each change of the text, into the header (0) or footer (1) of the edited mode.
// setBoxes puts a mode's text into the boxes with filling set, so loading a text does not come
// back through here as an edit.
void frmScreenArangement::txtHF_Change(int i) {
  if (!editable(true)) return;
  ::KScreenLayout& w = m::KScreenLayoutWork;
  writeCaptionField(i == 0 ? w.headerText[editMode_] : w.footerText[editMode_],
                    txtHF[i]->toPlainText());
  changed();
}

// Each part runs in its own step: a standard exception is logged and the parts after it still run.
// LoadLayoutIntoControls comes last because it needs the themed, coloured controls and opens the
// form for input.
void frmScreenArangement::Form_Load() {
  changes_.filling = true;
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("Form Load Error (frmScreenArrangement): ") + QString::fromUtf8(e.what()));
    }
  };
  step([this] {
    VisualStyles::ApplyFormTheme(this);
    // The form takes no input until LoadLayoutIntoControls enables it near its end.
    setEnabled(false);
  });
  // Delivers wheel turns as marked clicks, which eventFilter hands to the dim slider. closeEvent
  // deletes it.
  step([this] { wheel_ = new widgets::WheelToMarkedClicks(this); });
  step([this] {
    // The defaults entry has to be row 0. Deleting is refused for that row, and presetEntryFor
    // starts its search after it.
    lstLayouts->clear();
    lstLayouts->addItem(QString::fromLatin1(kDefaultsEntry));
    lstLayouts->addItems(presetNamesIn(m::DataFolder + QStringLiteral("/Layouts")));
  });
  step([this] {
    setTextColour(lblLyrics, 0xFFC0FF);
    setBackColour(lblLyrics, 0x404040);
    setTextColour(lVarHelp, 0xFFC080);
    for (auto* t : txtHF) {
      setBackColour(t, 0x202020);
      quietly([t] { zelSubclassRTF(t->handle()); });
    }
    for (QLabel* l : lCopyFrom) {
      QPalette p = l->palette();
      p.setColor(QPalette::Window, palette().color(QPalette::Highlight));
      p.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
      l->setPalette(p);
      l->setAutoFillBackground(true);
    }
  });
  step([this] {
    lblVidAsKar->setText(QStringList{"Shows the Singer Name at the Top of", "Video Files", "",
                                     "Singer and Key will be carried along",
                                     "with the file during Drag 'n' Drop or", "Launch of a Video",
                                     "", "This option applies to ALL video", "file types"}
                             .join(QStringLiteral("\r\n")));
    setTextColour(lblVidAsKar, 0xC0C0C0);
  });
  step([this] { LoadLayoutIntoControls(); });
  tmrOnScreen.start();
}

// Puts the live layout into the working copy and from there into the controls, at start and after
// a preset was loaded. Edits not yet applied are lost. The working copy must be filled before the
// first control is set from it.
void frmScreenArangement::LoadLayoutIntoControls() {
  changes_.filling = true;
  ::KScreenLayout& w = m::KScreenLayoutWork;
  quietly([this] {
    changes_.setClean();
    // Entry 0 of the list is not counted, so the button needs two monitors.
    cmdAdvancedVideo->setEnabled(m::Monitors.size() - 1 >= 2);
  });
  quietly([this] {
    lblLyrics->setText(QStringList{"SAMPLE KARAOKE TEXT", "", "THIS IS THE AREA THE CDG GRAPHICS WILL SHOW",
                                   "", "THIS TEXT IS DISPLAYED FOR YOUR REFERENCE", "",
                                   "SAMPLE KARAOKE TEXT"}
                           .join(QStringLiteral("\r\n")));
  });
  zelCopyMemory(&m::KScreenLayoutWork, &m::KScreenLayout, sizeof(::KScreenLayout));
  setCheck(chkAA, w.smoothCdg);
  setCheck(chkEnhance, w.enhanceColours);
  fill(cmbTimerPos, {"Bottom Left", "Bottom Right", "Top Left", "Top Right"});
  fill(cmbUCPics, {"Square Pictures", "Photographic Pictures"});
  QStringList counts;
  for (int i = 1; i <= 10; ++i) counts << QString::number(i);
  // A list must hold its entries before a position is set, since setPos refuses a position the
  // list does not have.
  fill(cmbUCNum[1], counts);
  // Lengths 1 to 10 become positions 0 to 9. A length of 11 wraps round to position 0, and a
  // length of 0 gives -1, which selects nothing.
  setPos(cmbUCNum[1], (w.listLength - 1) % 10);
  // Level 50 puts the cap at 25. Levels below 4 would lie under the track's end and are held at 48
  // by setCapTop. The caption is made from the stored level and not from the cap, so 75 reads as
  // 25% even though the cap has no place exactly for it.
  setCapTop(capTopForBrightness(w.dimLevel));
  lblDim->setText(dimCaption(w.dimLevel));
  imgAnalyzer->move(115, 26);
  chkAlbumArt->move(529, 389);
  RedrawLayoutPreview();
  UpdateSingerListSample();
  // RedrawLayoutPreview above and FillBackgroundList below both end with the flag cleared. It has
  // to be set again before the next control is touched, or that control's handler would report an
  // edit.
  changes_.filling = true;
  setBackColour(pBGColor, w.fillColour);
  FillBackgroundList();
  changes_.filling = true;
  setCheck(chkUseProfile, w.profilePictureWhenSinging);
  setCheck(chkProfileZoom, w.cropProfilePicture);
  setCheck(chkBGZoom, w.cropBackground);
  tmrCheckForVideo.start();
  quietly([this] {
    // Opens on the mode the call reports, or on Standby without one. The clamp keeps editMode_ a
    // valid index into the per-mode arrays whatever comes back.
    auto& f = layoutEditorCalls().currentMode;
    editMode_ = std::clamp(f ? f() : 0, 0, 2);
  });
  // With filling set, the signal from this line makes opTab_Click return at once, and a tab that
  // is already checked gives no signal. The direct call below, with filling cleared for it, does
  // the work in both cases.
  opTab[editMode_]->setChecked(true);
  changes_.filling = false;
  opTab_Click(editMode_);
  changes_.filling = true;
  setBoxes(editMode_);
  RedrawLayoutPreview();
  changes_.setClean();
  // This box's handler does not look at filling: a change here runs realtimeClicked and stores the
  // value again, so setClean has to follow. If the box already has the value no signal comes,
  // which is why the flag is also set directly.
  setCheck(chkRealtime, zelGetRegInt("KScreen RT", 0));
  changes_.realtime = chkRealtime->isChecked();
  setEnabled(true);
  changes_.setClean();
  showChangeState();
  changes_.filling = false;
}

// Shows one mode's header and footer. filling is put back to what it was, not simply cleared,
// because the load calls this with it set and a tab click with it clear. Without it setPlainText
// would run txtHF_Change in the middle of the switch.
void frmScreenArangement::setBoxes(int mode) {
  const bool was = changes_.filling;
  changes_.filling = true;
  ::KScreenLayout& w = m::KScreenLayoutWork;
  txtHF[0]->setPlainText(readCaptionField(w.headerText[mode]));
  txtHF[1]->setPlainText(readCaptionField(w.footerText[mode]));
  changes_.filling = was;
}

// editMode_ is changed first, since the redraw and the handlers pick their fields by it. The help
// text returns to the header's row and is hidden on Standby, where the variables do not work.
void frmScreenArangement::opTab_Click(int i) {
  if (changes_.filling) return;
  editMode_ = i;
  RedrawLayoutPreview();
  lVarHelp->move(lVarHelp->x(), 4);
  lVarHelp->setVisible(editMode_ > 0);
  setBoxes(i);
}

// changes_ knows nothing of these widgets, so callers run this after anything that may alter its
// state.
void frmScreenArangement::showChangeState() {
  cmdApply->setEnabled(changes_.applyEnabled());
  cmdSaveLayout->setEnabled(changes_.saveEnabled());
  lNoSave->setVisible(changes_.hintVisible());
}

// Has planLayoutPreview turn the working copy into places, colours and values, then applies them
// to the mock-up and the edit controls. filling is set so the controls do not report these as
// edits. It is cleared before the closing calls, because ArrangeEditControls does nothing while it
// is set. It ends cleared even if it was set on entry, so a caller that is still filling must set
// it again.
void frmScreenArangement::RedrawLayoutPreview() {
  changes_.filling = true;
  const ::KScreenLayout& w = m::KScreenLayoutWork;
  const int mode = editMode_;
  auto measure = [this](widgets::SurfaceWidget* strip) {
    return [strip](const char16_t* text) {
      auto& f = layoutEditorCalls().drawStrip;
      return f ? f(strip->drawTarget(), text) : QSize();
    };
  };
  // Both strips are measured by their own window; the plan asks for the header first.
  int asked = 0;
  const LayoutPreviewPlan p = planLayoutPreview(
      w, mode, cmbUCPics->currentIndex(), [&](const char16_t* text) {
        // The count of calls picks the strip. A plan that asked for the footer first would have
        // each text measured by the other strip.
        return measure(asked++ == 0 ? Text1 : Text2)(text);
      });
  // An optional value the plan leaves empty means that the control keeps what it shows.
  quietly([&] {
    if (p.showPictures) setCheck(chkShowUCPics, *p.showPictures);
    if (p.pictureStyle) setPos(cmbUCPics, *p.pictureStyle);
    if (p.listColour) setTextColour(lColor[1], *p.listColour);
  });
  quietly([&] {
    lblLyrics->setAutoFillBackground(p.lyricsOpaque == 1);
    setBackColour(pScreen, p.screenColour);
    setCheck(chkShowHF[0], p.showHeader);
    setCheck(chkShowHF[1], p.showFooter);
    for (int i = 0; i < 3; ++i) lCopyFrom[i]->setEnabled(p.copyFromEnabled[i]);
    setCheck(chkLyricTrans, p.lyricsTransparent);
    setCheck(chkVidAsKar, p.videoAsKaraoke);
    chkProfileZoom->setEnabled(p.profileZoomEnabled);
    setPos(cmbJustify, p.align);
    setTextColour(lColor[0], p.captionColour);
    setCheck(chkShowQR, p.showQrCode);
    setTextColour(lColor[2], p.qrColour);
    chkShowTimer->setChecked(p.showTimer);
    setPos(cmbTimerPos, p.timerListPos);
    chkAlbumArt->setChecked(p.albumArt);
  });
  quietly([&] {
    QFont f(p.stripFont.face);
    // QFont refuses a size of zero or less, so such a size leaves the font's default in place.
    if (p.stripFont.size > 0) f.setPointSize(p.stripFont.size);
    f.setBold(p.stripFont.bold);
    f.setItalic(p.stripFont.italic);
    Text1->setFont(f);
    Text2->setFont(f);
    Text1->setGeometry(p.header);
    Text2->setGeometry(p.footer);
    setBackColour(shQR, p.qrColour);
    if (p.timerVisible) imgTimer->setVisible(*p.timerVisible);
    if (p.timerAt) imgTimer->move(*p.timerAt);
  });
  quietly([&] {
    // Without this flag in the plan, pictures, frames and the list's font keep what the last
    // redraw gave them.
    if (!p.placePictures) return;
    for (int i = 0; i < 3; ++i) {
      imgSinger[i]->setGeometry(p.pictures[i]);
      sSingerRect[i]->setGeometry(p.frames[i]);
      setTextColour(sSingerRect[i], w.listColour);
      setTextColour(lSinger[i], w.listColour);
    }
    setTextColour(lblSingerText, w.listColour);
    QFont f(p.singerFont.face);
    if (p.singerFont.size > 0) f.setPointSize(p.singerFont.size);
    f.setBold(p.singerFont.bold);
    f.setItalic(p.singerFont.italic);
    lblSingerText->setFont(f);
  });
  quietly([&] {
    // Refilling moves the list's own position, so the planned one must be set afterwards. filling
    // keeps these moves from being stored as a new picture count.
    fill(cmbUCNum[0], QStringList(p.picCountEntries.begin(), p.picCountEntries.end()));
    if (p.picCountPos) setPos(cmbUCNum[0], *p.picCountPos);
    if (p.listCountPos) setPos(cmbUCNum[1], *p.listCountPos);
    setCheck(chkShowUCText, p.showList);
    setCheck(chkUCTextSongs, p.listWithSongs);
    if (p.singerText) lblSingerText->setGeometry(*p.singerText);
  });
  changes_.filling = false;
  RaisePreviewOverlays();
  chkEdit_Click();
}

// Collects the state of the controls, lets the rules decide what is visible and enabled, and
// applies the answer. It changes widgets and never the layout record. The values come from the
// controls and not from the record, so those must be up to date first.
void frmScreenArangement::ArrangeEditControls() {
  if (changes_.filling) return;
  EditControlValues v;
  v.edit = chkEdit->isChecked();
  v.mode = editMode_;
  // Comparing with 1 makes a grey box count as off for the rules.
  v.pictures = valueOf(chkShowUCPics) == 1;
  v.picStyle = cmbUCPics->currentIndex();
  v.picCount = cmbUCNum[0]->currentIndex();
  v.textList = valueOf(chkShowUCText) == 1;
  v.header = valueOf(chkShowHF[0]) == 1;
  v.footer = valueOf(chkShowHF[1]) == 1;
  v.qrCode = valueOf(chkShowQR) == 1;
  v.timer = valueOf(chkShowTimer) == 1;
  v.albumArt = valueOf(chkAlbumArt) == 1;
  // The qualified name is needed: inside this method the plain name would find the method itself
  // and not the free function holding the rules.
  const EditControlStates s = zel::app::ArrangeEditControls(v);
  // Hidden while the form itself is not shown, a widget still reports what it is set to.
  auto shown = [](QWidget* w, bool on) { w->setVisible(on); };
  pLayouts->move(pEditScreen->pos());
  shown(pLayouts, s.presetsVisible);
  shown(pEditScreen, s.editVisible);
  for (QPushButton* b : opTab) shown(b, s.editVisible);
  for (QWidget* wdg : {static_cast<QWidget*>(opTab[0]), static_cast<QWidget*>(opTab[1]),
                       static_cast<QWidget*>(opTab[2]), static_cast<QWidget*>(chkEdit)})
    wdg->raise();
  sEditing->setVisible(true);
  setTextColour(sEditing, s.highlightFrame ? (palette().color(QPalette::Highlight).rgb() & 0xFFFFFF) : 0x808080);
  // A negative value in an entry leaves that property as it is, and an entry whose name belongs to
  // no child widget is passed over.
  for (const auto* list : {&s.controls, &s.mockup})
    for (const ControlState& c : *list) {
      QWidget* wdg = findChild<QWidget*>(QString::fromStdString(c.name));
      if (!wdg) continue;
      if (c.visible >= 0) wdg->setVisible(c.visible == 1);
      if (c.enabled >= 0) wdg->setEnabled(c.enabled == 1);
    }
  // Each frame is its picture grown by one pixel on every side: 90 x 64 gives 92 x 66. This
  // follows the picture's present place, so it comes after anything that moves it.
  for (int i = 0; i < 3; ++i) sSingerRect[i]->setGeometry(imgSinger[i]->geometry().adjusted(-1, -1, 1, 1));
  // On the Video tab the timer takes the hidden pictures' row, above the video option's text.
  const int timerTop = editMode_ == 2 ? 178 : 252;
  chkShowTimer->move(chkShowTimer->x(), timerTop);
  cmbTimerPos->move(cmbTimerPos->x(), timerTop);
  imgPolaroid2->resize(imgPolaroid2->width(), s.polaroid2Height);
}

// The length is taken from the list box and not from the record, so the box must already show the
// new position.
void frmScreenArangement::UpdateSingerListSample() {
  lblSingerText->setText(singerListSample(cmbUCNum[1]->currentIndex(), valueOf(chkUCTextSongs) == 1));
}

// Each raise puts a widget above those before it, so the last in the array ends on top. The list
// text lies below the pictures, each picture above its own frame, the first singer above the
// second and third, and the QR picture above its backing. Changing the order changes what covers
// what.
void frmScreenArangement::RaisePreviewOverlays() {
  QWidget* order[] = {sGhost,       lblSingerText, sSingerRect[2], imgSinger[2], sSingerRect[1],
                      imgSinger[1], sSingerRect[0], imgSinger[0],  shQR,         imgQR,
                      imgTimer,     lSinger[0],    lSinger[1],     lSinger[2]};
  for (QWidget* w : order) w->raise();
}

int frmScreenArangement::capTop() const { return iDimCap->y(); }

// Moves the cap without storing anything, which is what loading needs. After a user's move
// ApplyDimSlider has to follow.
void frmScreenArangement::setCapTop(int top) {
  iDimCap->move(iDimCap->x(), std::clamp(top, 0, kDimCapMaxTop));
}

// Takes the level from where the cap stands: top 10 gives 80, a caption of 20%. A level equal to
// the stored one ends here, so pushing the cap against an end of its track does not mark the
// layout as changed.
void frmScreenArangement::ApplyDimSlider() {
  if (changes_.filling) return;
  const int32_t v = brightnessForCapTop(capTop());
  if (v == m::KScreenLayoutWork.dimLevel) return;
  m::KScreenLayoutWork.dimLevel = v;
  changed(false);
  m::LogInfo(QStringLiteral("Dim: %1").arg(v));
  lblDim->setText(dimCaption(v));
}

// Mark 0, a real double click, puts the cap at 25 and so stores 50. With mark 1 or 2 the level
// moves by 2.
void frmScreenArangement::dimDoubleClick(int mark) {
  setCapTop(capTopAfterDoubleClick(capTop(), mark));
  ApplyDimSlider();
}

// Lets the two boxes follow their shared flags when something outside this form changes them,
// within about 300 ms. filling is set around the change, otherwise the box's handler would store
// the value again and announce it. The test at the top keeps it out of a load in progress.
void frmScreenArangement::tmrCheckForVideo_Timer() {
  if (changes_.filling) return;
  const int32_t flags[2] = {loadShared(m::ProgramVideoSettings.noOverlayOnKaraoke),
                            loadShared(m::ProgramVideoSettings.noOverlayOnVideo)};
  for (int i = 0; i < 2; ++i)
    if (valueOf(chkHideOverlay[i]) != flags[i]) {
      changes_.filling = true;
      setCheck(chkHideOverlay[i], flags[i]);
      changes_.filling = false;
    }
}

// The callers that ask a question go on just for the answer 1, so the 0 given when there is no
// message function counts as no.
int32_t frmScreenArangement::ask(const QString& text, const char* title, int32_t warning,
                                 int32_t question) {
  auto& f = layoutEditorCalls().message;
  const QByteArray t = text.toUtf8();
  return f ? f(handle_ ? handle_->handle() : 0, t.constData(), title, warning, "", "", question, "", 0)
           : 0;
}

void frmScreenArangement::lstLayouts_Click() {
  const int i = lstLayouts->currentRow();
  // Row 0 holds the defaults and -1 means no row; neither can be deleted.
  cmdDeleteLayout->setEnabled(i > 0);
  cmdLoadLayout->setEnabled(lstLayouts->count() > 0);
}

void frmScreenArangement::cmdLoadLayout_Click() {
  const QListWidgetItem* item = lstLayouts->currentItem();
  // A current row need not be selected: after a delete the selection is cleared while a row may
  // stay current. Such a row gives an empty name.
  const QString name = item && item->isSelected() ? item->text() : QString();
  const QString text = QStringLiteral("Loading a Saved Layout will Wipe any changes you may "
                                      "have made to the Current layout.\r\n\r\nLoad Layout \"") +
                       name + QStringLiteral("\"?");
  if (ask(text, "Confirm Load Layout", 0, 1) != 1) return;
  // The engine empties the name it is given: it gets a copy. The preset goes into the working
  // copy and reaches the screen through the save, which the screen thread takes between frames.
  QByteArray copy = name.toUtf8();
  copy.append('\0');
  int32_t loaded = -1;
  quietly([&] {
    auto& f = layoutEditorCalls().loadLayout;
    loaded = f ? f(copy.data(), &m::KScreenLayoutWork) : -1;
  });
  // A load that failed is not saved, so the layout on the screen stays as it was.
  if (loaded >= 0 && !name.isEmpty())
    quietly([] {
      auto& f = layoutEditorCalls().saveLayout;
      if (f) f("", &m::KScreenLayoutWork);
    });
  // This also runs after a failed load, when it copies the live record over whatever the attempt
  // left in the working copy.
  LoadLayoutIntoControls();
}

// Asks until a name is accepted or the input is empty, which is how a cancel or a lacking input
// function ends it. A refused name stays in name and is offered again for correction. Declining to
// overwrite also leads back to the question.
void frmScreenArangement::cmdSaveLayout_Click() {
  QString name = QStringLiteral("My Screen Layout");
  int i = 0;
  try {
    for (;;) {
      auto& input = layoutEditorCalls().getInput;
      name = input ? input(this, QStringLiteral("Layout Name:"), name,
                           QStringLiteral("Save Screen Layout"))
                   : QString();
      if (name.isEmpty()) return;
      const LayoutNameCheck check = checkLayoutName(name);
      if (check == LayoutNameCheck::Reserved) {
        ask(QStringLiteral("You cannot overwrite the Default Settings - Please save your settings "
                           "under a different name"),
            "Can't Overwrite Default", 1, 0);
        continue;
      }
      if (check == LayoutNameCheck::Invalid) {
        ask(QStringLiteral("Layout Name may only contain Letters, Numbers, Spaces and the "
                           "following: \r\n\r\n\t(   )   [   ]   _   -   &\r\n\r\nPlease provide a "
                           "Valid Name"),
            "Invalid Layout Name", 1, 0);
        continue;
      }
      QStringList entries;
      for (int k = 0; k < lstLayouts->count(); ++k) entries << lstLayouts->item(k)->text();
      i = presetEntryFor(entries, name);
      if (i > 0) {
        if (ask(QStringLiteral("You are above to overwrite an existing Layout. Are you sure you "
                               "wish to do this?"),
                "Confirm Ovewrite", 1, 1) != 1)
          continue;
        // The comparison ignores case and outer spaces, so the entry takes the new spelling:
        // saving "my show" over "My Show" renames the row.
        lstLayouts->item(i)->setText(name);
      } else {
        lstLayouts->addItem(name);
        i = lstLayouts->count() - 1;
      }
      break;
    }
    lstLayouts->setCurrentRow(i);
    // Called directly as well, because selecting a row that is already current gives no signal and
    // the buttons would not be updated.
    lstLayouts_Click();
    // Saved only in the clean state: what the screen shows.
    ::KScreenLayout shown = m::KScreenLayout;
    const QByteArray n = name.toUtf8();
    auto& save = layoutEditorCalls().saveLayout;
    if (save) save(n.constData(), &shown);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("cmdSaveLayout(): ") + QString::fromUtf8(e.what()) +
               QStringLiteral(" (i=%1)").arg(i));
  }
}

void frmScreenArangement::cmdDeleteLayout_Click() {
  const int i = lstLayouts->currentRow();
  // The same rule as for the button, held here too: the defaults in row 0 are never deleted, and
  // -1 means there is no row.
  if (i <= 0) return;
  const QString name = lstLayouts->item(i)->text();
  if (ask(QStringLiteral("Delete Layout \"") + name +
              QStringLiteral("\" From Disk?\r\n\r\nThis action cannot be undone."),
          "Confirm Layout Delete", 0, 1) != 1)
    return;
  const QByteArray n = name.toUtf8();
  quietly([&] {
    auto& f = layoutEditorCalls().deleteLayout;
    if (f) f(n.constData());
  });
  // takeItem passes the item to the caller, which has to delete it. The name was copied before, as
  // the item's text goes with it.
  delete lstLayouts->takeItem(i);
  // Taking a row out makes a neighbour current, and its signal can enable the button again.
  // Clearing the selection and then disabling the button keeps a second click from reaching a
  // preset the user did not pick.
  lstLayouts->clearSelection();
  cmdDeleteLayout->setEnabled(false);
}

frmAdvancedVideo* frmScreenArangement::advancedVideo() const { return advanced_.data(); }

void frmScreenArangement::cmdAdvancedVideo_Click() {
  if (advanced_ && advanced_->isVisible()) return;
  if (!advanced_) {
    advanced_ = new frmAdvancedVideo(this);
    // The dialog is destroyed on closing, so a later click builds a new one, which reads the
    // settings and the monitors afresh.
    advanced_->setAttribute(Qt::WA_DeleteOnClose);
  }
  advanced_->show();
}

void frmScreenArangement::lVarHelp_Click() {
  const QString text = QStringList{"On the CDG and Video screens, you can add either",
                                   "of the following to the Header or Footer:", "",
                                   "%SINGER% - Replaces with the current Singer Name",
                                   "%SONG% - Replaces with the current Song or Video", "",
                                   "Note: These variables do not work on the Standby screen"}
                           .join(QStringLiteral("\r\n"));
  if (auto& f = layoutEditorCalls().showHelp) f(text);
}

// Losing the focus hides the emoji but not the help text. On gaining it both move to the row of
// the box in use: for the footer the help goes to 48 and the emoji to 66.
void frmScreenArangement::txtHF_Focus(int i, bool in) {
  if (!in) {
    imgEmoji->hide();
    return;
  }
  lVarHelp->move(lVarHelp->x(), 4 + 44 * i);
  imgEmoji->move(imgEmoji->x(), 22 + 44 * i);
  lVarHelp->setVisible(editMode_ > 0);
  imgEmoji->setVisible(true);
}

void frmScreenArangement::imgEmoji_Click() {
  // The picture's height tells which box it stands beside: 22 is the header, and 66, set by
  // txtHF_Focus, the footer. That box gets the focus before the picker opens.
  txtHF[imgEmoji->y() == 22 ? 0 : 1]->setFocus();
  quietly([] {
    if (auto& f = layoutEditorCalls().showEmojiPicker) f();
  });
}

// Copies another mode's header and footer settings into the edited one. A click on the edited
// mode's own label does nothing, nor does one while editing is off. The old value of filling is
// put back before the closing call.
void frmScreenArangement::lCopyFrom_Click(int i) {
  if (!chkEdit->isChecked() || i == editMode_ || i < 0 || i > 2) return;
  ::KScreenLayout& w = m::KScreenLayoutWork;
  const bool was = changes_.filling;
  changes_.filling = false;
  // Each control reports its change as the user's would, into the edited mode's fields.
  const QString header = readCaptionField(w.headerText[i]), footer = readCaptionField(w.footerText[i]);
  // The values are taken before a control is touched, because each control that changes runs its
  // handler, which writes to the record and redraws.
  const int32_t showHeader = w.showHeader[i], showFooter = w.showFooter[i];
  const int32_t align = w.captionAlign[i], colour = w.captionColour[i];
  txtHF[0]->setPlainText(header);
  txtHF[1]->setPlainText(footer);
  setCheck(chkShowHF[0], showHeader);
  setCheck(chkShowHF[1], showFooter);
  setPos(cmbJustify, align);
  setTextColour(lColor[0], colour);
  // A label has no signal for a new colour, so this field is written directly.
  w.captionColour[editMode_] = colour;
  changes_.filling = was;
  // Needed even though handlers may have run: if the colour is the one difference, none of them
  // has marked the change.
  changed();
}

// which is 0 for captions, 1 for the singer list, 2 for the QR code and 3 for the fill colour. The
// first three need editing to be on; the fill colour does not. Colours 0 and 2 are kept per mode,
// the other two once for the whole layout.
void frmScreenArangement::colourClick(int which) {
  if (which < 3 && !editable(true)) return;
  if (which == 3 && changes_.filling) return;
  ::KScreenLayout& w = m::KScreenLayoutWork;
  // The singer list's colour cannot be changed from the Video tab.
  if (which == 1 && editMode_ == 2) return;
  int32_t* field = which == 0   ? &w.captionColour[editMode_]
                   : which == 1 ? &w.listColour
                   : which == 2 ? &w.qrColour[editMode_]
                                : &w.fillColour;
  auto& get = layoutEditorCalls().getColor;
  // A cancelled dialog gives the colour back, which is stored again and counts as a change.
  const int32_t c = get ? get(handle_ ? handle_->handle() : 0, *field) : *field;
  *field = c;
  if (which < 3) setTextColour(lColor[which], c);
  if (which == 2) setBackColour(shQR, c);
  if (which == 3) {
    setBackColour(pBGColor, c);
    setBackColour(pScreen, c);
  }
  changed();
}

// Serves both fonts: 0 for header and footer, 1 for the singer list. The references below are
// bound to one set of fields, so the rest needs no further choice. There is one caption font for
// the three modes.
void frmScreenArangement::fontClick(int which) {
  if (!editable(true)) return;
  ::KScreenLayout& w = m::KScreenLayoutWork;
  char16_t* name = which == 0 ? w.captionFont : w.listFont;
  int32_t& size = which == 0 ? w.captionFontSize : w.listFontSize;
  int32_t& bold = which == 0 ? w.captionBold : w.listBold;
  int32_t& italic = which == 0 ? w.captionItalic : w.listItalic;
  QFont font(fontFieldName(name, which == 1));
  // Stored sizes outside the dialog's range open at its nearest end: 0 at 8, 30 at 22.
  font.setPointSize(std::clamp(size, 8, 22));
  font.setBold(bold != 0);
  font.setItalic(italic != 0);
  auto& choose = layoutEditorCalls().chooseFont;
  // The fields are written after this point, so a cancelled dialog or a font without a family
  // leaves the layout as it was.
  if (!choose || !choose(this, font) || font.family().isEmpty()) return;
  // name has become a plain pointer, while the function takes the array with its length. The cast
  // is right just as long as both font name fields hold kFontNameUnits units.
  writeFontNameField(*reinterpret_cast<char16_t(*)[kFontNameUnits]>(name), font.family());
  // The dialog offers 8 to 22 points.
  size = std::clamp(vb::Round(font.pointSizeF()), 8, 22);
  // True is stored as -1, and reading tests for anything but 0.
  bold = font.bold() ? -1 : 0;
  italic = font.italic() ? -1 : 0;
  changed();
}

// The key is kept in the item's data, as the caption is text for the user. With nothing selected
// the key is empty.
QString frmScreenArangement::selectedBackgroundKey() const {
  const int i = cmbBG->currentIndex();
  return i < 0 ? QString() : cmbBG->itemData(i).toString();
}

// Rebuilds the list and selects the entry for the working copy's background. Clearing and
// refilling moves the position, and without filling cmbBG_Click would store whichever entry came
// up. For the same reason it does not update the Delete button.
void frmScreenArangement::FillBackgroundList() {
  changes_.filling = true;
  quietly([this] {
    cmbBG->clear();
    currentBackground_ = readBackgroundField(m::KScreenLayoutWork.background);
    // A layout without a background is shown as the COLOR entry; the record itself is left as it
    // is.
    if (currentBackground_.isEmpty()) currentBackground_ = QStringLiteral("COLOR");
    const QStringList cameras = cameraNames(layoutEditorCalls().vidGetCamera);
    const auto entries = backgroundEntries(
        m::DataFolder, cameras, static_cast<float>(QRandomGenerator::global()->generateDouble()));
    for (const BackgroundEntry& e : entries) cmbBG->addItem(backgroundIcon(e.icon), e.caption, e.key);
    cmbBG->setCurrentIndex(backgroundEntryFor(entries, currentBackground_));
  });
  changes_.filling = false;
}

void frmScreenArangement::cmbBG_Click() {
  if (changes_.filling || cmbBG->count() == 0 || cmbBG->currentIndex() < 0) return;
  const QString key = selectedBackgroundKey();
  // This precedes the test for visibility, so the button follows the selection even when nothing
  // is stored.
  cmdDelBG->setEnabled(backgroundDeletable(key));
  // While the form is not shown a change of selection is not taken for the user's and is not
  // stored.
  if (key.isEmpty() || !isVisible()) return;
  quietly([&] {
    // The note is for moving backgrounds: a webcam key or a video file. It is information, and its
    // answer is not used.
    if (!key.startsWith(QLatin1String("webcam")) && m::IsVideoFile(key) == 0) return;
    auto& f = layoutEditorCalls().message;
    if (!f) return;
    const char* text =
        "Note: On some graphics chips, Quintaro Studio is unable to \"Darken\" the background "
        "behind Karaoke Lyrics if it is a Video loop.\r\n\r\nIf you experience this, you may "
        "wish to switch to a regular Image background.";
    f(handle_ ? handle_->handle() : 0, text, "Video Backgrounds", 0, "Note on Video Backgrounds",
      "Video Backgrounds", 0, "", 99);
  });
  writeBackgroundField(m::KScreenLayoutWork.background, key);
  changed(false);
}

void frmScreenArangement::cmdDelBG_Click() {
  if (cmbBG->count() == 0 || cmbBG->currentIndex() < 0) return;
  const QString key = selectedBackgroundKey();
  if (!backgroundDeletable(key)) {
    cmdDelBG->setEnabled(false);
    return;
  }
  try {
    // The part after the first backslash is the file: "custom\beach.jpg" gives "beach.jpg". A key
    // without one is kept whole, as the position is then -1.
    const QString file = key.mid(key.indexOf(u'\\') + 1);
    const QString text = QStringLiteral("Remove Custom Background \"") + file +
                         QStringLiteral("\"?\r\n\r\nThis will delete the file from Quintaro "
                                        "Studio's folder, but will NOT affect the original file.");
    const QByteArray t = text.toUtf8();
    auto& ask = layoutEditorCalls().message;
    if (!ask || ask(handle_ ? handle_->handle() : 0, t.constData(), "Confirm Remove Background", 0,
                    "Confirmation", "", 1, "", 0) != 1)
      return;
    const QString path = m::DataFolder + QStringLiteral("/Backgrounds/custom/") + file;
    zelDeleteFile(reinterpret_cast<const char16_t*>(path.utf16()));
    // The screen drops the file at once; the working copy's other edits stay unapplied. The live
    // record is the screen thread's: it takes a copy between two frames.
    writeBackgroundField(m::KScreenLayoutWork.background, QStringLiteral("COLOR"));
    ::KScreenLayout live = m::KScreenLayout;
    writeBackgroundField(live.background, QStringLiteral("COLOR"));
    if (auto& save = layoutEditorCalls().saveLayout) save("", &live);
    // Done by hand because FillBackgroundList holds cmbBG_Click back while it selects the new
    // entry.
    cmdDelBG->setEnabled(false);
    FillBackgroundList();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("cmdDelBG: ") + QString::fromUtf8(e.what()));
  }
}

// The form is disabled and shows the hourglass until the end. Both are undone after the catch
// block, so a standard exception from the file work does not leave the form locked.
void frmScreenArangement::cmdAddBG_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  try {
    const QString folder = m::GetSetting(QStringLiteral("Files"), QStringLiteral("Last Background Folder"),
                                         m::PicturesFolder);
    const QString filter = QStringLiteral("Supported Background Files|*.jpg;*.png;*.bmp;*.jpeg;*.gif;") +
                           m::VideoPatterns + QStringLiteral("|All Files (*.*)|*.*");
    auto& open = layoutEditorCalls().openFile;
    // The host picks the file with the normal pointer; the hourglass comes back for the copy.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QString chosen;
    quietly([&] {
      if (open) chosen = open(this, filter, QStringLiteral("Add Background Image"), folder);
    });
    // Takes the arrow off the cursor stack. The hourglass below it shows again and is removed by
    // the last line.
    QApplication::restoreOverrideCursor();
    if (!chosen.isEmpty()) {
      m::SaveSetting(QStringLiteral("Files"), QStringLiteral("Last Background Folder"), chosen);
      const QString name = QFileInfo(chosen).fileName();
      const QString custom = m::DataFolder + QStringLiteral("/Backgrounds/custom");
      // Makes missing parent folders too, and an existing folder is left as it is.
      QDir().mkpath(custom);
      // A copy that failed names no file: the old background stays.
      if (m::CopyFile(chosen, custom + u'/' + name, false) != 1) {
        const QByteArray t = (QStringLiteral("The file could not be copied into the custom "
                                             "backgrounds folder:\r\n\r\n") + chosen).toUtf8();
        if (auto& f = layoutEditorCalls().message)
          f(handle_ ? handle_->handle() : 0, t.constData(), "Add Background Image", 1, "", "", 0, "", 0);
      } else {
        // The name is stored as "custom\beach.jpg", the form cmdDelBG_Click takes apart at the
        // backslash. The field must be written before the list is filled, since the selected entry
        // is looked up from it.
        writeBackgroundField(m::KScreenLayoutWork.background, QStringLiteral("custom\\") + name);
        FillBackgroundList();
        // cmbBG_Click stays silent during the filling, so the change is marked here.
        MarkLayoutChanged();
        showChangeState();
      }
    }
  } catch (const std::exception& e) {
    m::LogInfo(QString::fromUtf8(e.what()));
  }
  setEnabled(true);
  QApplication::restoreOverrideCursor();
}

// changes_ decides whether the form may close and is told when the whole program is shutting down.
// The question may end in applying the layout, so the buttons are brought up to date even if the
// form stays open.
bool frmScreenArangement::queryUnload() {
  const bool closes = changes_.queryClose(m::ShuttingDown != 0);
  showChangeState();
  return closes;
}

void frmScreenArangement::closeEvent(QCloseEvent* e) {
  if (!queryUnload()) {
    e->ignore();
    return;
  }
  // The timers stop once the closing is settled; a refused close leaves them running.
  tmrApply.stop();
  tmrCheckForVideo.stop();
  if (advanced_) advanced_->close();
  // Set to null afterwards, so a second close event deletes nothing twice.
  delete wheel_;
  wheel_ = nullptr;
  e->accept();
}

// Handles input for labels and frames, which have no click signals. The order matters: marked
// clicks and double clicks on the dim control are dealt with before the dragging code sees them.
// Returning true ends an event here; the rest goes on to its widget through the base class.
bool frmScreenArangement::eventFilter(QObject* watched, QEvent* e) {
  const bool onDim = watched == iDimCap || watched == pDimBG;
  // The test for the type is what makes the cast below valid. A marked click on another widget
  // returns false and goes on to that widget.
  if (e->type() == widgets::MarkedClickEvent::eventType()) {
    auto* mc = static_cast<widgets::MarkedClickEvent*>(e);
    if (onDim && (mc->mark() == 1 || mc->mark() == 2)) {
      dimDoubleClick(mc->mark());
      e->accept();
      return true;
    }
    return false;
  }
  if (onDim && e->type() == QEvent::MouseButtonDblClick) {
    dimDoubleClick(0);
    return true;
  }
  // Null for events that are not mouse events, so it is tested before use below.
  auto* me = dynamic_cast<QMouseEvent*>(e);
  if (watched == iDimCap && me) {
    if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
      // Remembers where inside the cap it was taken hold of, so that it does not jump to the
      // pointer at the first move.
      grab_ = vb::Round(me->position().y());
      return true;
    }
    if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton) && grab_) {
      // The pointer's place is measured from the cap's own top, which moves along with it. Held at
      // 4 with the cap at 10, a pointer at 9 gives 9 + 10 - 4 = 15. The clamp keeps the cap on its
      // track when the pointer leaves it.
      const int top = std::clamp(vb::Round(me->position().y()) + capTop() - *grab_, 0, kDimCapMaxTop);
      if (top != capTop()) {
        setCapTop(top);
        ApplyDimSlider();
      }
      return true;
    }
    // Without a grab point later moves are ignored, so the drag ends here. The release itself goes
    // on.
    if (e->type() == QEvent::MouseButtonRelease) grab_.reset();
  }
  if (me && e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
    // The three copy labels and the first three colour labels have matching numbers, so one loop
    // serves both. The fill colour is handled after it as number 3.
    for (int i = 0; i < 3; ++i) {
      if (watched == lCopyFrom[i]) lCopyFrom_Click(i);
      if (watched == lColor[i]) colourClick(i);
    }
    if (watched == pBGColor) colourClick(3);
    if (watched == lVarHelp) lVarHelp_Click();
  }
  // Taken at the press and ended here, so the label does not handle it as well.
  if (watched == imgEmoji && me && e->type() == QEvent::MouseButtonPress) {
    imgEmoji_Click();
    return true;
  }
  // The focus events are watched and passed on, because the text box needs them for its cursor.
  for (int i = 0; i < 2; ++i)
    if (watched == txtHF[i] && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
      txtHF_Focus(i, e->type() == QEvent::FocusIn);
  // A press on the picture in the presets panel turns editing on by ticking chkEdit, whose handler
  // does the switching.
  if (watched == Image1 && me && e->type() == QEvent::MouseButtonPress &&
      me->button() == Qt::LeftButton) {
    chkEdit->setChecked(true);
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace zel::app
