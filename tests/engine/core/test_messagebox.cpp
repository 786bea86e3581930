// The message box service against a scripted dialog: arguments, results, remembered answers and
// boxes raised on engine threads.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/errorreport.h"
#include "engine/core/messagebox.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/zel.h"
#include "tests/support/testsupport.h"

namespace {

// What the scripted dialog saw and answers.
struct FakeBox {
  // The strings are copies, so a test can read them after the request itself is gone.
  struct Seen {
    std::string title, instruction, text, footer, checkText;
    bool checked;
    int icon;
    bool systemModal;
    std::vector<std::pair<int, std::string>> buttons;
    int defaultButton, escapeButton;
    ZelWindow owner;
    std::thread::id thread;
  };
  // The dialog runs on whichever thread shows the box, so the list of boxes seen is guarded.
  std::mutex m;
  std::vector<Seen> seen;
  int answer = kZelIdOk;
  bool tick = false;  // flips the check box before answering
};
// Global because the dialog is handed over as a plain function, which has no object to keep its
// state in.
FakeBox g_box;

// Records the request and answers at once with the scripted button. A set tick reverses the state
// the box started with, so a box that starts checked comes back unchecked.
int32_t fakeMessageBox(const ZelMessageBoxRequest* r, int32_t* checked) {
  std::lock_guard<std::mutex> lk(g_box.m);
  FakeBox::Seen s{r->title, r->instruction, r->text, r->footer, r->checkText, r->checked != 0,
                  r->icon, r->systemModal != 0, {}, r->defaultButton, r->escapeButton, r->owner,
                  std::this_thread::get_id()};
  for (int i = 0; i < r->buttonCount; ++i) s.buttons.push_back({r->buttons[i].id, r->buttons[i].text});
  g_box.seen.push_back(s);
  *checked = g_box.tick ? !r->checked : r->checked;
  return g_box.answer;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message box needs nothing from the engine but the settings store, so the store is
    // pointed at the folder without a global start.
    zel::SettingsStore::global().setDataFolder(dir.path());
    ZelUiServices s{};
    s.messageBox = fakeMessageBox;
    zelSetUiServices(&s);
    std::lock_guard<std::mutex> lk(g_box.m);
    g_box.seen.clear();
    g_box.answer = kZelIdOk;
    g_box.tick = false;
  }
  void TearDown() override {
    zelSetUiServices(nullptr);
    zel::SettingsStore::global().setDataFolder("");
  }
  // Takes no lock, so call it before starting a thread that may raise a box.
  void script(int answer, bool tick) {
    g_box.answer = answer;
    g_box.tick = tick;
  }
  size_t shown() {
    std::lock_guard<std::mutex> lk(g_box.m);
    return g_box.seen.size();
  }
  // Needs at least one box to have been shown, since back() on an empty vector is undefined. It
  // returns a copy, so the lock need not outlast the call.
  FakeBox::Seen last() {
    std::lock_guard<std::mutex> lk(g_box.m);
    return g_box.seen.back();
  }
  zeltest::TempDir dir;
};

}  // namespace

// Each row raises one box and checks both the result and what is remembered under its key.
TEST_F(MessageBoxTest, ArgumentsAndResults) {
  struct Case {
    const char* name;
    const char* key;
    int question, buttons;
    int answer;  // the button pressed, or kZelBoxClosed / kZelBoxFailed
    bool tick;
    int expected;
    const char* stored;  // the "noask: " setting afterwards, or null for none
  };
  // OK and Yes give 1, No gives 0, Cancel gives -1, and a closed or failed box gives 0. A buttons
  // value of 1 adds Cancel; 99 and 100 stand for 0 and 1 with the check box already checked. A
  // checked box is remembered when the result is 1. With a ":" key it turns that 1 into 9 and
  // stores nothing.
  const Case cases[] = {
      {"OK", nullptr, 0, 0, kZelIdOk, false, 1, nullptr},
      {"Yes", nullptr, 1, 0, kZelIdYes, false, 1, nullptr},
      {"No", nullptr, 1, 0, kZelIdNo, false, 0, nullptr},
      {"Escape with Cancel offered", nullptr, 0, 1, kZelIdCancel, false, -1, nullptr},
      {"Escape without Cancel", nullptr, 0, 0, kZelBoxClosed, false, 0, nullptr},
      {"Cancel on a question", nullptr, 1, 1, kZelIdCancel, false, -1, nullptr},
      {"No with Cancel offered", nullptr, 1, 1, kZelIdNo, false, 0, nullptr},
      {"dialog failed", nullptr, 1, 1, kZelBoxFailed, false, 0, nullptr},
      {"OK checked remembers", "fresh1", 0, 0, kZelIdOk, true, 1, "fresh1"},
      {"99 starts checked, OK remembers", "fresh2", 0, 99, kZelIdOk, false, 1, "fresh2"},
      {"100 checked with Cancel", "fresh3", 0, 100, kZelIdCancel, false, -1, nullptr},
      {"No checked stores nothing", "fresh4", 1, 0, kZelIdNo, true, 0, nullptr},
      {"OK unchecked stores nothing", "fresh5", 0, 0, kZelIdOk, false, 1, nullptr},
      {"label key checked gives 9", ":Word", 0, 0, kZelIdOk, true, 9, nullptr},
      {"label key unchecked", ":Word", 0, 0, kZelIdOk, false, 1, nullptr},
      {"zero key checked stores nothing", "0key", 0, 0, kZelIdOk, true, 1, nullptr},
  };
  // Keys that may be remembered differ from row to row, because a stored answer would skip the box
  // of a later row with the same key.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.answer, c.tick);
    EXPECT_EQ(zelMessage(0, "text", "title", 0, "", c.key, c.question, "", c.buttons), c.expected);
    if (c.key) {
      std::string k = c.key;
      EXPECT_EQ(zelGetRegInt(("noask: " + k).c_str(), 0), c.stored ? 1 : 0);
      // A label key might also be stored without its colon, so for ":Word" the setting for "Word"
      // is checked as well.
      if (k[0] == ':') {
        EXPECT_EQ(zelGetRegInt(("noask: " + k.substr(1)).c_str(), 0), 0);
      }
    }
  }
  // None of the rows' boxes was skipped.
  EXPECT_EQ(shown(), std::size(cases));
}

TEST_F(MessageBoxTest, WhatTheBoxShows) {
  // A question with buttons set to 1 has Yes, No and Cancel, and Escape then counts as Cancel.
  zelMessage(7, "the text", "Ready", 0, "", "cfg", 1, "small print", 1);
  FakeBox::Seen s = last();
  EXPECT_EQ(s.title, "Quintaro Studio: Ready");
  EXPECT_EQ(s.instruction, "Confirmation");
  EXPECT_EQ(s.text, "the text");
  EXPECT_EQ(s.footer, "small print");
  EXPECT_EQ(s.checkText, "Don't Ask Again (Always Yes)");
  EXPECT_FALSE(s.checked);
  EXPECT_EQ(s.icon, kZelIconInformation);
  EXPECT_EQ(s.owner, 7u);
  ASSERT_EQ(s.buttons.size(), 3u);
  EXPECT_EQ(s.buttons[0].second, "Yes");
  EXPECT_EQ(s.buttons[1].second, "No");
  EXPECT_EQ(s.buttons[2].second, "Cancel");
  EXPECT_EQ(s.escapeButton, kZelIdCancel);

  // The fourth argument marks an error, which changes the icon and the heading used when none is
  // given. A null heading or footer is accepted.
  zelMessage(0, "t", "T", 1, nullptr, "cfg2", 0, nullptr, 0);
  s = last();
  EXPECT_EQ(s.instruction, "Error");
  EXPECT_EQ(s.icon, kZelIconWarning);
  EXPECT_EQ(s.checkText, "Don't Show This Again");
  ASSERT_EQ(s.buttons.size(), 1u);
  EXPECT_EQ(s.buttons[0].second, "OK");
  // With no Cancel button Escape reports the box as closed, which zelMessage turns into 0.
  EXPECT_EQ(s.escapeButton, kZelBoxClosed);

  // The text after the colon becomes the label of the check box.
  zelMessage(0, "t", "T", 0, "", ":Word", 0, "", 0);
  EXPECT_EQ(last().instruction, "Information");
  EXPECT_EQ(last().checkText, "Word");
  // A heading that is given replaces the usual one, and 99 starts the box checked.
  zelMessage(0, "t", "T", 0, "Heading", "0key", 0, "", 99);
  EXPECT_EQ(last().instruction, "Heading");
  EXPECT_EQ(last().checkText, "Don't Show This Again");
  EXPECT_TRUE(last().checked);
  // With an empty key there is nothing to remember an answer under, so the check box has no text.
  zelMessage(0, "t", "T", 0, "", "", 0, "", 0);
  EXPECT_EQ(last().checkText, "");
}

TEST_F(MessageBoxTest, RememberedAnswerSkipsTheBoxAfterARestartOfTheStore) {
  script(kZelIdOk, true);
  EXPECT_EQ(zelMessage(0, "t", "T", 0, "", "startup tip", 0, "", 0), 1);
  EXPECT_EQ(shown(), 1u);
  // A new store on the same data folder: what a restart of the program reads.
  zel::SettingsStore::global().setDataFolder("");
  // Clearing the folder and setting it again makes the global store read its settings anew.
  zel::SettingsStore::global().setDataFolder(dir.path());
  zel::SettingsStore fresh(dir.path());
  EXPECT_EQ(fresh.getRegInt("noask: startup tip", 0), 1);
  // If the box were shown, this script would give 0, so the 1 below must come from memory. The key
  // alone decides: it was stored by a notice and is now used by a question.
  script(kZelIdNo, false);
  EXPECT_EQ(zelMessage(0, "t", "T", 0, "", "startup tip", 1, "", 1), 1);  // not shown at all
  EXPECT_EQ(shown(), 1u);
  // A ":" key and a "0" key never consult the memory.
  zelSetRegInt("noask: 0tip", 1);
  // The stored 1 would give 1. The 0 is the scripted No, so the box was shown.
  EXPECT_EQ(zelMessage(0, "t", "T", 0, "", "0tip", 0, "", 0), 0);
  EXPECT_EQ(shown(), 2u);
}

TEST_F(MessageBoxTest, WithoutADialogTheAnswerIsZero) {
  zelSetUiServices(nullptr);
  // Nobody can be asked, so the result is the same 0 as for No.
  EXPECT_EQ(zelMessage(0, "t", "T", 0, "", "k", 0, "", 1), 0);
}

TEST_F(MessageBoxTest, AnEngineThreadThatNeedsTheAnswerGetsItFromTheUiThread) {
  zeltest::RecordingWindow ui;  // this thread plays the UI thread
  script(kZelIdYes, false);
  // No result of zelMessage in these tests is -99, so any other value means that the worker has
  // its answer.
  std::atomic<int> result{-99};
  std::thread worker([&] { result = zelMessage(0, "q", "T", 0, "", "", 1, "", 0); });
  // The worker is blocked until this thread shows the box, so pumping must come before the join.
  ASSERT_TRUE(ui.pumpUntil([&] { return result.load() != -99; }));
  worker.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(last().thread, std::this_thread::get_id());  // shown on the UI thread
}

TEST_F(MessageBoxTest, ABoxQueuedWithoutWaitingStillRemembersItsAnswer) {
  zeltest::RecordingWindow ui;
  script(kZelIdOk, true);
  const zel::MessageArgs a =
      zel::messageArgsOf(0, "Index Completed", "Indexer", 0, "", "index notice", 0, "", 0);
  // Without waiting there is no answer yet, so the call gives 0 and the box stays queued until the
  // UI thread pumps.
  std::thread worker([&] { EXPECT_EQ(zel::zelMessageBox(a, zel::BoxWait::No), 0); });
  worker.join();  // the worker never waited for the box
  ASSERT_TRUE(ui.pumpUntil([&] { return shown() == 1; }));
  EXPECT_EQ(zelGetRegInt("noask: index notice", 0), 1);
  // Now the answer is stored, so even a call that does not wait gets 1 at once.
  std::thread again([&] { EXPECT_EQ(zel::zelMessageBox(a, zel::BoxWait::No), 1); });
  again.join();
  // Delivers anything still queued, without which an unchanged count would prove nothing.
  ui.pump();
  EXPECT_EQ(shown(), 1u) << "not shown again";
}

TEST_F(MessageBoxTest, ErrorBoxFromAnEngineThreadNeverWaitsForTheUiThread) {
  zeltest::RecordingWindow ui;
  // Error boxes take no owner argument and use this window instead. It is process-wide and is set
  // back to 0 before ui goes away.
  zel::setMessageWindow(ui.handle());
  // The UI thread waits for the worker (as it does when it stops a line): if the worker waited
  // for the box, this join would never return.
  std::thread worker([] { EXPECT_EQ(zel::ErrorMessageBox(u"Couldn't Load digits.bmp: (%d)", 2), 0); });
  worker.join();
  // The call has returned, yet the box is still queued; it appears when this thread pumps.
  EXPECT_EQ(shown(), 0u);
  ASSERT_TRUE(ui.pumpUntil([&] { return shown() == 1; }));
  FakeBox::Seen s = last();
  // The arguments are put into the text by the format, so 2 ends up between the brackets.
  EXPECT_EQ(s.text, "Couldn't Load digits.bmp: (2)");
  EXPECT_EQ(s.title, "Quintaro Studio: Quintaro Studio Error Message");
  EXPECT_EQ(s.instruction, "Error");
  EXPECT_EQ(s.icon, kZelIconWarning);
  EXPECT_EQ(s.checkText, "");
  EXPECT_EQ(s.owner, ui.handle());
  // On the UI thread the box is waited for and its answer returned.
  script(kZelIdOk, false);
  // The format is wide, so %ls takes wide text and %hs narrow text. The 1 is the scripted OK.
  EXPECT_EQ(zel::ErrorMessageBox(u"%ls and %hs", u"wide", "narrow"), 1);
  EXPECT_EQ(last().text, "wide and narrow");
  zel::setMessageWindow(0);
}
