/*
 * Describes the visible windows, their named widgets, list rows, header sections and open menus as
 * tab-separated text, and keeps a file of it up to date. uiMapText walks the top-level windows and
 * appends to one string through line, which menus, widgets, rows and headers share. While
 * startUiMap's timer runs, writeMap takes that text and replaces the file as a whole. The static
 * MapWriter holds the path and the timer; an empty path means that nothing is to be written.
 */
#include "app/widgets/uimap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/widgets/textfit.h"

namespace widgets {

namespace {

// Bounds the walk in views other than tables, which asks for each row's place from the top: rows
// from number 500 on are not listed, even when in view.
constexpr int kMaxRows = 500;

// Tabs and line ends separate the map's fields and lines, so a caption holding them raw would
// shift the fields after it or split its line.
QString clean(QString s) {
  s.replace(u'\t', QStringLiteral("\\t"));
  s.replace(u'\r', QString());
  s.replace(u'\n', QStringLiteral("\\n"));
  return s;
}

bool internalName(const QString& name) { return name.isEmpty() || name.startsWith(QStringLiteral("qt_")); }

// A plain container (a bare QWidget) holds a form's controls without being one of them.
bool plainContainer(const QWidget* w) { return w->metaObject() == &QWidget::staticMetaObject; }

QString windowName(const QWidget* win) {
  return internalName(win->objectName()) ? QString::fromLatin1(win->metaObject()->className()) : win->objectName();
}

// Widgets that are no buttons can report a lit state through the property uiChecked; for a button
// either source is enough. The letters keep a fixed order, as in "eft", and "-" keeps the field
// from being empty.
QString flagsOf(const QWidget* w) {
  QString f;
  if (w->isEnabled()) f += u'e';
  if (w->hasFocus()) f += u'f';
  bool checked = w->property("uiChecked").toBool();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) checked |= b->isChecked();
  if (checked) f += u'c';
  if (captionCut(w)) f += u't';
  return f.isEmpty() ? QStringLiteral("-") : f;
}

// A box that hides what is typed (a password) hides it from the map too: a fixed mask when it
// holds text, so a script still sees whether it was filled in.
QString lineEditValue(const QLineEdit* e) {
  if (e->echoMode() == QLineEdit::Normal) return e->text();
  return e->text().isEmpty() ? QString() : QStringLiteral("********");
}

QString valueOf(const QWidget* w) {
  if (w->isWindow()) return w->windowTitle();
  // Check boxes and option buttons are QAbstractButtons too, so they must be tested before the
  // general button case, which would give their caption instead of their state.
  if (auto* c = qobject_cast<const QCheckBox*>(w))
    return QString::number(c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0);
  if (auto* r = qobject_cast<const QRadioButton*>(w)) return QString::number(r->isChecked() ? 1 : 0);
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return lineEditValue(e);
  // An editable text box shows what was typed into it; read-only ones (a box's message) show nothing.
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w); e && !e->isReadOnly()) return e->toPlainText();
  if (auto* s = qobject_cast<const QAbstractSlider*>(w)) return QString::number(s->value());
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  if (auto* v = qobject_cast<const QAbstractItemView*>(w))
    return QStringLiteral("rows=%1").arg(v->model() ? v->model()->rowCount(v->rootIndex()) : 0);
  const QVariant v = w->property("uiValue");
  return v.isValid() ? v.toString() : QString();
}

void line(QString& out, const QString& path, QRect r, const QString& flags, const QString& value) {
  out += clean(path) + u'\t' + QString::number(r.x()) + u'\t' + QString::number(r.y()) + u'\t' +
         QString::number(r.width()) + u'\t' + QString::number(r.height()) + u'\t' + flags + u'\t' + clean(value) +
         u'\n';
}

QRect screenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString rowFlags(const QAbstractItemView* v, const QModelIndex& first) {
  QString f;
  if (first.flags() & Qt::ItemIsEnabled) f += u'e';
  const QItemSelectionModel* sel = v->selectionModel();
  if (sel && sel->rowIntersectsSelection(first.row(), first.parent())) f += u's';
  if (first.data(Qt::CheckStateRole).toInt() == Qt::Checked) f += u'c';
  return f.isEmpty() ? QStringLiteral("-") : f;
}

// A row line: its place (the part of the viewport it covers, on the screen), flags (e enabled,
// s selected, c checked) and its cells' texts.
void rowLine(QString& out, const QString& path, const QAbstractItemView* v, int row, QRect r) {
  const QAbstractItemModel* model = v->model();
  const QModelIndex root = v->rootIndex();
  const QModelIndex first = model->index(row, 0, root);
  QStringList cells;
  const int columns = model->columnCount(root);
  for (int c = 0; c < columns; ++c) cells << model->index(row, c, root).data().toString();
  line(out, path + u'#' + QString::number(row), QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size()),
       rowFlags(v, first), cells.join(QStringLiteral(" | ")));
}

// The rows in view only: a table's by its row positions, other views' (top-level rows, laid out
// downwards) by their items' places, from the first in view to the first below it.
void listRows(QString& out, const QString& path, const QAbstractItemView* v) {
  const QAbstractItemModel* model = v->model();
  if (!model) return;
  const QRect viewport = v->viewport()->rect();
  const QModelIndex root = v->rootIndex();
  const int rows = model->rowCount(root);
  if (auto* t = qobject_cast<const QTableView*>(v)) {
    if (rows > 0 && !viewport.isEmpty()) {
      // rowAt gives -1 where no row lies. With 3 rows in a viewport tall enough for 10, last comes
      // back as -1 and is set to 2; a first of -1 lists nothing.
      int first = t->rowAt(0), last = t->rowAt(viewport.height() - 1);
      if (last < 0) last = rows - 1;
      const QHeaderView* h = t->horizontalHeader();
      for (int row = std::max(first, 0); first >= 0 && row <= last; ++row) {
        if (t->isRowHidden(row)) continue;
        // One rectangle spans all columns, shifted by the horizontal scroll: offset 50 and length
        // 400 give x -50 to 349, which a viewport 300 wide cuts to 0 to 299.
        const QRect r = QRect(-h->offset(), t->rowViewportPosition(row), h->length(), t->rowHeight(row)) & viewport;
        if (!r.isEmpty()) rowLine(out, path, v, row, r);
      }
    }
  } else {
    bool seen = false;
    for (int row = 0; row < std::min(rows, kMaxRows); ++row) {
      const QRect item = v->visualRect(model->index(row, 0, root));
      const QRect r = item & viewport;
      if (r.isEmpty()) {
        // Rows above the viewport come first and must not end the walk; only after one was in view
        // does a row at or below the bottom end it.
        if (seen && item.top() >= viewport.bottom()) break;
        continue;
      }
      seen = true;
      rowLine(out, path, v, row, r);
    }
  }
  const QHeaderView* header = nullptr;
  if (auto* t = qobject_cast<const QTableView*>(v)) header = t->horizontalHeader();
  else if (auto* t2 = qobject_cast<const QTreeView*>(v)) header = t2->header();
  if (!header || !header->isVisible()) return;
  const QWidget* hv = header->viewport();
  for (int s = 0; s < header->count(); ++s) {
    if (header->isSectionHidden(s)) continue;
    const QRect r = QRect(header->sectionViewportPosition(s), 0, header->sectionSize(s), hv->height()) & hv->rect();
    if (r.isEmpty()) continue;
    line(out, path + QStringLiteral("/header#") + QString::number(s), QRect(hv->mapToGlobal(r.topLeft()), r.size()),
         header->isEnabled() ? QStringLiteral("e") : QStringLiteral("-"),
         model->headerData(s, Qt::Horizontal).toString());
  }
}

void menuLines(QString& out, const QMenu* menu) {
  const QString name = internalName(menu->objectName()) ? menu->title() : menu->objectName();
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    // An unnamed action goes by its text without the mnemonic mark: "&Open" becomes "Open" in the
    // path, while the value field keeps "&Open".
    const QString actionName = internalName(a->objectName()) ? QString(a->text()).remove(u'&') : a->objectName();
    const QRect r = menu->actionGeometry(a);
    QString flags;
    if (a->isEnabled()) flags += u'e';
    if (a->isChecked()) flags += u'c';
    line(out, name + u'/' + actionName, QRect(menu->mapToGlobal(r.topLeft()), r.size()),
         flags.isEmpty() ? QStringLiteral("-") : flags, a->text());
  }
}

struct MapWriter {
  QString path;
  // The timer belongs to qApp; the QPointer turns null when it is destroyed, so that no stale
  // pointer is used.
  QPointer<QTimer> timer;
};

MapWriter& writer() {
  static MapWriter w;
  return w;
}

// The map is the user's alone (it shows what they type): a temporary file made 0600 beside it is
// renamed over it, so neither a new map nor a rewritten one is ever readable by others.
void writeMap() {
  MapWriter& w = writer();
  if (w.path.isEmpty()) return;
  const QByteArray target = QFile::encodeName(w.path);
  QByteArray temp = target + ".XXXXXX";
  // Fills in the X's inside temp, which from here on holds the real name that rename and unlink
  // need.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // 0600
  if (fd < 0) return;
  const QByteArray text = uiMapText().toUtf8();
  bool ok = true;
  // write may take only part of the text, so the loop goes on from `done`. An interrupted call is
  // tried again; any other result without progress ends the loop with ok false.
  for (qsizetype done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
    if (n > 0) done += n;
    else ok = n < 0 && errno == EINTR;
  }
  // close comes first in the expression so that it runs even after a failed write; with ok in
  // front the descriptor would stay open.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.constData(), target.constData()) != 0) ::unlink(temp.constData());
}

}  // namespace

QString uiMapPath(const QWidget* w) {
  QStringList parts;
  const QWidget* win = w->window();
  // Named bare containers are skipped as ancestors but not as the widget itself: "btn_2" in a bare
  // "panel" in "ctlLine_0" gives "frmMain/ctlLine_0/btn_2", while the panel itself gives
  // "frmMain/ctlLine_0/panel".
  for (const QWidget* a = w; a && a != win; a = a->parentWidget()) {
    if (internalName(a->objectName())) continue;
    if (a != w && plainContainer(a)) continue;
    parts.prepend(a->objectName());
  }
  parts.prepend(windowName(win));
  return parts.join(u'/');
}

QString uiMapText() {
  QString out;
  for (QWidget* win : QApplication::topLevelWidgets()) {
    if (!win->isVisible()) continue;
    if (auto* menu = qobject_cast<QMenu*>(win)) {
      menuLines(out, menu);
      continue;
    }
    line(out, windowName(win), screenRect(win), flagsOf(win), valueOf(win));
    for (QWidget* w : win->findChildren<QWidget*>()) {
      // A child that is a window, such as a dialog, is also a top-level widget and gets its own
      // line from the outer loop.
      if (!w->isVisible() || w->isWindow() || internalName(w->objectName())) continue;
      const QString path = uiMapPath(w);
      line(out, path, screenRect(w), flagsOf(w), valueOf(w));
      if (auto* v = qobject_cast<QAbstractItemView*>(w)) listRows(out, path, v);
    }
  }
  return out;
}

void startUiMap(const QString& path, int intervalMs) {
  MapWriter& w = writer();
  w.path = path;
  // A second call changes the path and the interval but keeps the one timer, so the map is not
  // written twice per round.
  if (!w.timer) {
    w.timer = new QTimer(qApp);
    QObject::connect(w.timer, &QTimer::timeout, [] { writeMap(); });
  }
  w.timer->start(intervalMs);
  writeMap();
}

void stopUiMap() {
  MapWriter& w = writer();
  if (w.timer) w.timer->stop();
  w.path.clear();
}

}  // namespace widgets
