#include "app/widgets/darktaskdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "app/widgets/darkpalette.h"

namespace widgets {

namespace {

QColor rgb(unsigned v) { return QColor::fromRgb(v | 0xFF000000u); }

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);  // texts may come from outside: never read as markup
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

DarkTaskDialog::DarkTaskDialog(const TaskDialogContent& box, QWidget* owner)
    : QDialog(owner), content_(box), answer_(box.escapeButton) {
  setWindowTitle(box.title);
  setAutoFillBackground(true);
  setPalette(darkPalette(kContentBack));
  Qt::WindowFlags f = windowFlags() & ~Qt::WindowContextHelpButtonHint;
  if (box.stayOnTop || box.systemModal) f |= Qt::WindowStaysOnTopHint;
  setWindowFlags(f);
  setWindowModality(owner && !box.systemModal ? Qt::WindowModal : Qt::ApplicationModal);
  // Without a window manager, the toolkit hands the focus that a blocked dialog of the owner
  // loses to the owner itself, which the question blocks: no key would reach the question.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
    if (focus && isVisible() && QApplication::activeModalWidget() == this && blocksWindow(focus))
      activateWindow();
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* content = new QWidget(this);
  auto* cl = new QHBoxLayout(content);
  cl->setContentsMargins(16, 16, 16, 16);
  cl->setSpacing(12);
  QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
  if (box.icon == TaskDialogContent::Icon::Warning) sp = QStyle::SP_MessageBoxWarning;
  if (box.icon == TaskDialogContent::Icon::Error) sp = QStyle::SP_MessageBoxCritical;
  if (box.icon != TaskDialogContent::Icon::None) {
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(style()->standardIcon(sp).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    cl->addWidget(icon, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(8);
  if (!box.instruction.isEmpty()) {
    instruction_ = wrappedLabel(box.instruction, content);
    instruction_->setObjectName(QStringLiteral("lblInstruction"));
    QFont big = instruction_->font();
    if (big.pixelSize() > 0) big.setPixelSize(qRound(big.pixelSize() * 1.4));
    else big.setPointSizeF(big.pointSizeF() * 1.4);
    instruction_->setFont(big);
    QPalette p = instruction_->palette();
    p.setColor(QPalette::WindowText, rgb(0x99CCFF));
    instruction_->setPalette(p);
    texts->addWidget(instruction_);
  }
  text_ = wrappedLabel(box.text, content);
  text_->setObjectName(QStringLiteral("lblText"));  // the check aid reads it by this name
  texts->addWidget(text_);
  texts->addStretch(1);
  cl->addLayout(texts, 1);
  outer->addWidget(content, 1);

  // The band below the content: check box on the left, buttons on the right.
  auto* band = new QWidget(this);
  band->setAutoFillBackground(true);
  band->setPalette(darkPalette(kBandBack));
  auto* bl = new QHBoxLayout(band);
  bl->setContentsMargins(16, 10, 16, 10);
  if (!box.checkText.isEmpty()) {
    check_ = new QCheckBox(box.checkText, band);
    check_->setChecked(box.checked);
    bl->addWidget(check_);
  }
  bl->addStretch(1);
  for (auto& [id, label] : box.buttons) {
    auto* b = new QPushButton(label, band);
    b->setMinimumWidth(80);
    const int bid = id;
    connect(b, &QPushButton::clicked, this, [this, bid] {
      answer_ = bid;
      done(QDialog::Accepted);
    });
    if (id == box.defaultButton) {
      b->setDefault(true);
      b->setFocus();
    }
    buttons_.push_back({id, b});
    bl->addWidget(b);
  }
  outer->addWidget(band);

  if (!box.footer.isEmpty()) {
    auto* foot = new QWidget(this);
    foot->setAutoFillBackground(true);
    foot->setPalette(darkPalette(kBandBack));
    auto* fl = new QHBoxLayout(foot);
    fl->setContentsMargins(16, 8, 16, 10);
    footer_ = wrappedLabel(box.footer, foot);
    footer_->setObjectName(QStringLiteral("lblFooter"));
    fl->addWidget(footer_);
    outer->addWidget(foot);
  }
  setMinimumWidth(360);
  setMaximumWidth(720);
  setSizeGripEnabled(false);
  adjustSize();
}

int DarkTaskDialog::run() {
  // The window that had the keys gets them back when the question closes, as a question's owner
  // does: without a window manager nothing else hands them back, and the keys would go nowhere.
  QPointer<QWidget> before = QApplication::activeWindow();
  exec();
  const QWidget* now = QApplication::activeWindow();
  if (before && before != this && before->isVisible() && (!now || now == this)) before->activateWindow();
  return answer_;
}

bool DarkTaskDialog::blocksWindow(const QWindow* w) const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    p = p->window();
    if (p->windowHandle() == w) return true;
  }
  return false;
}

bool DarkTaskDialog::checked() const { return check_ && check_->isChecked(); }

QPushButton* DarkTaskDialog::button(int id) const {
  for (auto& [bid, b] : buttons_)
    if (bid == id) return b;
  return nullptr;
}

void DarkTaskDialog::reject() {
  answer_ = content_.escapeButton;
  QDialog::reject();
}

}  // namespace widgets
