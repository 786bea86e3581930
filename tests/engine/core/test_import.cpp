// The import of the previous version's singers from the data folder the user names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/importprevious.h"
#include "engine/core/settingsstore.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/engine/songfile/test_songfile_support.h"
#include "tests/support/testsupport.h"

namespace {

using zel::PreviousVersionImport;
using zeltest::readFile;
using zeltest::writeFile;

// Two temporary folders carry each test: prev plays the previous version's data folder and data
// the one this version works in. The engine, the settings store and the reload hook are
// process-wide, so every test begins and ends with a reset.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    const std::u16string d = plat::utf8ToUtf16(data.path());
    // With a null record zelInitLine does the global start and gives 1. It has to come before
    // nameFolder, since settings cannot be stored without a data folder.
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", d.c_str()), 1);
    ::mkdir((prev.path() + "/Profiles").c_str(), 0700);
    ::mkdir((prev.path() + "/Profiles/Polaroids").c_str(), 0700);
    // The files hold marker texts, not real singer data, so a test can tell from the text alone
    // which folder a copy came from.
    writeFile(prev.file("singers.dat"), "v65a old singers");
    writeFile(prev.file("Profiles/Ann.dat"), "old Ann");
    writeFile(prev.file("Profiles/Bob.dat"), "old Bob");
    writeFile(prev.file("Profiles/Polaroids/Ann1.bmp"), "BM picture");
    nameFolder(prev.path());
  }
  void TearDown() override {
    // The wait comes before zelImportDone and the reset, so no import is still at work when its
    // result is dropped and the engine is cleared.
    PreviousVersionImport::setSingersReload(nullptr);
    PreviousVersionImport::waitForTesting();
    zelImportDone();
    zel::engine().resetForTesting();
  }
  // zelImportFrom8x takes no folder; it finds the previous version through this setting, so a test
  // changes the source by naming another folder here.
  void nameFolder(const std::string& folder) {
    zel::SettingsStore::global().setText(u"Settings", PreviousVersionImport::kFolderKey,
                                         plat::utf8ToUtf16(folder));
  }
  // Runs an import to its end and returns what zelImportDone reports.
  int32_t importNow(int32_t checkOnly, int32_t* percent = nullptr, int32_t* singers = nullptr,
                    int32_t* songs = nullptr) {
    // Starting gives 0 even when nothing can be imported. The verdict, 1 or 0 for a check, comes
    // from zelImportDone once the work has ended.
    EXPECT_EQ(zelImportFrom8x(0, checkOnly, percent, singers, songs), 0);
    PreviousVersionImport::waitForTesting();
    const int32_t r = zelImportDone();
    EXPECT_EQ(zelImportDone(), -1) << "the state is reset once the result was taken";
    return r;
  }

  zeltest::TempDir data, prev;
};

// A check gives 1 when an import is possible and 0 when it is not. Each later step breaks one
// condition, so its 0 has a single cause.
TEST_F(ImportTest, AnImportIsOfferedOnlyFromANamedFolderIntoADataFolderWithoutSingers) {
  EXPECT_EQ(importNow(1), 1);
  EXPECT_FALSE(plat::fileExists(data.file("singers.dat"))) << "checking copies nothing";
  EXPECT_FALSE(plat::fileExists(data.file("Profiles/Ann.dat")));

  nameFolder("");
  EXPECT_EQ(importNow(1), 0) << "no folder named";
  nameFolder("relative/folder");
  EXPECT_EQ(importNow(1), 0);
  nameFolder(data.file("missing"));
  EXPECT_EQ(importNow(1), 0);
  // The good folder is named again, which leaves the singers.dat written next as the one reason to
  // refuse.
  nameFolder(prev.path());
  writeFile(data.file("singers.dat"), "v900 new singers");
  EXPECT_EQ(importNow(1), 0) << "this version has singers of its own";
  // A real import obeys the same condition as a check: it gives 0 and leaves the existing file as
  // it was.
  EXPECT_EQ(importNow(0), 0);
  EXPECT_EQ(readFile(data.file("singers.dat")), "v900 new singers");
}

TEST_F(ImportTest, TheImportCopiesWithoutOverwritingAndReloadsTheSingers) {
  ::mkdir(data.file("Profiles").c_str(), 0700);
  ::mkdir(data.file("Profiles/Polaroids").c_str(), 0700);
  // Ann.dat exists in both folders and must keep its new text, while Bob.dat exists in the old one
  // alone and must be copied.
  writeFile(data.file("Profiles/Ann.dat"), "new Ann");
  // A picture with nothing before its extension, lying in the new folder. The import is expected
  // to remove it, as checked below.
  writeFile(data.file("Profiles/Polaroids/.bmp"), "stray");
  // A link out of the old folder is not followed.
  zeltest::TempDir outside;
  writeFile(outside.file("secret.dat"), "not a singer");
  // The link has the name of an ordinary singer file, so its name alone would not keep it out of
  // the copy.
  ASSERT_EQ(::symlink(outside.file("secret.dat").c_str(), prev.file("Profiles/Link.dat").c_str()), 0);

  // Without the singers store nothing can load them: the copy is made, the import reports -1.
  PreviousVersionImport::setSingersReload(nullptr);
  // The -1 speaks of the missing reload, not of the copy, so the files are checked after it all
  // the same.
  EXPECT_EQ(importNow(0), -1);
  EXPECT_EQ(readFile(data.file("singers.dat")), "v65a old singers");
  EXPECT_EQ(readFile(data.file("Profiles/Ann.dat")), "new Ann") << "newer data is kept";
  EXPECT_EQ(readFile(data.file("Profiles/Bob.dat")), "old Bob");
  EXPECT_EQ(readFile(data.file("Profiles/Polaroids/Ann1.bmp")), "BM picture");
  EXPECT_FALSE(plat::fileExists(data.file("Profiles/Polaroids/.bmp")));
  EXPECT_FALSE(plat::fileExists(data.file("Profiles/Link.dat")));
  for (const std::string& name : zeltest::listFolder(data.file("Profiles")))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "no temporary file left: " << name;

  // With the singers store, its reload's result and counters come back.
  ASSERT_EQ(::unlink(data.file("singers.dat").c_str()), 0);
  PreviousVersionImport::setSingersReload([](ZelWindow, int32_t* percent, int32_t* singers,
                                             int32_t* songs) -> int32_t {
    if (percent) *percent = 100;
    if (singers) *singers = 2;
    if (songs) *songs = 31;
    return 0;
  });
  int32_t percent = 0, singers = 0, songs = 0;
  EXPECT_EQ(importNow(0, &percent, &singers, &songs), 0);
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(singers, 2);
  EXPECT_EQ(songs, 31);
  ASSERT_EQ(::unlink(data.file("singers.dat").c_str()), 0);
  songs = 0;
  EXPECT_EQ(importNow(0, &percent, nullptr, &songs), 0);
  EXPECT_EQ(songs, 0) << "the song counter is kept only with the singer counter";
}

}  // namespace

// The engine's own singers store reloads what an import copied, with its counters.
TEST_F(ImportTest, TheStartedEngineReloadsImportedSingersThroughTheSingersStore) {
  // The hook is cleared first, so a working reload later proves that the engine's start registered
  // it.
  PreviousVersionImport::setSingersReload(nullptr);
  // SetUp has already started the engine and a second start changes nothing, so the reset is
  // needed for the start to run in full.
  zel::engine().resetForTesting();
  const std::u16string d = plat::utf8ToUtf16(data.path());
  ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", d.c_str()), 1);  // registers the reload again
  nameFolder(prev.path());
  // A previous folder whose singers file our store wrote: two singers, one song between them.
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  ASSERT_GE(sngAddSinger(u"Bob"), 0);
  const std::string song = prev.file("Ann - Song.mp3");
  writeFile(song, readFile(songtest::fixture("cbr64_info.mp3")));
  ASSERT_GE(sngAddSong(sngGetSingerID(u"Ann"), -1, plat::utf8ToUtf16(song).c_str(), 0), 0);
  const std::u16string old = plat::utf8ToUtf16(prev.file("singers.dat"));
  // This replaces the marker text from SetUp with a file the singers store can really load.
  sngSave(old.c_str(), 0);
  ASSERT_TRUE(plat::fileExists(prev.file("singers.dat")));
  while (sngGetSingerCount() > 0) sngDeleteSinger(0);  // this version has none of its own
  ::unlink(data.file("singers.dat").c_str());
  // With no singers in memory and no singers.dat in the data folder, the two counted below must
  // come from the import.
  ASSERT_EQ(sngGetSingerCount(), 0);
  // The counters say what came in, as the import window reports it.
  int32_t percent = 0, singers = 0, songs = 0;
  EXPECT_EQ(importNow(0, &percent, &singers, &songs), 2) << "the reload's result: the singers loaded";
  EXPECT_EQ(sngGetSingerCount(), 2);
  EXPECT_EQ(singers, 2);
  EXPECT_EQ(songs, 1);
  EXPECT_EQ(percent, 100);
}
