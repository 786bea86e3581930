/*
 * Wraps the engine's singer store calls in QString terms and builds child widgets for the dialogs.
 * Failures come back as values, an empty name or a negative index, which callers must test before
 * use. The widgets are created with a parent, which owns and deletes them.
 */
#include "app/dialogs/singerlookup.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/captions.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app::singers {

namespace m = mdlAPI;

QString nameAt(int32_t index) {
  if (index < 0) return {};
  char16_t buf[kZelSingerNameUnits] = {};
  if (sngGetSinger(index, buf, nullptr, 0) < 0) return {};
  // std::find stops at the end of the buffer, so a name that fills it without a NUL is still read
  // within bounds.
  return m::TrimBlanks(QString::fromUtf16(buf, std::find(buf, buf + kZelSingerNameUnits, u'\0') - buf));
}

int32_t indexOf(const QString& name) {
  if (name.isEmpty()) return -1;
  const std::u16string n = name.toStdU16String();
  return sngGetSingerID(n.c_str());
}

int32_t lookUp(const QString& name, const QString& who) {
  const int32_t i = indexOf(name);
  if (i < 0) m::LogInfo(who + QStringLiteral(": ") + name + QStringLiteral(" is no longer a saved singer"));
  return i;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(r);
  // Any "..." goes as well, so that a screen reader speaks the plain command.
  b->setAccessibleName(widgets::shownCaption(text).remove(QStringLiteral("...")).trimmed());
  b->setAutoDefault(false);
  return b;
}

widgets::SurfaceWidget* pictureBox(QWidget* parent, const char* name, const QRect& r, const QString& accessible) {
  auto* box = new widgets::SurfaceWidget(parent);
  box->setObjectName(QLatin1String(name));
  box->setAccessibleName(accessible);
  box->setGeometry(r);
  // A hidden widget hears of its size only when first shown; the engine draws before that.
  QResizeEvent e(r.size(), QSize());
  QCoreApplication::sendEvent(box, &e);
  return box;
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

}  // namespace zel::app::singers
