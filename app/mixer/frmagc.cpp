/*
 * Shows a modal dialog that picks the gain control mode and opens the settings of the two
 * compressor stages. The constructor builds the controls before Form_Load, which selects the
 * stored mode through opUseAGC_Click, the handler that radio buttons and captions also end in.
 * That handler sets the stage buttons, stores the mode in m::Options and saves it at once, so
 * closing has nothing left to commit. Stage positions are not remembered: stageSlot looks them up
 * again for each use.
 */
#include "app/mixer/frmagc.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QTextLayout>

#include "app/common/visualstyles.h"
#include "app/mixer/plaintextbox.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"
#include "app/widgets/formlabels.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A wrapped text as the forms toolkit's labels set it: lines one font height apart, without the
// extra leading Qt puts between them, so that the texts fit the dialog's frame.
class WrappedLabel : public QLabel {
 public:
  WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
  }

 protected:
  // Lays the text out by hand: each line is broken at the label's width and placed at y, which
  // then grows by the font height. With a height of 15 the lines start at 0, 15 and 30. createLine
  // returns an invalid line once the text is used up, which ends the loop.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const QFontMetricsF fm(font());
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width());
      line.setPosition(QPointF(0, y));
      y += fm.height();
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
  }
};

// The QPointer turns null by itself when the dialog is destroyed, so shown() cannot hand out a
// dangling pointer.
QPointer<frmAGC>& openDialog() {
  static QPointer<frmAGC> d;
  return d;
}

}  // namespace

frmAGC::frmAGC(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAGC"));
  setWindowTitle(QStringLiteral("Automatic Gain Control - Advanced"));
  setAccessibleName(windowTitle());
  setModal(true);
  setFont(formFont(QStringLiteral("Calibri"), 9.75, false));
  handle_ = std::make_unique<FormHandle>(this);
  buildControls();
  // Registered before Form_Load, so code run while loading already finds the dialog through
  // shown().
  openDialog() = this;
  Form_Load();
}

frmAGC::~frmAGC() {
  // themed_ is set after ApplyFormTheme returns, so a theme that was never applied is not removed.
  if (themed_) VisualStyles::RemoveFormTheme(this);
  // The comparison leaves the pointer alone when a newer dialog has taken it over.
  if (openDialog() == this) openDialog() = nullptr;
}

frmAGC* frmAGC::shown() { return openDialog(); }

void frmAGC::buildControls() {
  setFixedSize(kWidth, kHeight);
  auto* group = new QButtonGroup(this);
  static const char* const kModes[3] = {"Do Not Use AGC", "Apply AGC to All Audio",
                                        "Apply AGC to Streaming Audio Only"};
  for (int i = 0; i < 3; ++i) {
    auto* op = new QRadioButton(this);
    op->setObjectName(QStringLiteral("opUseAGC_%1").arg(i));
    op->setAccessibleName(QString::fromLatin1(kModes[i]));
    // The id equals the mode number, and the group keeps the three buttons exclusive. With mode 2
    // stored, the hidden button is the checked one and both visible ones are clear.
    group->addButton(op, i);
    // clicked is not emitted by setChecked, so Form_Load and lAGC_Click call the handler
    // themselves after checking a button.
    connect(op, &QRadioButton::clicked, this, [this, i] { opUseAGC_Click(i); });
    opUseAGC[static_cast<size_t>(i)] = op;
  }
  opUseAGC[0]->setGeometry(8, 8, 13, 15);
  opUseAGC[1]->setGeometry(8, 28, 13, 15);
  // The third mode is kept for stored options; it is never offered.
  opUseAGC[2]->setText(QString::fromLatin1(kModes[2]));
  opUseAGC[2]->setFont(formFont(QStringLiteral("MS Sans Serif"), 8.25, false));
  opUseAGC[2]->setGeometry(332, 24, 193, 13);
  opUseAGC[2]->hide();
  for (int i = 0; i < 2; ++i) {
    auto* l = new QLabel(QString::fromLatin1(kModes[i]), this);
    l->setObjectName(QStringLiteral("lAGC_%1").arg(i));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(28, i == 0 ? 8 : 28, 177, i == 0 ? 13 : 17);
    // A QLabel has no clicked signal; eventFilter turns a mouse release on the caption into
    // lAGC_Click.
    l->installEventFilter(this);
    lAGC[static_cast<size_t>(i)] = l;
  }

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(4, 44, 357, 209);
  Label1 = new WrappedLabel(
      QStringLiteral("ZEL Studio uses a two-stage compression for Automatic Gain Control. This will help avoid "
                     "overly-loud songs from blasting and keeps the overall volume relatively even. This is the "
                     "same method used on FM radio stations and television broadcasts."),
      Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Each text reaches down to the next control, which its four and three lines need.
  Label1->setGeometry(8, 12, 341, 68);
  Label2 = new WrappedLabel(QStringLiteral("Advanced users can adjust the parameters of both compression stages. Use only "
                                     "if you are familiar with compressor/limiter settings."),
                      Frame1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 80, 337, 56);
  for (QLabel* l : {Label1, Label2}) {
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  auto button = [this](const QString& text, const char* name, const QString& accessible, QRect r) {
    auto* b = new QPushButton(text, Frame1);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessible);
    b->setGeometry(r);
    // In a QDialog, Enter would otherwise press an auto-default button.
    b->setAutoDefault(false);
    return b;
  };
  Command1 = button(QStringLiteral("Stage 1 Settings"), "Command1", QStringLiteral("Stage 1 Settings"),
                    QRect(8, 136, 121, 29));
  Command2 = button(QStringLiteral("Stage 2 Settings"), "Command2", QStringLiteral("Stage 2 Settings"),
                    QRect(8, 172, 121, 29));
  cmdHelp = button(QStringLiteral("&Help"), "cmdHelp", QStringLiteral("Help"), QRect(188, 176, 77, 25));
  Command3 = button(QStringLiteral("&Close"), "Command3", QStringLiteral("Close"), QRect(272, 176, 77, 25));
  connect(Command1, &QPushButton::clicked, this, &frmAGC::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &frmAGC::Command2_Click);
  connect(cmdHelp, &QPushButton::clicked, this, &frmAGC::cmdHelp_Click);
  connect(Command3, &QPushButton::clicked, this, &frmAGC::reject);

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  // One check 200 ms after showing; a further show restarts the wait.
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

void frmAGC::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  tmrOnScreen.start();
}

void frmAGC::Form_Load() {
  m::GuardedStep(QStringLiteral("frmAGC: Form_Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    widgets::drawLabelsAtFontHeight(this);  // its captions in Calibri, lines as the form spaces them
  });
  // Selecting the stored mode runs its click: the stage buttons follow it and the options are
  // saved, even when nothing changes.
  const int32_t mode = m::Options.AgcMode;
  // A stored value outside 0 to 2 selects nothing and is not written back, and the check also
  // keeps the array index in range.
  if (mode >= 0 && mode <= 2) {
    opUseAGC[static_cast<size_t>(mode)]->setChecked(true);
    opUseAGC_Click(mode);
  }
}

int32_t frmAGC::stageSlot(int32_t stage) {
  // The local string has to outlive the call, which gets a bare pointer into it.
  const std::u16string path = m::CompressorPluginPath(stage).toStdU16String();
  return zelGetPluginID(path.c_str());
}

void frmAGC::opUseAGC_Click(int index) {
  // Slot 0 is a valid place in the chain, so the test is for 0 or more. Mode 1 with stage 1 in
  // slot 0 and stage 2 missing enables Command1 and disables Command2.
  Command1->setEnabled(index > 0 && stageSlot(1) >= 0);
  Command2->setEnabled(index > 0 && stageSlot(2) >= 0);
  // Stored before the guarded save, so the running program has the new mode even if saving fails.
  m::Options.AgcMode = index;
  m::GuardedStep(QStringLiteral("frmAGC: opUseAGC_Click(): "), [] { saveProgramOptions(m::Options); });
}

void frmAGC::lAGC_Click(int index) {
  opUseAGC[static_cast<size_t>(index)]->setChecked(true);
  opUseAGC_Click(index);
}

// Looks the slot up again, because the button's state dates from the last mode selection and the
// chain may have changed since.
void frmAGC::showStage(int32_t stage, QPushButton* button) {
  const int32_t slot = stageSlot(stage);
  if (slot < 0) {
    button->setEnabled(false);  // the stage left the chain since the dialog opened
    return;
  }
  zelShowSettings(slot, this);
}

void frmAGC::Command1_Click() { showStage(1, Command1); }

void frmAGC::Command2_Click() { showStage(2, Command2); }

void frmAGC::cmdHelp_Click() { m::LaunchHelp(); }

void frmAGC::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    cmdHelp_Click();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Qt sends the release to the widget that took the press, even when the pointer has moved off it.
// The rectangle test therefore lets the user cancel by dragging away. Releases of other buttons on
// a caption are swallowed without effect.
bool frmAGC::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 2; ++i) {
      if (watched != lAGC[static_cast<size_t>(i)]) continue;
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton && lAGC[static_cast<size_t>(i)]->rect().contains(me->position().toPoint()))
        lAGC_Click(i);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace zel::app
