// The developer tool's cdg-frame and layout commands, run as the user runs them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/cdgstream.h"
#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

namespace {

const std::string kTool = std::string(ZEL_BIN_DIR) + "/zelcli";

// Prints "WIDTH HEIGHT R,G,B" of a pixel of an RGB PNG (8 bits, any row filters), or only the
// size when no pixel is named.
const char* kReadPng = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR': w, h = struct.unpack('>II', body[:8])
    if kind == b'IDAT': idat += body
    pos += 12 + n
if len(sys.argv) == 2:
    sys.exit(print(w, h))
x, y = int(sys.argv[2]), int(sys.argv[3])
raw, bpp, rows, prev = zlib.decompress(idat), 3, [], bytearray(w * 3)
for row in range(y + 1):
    start = row * (w * 3 + 1)
    f, line = raw[start], bytearray(raw[start + 1:start + 1 + w * 3])
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        pr = a if pa <= pb and pa <= pc else b if pb <= pc else c
        line[i] = (line[i] + [0, a, b, (a + b) // 2, pr][f]) & 255
    rows.append(line)
    prev = line
print(w, h, '%d,%d,%d' % tuple(rows[y][3 * x:3 * x + 3]))
)";

class KScreenTool : public ::testing::Test {
 protected:
  void SetUp() override {
    zeltest::writeFile(dir.file("readpng.py"), kReadPng);
    // Red from the start, green from packet 600 (2 s), a blue tile at the top left later.
    zeltest::CdgStream s;
    s.loadTable(false, {0x000, 0xF00, 0x0F0, 0x00F, 0, 0, 0, 0}).memoryPreset(1);
    while (s.count() < 600) s.empty();
    s.memoryPreset(2).empty(10).solidTile(3, 1, 1);
    zeltest::writeFile(dir.file("song.cdg"), std::string(s.bytes().begin(), s.bytes().end()));
  }
  // Runs the tool; its standard output and error, and its exit status.
  int tool(const std::string& args, std::string* out = nullptr) {
    int rc = zeltest::run(kTool + " --data '" + dir.file("data") + "' " + args + " >'" +
                          dir.file("out.txt") + "' 2>&1");
    if (out) *out = zeltest::readFile(dir.file("out.txt"));
    return rc;
  }
  std::string pixel(const std::string& png, int x = -1, int y = -1) {
    std::string at = x < 0 ? "" : " " + std::to_string(x) + " " + std::to_string(y);
    zeltest::run("python3 '" + dir.file("readpng.py") + "' '" + png + "'" + at + " >'" +
                 dir.file("pixel.txt") + "'");
    return zeltest::readFile(dir.file("pixel.txt"));
  }
  zeltest::TempDir dir;
};

}  // namespace

TEST_F(KScreenTool, CdgFrame) {
  const std::string song = dir.file("song.cdg"), png = dir.file("frame.png");
  std::string out;
  // 2.0 s is packet 600, the green preset itself not yet drawn; 2.004 s is packet 601.
  ASSERT_EQ(tool("cdg-frame '" + song + "' --at 2 --out '" + png + "' --raw", &out), 0) << out;
  EXPECT_EQ(out, png + ": 300 x 216, packet 600 of 612\n");
  EXPECT_EQ(pixel(png, 0, 0), "300 216 255,0,0\n");
  ASSERT_EQ(tool("cdg-frame '" + song + "' --at 2.004 --out '" + png + "' --raw"), 0);
  EXPECT_EQ(pixel(png, 299, 3), "300 216 0,255,0\n");
  ASSERT_EQ(tool("cdg-frame '" + song + "' --at 99 --out '" + png + "' --raw", &out), 0);
  EXPECT_EQ(out, png + ": 300 x 216, packet 612 of 612\n");
  EXPECT_EQ(pixel(png, 6, 12), "300 216 0,0,255\n");

  // Without --raw: the karaoke layer of a 960 x 540 screen with the current layout's options.
  ASSERT_EQ(tool("cdg-frame '" + song + "' --at 99 --out '" + png + "'", &out), 0) << out;
  EXPECT_EQ(pixel(png), "960 540\n");

  EXPECT_NE(tool("cdg-frame '" + song + "' --at soon --out '" + png + "'"), 0);
  EXPECT_NE(tool("cdg-frame '" + dir.file("none.cdg") + "' --at 1 --out '" + png + "'"), 0);
  EXPECT_NE(tool("cdg-frame '" + song + "' --out '" + png + "'"), 0);
}

TEST_F(KScreenTool, Layouts) {
  std::string out;
  ASSERT_EQ(tool("layout save 'Friday (Late)'", &out), 0) << out;
  EXPECT_EQ(out, "saved Friday (Late)\n");
  ASSERT_EQ(tool("layout list", &out), 0);
  EXPECT_EQ(out, "Zel Program Defaults\nFriday (Late)\n");
  ASSERT_EQ(tool("layout load 'Friday (Late)'", &out), 0);
  EXPECT_EQ(out, "loaded Friday (Late)\n");
  ASSERT_EQ(tool("layout load 'Zel Program Defaults'", &out), 0);
  EXPECT_NE(tool("layout load Missing", &out), 0);
  EXPECT_EQ(out, "zelcli: no layout Missing\n");
  EXPECT_NE(tool("layout save ../escape", &out), 0);
  EXPECT_NE(out.find("not a layout name"), std::string::npos);
  ASSERT_EQ(tool("layout delete 'friday (late)'", &out), 0);
  EXPECT_EQ(out, "deleted friday (late)\n");
  ASSERT_EQ(tool("layout list", &out), 0);
  EXPECT_EQ(out, "Zel Program Defaults\n");
  EXPECT_NE(tool("layout delete 'Friday (Late)'"), 0);

  // The current layout's own file is no preset: it is neither saved over nor deleted.
  for (const char* verb : {"save", "delete"}) {
    for (const char* name : {"kscreen_current", "KScreen_Current"}) {
      EXPECT_NE(tool(std::string("layout ") + verb + " " + name, &out), 0) << verb << " " << name;
      EXPECT_NE(out.find("the name of the current layout's own file"), std::string::npos) << out;
    }
  }
  EXPECT_TRUE(plat::fileExists(dir.file("data/Layouts/kscreen_current.dat")));
  EXPECT_NE(tool("layout delete 'Zel Program Defaults'", &out), 0);
  EXPECT_EQ(out, "zelcli: Zel Program Defaults is the built-in layout: it cannot be deleted\n");
  EXPECT_NE(tool("layout save 'Zel Program Defaults'", &out), 0);
  EXPECT_NE(out.find("is the built-in layout"), std::string::npos) << out;
}
