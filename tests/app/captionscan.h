#pragma once
// The captions a form shows wrongly: a label without a buddy that shows "&&" as written, and a
// button, check or option box or group box whose access key falls on a space.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace captiontest {

inline QStringList misreadCaptions(QWidget* form) {
  QStringList out;
  auto name = [](QWidget* w) { return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(); };
  auto markOnSpace = [](const QString& t) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
      if (t[i] != u'&') continue;
      if (t[i + 1] == u'&') {
        ++i;
        continue;
      }
      if (t[i + 1].isSpace()) return true;
    }
    return false;
  };
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->textFormat() != Qt::RichText && l->text().contains(QStringLiteral("&&")) && !l->buddy())
        out << name(w) + QStringLiteral(": \"") + l->text() + u'"';
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (markOnSpace(b->text())) out << name(w) + QStringLiteral(": \"") + b->text() + u'"';
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (markOnSpace(g->title())) out << name(w) + QStringLiteral(": \"") + g->title() + u'"';
    }
  }
  return out;
}

}  // namespace captiontest
