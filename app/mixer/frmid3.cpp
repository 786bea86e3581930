/*
 * Edits the ID3 tag in m::TagEditState.editRecord, which the opener must fill before constructing
 * the dialog. Form_Load keeps a copy in loaded_ and loadSteps fills the boxes; text edits stay
 * there until cmdSave_Click writes them into the shared record and calls zelZipSave. Undo and a
 * failed save put loaded_ back. A chosen cover goes to the song slot at once, so dropping it needs
 * releaseNewPicture. Closing and a successful save both end in done, which runs Form_Unload once.
 */
#include "app/mixer/frmid3.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <cmath>
#include <cstring>

#include "app/common/visualstyles.h"
#include "app/mixer/plaintextbox.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/gfx/handover.h"
#include "app/widgets/captions.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A plain pointer does not clear itself, so Form_Unload and the destructor reset it, each after
// checking that it still names their own dialog.
frmID3*& loadedEditor() {
  static frmID3* f = nullptr;
  return f;
}

// The lowest byte is red and the third is blue: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
QColor colorOf(unsigned colorRef) {
  return QColor::fromRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Sets both Window and Base, since widgets differ in which of the two they paint with. The
// Disabled group is included so that the colour stays while BusyWindow has the form disabled.
// Without auto-fill a plain widget would not paint its background.
void setBack(QWidget* w, unsigned colorRef) {
  QPalette p = w->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, colorOf(colorRef));
    p.setColor(g, QPalette::Base, colorOf(colorRef));
  }
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// The Disabled group is left out, so disabled text keeps its usual look.
void setTextColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive})
    for (auto r : {QPalette::WindowText, QPalette::Text}) p.setColor(g, r, c);
  w->setPalette(p);
}

// Reads up to the first zero byte or the end of the array, so a field filled to its last byte
// needs no terminator.
QString field(const char* f, size_t size) {
  size_t n = 0;
  while (n < size && f[n]) ++n;
  return QString::fromUtf8(f, static_cast<qsizetype>(n));
}

// Copies at most size - 1 bytes into the zeroed array, so a zero always ends the text: ten bytes
// into a field of eight leave seven and the zero. The size must be at least 1, because size - 1
// would wrap round at 0.
void putField(char* to, size_t size, const QByteArray& utf8) {
  std::memset(to, 0, size);
  std::memcpy(to, utf8.constData(), std::min(size - 1, size_t(utf8.size())));
}

// Restores the pointer and the window however a step ends.
struct BusyWindow {
  // The widget must outlive this object or a call to done(), since the pointer is held without
  // ownership.
  explicit BusyWindow(QWidget* w) : w_(w) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w_->setEnabled(false);
  }
  ~BusyWindow() { done(); }
  // May be called early; the null pointer then makes the destructor do nothing. Override cursors
  // are stacked, so restoring twice would take away one that some other code had set.
  void done() {
    if (!w_) return;
    w_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    w_ = nullptr;
  }
  QWidget* w_;
};

const char* const kCoverNote =
    "You can add any JPEG or PNG image as \"Cover Art\" to an MP3 file. Note that ZEL will resize the "
    "image to a maximum of 800x800, and will crop it to 1:1 (square), as required by the ID3v2.3 "
    "specification.\r\n\r\nIt is best to choose an image that is already 1:1 (square) or very close, "
    "but you will be able to preview it before committing it to the file.\r\n\r\nZEL only uses JPEG "
    "compression when embedding the image, regardless of the image type you choose.";

const char* const kInvalidImage =
    "The image you provided is invalid. It must be either a JPEG or PNG image, No larger than 5 "
    "Megabytes in Size.\r\n\r\nPlease choose a different image file for the Cover Artwork and try "
    "again.";

const char* const kCoverFilter =
    "Supported Image Files (*.jpg, *.jpeg, *.png)|*.jpg;*.jpeg;*.png|All Files (*.*)|*.*";

}  // namespace

frmID3::frmID3(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmID3"));
  setWindowTitle(QStringLiteral("ID3 Tag Information"));
  setModal(true);
  setFont(formDefaultFont());
  // owner() dereferences this handle for the message boxes, so it has to exist before any handler
  // runs.
  handle_ = std::make_unique<FormHandle>(this);
  chooseFile = [](QWidget* w, const QString& filter, const QString& title, const QString& folder) {
    return m::OpenFileDialog(w, filter, title, 0, folder, false, false);
  };
  // The controls come before Form_Load, which writes into them.
  buildControls();
  Form_Load();
}

frmID3::~frmID3() {
  // Covers a dialog destroyed without passing through done(), which would otherwise leave
  // tagEditorLoaded set and a chosen picture unfreed.
  if (loadedFlag_) Form_Unload();
  // Form_Load registers the dialog before loadSteps sets loadedFlag_. If loading stops in between,
  // Form_Unload does not run and the pointer is cleared here.
  if (loadedEditor() == this) loadedEditor() = nullptr;
}

frmID3* frmID3::loadedForm() { return loadedEditor(); }

void frmID3::buildControls() {
  // The height constants include the window frame, while setFixedSize takes the client area.
  setFixedSize(kClientWidth, kClosedHeight - kFrameHeight);

  auto label = [this](const QString& text, QRect r, const char* name) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(r);
    return l;
  };
  auto button = [this](const QString& text, QRect r, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setAutoDefault(false);
    b->setAccessibleName(widgets::shownCaption(text));
    return b;
  };
  auto frame = [this](const QString& title, QRect r, const char* name) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(r);
    g->setFont(formFont(QStringLiteral("Calibri"), 12, true));
    return g;
  };

  // Frames first, so the controls drawn over them stay on top.
  fraMetaData = frame(QStringLiteral(" ID3v2 Meta-Data "), QRect(4, 52, 301, 253), "fraMetaData");
  fraCoverArt = frame(QStringLiteral(" Cover Artwork: "), QRect(312, 52, 185, 225), "fraCoverArt");
  fraInfo = frame(QStringLiteral(" About Quintaro Studio ID3 Tag Editing "), QRect(4, 368, 493, 185), "fraInfo");

  Label3 = label(QStringLiteral("Edit Embedded ID3 Tag Details"), QRect(4, 4, 497, 29), "Label3");
  Label3->setFont(formFont(QStringLiteral("Arial"), 14.25, true));

  lCaption[6] = label(QStringLiteral("Filename:"), QRect(0, 32, 61, 19), "lCaption_6");
  lCaption[6]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = lCaption[6]->font();
  bold.setBold(true);
  lCaption[6]->setFont(bold);
  txtFilename = new PlainTextBox(this);
  txtFilename->setObjectName(QStringLiteral("txtFilename"));
  txtFilename->setGeometry(64, 30, 432, 19);
  txtFilename->setReadOnly(true);  // shows the file; nothing reads it back
  txtFilename->setAccessibleName(QStringLiteral("Filename"));

  // index is the place in lCaption, not the row on the form: the year caption is 4 at y 164 and
  // the genre caption is 3 below it at y 220.
  struct FieldLabel {
    int index, y;
    const char* text;
  };
  const FieldLabel labels[] = {{0, 80, "Artist / Author:"},  {1, 108, "Song / Track Title:"},
                               {2, 136, "Album Title:"},     {4, 164, "Album Year:"},
                               {5, 192, "CD / Album Track #:"}, {3, 220, "Genre / Style::"},
                               {9, 248, "Track Comment:"}};
  for (const FieldLabel& f : labels) {
    const QByteArray name = "lCaption_" + QByteArray::number(f.index);
    lCaption[size_t(f.index)] = label(QString::fromUtf8(f.text), QRect(13, f.y, 119, 17), name.constData());
    lCaption[size_t(f.index)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }

  // These positions fix the meaning of the txtField indexes that loading, ApplyNameParts and
  // saving rely on: 0 artist, 1 title, 2 album, 3 genre, 4 comment, 5 display title. Reordering
  // them here means changing all three.
  const int fieldY[6] = {76, 104, 132, 216, 244, 272};
  const char* const fieldNames[6] = {"Artist / Author", "Song / Track Title", "Album Title",
                                     "Genre / Style", "Track Comment", "ZEL Display Title"};
  for (int i = 0; i < 6; ++i) {
    auto* t = new PlainTextBox(this);
    t->setObjectName(QStringLiteral("txtField_%1").arg(i));
    t->setGeometry(136, fieldY[i], 159, 22);
    t->setAccessibleName(QString::fromUtf8(fieldNames[i]));
    // textChanged fires for setText as well as for typing, so filling the boxes in loadSteps also
    // runs Field_Change.
    connect(t, &QLineEdit::textChanged, this, &frmID3::Field_Change);
    txtField[size_t(i)] = t;
  }
  const QRect numRects[3] = {{136, 160, 49, 22}, {136, 188, 49, 22}, {244, 188, 49, 22}};
  // In txtNum, 0 is the year, 1 the track and 2 the total. The limits cap the length but not the
  // kind of character, so cmdSave_Click still has to extract the number.
  const int numLengths[3] = {4, 3, 3};
  const char* const numNames[3] = {"Album Year", "CD / Album Track #", "Of Total"};
  for (int i = 0; i < 3; ++i) {
    auto* t = new QLineEdit(this);
    t->setObjectName(QStringLiteral("txtNum_%1").arg(i));
    t->setGeometry(numRects[i]);
    t->setMaxLength(numLengths[i]);
    if (i > 0) t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setAccessibleName(QString::fromUtf8(numNames[i]));
    connect(t, &QLineEdit::textChanged, this, &frmID3::Field_Change);
    txtNum[size_t(i)] = t;
  }
  lCaption[17] = label(QStringLiteral("4 Digits"), QRect(192, 164, 89, 17), "lCaption_17");
  lCaption[16] = label(QStringLiteral("Of Total:"), QRect(192, 192, 49, 17), "lCaption_16");

  shpDisplayTitle = new QFrame(this);
  shpDisplayTitle->setObjectName(QStringLiteral("shpDisplayTitle"));
  shpDisplayTitle->setFrameShape(QFrame::Box);
  shpDisplayTitle->setGeometry(134, 270, 163, 26);
  // The widget lowered last ends up at the very bottom, so the outline goes down first and the
  // group frame then slides beneath it.
  shpDisplayTitle->lower();
  fraMetaData->lower();
  chkUseZELTag = new QCheckBox(QStringLiteral("ZEL Display Title:"), this);
  chkUseZELTag->setObjectName(QStringLiteral("chkUseZELTag"));
  chkUseZELTag->setGeometry(18, 276, 113, 15);
  chkUseZELTag->setFont(formFont(QStringLiteral("Calibri"), 9.75, true));
  chkUseZELTag->setAccessibleName(QStringLiteral("ZEL Display Title"));
  // clicked rather than toggled, so setChecked in loadSteps does not count as an edit by the user.
  connect(chkUseZELTag, &QCheckBox::clicked, this, &frmID3::chkUseZELTag_Click);

  pAlbumArt = new widgets::SurfaceWidget(this);
  pAlbumArt->setObjectName(QStringLiteral("pAlbumArt"));
  pAlbumArt->setGeometry(320, 76, kArtSide, kArtSide);
  pAlbumArt->setAccessibleName(QStringLiteral("Cover artwork"));
  lNoArt = label(QStringLiteral("No Album Art"), QRect(324, 144, 157, 21), "lNoArt");
  lNoArt->setAlignment(Qt::AlignCenter);
  lNoArt->setFont(formFont(QStringLiteral("Calibri"), 12, true));
  cmdDeleteArt = button(QStringLiteral("Remove Art"), QRect(320, 248, 81, 21), "cmdDeleteArt");
  cmdDeleteArt->setEnabled(false);
  cmdAddArt = button(QStringLiteral("Add/Replace"), QRect(408, 248, 81, 21), "cmdAddArt");

  cmdCreate = button(QStringLiteral("Get Artist && Title from Filename"), QRect(8, 312, 193, 21), "cmdCreate");
  cmdCreate->setAccessibleName(QStringLiteral("Get Artist & Title from Filename"));
  cmdUndo = button(QStringLiteral("&Undo Changes"), QRect(208, 312, 97, 21), "cmdUndo");
  cmdUndo->setEnabled(false);
  cmdSave = button(QStringLiteral("&Save Tag"), QRect(344, 312, 73, 21), "cmdSave");
  cmdSave->setEnabled(false);
  cmdClose = button(QStringLiteral("&Close"), QRect(424, 312, 73, 21), "cmdClose");
  cmdMoreInfo = button(QStringLiteral("More Info >>"), QRect(8, 340, 101, 21), "cmdMoreInfo");
  cmdMoreInfo->setAccessibleName(QStringLiteral("More Info"));
  chkExtraTags = new QCheckBox(this);
  chkExtraTags->setObjectName(QStringLiteral("chkExtraTags"));
  chkExtraTags->setGeometry(124, 344, 369, 13);
  chkExtraTags->setAccessibleName(QStringLiteral("Remove additional tags on save"));
  chkExtraTags->hide();
  connect(chkExtraTags, &QCheckBox::clicked, this, &frmID3::chkExtraTags_Click);

  lInfo = new QPlainTextEdit(this);
  lInfo->setObjectName(QStringLiteral("lInfo"));
  lInfo->setGeometry(12, 388, 477, 157);
  lInfo->setReadOnly(true);
  lInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lInfo->setAccessibleName(QStringLiteral("About ID3 tag editing"));

  pSaving = new QFrame(this);
  pSaving->setObjectName(QStringLiteral("pSaving"));
  pSaving->resize(257, 89);
  pSaving->setAccessibleName(QStringLiteral("Saving ID3 Tag"));
  pSaving->hide();
  Label2 = new QLabel(QStringLiteral("Saving ID3 Tag"), pSaving);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(12, 8, 233, 37);
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setFont(formFont(QStringLiteral("Arial"), 18, true));
  lStatus = new QLabel(pSaving);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lStatus->setTextFormat(Qt::PlainText);
  lStatus->setGeometry(8, 64, 241, 21);
  lStatus->setFont(formFont(QStringLiteral("Calibri"), 12, true));

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });

  connect(cmdCreate, &QPushButton::clicked, this, &frmID3::cmdCreate_Click);
  connect(cmdAddArt, &QPushButton::clicked, this, &frmID3::cmdAddArt_Click);
  connect(cmdDeleteArt, &QPushButton::clicked, this, &frmID3::cmdDeleteArt_Click);
  connect(cmdUndo, &QPushButton::clicked, this, &frmID3::cmdUndo_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmID3::cmdSave_Click);
  connect(cmdClose, &QPushButton::clicked, this, &frmID3::reject);
  connect(cmdMoreInfo, &QPushButton::clicked, this, &frmID3::cmdMoreInfo_Click);
}

ZelWindow frmID3::owner() const { return handle_->handle(); }

// --- load ---

void frmID3::Form_Load() {
  // The tag as it came from the opener: Undo and a failed save go back to it.
  loaded_ = m::TagEditState.editRecord.tags;
  loadedEditor() = this;
  // loaded_ is taken before this step, because a later save overwrites the shared record in place.
  m::GuardedStep(QStringLiteral("frmID3: Form_Load(): "), [this] { loadSteps(); });
}

// Runs when the dialog opens and again for Undo, so it must reset all state left by editing and
// not just fill blank controls.
void frmID3::loadSteps() {
  VisualStyles::ApplyFormTheme(this);
  BusyWindow busy(this);
  m::TagEditState.tagEditorLoaded = 1;
  // From here on Form_Unload is due; done and the destructor test this flag.
  loadedFlag_ = true;
  pictureRemoved_ = false;
  lStatus->clear();
  setBack(pAlbumArt, kArtBack);
  setBack(pSaving, kSavingBack);
  setTextColor(pSaving, Qt::black);
  setTextColor(lNoArt, Qt::white);

  const TagRecord& t = m::TagEditState.editRecord.tags;
  if (t.coverBitmap) {
    lNoArt->hide();
    drawPicture(t.coverBitmap);
  } else {
    // Undo comes back here after a picture was shown.
    clearPicture();
    lNoArt->show();
  }

  for (PlainTextBox* b : txtField) b->setBackColor(kFieldBack);
  for (QLineEdit* b : txtNum) {
    QPalette p = b->palette();
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(g, QPalette::Base, colorOf(kFieldBack));
      p.setColor(g, QPalette::Text, Qt::white);
    }
    b->setPalette(p);
  }
  txtFilename->setText(m::TagEditState.fileName);

  // Any non-empty tag makes cmdMoreInfo_Click take its closing branch, so the form starts folded,
  // with the tag cleared and the button reading "More Info >>".
  moreInfoTag_ = QStringLiteral("loading");
  cmdMoreInfo_Click();

  // Every box is filled afresh, so Undo also empties what the user typed into an empty field.
  for (PlainTextBox* b : txtField) b->clear();
  txtField[0]->setTextA(t.artist, sizeof t.artist);
  txtField[1]->setTextA(t.title, sizeof t.title);
  txtField[2]->setTextA(t.album, sizeof t.album);
  txtField[4]->setTextA(t.comment, sizeof t.comment);
  // Genre text wins over the number. With no text, a number from 0 to 147 other than 126 is looked
  // up in the table; 126, -1 or 148 leave the box empty.
  const QString genre = field(t.genreText, sizeof t.genreText);
  if (!genre.isEmpty()) {
    txtField[3]->setText(genre);
  } else if (t.genreNumber >= 0 && t.genreNumber <= 147 && t.genreNumber != 126) {
    // An empty first entry means the table has not been filled yet.
    if (m::GenreTable[0].isEmpty()) m::FillGenreTable();
    txtField[3]->setText(m::GenreTable[size_t(t.genreNumber)]);
  }

  const QString display = field(t.displayTitle, sizeof t.displayTitle);
  // The display title box and its outline are shown just when the tag has such a title, and the
  // tick follows the same test.
  chkUseZELTag->setChecked(!display.isEmpty());
  txtField[5]->setText(display);
  txtField[5]->setVisible(!display.isEmpty());
  shpDisplayTitle->setVisible(!display.isEmpty());

  const int32_t numbers[3] = {t.year, t.track, t.trackTotal};
  for (int i = 0; i < 3; ++i) {
    // Zero stands for an absent number and is shown as an empty box; a track of 7 is shown as "7".
    const QString s = QString::number(numbers[i]);
    txtNum[size_t(i)]->setText(s == QLatin1String("0") ? QString() : s);
  }

  txtFilename->setBackColor(kFileNameBack);

  int32_t bytes = 0;
  const int32_t count = zelCheckExtraTags(m::TagEditState.editRecord.songFileSlot, &bytes);
  // The tick is cleared on each load, Undo included, so removing additional tags has to be chosen
  // anew.
  chkExtraTags->setChecked(false);
  if (count > 0) {
    chkExtraTags->setText(ExtraTagsCaption(count, bytes));
    chkExtraTags->show();
  } else {
    chkExtraTags->hide();
  }

  cmdDeleteArt->setEnabled(t.coverBitmap != nullptr);
  // This has to come after the boxes are filled, because their textChanged signals have just
  // enabled both buttons.
  cmdSave->setEnabled(false);
  cmdUndo->setEnabled(false);

  lInfo->setPlainText(InfoText());
}

QString frmID3::ExtraTagsCaption(int32_t count, int32_t bytes) {
  // "0.0" rounds halves away from zero.
  const double kb = std::floor(double(bytes) / 1024.0 * 10.0 + 0.5) / 10.0;
  return QStringLiteral("Found ") + QString::number(count) + QStringLiteral(" Additional Tag") +
         (count > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(", ") + QString::number(kb, 'f', 1) +
         QStringLiteral("kb - Check to Remove on Save");
}

QString frmID3::InfoText() {
  return QStringLiteral(
      "You can Add or Edit an ID3 tag in any MP3 file, even within a ZIP file.\n\n"
      "Note that when you SAVE, it will always be saved as ID3v2, version 2.3. Any fields that ZEL "
      "does not recognize, will be preserved and copied as-is to the newly-saved tag.\n\n"
      "ADDITIONAL TAGS:\n"
      "If the MP3 contains multiple V2 tags, ZEL only modifies the FIRST tag in the file - any "
      "additional tags are saved exactly as they were, unless you check the box above to remove "
      "them.\n\n"
      "Some software may use additional tags to save \"special\" information for that application, "
      "though usually this means bad tagging software just doubled the ID3 tag.\n\n"
      "OLDER ID3v1 TAGS:\n"
      "While ZEL does not READ ID3v1 (older 1990's style) tags, it DOES write a corresponding v1 tag "
      "for compatibility with older sofware and hardware if you save here.\n\n"
      "COVER ART:\n"
      "Album Artwork will be saved in JPEG format if modified here. Otherwise it will save exactly "
      "as it appeared in the original tag.\n\n"
      "ID3v1 Genre:\n"
      "For the Genre field (Music Type or Style), the v1 specification allowed for a choice of 148 "
      "pre-defined Genres. Over the years, music has evolved; the free-form text field allows you "
      "to define any Genre not specified in the drop-down list, OR, add additional context as a "
      "\"Sub-Genre\".\n\n"
      "ZEL DISPLAY TITLE\n"
      "This allows you to add a ZEL-Specific Title that is displayed, if the \"Artist - Title\" "
      "formula doesn't appear right, or you want to add something else to it (eg, \"(Live "
      "Version)\"). This tag is added as a 'TXXX' tag as per ID3v2.3 Specifications.");
}

// --- edits ---

void frmID3::Field_Change() {
  // An enabled Save button is also the mark for unsaved changes: Form_QueryUnload asks its
  // question by it.
  cmdSave->setEnabled(true);
  cmdUndo->setEnabled(true);
}

void frmID3::chkUseZELTag_Click() {
  // Hiding the box keeps its text, so ticking again brings it back. cmdSave_Click writes the title
  // by the tick, not by whether the box is empty.
  const bool on = chkUseZELTag->isChecked();
  txtField[5]->setVisible(on);
  shpDisplayTitle->setVisible(on);
  cmdSave->setEnabled(true);
}

void frmID3::chkExtraTags_Click() {
  cmdSave->setEnabled(true);
  cmdUndo->setEnabled(true);
}

// An empty moreInfoTag_ means folded, any other value unfolded. Both branches set the size, the
// tag and the caption together.
void frmID3::cmdMoreInfo_Click() {
  if (!moreInfoTag_.isEmpty()) {
    setFixedSize(kClientWidth, kClosedHeight - kFrameHeight);
    moreInfoTag_.clear();
    cmdMoreInfo->setText(QStringLiteral("More Info >>"));
  } else {
    setFixedSize(kClientWidth, kOpenHeight - kFrameHeight);
    moreInfoTag_ = QStringLiteral("open");
    cmdMoreInfo->setText(QStringLiteral("<< Less Info"));
  }
  m::KeepFormOnScreen(this);
}

void frmID3::cmdCreate_Click() {
  char16_t artist[80] = {}, title[80] = {};
  // Stays at -1 if the parser reports no track, and ApplyNameParts ignores values below 1.
  int32_t track = -1;
  const std::u16string path = m::TagEditState.fileName.toStdU16String();
  zelParseSong(path.c_str(), nullptr, artist, title, &track);
  // fromUtf16 is told to take all 80 units, zeros included, so the text must be cut at the first
  // zero before blanks are trimmed.
  ApplyNameParts(m::TrimBlanks(m::TrimAtNul(QString::fromUtf16(artist, 80))),
                 m::TrimBlanks(m::TrimAtNul(QString::fromUtf16(title, 80))), track);
}

// Parts that were not found leave their boxes as they are. Artist "A", title "B" and track 5 fill
// those three boxes and set the display title to "A - B"; without an artist it is just "B".
void frmID3::ApplyNameParts(const QString& artist, const QString& title, int32_t track) {
  if (!artist.isEmpty()) txtField[0]->setText(artist);
  if (!title.isEmpty()) txtField[1]->setText(title);
  bool built = false;
  if (!title.isEmpty()) {
    // The box keeps its state: the display title is saved only once the user ticks it.
    txtField[5]->setText(artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title);
    built = true;
  }
  if (track > 0) txtNum[1]->setText(QString::number(track));
  // A QLineEdit given the text it already holds emits no textChanged, so the buttons are enabled
  // here as well.
  if (built || track > 0) {
    cmdSave->setEnabled(true);
    cmdUndo->setEnabled(true);
  }
}

// --- the cover ---

QString frmID3::coverStartFolder() const {
  QString home = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (home.isEmpty() || !QDir(home).exists()) home = QDir::homePath();
  const QString last = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Last ID3 Location"), QString());
  // The last folder used wins while it still exists, then the music folder, then home. The empty
  // test is needed because an empty QDir path means the current directory, which exists.
  return !last.isEmpty() && QDir(last).exists() ? last : home;
}

void frmID3::drawPicture(ZelImage* picture) {
  // Remembered without taking ownership, so that redrawPicture can draw it again once the box has
  // its final size.
  shownPicture_ = picture;
  zelCopyPicFromBitmap(pAlbumArt->drawTarget(), picture, kArtSide, kArtSide);
  pAlbumArt->update();
}

void frmID3::clearPicture() {
  shownPicture_ = nullptr;
  plat::Surface blank(kArtSide, kArtSide);
  blank.fill(plat::rgbFromColorRef(kArtBack));
  plat::presentSurface(pAlbumArt->drawTarget(), blank);
  pAlbumArt->update();
}

void frmID3::redrawPicture() {
  if (shownPicture_) drawPicture(shownPicture_);
  else clearPicture();
}

// Undoes the choice of a new cover. The cover that came with the tag is not touched, because
// newPicture_ is set by cmdAddArt_Click alone.
void frmID3::releaseNewPicture() {
  if (!newPicture_) return;
  // The slot lets go of it too, or the next save would still write it.
  zelRemoveCoverArt(m::TagEditState.editRecord.songFileSlot);
  // Cleared before the image is freed, or a queued redrawPicture would draw from freed memory.
  if (shownPicture_ == newPicture_) shownPicture_ = nullptr;
  zelFreeImage(newPicture_);
  newPicture_ = nullptr;
}

void frmID3::cmdAddArt_Click() {
  m::GuardedStep(QStringLiteral("cndAddArt_click(): "), [this] {
    zelMessage(owner(), kCoverNote, "Album Artwork Note", 0, "Cover Art: Notes", "Cover Art Notes", 0, "", 99);
    // Asks again after an unusable file, until a picture is accepted or the user cancels the file
    // dialog.
    for (;;) {
      const QString file = chooseFile(this, QString::fromUtf8(kCoverFilter), QStringLiteral("Choose Cover Art"),
                                      coverStartFolder());
      if (file.isEmpty()) return;
      // Saved before the image is checked, so after a refusal the next round opens in the folder
      // just used.
      m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Last ID3 Location"),
                     QFileInfo(file).absolutePath());
      ZelImage* picture = nullptr;
      const QFileInfo info(file);
      // A file that is too large, or not a plain file, is not passed to the engine; the picture
      // stays null and ends in the same message as one the engine refuses.
      if (info.isFile() && info.size() <= kMaxCoverFileBytes) {
        const std::u16string path = file.toStdU16String();
        picture = zelAddCoverArt(m::TagEditState.editRecord.songFileSlot, path.c_str());
      }
      if (!picture) {
        zelMessage(owner(), kInvalidImage, "Invalid Image", 1, "Invalid Image", "", 0, "", 0);
        continue;
      }
      // The slot now holds this picture in place of one chosen before.
      lNoArt->hide();
      drawPicture(picture);
      // By now drawPicture has pointed shownPicture_ at the new image, so freeing the earlier
      // choice leaves nothing referring to it.
      if (newPicture_) zelFreeImage(newPicture_);
      newPicture_ = picture;
      cmdSave->setEnabled(true);
      cmdUndo->setEnabled(true);
      return;
    }
  });
}

void frmID3::cmdDeleteArt_Click() {
  m::GuardedStep(QStringLiteral("cmdDeleteArt_Click(): "), [this] {
    if (zelMessage(owner(), "Delete Album Art from ID3v2 Tag?", "Confirm Remove Album Art", 0, "Confirm Removal", "",
                   1, "", 0) != 1)
      return;
    // This records the wish alone. The cover stays in the shared record until cmdSave_Click, which
    // lets Undo show it again.
    pictureRemoved_ = true;
    releaseNewPicture();
    clearPicture();
    lNoArt->show();
    cmdDeleteArt->setEnabled(false);
    cmdSave->setEnabled(true);
    cmdUndo->setEnabled(true);
  });
}

// --- undo and save ---

void frmID3::cmdUndo_Click() {
  m::GuardedStep(QStringLiteral("cmdUndo_Click(): "), [this] {
    if (zelMessage(owner(), "Do you want to discard all changes and reload the original tag information?",
                   "Confirm Revert ID3 Information", 0, "Confirm Undo Changes", "", 1, "", 0) != 1)
      return;
    // Must come before reloading: the slot lets go of the chosen picture, and loadSteps then draws
    // the cover of the restored record.
    releaseNewPicture();
    m::TagEditState.editRecord.tags = loaded_;
    // Also resets pictureRemoved_ and disables Save and Undo again.
    loadSteps();
  });
}

void frmID3::cmdSave_Click() {
  m::GuardedStep(QStringLiteral("cmdSave_Click(): "), [this] {
    BusyWindow busy(this);
    // Centred at each save, because unfolding More Info changes the form's height.
    pSaving->move((width() - pSaving->width()) / 2, (height() - pSaving->height()) / 2);
    pSaving->show();
    pSaving->raise();
    m::PumpIfInputPending();

    // A reference to the shared record, so the steps below overwrite what the opener will see; the
    // failure path has to restore it.
    TagRecord& t = m::TagEditState.editRecord.tags;
    std::memset(t.title, 0, sizeof t.title);
    std::memset(t.artist, 0, sizeof t.artist);
    std::memset(t.album, 0, sizeof t.album);
    std::memset(t.comment, 0, sizeof t.comment);
    // Needed when the display title is unticked: putField is then skipped, and the old title would
    // be saved again.
    std::memset(t.displayTitle, 0, sizeof t.displayTitle);
    std::memset(t.genreText, 0, sizeof t.genreText);
    t.year = leadingNumber(txtNum[0]->text());
    t.track = leadingNumber(txtNum[1]->text());
    t.trackTotal = leadingNumber(txtNum[2]->text());
    putField(t.title, sizeof t.title, txtField[1]->textA(kTextBytes));
    putField(t.artist, sizeof t.artist, txtField[0]->textA(kTextBytes));
    putField(t.album, sizeof t.album, txtField[2]->textA(kTextBytes));
    putField(t.comment, sizeof t.comment, txtField[4]->textA(kTextBytes));
    putField(t.genreText, sizeof t.genreText, txtField[3]->textA(kGenreBytes));
    if (chkUseZELTag->isChecked()) putField(t.displayTitle, sizeof t.displayTitle, txtField[5]->textA(kTextBytes));

    // A cleared cover tells the engine to drop the old picture (and write an attached one). The
    // bitmap is the song slot's, which the deck still shows: only this copy of it goes.
    if ((pictureRemoved_ || newPicture_) && t.coverBitmap) t.coverBitmap = nullptr;

    // isHidden reads the box's own flag, whatever the state of its parents. A box that was not
    // offered for this file gives 0 whether ticked or not.
    const int32_t dropExtra = !chkExtraTags->isHidden() && chkExtraTags->isChecked() ? 1 : 0;
    if (zelZipSave(m::TagEditState.editRecord.songFileSlot, dropExtra, &t) == 1) {
      // The opener's line takes the cover the file holds now, so the next open shows it.
      t.coverBitmap = zelGetSongCover(m::TagEditState.editRecord.songFileSlot);
      m::TagEditState.tagChanged = 1;
      // Both flags are set before accept(), which reaches Form_Unload through done(); there saved_
      // decides whether the slot keeps the new cover.
      saved_ = true;
      closing_ = true;
      // Enables the window and restores the cursor before the dialog closes, instead of when this
      // step returns.
      busy.done();
      accept();
      return;
    }
    // The file still holds the tag as loaded, and so does the record the opener copies back.
    t = loaded_;
    const QString text = QStringLiteral("Failed to save ID3 Tag\r\n\r\n") + lStatus->text();
    zelMessage(owner(), text.toUtf8().constData(), "Save Failed", 1, "Save Failed", "", 0, "", 0);
    // The boxes still hold what the user typed and Save stays enabled, so another try is possible.
    pSaving->hide();
  });
}

// --- closing ---

bool frmID3::Form_QueryUnload() {
  // Starts as true so that the window can still be closed if the step ends without an answer.
  bool mayClose = true;
  m::GuardedStep(QStringLiteral("Form_QueryUnload(): "), [&] {
    // With Save disabled there is nothing to lose, so no question is asked.
    if (!cmdSave->isEnabled()) return;
    mayClose = zelMessage(owner(), "If you close now, your changes will NOT be saved!", "Confirm Exit without Saving",
                          0, "Confirm Close", "", 0, "", 1) == 1;
  });
  return mayClose;
}

// Escape, the Close button and the title bar's close button all arrive here, so the question is
// asked in one place.
void frmID3::reject() {
  if (!closing_ && !Form_QueryUnload()) return;
  QDialog::reject();
}

// Closes without asking, for callers that cannot wait for an answer: calling done directly
// bypasses reject, and unsaved edits are dropped.
void frmID3::Unload() {
  closing_ = true;
  done(QDialog::Rejected);
}

void frmID3::done(int result) {
  QDialog::done(result);
  // The flag keeps a second done, or the destructor after it, from unloading twice.
  if (loadedFlag_) Form_Unload();
}

void frmID3::Form_Unload() {
  // Cleared first, so nothing called below can start the unloading again.
  loadedFlag_ = false;
  m::TagEditState.tagEditorLoaded = 0;
  if (loadedEditor() == this) loadedEditor() = nullptr;
  if (saved_) {
    // The slot keeps the saved cover for the next save; the picture shown here was ours.
    if (shownPicture_ == newPicture_) shownPicture_ = nullptr;
    // Frees the image without zelRemoveCoverArt, which would take the saved cover out of the slot.
    if (newPicture_) zelFreeImage(newPicture_);
    newPicture_ = nullptr;
  } else {
    // Closed without saving, so the slot has to give up the chosen picture as well.
    releaseNewPicture();
  }
  VisualStyles::RemoveFormTheme(this);
}

void frmID3::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The picture box reports its size only as it is shown: draw it again at that size, now and
  // once the showing is over.
  redrawPicture();
  // Queued, so it runs after the current event has been handled; Qt drops the call if the dialog
  // is destroyed first.
  QMetaObject::invokeMethod(this, &frmID3::redrawPicture, Qt::QueuedConnection);
  tmrOnScreen.start();
}

}  // namespace zel::app
