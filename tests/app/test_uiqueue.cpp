// The UI queue on Qt's event loop: what an engine thread posts runs on the UI thread, in the
// order posted, with the text each post carries, also past an application-wide event filter.
// Qt's own lock orders a post before its run; in `make test-tsan` this also checks that the
// checker is shown that order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/widgets/qtuiqueue.h"
#include "platform/window/window.h"

namespace {

void ensureApp() {
  if (qApp) return;
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Looks at every event the application gets, as the program's wheel and key filters do.
struct EveryEventFilter : QObject {
  int seen = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::None) ++seen;
    return false;
  }
};

TEST(QtUiQueue, WhatAWorkerPostsRunsOnTheUiThreadInOrderWithItsOwnText) {
  ensureApp();
  widgets::installQtUiQueue();
  // An application-wide filter sees the posts' wake-ups before they run.
  EveryEventFilter filter;
  qApp->installEventFilter(&filter);
  auto queue = plat::uiQueue();
  ASSERT_TRUE(queue);
  EXPECT_TRUE(queue->onUiThread());
  constexpr size_t kPosts = 200;
  const std::thread::id ui = std::this_thread::get_id();
  std::vector<std::string> got;  // touched only where the posts run
  bool elsewhere = false;
  std::atomic<bool> workerOnUi{true};
  // Nothing but the queue hands the worker's posts over until the worker is joined.
  std::thread worker([&] {
    workerOnUi = queue->onUiThread();
    for (size_t i = 0; i < kPosts; ++i) {
      std::string text = "post " + std::to_string(i) + std::string(40, '.');  // on the heap
      queue->enqueue([&got, &elsewhere, ui, text] {
        if (std::this_thread::get_id() != ui) elsewhere = true;
        got.push_back(text);
      });
    }
  });
  QElapsedTimer t;
  t.start();
  while (got.size() < kPosts && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  qApp->removeEventFilter(&filter);
  EXPECT_GE(filter.seen, int(kPosts));
  EXPECT_FALSE(workerOnUi.load());
  EXPECT_FALSE(elsewhere);
  ASSERT_EQ(got.size(), kPosts);
  for (size_t i = 0; i < kPosts; ++i)
    EXPECT_EQ(got[i], "post " + std::to_string(i) + std::string(40, '.')) << i;

  // Installed again (the program and tests do), the queue still delivers.
  widgets::installQtUiQueue();
  bool ran = false;
  plat::uiQueue()->enqueue([&ran] { ran = true; });
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(ran);
}

}  // namespace
