// The developer tool's kscreen command: a song held at a moment, and the karaoke window's and
// the preview window's pictures as the screen's own code composes them; and the shipped pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/kscreenassets.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenrules.h"
#include "platform/core/text.h"
#include "tests/platform/media_fixtures.h"
#include "tests/support/cdgstream.h"
#include "tests/support/testsupport.h"

namespace {

using zeltest::media::q;

// An MP3+G pair of 40 s: colour 1 (red) fills the disc's screen at once, a row of tiles in colour
// 2 (green) follows.
class KScreenCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zeltest::haveTool("lame") && zeltest::haveTool("ffmpeg"));
    zeltest::media::makeLameMp3(dir.file("song.mp3"), 40, 64);
    zeltest::CdgStream s;
    s.loadTable(false, {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF}).memoryPreset(1);
    for (int col = 5; col < 45; ++col) s.solidTile(2, 8, col);
    s.empty(40 * 300 - s.count());
    zeltest::writeFile(dir.file("song.cdg"), std::string(s.bytes().begin(), s.bytes().end()));
  }
  zeltest::ToolRun kscreen(const std::string& args) {
    return zeltest::zelcli(dir, "kscreen " + q(dir.file("song.mp3")) + " " + args);
  }
  static int packetOf(const std::string& out) {
    const size_t at = out.find("cdg_packet ");
    return at == std::string::npos ? -2 : std::stoi(out.substr(at + 11));
  }
  int count(const QImage& img, QRect r, uint32_t rgb) const {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == rgb;
    return n;
  }
  zeltest::TempDir dir;
};

TEST_F(KScreenCommand, TheKaraokeScreenOfACdgSongAtAMoment) {
  auto r = kscreen("--at 5 --out " + q(dir.file("s.png")) + " --size 960x540 --singer Ann");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("mode 1 scale 2 cdg_packet "), std::string::npos) << r.out;
  const int packet = packetOf(r.out);
  EXPECT_EQ(packet, 5 * 300 - 80);
  const QImage screen(QString::fromStdString(dir.file("s.png")));
  ASSERT_EQ(screen.size(), QSize(960, 540));

  // The CD+G area is what cdg-frame draws at that packet, over the fill colour at the dim level.
  const std::string at = std::to_string((packet + 0.5) / 300.0);
  auto f = zeltest::zelcli(dir, "cdg-frame " + q(dir.file("song.cdg")) + " --at " + at + " --out " +
                                    q(dir.file("c.png")));
  ASSERT_EQ(f.status, 0) << f.err;
  const QImage cdg(QString::fromStdString(dir.file("c.png")));
  ASSERT_EQ(cdg.size(), QSize(960, 540));
  const KScreenLayout layout = zel::defaultKScreenLayout();
  const uint32_t dimmed =
      zel::scaleRgb(plat::rgbFromColorRef(static_cast<uint32_t>(layout.fillColour)), layout.dimLevel);
  int drawn = 0, mismatches = 0;
  for (int y = 54; y < 486; ++y)
    for (int x = 180; x < 780; ++x) {
      const uint32_t c = cdg.pixel(x, y) & 0xFFFFFF, s = screen.pixel(x, y) & 0xFFFFFF;
      drawn += c != 0;
      mismatches += c != 0 ? s != c : s != dimmed;
    }
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(mismatches, 0);

  // The header names the singer: it differs from the one without a singer.
  auto plain = kscreen("--at 5 --out " + q(dir.file("n.png")) + " --size 960x540");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const QImage noSinger(QString::fromStdString(dir.file("n.png")));
  const QRect header(0, 0, 960, 54);
  const uint32_t yellow = 0xFFFF00;
  EXPECT_GT(count(screen, header, yellow), 100);
  EXPECT_NE(screen.copy(header), noSinger.copy(header));

  // The countdown, bottom right: light blue with 35 s left, orange with 25 s.
  const QRect countdown(412 * 2, 248 * 2, 60 * 2, 16 * 2);
  EXPECT_GT(count(screen, countdown, 0x28C0FF), 0);
  EXPECT_EQ(count(screen, countdown, 0xFF5000), 0);
  auto late = kscreen("--at 15 --out " + q(dir.file("l.png")) + " --size 960x540");
  ASSERT_EQ(late.status, 0) << late.err;
  const QImage lateScreen(QString::fromStdString(dir.file("l.png")));
  EXPECT_GT(count(lateScreen, countdown, 0xFF5000), 0);
  EXPECT_EQ(count(lateScreen, countdown, 0x28C0FF), 0);
}

TEST_F(KScreenCommand, ACuedSongShowsInThePreviewOnly) {
  auto r = kscreen("--at 5 --cue --out " + q(dir.file("s.png")) + " --size 960x540 --preview " +
                   q(dir.file("p.png")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("mode 0 scale 2 cdg_packet 1420"), std::string::npos) << r.out;
  const QImage preview(QString::fromStdString(dir.file("p.png")));
  ASSERT_EQ(preview.size(), QSize(390, 224));
  EXPECT_EQ(preview.pixel(1, 1) & 0xFFFFFF, 0xFFFF00u);  // its yellow frame
  EXPECT_EQ(preview.pixel(20, 100) & 0xFFFFFF, 0u);
  const uint32_t red = zel::convertCdgColour(0xF << 2, 0);
  // The disc's red screen in (53, 3)-(337, 214), its visible area inside the border.
  EXPECT_EQ(preview.pixel(100, 50) & 0xFFFFFF, red);
  EXPECT_EQ(preview.pixel(330, 200) & 0xFFFFFF, red);
  EXPECT_EQ(preview.pixel(340, 100) & 0xFFFFFF, 0u);
}

TEST_F(KScreenCommand, AVideoSongIsModeTwoWithItsPicture) {
  // Long enough to be still playing when a slow (sanitizer) build on a loaded machine has
  // settled its frames.
  zeltest::media::makeVideo(dir.file("v.mp4"), 75, 25, true, "320x180",
                            "-vf drawbox=c=red:t=fill");
  auto r = zeltest::zelcli(dir, "kscreen " + q(dir.file("v.mp4")) + " --at 2 --out " +
                                    q(dir.file("v.png")) + " --size 960x540");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("mode 2 scale 2 cdg_packet -1"), std::string::npos) << r.out;
  const QImage screen(QString::fromStdString(dir.file("v.png")));
  const QRgb p = screen.pixel(480, 270);
  EXPECT_GT(qRed(p), 200);
  EXPECT_LT(qGreen(p), 60);
}

TEST_F(KScreenCommand, ShownFullScreenForAWhile) {
  // Qt's offscreen platform stands in for the desktop here: one screen.
  auto r = kscreen("--at 5 --out " + q(dir.file("s.png")) + " --show 0.3");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("mode 1 scale 4"), std::string::npos) << r.out;
  EXPECT_EQ(kscreen("--at 5 --out " + q(dir.file("s.png")) + " --show 0.3 --screen 3").status, 1);
  EXPECT_EQ(kscreen("--at 5 --out " + q(dir.file("s.png")) + " --screen 1").status, 1);
}

TEST_F(KScreenCommand, WrongArgumentsAreRefused) {
  EXPECT_EQ(kscreen("--at 5").status, 1);
  EXPECT_EQ(kscreen("--at x --out o.png").status, 1);
  EXPECT_EQ(kscreen("--at 5 --out o.png --size 10x10").status, 1);
  EXPECT_EQ(kscreen("--at 5 --out o.png --layout ../x").status, 1);
  EXPECT_EQ(kscreen("--at 5 --out o.png --layout Missing").status, 1);
  EXPECT_EQ(zeltest::zelcli(dir, "kscreen /no/such.mp3 --at 1 --out o.png").status, 1);
}

// assets/ of this source tree.
std::string shippedAsset(const std::string& name) {
  return std::string(ZEL_SOURCE_DIR) + "/assets/" + name;
}

TEST(KScreenAssets, ShippedPicturesAreWhatTheCodeDraws) {
  struct {
    const char* name;
    plat::Surface picture;
  } assets[] = {{"cd.png", zel::drawDiscPicture()}, {"sync.png", zel::drawSyncPicture()}};
  for (auto& a : assets) {
    SCOPED_TRACE(a.name);
    const QImage shipped = QImage(QString::fromStdString(shippedAsset(a.name))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shipped.size(), a.picture.image().size());
    int differ = 0;
    for (int y = 0; y < shipped.height(); ++y)
      for (int x = 0; x < shipped.width(); ++x)
        differ += (shipped.pixel(x, y) & 0xFFFFFF) != a.picture.rgbAt(x, y);
    EXPECT_EQ(differ, 0) << "make them again with: zelcli kscreen-assets assets";
  }
  EXPECT_EQ(assets[0].picture.rgbAt(0, 0), 0u);      // transparent corners
  EXPECT_EQ(assets[0].picture.rgbAt(496, 432), 0u);  // and hole
}

}  // namespace
