/*
 * Exercises the layout files and the record the karaoke screen draws from, mostly through the
 * zel...Layout calls. Each fixture test gets its own temporary program and data folders; the first
 * successful load makes its record the live one, and later loads and saves go through the current
 * file, with or without a preset file beside it. While a screen thread is attached, a change to
 * the live record is handed over and the caller waits for applyPending(), so the last tests
 * arrange who runs first. Text trimming, name validation and background keys are tested without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/media/screensignals.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

using zel::KScreenLayouts;

namespace {

// A layout file is the record's memory as it stands, so this string serves both as file content
// and as the value to compare.
std::string bytesOf(const KScreenLayout& l) {
  return std::string(reinterpret_cast<const char*>(&l), sizeof l);
}

// Byte i is seed + 7 * i modulo 256, so seed 3 starts 3, 10, 17, and records of different seeds
// differ throughout outside the captions. The captions get ordinary text because loading trims
// them and saving terminates them; patterned bytes there could change on the way and spoil
// whole-record comparisons.
KScreenLayout patterned(uint8_t seed) {
  KScreenLayout l;
  auto* p = reinterpret_cast<uint8_t*>(&l);
  for (size_t i = 0; i < sizeof l; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
  for (auto* t : {l.headerText[0], l.headerText[1], l.headerText[2], l.footerText[0],
                  l.footerText[1], l.footerText[2]})
    plat::copyToField(t, 80, u"caption");
  return l;
}

class LayoutStore : public ::testing::Test {
 protected:
  // The engine, the store, the signals and the hooks are global to the process, so each test first
  // clears what an earlier one may have left. Only then is the engine started on this test's own
  // folders.
  void SetUp() override {
    zel::engine().resetForTesting();
    layouts().resetForTesting();
    resetSignals();
    zel::kscreenHooks().layoutBackgroundChanged = nullptr;
    plat::makeDirectories(program.file("assets"));
    defaults = patterned(3);
    zeltest::writeFile(program.file("assets/kscreenlayout.dat"), bytesOf(defaults));
    std::u16string p = plat::utf8ToUtf16(program.path()), d = plat::utf8ToUtf16(data.path());
    ASSERT_EQ(zelInitLine(nullptr, 0, p.c_str(), d.c_str()), 1);
    // The program keeps its live record and the editor's copy one behind the other.
    records = std::make_unique<KScreenLayout[]>(2);
  }
  void TearDown() override {
    // The store keeps a pointer to the live record, and the fixture frees that memory right after
    // this. The reset has to come first.
    layouts().resetForTesting();
    zel::kscreenHooks().layoutBackgroundChanged = nullptr;
  }
  static KScreenLayouts& layouts() { return KScreenLayouts::global(); }
  // Clears the signals a save or load raises, so that a value seen later comes from the call under
  // test.
  static void resetSignals() {
    auto& s = zel::screenSignals();
    s.videoPlayState = 0;
    s.screenDirty = 0;
    s.decoderReset = 0;
  }
  std::string layoutFile(const std::string& name) { return data.file("Layouts/" + name); }
  std::string current() { return zeltest::readFile(layoutFile("kscreen_current.dat")); }
  KScreenLayout& live() { return records[0]; }
  KScreenLayout& editor() { return records[1]; }
  // The call wants a writable name: after loading a preset it sets the first character to zero,
  // and on failure it leaves the name as it was. The buffer is a member so that a test can look at
  // it afterwards.
  int32_t load(const std::string& name, KScreenLayout* out) {
    nameBuffer = name;
    nameBuffer.resize(64, '\0');
    return zelLoadLayout(nameBuffer.data(), out);
  }
  // Starts the program the way it does: the current layout into the live record.
  void startProgram() { ASSERT_EQ(load("", &live()), 0); }

  zeltest::TempDir program, data;
  KScreenLayout defaults;
  // Index 0 is the screen's live record, index 1 the editor's copy. The store remembers the
  // address of the first, so the array must not be reallocated during a test.
  std::unique_ptr<KScreenLayout[]> records;
  std::string nameBuffer;
};

}  // namespace

TEST_F(LayoutStore, FirstStartCopiesTheDefaultAndAdoptsTheRecord) {
  ASSERT_FALSE(plat::fileExists(layoutFile("kscreen_current.dat")));
  // A null name means the current layout, as an empty one does. There is no current file yet, so
  // the default is copied to make one.
  EXPECT_EQ(zelLoadLayout(nullptr, &live()), 0);
  EXPECT_EQ(current(), bytesOf(defaults));
  EXPECT_EQ(bytesOf(live()), bytesOf(defaults));
  EXPECT_EQ(layouts().live(), &live());
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 8);

  // Later loads fill the given record; the screen keeps drawing from the first.
  EXPECT_EQ(load("", &editor()), 0);
  EXPECT_EQ(layouts().live(), &live());
  EXPECT_EQ(bytesOf(editor()), bytesOf(defaults));
}

TEST_F(LayoutStore, DefaultFoundInAnAssetsFolderOfAnyCase) {
  // Starts the engine again on a program folder whose asset folder and file are spelled
  // differently, keeping the same data folder.
  zel::engine().resetForTesting();
  zeltest::TempDir other;
  plat::makeDirectories(other.file("Assets"));
  zeltest::writeFile(other.file("Assets/KScreenLayout.dat"), bytesOf(defaults));
  std::u16string p = plat::utf8ToUtf16(other.path()), d = plat::utf8ToUtf16(data.path());
  ASSERT_EQ(zelInitLine(nullptr, 0, p.c_str(), d.c_str()), 1);
  EXPECT_EQ(load("Zel Program Defaults", &live()), 0);
  EXPECT_EQ(bytesOf(live()), bytesOf(defaults));
}

TEST_F(LayoutStore, NoDefaultAndNoCurrentFails) {
  // The engine has already started by now, so this also shows that the default is looked for when
  // a layout is loaded.
  plat::removeFile(program.file("assets/kscreenlayout.dat"));
  KScreenLayout before = patterned(9);
  live() = before;
  EXPECT_EQ(load("", &live()), -1);
  EXPECT_EQ(bytesOf(live()), bytesOf(before));
  // A load that fails must not adopt the record it was given.
  EXPECT_EQ(layouts().live(), nullptr);
}

TEST_F(LayoutStore, AMissingPresetLeavesEverythingUntouched) {
  startProgram();
  KScreenLayout custom = patterned(40);
  // The current file gets content unlike the default, so that a fallback to the default would show
  // in the checks below.
  zeltest::writeFile(layoutFile("kscreen_current.dat"), bytesOf(custom));
  KScreenLayout before = patterned(77);
  editor() = before;
  // The second name differs from the built-in one only in case, which makes it an ordinary preset
  // name, and no such file exists here.
  for (const char* name : {"Nope", "zel program defaults"}) {
    EXPECT_EQ(load(name, &editor()), -1) << name;
    EXPECT_EQ(nameBuffer.c_str(), std::string(name));
    EXPECT_EQ(bytesOf(editor()), bytesOf(before));
    EXPECT_EQ(current(), bytesOf(custom));
  }
}

TEST_F(LayoutStore, LoadingAPresetMakesItCurrent) {
  startProgram();
  KScreenLayout mine = patterned(50), lower = patterned(60);
  zeltest::writeFile(layoutFile("My Set.dat"), bytesOf(mine));
  // Only the exact spelling names the default; any other is a preset of that name.
  zeltest::writeFile(layoutFile("zel program defaults.dat"), bytesOf(lower));

  EXPECT_EQ(load("My Set", &editor()), 0);
  EXPECT_EQ(nameBuffer[0], '\0');
  EXPECT_EQ(bytesOf(editor()), bytesOf(mine));
  EXPECT_EQ(current(), bytesOf(mine));
  EXPECT_EQ(load("zel program defaults", &editor()), 0);
  EXPECT_EQ(bytesOf(editor()), bytesOf(lower));
  EXPECT_EQ(load("my set", &editor()), 0);  // made where case did not matter
  EXPECT_EQ(bytesOf(editor()), bytesOf(mine));
  // The exact spelling goes to the built-in default although a preset file with the lower-case
  // spelling lies in the folder.
  EXPECT_EQ(load("Zel Program Defaults", &live()), 0);
  EXPECT_EQ(bytesOf(live()), bytesOf(defaults));
  EXPECT_EQ(current(), bytesOf(defaults));
}

TEST_F(LayoutStore, AShortFileLeavesTheRestOfTheRecord) {
  startProgram();
  KScreenLayout file = patterned(11);
  // Only the first 100 bytes reach the file. Loading lays them over the record: bytes 0 to 99 come
  // from seed 11, and from byte 100 on those of seed 99 stay.
  zeltest::writeFile(layoutFile("Short.dat"), bytesOf(file).substr(0, 100));
  KScreenLayout before = patterned(99);
  editor() = before;
  EXPECT_EQ(load("Short", &editor()), 0);
  std::string got = bytesOf(editor());
  EXPECT_EQ(got.substr(0, 100), bytesOf(file).substr(0, 100));
  EXPECT_EQ(got.substr(100), bytesOf(before).substr(100));
}

TEST_F(LayoutStore, LoadTrimsTheCaptionsOfTheScreensRecord) {
  KScreenLayout file = patterned(5);
  plat::copyToField(file.headerText[0], 80, u"Hello   ");
  // Eighty blanks with no terminator at all: trimming must stop at the start of the field and
  // leave an empty text.
  std::fill(std::begin(file.footerText[2]), std::end(file.footerText[2]), u' ');
  file.footerText[1][0] = u'x';
  std::fill(file.footerText[1] + 1, file.footerText[1] + 80, u'\0');
  // No load has created the folder yet. The file has to be there before startProgram(), which
  // would otherwise copy the default into its place.
  plat::makeDirectories(data.file("Layouts"));
  zeltest::writeFile(data.file("Layouts/kscreen_current.dat"), bytesOf(file));
  startProgram();
  EXPECT_EQ(plat::u16view(live().headerText[0], 80), u"Hello");
  EXPECT_EQ(live().headerText[0][5], 0);
  EXPECT_EQ(live().footerText[2][0], 0);
  EXPECT_EQ(plat::u16view(live().footerText[1], 80), u"x");
}

TEST(LayoutText, CopyTrimmed) {
  struct Case {
    std::u16string src;
    size_t n;
    size_t length;
    std::u16string text;
  } cases[] = {
      {u"abc  ", 8, 3, u"abc"},
      {u"     ", 8, 0, u""},
      {u"", 8, 0, u""},
      {u"abcdefgh", 8, 8, u"abcdefgh"},  // full: no room for a terminator, none written
      {u"abcdefghij", 8, 8, u"abcdefgh"},
      {u"a b ", 8, 3, u"a b"},
  };
  for (const Case& c : cases) {
    char16_t dst[9];
    // The filler makes it visible that the characters from the returned length up to n are really
    // set to zero.
    std::fill(std::begin(dst), std::end(dst), u'#');
    dst[8] = 0;
    std::u16string src = c.src;
    // Padding to 16 keeps a read of n characters inside the string, also for the empty source.
    src.resize(16, u'\0');
    EXPECT_EQ(zel::copyTrimmed(dst, src.data(), c.n), c.length);
    EXPECT_EQ(std::u16string(dst, c.length), c.text);
    for (size_t i = c.length; i < c.n; ++i) EXPECT_EQ(dst[i], 0);
  }
  // In place, text behind an earlier NUL stops the cut but is not read as part of the text.
  char16_t inPlace[8] = {u'a', u'b', 0, u'c', u'd', u' ', u' ', 0};
  // The cut works backwards from the end of the field: the zero and two blanks at 7, 6 and 5 go,
  // and 'd' at index 4 stops it, giving length 5. Read as text, the field still ends at the zero
  // at index 2.
  EXPECT_EQ(zel::copyTrimmed(inPlace, inPlace, 8), 5u);
  EXPECT_EQ(plat::u16view(inPlace, 8), u"ab");
  EXPECT_EQ(inPlace[5], 0);

  KScreenLayout l{};
  plat::copyToField(l.background, 80, u"custom/beach.jpg   ");
  EXPECT_EQ(zel::layoutBackgroundKey(l), u"custom/beach.jpg");
}

TEST(LayoutNames, Validate) {
  struct Case {
    const char* name;
    int32_t result;
  } cases[] = {
      {"My Set 2 (Live) & [B]_-", 0},
      {"", 0},
      {"a.b", -1},
      {"caf\xc3\xa9", -1},  // an accented letter
      {"../x", -1},
      {"/tmp/x", -1},
      {"a\\b", -1},
      {"tab\there", -1},
      {"1234567890123456789012345678901", 0},   // 31
      {"12345678901234567890123456789012", -1}, // 32: does not fit the name buffer
  };
  // Validation looks at the name alone and touches no folder. An empty name passes because it
  // stands for the current layout, and 31 characters is the longest accepted.
  for (const Case& c : cases) EXPECT_EQ(zelValidateLayoutName(c.name), c.result) << c.name;
  EXPECT_EQ(zelValidateLayoutName(nullptr), 0);
}

TEST_F(LayoutStore, SaveWithoutAScreenThreadAppliesAtOnce) {
  startProgram();
  // Loading has raised signals of its own, so they are cleared before the save is judged by them.
  resetSignals();
  editor() = patterned(21);
  // Fills the caption to its last character, leaving no terminator, so that the save has to put
  // one in. It does so in the caller's record too, which is why the files can be compared with
  // editor() afterwards.
  std::fill(std::begin(editor().headerText[1]), std::end(editor().headerText[1]), u'x');
  EXPECT_EQ(zelSaveLayout("Party Time", &editor()), 0);
  // An 80-character caption is stored with its 80th character replaced by the terminator.
  EXPECT_EQ(editor().headerText[1][79], 0);
  EXPECT_EQ(editor().headerText[1][78], u'x');
  EXPECT_EQ(current(), bytesOf(editor()));
  EXPECT_EQ(zeltest::readFile(layoutFile("Party Time.dat")), bytesOf(editor()));
  EXPECT_EQ(bytesOf(live()), bytesOf(editor()));
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 7);
  EXPECT_EQ(zel::screenSignals().decoderReset.load(), 7);
  EXPECT_EQ(zel::screenSignals().screenDirty.load(), 1);
  EXPECT_EQ(plat::isRegularFile(layoutFile("Party Time.dat")), true);

  // An empty name writes only the current file.
  editor().dimLevel = 55;
  EXPECT_EQ(zelSaveLayout("", &editor()), 0);
  EXPECT_EQ(live().dimLevel, 55);
  // The preset still holds the dim level from the first save.
  EXPECT_NE(zeltest::readFile(layoutFile("Party Time.dat")), bytesOf(editor()));
  // Without a record there is nothing to save, whatever the name.
  EXPECT_EQ(zelSaveLayout(nullptr, nullptr), -1);
}

TEST_F(LayoutStore, SavingUnderAnotherSpellingReplacesThePreset) {
  startProgram();
  // Where file names are case sensitive, party.dat and Party.dat could lie side by side. A save
  // must leave just one, under the new spelling.
  zeltest::writeFile(layoutFile("party.dat"), "old");
  editor() = patterned(8);
  EXPECT_EQ(zelSaveLayout("Party", &editor()), 0);
  EXPECT_EQ(zeltest::readFile(layoutFile("Party.dat")), bytesOf(editor()));
  EXPECT_FALSE(plat::fileExists(layoutFile("party.dat")));
}

TEST_F(LayoutStore, DeletePresets) {
  startProgram();
  zeltest::writeFile(layoutFile("One.dat"), "1");
  zeltest::writeFile(layoutFile("two.dat"), "2");
  EXPECT_EQ(zelDeleteLayout("One"), 0);
  EXPECT_EQ(zelDeleteLayout("Two"), 0);
  // Deleting a preset that does not exist counts as done, and so does an empty name, which must
  // not take the current file with it.
  EXPECT_EQ(zelDeleteLayout("Three"), 0);
  EXPECT_EQ(zelDeleteLayout(""), 0);
  EXPECT_EQ(zeltest::listFolder(data.file("Layouts")),
            std::vector<std::string>{"kscreen_current.dat"});
}

TEST_F(LayoutStore, NamesThatLeaveTheFolderAreRefused) {
  startProgram();
  const std::string outside = data.file("evil.dat");
  // A complete layout is put outside the folder, so a load that followed the path would succeed
  // and be noticed.
  zeltest::writeFile(outside, bytesOf(patterned(1)));
  const std::string before = current();
  editor() = patterned(2);
  // A relative path, an absolute one, the parent folder itself and a name that is too long. The
  // absolute path loses its last four characters because names are given without \".dat\".
  for (std::string name : {std::string("../evil"), outside.substr(0, outside.size() - 4),
                           std::string("..") , std::string(40, 'a')}) {
    KScreenLayout untouched = editor();
    EXPECT_EQ(load(name, &editor()), -1) << name;
    EXPECT_EQ(bytesOf(editor()), bytesOf(untouched));
    EXPECT_EQ(zelSaveLayout(name.c_str(), &editor()), -1) << name;
    EXPECT_EQ(zelDeleteLayout(name.c_str()), -1) << name;
  }
  EXPECT_EQ(zeltest::readFile(outside), bytesOf(patterned(1)));
  EXPECT_EQ(current(), before);
}

TEST_F(LayoutStore, TheReservedNamesAreNoPresets) {
  startProgram();
  const std::string before = current();
  editor() = patterned(3);
  // The current file's name is refused in any case, as presets are matched without regard to case.
  // The built-in name is refused for saving and deleting although it can be loaded.
  for (const char* name : {"kscreen_current", "KSCREEN_CURRENT", "Zel Program Defaults"}) {
    EXPECT_EQ(zelSaveLayout(name, &editor()), -1) << name;
    EXPECT_EQ(zelDeleteLayout(name), -1) << name;
  }
  EXPECT_EQ(current(), before) << "the current layout was neither written nor deleted";
  EXPECT_EQ(zeltest::listFolder(data.file("Layouts")),
            std::vector<std::string>{"kscreen_current.dat"});
}

TEST_F(LayoutStore, ASaveIsAppliedOnTheScreenThread) {
  // Static, so the hook can write it without capturing anything, and atomic because it is written
  // on one thread and read on another.
  static std::atomic<std::thread::id> appliedOn;
  zel::kscreenHooks().layoutBackgroundChanged = [](const KScreenLayout&) {
    appliedOn = std::this_thread::get_id();
  };
  startProgram();
  // From here on a save no longer applies itself; it waits until applyPending() has taken the
  // record.
  layouts().attachScreenThread();
  std::atomic<bool> stop{false};
  std::thread screen([&] {
    while (!stop) {
      layouts().applyPending();
      std::this_thread::yield();
    }
  });
  editor() = patterned(31);
  EXPECT_EQ(zelSaveLayout("Shown", &editor()), 0);
  // Needs no waiting of its own: the save returns only after the screen thread has applied the
  // layout.
  EXPECT_EQ(appliedOn.load(), screen.get_id());
  EXPECT_EQ(bytesOf(live()), bytesOf(editor()));
  EXPECT_EQ(zeltest::readFile(layoutFile("Shown.dat")), bytesOf(editor()));

  // Loading a preset into the screen's own record also happens between two frames.
  KScreenLayout preset = patterned(32);
  zeltest::writeFile(layoutFile("Other.dat"), bytesOf(preset));
  // Forgets the thread noted during the save, so that the check below can only be met by the load.
  appliedOn = std::thread::id();
  EXPECT_EQ(load("Other", &live()), 0);
  EXPECT_EQ(appliedOn.load(), screen.get_id());
  EXPECT_EQ(bytesOf(live()), bytesOf(preset));
  stop = true;
  screen.join();
  layouts().detachScreenThread();
}

TEST_F(LayoutStore, ASaveTheScreenDoesNotTakeIsWithdrawn) {
  startProgram();
  const std::string before = current();
  layouts().attachScreenThread();  // a screen thread that never gets to its next frame
  // Nobody calls applyPending() here, so the save runs into its time limit; 20 ms keeps the test
  // short.
  layouts().setHandOverWaitForTesting(std::chrono::milliseconds(20));
  editor() = patterned(41);
  EXPECT_EQ(zelSaveLayout("Late", &editor()), -1);
  EXPECT_FALSE(layouts().applyPending());  // nothing stale is left for a later frame
  // A save that was not taken leaves no trace on disk either, neither in the current file nor as a
  // preset.
  EXPECT_EQ(current(), before);
  EXPECT_FALSE(plat::fileExists(layoutFile("Late.dat")));
  EXPECT_NE(bytesOf(live()), bytesOf(editor()));
  layouts().detachScreenThread();
}

TEST_F(LayoutStore, ASaveWaitingWhenTheScreenStopsIsAppliedByTheCaller) {
  startProgram();
  layouts().attachScreenThread();
  editor() = patterned(51);
  // 99 is neither of the results expected from a save, so it marks a call that has not returned.
  std::atomic<int32_t> result{99};
  std::thread ui([&] { result = zelSaveLayout("Kept", &editor()); });
  // Either thread may get there first. If the save is already waiting, detaching releases it to
  // apply the layout itself; if it comes later, it finds no screen thread and applies at once.
  // Both ways must end in 0 with the preset written.
  layouts().detachScreenThread();
  ui.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(zeltest::readFile(layoutFile("Kept.dat")), bytesOf(editor()));
}

TEST_F(LayoutStore, AReplacedSaveIsNotReportedAsDone) {
  startProgram();
  layouts().attachScreenThread();
  // Polls for up to five seconds and returns false when the time runs out, so a lost wake-up fails
  // the test rather than hanging it.
  auto waitFor = [](const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  };
  KScreenLayout first = patterned(61), second = patterned(62);
  std::atomic<int32_t> r1{99}, r2{99};
  resetSignals();
  std::thread t1([&] { r1 = zelSaveLayout("First", &first); });
  // The signal was cleared above, so a 6 shows that the first save is under way. Starting the
  // second thread earlier would leave open which save replaces which.
  ASSERT_TRUE(waitFor([] { return zel::screenSignals().videoPlayState.load() == 6; }));
  std::thread t2([&] { r2 = zelSaveLayout("Second", &second); });
  t1.join();  // replaced by the second before the screen took it
  EXPECT_EQ(r1.load(), -1);
  // The test thread plays the screen here. Until this point nothing has been applied, so the first
  // save can only have ended by being replaced.
  ASSERT_TRUE(waitFor([] { return KScreenLayouts::global().applyPending(); }));
  t2.join();
  EXPECT_EQ(r2.load(), 0);
  EXPECT_FALSE(plat::fileExists(layoutFile("First.dat")));
  EXPECT_EQ(bytesOf(live()), bytesOf(second));
  layouts().detachScreenThread();
}

TEST(LayoutBackgrounds, KeysNameWhatTheScreenShows) {
  zeltest::TempDir dir;
  const std::string data = dir.file("data");
  const std::string bg = data + "/Backgrounds";
  std::filesystem::create_directories(bg + "/custom");
  // The content does not matter, only that the file exists: it turns custom\\COLOR from a key that
  // shows nothing into a colour.
  ASSERT_TRUE(plat::writeFileAtomic(bg + "/custom/COLOR", std::string("x"), 0644));
  ASSERT_TRUE(plat::writeFileAtomic(bg + "/custom/beach.jpg", std::string("x"), 0644));
  using K = zel::BackgroundKind;
  struct Case {
    const char16_t* key;
    K kind;
    std::string source;
  } cases[] = {
      {u"", K::None, ""},
      {u"@1", K::Collage, ""},
      {u"@12", K::Collage, ""},
      {u"webcam://cam0.avi", K::Camera, "webcam://cam0.avi"},
      {u"COLOR", K::Picture, bg + "/COLOR"},  // no such file: the fill colour
      {u"beach.jpg", K::Picture, bg + "/beach.jpg"},
      {u"custom\\beach.jpg", K::Picture, bg + "/custom/beach.jpg"},
      {u"custom\\loop.MP4", K::Video, bg + "/custom/loop.MP4"},
      {u"/home/kj/Pictures/stage.png", K::Picture, "/home/kj/Pictures/stage.png"},
      {u"/home/kj/Videos/stage.mkv", K::Video, "/home/kj/Videos/stage.mkv"},
      {u"old\\COLOR", K::None, ""},  // a colour key whose file is gone shows nothing
      {u"custom\\COLOR", K::Colour, bg + "/custom/COLOR"},
      {u"Custom\\Beach.JPG", K::Picture, bg + "/custom/beach.jpg"},
  };
  // Backslashes become slashes, and a file that exists is named as it is spelled on disk:
  // Custom\\Beach.JPG gives custom/beach.jpg. One that does not exist keeps the key's spelling, as
  // with loop.MP4, whose ending makes it a video in upper case too. Absolute paths are used
  // unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::utf16ToUtf8(c.key));
    const zel::BackgroundSpec s = zel::readBackgroundSpec(c.key, data);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.source, c.source);
  }
}
