/*
 * Calls the exported karaoke functions on packet streams built in memory and on tiny files in a
 * temporary folder, and checks their return codes and pixels. Tests that install hooks change a
 * table shared by the whole process, so they use a fixture that empties it afterwards. The frame
 * test draws the same packets again through the decoder and picture classes and compares the two
 * results pixel by pixel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/support/cdgstream.h"
#include "tests/support/testsupport.h"

using zeltest::CdgStream;

namespace {

// A lambda left in the shared table would answer calls made by a later test, so the three hooks
// are cleared after each test of this fixture.
class KScreenHooksReset : public ::testing::Test {
 protected:
  void TearDown() override {
    auto& h = zel::kscreenHooks();
    h.songIndexLookup = nullptr;
    h.karaokeUploadHandOver = nullptr;
    h.videoTypeTest = nullptr;
  }
};

std::u16string wide(const std::string& s) { return plat::utf8ToUtf16(s); }

}  // namespace

TEST(CdgExports, IsKChannelNeedsMoreThanAHundredTiles) {
  // The limit is strict: 100 tiles on channel 2 give 0 and 101 give 1. The lone tile on channel 0
  // is too few for a yes there, and the 101 tiles of channel 2 must not count towards it.
  for (int tiles : {100, 101}) {
    CdgStream s;
    for (int i = 0; i < tiles; ++i) s.solidTile(1, i % 18, i % 50, 2).empty();
    s.solidTile(1, 0, 0, 0);
    auto line = zeltest::cdgLine(s);
    EXPECT_EQ(zelIsKChannel(line.get(), 2), tiles > 100 ? 1 : 0) << tiles;
    EXPECT_EQ(zelIsKChannel(line.get(), 0), 0);
  }
  CdgStream s;
  s.solidTile(1, 0, 0, 2);
  auto line = zeltest::cdgLine(s);
  EXPECT_EQ(zelIsKChannel(nullptr, 2), -1);
  line->state = kZelLineTornDown;
  EXPECT_EQ(zelIsKChannel(line.get(), 2), -1);
  // Each fault is undone before the next is set up, so the -1 can come from one cause alone.
  line->state = 1;
  line->cdgPackets = 0;
  EXPECT_EQ(zelIsKChannel(line.get(), 2), -1);
  line->cdgPackets = 1;
  line->cdgData = nullptr;
  EXPECT_EQ(zelIsKChannel(line.get(), 2), -1);
}

TEST_F(KScreenHooksReset, ChannelChangeHandsTheLineToTheUpload) {
  // Static, because a lambda that captured a local could not become a plain function pointer. It
  // keeps its value between runs, hence the reset.
  static LineRecord* handed;
  handed = nullptr;
  LineRecord line{};
  EXPECT_EQ(zelKChannelChanged(&line), 0);  // no upload running: nothing to tell
  zel::kscreenHooks().karaokeUploadHandOver = [](LineRecord* l) { handed = l; };
  EXPECT_EQ(zelKChannelChanged(&line), 0);
  EXPECT_EQ(handed, &line);
  handed = nullptr;
  EXPECT_EQ(zelKChannelChanged(nullptr), 0);
  line.state = kZelLineTornDown;
  EXPECT_EQ(zelKChannelChanged(&line), -1);
  EXPECT_EQ(handed, nullptr);
}

TEST_F(KScreenHooksReset, IsKarByFile) {
  zeltest::TempDir dir;
  // Each file holds the same single byte, so the answer can depend only on names and on which
  // files exist.
  for (const char* name : {"a.zip", "b.KZ", "c.7z", "d.cdg", "e.wma", "f.wav", "g.flac", "h.aac",
                           "i.ac3", "j.MP3", "j.cdg", "k.mp3", "k.CDG", "l.mp3", "m.avi", "n.MKV",
                           "o.ts", "p.m4a", "q.ogg", "r.opus", "s.aiff", "noext"})
    zeltest::writeFile(dir.file(name), "x");
  struct Case {
    const char* name;
    int32_t kind;
  } cases[] = {
      {"a.zip", 1}, {"b.KZ", 1}, {"c.7z", 1}, {"d.cdg", 1},
      {"e.wma", 0}, {"f.wav", 0}, {"g.flac", 0}, {"h.aac", 0}, {"i.ac3", 0},
      {"j.MP3", 1},  // an .mp3 with a .cdg beside it
      {"k.mp3", 1},  // ... whose name differs only in letter case
      {"l.mp3", 0},
      {"m.avi", 2}, {"n.MKV", 2}, {"o.ts", 2},
      // Audio types the lists above do not name are audio, not video.
      {"p.m4a", 0}, {"q.ogg", 0}, {"r.opus", 0}, {"s.aiff", 0}, {"noext", 0},
      {"missing.zip", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zelIsKarByFile(wide(dir.file(c.name)).c_str()), c.kind) << c.name;
  EXPECT_EQ(zelIsKarByFile(nullptr), -1);
  EXPECT_EQ(zelIsKarByFile(u""), -1);
  EXPECT_EQ(zelIsKarByFile(u"a.zi"), -1);

  // The file-type table, once registered, decides what counts as video.
  zel::kscreenHooks().videoTypeTest = [](char16_t* p) -> int32_t {
    // The hook replaces the built-in video list instead of adding to it: .ogg turns from 0 into 2,
    // and .avi drops from 2 to 0.
    return std::u16string_view(p).ends_with(u".ogg") ? 1 : 0;
  };
  EXPECT_EQ(zelIsKarByFile(wide(dir.file("q.ogg")).c_str()), 2);
  EXPECT_EQ(zelIsKarByFile(wide(dir.file("m.avi")).c_str()), 0);
}

TEST_F(KScreenHooksReset, IsKarByFileAsksTheSongIndexFirst) {
  zel::kscreenHooks().songIndexLookup = [](const char16_t* path, char16_t*, char16_t*, int32_t*,
                                           int32_t* type) -> int32_t {
    std::u16string_view p(path);
    // The prefix is nine characters long, so p[9] is the digit after it, and "/indexed/3.mp3"
    // reports type 3.
    if (!p.starts_with(u"/indexed/")) return -1;
    *type = p[9] - u'0';
    return 1;
  };
  // Indexed files need not exist; the index's type decides.
  EXPECT_EQ(zelIsKarByFile(u"/indexed/3.mp3"), 1);
  EXPECT_EQ(zelIsKarByFile(u"/indexed/4.zip"), 1);
  EXPECT_EQ(zelIsKarByFile(u"/indexed/5.mp3"), 2);
  EXPECT_EQ(zelIsKarByFile(u"/indexed/2.zip"), 0);
  // The lookup answers -1 here, so the file itself is examined, and it does not exist.
  EXPECT_EQ(zelIsKarByFile(u"/elsewhere/x.zip"), -1);
}

TEST(CdgExports, CdgFrame) {
  CdgStream s;
  s.memoryPreset(1).borderPreset(2).loadTable(false, {0x000, 0x5A3, 0xF00, 0x0F0, 0, 0, 0, 0});
  s.solidTile(3, 4, 4).empty(50).solidTile(0, 5, 5);
  const int32_t at = s.count() - 1;  // the last tile is not drawn yet

  std::vector<uint32_t> raw(300 * 216);
  ASSERT_EQ(zelCdgFrame(s.data(), s.count(), at, nullptr, 1, raw.data(), 300, 216), 0);
  // Colour 1 and not the border colour 2: the raw picture shows screen memory without painting a
  // border.
  EXPECT_EQ(raw[0], 0x55AA33u);
  // Tiles are 6 by 12 pixels, so row 4, column 4 covers x 24 to 29 and y 48 to 59.
  EXPECT_EQ(raw[50 * 300 + 24], 0x00FF00u);
  EXPECT_EQ(raw[62 * 300 + 30], 0x55AA33u);

  // The karaoke layer with the layout's options is what the screen would draw.
  KScreenLayout layout{};
  layout.smoothCdg = 1;
  layout.lyricsBackground = 1;
  layout.enhanceColours = 1;
  // Filled with 7 so that pixels the call fails to write, including those around the picture, show
  // up as differences.
  std::vector<uint32_t> frame(960 * 540, 7);
  ASSERT_EQ(zelCdgFrame(s.data(), s.count(), at, &layout, 0, frame.data(), 960, 540), 0);
  zel::CdgDecoder d;
  for (int32_t i = 0; i < at; ++i) d.interpret(s.data() + 24 * i, 0);
  zel::PixelBuffer layer(960, 544);
  zel::CdgPicture pic;
  pic.drawKaraoke(d, zel::CdgPictureOptions::fromLayout(layout, false), layer.view());
  int bad = 0;
  for (int y = 0; y < 540; ++y)
    for (int x = 0; x < 960; ++x) bad += frame[y * 960 + x] != layer.at(x, y);
  EXPECT_EQ(bad, 0);

  // Sizes that are not a picture or a frame are refused.
  EXPECT_EQ(zelCdgFrame(s.data(), s.count(), at, nullptr, 1, raw.data(), 300, 215), -1);
  EXPECT_EQ(zelCdgFrame(s.data(), s.count(), at, nullptr, 0, frame.data(), 480, 270), -1);
  EXPECT_EQ(zelCdgFrame(s.data(), s.count(), at, nullptr, 0, frame.data(), 960, 544), -1);
  EXPECT_EQ(zelCdgFrame(nullptr, 5, at, nullptr, 1, raw.data(), 300, 216), -1);
  EXPECT_EQ(zelCdgFrame(s.data(), s.count(), at, nullptr, 1, nullptr, 300, 216), -1);
  // A position past the end is cut to the stream's length, not refused. The pixel was 0x55AA33
  // after the first call and turns 0 once the last tile is drawn.
  EXPECT_EQ(zelCdgFrame(s.data(), s.count(), 1 << 30, nullptr, 1, raw.data(), 300, 216), 0);
  EXPECT_EQ(raw[62 * 300 + 30], 0x000000u);  // past the end: the whole stream
}
