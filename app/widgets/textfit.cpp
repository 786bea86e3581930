#include "app/widgets/textfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "app/widgets/formlabels.h"

namespace widgets {

namespace {

constexpr int kUnbounded = 1 << 20;

// Where a block of lines of `blockHeight` lies in `room` by the vertical alignment, and how much
// of it `shown` cuts. One line must show all of its ink; of several, the first from the top of
// its capitals and the last down to its baseline (a cut descender leaves them readable). The
// height needed goes to f.height, what of it shows to f.roomHeight.
void placeDown(CaptionFit& f, QRect room, QRect shown, Qt::Alignment align, int blockHeight, const QFontMetrics& fm,
               const QString& oneLine = {}) {
  int top = room.top();
  if (align & Qt::AlignBottom) top = room.bottom() + 1 - blockHeight;
  else if (align & Qt::AlignVCenter) top = room.top() + (room.height() - blockHeight) / 2;
  int inkTop = top + fm.ascent() - fm.capHeight(), inkBottom = top + blockHeight - fm.descent();
  if (!oneLine.isEmpty()) {
    const QRect ink = fm.tightBoundingRect(oneLine);
    inkTop = top + fm.ascent() + ink.top();
    inkBottom = top + fm.ascent() + ink.bottom() + 1;
  }
  f.height = inkBottom - inkTop;
  const int cut = std::max({0, inkBottom - (shown.bottom() + 1), shown.top() - inkTop});
  f.roomHeight = f.height - cut;
}

QString withoutAccessKeys(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(u'\x01', u'&');
  return text;
}

// The part of a control that its containers show, in its own coordinates: a control that reaches
// past its container's edge is cut there. A scroll area's content scrolls, and is not.
QRect shownRect(const QWidget* w) {
  QRect r = w->rect();
  QPoint origin;  // w's top left in the coordinates of the container reached
  for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
    const QWidget* p = c->parentWidget();
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p) break;
    origin += c->pos();
    r &= p->rect().translated(-origin);
  }
  return r;
}

// One line's width from the first glyph's ink to the last one's: the space a glyph keeps beside it
// may fall outside the room without cutting anything.
int inkWidth(const QFont& font, const QString& text) {
  if (text.isEmpty()) return 0;
  const QFontMetricsF fm(font);
  const qreal ink = fm.horizontalAdvance(text) - std::max<qreal>(0, fm.leftBearing(text.front())) -
                    std::max<qreal>(0, fm.rightBearing(text.back()));
  return static_cast<int>(std::ceil(ink - 0.01));
}

// `room` in the control's coordinates: across, the text must keep within it where the containers
// show it; down, within what the containers show of the control (its own edge clips it).
CaptionFit plainFit(const QWidget* w, const QString& text, const QFontMetrics& fm, QRect room, int flags,
                    Qt::Alignment align = Qt::AlignVCenter) {
  CaptionFit f;
  f.text = text;
  const bool wraps = flags & Qt::TextWordWrap;
  const QRect need = fm.boundingRect(QRect(0, 0, wraps ? room.width() : kUnbounded, kUnbounded), flags, text);
  f.width = need.width();
  const QRect shown = shownRect(w);
  f.roomWidth = (room & shown).width();
  const bool oneLine = !text.contains(u'\n') && need.height() <= fm.height();
  const QString shownText = (flags & Qt::TextShowMnemonic) ? withoutAccessKeys(text) : text;
  if (oneLine) f.width = inkWidth(w->font(), shownText);
  placeDown(f, room, shown, align, need.height(), fm, oneLine ? shownText : QString());
  return f;
}

CaptionFit labelFit(const QLabel* l) {
  const QString text = l->text();
  if (text.isEmpty() || !l->pixmap().isNull() || l->movie()) return {};
  QRect room = l->contentsRect();
  const int margin = l->margin();
  room.adjust(margin, margin, -margin, -margin);
  const QFontMetrics fm = l->fontMetrics();
  int indent = l->indent();
  if (indent < 0) indent = l->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0;
  const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
  if (indent > 0) {
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
    if (align & Qt::AlignTop) room.setTop(room.top() + indent);
    if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  const bool rich = l->textFormat() == Qt::RichText ||
                    (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  const QRect shown = shownRect(l);
  if (!rich && drawsAtFontHeight(l)) {
    const QSize need = linesAtFontHeight(l->font(), room.width(), text);
    CaptionFit f{text, need.width(), 0, (room & shown).width(), 0};
    // The lines' block: the last baseline at need.height(), its descent below.
    placeDown(f, room, shown, align, need.height() + fm.descent(), fm);
    return f;
  }
  if (!rich && l->textFormat() != Qt::MarkdownText) {
    // A label shows its ampersand as an access key only when it has a buddy.
    const int flags = (l->wordWrap() ? Qt::TextWordWrap : 0) | (l->buddy() ? Qt::TextShowMnemonic : 0) |
                      Qt::TextExpandTabs;
    return plainFit(l, text, fm, room, flags, align);
  }
  QTextDocument doc;
  doc.setDefaultFont(l->font());
  doc.setDocumentMargin(0);
  if (l->textFormat() == Qt::MarkdownText) doc.setMarkdown(text);
  else doc.setHtml(text);
  if (l->wordWrap()) doc.setTextWidth(room.width());
  CaptionFit f;
  f.text = doc.toPlainText();
  f.width = static_cast<int>(std::ceil(doc.idealWidth()));
  f.roomWidth = (room & shown).width();
  placeDown(f, room, shown, align, static_cast<int>(std::ceil(doc.size().height())), fm);
  return f;
}

CaptionFit pushButtonFit(const QPushButton* b) {
  if (b->text().isEmpty()) return {};
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
  if (b->menu()) opt.features |= QStyleOptionButton::HasMenu;
  if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
  if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
  if (!opt.icon.isNull()) room.setLeft(room.left() + opt.iconSize.width() + 4);
  if (b->menu()) room.setRight(room.right() - b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b));
  const bool wraps = b->property(kWrapsCaption).toBool();
  CaptionFit f = plainFit(b, b->text(), b->fontMetrics(), room, Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0));
  // A button whose face its container cuts reads as cut, however much of the text shows.
  const int hidden = room.height() - (room & shownRect(b)).height();
  if (hidden > 0) f.roomHeight = std::min(f.roomHeight, f.height - hidden);
  return f;
}

// Standard option and check boxes get their captions painted by the dark controls' hook: after
// the mark, the style's spacing and two pixels more.
CaptionFit optionFit(const QAbstractButton* b, bool radio) {
  if (b->text().isEmpty()) return {};
  QStyleOptionButton opt;
  opt.initFrom(b);
  const QStyle* s = b->style();
  const int from = s->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, b) +
                   s->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, b) + 2;
  return plainFit(b, b->text(), b->fontMetrics(), QRect(from, 0, b->width() - from, b->height()), Qt::TextShowMnemonic);
}

CaptionFit groupBoxFit(const QGroupBox* g) {
  if (g->title().isEmpty()) return {};
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  opt.textAlignment = g->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
  const QStyle* s = g->style();
  // The title starts where the style puts it and may run to the frame's right edge.
  const QRect label = s->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  const QFontMetrics fm = g->fontMetrics();
  return plainFit(g, g->title(), fm, QRect(label.left(), label.top(), g->width() - label.left(), label.height()),
                  Qt::TextShowMnemonic);
}

std::vector<CaptionFit> tabFits(const QTabBar* t) {
  std::vector<CaptionFit> fits;
  const QFontMetrics fm = t->fontMetrics();
  for (int i = 0; i < t->count(); ++i) {
    if (!t->isTabVisible(i) || t->tabText(i).isEmpty()) continue;
    QStyleOptionTab opt;
    opt.initFrom(t);
    opt.rect = t->tabRect(i);
    opt.text = t->tabText(i);
    opt.icon = t->tabIcon(i);
    opt.iconSize = t->iconSize();
    opt.shape = t->shape();
    const QRect room = t->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, t);
    fits.push_back(plainFit(t, t->tabText(i), fm, room, Qt::TextShowMnemonic));
  }
  return fits;
}

}  // namespace

std::vector<CaptionFit> captionFits(const QWidget* w) {
  if (shownRect(w).isEmpty()) return {};  // wholly outside its container: not shown at all
  CaptionFit f;
  if (auto* l = qobject_cast<const QLabel*>(w)) f = labelFit(l);
  else if (auto* c = qobject_cast<const QCheckBox*>(w)) f = optionFit(c, false);
  else if (auto* r = qobject_cast<const QRadioButton*>(w)) f = optionFit(r, true);
  else if (auto* b = qobject_cast<const QPushButton*>(w)) f = pushButtonFit(b);
  else if (auto* g = qobject_cast<const QGroupBox*>(w)) f = groupBoxFit(g);
  else if (auto* t = qobject_cast<const QTabBar*>(w)) return tabFits(t);
  if (f.text.isEmpty()) return {};
  return {f};
}

bool captionCut(const QWidget* w) {
  for (const CaptionFit& f : captionFits(w))
    if (f.cut()) return true;
  return false;
}

}  // namespace widgets
