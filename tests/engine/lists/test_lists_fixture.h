#pragma once
// Shared set-up of the show list and singer tests: a fresh engine on a temporary data folder, a
// folder of song files made by the test, a window that records the engine's messages, and a
// stand-in length reader (the lengths tests choose, by file name; 200 s unless told).
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "engine/lists/queuestore.h"
#include "engine/lists/songpath.h"
#include "engine/singers/fixpaths.h"
#include "engine/singers/singerstore.h"
#include "engine/songfile/filetypes.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace liststest {

struct Lengths {
  std::mutex m;
  std::map<std::string, int32_t> byName;
};
inline Lengths& lengths() {
  static Lengths* l = new Lengths;
  return *l;
}

inline int32_t fakeWhatIsIt(char16_t* path) {
  std::u16string p(plat::u16view(path, 260));
  int32_t t = zel::whatIsIt(p);
  plat::copyToField(path, 260, p);
  return t;
}

inline int32_t fakeDuration(const char16_t* path, TagRecord*) {
  std::string name = plat::fileName(plat::utf16ToUtf8(plat::u16view(path, 4096)));
  std::lock_guard lk(lengths().m);
  auto it = lengths().byName.find(name);
  return it != lengths().byName.end() ? it->second : 200;
}

inline std::u16string w(const std::string& s) { return plat::utf8ToUtf16(s); }
inline std::string n(std::u16string_view s) { return plat::utf16ToUtf8(s); }

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::Indexer::global().resetForTesting();
    zel::resetOptionsForTesting();
    zel::QueueStore::global().resetForTesting();
    zel::SingerStore::global().resetForTesting();
    zel::engine().initialise(w(program.path()), w(data.path()));
    zel::setSongFileProbe({fakeWhatIsIt, fakeDuration});
    zel::setMessageWindow(window.handle());
    {
      std::lock_guard lk(lengths().m);
      lengths().byName.clear();
    }
  }
  void TearDown() override {
    zel::FixPaths::global().cancel();
    zel::FixPaths::global().joinForTesting(std::chrono::seconds(5));
    zel::FixPaths::global().setRootsForTesting({});
    zel::FixPaths::global().setReportFolderForTesting("");
    zel::FixPaths::global().setBeforeSongForTesting({});
    zel::FixPaths::global().setCancelBoundForTesting(std::chrono::milliseconds(0));
    zel::setMessageWindow(0);
    zel::setSongFileProbe({});
    zel::QueueStore::global().resetForTesting();
    zel::SingerStore::global().resetForTesting();
  }

  // An empty song file in the music folder (made with its folders); returns its path.
  std::u16string song(const std::string& relative, int32_t seconds = 200) {
    std::string p = music.file(relative);
    plat::makeDirectories(plat::parentPath(p));
    zeltest::writeFile(p, "song");
    std::lock_guard lk(lengths().m);
    lengths().byName[plat::fileName(p)] = seconds;
    return w(p);
  }

  std::vector<uint32_t> messages() const {
    std::vector<uint32_t> out;
    for (auto& r : window.received()) out.push_back(r.msg);
    return out;
  }

  zel::QueueStore& q = zel::QueueStore::global();
  zel::SingerStore& s = zel::SingerStore::global();
  zeltest::RecordingWindow window;
  zeltest::TempDir data, music, program;
};

}  // namespace liststest
