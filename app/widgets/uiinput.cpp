/*
 * Turns lines arriving on a named pipe into actions in the running program. startUiInput opens the
 * pipe once and sets up a socket notifier that calls readPipe; this gathers bytes, cuts them into
 * lines and passes each non-empty one to runUiCommand, which writes the map or sends a key press
 * and release. One static Pipe keeps the descriptor, the notifier and the unfinished line between
 * calls.
 */
#include "app/widgets/uiinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QWidget>
#include <fcntl.h>
#include <unistd.h>

#include "app/widgets/uimap.h"

namespace widgets {

namespace {

constexpr qsizetype kMaxLine = 4096;

QWidget* keyTarget() {
  if (QWidget* w = QApplication::focusWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMenu*>(w)) return w;
  return nullptr;
}

bool pressKeys(const QString& keys) {
  const QKeySequence seq = QKeySequence::fromString(keys, QKeySequence::PortableText);
  if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) return false;
  QWidget* target = keyTarget();
  if (!target) return false;
  const QKeyCombination k = seq[0];
  // Only codes below Qt::Key_Escape stand for characters, and Ctrl, Alt or Meta suppress the text
  // too: "A" carries "a", while "ctrl+1" and "Return" carry none.
  const QString text = k.keyboardModifiers() & ~Qt::ShiftModifier ? QString()
                       : k.key() < Qt::Key_Escape                 ? QString(QChar(k.key())).toLower()
                                                                  : QString();
  QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers(), text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers(), text);
  // The press may have closed the widget's window: the release goes where the keys are now.
  if (QWidget* now = keyTarget()) QApplication::sendEvent(now, &release);
  return true;
}

bool writeMapTo(const QString& path) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(uiMapText().toUtf8());
  return f.commit();
}

struct Pipe {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  QByteArray pending;
};

Pipe& pipe() {
  static Pipe p;
  return p;
}

void readPipe() {
  Pipe& p = pipe();
  char buf[1024];
  for (;;) {
    const ssize_t n = ::read(p.fd, buf, sizeof buf);
    if (n <= 0) break;
    p.pending.append(buf, n);
  }
  // A read may end inside a line: from "key F5\nmap /t" the first command runs and "map /t" waits
  // in pending for its rest.
  for (qsizetype nl; (nl = p.pending.indexOf('\n')) >= 0;) {
    const QString line = QString::fromUtf8(p.pending.left(nl)).trimmed();
    // Removed before the command runs: a key press may open a nested event loop that enters
    // readPipe again, and the line must not be found twice.
    p.pending.remove(0, nl + 1);
    if (!line.isEmpty() && !runUiCommand(line))
      qWarning("ZEL_UI_INPUT: not understood: %s", qUtf8Printable(line));
  }
  if (p.pending.size() > kMaxLine) p.pending.clear();  // no line end in sight: not a command
}

}  // namespace

bool runUiCommand(const QString& line) {
  // Only the first space divides, so a file name may contain spaces; a line without a space, or
  // starting with one, is refused.
  const qsizetype space = line.indexOf(u' ');
  if (space <= 0) return false;
  const QString verb = line.left(space), rest = line.mid(space + 1).trimmed();
  if (rest.isEmpty()) return false;
  if (verb == QLatin1String("map")) return writeMapTo(rest);
  if (verb == QLatin1String("key")) return pressKeys(rest);
  return false;
}

bool startUiInput(const QString& path) {
  Pipe& p = pipe();
  if (p.fd >= 0) return true;
  // Read and write: the pipe stays open (no end of file) between the script's writers.
  p.fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (p.fd < 0) return false;
  p.notifier = new QSocketNotifier(p.fd, QSocketNotifier::Read, qApp);
  QObject::connect(p.notifier, &QSocketNotifier::activated, [] { readPipe(); });
  return true;
}

}  // namespace widgets
