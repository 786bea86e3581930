/*
 * Lets the user edit the four title templates for files with tags and the four for files without.
 * Form_Load fills the boxes from the shared work copy, templateChanged keeps each box to what its
 * field can hold, and cmdOK_Click writes the boxes back and sets templatesAccepted. The caller
 * must fill the work copy before showFileDisplay and read both after it returns; Cancel leaves the
 * copy as it was.
 */
#include "app/lines/frmfiledisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <cstring>

#include "app/common/visualstyles.h"
#include "app/lines/linetemplates.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int kFieldBytes = 20;
constexpr int kWidth = 489, kHeight = 329;

}  // namespace

// Takes whole characters from the front until the next one would break the character limit or the
// 20 UTF-8 bytes. Five four-byte characters fill the field, so a sixth is dropped, and nothing
// after it is tried.
QString fitTemplateText(const QString& text) {
  QString out;
  int chars = 0, bytes = 0;
  for (qsizetype i = 0; i < text.size();) {
    // One whole character: a surrogate pair stays together.
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString c = text.mid(i, n);
    const int b = static_cast<int>(c.toUtf8().size());
    if (chars + 1 > frmFileDisplay::kMaxChars || bytes + b > kFieldBytes) break;
    out += c;
    ++chars;
    bytes += b;
    i += n;
  }
  return out;
}

// The field is padded with spaces and has no closing NUL, so it must be read by its length: %A -
// %T takes 7 bytes and 13 spaces follow. The fit keeps the copy within the 20 bytes.
void storeTemplateField(const QString& text, char (&field)[20]) {
  const QByteArray b = fitTemplateText(text).toUtf8();
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, b.constData(), static_cast<size_t>(b.size()));
}

frmFileDisplay::frmFileDisplay(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmFileDisplay"));
  setWindowTitle(QStringLiteral("File Display Options"));
  setModal(true);
  handle_ = std::make_unique<FormHandle>(this);
  // The widgets must exist before Form_Load fills them.
  build();
  Form_Load();
}

frmFileDisplay::~frmFileDisplay() {
  // Set only when ApplyFormTheme returned without an exception, so a theme that failed to apply is
  // not removed.
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

void frmFileDisplay::build() {
  setFixedSize(kWidth, kHeight);
  static const char* const kRows[4] = {"First Line:", "Second Line:", "Third Line:", "Forth Line:"};
  // Builds one group of four captioned boxes and stores them in the given array, row i at 24 + 28
  // * i: the third row sits at 80.
  auto frame = [this](const QString& caption, const QRect& at, std::array<QLineEdit*, 4>& boxes, const char* name,
                      const QString& set) {
    auto* g = new QGroupBox(caption, this);
    g->setGeometry(at);
    for (int i = 0; i < 4; ++i) {
      auto* l = new QLabel(QString::fromLatin1(kRows[i]), g);
      l->setGeometry(8, 24 + 28 * i, 80, 20);
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      auto* e = new QLineEdit(g);
      e->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
      e->setGeometry(92, 24 + 28 * i, 130, 21);
      // Characters outside the basic plane take two units: the fit below keeps the limit.
      e->setMaxLength(2 * kMaxChars);
      // chopped drops the colon: the first box reads With tags, First Line.
      e->setAccessibleName(set + QStringLiteral(" ") + QString::fromLatin1(kRows[i]).chopped(1));
      e->installEventFilter(this);
      // With this as the context, sender() inside templateChanged names the box that changed.
      connect(e, &QLineEdit::textChanged, this, [this] { templateChanged(); });
      boxes[static_cast<size_t>(i)] = e;
    }
  };
  frame(QStringLiteral(" When ID3 Information is Available: "), QRect(4, 4, 233, 140), txtID3Format, "txtID3Format",
        QStringLiteral("With tags,"));
  frame(QStringLiteral(" When NO ID3 Information is Available: "), QRect(4, 148, 233, 140), txtFormat, "txtFormat",
        QStringLiteral("Without tags,"));

  auto* specs = new QGroupBox(QStringLiteral(" Format Specifications: "), this);
  specs->setGeometry(244, 4, 241, 236);
  txtSpecs = new QPlainTextEdit(specs);
  txtSpecs->setObjectName(QStringLiteral("txtSpecs"));
  txtSpecs->setGeometry(8, 20, 225, 208);
  txtSpecs->setReadOnly(true);
  txtSpecs->setAccessibleName(QStringLiteral("Format Specifications"));
  txtSpecs->setTabStopDistance(40);

  chkShowSinger = new QCheckBox(QStringLiteral("Show Singer Name in Top Line for Karaoke Files"), this);
  chkShowSinger->setObjectName(QStringLiteral("chkShowSinger"));
  chkShowSinger->setGeometry(8, 296, 300, 21);
  // clicked, unlike toggled, stays quiet when Form_Load sets the box, so loading does not enable
  // OK.
  connect(chkShowSinger, &QCheckBox::clicked, this, [this] { chkShowSinger_Click(); });
  chkSingerCDG = new QCheckBox(QStringLiteral("Also Show Singer on CDG Screen"), this);
  chkSingerCDG->setObjectName(QStringLiteral("chkSingerCDG"));
  chkSingerCDG->setGeometry(8, 318, 300, 21);
  chkSingerCDG->hide();
  connect(chkSingerCDG, &QCheckBox::clicked, this, [this] { chkSingerCDG_Click(); });

  cmdOK = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setGeometry(316, 292, 81, 27);
  cmdOK->setAccessibleName(QStringLiteral("OK"));
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(404, 292, 81, 27);
  cmdCancel->setAccessibleName(QStringLiteral("Cancel"));
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  // showEvent starts this timer, so the position is checked 200 ms after the window appears.
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

QString frmFileDisplay::SpecsText() {
  static const char* const kCodes[][2] = {
      {"%X", "Line Number"},          {"%A", "Artist Name (ID3 or Calculated)"},
      {"%T", "Track Title (ID3 or Calculated)"},
      {"%L", "Album Name (ID3)"},     {"%G", "Genre (ID3)"},
      {"%C", "Comment (ID3)"},        {"%Y", "Year (ID3)"},
      {"%N", "Track Number (ID3)"},   {"%F", "Filename (no path)"},
      {"%D1", "Parent Directory Name"}, {"%D2", "Next Directory Up"},
      {"%D3", "Three Directories Up"}, {"%D4", "Four Directories Up"}};
  QStringList lines;
  for (const auto& c : kCodes) lines << QString::fromLatin1(c[0]) + u'\t' + QString::fromLatin1(c[1]);
  lines << QString() << QStringLiteral("All other characters are taken literally.");
  return lines.join(QStringLiteral("\r\n"));
}

void frmFileDisplay::Form_Load() {
  // Setting the boxes' text fires templateChanged; the flag keeps that from enabling OK before the
  // user has changed anything.
  loading_ = true;
  m::GuardedStep(QStringLiteral("frmFileDisplay: Form_Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
  });
  // Cleared first, so that closing the dialog in any way but OK reads as a refusal.
  m::templatesAccepted = 0;
  chkShowSinger->setChecked(zelGetRegInt("Show Singer", 1) == 1);
  chkSingerCDG->setChecked(zelGetRegInt("Singer CDG", 1) == 1);
  chkSingerCDG->setEnabled(chkShowSinger->isChecked());
  const m::TemplateWorkCopyRecord& w = m::templateWorkCopy;
  for (size_t i = 0; i < 4; ++i) {
    txtID3Format[i]->setText(templateText(w.tag[i], sizeof w.tag[i]));
    txtFormat[i]->setText(templateText(w.noTag[i], sizeof w.noTag[i]));
  }
  txtSpecs->setPlainText(SpecsText());
  cmdOK->setEnabled(false);
  cmdOK->setDefault(false);
  loading_ = false;
}

void frmFileDisplay::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  tmrOnScreen.start();
}

bool frmFileDisplay::eventFilter(QObject* watched, QEvent* e) {
  // Queued, the selection happens after the event that gave the focus is done; a mouse press would
  // otherwise clear it by placing the cursor.
  if (e->type() == QEvent::FocusIn)
    if (auto* box = qobject_cast<QLineEdit*>(watched))
      QMetaObject::invokeMethod(box, [box] { box->selectAll(); }, Qt::QueuedConnection);
  return QDialog::eventFilter(watched, e);
}

void frmFileDisplay::templateChanged() {
  // A box shows what its field will hold: no more than fits 20 bytes.
  if (auto* box = qobject_cast<QLineEdit*>(sender())) {
    const QString fit = fitTemplateText(box->text());
    if (fit != box->text()) {
      const int at = std::min<int>(box->cursorPosition(), static_cast<int>(fit.size()));
      // setText calls this method again, but the shortened text now fits, so the nesting ends
      // there.
      box->setText(fit);
      box->setCursorPosition(at);
    }
  }
  // The shortening above also runs while loading; only the OK button waits for a change by the
  // user.
  if (loading_) return;
  cmdOK->setEnabled(true);
  cmdOK->setDefault(true);
}

void frmFileDisplay::chkShowSinger_Click() {
  chkSingerCDG->setEnabled(chkShowSinger->isChecked());
  // The singer choice alone can be confirmed.
  cmdOK->setEnabled(true);
  cmdOK->setDefault(true);
}

// Stored at the click, while Show Singer waits for OK.
void frmFileDisplay::chkSingerCDG_Click() { zelSetRegInt("Singer CDG", chkSingerCDG->isChecked() ? 1 : 0); }

void frmFileDisplay::cmdOK_Click() {
  m::TemplateWorkCopyRecord& w = m::templateWorkCopy;
  for (size_t i = 0; i < 4; ++i) {
    // Only the work copy is written here; the program's own templates change when the caller
    // copies it back.
    storeTemplateField(txtID3Format[i]->text(), w.tag[i]);
    storeTemplateField(txtFormat[i]->text(), w.noTag[i]);
  }
  zelSetRegInt("Show Singer", chkShowSinger->isChecked() ? 1 : 0);
  m::templatesAccepted = 1;
  accept();
}

void frmFileDisplay::cmdCancel_Click() { reject(); }

void showFileDisplay(QWidget* owner) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<frmFileDisplay*>(w) && w->isVisible()) return;
  // exec runs its own event loop, in which the owner could be destroyed and take the form with it;
  // the QPointer is then null and the delete does nothing.
  QPointer<frmFileDisplay> form = new frmFileDisplay(owner);
  form->exec();
  delete form.data();
}

}  // namespace zel::app
