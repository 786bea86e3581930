/*
 * Lets dialog code run in a test with nobody at the screen, and keeps what it did for the test to
 * read. DialogTest's SetUp routes the engine's message boxes to answerBox and the program's list
 * panel to a RecordingPanel. A test queues its answers first, runs the dialog code, then looks at
 * boxes() or titles() and at the panel's recorded lines. The box and answer lists are shared by
 * the whole process, so SetUp empties them; an answer left over from one test would otherwise
 * reply to a box of the next.
 */
#pragma once
// What the request and singer dialogs' tests share: the application and the engine, message
// boxes that record and answer from a list, a list panel that records the calls made on it, a
// request link stand-in, and settings, singers and queue entries put in place and taken away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "app/dialogs/frmserver.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/testsupport.h"

namespace dialogtest {

namespace m = zel::app::mdlAPI;

// The strings are copies, so a record outlives the request it came from. `question` means the box
// had a Yes button and `cancel` that it had a Cancel button.
struct Box {
  std::string title, instruction, text, footer;
  bool question = false;
  bool cancel = false;
};

inline std::vector<Box>& boxes() {
  static std::vector<Box> b;
  return b;
}
// Answers by button id (kZelIdYes, kZelIdOk, kZelIdNo, kZelIdCancel); without one the box takes
// its first button.
inline std::deque<int32_t>& answers() {
  static std::deque<int32_t> a;
  return a;
}

// Records the box before choosing the reply, so unanswered boxes are seen too. Each box uses up
// one queued id: with only kZelIdNo queued, the first box gets No and the second its own first
// button, or kZelIdOk if it has none. A queued id is not checked against the buttons on offer.
inline int32_t answerBox(const ZelMessageBoxRequest* r, int32_t* checked) {
  // Any of these strings may be null, and building a std::string from null is undefined, so null
  // becomes "".
  Box b{r->title ? r->title : "", r->instruction ? r->instruction : "", r->text ? r->text : "",
        r->footer ? r->footer : ""};
  for (int i = 0; i < r->buttonCount; ++i) {
    b.question = b.question || r->buttons[i].id == kZelIdYes;
    b.cancel = b.cancel || r->buttons[i].id == kZelIdCancel;
  }
  boxes().push_back(b);
  if (checked) *checked = 0;
  if (answers().empty()) return r->buttonCount > 0 ? r->buttons[0].id : kZelIdOk;
  const int32_t a = answers().front();
  answers().pop_front();
  return a;
}

// Joins the titles in the order the boxes came, such as "Save, Delete", so one comparison checks
// number, order and wording; no boxes gives "".
inline std::string titles() {
  std::string s;
  for (const Box& b : boxes()) s += (s.empty() ? "" : ", ") + b.title;
  return s;
}

// The length passed is in UTF-16 units without the terminator, not in the bytes of `value`: "é" is
// two bytes but counts as 1.
inline void setSetting(const std::string& key, const std::string& value) {
  const std::u16string k = plat::utf8ToUtf16(key), v = plat::utf8ToUtf16(value);
  zelSetReg(u"Settings", k.c_str(), v.c_str(), static_cast<int32_t>(v.size()));
}
inline void clearSetting(const std::string& key) {
  const std::u16string k = plat::utf8ToUtf16(key);
  zelDelReg(u"Settings", k.c_str());
}
inline std::string setting(const std::string& key) {
  return m::GetSetting(QStringLiteral("Settings"), QString::fromStdString(key), QStringLiteral("<none>"))
      .toStdString();
}

// The list panel: each call made on it, as a line.
class RecordingPanel : public zel::app::ListPanel {
 public:
  // Overrides with an empty body or a fixed result leave no line in `calls`, so a test cannot tell
  // whether they were called.
  QWidget* widget() override { return nullptr; }
  void DoInit() override {}
  void Uninit() override {}
  void SaveSettings() override {}
  void preStop() override {}
  void PreviewStarted(int32_t) override {}
  void previewLineDead() override {}
  void DoValidateColumns() override {}
  void ColumnRC(int32_t) override {}
  void DoMouseUp() override {}
  void LoadSingers() override {}
  void AddSong(int32_t, int32_t) override {}
  void updateSingersIfVisible(int32_t) override {}
  void UpdateList(int32_t which) override { calls.push_back("UpdateList " + std::to_string(which)); }
  void RefreshReqList() override {}
  int32_t DoHitTest(int32_t, int32_t, int32_t) override { return 0; }
  void ClearDH() override {}
  void ReRegLists() override {}
  int32_t AcceptDnD(int32_t, const char16_t*, int32_t, int32_t) override { return 0; }
  void editCancelled(std::string_view) override {}
  // A line is the method's name and its arguments with spaces between, for example "updateStatus 2
  // Connected".
  void updateStatus(int32_t state, const QString& text) override {
    calls.push_back("updateStatus " + std::to_string(state) + " " + text.toStdString());
  }
  void setStatCnt(int32_t) override {}
  void doCheckDB() override {}
  int32_t indexState() override { return 0; }
  void setAddr(const QString& address) override { calls.push_back("setAddr " + address.toStdString()); }
  void LoadRequests() override { calls.push_back("LoadRequests"); }
  void newWebPic(const QString& name, bool isNew) override {
    calls.push_back("newWebPic " + name.toStdString() + (isNew ? " 1" : " 0"));
  }
  const IndexStatus* indexStatus() override { return status; }
  void RemoveSelectedQueue() override { calls.push_back("RemoveSelectedQueue"); }
  void RemoveSelectedRequest() override { calls.push_back("RemoveSelectedRequest"); }

  // Matches the whole line, arguments included; use last() when only the start is known.
  bool called(const std::string& line) const {
    for (const std::string& c : calls)
      if (c == line) return true;
    return false;
  }
  // Searches from the newest call back and returns "" when none fits. Only the start is compared,
  // so "updateStatus 1" also finds a line for state 10.
  std::string last(const std::string& prefix) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return {};
  }
  std::vector<std::string> calls;
  // Not owned: a test that sets it must keep the object alive while the panel is in use.
  const IndexStatus* status = nullptr;
};

// The request link: what the panel asked of it.
class FakeLink : public zel::app::RequestLinkCalls {
 public:
  int32_t startServer(const std::string& address) override {
    started.push_back(address);
    return startResult;
  }
  // The count goes up before onStop runs, so the callback already sees this stop included.
  int32_t stopServer(int32_t flag) override {
    ++stops;
    if (onStop) onStop();
    (void)flag;
    return 0;
  }
  int32_t sendAction(const std::string& action) override {
    actions.push_back(action);
    return 0;
  }
  int32_t updateNowPlaying(const QString& text) override {
    nowPlaying.push_back(text.toStdString());
    return 0;
  }
  std::vector<std::string> started, actions, nowPlaying;
  int stops = 0;
  int32_t startResult = 0;
  std::function<void()> onStop;
};

// The application, the engine, the boxes, the list panel; no session bus, so no keyring is asked
// (and none keeps anything); the settings the panel reads start out empty.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    shelltest::ensureApp();
    data = shelltest::ensureEngine();
    boxes().clear();
    answers().clear();
    // Zeroed first, so messageBox is the only service set.
    ZelUiServices s{};
    s.messageBox = &answerBox;
    zelSetUiServices(&s);
    for (const char* k : {"WebApp Enabled", "WebApp Autoconnect", "WebApp Username", "WebApp Password",
                          "WebApp Main Host", "WebApp Service Host", "Custom QR URL", "QR URL", "FWRO AUD",
                          "FWRO CDG", "FWRO VID", "Help Site Address"})
      clearSetting(k);
    m::SearchPanel = &panel;
    m::ShuttingDown = 0;
    m::WebStatusText.clear();
    m::UploadSucceeded = 0;
  }
  void TearDown() override {
    // The panel is a member and dies with the fixture after each test, so the global pointer must
    // be dropped here. A derived fixture with its own TearDown has to call this one.
    m::SearchPanel = nullptr;
    zelSetUiServices(nullptr);
  }
  // Appends, so several calls build one queue that is used in order.
  void answer(std::initializer_list<int32_t> ids) { answers().insert(answers().end(), ids); }

  std::string data;
  RecordingPanel panel;
};

}  // namespace dialogtest
