/*
 * Runs the request link inside a test and collects what it reports. A test scripts the double's
 * replies, calls startAndLogIn, pumps the queue until a condition holds, and then looks at the
 * requests the double received and the messages the window recorded. The window handler appends to
 * one list under a mutex, and the helpers for statuses and request lines filter copies of that
 * list. Engine, link, transport and temporary folder are global, so a derived fixture must run
 * this SetUp before its own steps and this TearDown after them.
 */
#pragma once
// Shared set-up of the request link tests: a fresh engine on a temporary data folder, the local
// HTTPS double of the service with the client pointed at it (its CA, its names sent to
// 127.0.0.1), the cycle timing shortened to milliseconds, and a window on the test's thread that
// records the link's messages as the program would receive them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/weblink/linktempfolder.h"
#include "engine/weblink/linktransport.h"
#include "engine/weblink/requestlink.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/window/window.h"
#include "tests/engine/weblink/requestservice_double.h"
#include "tests/support/testsupport.h"

namespace linktest {

// Fields the tests do not vary are fixed here. The argument order changes on the way: the
// submitter goes in ahead of the link and the singer.
inline std::string requestLine(const std::string& id, const std::string& link,
                               const std::string& singer, const std::string& note = "hi",
                               const std::string& submitter = "u1") {
  return zeltest::requestLine(id, "1700000000", submitter, "terms", link, singer, "0", note);
}

// The count is taken from the lines, so the two cannot disagree. No lines give "REQUESTS: 0" and
// no line break after it.
inline std::string pollReply(const std::vector<std::string>& lines) {
  std::string r = "DAYSLEFT: 30\nREQUESTS: " + std::to_string(lines.size());
  for (const std::string& l : lines) r += "\n" + l;
  return r;
}

struct Received {
  uint32_t msg;
  intptr_t wParam, lParam;
  std::string payload;
  bool probe;  // what the test's probe said when the message arrived
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The link is reset before the engine, here and in TearDown, so that it does not work on an
    // engine being reset.
    zel::RequestLink::global().resetForTesting();
    zel::engine().resetForTesting();
    zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(data.path()));
    zel::RequestLink::Timing t;
    t.step = std::chrono::milliseconds(1);
    // Three steps of 1 ms make a wait of about 3 ms.
    t.stepsPerWait = 3;
    t.resetPause = std::chrono::milliseconds(1);
    t.connectTimeout = std::chrono::milliseconds(3000);
    t.transferTimeout = std::chrono::milliseconds(8000);
    zel::RequestLink::global().setTimingForTesting(t);
    ASSERT_EQ(zelInitCurl(), 21);
    zelSetLinkTransport(svc.caFile().c_str(), svc.resolveList().c_str());
    setSetting(zel::RequestLink::kUserKey, "alice");

    queue = std::make_shared<plat::ManualUiQueue>();
    plat::setUiQueue(queue);
    window = plat::registerWindow([this](const plat::WindowEvent& ev) -> intptr_t {
      std::lock_guard<std::mutex> lk(m);
      // The probe runs while m is held, and m is not recursive, so a probe must not call
      // messages() or a helper built on it.
      got.push_back({ev.msg, ev.wParam, ev.lParam, ev.payload, probe ? probe() : false});
      return 0;
    });
    zel::setMessageWindow(window);
  }

  void TearDown() override {
    zel::RequestLink::global().resetForTesting();
    zel::LinkTransport::clearOverrides();
    // The engine forgets the window before the handle goes away. The handler captures this
    // fixture, so it must be unregistered before the fixture is destroyed.
    zel::setMessageWindow(0);
    plat::unregisterWindow(window);
    plat::setUiQueue(nullptr);
    zel::LinkTempFolder::global().resetForTesting();
    zel::engine().resetForTesting();
  }

  void setSetting(const char16_t* key, const std::string& value) {
    zel::SettingsStore::global().setText(u"Settings", key, plat::utf8ToUtf16(value));
  }

  // The password goes into the query as given, so one with reserved characters must be encoded by
  // the caller. The user here stays alice even if a test changes kUserKey.
  std::string address(const std::string& password = "s3cret-pw") const {
    return svc.endpoint() + "?username=alice&password=" + password + "&VER=9100";
  }

  // Starts the link and waits for the first good poll (status 1, 0).
  void startAndLogIn() {
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded.
    ASSERT_EQ(zelStartServer(address().c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return goodPolls() >= 1; })) << joinedStatuses();
    // The log-in also causes a resetkupdate request. Waiting for it keeps it from arriving among
    // the requests a test makes next.
    ASSERT_TRUE(svc.waitFor([&] { return svc.count("resetkupdate") >= 1; }));
  }

  bool pumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return queue->pumpUntil(done, timeout);
  }

  std::vector<Received> messages() {
    // Returns a copy, so callers can go through it without holding the lock.
    std::lock_guard<std::mutex> lk(m);
    return got;
  }
  // Status texts in order; the two plain statuses as "(1,0)" and "(0,0)".
  std::vector<std::string> statuses() {
    std::vector<std::string> out;
    for (const Received& r : messages()) {
      if (r.msg != ZM_WEB_STATUS) continue;
      // An empty payload marks a plain status, so wParam 1 with lParam 0 becomes "(1,0)", the text
      // goodPolls counts.
      if (r.payload.empty())
        out.push_back("(" + std::to_string(r.wParam) + "," + std::to_string(r.lParam) + ")");
      else
        out.push_back(r.payload);
    }
    return out;
  }
  std::string joinedStatuses() {
    std::string s;
    for (const std::string& t : statuses()) s += "[" + t + "] ";
    return s;
  }
  int goodPolls() {
    int n = 0;
    for (const std::string& s : statuses()) n += s == "(1,0)";
    return n;
  }
  bool sawStatus(const std::string& text) {
    for (const std::string& s : statuses())
      if (s == text) return true;
    return false;
  }
  std::vector<std::string> requestLines() {
    std::vector<std::string> out;
    for (const Received& r : messages())
      if (r.msg == ZM_WEB_REQUEST) out.push_back(r.payload);
    return out;
  }
  bool linkStopped() { return zel::RequestLink::global().state() == 0; }

  // Declared first and so destroyed last: the data folder outlives the double, the queue and the
  // recorded messages.
  zeltest::TempDir data;
  RequestServiceDouble svc;
  std::shared_ptr<plat::ManualUiQueue> queue;
  plat::WindowHandle window = 0;
  std::mutex m;
  std::vector<Received> got;
  std::function<bool()> probe;
};

}  // namespace linktest
