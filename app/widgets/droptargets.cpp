/*
 * Connects the engine's drag and drop to Qt's. An engine call to register a window puts one
 * DropFilter on its widget, and that filter answers the widget's drag events, either by asking the
 * engine (a drop target) or by itself (a file-drop window). Paths travel as a list of NUL-ended
 * UTF-16 names closed by an empty name: dropPathListOf makes one from incoming mime data,
 * mimeForPathList does the reverse for drags the engine starts. File-drop windows also have their
 * menus watched.
 */
#include "app/widgets/droptargets.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "app/widgets/listviewhooks.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

constexpr const char* kDropFilterProperty = "zelDropFilter";

std::u16string join(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const std::u16string& n : names) {
    list += n;
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  // No names leave only the closing NUL, so a second is added: an empty list is two NULs, while
  // "a" and "b" give a, NUL, b, NUL, NUL.
  if (list.size() == 1) list.push_back(u'\0');
  return list;
}

// What a registered window does with drags: a drop target reports them to the engine as it
// goes; a file-drop window only takes the dropped files.
class DropFilter : public QObject {
 public:
  DropFilter(ZelWindow handle, QWidget* w) : QObject(w), handle_(handle), widget_(w) {}
  bool fileDrop = false;
  bool target = false;

  // One switch in Qt serves both roles, so ending one must not turn drops off while the other is
  // still on.
  void update() { widget_->setAcceptDrops(fileDrop || target); }

  bool eventFilter(QObject* obj, QEvent* e) override {
    if (obj != widget_) return false;
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* d = static_cast<QDragMoveEvent*>(e);
        // Qt gives a source only for drags begun in this application, which decides whether the
        // private list may be read.
        const std::optional<std::u16string> list = dropPathListOf(d->mimeData(), d->source() != nullptr);
        bool copy;
        if (target) {
          const QPoint at = d->position().toPoint();
          copy = zelDragEvent(handle_, e->type() == QEvent::DragEnter ? kZelDragEnter : kZelDragMove,
                              at.x(), at.y(), list ? list->c_str() : nullptr) == 1;
        } else {
          copy = fileDrop && list.has_value();
        }
        if (copy) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        if (target) zelDragEvent(handle_, kZelDragLeave, 0, 0, nullptr);
        return true;
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const std::optional<std::u16string> list = dropPathListOf(d->mimeData(), d->source() != nullptr);
        bool copy = false;
        // The target role goes first: a window registered both ways gets its drop through
        // zelDragEvent, not through zelFilesDropped.
        if (target) {
          const QPoint at = d->position().toPoint();
          copy = zelDragEvent(handle_, kZelDragDrop, at.x(), at.y(), list ? list->c_str() : nullptr) == 1;
        } else if (fileDrop && list) {
          zelFilesDropped(handle_, list->c_str());
          copy = true;
        }
        if (copy) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  ZelWindow handle_;
  QWidget* widget_;
};

DropFilter* filterFor(ZelWindow window, bool make) {
  QWidget* w = widgetFor(window);
  if (!w) return nullptr;
  // DropFilter declares no Q_OBJECT, so qobject_cast cannot pick it out; dynamic_cast can, and
  // gives null when the property was never set.
  auto* f = dynamic_cast<DropFilter*>(w->property(kDropFilterProperty).value<QObject*>());
  if (!f && make) {
    f = new DropFilter(window, w);
    w->installEventFilter(f);
    w->setProperty(kDropFilterProperty, QVariant::fromValue<QObject*>(f));
  }
  return f;
}

// Top-level menus opened from a file-drop window (or a child of it) tell the engine they opened
// and closed.
class MenuWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
    auto* menu = qobject_cast<QMenu*>(obj);
    // A submenu has a menu as its parent and is skipped, so moving through submenus does not
    // report a second opening.
    if (!menu || qobject_cast<QMenu*>(menu->parentWidget())) return false;
    for (QWidget* p = menu->parentWidget(); p; p = p->parentWidget()) {
      auto* f = dynamic_cast<DropFilter*>(p->property(kDropFilterProperty).value<QObject*>());
      if (f && f->fileDrop) {
        zelMenuLoop(windowOf(p), e->type() == QEvent::Show ? 1 : 0);
        // The nearest file-drop window answers for the menu; windows further out are not told.
        break;
      }
    }
    return false;
  }
};

void watchMenus() {
  // The watch belongs to the application object. QPointer turns null when it is deleted with it,
  // so a later application object would get a new watch.
  static QPointer<MenuWatch> watch;
  if (watch || !qApp) return;
  watch = new MenuWatch(qApp);
  qApp->installEventFilter(watch);
}

int32_t acceptFiles(ZelWindow window, int32_t on) {
  DropFilter* f = filterFor(window, on != 0);
  // With on 0 no filter is made, so a missing one means there was nothing to turn off, which
  // counts as success.
  if (!f) return on ? -1 : 0;
  f->fileDrop = on != 0;
  f->update();
  if (on) watchMenus();
  return 0;
}

int32_t registerTarget(ZelWindow window, int32_t on) {
  DropFilter* f = filterFor(window, on != 0);
  if (!f) return on ? -1 : 0;
  f->target = on != 0;
  f->update();
  return 0;
}

void focusWindow(ZelWindow window) {
  if (QWidget* w = widgetFor(window)) w->setFocus(Qt::OtherFocusReason);
}

int32_t runDrag(const char16_t* list, int32_t units) {
  if (!qApp || !list || units <= 0) return 0;
  // The drag's source: the widget under the pointer (the list it starts from), so that its drops
  // count as this process's own.
  QObject* source = QApplication::widgetAt(QCursor::pos());
  if (!source) source = QApplication::focusWidget();
  if (!source) source = qApp;
  auto* drag = new QDrag(source);  // the toolkit deletes it when the drag is over
  // The drag takes ownership of the mime data, so it is not deleted here.
  drag->setMimeData(mimeForPathList(list, units));
  // exec returns only when the drag has ended, and runs an event loop meanwhile: the filters above
  // can be called during it.
  return drag->exec(Qt::CopyAction) == Qt::CopyAction ? 1 : 0;
}

}  // namespace

std::optional<std::u16string> dropPathListOf(const QMimeData* data, bool fromThisProcess) {
  if (!data) return std::nullopt;
  if (fromThisProcess && data->hasFormat(kDropPathListMime)) {
    const QByteArray bytes = data->data(kDropPathListMime);
    // Halving drops an odd last byte: 7 bytes make 3 units.
    std::u16string units(static_cast<size_t>(bytes.size()) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                       (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    // Ended properly whatever came: names up to the first empty one.
    std::vector<std::u16string> names;
    size_t i = 0;
    while (i < units.size() && units[i] != 0) {
      const size_t start = i;
      while (i < units.size() && units[i] != 0) ++i;
      names.emplace_back(units, start, i - start);
      // Steps over the NUL that ended the name; if a second one follows, the outer loop stops
      // there.
      ++i;
    }
    return join(names);
  }
  if (!data->hasUrls()) return std::nullopt;
  std::vector<std::u16string> names;
  for (const QUrl& u : data->urls()) {
    if (!u.isLocalFile()) continue;
    const QString path = u.toLocalFile();
    if (path.isEmpty()) continue;
    names.emplace_back(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<size_t>(path.size()));
  }
  if (names.empty()) return std::nullopt;
  return join(names);
}

QMimeData* mimeForPathList(const char16_t* list, int32_t units) {
  auto* m = new QMimeData;
  QByteArray bytes;
  bytes.reserve(units * 2);
  QList<QUrl> urls;
  int32_t start = 0;
  for (int32_t i = 0; i < units; ++i) {
    const char16_t c = list[i];
    bytes.append(static_cast<char>(c & 0xFF));
    bytes.append(static_cast<char>(c >> 8));
    if (c == 0) {
      // Only absolute paths become URLs. With "/a", "[MSG]" and the closing empty name, the
      // uri-list holds /a alone while the private bytes hold all of it.
      if (i > start && list[start] == u'/')
        urls.append(QUrl::fromLocalFile(QString::fromUtf16(list + start, i - start)));
      // The check follows the append, so the closing NUL is already in the bytes; units after it
      // are left out.
      if (i == start) break;  // the empty name ends the list
      start = i + 1;
    }
  }
  m->setData(kDropPathListMime, bytes);
  if (!urls.isEmpty()) m->setUrls(urls);
  return m;
}

void installDropHooks() {
  ZelDropHooks h{};
  h.acceptFiles = &acceptFiles;
  h.registerTarget = &registerTarget;
  h.focus = &focusWindow;
  h.runDrag = &runDrag;
  zelSetDropHooks(&h);
}

}  // namespace widgets
