// zelcli list-page: a page of the playlist and of the search results painted through the
// program's list view, read back from the PNG file by its fills.
#include <gtest/gtest.h>

#include <string>

#include "engine/picture/imageload.h"
#include "platform/gfx/surface.h"
#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

namespace {

using zeltest::TempDir;
using zeltest::zelcli;

// The song names contain spaces, and without quotes the command line would split each path into
// several arguments. The path itself must not contain a single quote.
std::string q(const std::string& s) { return "'" + s + "'"; }

// Owns the loaded image and frees it at the end of its scope, so it must not be copied.
struct Picture {
  ZelImage* image = nullptr;
  explicit Picture(const std::string& path) {
    std::string why;
    image = zel::loadImageFile(path, &why);
    EXPECT_NE(image, nullptr) << path << ": " << why;
  }
  ~Picture() { zel::FreeImage(image); }
  // After a failed load this returns a value that none of the expected colours equals, so a
  // comparison fails instead of crashing.
  uint32_t at(int x, int y) const { return image ? image->rgbAt(x, y) : 0xDEADBEEF; }
};

// "rows 4 header 17 row 20" -> {4, 17, 20}
std::vector<int> numbers(const std::string& out) {
  // Output that does not match leaves -1 in place, which the checks on the counts and heights then
  // catch.
  int rows = -1, header = -1, row = -1;
  std::sscanf(out.c_str(), "rows %d header %d row %d", &rows, &header, &row);
  return {rows, header, row};
}

std::string songs(const TempDir& dir, int n) {
  const std::string mp3 = zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3");
  plat::makeDirectories(dir.file("music"));
  for (int i = 0; i < n; ++i) zeltest::writeFile(dir.file("music/Artist - Song " + std::to_string(i) + ".mp3"), mp3);
  return dir.file("music");
}

TEST(ListViewZelcli, APlaylistPageByItsFills) {
  TempDir dir;
  const std::string music = songs(dir, 5);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(zelcli(dir, "queue add 2 " + q(music + "/Artist - Song " + std::to_string(i) + ".mp3")).status, 0);
  const auto r = zelcli(dir, "list-page playlist --out page.png --width 400 --rows 6 --playing 1 "
                             "--selected 2 --drop-highlight 3");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int> n = numbers(r.out);
  ASSERT_EQ(n[0], 5) << r.out;
  const int header = n[1], row = n[2];
  ASSERT_GT(header, 0);
  ASSERT_GT(row, 0);
  Picture p(dir.file("page.png"));
  ASSERT_NE(p.image, nullptr);
  EXPECT_EQ(p.image->width(), 400);
  // The height follows the six rows asked for, not the five songs, so the last row stays empty.
  EXPECT_EQ(p.image->height(), header + 6 * row);
  // Four pixels from the right edge and two above the bottom of a row, the point misses the text
  // and reads the row's fill.
  const int x = 396;
  // In row order: plain, playing (1), selected (2), drop highlight (3) and plain again, matching
  // the options given above.
  const uint32_t want[5] = {0x000000, 0x006000, 0x00007F, 0x606060, 0x000000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.at(x, header + i * row + row - 2), want[i]) << "row " << i;
  EXPECT_EQ(p.at(200, header / 2 + 1), 0x406080u) << "a header item";
}

TEST(ListViewZelcli, SearchResultsAndRefusals) {
  TempDir dir;
  const std::string music = songs(dir, 3);
  // The search finds songs through the index, so the folder has to be indexed first.
  ASSERT_EQ(zelcli(dir, "index " + q(music)).status, 0);
  auto r = zelcli(dir, "list-page search --query Song --out search.png --width 700 --rows 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(numbers(r.out)[0], 3) << r.out;
  Picture p(dir.file("search.png"));
  ASSERT_NE(p.image, nullptr);
  EXPECT_EQ(p.image->width(), 700);
  // The hits are painted: text in each of the three rows, the fourth row bare.
  const std::vector<int> n = numbers(r.out);
  // Counts the pixels of a row that are not black. Rows start below the header, at n[1] + row *
  // n[2], and an empty row counts 0.
  auto inked = [&](int row) {
    int k = 0;
    for (int y = n[1] + row * n[2]; y < n[1] + (row + 1) * n[2]; ++y)
      for (int x = 0; x < 700; ++x) k += p.at(x, y) != 0;
    return k;
  };
  for (int row = 0; row < 3; ++row) EXPECT_GT(inked(row), 40) << "row " << row << " is bare";
  EXPECT_EQ(inked(3), 0);

  r = zelcli(dir, "list-page search --out x.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--query"), std::string::npos) << r.err;
  EXPECT_EQ(zelcli(dir, "list-page singers --out x.png").status, 1);
  EXPECT_EQ(zelcli(dir, "list-page queue --out x.png --rows 0").status, 1);
  EXPECT_EQ(zelcli(dir, "list-page queue --out /nonexistent/folder/x.png").status, 1);
  // None of the refused calls may leave a picture behind.
  EXPECT_FALSE(plat::fileExists(dir.file("x.png")));
}

}  // namespace
