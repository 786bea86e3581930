#include "platform/ui/qtuiqueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include "platform/window/window.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace plat {

namespace {

// Qt orders a posted event before its delivery with a lock of its own, which the thread checker
// cannot see in a Qt built without it: these marks show it that order. No-ops in other builds.
void markPosted([[maybe_unused]] void* queue) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(queue);
#endif
}
void markDelivered([[maybe_unused]] void* queue) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(queue);
#endif
}

QEvent::Type runEventType() {
  static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

// Carries the queued function; Qt deletes it on the UI thread, run or not.
class RunEvent : public QEvent {
 public:
  RunEvent(std::function<void()> fn, void* queue)
      : QEvent(runEventType()), fn_(std::move(fn)), queue_(queue) {}
  ~RunEvent() override { markDelivered(queue_); }
  void run() const {
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
  void* queue_;
};

// Lives on the UI thread, a child of the application object, and runs what arrives.
class Runner : public QObject {
 public:
  explicit Runner(QObject* parent) : QObject(parent) {}
  bool event(QEvent* e) override {
    markDelivered(this);  // before the event is read
    if (e->type() != runEventType()) return QObject::event(e);
    static_cast<RunEvent*>(e)->run();
    return true;
  }
};

// One per application, kept when the queue is installed again.
Runner* runnerFor(QCoreApplication* app) {
  static QPointer<Runner> runner;
  if (!runner || runner->parent() != app) runner = new Runner(app);
  return runner.data();
}

class QtUiQueue : public UiQueue {
 public:
  explicit QtUiQueue(QCoreApplication* app) : runner_(runnerFor(app)), thread_(app->thread()) {}
  void enqueue(std::function<void()> fn) override {
    QObject* r = runner_.data();
    if (!r) return;  // the application is gone: nothing runs any more
    auto* ev = new RunEvent(std::move(fn), r);
    markPosted(r);
    QCoreApplication::postEvent(r, ev);
  }
  bool onUiThread() const override { return QThread::currentThread() == thread_; }

 private:
  QPointer<QObject> runner_;
  QThread* thread_;
};

}  // namespace

void installQtUiQueue() {
  setUiQueue(std::make_shared<QtUiQueue>(QCoreApplication::instance()));
}

}  // namespace plat
