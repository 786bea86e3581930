// The request QR code: the generator's exact arguments, one run per address, the private
// temporary file, a generator that hangs or is missing, and the code on the standby screen.
#include "tests/engine/kscreen/upcoming_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <thread>

#include "engine/core/settingsstore.h"
#include "engine/kscreen/screensurface.h"
#include "platform/gfx/imagedecode.h"

namespace upcomingtest {
namespace {

const std::u16string kAddress = u"https://req.example.test/Host/aBc?x=\"1\" -o /tmp/y;z=$(id)";

std::string splitLines(const std::string& s, std::vector<std::string>* out) {
  size_t at = 0;
  while (at < s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    out->push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return s;
}

bool gone(long pid) {
  if (pid <= 0) return true;
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
  // A zombie waiting for a parent that does not reap is gone too.
  const std::string stat = zeltest::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

class QrTest : public UpcomingTest {
 protected:
  void SetUp() override {
    UpcomingTest::SetUp();
    // A 27 x 27 picture of "modules" 1 pixel each: dark on white with a dark corner block.
    plat::Surface code(27, 27);
    code.fill(0xFFFFFF);
    for (int y = 0; y < 27; ++y)
      for (int x = 0; x < 27; ++x)
        if ((x < 8 && y < 8) || (x * 7 + y * 3) % 5 == 0) code.setRgb(x, y, 0x000000);
    std::vector<uint8_t> png;
    ASSERT_TRUE(plat::encodePng(code.image(), png));
    zeltest::writeFile(dir.file("code.png"), std::string(png.begin(), png.end()));
    setAddress(kAddress);
  }
  void setAddress(const std::u16string& a) {
    ASSERT_TRUE(zel::SettingsStore::global().setText(u"Settings", u"HTTP URL", a));
  }
  // A generator that writes its arguments (one a line), the mode of the output's folder and then
  // `body`.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    zeltest::writeFile(path, "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + dir.file("args.txt") + "'; done\n"
                             "echo === >> '" + dir.file("args.txt") + "'\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string copier() {
    return script("gen.sh",
                  "while [ $# -gt 1 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
                  "stat -c %a \"$(dirname \"$out\")\" > '" + dir.file("mode.txt") + "'\n"
                  "dirname \"$out\" > '" + dir.file("folder.txt") + "'\n"
                  "cp '" + dir.file("code.png") + "' \"$out\"\n");
  }
  int32_t add(int32_t arg) {
    return qr.add(arg, 0, &ports.layoutRecord, &ports.settings, ZEL_BIN_DIR);
  }
};

TEST_F(QrTest, TheGeneratorGetsTheAddressAsOneArgumentAfterTheOptionsOncePerAddress) {
  qr.setGeneratorForTesting(copier());
  EXPECT_EQ(add(2), 1);
  std::vector<std::string> args;
  splitLines(zeltest::readFile(dir.file("args.txt")), &args);
  ASSERT_EQ(args.size(), 13u);
  const std::string file = args[9];
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 9),
            (std::vector<std::string>{"-t", "PNG", "-v", "2", "-s", "3", "-m", "1", "-o"}));
  EXPECT_EQ(args[10], "--");
  EXPECT_EQ(args[11], plat::utf16ToUtf8(kAddress));
  // A file of its own, in a folder only we may enter, gone afterwards.
  EXPECT_EQ(zeltest::readFile(dir.file("mode.txt")), "700\n");
  const std::string folder = zeltest::readFile(dir.file("folder.txt"));
  EXPECT_EQ(file.rfind(folder.substr(0, folder.size() - 1) + "/zel", 0), 0u) << file;
  EXPECT_EQ(file.substr(file.size() - 4), ".png");
  EXPECT_FALSE(plat::fileExists(file));
  EXPECT_FALSE(plat::isDirectory(folder.substr(0, folder.size() - 1)));

  // The picture: dark modules at 0x040404, the rest white.
  std::u16string address;
  auto pic = qr.picture(&address, nullptr);
  ASSERT_TRUE(pic);
  EXPECT_EQ(address, kAddress);
  EXPECT_EQ(pic->rgbAt(0, 0), 0x040404u);
  EXPECT_EQ(pic->rgbAt(25, 1), 0xFFFFFFu);

  // The same address again makes nothing; a new one runs the generator once more.
  EXPECT_EQ(add(2), 1);
  EXPECT_EQ(add(1), 0);
  EXPECT_EQ(qr.runs(), 1);
  setAddress(u"https://req.example.test/Other");
  EXPECT_EQ(add(0), 1) << "a change to draw";
  EXPECT_EQ(add(1), 1);
  EXPECT_EQ(qr.runs(), 2);
}

TEST_F(QrTest, TheCodeIsMadeOnAThreadWithoutAnEventLoop) {
  // The screen thread is a plain thread: the generator runs and is waited for there too.
  qr.setGeneratorForTesting(copier());
  int32_t result = -1;
  std::thread([&] { result = add(2); }).join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(qr.picture(nullptr, nullptr));
  qr.setGeneratorForTesting(script("hang2.sh", "exec sleep 30\n"));
  qr.setWaitForTesting(300);
  setAddress(u"https://req.example.test/Threaded");
  std::thread([&] { result = add(2); }).join();
  EXPECT_EQ(result, 0);
}

TEST_F(QrTest, AHangingGeneratorIsKilledWithEverythingItStartedWithinTheBound) {
  qr.setGeneratorForTesting(script("hang.sh", "echo $$ > '" + dir.file("pids.txt") +
                                                  "'\nsleep 30 &\necho $! >> '" + dir.file("pids.txt") +
                                                  "'\nwait\n"));
  qr.setWaitForTesting(400);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(add(2), 0);
  EXPECT_LT(t.elapsed(), 20000);  // not the generator's 30 s, however loaded the machine
  std::string why;
  EXPECT_FALSE(qr.picture(nullptr, &why));
  EXPECT_NE(why.find("did not finish"), std::string::npos) << why;
  std::vector<std::string> pids;
  splitLines(zeltest::readFile(dir.file("pids.txt")), &pids);
  ASSERT_EQ(pids.size(), 2u);
  for (int i = 0; i < 50 && !(gone(std::stol(pids[0])) && gone(std::stol(pids[1]))); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const std::string& p : pids) EXPECT_TRUE(gone(std::stol(p))) << p;
  // A failed address is not tried again by the screen, only when the program asks.
  EXPECT_EQ(add(1), 0);
  EXPECT_EQ(qr.runs(), 1);
}

TEST_F(QrTest, AMissingOrFailingGeneratorLeavesNoCodeAndAStaleOneGoes) {
  qr.setGeneratorForTesting(copier());
  ASSERT_EQ(add(2), 1);
  qr.setGeneratorForTesting(dir.file("no-such-generator"));
  setAddress(u"https://req.example.test/New");
  EXPECT_EQ(add(2), 0);
  std::string why;
  EXPECT_FALSE(qr.picture(nullptr, &why)) << "the old address's code is not shown any more";
  EXPECT_NE(why.find("could not be started"), std::string::npos) << why;
  qr.setGeneratorForTesting(script("fails.sh", "echo 'bad input' >&2\nexit 3\n"));
  EXPECT_EQ(add(2), 0);
  EXPECT_FALSE(qr.picture(nullptr, &why));
  EXPECT_NE(why.find("exit 3"), std::string::npos) << why;
  // An empty address with no default makes no code and runs nothing.
  setAddress(u"");
  const int runs = qr.runs();
  EXPECT_EQ(add(2), 0);
  EXPECT_EQ(qr.runs(), runs);
  // Nothing when the layout does not show the code in the screen's mode.
  ports.layoutRecord.showQrCode[0] = 0;
  EXPECT_EQ(add(0), 0);
}

TEST_F(QrTest, TheScreenDrawsTheCodeInTheLayoutsColourWithABorder) {
  qr.setGeneratorForTesting(copier());
  ports.layoutRecord.qrColour[0] = 0x0000FFFF;  // yellow, as the layout keeps it (0x00BBGGRR)
  frames(1);
  EXPECT_EQ(qr.runs(), 1) << "the screen made the code of an address no one tried yet";
  frames(1);
  const int s = screen->scale();
  // Module (0, 0) is dark, module (26, 1) light: 72s pixels for 27 modules.
  auto at = [&](int mx, int my) {
    return layerAt(400 * s + (2 * mx + 1) * 72 * s / 54, 168 * s + (2 * my + 1) * 72 * s / 54);
  };
  EXPECT_EQ(at(2, 2), 0x040404u);
  EXPECT_EQ(at(25, 1), 0xFFFF00u);
  EXPECT_EQ(layerAt(436 * s, 168 * s), 0x010101u) << "the border";
  EXPECT_EQ(layerAt(472 * s, 200 * s), 0x010101u);
}

TEST_F(QrTest, TheBlackOnWhiteStretchKeepsThinDarkLines) {
  plat::Surface src(10, 10), dst(3, 3);
  src.fill(0xFFFFFF);
  for (int y = 0; y < 10; ++y) src.setRgb(4, y, 0x040404);
  zel::stretchDarkest(dst, dst.rect(), src);
  EXPECT_EQ(dst.rgbAt(1, 1), 0x040404u);
  EXPECT_EQ(dst.rgbAt(0, 1), 0xFFFFFFu);
}

}  // namespace
}  // namespace upcomingtest
