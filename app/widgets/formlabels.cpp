/*
 * Replaces the painting of chosen labels through an event filter that lays the text out afresh at
 * each paint, so later changes of text, font or size are followed. Painting and measuring share
 * layoutLines, which keeps their line breaks the same.
 */
#include "app/widgets/formlabels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace widgets {

namespace {

// Dynamic property that marks a label as handled, so that a repeated call on the same form does
// not install a second filter.
constexpr char kAtFontHeight[] = "zelLinesAtFontHeight";

// Lays `text` out in `layout` wrapped at `width`, a line every font height; returns the lines.
int layoutLines(QTextLayout& layout, const QFont& font, int width, const QString& text, Qt::Alignment align) {
  QString t = text;
  // QTextLayout breaks lines at the separator character, not at a newline. The CR LF pairs go
  // first, or their carriage returns would stay in the text.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QChar::LineSeparator);
  layout.setText(t);
  layout.setFont(font);
  QTextOption option(align & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  const int pitch = QFontMetrics(font).height();
  int n = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++n) {
    // The width must be set before the next createLine(), since it decides where the following
    // line starts. QFontMetrics::height() leaves out leading: at height 16 and leading 3, lines
    // sit at 0, 16 and 32, not 0, 19 and 38.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, n * pitch));
  }
  layout.endLayout();
  return n;
}

class AtFontHeight : public QObject {
 public:
  explicit AtFontHeight(QLabel* label) : QObject(label), label_(label) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (obj != label_ || e->type() != QEvent::Paint) return false;
    QLabel* l = label_;
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
    QTextLayout layout;
    const int n = layoutLines(layout, l->font(), room.width(), l->text(), align);
    const int height = n * QFontMetrics(l->font()).height();
    int top = room.top();
    // QRect::bottom() is the last row inside, hence the + 1. When centred, two lines of 16 in a
    // room 60 high start 14 below its top.
    if (align & Qt::AlignBottom) top = room.bottom() + 1 - height;
    else if (align & Qt::AlignVCenter) top = room.top() + (room.height() - height) / 2;
    QPainter p(l);
    p.setPen(l->palette().color(l->isEnabled() ? QPalette::Active : QPalette::Disabled, l->foregroundRole()));
    p.setClipRect(l->rect());
    layout.draw(&p, QPointF(room.left(), top));
    // Stops the event here, or the label would paint its own text as well.
    return true;
  }

 private:
  QLabel* label_;
};

}  // namespace

void drawLabelsAtFontHeight(QWidget* form) {
  if (!form) return;
  for (QLabel* l : form->findChildren<QLabel*>()) {
    // Framed labels are left out because the filter replaces the whole paint and draws no frame.
    if (!l->wordWrap() || l->property(kAtFontHeight).toBool() || l->frameShape() != QFrame::NoFrame) continue;
    if (l->textFormat() != Qt::PlainText && (l->textFormat() != Qt::AutoText || Qt::mightBeRichText(l->text())))
      continue;
    // Without leading, Qt's own line spacing already equals the font height.
    if (QFontMetrics(l->font()).leading() <= 0) continue;
    l->setProperty(kAtFontHeight, true);
    // The label owns its filter, which is deleted with it.
    l->installEventFilter(new AtFontHeight(l));
    l->update();
  }
}

bool drawsAtFontHeight(const QLabel* label) { return label && label->property(kAtFontHeight).toBool(); }

// Three lines at height 16 and ascent 13 give 2 * 16 + 13 = 45. The width is rounded up so that
// the widest line still fits.
QSize linesAtFontHeight(const QFont& font, int width, const QString& text) {
  QTextLayout layout;
  const int n = layoutLines(layout, font, width, text, Qt::AlignLeft);
  double widest = 0;
  for (int i = 0; i < n; ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
  const QFontMetrics fm(font);
  return QSize(static_cast<int>(std::ceil(widest)), n > 0 ? (n - 1) * fm.height() + fm.ascent() : 0);
}

}  // namespace widgets
