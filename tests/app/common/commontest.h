#pragma once
// What the tests of the common dialogs share: the application object in the dark theme, an
// engine with a data folder for the settings, and the driving of modal dialogs offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>

#include "app/common/visualstyles.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "app/widgets/qtuiqueue.h"
#include "tests/support/testsupport.h"

// Paths and texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) {
  QString shown = s;
  shown.replace(QChar(u'\0'), QStringLiteral("\\0"));
  *os << '"' << shown.toStdString() << '"';
}

namespace commontest {

inline void ensureApp() {
  if (!qApp) {
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    widgets::installQtUiQueue();
  }
  zel::app::VisualStyles::installApplicationTheme();
}

// The engine's settings store, in a folder of this process (or of the suite that came first).
inline void ensureEngine() {
  static zeltest::TempDir* dir = new zeltest::TempDir;
  const std::u16string prog = plat::utf8ToUtf16(plat::programFolder());
  const std::u16string data = plat::utf8ToUtf16(dir->path());
  zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
}

inline void setSetting(const char16_t* key, const QString& value) {
  const std::u16string v = value.toStdU16String();
  zelSetReg(u"Settings", key, v.c_str(), int32_t(v.size()));
}

inline bool processUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Runs `act` once on the first visible top-level widget of type T for which `ready` holds, from
// inside whatever modal loop shows it. Gives up (and closes it) after 10 seconds.
template <typename T>
void whenShown(std::function<void(T&)> act, std::function<bool(T&)> ready = {}) {
  auto* timer = new QTimer;
  auto* started = new QElapsedTimer;
  started->start();
  QObject::connect(timer, &QTimer::timeout, [timer, started, act, ready] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* t = qobject_cast<T*>(w);
      if (!t || !t->isVisible()) continue;
      if (ready && !ready(*t)) {
        if (started->elapsed() > 10000) {
          ADD_FAILURE() << "the dialog did not get ready";
          timer->stop();
          timer->deleteLater();
          delete started;
          t->close();
        }
        return;
      }
      timer->stop();
      timer->deleteLater();
      delete started;
      act(*t);
      return;
    }
  });
  timer->start(10);
}

inline void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(w, &up);
}

}  // namespace commontest
