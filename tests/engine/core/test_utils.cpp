// Text, file and window utilities, the date text, the custom colours and the one running copy.
#include <gtest/gtest.h>

#include <QLocale>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/core/datetext.h"
#include "engine/core/instancechannel.h"
#include "engine/core/settingsstore.h"
#include "engine/core/textutils.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/window/window.h"
#include "tests/support/testsupport.h"

using namespace std::chrono_literals;

namespace {
std::u16string u(const char* s) { return plat::utf8ToUtf16(s); }
}  // namespace

TEST(TextUtils, UrlEncoding) {
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {{u"a b&c", u"a+b%26c"}, {u"\u00e9", u"%C3%A9"}, {u"AZaz09", u"AZaz09"},
                        {u"-_.~/", u"%2D%5F%2E%7E%2F"}, {u"\U0001F600", u"%F0%9F%98%80"}};
  for (const Case& c : cases) {
    char16_t out[64];
    EXPECT_EQ(zelURLEncode(c.in.c_str(), nullptr, 0), static_cast<int32_t>(c.out.size()));  // sizing
    EXPECT_EQ(zelURLEncode(c.in.c_str(), out, 64), static_cast<int32_t>(c.out.size()));
    EXPECT_EQ(std::u16string(out), c.out);
  }
  char16_t out[8] = {u'?'};
  EXPECT_EQ(zelURLEncode(u"", out, 8), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(zelURLEncode(nullptr, out, 8), 0);
  // An encoding that does not fit is refused instead of overrunning the buffer.
  EXPECT_EQ(zelURLEncode(u"a b&c", out, 7), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(zelURLEncode(u"a b&c", out, 8), 7);
}

TEST(TextUtils, HexDecoding) {
  struct Case {
    std::u16string in, out;
  };
  std::u16string longHex;
  for (int i = 0; i < 1500; ++i) longHex += u"41";
  const Case cases[] = {
      {u"486921", u"Hi!"},
      {u"c3A9", u"\u00e9"},
      {u"48692", u"Hi"},         // an odd last digit is ignored
      {u"4869zz21", u"Hi"},      // stops at the first pair that is not hex
      {u"", u""},
      {u"FF41", u"\uFFFDA"},     // invalid UTF-8 becomes the replacement character
      {u"410042", u"A"},         // a NUL byte ends the text
      {longHex, std::u16string(259, u'A')},  // cut to the output's 259 characters
  };
  for (const Case& c : cases) {
    char16_t out[260];
    std::memset(out, 0xAB, sizeof out);
    int32_t n = zelHEXtoWCS(c.in.c_str(), out);
    EXPECT_EQ(std::u16string(out), c.out);
    EXPECT_EQ(n, static_cast<int32_t>(c.out.size()));
  }
  // A character made of a surrogate pair is never split at the cut.
  std::u16string emoji;
  for (int i = 0; i < 130; ++i) emoji += u"F09F9880";
  EXPECT_EQ(zel::hexToWide(emoji).size(), 258u);
}

TEST(TextUtils, WideCharAndPathSeparators) {
  const char16_t ascii[] = u"abc";
  const char16_t wide[] = u"a\u0100";
  EXPECT_EQ(zelIsWideChar(ascii, 6), 0);
  EXPECT_EQ(zelIsWideChar(wide, 4), 1);
  EXPECT_EQ(zelIsWideChar(wide, 3), 0);  // the odd byte 3 lies beyond the count
  EXPECT_EQ(zelIsWideChar(nullptr, 4), 0);

  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"C:/a//b\\\\c", u"C:/a/b/c"},
      {u"\\\\server\\share\\x", u"//server/share/x"},  // a network path keeps its leading pair
      {u"/home//me///song.mp3", u"/home/me/song.mp3"},
      {u"a", u"a"},
      {u"", u""},
      {u"\\", u"/"},
  };
  for (const Case& c : cases) {
    std::u16string p = c.in;
    EXPECT_EQ(zel::NormalizePathSeparators(p), c.out.size());
    EXPECT_EQ(p, c.out);
  }
}

TEST(FileUtils, MoveReplacesAndDeleteReportsWhatHappened) {
  zeltest::TempDir dir;
  zeltest::writeFile(dir.file("new.bmp"), "new");
  zeltest::writeFile(dir.file("old.bmp"), "old");
  std::u16string from = u(dir.file("new.bmp").c_str()), to = u(dir.file("old.bmp").c_str());
  EXPECT_EQ(zelMoveFile(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(zeltest::readFile(dir.file("old.bmp")), "new");
  EXPECT_EQ(zeltest::listFolder(dir.path()), std::vector<std::string>{"old.bmp"});
  // A missing source is a failure, and the target stays as it was.
  EXPECT_EQ(zelMoveFile(from.c_str(), to.c_str()), -1);
  EXPECT_EQ(zeltest::readFile(dir.file("old.bmp")), "new");

  EXPECT_EQ(zelDeleteFile(to.c_str()), 0);
  EXPECT_EQ(zelDeleteFile(to.c_str()), 0);  // already gone
  std::u16string folder = u(dir.path().c_str());
  EXPECT_EQ(zelDeleteFile(folder.c_str()), -1);  // a folder is not deleted
  EXPECT_EQ(zelLogInfo("ignored"), 0);
  EXPECT_EQ(zelSetStartupWndProc(5), 0);
}

TEST(DateText, ShortDateAndTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const int64_t now = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  const uint32_t h22 = static_cast<uint32_t>(now - 22 * 3600), h24 = static_cast<uint32_t>(now - 24 * 3600);
  EXPECT_EQ(zel::shortDateTimeText(h22, true, now), u"12:13 AM");
  EXPECT_EQ(zel::shortDateTimeText(h24, true, now), u"11/13/23");
  EXPECT_EQ(zel::shortDateTimeText(h22, false, now), u"11/14/23 12:13 AM");
  EXPECT_EQ(zel::shortDateTimeText(0, true, now), u"--:--");
  EXPECT_EQ(zel::shortDateTimeText(0xFFFFFFFFu, false, now), u"- never -");
  // The time never shows seconds, whatever the locale's time format holds.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(zel::shortDateTimeText(h22, true, now), u"00:13");
  char16_t out[120];
  EXPECT_EQ(zel::FormatShortDateTime(0, out, 1), 0);
  EXPECT_EQ(std::u16string(out), u"--:--");
  QLocale::setDefault(QLocale::c());
}

namespace {
struct ColourFake {
  uint32_t seen[16];
  uint32_t initialSeen = 0;
  int answer = 1;
  uint32_t pick = 0x00123456;
} g_col;

int32_t fakePick(ZelWindow, uint32_t* colour, uint32_t custom[16]) {
  std::memcpy(g_col.seen, custom, sizeof g_col.seen);
  g_col.initialSeen = *colour;
  custom[3] = 0x00ABCDEF;  // the user made a custom colour
  if (g_col.answer == 1) *colour = g_col.pick;
  return g_col.answer;
}
}  // namespace

TEST(WindowServices, ColourPickerRemembersCustomColours) {
  zeltest::TempDir dir;
  zel::SettingsStore::global().setDataFolder(dir.path());
  ZelUiServices s{};
  s.pickColor = fakePick;
  zelSetUiServices(&s);
  g_col.answer = 0;  // cancelled: the initial colour comes back, the custom colours are kept
  EXPECT_EQ(zelGetColor(0, 0x00FF00FF), 0x00FF00FF);
  EXPECT_EQ(g_col.initialSeen, 0x00FF00FFu);
  for (uint32_t c : g_col.seen) EXPECT_EQ(c, 0x00FFFFFFu);  // nothing stored yet: all white
  uint8_t raw[64];
  ASSERT_EQ(zelGetReg(u"Data", u"zelcustcol", raw, 64), 64);
  uint32_t third;
  std::memcpy(&third, raw + 12, 4);
  EXPECT_EQ(third, 0x00ABCDEFu);
  g_col.answer = 1;
  EXPECT_EQ(zelGetColor(0, 0), 0x00123456);
  EXPECT_EQ(g_col.seen[3], 0x00ABCDEFu);
  // A stored value of another size counts as none.
  zelSetReg(u"Data", u"zelcustcol", raw, 10);
  zelGetColor(0, 0);
  EXPECT_EQ(g_col.seen[3], 0x00FFFFFFu);
  // No dialog installed: the initial colour, and nothing stored.
  zelSetUiServices(nullptr);
  EXPECT_EQ(zelGetColor(0, 0x000102), 0x000102);
  zel::SettingsStore::global().setDataFolder("");
}

namespace {
int32_t g_pt[2];
int32_t fakeRect(ZelWindow w, int32_t r[4]) {
  if (w != 9) return 0;
  r[0] = 100, r[1] = 50, r[2] = 300, r[3] = 150;  // 200 x 100, right and bottom exclusive
  return 1;
}
int32_t fakeCursor(int32_t p[2]) {
  p[0] = g_pt[0], p[1] = g_pt[1];
  return 1;
}
}  // namespace

TEST(WindowServices, MouseOverWindowLeavesATwoPixelMargin) {
  ZelUiServices s{};
  s.windowScreenRect = fakeRect;
  s.cursorPos = fakeCursor;
  zelSetUiServices(&s);
  struct Case {
    int x, y, over;
  };
  const Case cases[] = {{200, 100, 1}, {200, 50, 0},  {200, 149, 0}, {200, 51, 0}, {200, 52, 1},
                        {102, 52, 1},  {101, 100, 0}, {298, 148, 1}, {299, 100, 0}};
  for (const Case& c : cases) {
    g_pt[0] = c.x, g_pt[1] = c.y;
    EXPECT_EQ(zelIsMouseOverMe(9), c.over) << c.x << "," << c.y;
  }
  EXPECT_EQ(zelIsMouseOverMe(8), 0);  // unknown window
  zelSetUiServices(nullptr);
  EXPECT_EQ(zelIsMouseOverMe(9), 0);
}

TEST(InstanceChannel, ASecondCopyAsksTheFirstToComeForward) {
  zeltest::TempDir dir;
  std::string path = dir.file("run/instance.sock");
  zel::InstanceChannel first(path), second(path);
  std::atomic<int> activations{0};
  EXPECT_EQ(first.claim([&] { ++activations; }), zel::InstanceChannel::Claim::First);
  EXPECT_EQ(second.claim([] {}), zel::InstanceChannel::Claim::AnotherRuns);
  struct stat st{};
  ASSERT_EQ(::stat(dir.file("run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // nobody else can reach the socket
  EXPECT_TRUE(second.activateOther());
  for (int i = 0; i < 200 && activations.load() == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(activations.load(), 1);

  // Anything but the one request is ignored.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::send(fd, "rm -rf /\n", 9, 0), 9);
  char c;
  ::recv(fd, &c, 1, 0);  // the channel closes the connection once it read the request
  ::close(fd);
  EXPECT_TRUE(second.activateOther());
  for (int i = 0; i < 200 && activations.load() < 2; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(activations.load(), 2);

  // When the first copy is gone, its socket is taken over.
  first.stop();
  EXPECT_FALSE(second.activateOther());
  EXPECT_EQ(second.claim([] {}), zel::InstanceChannel::Claim::First);
}

TEST(InstanceChannel, ASocketLeftByACopyThatDiedIsTakenOver) {
  zeltest::TempDir dir;
  std::string path = dir.file("instance.sock");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);  // bound, never listening: what a crash leaves behind
  zel::InstanceChannel c(path);
  EXPECT_EQ(c.claim([] {}), zel::InstanceChannel::Claim::First);
  // The process's own channel, kept away from a copy of the program that may run on this machine.
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(zel::InstanceChannel::defaultSocketPath(), dir.path() + "/quintaro-studio-9/instance.sock");
  EXPECT_EQ(zelActivatePrevInst(), 0);  // nobody listens there: nothing happens
}
