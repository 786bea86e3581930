// Error notices, the error box text, the fatal box and the lock button.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "engine/core/errorreport.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/screenlock.h"
#include "engine/core/wideformat.h"
#include "engine/zel.h"
#include "tests/support/testsupport.h"

namespace {

// Error reports are sent to a recording window, pumped there and decoded back into an ErrorNotice
// here, while the fatal box is tried in child processes because it ends the one it runs in. The
// message window, UI services, session locker and options are shared by the whole process, so
// tests that change them in this process put them back at their end. Decoding starts from a zeroed
// notice and copies no more than the payload holds, so a short one fails the size check without
// being read past its end.
ErrorNotice noticeOf(const zeltest::RecordingWindow::Received& r) {
  ErrorNotice n{};
  EXPECT_EQ(r.msg, ZM_ERROR_TEXT);
  EXPECT_EQ(r.payload.size(), sizeof n);
  std::memcpy(&n, r.payload.data(), std::min(sizeof n, r.payload.size()));
  return n;
}

}  // namespace

TEST(ErrorReport, NoticeIsCutTo255CharactersAndReturnsMinusOne) {
  zeltest::RecordingWindow w;
  zel::setMessageWindow(w.handle());
  std::string long300(300, 'x');
  // Index 254 is the 255th character; finding the E last in the notice shows that the cut comes
  // right after it, neither one earlier nor one later.
  long300[254] = 'E';
  EXPECT_EQ(zel::ReportError("%s", long300.c_str()), -1);
  // A cut never splits a character: 254 ASCII letters, then a two-byte letter at the cut.
  EXPECT_EQ(zel::ReportError("%s\xC3\xA9 tail", std::string(254, 'a').c_str()), -1);
  w.pump();
  auto got = w.received();
  ASSERT_EQ(got.size(), 2u);
  ErrorNotice a = noticeOf(got[0]);
  EXPECT_EQ(std::string(a.text), std::string(254, 'x') + "E");
  EXPECT_EQ(a.kind, 2);
  EXPECT_EQ(a.reserved, 0);
  // The handler's wParam points at the notice the event carries.
  EXPECT_EQ(std::string(noticeOf(got[1]).text), std::string(254, 'a'));
  zel::setMessageWindow(0);
}

TEST(ErrorReport, ReportsInQuickSuccessionFromWorkersAllArriveIntact) {
  zeltest::RecordingWindow w;
  zel::setMessageWindow(w.handle());
  std::thread t1([] {
    for (int i = 0; i < 50; ++i) zel::ReportError("worker one report %d", i);
  });
  std::thread t2([] {
    for (int i = 0; i < 50; ++i) zel::ReportError("worker two report %d", i);
  });
  t1.join();
  t2.join();
  ASSERT_TRUE(w.pumpUntil([&] { return w.count() == 100; }));
  // The next number expected from each worker. The two may interleave in any way, but each one's
  // own reports must arrive in the order sent, with none lost or doubled.
  int next[2] = {0, 0};
  for (const auto& r : w.received()) {
    ErrorNotice n = noticeOf(r);
    // Room for the seven characters %7s may store and the closing zero.
    char which[8] = {};
    int i = -1;
    ASSERT_EQ(sscanf(n.text, "worker %7s report %d", which, &i), 2) << n.text;
    int k = std::string(which) == "one" ? 0 : 1;
    EXPECT_EQ(i, next[k]++);
  }
  zel::setMessageWindow(0);
}

TEST(ErrorReport, WideFormatting) {
  struct Case {
    std::u16string got, want;
  };
  // Widths and precisions follow printf: %*d takes 4 as the width and 9 as the value, giving three
  // blanks and a 9. In the mismatched case 42 and "text" are used up by the first two conversions;
  // the third then prints nothing and the last prints 0, hence the two blanks before it.
  const Case cases[] = {
      {zel::formatWide(u"Couldn't Load digits.bmp: (%d)", {-5}), u"Couldn't Load digits.bmp: (-5)"},
      {zel::formatWide(u"%ls|%hs|%s", {u"w\u00e9", "n\xC3\xA9", u"s"}), u"w\u00e9|n\u00e9|s"},
      {zel::formatWide(u"%04X %x %u %5d|%-3d|", {255u, 255, 7u, 42, 1}), u"00FF ff 7    42|1  |"},
      {zel::formatWide(u"%.2f %c %%", {3.14159, u'Z'}), u"3.14 Z %"},
      {zel::formatWide(u"%*d|%.3s|%6s", {4, 9, "abcdef", "ab"}), u"   9|abc|    ab"},
      // Arguments that do not match the format: printed as they are, nothing read beyond them.
      {zel::formatWide(u"%s %d %s %d", {42, "text"}), u"42 text  0"},
      {zel::formatWide(u"100%", {}), u"100"},
      {zel::formatWide(u"%y", {}), u"%y"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

namespace {
// Writes every field to standard error, since that is the stream a death test matches its pattern
// against.
int32_t fatalBoxMarker(const ZelMessageBoxRequest* r, int32_t*) {
  std::fprintf(stderr, "BOX[%s|%s|icon %d|system %d]\n", r->title, r->text, r->icon, r->systemModal);
  return kZelIdOk;
}
}  // namespace

TEST(ErrorReportDeathTest, FatalBoxIsShownThenTheProcessEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The services are set inside the statement, so only the child process has them; the second
  // check below therefore starts with no dialog.
  EXPECT_EXIT(
      {
        ZelUiServices s{};
        s.messageBox = fatalBoxMarker;
        zelSetUiServices(&s);
        zel::FatalErrorBox(u"No data folder");
      },
      ::testing::ExitedWithCode(1),
      "BOX\\[Zel Fatal Error\\|A fatal error has occurred:\n\nNo data folder\n\nZel will now exit.\n\n"
      "You may need to reinstall Zel to fix this issue if it persists.\\|icon 2\\|system 1\\]");
  // No dialog at all (a tool): the text goes to standard error and the process still ends.
  EXPECT_EXIT(zel::FatalErrorBox(u"No memory"), ::testing::ExitedWithCode(1), "No memory");
}

// The second check pumps with a condition that is never true, so the pump can only end by its
// five-second limit or by the box ending the process; the BOX text shows that the dialog was
// really used.
TEST(ErrorReportDeathTest, FatalBoxFromAnEngineThreadEndsTheProcessWhenTheUiThreadIsBusy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The main thread sits in join and cannot show anything, so after 100 ms the worker has to give
  // up waiting and end the process itself; otherwise the two would wait for each other for good.
  EXPECT_EXIT(
      {
        ZelUiServices s{};
        s.messageBox = fatalBoxMarker;
        zelSetUiServices(&s);
        zeltest::RecordingWindow ui;  // never pumped: the UI thread is waiting for the worker
        zel::setFatalPickupTimeout(std::chrono::milliseconds(100));
        std::thread worker([] { zel::FatalErrorBox(u"Display graphics missing"); });
        worker.join();
      },
      ::testing::ExitedWithCode(1), "Display graphics missing");
  // When the UI thread takes the box up, it shows it and ends the process itself.
  EXPECT_EXIT(
      {
        ZelUiServices s{};
        s.messageBox = fatalBoxMarker;
        zelSetUiServices(&s);
        zeltest::RecordingWindow ui;
        std::thread worker([] { zel::FatalErrorBox(u"From a worker"); });
        ui.pumpUntil([] { return false; }, std::chrono::seconds(5));
        worker.join();
      },
      ::testing::ExitedWithCode(1), "BOX\\[Zel Fatal Error\\|A fatal error has occurred:\n\nFrom a worker");
}

namespace {
std::atomic<int> g_locks{0};
// Takes the place of the real session locker, so the test counts the calls and does not lock the
// screen of whoever runs it.
bool countingLocker() {
  ++g_locks;
  return true;
}
}  // namespace

TEST(ErrorReport, LockButtonLocksOnlyWhenTheOptionAllowsIt) {
  zel::setSessionLockerForTesting(countingLocker);
  EngineOptions o{};
  o.ShowLockButton = 0;
  zelSaveOptions(&o);
  EXPECT_EQ(LockItUp(), 0);
  // The return value alone would not show whether the locker had been called in spite of the
  // option.
  EXPECT_EQ(g_locks.load(), 0);
  o.ShowLockButton = 1;
  zelSaveOptions(&o);
  EXPECT_EQ(LockItUp(), 1);
  EXPECT_EQ(g_locks.load(), 1);
  zel::setSessionLockerForTesting(nullptr);
  zel::resetOptionsForTesting();
}
