/*
 * Runs the plug-in host against real shared libraries, copied for each test into a temporary
 * program folder. The fixture resets engine and host, installs a clock the tests control and
 * records the messages sent to the program's window. `Peek` reaches into a loaded library to read
 * its call counters or to set how long its blocks seem to take. The tests cover which paths may be
 * loaded, how indexes move on unloading, the removal of slow plug-ins, and loading while another
 * thread runs the chain.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/mixer/pluginhost.h"
#include "engine/zel.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Time in microseconds as the host sees it. The slow plug-in gets a pointer to it, so long blocks
// can be simulated without waiting and the overrun counts come out exact.
int64_t g_clockUs = 0;
int64_t testClock(void*) { return g_clockUs; }

// Widens byte by byte, which is right for ASCII paths only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A plug-in library the test reaches beside the host: dlopen of a loaded file gives the same
// handle, so its counters are the ones the host's calls move.
struct Peek {
  // RTLD_NOLOAD returns a handle only if the library is loaded already, and that handle holds a
  // reference of its own. While a `Peek` lives the library stays in memory, so it must be gone
  // before a test expects `isLoaded` to be false.
  explicit Peek(const std::string& path) : h(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
  ~Peek() {
    if (h) ::dlclose(h);
  }
  struct Counts {
    int inits, uninits, processed, settings;
  };
  Counts counts() const {
    Counts c{};
    auto f = reinterpret_cast<int (*)(int*, int*, int*, int*)>(::dlsym(h, "testplugin_counts"));
    f(&c.inits, &c.uninits, &c.processed, &c.settings);
    return c;
  }
  void slow(std::vector<int> patternMs) {
    auto f = reinterpret_cast<void (*)(int64_t*, const int*, int)>(::dlsym(h, "testplugin_slow"));
    f(&g_clockUs, patternMs.data(), static_cast<int>(patternMs.size()));
  }
  void* h;
};

// The probe's own reference is given back at once, so asking does not change whether the library
// stays loaded.
bool isLoaded(const std::string& path) {
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::PluginHost::instance().resetForTesting();
    fs::create_directories(prog.path() + "/plugins");
    for (const char* n : {"passthrough", "slow", "missing", "refuses"})
      fs::copy_file(std::string(ZEL_TEST_PLUGIN_DIR) + "/testplugin_" + n + ".so", plugin(n));
    // Names the temporary folder as the program's, so the plug-ins copied above lie in the one
    // place the host loads from.
    ASSERT_EQ(zelInitLine(nullptr, 0, wide(prog.path()).c_str(), wide(data.path()).c_str()), 1);
    zel::setMessageWindow(window.handle());
    g_clockUs = 0;
    zel::PluginHost::instance().setClock(testClock, nullptr);
  }
  void TearDown() override {
    // The temporary folders and the window are members and outlive this function, so the host lets
    // go of its plug-ins while both still exist.
    zel::PluginHost::instance().resetForTesting();
    zel::setMessageWindow(0);
  }
  std::string plugin(const std::string& n) const {
    return prog.path() + "/plugins/testplugin_" + n + ".so";
  }
  int32_t load(const std::string& n) { return zelLoadPlugin(wide(plugin(n)).c_str(), 0); }
  // Sends blocks through the mixer's entry point. The same buffer is used again, so a later block
  // starts with what the earlier ones left in it.
  static void block(int times = 1) {
    std::vector<float> frames(2 * ZEL_PLUGIN_BLOCK_FRAMES, 1.0f);
    for (int i = 0; i < times; ++i) zel::ProcessPlugins(frames.data());
  }
  // Counts every error notice since the window was made, so a test with several rounds has to
  // compare with an earlier count.
  int errorNotices() const {
    int n = 0;
    for (auto& m : window.received()) n += m.msg == ZM_ERROR_TEXT;
    return n;
  }

  zeltest::TempDir prog, data;
  zeltest::RecordingWindow window;
};

}  // namespace

TEST_F(PluginHost, LoadingTheSamePathTwiceKeepsOneInstance) {
  EXPECT_EQ(load("passthrough"), 0);
  EXPECT_EQ(load("passthrough"), 0);
  // Another spelling of the same file is the same plug-in too.
  std::string other = prog.path() + "/plugins/./testplugin_passthrough.so";
  EXPECT_EQ(zelLoadPlugin(wide(other).c_str(), 0), 0);
  EXPECT_EQ(zel::PluginHost::instance().count(), 1);
  Peek p(plugin("passthrough"));
  // Three load calls, one initialisation: the repeated ones return the existing index.
  EXPECT_EQ(p.counts().inits, 1);
  EXPECT_EQ(zelGetPluginID(wide(plugin("passthrough")).c_str()), 0);
  EXPECT_EQ(zelGetPluginID(wide(other).c_str()), -1);  // only the path it was loaded by
  char name[256];
  // The returned length leaves out the terminating zero: "Test Pass-Through" has 17 characters.
  EXPECT_EQ(zelGetPluginName(0, name, sizeof name), 17);
  EXPECT_STREQ(name, "Test Pass-Through");
}

TEST_F(PluginHost, RefusedLibrariesAreClosedAgain) {
  EXPECT_EQ(load("missing"), -1);
  EXPECT_EQ(load("refuses"), -1);
  // No such file was copied, so this is the case of a library that cannot be opened.
  EXPECT_EQ(load("absent"), -1);
  // A refusal after opening must also close the library, or it would stay in memory with no index
  // to unload it by.
  EXPECT_FALSE(isLoaded(plugin("missing")));
  EXPECT_FALSE(isLoaded(plugin("refuses")));
  EXPECT_EQ(zel::PluginHost::instance().count(), 0);
}

TEST_F(PluginHost, LoadsOnlyFromThePluginsFolderBesideTheProgram) {
  zeltest::TempDir elsewhere;
  std::string outside = elsewhere.file("testplugin_passthrough.so");
  fs::copy_file(plugin("passthrough"), outside);
  fs::create_directories(prog.path() + "/plugins/sub");
  fs::copy_file(plugin("passthrough"), prog.path() + "/plugins/sub/p.so");
  // The link's name lies in the right folder but its target does not, so comparing the path as
  // written would let it through.
  fs::create_symlink(outside, prog.path() + "/plugins/link.so");
  for (std::string p : {outside, prog.path() + "/plugins/sub/p.so", prog.path() + "/plugins/link.so",
                        prog.path() + "/plugins/../plugins/sub/p.so",
                        std::string("plugins/testplugin_passthrough.so"), prog.path() + "/plugins"})
    EXPECT_EQ(zelLoadPlugin(wide(p).c_str(), 0), -1) << p;
  EXPECT_FALSE(isLoaded(outside));
  // The same library loads from its proper place, so the refusals above were about location.
  EXPECT_EQ(load("passthrough"), 0);
}

TEST_F(PluginHost, UnloadingMovesLaterPluginsDown) {
  ASSERT_EQ(load("passthrough"), 0);
  ASSERT_EQ(load("slow"), 1);
  // The result is 0 for a bad index as well as for a good one; the count tells whether anything
  // was removed.
  EXPECT_EQ(zelUnloadPlugin(5), 0);  // outside: nothing
  EXPECT_EQ(zel::PluginHost::instance().count(), 2);
  {
    // The inner scope matters: this handle has to be closed before the unload, or the library
    // would still count as loaded.
    Peek p(plugin("passthrough"));
    EXPECT_EQ(p.counts().uninits, 0);
  }
  EXPECT_EQ(zelUnloadPlugin(0), 0);
  EXPECT_FALSE(isLoaded(plugin("passthrough")));
  // The slow plug-in moved from index 1 to 0, so indexes kept from before an unload are no longer
  // valid.
  EXPECT_EQ(zelGetPluginID(wide(plugin("slow")).c_str()), 0);
  EXPECT_EQ(zelUnloadAllPlugins(), 0);
  EXPECT_FALSE(isLoaded(plugin("slow")));
  EXPECT_EQ(zel::PluginHost::instance().count(), 0);
}

TEST_F(PluginHost, ChainRunsEnabledPluginsInOrder) {
  ASSERT_EQ(load("passthrough"), 0);
  std::vector<float> frames(2 * ZEL_PLUGIN_BLOCK_FRAMES, 1.0f);
  EXPECT_EQ(zelRunPluginChain(frames.data()), 0);
  // The test plug-in halves its input, and checking both ends shows that the whole block was
  // handled.
  EXPECT_FLOAT_EQ(frames[0], 0.5f);
  EXPECT_FLOAT_EQ(frames.back(), 0.5f);
  Peek p(plugin("passthrough"));
  EXPECT_EQ(p.counts().processed, 1);
}

TEST_F(PluginHost, ShowSettingsCallsThePluginOrSaysItHasNone) {
  // The function passed below captures nothing, so what it records has to live in static
  // variables.
  static std::u16string shownText, shownCaption;
  static void* shownOwner;
  zel::PluginHost::setInfoBox([](void* owner, std::u16string_view text, std::u16string_view cap) {
    shownOwner = owner;
    shownText = text;
    shownCaption = cap;
  });
  ASSERT_EQ(load("passthrough"), 0);
  ASSERT_EQ(load("slow"), 1);
  int owner = 0;
  // With two plug-ins loaded, -1 and 2 lie just outside the range: nothing is called and no box
  // appears.
  for (int index : {-1, 2}) EXPECT_EQ(zelShowSettings(index, &owner), 0);
  EXPECT_TRUE(shownText.empty());
  EXPECT_EQ(zelShowSettings(0, &owner), 0);
  {
    Peek p(plugin("passthrough"));
    EXPECT_EQ(p.counts().settings, 1);
    auto last = reinterpret_cast<void* (*)()>(::dlsym(p.h, "testplugin_last_owner"));
    EXPECT_EQ(last(), &owner);
  }
  EXPECT_EQ(zelShowSettings(1, &owner), 0);
  EXPECT_EQ(shownText, u"This plugin does not have any settings.");
  EXPECT_EQ(shownCaption, u"Zel Plugin Manager");
  EXPECT_EQ(shownOwner, &owner);
  // Takes the hook out again, since it is set on the class and would outlast this test.
  zel::PluginHost::setInfoBox(nullptr);
}

// Overrun rule: up to 10 ms -1 (not below 0), 11..40 +1, 41..80 +2, more +4; above 50 the plug-in
// is dropped after the block that passed it.
TEST_F(PluginHost, ASlowPluginIsDroppedByItsWeightedOverrunCount) {
  struct Case {
    std::vector<int> patternMs;
    int droppedAfter;  // 0: never within the run
    int blocks;
  };
  // {45, 5} gains 2 and loses 1 in turn, so the count is 51 after block 99. {100} stands at 48
  // after 12 blocks and 52 after 13. {15, 5} swings between 1 and 0, and {10} stays at 0. {11}
  // adds 1 a block and passes 50 at the 51st.
  const Case cases[] = {
      {{45}, 26, 40},  // +2 a block: 52 after the 26th
      {{45, 5}, 99, 120},
      {{15, 5}, 0, 300},
      {{100}, 13, 20},
      {{10}, 0, 200},
      {{11}, 51, 60},
  };
  for (const Case& c : cases) {
    int noticesBefore = errorNotices();
    ASSERT_EQ(load("slow"), 0);
    int dropped = 0;
    {
      Peek p(plugin("slow"));
      p.slow(c.patternMs);
      // A dropped plug-in is not called again: the first block it sits out tells when it went.
      for (int b = 1; b <= c.blocks + 1 && !dropped; ++b) {
        // An unchanged counter means this block was skipped, so the previous one was the last. For
        // {45} that shows at b = 27 and gives 26. The loop runs one block longer than `blocks` to
        // catch a drop at the very end.
        int before = p.counts().processed;
        block();
        if (p.counts().processed == before) dropped = b - 1;
      }
    }
    EXPECT_EQ(dropped, c.droppedAfter) << "pattern starting " << c.patternMs[0];
    if (c.droppedAfter) {
      // The program's thread removes it, closes the library and is told.
      ASSERT_TRUE(window.pumpUntil([] { return zel::PluginHost::instance().count() == 0; }));
      EXPECT_FALSE(isLoaded(plugin("slow")));
      window.pumpUntil([&] { return errorNotices() > noticesBefore; });
      ASSERT_EQ(errorNotices(), noticesBefore + 1);
      auto all = window.received();
      const auto& m = all.back();
      ASSERT_EQ(m.payload.size(), sizeof(ErrorNotice));
      ErrorNotice n;
      // The payload is raw bytes, so the notice is copied into a properly aligned object before
      // its fields are read.
      std::memcpy(&n, m.payload.data(), sizeof n);
      EXPECT_NE(std::string(n.text).find("\"Test Slow\""), std::string::npos) << n.text;
      EXPECT_EQ(n.kind, 2);
    } else {
      EXPECT_EQ(errorNotices(), noticesBefore);
    }
    // Clears the plug-ins that were not dropped, so the next round gets index 0 again.
    zelUnloadAllPlugins();
  }
}

TEST_F(PluginHost, TheDropEndsTheChainForThatBlockOnly) {
  ASSERT_EQ(load("slow"), 0);
  ASSERT_EQ(load("passthrough"), 1);
  // The temporary handle closes at the end of the statement; the host's own reference keeps the
  // library and its pattern alive.
  Peek(plugin("slow")).slow({45});
  // 25 blocks at 2 each make exactly 50, which is not yet above the limit, so both plug-ins have
  // run every time.
  block(25);
  EXPECT_EQ(Peek(plugin("passthrough")).counts().processed, 25);
  block();  // the 26th: slow passes the count, the rest of the chain waits
  EXPECT_EQ(Peek(plugin("passthrough")).counts().processed, 25);
  block();  // slow is disabled; the chain goes on without it
  EXPECT_EQ(Peek(plugin("passthrough")).counts().processed, 26);
  // Its library can still be inspected here because the messages that lead to its removal have not
  // been pumped yet.
  EXPECT_EQ(Peek(plugin("slow")).counts().processed, 26);
  ASSERT_TRUE(window.pumpUntil([] { return zel::PluginHost::instance().count() == 1; }));
  EXPECT_EQ(zelGetPluginID(wide(plugin("passthrough")).c_str()), 0);
}

TEST_F(PluginHost, WithoutAUiQueueTheHelperThreadRemovesTheDroppedPlugin) {
  // With no queue to carry the removal to the program's thread, nothing is pumped below and the
  // plug-in has to go by another way.
  plat::setUiQueue(nullptr);
  ASSERT_EQ(load("slow"), 0);
  Peek(plugin("slow")).slow({200});
  block(13);
  // The removal happens on another thread, so this polls for up to 400 * 5 ms, about two seconds,
  // and stops as soon as it is done.
  for (int i = 0; i < 400 && zel::PluginHost::instance().count() != 0; ++i) plat::sleepMs(5);
  EXPECT_EQ(zel::PluginHost::instance().count(), 0);
  EXPECT_FALSE(isLoaded(plugin("slow")));
}

// The mixer runs the chain while the program loads and unloads: no run may touch a slot or a
// library that is gone (ASan and TSan watch this).
TEST_F(PluginHost, LoadAndUnloadWhileTheChainRuns) {
  // Takes the test clock out: `g_clockUs` is a plain variable and must not be shared with the
  // mixer thread.
  zel::PluginHost::instance().setClock(nullptr, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> runs{0};
  std::thread mixer([&] {
    std::vector<float> frames(2 * ZEL_PLUGIN_BLOCK_FRAMES, 1.0f);
    while (!stop.load()) {
      zel::ProcessPlugins(frames.data());
      runs.fetch_add(1);
    }
  });
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(load("passthrough"), 0);
    ASSERT_EQ(load("slow"), 1);
    // Every second round removes index 0 first, so the slow plug-in changes its index while the
    // chain may be running.
    if (i % 2) zelUnloadPlugin(0);
    zelUnloadAllPlugins();
  }
  stop.store(true);
  mixer.join();
  // Without at least one run the loop above would have proved nothing about loading beside a
  // running chain.
  EXPECT_GT(runs.load(), 0);
  EXPECT_EQ(zel::PluginHost::instance().count(), 0);
}

// The configuration folder is pointed at the temporary one, so the settings files are created
// there and can be looked for at the end.
TEST_F(PluginHost, BothCompressorStagesLoadInOrderAndProcessTheBlock) {
  ::setenv("XDG_CONFIG_HOME", data.path().c_str(), 1);
  for (const char* n : {"compressor1.so", "compressor2.so"})
    fs::copy_file(std::string(ZEL_BIN_DIR) + "/plugins/" + n, prog.path() + "/plugins/" + n);
  EXPECT_EQ(zelLoadPlugin(wide(prog.path() + "/plugins/compressor1.so").c_str(), 0), 0);
  EXPECT_EQ(zelLoadPlugin(wide(prog.path() + "/plugins/compressor2.so").c_str(), 0), 1);
  EXPECT_EQ(zel::PluginHost::instance().name(0), "Compressor/Limiter Plugin 1.0a");
  EXPECT_EQ(zel::PluginHost::instance().name(1), "Compressor/Limiter Plugin 1.1a");
  std::vector<float> frames(2 * ZEL_PLUGIN_BLOCK_FRAMES, 0.5f);
  EXPECT_EQ(zelRunPluginChain(frames.data()), 0);
  // The block must be changed, and each sample must stay a finite number after passing through
  // both stages.
  EXPECT_NE(frames[0], 0.5f);
  for (float f : frames) ASSERT_TRUE(std::isfinite(f));
  // Both files are expected while the plug-ins are still loaded, so they cannot depend on the
  // unload below.
  EXPECT_TRUE(fs::exists(data.path() + "/Talvero Vevuvedeza Inc/ZEL9/Compressor 1.ini"));
  EXPECT_TRUE(fs::exists(data.path() + "/Talvero Vevuvedeza Inc/ZEL9/Compressor 2.ini"));
  EXPECT_EQ(zelUnloadAllPlugins(), 0);
  EXPECT_EQ(zel::PluginHost::instance().count(), 0);
  ::unsetenv("XDG_CONFIG_HOME");
}
