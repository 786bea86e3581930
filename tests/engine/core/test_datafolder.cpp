// The data folder as a whole: one writer at a time through its lock, the reason a failed write
// gives, the temporaries an interrupted save left, and the mode of every file the engine makes.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/datafolder.h"
#include "engine/core/datafolderlock.h"
#include "engine/core/engine.h"
#include "engine/core/settingsstore.h"
#include "engine/core/storefailure.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

using zel::DataFolderLock;
using zeltest::TempDir;

namespace {

// What another copy of the program does: it holds the lock file of the folder.
class OtherCopy {
 public:
  explicit OtherCopy(const std::string& folder) {
    fd_ = ::open(plat::joinPath(folder, DataFolderLock::kFileName).c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherCopy() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { zel::engine().resetForTesting(); }
  void TearDown() override { zel::engine().resetForTesting(); }
  void start() {
    zel::engine().initialise(plat::utf8ToUtf16(program.path()), plat::utf8ToUtf16(data.path()));
  }
  static std::string storeError() {
    char buf[512] = {};
    zelGetStoreError(buf, sizeof buf);
    return buf;
  }
  TempDir data, program;
};

unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST_F(DataFolderTest, ASecondWriterWaitsThenFailsAndLosesNothing) {
  start();
  DataFolderLock::global().setWriteWaitForTesting(std::chrono::milliseconds(60));
  {
    OtherCopy other(data.path());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(zelSetRegInt("Window Left", 5), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(60)) << "it waited";
    EXPECT_EQ(storeError(), "the data folder is in use by another copy");
    EXPECT_FALSE(plat::fileExists(data.file("Settings/settings.ini"))) << "nothing was written";
    EXPECT_EQ(zelLockDataFolder(0), -1);
    EXPECT_EQ(storeError(), "the data folder is in use by another copy");
  }
  // The other copy has ended: this one writes, and holds the folder from now on.
  EXPECT_EQ(zelSetRegInt("Window Left", 5), 1);
  EXPECT_EQ(zelGetRegInt("Window Left", 0), 5);
  EXPECT_TRUE(DataFolderLock::global().held(data.path()));
  EXPECT_EQ(zelLockDataFolder(0), 0);
  int probe = ::open(data.file(DataFolderLock::kFileName).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "another copy now finds it taken";
  ::close(probe);
}

TEST_F(DataFolderTest, TakenBeforeLoadingAWriterWaitsForTheOtherToEnd) {
  start();
  auto other = std::make_unique<OtherCopy>(data.path());
  // Marked before the lock goes, so a return before it is seen whatever the machine's speed.
  std::atomic<bool> releasing{false};
  std::thread ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    releasing.store(true);
    other->release();
  });
  EXPECT_EQ(zelLockDataFolder(5000), 0);
  EXPECT_TRUE(releasing.load()) << "it waited for the other copy to end";
  EXPECT_TRUE(DataFolderLock::global().held(data.path()));
  ends.join();
}

TEST_F(DataFolderTest, AFolderThatCannotBeWrittenIsToldAtStart) {
  start();
  EXPECT_EQ(zelCheckDataFolder(), 0);
  EXPECT_EQ(zel::sweepStaleTemporaries(data.path()), 0) << "the check leaves nothing behind";
  EXPECT_EQ(zeltest::listFolder(data.path()), (std::vector<std::string>{DataFolderLock::kFileName}));
  // A file system where nobody, not even root, may make a file.
  auto why = zel::dataFolderUnwritable("/proc");
  ASSERT_TRUE(why.has_value());
  EXPECT_EQ(why->rfind("the data folder /proc cannot be written: ", 0), 0u) << *why;
  why = zel::dataFolderUnwritable(data.file("missing"));
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("does not exist"), std::string::npos);

  zel::engine().resetForTesting();
  zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(data.file("missing")));
  EXPECT_EQ(zelCheckDataFolder(), -1);
  EXPECT_NE(storeError().find("Zel cannot save anything: the data folder "), std::string::npos)
      << storeError();
}

TEST_F(DataFolderTest, StaleTemporariesOfOurOwnNamingGoAtStart) {
  plat::makeDirectories(data.file("Settings/Data"));
  plat::makeDirectories(data.file("Profiles"));
  const std::vector<std::string> ours = {"playlist.dat.tmp0a1b2c", "Settings/Data/zelpopt.dat.tmpffffff",
                                         "Profiles/Ann.dat.zeltmp-Ab3xYz"};
  const std::vector<std::string> others = {"notes.tmp", "queue.dat.tmp12345", "song.tmpXYZ123",
                                           "Profiles/Ann.dat", ".tmp123456"};
  for (const std::string& f : ours) zeltest::writeFile(data.file(f), "half a save");
  for (const std::string& f : others) zeltest::writeFile(data.file(f), "kept");
  // While another copy writes there, its temporaries may be saves in progress: none goes.
  {
    OtherCopy other(data.path());
    start();
    for (const std::string& f : ours) EXPECT_TRUE(plat::fileExists(data.file(f))) << f;
  }
  zel::engine().resetForTesting();
  start();
  for (const std::string& f : ours) EXPECT_FALSE(plat::fileExists(data.file(f))) << f;
  for (const std::string& f : others) EXPECT_TRUE(plat::fileExists(data.file(f))) << f;
  // The start only looked: it does not hold the folder.
  EXPECT_FALSE(DataFolderLock::global().held(data.path()));
  EXPECT_TRUE(zel::isOwnTemporaryName("queue.dat.tmp00beef"));
  EXPECT_FALSE(zel::isOwnTemporaryName("queue.dat.tmp00BEEF"));
}

TEST_F(DataFolderTest, EveryFileTheEngineMakesThereIsItsOwnersOnly) {
  start();
  ASSERT_EQ(zelSetRegInt("Window Left", 1), 1);
  int32_t blob = 7;
  ASSERT_EQ(zelSetReg(u"Data", u"Blob", &blob, 4), 4);
  ASSERT_EQ(zelSetReg(u"Files", u"Search Folders", u"/music\n", 14), 14);
  for (const char* f : {"Settings/settings.ini", "Settings/Data/Blob.dat", "searchfolders.dat",
                        DataFolderLock::kFileName})
    EXPECT_EQ(modeOf(data.file(f)), 0600u) << f;
}

}  // namespace
