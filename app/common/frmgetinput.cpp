/*
 * Shows a modal prompt for one line of text and returns what was typed. GetInput builds the form,
 * begin fills it for the caller, and exec runs until OK or a cancel. Both endings go through
 * result_: cmdOk_Click stores the text there and reject empties it. The OK button follows the text
 * box, so it can be pressed only while there is text.
 */
#include "app/common/frmgetinput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/common/commonservices.h"
#include "app/common/visualstyles.h"
#include "app/widgets/formfonts.h"

namespace zel::app {

namespace {

QColor rgb(unsigned v) { return QColor::fromRgb(v | 0xFF000000u); }

QFont promptFont() {
  return widgets::formFont(QStringLiteral("Calibri"), 12, true);
}

// All three colour groups are set so that the colour stays when the window loses focus or a button
// is disabled. Window serves the form and Button the push buttons.
void setBack(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, c);
    p.setColor(g, QPalette::Button, c);
  }
  w->setPalette(p);
}

}  // namespace

frmGetInput::frmGetInput(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmGetInput"));
  setWindowTitle(QStringLiteral("Get Input"));
  setFixedSize(kWidth, kHeight);
  setSizeGripEnabled(false);

  lblPrompt_ = new QLabel(QStringLiteral("Prompt:"), this);
  lblPrompt_->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt_->setTextFormat(Qt::PlainText);  // a caller's text, never markup
  lblPrompt_->setGeometry(8, 8, 229, 17);
  lblPrompt_->setFont(promptFont());

  txtInput_ = new QLineEdit(this);
  txtInput_->setObjectName(QStringLiteral("txtInput"));
  txtInput_->setGeometry(56, 32, 301, 23);
  txtInput_->setMaxLength(kMaxLength);
  txtInput_->setFont(promptFont());
  lblPrompt_->setBuddy(txtInput_);

  cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel_->setGeometry(220, 64, 65, 21);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // Cancel. With this off on both buttons, txtInput_Change alone decides what Enter does.
  cmdCancel_->setAutoDefault(false);

  cmdOk_ = new QPushButton(QStringLiteral("&OK"), this);
  cmdOk_->setObjectName(QStringLiteral("cmdOk"));
  cmdOk_->setGeometry(292, 64, 65, 21);
  cmdOk_->setAutoDefault(false);
  cmdOk_->setEnabled(false);

  tmrOnScreen_ = new QTimer(this);
  tmrOnScreen_->setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen_->setSingleShot(true);
  tmrOnScreen_->setInterval(200);
  // The timer starts in the constructor but can fire only once an event loop runs, normally within
  // exec. It is a child of the form, so it cannot outlive it.
  connect(tmrOnScreen_, &QTimer::timeout, this, [this] { KeepFormOnScreen(this); });

  connect(txtInput_, &QLineEdit::textChanged, this, &frmGetInput::txtInput_Change);
  connect(cmdOk_, &QPushButton::clicked, this, &frmGetInput::cmdOk_Click);
  // Escape and the title bar's close button also arrive at reject() through QDialog, so every way
  // of cancelling clears the result.
  connect(cmdCancel_, &QPushButton::clicked, this, &frmGetInput::reject);

  // Load: the dark theme first, then the prompt's own darker background and the black box.
  VisualStyles::ApplyFormTheme(this);
  setBack(this, rgb(kBackColor));
  setBack(cmdCancel_, rgb(kBackColor));
  setBack(cmdOk_, rgb(kBackColor));
  QPalette tp = txtInput_->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    tp.setColor(g, QPalette::Base, Qt::black);
    tp.setColor(g, QPalette::Text, Qt::white);
  }
  txtInput_->setPalette(tp);
  QPalette lp = lblPrompt_->palette();
  lp.setColor(QPalette::WindowText, Qt::white);
  lblPrompt_->setPalette(lp);
  result_.clear();
  tmrOnScreen_->start();
}

// Pairs with the ApplyFormTheme call in the constructor.
frmGetInput::~frmGetInput() { VisualStyles::RemoveFormTheme(this); }

void frmGetInput::begin(const QString& Prompt, const QString& Default, const QString& Title, int maxLength) {
  setWindowTitle(Title);
  // The limit must be set before the default text, because QLineEdit cuts text to the limit in
  // force: with maxLength 4, "abcdef" appears as "abcd". Zero or a negative value means
  // kMaxLength.
  txtInput_->setMaxLength(maxLength > 0 ? maxLength : kMaxLength);
  lblPrompt_->setText(Prompt);
  lblPrompt_->setAccessibleName(Prompt);
  txtInput_->setAccessibleName(Prompt);
  txtInput_->setText(Default);
  txtInput_Change();  // also for an empty default, which raises no change
  // Selecting the whole default lets the first key typed replace it.
  txtInput_->setSelection(0, txtInput_->text().size());
  txtInput_->setFocus();
  result_.clear();
}

void frmGetInput::txtInput_Change() {
  const bool any = !txtInput_->text().isEmpty();
  cmdOk_->setEnabled(any);
  cmdOk_->setDefault(any);  // Enter does nothing while there is no text
}

void frmGetInput::cmdOk_Click() {
  // The text is taken as typed, without trimming, so blanks alone count as input.
  result_ = txtInput_->text();
  accept();
}

void frmGetInput::reject() {
  result_.clear();
  QDialog::reject();
}

QString GetInput(QWidget* hOwner, const QString& Prompt, const QString& Default, const QString& Title,
                 int maxLength) {
  // Every prompt loads the window afresh, so nothing carries over from the one before.
  frmGetInput f(hOwner);
  f.begin(Prompt, Default, Title, maxLength);
  f.exec();
  // OK is disabled for an empty box, so an empty return means the prompt was cancelled.
  return f.result();
}

}  // namespace zel::app
