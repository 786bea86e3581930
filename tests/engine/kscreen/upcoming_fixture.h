#pragma once
// The upcoming singers' tests: the screen's frames against fakes (screen_fixture.h), with the
// engine on a temporary data folder and the shipped assets beside the built program.
// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/engine.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/randomvalue.h"
#include "engine/kscreen/polaroids.h"
#include "engine/kscreen/qrcode.h"
#include "engine/kscreen/upcoming.h"
#include "engine/kscreen/upcomingelements.h"
#include "engine/singers/singerstore.h"
#include "platform/core/fileio.h"
#include "tests/engine/kscreen/screen_fixture.h"

namespace upcomingtest {

// Every file under a folder, as paths relative to it.
inline void filesUnder(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  for (const std::string& n : zeltest::listFolder(root + (rel.empty() ? "" : "/" + rel))) {
    const std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st {};
    if (::lstat((root + "/" + r).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) filesUnder(root, r, out);
    else out.push_back(r);
  }
}
inline std::vector<std::string> filesUnder(const std::string& root) {
  std::vector<std::string> out;
  filesUnder(root, "", out);
  return out;
}

class UpcomingTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    screentest::ScreenTest::SetUp();
    plat::makeDirectories(dir.file("data"));
    zel::engine().resetForTesting();
    zel::SingerStore::global().resetForTesting();
    zel::engine().initialise(plat::utf8ToUtf16(ZEL_BIN_DIR), plat::utf8ToUtf16(dir.file("data")));
    ports.program = ZEL_BIN_DIR;
    ports.data = dir.file("data");
    zel::seedRandomValues(7);
    screen->setElements(std::make_shared<zel::UpcomingElements>(singers, qr));
  }
  void TearDown() override {
    zel::setPolaroidTextWidthForTesting({});
    zel::SingerStore::global().resetForTesting();
    zel::engine().resetForTesting();
    screentest::ScreenTest::TearDown();
  }
  std::string profiles(const std::string& rel) const { return dir.file("data/Profiles/" + rel); }
  void names(const char16_t* a, const char16_t* b, const char16_t* c, int32_t changed = 0) {
    ASSERT_EQ(singers.setName(0, a), 0);
    ASSERT_EQ(singers.setName(1, b), 0);
    ASSERT_EQ(singers.setName(2, c), 0);
    singers.setChanged(changed);
  }

  zel::UpcomingSingers singers;
  zel::QrCode qr;
};

}  // namespace upcomingtest
