#include "compressor/settingsdialog.h"

#include <QCheckBox>
#include <algorithm>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace compressor {

namespace {

// The layout is given in dialog units: a quarter of the font's average character width across,
// an eighth of its height down.
struct Units {
  double x, y;
  QRect rect(int l, int t, int w, int h) const {
    return QRect(qRound(l * x), qRound(t * y), qRound(w * x), qRound(h * y));
  }
};

}  // namespace

SettingsDialog::SettingsDialog(Compressor& stage, std::function<void()> save, QWidget* owner)
    : QDialog(owner), stage_(stage), save_(std::move(save)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QString::fromLatin1("Compressor/Limiter Settings"));
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  QFontMetrics fm(f);
  // The dialog base unit across is the average width of the Latin letters (rounded as the dialog
  // manager rounds it), down the font's height.
  const int letters = fm.horizontalAdvance(QString::fromLatin1("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  Units u{((letters / 26 + 1) / 2) / 4.0, fm.height() / 8.0};
  QSize size = u.rect(0, 0, 243, 87).size();

  auto* ok = new QPushButton(QString::fromLatin1("OK"), this);
  ok->setObjectName(QString::fromLatin1("1"));
  ok->setDefault(true);
  ok->setGeometry(u.rect(186, 66, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::close);

  static const char* captions[5] = {"Threshold:", "Attack:", "Release:", "Gain:", "Enhance:"};
  static const int valueWidths[5] = {27, 24, 32, 43, 43};
  constexpr int kValueRoom = 33;  // to 2 units before the check boxes at 171
  const auto settings = stage_.settings();
  for (int i = 0; i < 5; ++i) {
    int top = 10 + 15 * i;
    auto* caption = new QLabel(QString::fromLatin1(captions[i]), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setGeometry(u.rect(7, top, 44, 10));

    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QString::number(1000 + i));
    s->setTickPosition(QSlider::NoTicks);
    const Range& r = stage_.build().ranges[static_cast<size_t>(i)];
    s->setRange(r.lo, r.hi);
    s->setValue(settings[static_cast<size_t>(i)]);
    s->setGeometry(u.rect(51, top, 85, 10));
    s->setFocusPolicy(Qt::StrongFocus);
    sliders_[i] = s;

    auto* v = new QLabel(this);
    v->setObjectName(QString::number(1008 + i));
    v->setTextFormat(Qt::PlainText);
    v->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A value may run a pixel past its layout width in another font than the layout's: the label
    // reaches on to the check boxes' column, which its text never gets near.
    v->setGeometry(u.rect(136, top, std::max(valueWidths[i], kValueRoom), 10));
    values_[i] = v;
  }

  static const char* boxTexts[3] = {"Soft Knee", "Sidechain Filter", "Joint Left/Right"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QCheckBox(QString::fromLatin1(boxTexts[i]), this);
    b->setObjectName(QString::number(1005 + i));
    b->setChecked(settings[static_cast<size_t>(kSoftKnee + i)] != 0);
    // The font may run wider than the layout's: the text is never cut, the dialog grows instead.
    QRect r = u.rect(171, 10 + 15 * i, 65, 9);
    r.setWidth(std::max(r.width(), b->sizeHint().width()));
    r.setHeight(std::max(r.height(), b->sizeHint().height()));
    b->setGeometry(r);
    size.setWidth(std::max(size.width(), r.right() + qRound(7 * u.x)));
    boxes_[i] = b;
    connect(b, &QCheckBox::toggled, this, [this, i](bool on) { boxToggled(kSoftKnee + i, on); });
  }
  setFixedSize(size);
  // Connected once the positions are set, so building the dialog changes nothing.
  for (QSlider* s : sliders_) {
    connect(s, &QSlider::valueChanged, this, [this, s] { slidersMoved(!s->isSliderDown()); });
    connect(s, &QSlider::sliderReleased, this, [this] { slidersMoved(true); });
  }
  // Tab order as in the layout: the button first, then the sliders, then the boxes.
  QWidget* prev = ok;
  for (QWidget* w : sliders_) setTabOrder(prev, w), prev = w;
  for (QWidget* w : boxes_) setTabOrder(prev, w), prev = w;
  updateValueLabels();
}

SettingsDialog::~SettingsDialog() { saveIfChanged(); }

void SettingsDialog::updateValueLabels() {
  auto labels = valueLabels(stage_.build(), stage_.settings());
  for (int i = 0; i < 5; ++i) values_[i]->setText(QString::fromStdString(labels[static_cast<size_t>(i)]));
}

void SettingsDialog::slidersMoved(bool complete) {
  auto s = stage_.settings();
  for (int i = 0; i < 5; ++i) s[static_cast<size_t>(i)] = sliders_[i]->value();
  stage_.setSettings(s);
  unsaved_ = true;
  if (complete) saveIfChanged();
  updateValueLabels();
}

void SettingsDialog::boxToggled(int setting, bool on) {
  auto s = stage_.settings();
  s[static_cast<size_t>(setting)] = on ? 1 : 0;
  stage_.setSettings(s);
  unsaved_ = true;
  saveIfChanged();
}

void SettingsDialog::saveIfChanged() {
  if (!unsaved_) return;
  unsaved_ = false;
  if (save_) save_();
}

// The close box closes at once (QDialog's own handler would ask reject(), which does nothing).
void SettingsDialog::closeEvent(QCloseEvent* e) {
  saveIfChanged();
  e->accept();
}

}  // namespace compressor
