/*
 * Runs a small modal dialog in which the host picks one saved singer by name. pick() puts the hint
 * into mdlAPI::PickedSingerName and then builds the dialog, whose constructor calls Form_Load() to
 * fill the list, choose the starting entry from the hint and empty that shared text again. OK
 * writes the chosen name there, Cancel and Esc leave it empty, and pick() returns it once exec()
 * ends. The hint must therefore be set before the dialog is constructed.
 */
#include "app/dialogs/frmpicksinger.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Points at the dialog while pick() runs it; it owns nothing, as that dialog lives on pick()'s
// stack.
frmPickSinger*& shown() {
  static frmPickSinger* f = nullptr;
  return f;
}

}  // namespace

frmPickSinger::frmPickSinger(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmPickSinger"));
  setWindowTitle(QStringLiteral("Choose Singer"));
  setAccessibleName(QStringLiteral("Choose Singer"));
  setModal(true);
  setFont(dialogs::defaultFont());
  setFixedSize(kWidth, kHeight);

  Label1 = new QLabel(QStringLiteral("Singer:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 12, 41, 13);
  cmbSingers = new QComboBox(this);
  cmbSingers->setObjectName(QStringLiteral("cmbSingers"));
  cmbSingers->setGeometry(52, 8, 201, 26);
  cmbSingers->setEditable(false);
  cmbSingers->setFont(dialogs::formFont(QStringLiteral("Arial"), 11.25, true));
  cmbSingers->setAccessibleName(QStringLiteral("Singer"));
  Label1->setBuddy(cmbSingers);
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(116, 40, 65, 25);
  cmdCancel->setAccessibleName(QStringLiteral("Cancel"));
  // With auto-default on, Cancel would become the default button on getting the focus, taking that
  // role from OK.
  cmdCancel->setAutoDefault(false);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setGeometry(188, 40, 65, 25);
  cmdOK->setAccessibleName(QStringLiteral("OK"));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmPickSinger::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmPickSinger::cmdCancel_Click);

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
  Form_Load();
}

frmPickSinger::~frmPickSinger() {
  if (shown() == this) shown() = nullptr;
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

QStringList frmPickSinger::singerNames() {
  QStringList names;
  const int32_t count = sngGetSingerCount();
  for (int32_t i = 0; i < count; ++i) {
    char16_t buf[kZelSingerNameUnits] = {};
    // A singer that cannot be read is skipped, as is a blank name below, so a position in the list
    // is not the engine's singer index.
    if (sngGetSinger(i, buf, nullptr, 0) < 0) continue;
    // The search for the terminator stops at the buffer's end, so a name that fills the whole
    // buffer is still read within bounds.
    QString name = QString::fromUtf16(buf, std::find(buf, buf + kZelSingerNameUnits, u'\0') - buf);
    name = m::TrimBlanks(name);
    if (!name.isEmpty()) names << name;
  }
  // The list keeps its entries sorted, as a sorted drop-down does: without regard to case.
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

// Relies on sorted entries: with Adam, Carl and Dora, the hint "bob" gives 'b'; Adam's 'a' comes
// before it, Carl's 'c' does not, so the result is 1.
int frmPickSinger::preselection(const QStringList& entries, const QString& hint) {
  if (hint.isEmpty()) return 0;
  const char16_t want = hint.at(0).toLower().unicode();
  for (int i = 0; i < entries.size(); ++i)
    if (!entries[i].isEmpty() && entries[i].at(0).toLower().unicode() >= want) return i;
  return 0;
}

void frmPickSinger::Form_Load() {
  m::GuardedStep(QStringLiteral("frmPickSinger.Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    const QStringList names = singerNames();
    cmbSingers->clear();
    cmbSingers->addItems(names);
    dialogs::setColors(cmbSingers, 0x404040, 0xFFFFFF);
    // An empty list selects -1, which cmdOK_Click() turns into an empty name.
    cmbSingers->setCurrentIndex(names.isEmpty() ? -1 : preselection(names, m::PickedSingerName));
    // Emptied once the hint is used, so that leaving without OK cannot hand the hint back as a
    // choice.
    m::PickedSingerName.clear();
  });
  tmrOnScreen.start();
}

void frmPickSinger::cmdOK_Click() {
  m::PickedSingerName = cmbSingers->currentIndex() >= 0 ? cmbSingers->currentText() : QString();
  accept();
}

void frmPickSinger::cmdCancel_Click() {
  m::PickedSingerName.clear();
  QDialog::reject();
}

void frmPickSinger::reject() {
  // Esc and the close box: no choice, as emptied on load.
  m::PickedSingerName.clear();
  QDialog::reject();
}

QString frmPickSinger::pick(QWidget* owner, const QString& hint) {
  m::PickedSingerName = hint;
  frmPickSinger f(owner);
  shown() = &f;
  f.exec();
  shown() = nullptr;
  return m::PickedSingerName;
}

bool frmPickSinger::isVisibleNow() { return shown() && shown()->isVisible(); }

}  // namespace zel::app
