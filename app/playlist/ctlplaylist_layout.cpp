// The player's frame: the player area on the left with its pieces in their places, the list on
// the right, the focus frames, the title column's fit, the font-size notice, and the pictures the
// buttons show.
#include <QDragEnterEvent>
#include <algorithm>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "app/lines/linepictures.h"
#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/playlist/playlistpictures.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/formfonts.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// A frame around the player while it has the focus; it lets the mouse through.
class FocusFrame : public QWidget {
 public:
  FocusFrame(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With no system background and just an outline painted, whatever lies under the frame stays
    // visible inside it.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  void setColour(QColor c) {
    colour_ = c;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(colour_, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // the rectangle is made one smaller each way. In a widget 100 wide the right edge then falls
    // on column 99, the last one, instead of being clipped away.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  QColor colour_{0x40, 0x50, 0xFF};
};

// The options' colours are blue, green, red from high to low byte.
QColor fromBgr(int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// One row per button. The index is the slot in btn and the picture arrays, the number in the
// object name and the number handed to the shared mouse handlers, so it must be unique and within
// those arrays. Rows 1 and 2 have the same rectangle: the open button is created later and lies
// over the stop button when both are visible.
struct Place {
  int index;
  const char* picture;  // "<picture>_off" and "<picture>_on"; none for the channel button
  const char* accessible;
  const char* tip;
  QRect at;
};

// The transport buttons at their sizes (twips / 15) in the player area.
constexpr Place kButtons[] = {
    {0, "play", "Play or pause", nullptr, {2, 140, 50, 23}},
    {1, "stop", "Stop", "Control+Click to Fade Out and Stop", {54, 140, 50, 23}},
    {2, "open", "Open playlist file", nullptr, {54, 140, 50, 23}},
    {4, "duck", "Duck", nullptr, {106, 140, 28, 24}},
    {3, "cue", "CUE", nullptr, {44, 166, 78, 21}},
    {19, "sidea", "Crossfader side A", nullptr, {126, 168, 13, 13}},
    {20, "sideb", "Crossfader side B", nullptr, {143, 168, 13, 13}},
    {23, nullptr, "Channel on or off", nullptr, {42, 290, 35, 11}},
    {5, "prev", "Previous song", nullptr, {42, 312, 38, 21}},
    {6, "next", "Next song", nullptr, {82, 312, 38, 21}},
    {7, "repeat", "Repeat playlist", "Repeat Playlist", {2, 336, 38, 21}},
    {8, "shuffle", "Shuffle playlist", "Shuffle Playlist", {42, 336, 38, 21}},
    {9, "preview", "Preview highlighted song", "Preview Highlighted Track on Preview Device", {82, 336, 38, 21}},
    {10, "listopts", "List options", "List Options", {122, 336, 38, 21}},
    {24, "settings", "Settings", nullptr, {2, 357, 78, 21}},
};

}  // namespace

// Creates the child widgets and ties their mouse callbacks to this control's handlers. pDND must
// exist before the call, since it is given the same black palette here. It has to run before
// layOut, which uses the container, lines and focus frames made here without checking for null.
// Positions inside the player area are fixed here relative to pContainer; layOut places the
// widgets whose size depends on the control.
void ctlPlaylist::buildPlayerArea() {
  pContainer = new QWidget(this);
  pContainer->setObjectName(QStringLiteral("pContainer"));
  pContainer->setAccessibleName(QStringLiteral("Playlist player"));
  pContainer->setAutoFillBackground(true);
  QPalette pal = pContainer->palette();
  pal.setColor(QPalette::Window, Qt::black);
  pContainer->setPalette(pal);
  pDND->setAutoFillBackground(true);
  pDND->setPalette(pal);
  QWidget* a = pContainer;
  auto surface = [a](const char* name, const char* acc, QRect r) {
    auto* s = new DeckSurface(a, QString::fromLatin1(name), QString::fromLatin1(acc));
    s->setGeometry(r);
    return s;
  };
  pFile = surface("pFile", "Playlist song", QRect(2, 1, 160, 69));
  pTimer = surface("pTimer", "Playlist time", QRect(2, 74, 160, 34));
  imgLNum = surface("imgLNum", "Playlist line number", QRect(44, 190, 28, 16));
  pVU = surface("pVU", "Playlist level meter", QRect(46, 210, 24, 76));
  pFile->mouse.up = [this](int b, int sh, double x, double y) { pFile_MouseUp(b, sh, x, y); };
  pTimer->mouse.up = [this](int, int, double, double) {};
  pVU->mouse.up = [this](int, int, double, double) {};
  auto part = [a](const QString& name, const QString& acc, QRect r, const QString& picture = {}) {
    auto* d = new DeckPart(a, name, acc);
    d->setGeometry(r);
    // The picture's name is handed over along with the picture. Callers that choose their picture
    // later leave the name empty.
    if (!picture.isEmpty()) d->setPicture(deckPicture(picture), picture);
    return d;
  };
  // Siblings stack in the order they are created, so each track is made before its knob; the other
  // way round the track would cover the knob.
  pTrackerBG = part(QStringLiteral("pTrackerBG"), QStringLiteral("Playlist position track"), QRect(2, 110, 160, 27),
                    QStringLiteral("tracker_track"));
  pTracker = part(QStringLiteral("pTracker"), QStringLiteral("Playlist position"), QRect(kTrackerLeft, 111, 19, 25),
                  QStringLiteral("tracker"));
  pTrackerBG->mouse.down = [this](int b, int sh, double x, double y) { pTrackerBG_MouseDown(b, sh, x, y); };
  pTracker->mouse.down = [this](int b, int sh, double x, double y) { pTracker_MouseDown(b, sh, x, y); };
  pTracker->mouse.move = [this](int b, int sh, double x, double y) { pTracker_MouseMove(b, sh, x, y); };
  pTracker->mouse.up = [this](int b, int sh, double x, double y) { pTracker_MouseUp(b, sh, x, y); };
  pTracker->hide();
  pTrackerBG->hide();

  // The fader on the left, the pitch slider on the right, as on a deck.
  iFaderBG = part(QStringLiteral("iFaderBG"), QStringLiteral("Playlist volume track"), QRect(4, 196, 37, 121),
                  QStringLiteral("fader_track"));
  Slider = part(QStringLiteral("Slider"), QStringLiteral("Playlist volume"), QRect(9, kFaderUnity, 27, 33),
                QStringLiteral("fader_knob"));
  iPitchBG = part(QStringLiteral("iPitchBG"), QStringLiteral("Playlist pitch track"), QRect(136, 251, 25, 73),
                  QStringLiteral("pitch_track"));
  pSlider = part(QStringLiteral("pSlider"), QStringLiteral("Playlist pitch"), QRect(140, kPitchNeutral, 17, 25),
                 QStringLiteral("pitch_knob"));
  Slider->mouse.down = [this](int b, int sh, double x, double y) { Slider_MouseDown(b, sh, x, y); };
  Slider->mouse.move = [this](int b, int sh, double x, double y) { Slider_MouseMove(b, sh, x, y); };
  Slider->mouse.up = [this](int b, int sh, double x, double y) { Slider_MouseUp(b, sh, x, y); };
  Slider->mouse.dblClick = [this](int mark) { Slider_DblClick(mark); };
  iFaderBG->mouse.down = [this](int b, int sh, double x, double y) { iFaderBG_MouseDown(b, sh, x, y); };
  iFaderBG->mouse.move = [this](int b, int sh, double x, double y) { iFaderBG_MouseMove(b, sh, x, y); };
  iFaderBG->mouse.up = [this](int b, int sh, double x, double y) { iFaderBG_MouseUp(b, sh, x, y); };
  iFaderBG->mouse.dblClick = [this](int mark) { iFaderBG_DblClick(mark); };
  pSlider->mouse.down = [this](int b, int sh, double x, double y) { pSlider_MouseDown(b, sh, x, y); };
  pSlider->mouse.move = [this](int b, int sh, double x, double y) { pSlider_MouseMove(b, sh, x, y); };
  pSlider->mouse.up = [this](int b, int sh, double x, double y) { pSlider_MouseUp(b, sh, x, y); };
  pSlider->mouse.dblClick = [this](int mark) { pSlider_DblClick(mark); };
  iPitchBG->mouse.down = [this](int b, int sh, double x, double y) { iPitchBG_MouseDown(b, sh, x, y); };
  iPitchBG->mouse.move = [this](int b, int sh, double x, double y) { iPitchBG_MouseMove(b, sh, x, y); };
  iPitchBG->mouse.up = [this](int b, int sh, double x, double y) { iPitchBG_MouseUp(b, sh, x, y); };
  iPitchBG->mouse.dblClick = [this](int mark) { iPitchBG_DblClick(mark); };

  lKey = new QLabel(QStringLiteral("Spd: 100%"), a);
  lKey->setObjectName(QStringLiteral("lKey"));
  lKey->setAccessibleName(QStringLiteral("Playlist pitch value"));
  lKey->setGeometry(104, 226, 58, 12);
  lKey->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The size is set in pixels because the label is a fixed 12 pixels high; a size in points would
  // grow with the screen's resolution and could be cut off.
  QFont small = lKey->font();
  small.setPixelSize(9);
  lKey->setFont(small);
  lKey->setAutoFillBackground(true);
  QPalette kp = lKey->palette();
  kp.setColor(QPalette::Window, Qt::black);
  lKey->setPalette(kp);

  // The table's numbers have gaps: 11 to 18, 21 and 22 get no button here, which is why
  // SetButtonState tests a slot before using it.
  for (const Place& pl : kButtons) {
    const size_t i = static_cast<size_t>(pl.index);
    DeckPart* b = part(QStringLiteral("btn_%1").arg(pl.index), QString::fromLatin1(pl.accessible), pl.at);
    if (pl.picture) {
      btnOffName[i] = QString::fromLatin1(pl.picture) + QStringLiteral("_off");
      btnOnName[i] = QString::fromLatin1(pl.picture) + QStringLiteral("_on");
      // Both pictures are made once at the button's exact size and kept, so a change of state just
      // swaps them.
      btnOff[i] = playlistPicture(btnOffName[i], pl.at.width(), pl.at.height());
      btnOn[i] = playlistPicture(btnOnName[i], pl.at.width(), pl.at.height());
      b->setPicture(btnOff[i], btnOffName[i]);
    }
    if (pl.tip) b->setToolTip(QString::fromLatin1(pl.tip));
    // The callbacks run long after this loop has ended, so each captures its own copy of the
    // number.
    const int index = pl.index;
    b->mouse.down = [this, index](int button, int shift, double x, double y) { Btn_MouseDown(index, button, shift, x, y); };
    b->mouse.move = [this, index](int button, int shift, double x, double y) { btn_MouseMove(index, button, shift, x, y); };
    b->mouse.up = [this, index](int button, int shift, double x, double y) { btn_MouseUp(index, button, shift, x, y); };
    btn[i] = b;
  }
  for (int i = 0; i < 3; ++i) bPunch[static_cast<size_t>(i)] = playlistPicture(QStringLiteral("punch%1").arg(i), 35, 11);
  // Button 23 has no picture name in the table and gets its first picture here, after the loop
  // that creates it. The punch pictures are 35 by 11, the size of its rectangle.
  btn[23]->setPicture(bPunch[1], QStringLiteral("punch1"));
  // These pictures are numbered from 1 and stored under the same number, so slot 0 is not filled
  // here and a picture number can be used directly as the index.
  for (int i = 1; i <= 4; ++i) {
    tvPicture[static_cast<size_t>(i)] = playlistPicture(QStringLiteral("tv%1").arg(i), 26, 11);
    mpxPicture[static_cast<size_t>(i)] = playlistPicture(QStringLiteral("mpx%1").arg(i), 26, 11);
  }
  tvBtn = part(QStringLiteral("tvBtn_0"), QStringLiteral("Playlist on the karaoke screen"), QRect(136, 140, 26, 11));
  tvBtn->setPicture(tvPicture[1], QStringLiteral("tv1"));
  tvBtn->mouse.down = [this](int b, int sh, double x, double y) { tvBtn_MouseDown(b, sh, x, y); };
  mpx = part(QStringLiteral("mpx_0"), QStringLiteral("Playlist channel mode"), QRect(136, 153, 26, 11));
  mpx->setPicture(mpxPicture[1], QStringLiteral("mpx1"));
  mpx->mouse.down = [this](int b, int sh, double x, double y) { mpx_MouseDown(b, sh, x, y); };
  tvBtn->hide();
  mpx->hide();

  static const char* const kCaptions[3] = {"Bass", "Mid", "Treble"};
  // The first three places go to the equaliser knobs, the fourth to the pan knob below.
  static const QPoint kKnobs[4] = {{76, 188}, {106, 188}, {76, 220}, {76, 252}};
  for (int i = 0; i < 3; ++i) {
    auto* k = new ctlKnob(a);
    k->setObjectName(QStringLiteral("kEQ_%1").arg(i));
    k->setCaption(QString::fromLatin1(kCaptions[i]));
    k->setAccessibleName(QStringLiteral("Playlist ") + QString::fromLatin1(kCaptions[i]).toLower());
    k->setStep(10);
    k->move(kKnobs[i]);
    k->Changed = [this, i](int32_t& v) { kEQ_Changed(i, v); };
    // The three equaliser knobs and the pan knob share this handler, so a reset asked for on one
    // of them arrives without saying which.
    k->ResetAll = [this] { knobs_ResetAll(); };
    kEQ[static_cast<size_t>(i)] = k;
  }
  ctlKnob1 = new ctlKnob(a);
  ctlKnob1->setObjectName(QStringLiteral("ctlKnob1"));
  ctlKnob1->setCaption(QStringLiteral("Pan"));
  ctlKnob1->setAccessibleName(QStringLiteral("Playlist pan"));
  // The range is symmetric, so 0 is its middle, with ten steps of 10 to either side. The equaliser
  // knobs are given no range here and keep the one ctlKnob starts with.
  ctlKnob1->setMin(-100);
  ctlKnob1->setMax(100);
  ctlKnob1->setStep(10);
  ctlKnob1->setColor(QColor(0x00, 0x55, 0xAA));
  ctlKnob1->move(kKnobs[3]);
  ctlKnob1->Changed = [this](int32_t& v) { ctlKnob1_Changed(v); };
  ctlKnob1->ResetAll = [this] { knobs_ResetAll(); };
  for (int i = 0; i < 3; ++i) {
    pEvent[static_cast<size_t>(i)] = new QWidget(this);
    // The names count from 1 but the slots from 0: pEvent[0] is named pEvent1.
    pEvent[static_cast<size_t>(i)]->setObjectName(QStringLiteral("pEvent%1").arg(i + 1));
    pEvent[static_cast<size_t>(i)]->hide();
  }

  // The grey lines, the focus frames and the font-size notice.
  auto line = [this](const char* name) {
    auto* l = new QWidget(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setAutoFillBackground(true);
    QPalette lp = l->palette();
    lp.setColor(QPalette::Window, QColor(0x64, 0x64, 0x64));
    l->setPalette(lp);
    // The lines lie over other parts of the control, so clicks on them must reach what is beneath.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  Line1 = line("Line1");
  Line3 = line("Line3");
  // shFocus holds plain QWidget pointers, but showFocusFrames casts them back to FocusFrame, so
  // nothing else may be stored there.
  for (int i = 0; i < 2; ++i) {
    auto* f = new FocusFrame(this, QStringLiteral("shFocus_%1").arg(i));
    f->hide();
    shFocus[static_cast<size_t>(i)] = f;
  }
  pFontSize = new QWidget(this);
  pFontSize->setObjectName(QStringLiteral("pFontSize"));
  pFontSize->setAccessibleName(QStringLiteral("Playlist font size"));
  pFontSize->setAutoFillBackground(true);
  // The rule names the widget's id because style sheets pass down to children; without it both
  // labels would get the border too.
  pFontSize->setStyleSheet(QStringLiteral("#pFontSize { background: #FFFF00; border: 5px solid black; }"));
  pFontSize->resize(177, 69);
  lFontSize = new QLabel(QStringLiteral("Font Size: 10pt"), pFontSize);
  lFontSize->setObjectName(QStringLiteral("lFontSize"));
  lFontSize->setAccessibleName(QStringLiteral("Playlist font size"));
  lFontSize->setGeometry(8, 8, 161, 28);
  lFontSize->setAlignment(Qt::AlignCenter);
  QFont big = lFontSize->font();
  big.setPixelSize(18);
  big.setBold(true);
  lFontSize->setFont(big);
  lFontSize->setStyleSheet(QStringLiteral("color: black;"));
  Label6 = new QLabel(QStringLiteral("CTRL + Mouse Wheel"), pFontSize);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setAccessibleName(QStringLiteral("Font size hint"));
  Label6->setGeometry(8, 38, 161, 22);
  Label6->setAlignment(Qt::AlignCenter);
  QFont mid = Label6->font();
  mid.setPixelSize(13);
  mid.setBold(true);
  Label6->setFont(mid);
  Label6->setStyleSheet(QStringLiteral("color: black;"));
  pFontSize->hide();
  // Disabling the notice disables its labels as well, so none of them takes input. The colour in
  // the labels' style sheets keeps their text black all the same.
  pFontSize->setEnabled(false);
  // Milliseconds: the notice stays for 2.2 seconds after the last call of ShowFontSize.
  tmrFontSize.setInterval(2200);
  connect(&tmrFontSize, &QTimer::timeout, this, [this] { tmrFontSize_Timer(); });
}

// Sets the control's size and places its parts, in an order that matters: the title column is
// fitted from the list's new width, and the frames are raised after the player area. Steps run
// through the lambda are independent, so an exception in one is logged and the next still runs.
// Both resizes happen just when the size differs, so a nested call from a resize event finds the
// size settled and does not go on resizing forever.
void ctlPlaylist::layOut() {
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& ex) {
      log(QStringLiteral("Playlist Resize Error: ") + QString::fromUtf8(ex.what()));
    }
  };
  // 1. At least 430 wide. The layout goes on at that width here: a hidden control gets no second
  // resize event for it.
  const int w = std::max(width(), 430);
  if (width() != w) resize(w, height());
  // 2.
  step([&] {
    pContainer->setGeometry(0, 0, 164, 378);
    pDND->setGeometry(163, 0, w - 165, 348);
    lstPlaylist->setGeometry(0, 0, w - 164, 348);
    // The player area covers columns 0 to 163 and pDND starts at 163, so they share one column.
    // Raising the player area keeps its edge on top.
    pContainer->raise();
  });
  // 3.
  step([&] {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstPlaylist);
    // The title column takes what the duration column, a scroll bar and 8 spare pixels leave, and
    // the bar's room is kept whether or not it shows. With a list 266 wide, a duration column of
    // 60 and a bar of 16, that is 266 - 60 - 16 - 8 = 182.
    const int col = lstPlaylist->width() - lstPlaylist->columnWidth(0) - bar - 8;
    // With a very large font nothing may be left; the column then keeps its earlier width instead
    // of getting zero or less.
    if (col > 0) lstPlaylist->setColumnWidth(1, col);
  });
  // 4.
  step([&] {
    Line1->setGeometry(164, 377, w - 164, 1);
    Line3->setGeometry(w - 1, 347, 1, 33);
    // The frames start one pixel above the control, so their top edges are out of sight. Their
    // sides lie next to each other, at columns 0 and 1 on the left, and look like one line two
    // pixels thick. Both bottom edges fall on row 376, just above Line1 on row 377.
    shFocus[0]->setGeometry(1, -1, w - 2, 378);
    shFocus[1]->setGeometry(0, -1, w, 378);
    // This must follow the raise of pContainer above, or the player area would hide the left part
    // of the frames.
    for (QWidget* f : shFocus) f->raise();
  });
  // 5.
  if (height() != 378) resize(w, 378);
  // 6.
  step([&] { pInfo->setGeometry(pDND->x(), pDND->height(), pDND->width(), 28); });
}

// Changes the duration column but not the title column; checkSize or layOut has to run afterwards
// to fit the title column to the new remainder.
void ctlPlaylist::applyListFont() {
  lstPlaylist->setFont(widgets::formFont(QStringLiteral("Arial"), fontSize));
  // The rows are drawn in the bold list font: the column holds the row's icon and a duration.
  const QFontMetrics fm(widgets::formFont(QStringLiteral("Arial"), fontSize, true));
  lstPlaylist->setColumnWidth(0, kDurIconRoom + fm.horizontalAdvance(QStringLiteral("00:00")) + kDurMargin);
}

// Refits the title column when the duration column's width has changed, and returns at once
// otherwise. A change in the list's own width goes unnoticed here; layOut deals with that. With a
// list 266 wide and a bar of 16, a duration column going from 60 to 75 takes the title column from
// 182 to 167.
void ctlPlaylist::checkSize() {
  const double dur = lstPlaylist->columnWidth(0);
  if (dur == lastDurWidth) return;
  // Remembered before the room is checked, so a width that leaves no space for titles is not tried
  // again until it changes.
  lastDurWidth = dur;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstPlaylist);
  const int col = lstPlaylist->width() - lstPlaylist->columnWidth(0) - bar - 8;
  if (col > 0) lstPlaylist->setColumnWidth(1, col);
}

void ctlPlaylist::ShowFontSize() {
  // Restarting the timer gives the full time again, so the notice stays up while the size is being
  // changed step by step.
  tmrFontSize.stop();
  tmrFontSize.start();
  lFontSize->setText(QStringLiteral("Font Size: %1pt").arg(fontSize));
  // 164 is the player area's width, so the notice stands at the list's left edge. In a control 378
  // high its top is at 378 - 69 - 30 = 279.
  pFontSize->move(164, height() - pFontSize->height() - 30);
  // layOut and showFocusFrames raise the focus frames, so the notice has to be brought to the
  // front each time it is shown.
  pFontSize->raise();
  pFontSize->show();
}

void ctlPlaylist::tmrFontSize_Timer() {
  // A QTimer repeats unless told otherwise; stopping it makes this run once for each showing.
  tmrFontSize.stop();
  pFontSize->hide();
}

void ctlPlaylist::mousePressEvent(QMouseEvent* e) {
  // A press on the player's own surface takes the focus; nothing else happens there.
  setFocus(Qt::MouseFocusReason);
  // An accepted press ends here and is not passed on to the parent widget.
  e->accept();
}

// Once the enter is refused, this widget gets no move or drop events for that drag.
void ctlPlaylist::dragEnterEvent(QDragEnterEvent* e) { e->ignore(); }

// State 1 shows the button with its off picture, 2 with its on picture, and any other value hides
// it. A number outside the array, or one without a button, is ignored silently.
void ctlPlaylist::SetButtonState(int index, int state) {
  if (index < 0 || index >= static_cast<int>(btn.size())) return;
  DeckPart* b = btn[static_cast<size_t>(index)];
  if (!b) return;
  if (state != 1 && state != 2) {
    b->hide();
    return;
  }
  const size_t i = static_cast<size_t>(index);
  // Button 23 has no off and on names, so it keeps the picture it has and changes just its look
  // and visibility.
  if (!btnOffName[i].isEmpty())
    b->setPicture(state == 1 ? btnOff[i] : btnOn[i], state == 1 ? btnOffName[i] : btnOnName[i]);
  b->setLook(state);
  b->show();
}

// Chooses one of four pictures for the current record; the first matching test wins, so the order
// matters. An audio-only record gives 4 even if zelAmIOnTV would say yes, and that call is then
// not made. Each branch leaves k between 1 and 4, the slots filled in buildPlayerArea.
void ctlPlaylist::UpdateTvButton() {
  PlaylistCalls& c = playlistCalls();
  LineRecord& r = cur();
  int k = 1;
  if (rd(r.audioOnly) == 1)
    k = 4;
  else if (c.zelAmIOnTV(&r) != 0)
    k = 3;
  else if (rd(r.fileType) == 5 || rd(r.cdgPackets) > 0)
    k = 2;
  else
    k = c.zelIsVideoPlaying() == 1 || rd(r.state) != 2 ? 1 : 2;
  tvBtn->setPicture(tvPicture[static_cast<size_t>(k)], QStringLiteral("tv%1").arg(k));
}

void ctlPlaylist::showFocusFrames() {
  const int32_t colour = m::Options.ColorFocus;
  // A colour of 0 means no frames at all, so pure black cannot be used as a focus colour.
  const bool show = rd(cur().focused) == 1 && colour != 0;
  for (QWidget* f : shFocus) {
    // The option has red in its low byte: 0xFF5040 becomes red 0x40, green 0x50, blue 0xFF, the
    // same as the frame's starting colour.
    static_cast<FocusFrame*>(f)->setColour(fromBgr(colour));
    f->setVisible(show);
    if (show) f->raise();
  }
}

// Hands back the current record's field as it is, not reduced to 0 or 1.
int32_t ctlPlaylist::isStopAfter() { return rd(cur().fadeOutStop); }

QString ctlPlaylist::GetNextSong() {
  AreYouPlaying();
  return {};
}

}  // namespace zel::app
