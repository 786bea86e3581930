/*
 * Checks how engine events travel from any thread to the program's window on the UI thread. A
 * RecordingWindow installs the queue and keeps what arrives; workers send, and the test thread
 * delivers by pumping. postMessage and notifyProgram do not hold a worker up, while askProgram
 * blocks it until an answer comes or its caller gives up. The message window is process-wide, so
 * each test that sets it puts 0 back at its end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "engine/core/messages.h"
#include "engine/zel.h"
#include "tests/support/testsupport.h"

using zeltest::RecordingWindow;

TEST(EngineMessages, EventsFromWorkerThreadsKeepTheirOrderAndTheirText) {
  RecordingWindow w;
  zel::setMessageWindow(w.handle());
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t] {
      char buf[64];  // reused for every event, as the engine's static buffers were
      for (int i = 0; i < kEach; ++i) {
        int n = snprintf(buf, sizeof buf, "sender %d event %d", t, i);
        zel::postMessage(plat::WindowEvent::withBytes(ZM_WEB_STATUS, std::string_view(buf, n),
                                                      plat::PayloadAt::LParam, n));
        // Overwriting the buffer at once shows that the event carries its own copy. A kept pointer
        // would deliver "#" characters and fail the parse below.
        std::memset(buf, '#', sizeof buf);
      }
    });
  }
  // All 800 events are sent before the first pump, which works because posting does not wait for
  // the UI thread.
  for (auto& th : workers) th.join();
  ASSERT_TRUE(w.pumpUntil([&] { return w.count() == kThreads * kEach; }));
  // Holds the next number expected from each sender. Events of different senders may mix, but each
  // sender's own must arrive in order.
  int next[kThreads] = {};
  for (const auto& r : w.received()) {
    int t = -1, i = -1;
    // Must stop the test on failure, since t would stay -1 and be used as an index next.
    ASSERT_EQ(sscanf(r.payload.c_str(), "sender %d event %d", &t, &i), 2) << r.payload;
    ASSERT_EQ(i, next[t]++) << "out of order for sender " << t;
    // The text pointer takes lParam, so the number given with it, here the length, arrives in
    // wParam.
    EXPECT_EQ(static_cast<size_t>(r.wParam), r.payload.size());
  }
  zel::setMessageWindow(0);
}

TEST(EngineMessages, TheHandlerSeesThePayloadThroughItsParameter) {
  zeltest::RecordingWindow dummy;  // installs the queue
  std::string seen;
  // Here the text pointer is in wParam and its length, 5, in lParam. The handler copies the text
  // instead of keeping the pointer.
  plat::WindowHandle h = plat::registerWindow([&](const plat::WindowEvent& ev) {
    seen.assign(reinterpret_cast<const char*>(ev.wParam), static_cast<size_t>(ev.lParam));
    return intptr_t{0};
  });
  zel::setMessageWindow(h);
  std::thread([] {
    zel::postMessage(
        plat::WindowEvent::withBytes(ZM_WEB_REQUEST, "1\t2\t3", plat::PayloadAt::WParam, 5));
  }).join();
  dummy.pumpUntil([&] { return !seen.empty(); });
  EXPECT_EQ(seen, "1\t2\t3");
  plat::unregisterWindow(h);
  zel::setMessageWindow(0);
}

TEST(EngineMessages, AWorkerNeverWaitsForAUiThreadThatWaitsForIt) {
  RecordingWindow w;
  zel::setMessageWindow(w.handle());
  // The UI thread waits for the worker (as a stop waits for a feed thread) while the worker
  // reports "ready": the report must not block the worker.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    zel::notifyProgram(ZM_LINE_READY, 4, 0);
    done = true;
  });
  // Joining without pumping would hang here if the report waited for the UI thread.
  worker.join();
  EXPECT_TRUE(done);
  ASSERT_TRUE(w.pumpUntil([&] { return w.count() == 1; }));
  EXPECT_EQ(w.received()[0].msg, uint32_t(ZM_LINE_READY));
  EXPECT_EQ(w.received()[0].wParam, 4);

  // On the UI thread the handler runs at once and answers.
  w.setResult(9);
  // The window's answer, 9, comes straight back and the count rises to 2 without a pump.
  EXPECT_EQ(zel::notifyProgram(ZM_LINE_FAILED, 1, 0), 9);
  EXPECT_EQ(w.count(), 2u);
  zel::setMessageWindow(0);
}

TEST(EngineMessages, AnAnswerAWorkerWaitsForGivesUpWhenAsked) {
  RecordingWindow w;
  zel::setMessageWindow(w.handle());
  w.setResult(5);
  // Both start at 0, so 5 and nullopt can each be told from a value that was never assigned.
  std::optional<intptr_t> answered = 0, abandoned = 0;
  std::atomic<bool> stop{false};
  // The give-up test stays false, so this worker waits until the pump below has the window answer.
  std::thread a([&] { answered = zel::askProgram(plat::WindowEvent::simple(ZM_WEB_STATUS, 1, 0), [] { return false; }); });
  w.pumpUntil([&] { return w.count() == 1; });
  a.join();
  EXPECT_EQ(answered, 5);
  std::thread b([&] { abandoned = zel::askProgram(plat::WindowEvent::simple(ZM_WEB_STATUS, 1, 0), [&] { return stop.load(); }); });
  // askProgram has to look at this flag while it waits, or the join would never return.
  stop = true;  // the UI thread never pumps: the worker gives up
  b.join();
  EXPECT_EQ(abandoned, std::nullopt);
  zel::setMessageWindow(0);
}

TEST(EngineMessages, NumbersAndNames) {
  struct Case {
    uint32_t msg;
    uint32_t number;
    const char* name;
  } cases[] = {{ZM_ERROR_TEXT, 0x8191, "ZM_ERROR_TEXT"},
               {ZM_EXTAPP_STATE_BASE + 0, 0x81C6, "ZM_EXTAPP_NOT_FOUND"},
               {ZM_EXTAPP_STATE_BASE + 2, 0x81C8, "ZM_EXTAPP_PLAYING"},
               {ZM_LINE_HUNG, 0x8201, "ZM_LINE_HUNG"},
               {ZM_LINE_READY, 0x8203, "ZM_LINE_READY"},
               {ZM_SINGER_PERFORMED, 0x8209, "ZM_SINGER_PERFORMED"},
               {ZM_WEB_REQUEST, 0x8259, "ZM_WEB_REQUEST"},
               {ZM_LIST_EMPTY_CLICK, 0x82C1, "ZM_LIST_EMPTY_CLICK"},
               {ZM_PLAYER_EVENT, 0x8065, "ZM_PLAYER_EVENT"}};
  for (const Case& c : cases) {
    // The numbers are written out because sender and receiver must agree on them: 0x8191 is the
    // base 0x8000 plus 401.
    EXPECT_EQ(c.msg, c.number);
    EXPECT_STREQ(zelMessageName(c.msg), c.name);
  }
  // The base itself has no message, and a number without a name gives null.
  EXPECT_EQ(zelMessageName(0x8000), nullptr);
  EXPECT_EQ(ZM_APP_BASE + 401, uint32_t(ZM_ERROR_TEXT));
  EXPECT_EQ(ZM_APP_BASE + 705, uint32_t(ZM_LIST_EMPTY_CLICK));
}
