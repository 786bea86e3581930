// The options dialog's Colors page: seven display colours from the palette or the colour dialog,
// the list and LED samples, colour coding by file type.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/mixer/frmoptions.h"
#include "app/shell/formwindow.h"
#include "app/widgets/captions.h"
#include "app/widgets/formfonts.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace {

// These are list indexes: moving an entry in kElementTexts means changing them together with
// elementField, defaultColor, lblSample_MouseDown and the loop in cmdDefaults_Click.
constexpr int kSeparator = 5, kHeading = 6;
constexpr int kLedWidth = 49, kLedHeight = 21;

const char* const kElementTexts[frmOptions::kElements] = {
    "Normal List Item", "Selected List Item", "List Selection Background", "Focus Rectangle", "Segment LED Color", "",
    "-- File Type Colors --", "CDG or ZIP Files", "Video Files"};

// A child widget paints its Window colour only when autoFillBackground is on; without that call
// the colour would be stored but not seen.
void setBack(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setText(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

QLabel* label(const QString& text, QWidget* parent, const QRect& g, const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(g);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// True for entries that hold no colour and for -1, which a combo box gives when nothing is
// selected. Callers test it before dereferencing elementField, which returns null for those.
bool inert(int element) { return element == kSeparator || element == kHeading || element < 0; }

}  // namespace

// Swatches in reading order, eight to a row, with blue in the high byte: index 17, 0x0000FF, is
// pure red. No value occurs twice, so a colour matches one swatch at most.
std::array<int32_t, frmOptions::kSwatches> frmOptions::paletteColors() {
  return {0xFFFFFF, 0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF,
          0xE0E0E0, 0x8080FF, 0x80C0FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,
          0xC0C0C0, 0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
          0x808080, 0x0000C0, 0x0040C0, 0x00C0C0, 0x00C000, 0xC0C000, 0xC00000, 0xC000C0,
          0x404040, 0x000080, 0x004080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
          0x000000, 0x000040, 0x002040, 0x004040, 0x004000, 0x404000, 0x400000, 0x400040};
}

// A default need not be a palette colour: entry 2, 0x800000, is swatch 38, while entry 0,
// 0xFFB980, matches none, so no swatch is bordered for it after a reset.
int32_t frmOptions::defaultColor(int element) {
  switch (element) {
    case 0: return 0xFFB980;
    case 1: return 0xFFFFFF;
    case 2: return 0x800000;
    case 3: return 0xFFC0C0;
    case 4: return 0xFFA804;
    case 7: return 0x60EEEE;
    case 8: return 0x6090FF;
    default: return 0;
  }
}

// The pointer leads into copy_, so writing through it changes the option but no widget; the caller
// refreshes the display and calls changed() itself.
int32_t* frmOptions::elementField(int element) {
  ProgramOptions& o = copy_;
  switch (element) {
    case 0: return &o.ColorNormalItem;
    case 1: return &o.ColorSelectedItem;
    case 2: return &o.ColorSelectionBack;
    case 3: return &o.ColorFocus;
    case 4: return &o.ColorLed;
    case 7: return &o.ColorKaraokeFile;
    case 8: return &o.ColorVideoFile;
    default: return nullptr;
  }
}

void frmOptions::buildColors(QFrame* f) {
  QFont bold = font();
  bold.setBold(true);
  QLabel* element = label({}, f, QRect(0, 24, 56, 20));
  cmbElement = new QComboBox(f);
  cmbElement->setObjectName(QStringLiteral("cmbElement"));
  cmbElement->setAccessibleName(QStringLiteral("Element"));
  cmbElement->setEditable(false);
  cmbElement->setFont(bold);
  cmbElement->setGeometry(58, 22, 190, 22);
  widgets::setLabelCaption(element, QStringLiteral("&Element:"), cmbElement);
  connect(cmbElement, &QComboBox::currentIndexChanged, this, [this] { cmbElement_Click(); });

  auto* sel = new QGroupBox(QStringLiteral(" Color Selector: "), f);
  sel->setGeometry(0, 48, 148, 182);
  auto* field = new QWidget(sel);
  // One pixel more than eight by six cells of 16: each swatch is 15 square and set one pixel in,
  // so the black field shows through as grid lines. Swatch 10 is column 2, row 1, and lands at 33,
  // 17.
  field->setGeometry(8, 18, 8 * 16 + 1, 6 * 16 + 1);
  setBack(field, Qt::black);
  for (int i = 0; i < kSwatches; ++i) {
    auto* s = new QLabel(field);
    s->setObjectName(QStringLiteral("pColor_%1").arg(i));
    s->setAccessibleName(QStringLiteral("Colour swatch %1").arg(i + 1));
    s->setGeometry(1 + 16 * (i % 8), 1 + 16 * (i / 8), 15, 15);
    s->installEventFilter(this);
    pColor[static_cast<size_t>(i)] = s;
  }
  cmdCustom = new QPushButton(QStringLiteral("C&ustom..."), sel);
  cmdCustom->setObjectName(QStringLiteral("cmdCustom"));
  cmdCustom->setAccessibleName(QStringLiteral("Custom..."));
  cmdCustom->setGeometry(8, 120, 70, 22);
  cmdCustom->setAutoDefault(false);
  connect(cmdCustom, &QPushButton::clicked, this, [this] { cmdCustom_Click(); });
  label(QStringLiteral("Current Color:"), sel, QRect(8, 150, 84, 20));
  pColorDisplay = new QLabel(sel);
  pColorDisplay->setObjectName(QStringLiteral("pColorDisplay"));
  pColorDisplay->setAccessibleName(QStringLiteral("Current Color"));
  pColorDisplay->setGeometry(94, 148, 44, 24);
  pColorDisplay->setFrameShape(QFrame::Box);

  auto* ex = new QGroupBox(QStringLiteral("List Example:"), f);
  ex->setGeometry(154, 48, 207, 120);
  pSampleBG = new QLabel(ex);
  pSampleBG->setObjectName(QStringLiteral("pSampleBG"));
  pSampleBG->setAccessibleName(QStringLiteral("List example"));
  pSampleBG->setGeometry(8, 18, 191, 94);
  pSampleBG->installEventFilter(this);
  const QFont arial = widgets::formFont(QStringLiteral("Arial"), 11.25, true);
  const char* const samples[4] = {" Normal Item", " Selected Item", " CDG / Zip File", " Video File"};
  for (int i = 0; i < 4; ++i) {
    auto* l = label(QString::fromLatin1(samples[i]), pSampleBG, QRect(2, 2 + 20 * i, 130, 19),
                    QStringLiteral("lblSample_%1").arg(i));
    l->setFont(arial);
    l->setAccessibleName(QString::fromLatin1(samples[i]).trimmed());
    l->setAutoFillBackground(true);
    l->installEventFilter(this);
    lblSample[static_cast<size_t>(i)] = l;
  }
  shFocus = new QFrame(pSampleBG);
  shFocus->setObjectName(QStringLiteral("shFocus"));
  shFocus->setFrameShape(QFrame::Box);
  // The frame is stacked above the sample labels, so it must let the mouse through for clicks to
  // reach the widget beneath it.
  shFocus->setAttribute(Qt::WA_TransparentForMouseEvents);
  pLED = new widgets::SurfaceWidget(pSampleBG);
  pLED->setObjectName(QStringLiteral("pLED"));
  pLED->setAccessibleName(QStringLiteral("Segment LED sample"));
  pLED->setGeometry(136, 70, kLedWidth, kLedHeight);
  setBack(pLED, QColor(0x40, 0x40, 0x40));
  pLED->installEventFilter(this);

  auto* other = new QGroupBox(QStringLiteral(" Other Options: "), f);
  other->setGeometry(154, 170, 207, 60);
  chkColorCode = new QCheckBox(QStringLiteral("Color-Code by File Type"), other);
  chkColorCode->setObjectName(QStringLiteral("chkColorCode"));
  chkColorCode->setAccessibleName(QStringLiteral("Color-Code by File Type"));
  chkColorCode->setGeometry(8, 16, 190, 18);
  connect(chkColorCode, &QCheckBox::clicked, this, [this] { chkColorCode_Click(); });
  cmdDefaults = new QPushButton(QStringLiteral("Reset Colors to Defaults"), other);
  cmdDefaults->setObjectName(QStringLiteral("cmdDefaults"));
  cmdDefaults->setAccessibleName(QStringLiteral("Reset Colors to Defaults"));
  cmdDefaults->setGeometry(8, 34, 190, 22);
  cmdDefaults->setAutoDefault(false);
  connect(cmdDefaults, &QPushButton::clicked, this, [this] { cmdDefaults_Click(); });

  // The first item added to an empty combo box becomes current and signals it; unblocked, that
  // would run cmbElement_Click while the page is still being filled.
  const QSignalBlocker b(cmbElement);
  for (const char* t : kElementTexts) cmbElement->addItem(QString::fromLatin1(t));
}

// Has to run before markSwatches can be relied on: palette_ starts as all zeros, so black would
// mark swatch 0 instead of 40. Label 1 is left out because UpdateSamples gives it the selection
// background.
void frmOptions::InitPalette() {
  setBack(pSampleBG, Qt::black);
  for (int i : {0, 2, 3}) setBack(lblSample[static_cast<size_t>(i)], Qt::black);
  palette_ = paletteColors();
  for (int i = 0; i < kSwatches; ++i) setBack(pColor[static_cast<size_t>(i)], colorFromRef(palette_[static_cast<size_t>(i)]));
}

void frmOptions::UpdateSamples() {
  const ProgramOptions& o = copy_;
  setText(lblSample[0], colorFromRef(o.ColorNormalItem));
  setText(lblSample[1], colorFromRef(o.ColorSelectedItem));
  setBack(lblSample[1], colorFromRef(o.ColorSelectionBack));
  lblSample[2]->setVisible(o.ColorByFileType == 1);
  lblSample[3]->setVisible(o.ColorByFileType == 1);
  setText(lblSample[2], colorFromRef(o.ColorKaraokeFile));
  setText(lblSample[3], colorFromRef(o.ColorVideoFile));
  // The selector matches the object name, so renaming shFocus would lose the border. The colour is
  // turned from blue-first to #rrggbb: 0xFFC0C0 becomes #c0c0ff.
  shFocus->setStyleSheet(QStringLiteral("QFrame#shFocus { border: 1px solid %1; background: transparent; }")
                             .arg(colorFromRef(o.ColorFocus).name()));
  // The LED is drawn by the timer, not here. Starting it again restarts the countdown, so several
  // updates in quick succession end in one draw, and it brings the interval back from 200 to 10.
  tmrUpdatesample.start(10);
}

// Borders the first swatch equal to the colour and clears the frame of the others in the same
// pass. A custom colour outside the palette leaves marked_ at -1.
void frmOptions::markSwatches(int32_t colour) {
  marked_ = -1;
  for (int i = 0; i < kSwatches; ++i) {
    const bool on = marked_ < 0 && palette_[static_cast<size_t>(i)] == colour;
    if (on) marked_ = i;
    pColor[static_cast<size_t>(i)]->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
    pColor[static_cast<size_t>(i)]->setLineWidth(1);
    QPalette p = pColor[static_cast<size_t>(i)]->palette();
    // A plain frame draws its line in the WindowText colour, so this is what makes the border
    // white.
    p.setColor(QPalette::WindowText, Qt::white);
    pColor[static_cast<size_t>(i)]->setPalette(p);
  }
}

int frmOptions::markedSwatch() const { return marked_; }

void frmOptions::showCurrentColor(int32_t colour) { setBack(pColorDisplay, colorFromRef(colour)); }

// Shows the chosen element's colour in the box and on the swatches. On the separator or heading it
// only disables Custom, so the box and the border keep the previous element's colour.
void frmOptions::cmbElement_Click() {
  const int e = cmbElement->currentIndex();
  if (inert(e)) {
    cmdCustom->setEnabled(false);
    return;
  }
  cmdCustom->setEnabled(true);
  const int32_t c = *elementField(e);
  showCurrentColor(c);
  markSwatches(c);
}

void frmOptions::pColor_Click(int index) {
  const int e = cmbElement->currentIndex();
  if (inert(e) || index < 0 || index >= kSwatches) return;
  const int32_t c = palette_[static_cast<size_t>(index)];
  *elementField(e) = c;
  markSwatches(c);
  showCurrentColor(c);
  UpdateSamples();
  changed();
}

// Hands the element's present colour to the colour dialog and stores whatever comes back; with no
// getColor set, the same colour is written again.
void frmOptions::cmdCustom_Click() {
  const int e = cmbElement->currentIndex();
  if (inert(e)) return;
  int32_t* field = elementField(e);
  // A cancelled dialog gives the colour back unchanged; Apply is enabled all the same.
  const int32_t c = outside_.getColor ? outside_.getColor(handle_->handle(), *field) : *field;
  *field = c;
  showCurrentColor(c);
  markSwatches(c);
  UpdateSamples();
  changed();
}

void frmOptions::cmdDefaults_Click() {
  // Entries 5 and 6 must stay out of this list, since elementField gives null for them.
  for (int e : {0, 1, 2, 3, 4, 7, 8}) *elementField(e) = defaultColor(e);
  {
    const QSignalBlocker b(chkColorCode);
    chkColorCode->setChecked(true);
  }
  // Set directly because setChecked does not emit clicked, so chkColorCode_Click does not run
  // here.
  copy_.ColorByFileType = 1;
  // The current-colour box and the swatch marks show the reset colour too.
  cmbElement_Click();
  UpdateSamples();
  changed();
}

void frmOptions::chkColorCode_Click() {
  copy_.ColorByFileType = chkColorCode->isChecked() ? 1 : 0;
  lblSample[2]->setVisible(chkColorCode->isChecked());
  lblSample[3]->setVisible(chkColorCode->isChecked());
  changed();
}

void frmOptions::lblSample_MouseDown(int index, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  if (outside_.clickMainWindow) outside_.clickMainWindow();
  int entry = 0;
  switch (index) {
    case 0: entry = 0; break;
    // This sample shows two elements, its text and its background: a first click picks entry 1,
    // the next one entry 2, and a third entry 1 again.
    case 1: entry = cmbElement->currentIndex() == 1 ? 2 : 1; break;
    case 2: entry = 7; break;
    case 3: entry = 8; break;
    default: return;
  }
  cmbElement->setCurrentIndex(entry);
  // setCurrentIndex signals only a real change, so this call covers a click on the entry already
  // selected. After a change the method runs twice with the same result.
  cmbElement_Click();
}

void frmOptions::pSampleBG_MouseDown() {
  cmbElement->setCurrentIndex(3);
  cmbElement_Click();
}

void frmOptions::pLED_Click() {
  cmbElement->setCurrentIndex(4);
  cmbElement_Click();
}

// Draws the LED sample, then runs again every 200 ms for as long as the Colors page is visible.
// Once the page is hidden the timer stays stopped until something starts it, such as
// UpdateSamples. ledDraws_ counts the ticks even when no drawLed is set.
void frmOptions::tmrUpdatesample_Timer() {
  tmrUpdatesample.stop();
  tmrUpdatesample.setInterval(200);
  ++ledDraws_;
  if (outside_.drawLed) outside_.drawLed(pLED->drawTarget(), copy_.ColorLed);
  if (fSelection[kColorsPage]->isVisible()) tmrUpdatesample.start();
}

}  // namespace zel::app
