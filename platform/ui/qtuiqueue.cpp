#include "platform/ui/qtuiqueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "platform/window/window.h"

namespace plat {

namespace {

class QtUiQueue : public UiQueue {
 public:
  explicit QtUiQueue(QObject* context) : context_(context), thread_(context->thread()) {}
  void enqueue(std::function<void()> fn) override {
    QObject* c = context_.data();
    if (!c) return;  // the application is gone: nothing runs any more
    QMetaObject::invokeMethod(c, std::move(fn), Qt::QueuedConnection);
  }
  bool onUiThread() const override { return QThread::currentThread() == thread_; }

 private:
  QPointer<QObject> context_;
  QThread* thread_;
};

}  // namespace

void installQtUiQueue() {
  setUiQueue(std::make_shared<QtUiQueue>(QCoreApplication::instance()));
}

}  // namespace plat
