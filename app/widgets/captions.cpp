/*
 * Turns captions with "&" marks into what a label shows and finds their access key.
 * setLabelCaption hands the marked text to the label only when a buddy and a key both exist;
 * otherwise it strips the marks.
 */
#include "app/widgets/captions.h"

#include <QLabel>

namespace widgets {

QString shownCaption(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != u'&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == u'&') {
      // "A && B" gives "A & B", "Save &As" gives "Save As", and a lone "&" at the end is dropped.
      out += u'&';
      ++i;
    }
  }
  return out;
}

QChar accessKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].isSpace() ? QChar() : caption[i + 1];
    ++i;
  }
  return {};
}

void setLabelCaption(QLabel* label, const QString& caption, QWidget* buddy) {
  if (!label) return;
  label->setTextFormat(Qt::PlainText);
  if (buddy && !accessKey(caption).isNull()) {
    label->setText(caption);
    label->setBuddy(buddy);
  } else {
    label->setText(shownCaption(caption));
    label->setBuddy(nullptr);
  }
}

QString literalCaption(const QString& text) {
  QString out = text;
  out.replace(u'&', QStringLiteral("&&"));
  return out;
}

}  // namespace widgets
