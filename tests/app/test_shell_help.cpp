// The program asked for its usage prints it and ends, before it opens a window or touches the
// data folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

TEST(ShellCommandLine, HelpPrintsTheUsageAndEnds) {
  zeltest::TempDir dir;
  const std::string zel = "'" + std::string(ZEL_BIN_DIR) + "/zel'";
  for (const char* ask : {"--help", "-h"}) {
    // No display: a program that went on would fail to open one, not end with 0.
    int rc = zeltest::run("cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY "
                          "QT_QPA_PLATFORM=xcb ZEL_DATA_DIR='" + dir.file("data") + "' " + zel +
                          " " + ask + " > out.txt 2> err.txt");
    EXPECT_EQ(rc, 0) << ask << ": " << zeltest::readFile(dir.file("err.txt"));
    const std::string out = zeltest::readFile(dir.file("out.txt"));
    EXPECT_EQ(out.rfind("usage: zel [--data DIR] [--allow-root]\n", 0), 0u) << out;
    EXPECT_NE(out.find("--help"), std::string::npos);
    EXPECT_FALSE(plat::fileExists(dir.file("data"))) << "no data folder was made";
  }
}
