// The developer tool's upcoming command: the names, the list and the QR code handed over as the
// program does, one standby frame; the real generator's code read back from the screen; and the
// pictures shipped in assets/.
#include "tests/engine/kscreen/upcoming_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QImage>
#include <chrono>
#include <string>
#include <thread>


namespace {

using upcomingtest::filesUnder;

// Quotes `s` for the shell: within single quotes nothing is special, so only an apostrophe needs
// care. It closes the quotes, adds an escaped one and opens them again: Ann's becomes 'Ann'\''s'.
// An empty string gives '', still one argument.
std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What zbarimg reads in a picture (the text of its one code), or empty.
std::string decoded(const std::string& png, const std::string& outFile) {
  if (zeltest::run("zbarimg --raw -q " + q(png) + " > " + q(outFile) + " 2>/dev/null") != 0) return "";
  // The raw output ends in a newline, which has to go before callers compare the text with the
  // exact address.
  std::string s = zeltest::readFile(outFile);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The apostrophe, double quotes and semicolon would be changed or cut by a shell that saw them
// unquoted, so comparing the decoded text with this shows that the address came through whole.
const std::string kAddress = "https://req.example.test/Host/aBc?n=\"Ann's\";k=1";

class UpcomingCommand : public ::testing::Test {
 protected:
  // Stores the address through a run of the tool itself; the later runs on the same folder read it
  // from there. gtest builds a new fixture for each test, so a test that empties the address does
  // not affect the others.
  void SetUp() override {
    ASSERT_EQ(zeltest::zelcli(dir, "settings set Settings 'HTTP URL' " + q(kAddress)).status, 0);
  }
  zeltest::TempDir dir;
};

TEST_F(UpcomingCommand, TheStandbyFrameShowsTheCodeOfTheExactAddress) {
  ASSERT_TRUE(zeltest::haveTool("zbarimg") && zeltest::haveTool("qrencode"));
  auto r = zeltest::zelcli(dir, "upcoming --out " + q(dir.file("s.png")) + " --qr " + q(dir.file("q.png")) +
                                    " --next Ann --next Bob --list '1. Ann'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("qr " + kAddress + "\n"), std::string::npos) << r.out;
  const QImage screen(QString::fromStdString(dir.file("s.png")));
  EXPECT_EQ(screen.size(), QSize(1920, 1080));
  // The whole frame goes to the reader, so the code must still be legible as drawn among
  // everything else on the screen; the file from --qr is checked separately.
  EXPECT_EQ(decoded(dir.file("s.png"), dir.file("z1.txt")), kAddress);
  EXPECT_EQ(decoded(dir.file("q.png"), dir.file("z2.txt")), kAddress);

  // Ann's polaroid, made from the stock photo.
  const std::string bytes = zeltest::readFile(dir.file("data/Profiles/Polaroids/Ann.bmp"));
  // A 54-byte header, then 196 rows of 174 * 3 = 522 bytes, each padded to a multiple of four:
  // 524.
  ASSERT_EQ(bytes.size(), 54u + 196u * 524u);
  // Counts colour bytes below 31, of which there may be none. The inner loop ends at 522, so the
  // two padding bytes of a row are not taken for dark pixels.
  int low = 0;
  for (int y = 0; y < 196; ++y)
    for (int i = 0; i < 174 * 3; ++i) low += static_cast<uint8_t>(bytes[54 + y * 524 + i]) < 31;
  EXPECT_EQ(low, 0);
}

// The standby screen's footer, in the white of the default layout's captions.
int whiteInFooter(const QImage& screen) {
  // The footer is the bottom 108 rows. The mask drops alpha, and only pure white counts, not the
  // blended edges of letters.
  int n = 0;
  for (int y = 972; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) n += (screen.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
  return n;
}

TEST_F(UpcomingCommand, TheStandbyFooterSpeaksOfTheCodeOnlyWhileOneIsDrawn) {
  ASSERT_TRUE(zeltest::haveTool("qrencode"));
  auto r = zeltest::zelcli(dir, "upcoming --out " + q(dir.file("with.png")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(whiteInFooter(QImage(QString::fromStdString(dir.file("with.png")))), 500);
  ASSERT_EQ(zeltest::zelcli(dir, "settings set Settings 'HTTP URL' ''").status, 0);
  r = zeltest::zelcli(dir, "upcoming --out " + q(dir.file("without.png")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("qr none: "), std::string::npos) << r.out;
  const QImage without(QString::fromStdString(dir.file("without.png")));
  // A file that could not be read gives a null image without valid pixels, so a count of 0 would
  // prove nothing without this check.
  ASSERT_EQ(without.size(), QSize(1920, 1080));
  EXPECT_EQ(whiteInFooter(without), 0);
}

TEST_F(UpcomingCommand, ACraftedNameWritesNothingOutsideThePolaroids) {
  // SetUp's run has already left files here; only what appears after this listing is judged.
  const auto before = filesUnder(dir.path());
  auto r = zeltest::zelcli(dir, "upcoming --out " + q(dir.file("s.png")) + " --next '../../x' --next '/tmp/y'");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& f : filesUnder(dir.path())) {
    const bool known = std::find(before.begin(), before.end(), f) != before.end();
    EXPECT_TRUE(known || f == "s.png" || f == "out.txt" || f == "err.txt" || f.rfind("data/", 0) == 0) << f;
    EXPECT_EQ(f.find("x.bmp"), std::string::npos) << f;
  }
  // The listing cannot see above the temporary folder, so this place is asked for directly. From
  // data/Profiles/Polaroids, '../../x' would end at data/x.bmp, the next check.
  EXPECT_FALSE(plat::fileExists(dir.path() + "/../x.bmp"));
  EXPECT_FALSE(plat::fileExists(dir.file("data/x.bmp")));
  EXPECT_TRUE(zeltest::listFolder(dir.file("data/Profiles/Polaroids")).empty());
}

TEST_F(UpcomingCommand, AGeneratorThatNeverEndsIsGivenUpWithinTheBound) {
  plat::makeDirectories(dir.file("bin"));
  const std::string gen = dir.file("bin/qrencode");
  // The script notes its own process id and that of a sleep it starts, then waits. Killing the
  // script alone would leave the sleep running, which the loop below would notice.
  zeltest::writeFile(gen, "#!/bin/sh\necho $$ > " + q(dir.file("pids.txt")) + "\nsleep 60 &\necho $! >> " +
                              q(dir.file("pids.txt")) + "\nwait\n");
  ::chmod(gen.c_str(), 0755);
  QElapsedTimer t;
  t.start();
  // The folder with the fake qrencode comes first in PATH, for this command only; the rest of PATH
  // stays so that the script still finds sleep.
  const int rc = zeltest::run("cd " + q(dir.path()) + " && PATH=" + q(dir.file("bin")) + ":\"$PATH\" " +
                              q(std::string(ZEL_BIN_DIR) + "/zelcli") + " --data " + q(dir.file("data")) +
                              " upcoming --out s.png > out.txt 2> err.txt < /dev/null");
  // Given up long before the generator's own 60 s; a loaded machine adds to the tool's own start.
  EXPECT_LT(t.elapsed(), 40000);
  // Going without a code is no failure of the command: it still ends with 0.
  ASSERT_EQ(rc, 0) << zeltest::readFile(dir.file("err.txt"));
  const std::string out = zeltest::readFile(dir.file("out.txt"));
  EXPECT_NE(out.find("qr none: qrencode did not finish"), std::string::npos) << out;
  EXPECT_NE(out.find("Failed to create QR Code"), std::string::npos) << out;
  const std::string pids = zeltest::readFile(dir.file("pids.txt"));
  for (size_t at = 0; at < pids.size();) {
    const size_t nl = pids.find('\n', at);
    const long pid = std::stol(pids.substr(at, nl - at));
    bool alive = true;
    for (int i = 0; i < 50 && alive; ++i) {
      const std::string stat = zeltest::readFile("/proc/" + std::to_string(pid) + "/stat");
      // Signal 0 only asks whether the process exists, and it does so for a zombie too; state Z in
      // its stat file therefore counts as ended. Each process gets 50 tries 20 ms apart, about a
      // second.
      alive = ::kill(static_cast<pid_t>(pid), 0) == 0 && stat.find(") Z") == std::string::npos;
      if (alive) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(alive) << pid;
    at = nl == std::string::npos ? pids.size() : nl + 1;
  }
}

TEST_F(UpcomingCommand, TheShippedPicturesAreWhatTheToolDraws) {
  screentest::ensureGuiApp();  // the JPEG reader's plug-in
  auto r = zeltest::zelcli(dir, "upcoming-assets " + q(dir.file("assets")));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string shipped = std::string(ZEL_TEST_DATA_DIR) + "/../../assets/";
  for (const char* f : {"Polaroid1.bmp", "Polaroid2.bmp", "Polaroid3.bmp", "Polaroid4.bmp", "noimage.bmp",
                        "noimage68x50.bmp"})
    EXPECT_EQ(zeltest::readFile(dir.file(std::string("assets/") + f)), zeltest::readFile(shipped + f)) << f;
  // The JPEG within what another encoder's rounding may change.
  const QImage made(QString::fromStdString(dir.file("assets/coffeetable.jpg")));
  const QImage kept(QString::fromStdString(shipped + "coffeetable.jpg"));
  ASSERT_EQ(made.size(), QSize(1920, 1080));
  ASSERT_EQ(kept.size(), made.size());
  int64_t diff = 0;
  for (int y = 0; y < made.height(); y += 7)
    for (int x = 0; x < made.width(); x += 7)
      diff += std::abs(qGray(made.pixel(x, y)) - qGray(kept.pixel(x, y)));
  // Every seventh pixel both ways makes 155 * 275 = 42625 samples. The division drops the
  // remainder, so the mean grey difference must stay below 3, while single pixels may differ more.
  EXPECT_LT(diff / ((1080 / 7 + 1) * (1920 / 7 + 1)), 3);
}

}  // namespace
