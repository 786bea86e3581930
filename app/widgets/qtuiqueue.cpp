#include "app/widgets/qtuiqueue.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QThread>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/window/window.h"

namespace widgets {

namespace {

// Lives on the UI thread, a child of the application object, and runs what arrives. The
// functions are handed over under a lock of ours, and the event that wakes the UI thread is
// made inside Qt: nothing a worker made is read on the UI thread before that lock (an
// application-wide event filter sees every posted event ahead of its receiver), so the thread
// checker sees the order, which Qt keeps with a lock of its own that it cannot see.
class Runner : public QObject {
  Q_OBJECT
 public:
  explicit Runner(QObject* parent) : QObject(parent) {}

  void push(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lk(m_);
      pending_.push_back(std::move(fn));
    }
    // One wake per function: each runs from its own event, so one that opens a modal loop
    // leaves the next to that loop, as any posted event would be.
    // The method is looked up by name once, not per wake.
    static const QMetaMethod run = staticMetaObject.method(staticMetaObject.indexOfMethod("runOne()"));
    run.invoke(this, Qt::QueuedConnection);
  }

  Q_INVOKABLE void runOne() {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lk(m_);
      if (pending_.empty()) return;
      fn = std::move(pending_.front());
      pending_.pop_front();
    }
    if (fn) fn();
  }

 private:
  std::mutex m_;
  std::deque<std::function<void()>> pending_;  // dropped with the runner, run or not
};

// One per application, kept when the queue is installed again.
Runner* runnerFor(QCoreApplication* app) {
  static QPointer<Runner> runner;
  if (!runner || runner->parent() != app) runner = new Runner(app);
  return runner.data();
}

class QtUiQueue : public plat::UiQueue {
 public:
  explicit QtUiQueue(QCoreApplication* app) : runner_(runnerFor(app)), thread_(app->thread()) {}
  void enqueue(std::function<void()> fn) override {
    Runner* r = runner_.data();
    if (!r) return;  // the application is gone: nothing runs any more
    r->push(std::move(fn));
  }
  bool onUiThread() const override { return QThread::currentThread() == thread_; }

 private:
  QPointer<Runner> runner_;
  QThread* thread_;
};

}  // namespace

void installQtUiQueue() {
  plat::setUiQueue(std::make_shared<QtUiQueue>(QCoreApplication::instance()));
}

void postToUiThread(std::function<void()> fn) {
  if (auto q = plat::uiQueue()) q->enqueue(std::move(fn));
  else if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace widgets

#include "qtuiqueue.moc"
