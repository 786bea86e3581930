/*
 * Reads a video's display title through the engine into a text box, lets the user type it or build
 * it from the file name, and writes it back. The constructor builds the controls and then runs the
 * load step, so the box is filled before the dialog is shown. The path is taken from the shared
 * TagEditState at each step, and a successful write sets its tagChanged flag. The enabled state of
 * Save doubles as the unsaved-changes mark: an edit turns it on, and closing asks a question while
 * it is on.
 */
#include "app/mixer/frmmp4.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "app/common/visualstyles.h"
#include "app/mixer/plaintextbox.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The lowest byte is red and the third is blue, so 0x0000FF gives pure red, not blue.
QColor colorOf(unsigned colorRef) {
  return QColor::fromRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

QFont boldOf(QFont f) {
  f.setBold(true);
  return f;
}

}  // namespace

frmMP4::frmMP4(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmMP4"));
  setWindowTitle(QStringLiteral("MP4 Display Title"));
  setModal(true);
  setFont(formDefaultFont());
  // Comes before Form_Load because owner() dereferences handle_, and the message boxes need it.
  handle_ = std::make_unique<FormHandle>(this);
  buildControls();
  Form_Load();
}

frmMP4::~frmMP4() {
  // done() has usually removed the theme and cleared the flag; this covers a dialog destroyed
  // without passing through done().
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

ZelWindow frmMP4::owner() const { return handle_->handle(); }

void frmMP4::buildControls() {
  setFixedSize(kWidth, kHeight);
  fraDisplayTitle = new QGroupBox(QStringLiteral(" MP4 Meta-Data Display Title "), this);
  fraDisplayTitle->setObjectName(QStringLiteral("fraDisplayTitle"));
  fraDisplayTitle->setGeometry(4, 48, 361, 161);
  fraDisplayTitle->setFont(formFont(QStringLiteral("Calibri"), 12, true));

  Label3 = new QLabel(QStringLiteral("Edit Embedded MP4 Display Title"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(4, 0, 497, 29);
  Label3->setFont(formFont(QStringLiteral("Arial"), 14.25, true));

  lCaption[6] = new QLabel(QStringLiteral("Filename:"), this);
  lCaption[6]->setObjectName(QStringLiteral("lCaption_6"));
  lCaption[6]->setGeometry(0, 28, 61, 19);
  txtFilename = new PlainTextBox(this);
  txtFilename->setObjectName(QStringLiteral("txtFilename"));
  txtFilename->setGeometry(64, 26, 432, 19);
  txtFilename->setReadOnly(true);  // shows the file; nothing reads it back
  txtFilename->setAccessibleName(QStringLiteral("Filename"));

  lCaption[7] = new QLabel(QStringLiteral("ZEL Display Title:"), this);
  lCaption[7]->setObjectName(QStringLiteral("lCaption_7"));
  lCaption[7]->setGeometry(4, 76, 97, 17);
  for (QLabel* l : {lCaption[6], lCaption[7]}) {
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFont(boldOf(l->font()));
    l->setTextFormat(Qt::PlainText);
  }
  txtDisplay = new PlainTextBox(this);
  txtDisplay->setObjectName(QStringLiteral("txtDisplay"));
  txtDisplay->setGeometry(108, 72, 243, 22);
  txtDisplay->setAccessibleName(QStringLiteral("ZEL Display Title"));
  // The box holds what the engine reads back whole.
  txtDisplay->setByteLimit(kTitleBytes);
  // Fires for setText as well as for typing, so filling the box in Form_Load also reaches
  // txtDisplay_Change.
  connect(txtDisplay, &QLineEdit::textChanged, this, &frmMP4::txtDisplay_Change);

  // The four paragraphs take about twice the label's 93 pixels: the label scrolls in its place.
  infoArea_ = new QScrollArea(this);
  infoArea_->setGeometry(16, 104, 333, 93);
  infoArea_->setFrameShape(QFrame::NoFrame);
  infoArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The label takes the viewport's width, so its text wraps there and only the height scrolls.
  infoArea_->setWidgetResizable(true);
  // Made without a parent; setWidget below hands its ownership to the scroll area.
  lblInfo = new QLabel;
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setWordWrap(true);
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  infoArea_->setWidget(lblInfo);

  auto button = [this](const QString& text, QRect r, const char* name, const QString& accessible) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the title box
    // would then press one of them.
    b->setAutoDefault(false);
    b->setAccessibleName(accessible);
    return b;
  };
  cmdCreate = button(QStringLiteral("Populate from Filename"), QRect(8, 216, 193, 21), "cmdCreate",
                     QStringLiteral("Populate from Filename"));
  cmdSave = button(QStringLiteral("&Save Tag"), QRect(208, 216, 73, 21), "cmdSave", QStringLiteral("Save Tag"));
  cmdSave->setEnabled(false);
  cmdClose = button(QStringLiteral("&Close"), QRect(288, 216, 73, 21), "cmdClose", QStringLiteral("Close"));

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  // One check per showing: showEvent starts the timer and it fires once, 200 ms later.
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });

  connect(cmdCreate, &QPushButton::clicked, this, &frmMP4::cmdCreate_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmMP4::cmdSave_Click);
  connect(cmdClose, &QPushButton::clicked, this, &frmMP4::reject);
}

QString frmMP4::InfoText() {
  return QStringLiteral(
      "This is a special MP4 \"Meta-Data\" Field specifically for use in Quintaro Studio, to store a "
      "friendly \"Display Title\".\n\n"
      "This is usually in the form of \"Artist - Song Title\", but it can be whatever you wish, up "
      "to 80 characters. It is stored in the MP4 file itself.\n\n"
      "NOTE: This is NOT the same as the MP4 \"Title\" field, as that is often reserved for the "
      "original video title, or other uses by other applications.\n\n"
      "This field is ONLY used by Quintaro Studio, though it can be read by other applications if "
      "they choose to do so.");
}

void frmMP4::Form_Load() {
  m::GuardedStep(QStringLiteral("frmMP4: Form_Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    // Set only after the theme call has returned, so the theme is not removed unless it was
    // applied.
    themed_ = true;
    lblInfo->setText(InfoText());
    QPalette ip = lblInfo->palette();
    // Filling the three colour groups keeps the panel's look when the window loses focus or is
    // disabled during a save.
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      ip.setColor(g, QPalette::Window, colorOf(kInfoBack));
      ip.setColor(g, QPalette::WindowText, colorOf(kInfoFore));
    }
    lblInfo->setPalette(ip);
    lblInfo->setAutoFillBackground(true);
    // The viewport gets the same colours, so space the label does not cover matches it.
    infoArea_->viewport()->setPalette(ip);

    txtFilename->setText(m::TagEditState.fileName);
    txtDisplay->setBackColor(kDisplayBack);

    // Holds kTitleBytes (79) plus the NUL. Zero-filled, so a read that writes nothing leaves an
    // empty box.
    char title[80] = {};
    const std::u16string path = m::TagEditState.fileName.toStdU16String();
    zelReadMP4Title(path.c_str(), title, int32_t(sizeof title));
    // Ends the string whatever the engine wrote, so fromUtf8 cannot run past the buffer.
    title[sizeof title - 1] = 0;
    txtDisplay->setText(m::TrimBlanks(QString::fromUtf8(title)));
    // Has to follow setText, whose change signal has just enabled Save; otherwise a freshly loaded
    // title would count as an edit.
    cmdSave->setEnabled(false);
  });
}

// Does not compare with the loaded title: typing a letter and deleting it again still leaves Save
// on.
void frmMP4::txtDisplay_Change() { cmdSave->setEnabled(true); }

// Splits the file name into artist and title. The track number is received because the call takes
// it, but is not used for the display title.
void frmMP4::cmdCreate_Click() {
  char16_t artist[80] = {}, title[80] = {};
  int32_t track = -1;
  const std::u16string path = m::TagEditState.fileName.toStdU16String();
  zelParseSong(path.c_str(), nullptr, artist, title, &track);
  // fromUtf16 is given the full 80 units, zeros included, so the text is cut at the first NUL
  // before the blanks are trimmed.
  ApplyNameParts(m::TrimBlanks(m::TrimAtNul(QString::fromUtf16(artist, 80))),
                 m::TrimBlanks(m::TrimAtNul(QString::fromUtf16(title, 80))));
}

void frmMP4::ApplyNameParts(const QString& artist, const QString& title) {
  if (title.isEmpty()) return;  // only an artist, or nothing: the box stays as it is
  // "Artist A" and "Song B" become "Artist A - Song B"; without an artist the title stands alone.
  txtDisplay->setText(artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title);
  // setText signals only a real change; this turns Save on even when the built title equals the
  // one shown.
  cmdSave->setEnabled(true);
}

// Disables the dialog for the length of the write, so a second click cannot start another one. An
// empty title is passed on like any other.
void frmMP4::cmdSave_Click() {
  setEnabled(false);
  // The limit counts UTF-8 bytes, not characters: 40 two-byte letters take 80 bytes, one more than
  // fits.
  const QByteArray title = cutUtf8(m::TrimBlanks(m::TrimAtNul(txtDisplay->text())).toUtf8(), kTitleBytes);
  const std::u16string path = m::TagEditState.fileName.toStdU16String();
  // Starts as failure, so only a write that reports 1 closes the dialog.
  int32_t result = 0;
  m::GuardedStep(QStringLiteral("cmdSave_Click(): "),
                 [&] { result = zelWriteMP4Title(path.c_str(), title.constData()); });
  setEnabled(true);
  if (result == 1) {
    m::TagEditState.tagChanged = 1;
    closing_ = true;
    accept();
    return;
  }
  // The dialog stays open with the title, so the user can try again or close.
  zelMessage(owner(),
             "An error occurred attempting to write the information to the MP4 file. \r\n\r\nMake sure you have "
             "write access to this file.",
             "Error Writing Data to MP4", 1, "Write Error", "", 0, "", 0);
}

// With Save disabled the closing goes ahead unasked; otherwise an answer of 1 is needed.
bool frmMP4::Form_QueryUnload() {
  bool mayClose = true;
  m::GuardedStep(QStringLiteral("Form_QueryUnload(): "), [&] {
    if (!cmdSave->isEnabled()) return;
    mayClose = zelMessage(owner(), "If you close now, your changes will NOT be saved!", "Confirm Exit without Saving",
                          0, "Confirm Close", "", 0, "", 1) == 1;
  });
  return mayClose;
}

// Returning without the base call leaves the dialog visible, and QDialog then ignores the close
// event that led here.
void frmMP4::reject() {
  if (!closing_ && !Form_QueryUnload()) return;
  QDialog::reject();
}

void frmMP4::done(int result) {
  QDialog::done(result);
  // accept() and reject() both end here. Clearing the flag keeps the destructor from removing the
  // theme a second time.
  if (themed_) {
    VisualStyles::RemoveFormTheme(this);
    themed_ = false;
  }
}

void frmMP4::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  tmrOnScreen.start();
}

}  // namespace zel::app
