/*
 * Exercises the platform layer's basic pieces: text conversion, fixed-size fields, file
 * replacement, bounded reads, name lookup, ini parsing and two thread wake-up primitives. Tests
 * that touch files work in a temporary folder of their own, so they share nothing on disk. The
 * data folder test does change environment variables of the whole process. The last two tests
 * start helper threads that use the test's locals by reference, so the helpers are joined before
 * those locals go.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/fileio.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

TEST(Text, Utf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {{"", u""},
               {"abc", u"abc"},
               {"K\xC3\xA4se", u"K\u00e4se"},
               {"\xE2\x82\xAC", u"\u20ac"},
               {"\xF0\x9F\x8E\xA4", u"\U0001F3A4"}};  // a microphone: a surrogate pair
  for (const Case& c : cases) {
    EXPECT_EQ(plat::utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(plat::utf16ToUtf8(c.utf16), c.utf8);
  }
  // Broken input becomes replacement characters, never a crash or a dropped tail.
  EXPECT_EQ(plat::utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(plat::utf8ToUtf16("\xFF" "b"), u"\uFFFDb");
  EXPECT_EQ(plat::utf8ToUtf16("\xC0\xAF"), u"\uFFFD");  // overlong
  EXPECT_EQ(plat::utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(Text, Windows1252) {
  // Bytes 80 to 9F are where this code page leaves Latin-1: 0x80 is the euro sign U+20AC, while
  // 0xE9 keeps its value as U+00E9.
  EXPECT_EQ(plat::cp1252ToUtf16("\x80\x93\xE9\x9F"), u"\u20ac\u201c\u00e9\u0178");
  EXPECT_EQ(plat::cp1252ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(Text, FixedFields) {
  char16_t f[4];
  EXPECT_TRUE(plat::copyToField(f, 4, u"abc"));
  EXPECT_EQ(std::u16string(f), u"abc");
  // The size includes the terminator, so four units hold three characters; a text that is too long
  // is reported with false, but its prefix is still stored.
  EXPECT_FALSE(plat::copyToField(f, 4, u"abcd"));
  EXPECT_EQ(std::u16string(f), u"abc");
  // A surrogate pair is never cut in half.
  EXPECT_FALSE(plat::copyToField(f, 4, u"ab\U0001F3A4"));
  EXPECT_EQ(std::u16string(f), u"ab");
  char n[3];
  plat::copyToField(n, 3, "xyz");
  EXPECT_EQ(std::string(n), "xy");
  char u[4];
  EXPECT_FALSE(plat::copyToField(u, 4, "a\xC3\xA4\xC3\xB6"));  // never half a character
  EXPECT_EQ(std::string(u), "a\xC3\xA4");
  EXPECT_TRUE(plat::isValidUtf8("K\xC3\xA4se \xF0\x9F\x8E\xA4"));
  // A lead byte cut off, an overlong slash, an encoded surrogate (U+D800), a value past U+10FFFF
  // (here U+110000) and a byte UTF-8 never uses.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"})
    EXPECT_FALSE(plat::isValidUtf8(bad)) << bad;
  EXPECT_EQ(plat::parseLeadingInt(" -12x"), -12);
  EXPECT_EQ(plat::parseLeadingInt("x"), std::nullopt);
}

TEST(FileIo, AtomicReplaceLeavesOldOrNewAndNoTemporaries) {
  zeltest::TempDir d;
  std::string p = d.file("a.dat");
  ASSERT_TRUE(plat::writeFileAtomic(p, std::string("first")));
  ASSERT_TRUE(plat::writeFileAtomic(p, std::string("second")));
  EXPECT_EQ(zeltest::readFile(p), "second");
  EXPECT_EQ(zeltest::listFolder(d.path()), std::vector<std::string>{"a.dat"});
  EXPECT_FALSE(plat::writeFileAtomic(d.file("missing/b.dat"), std::string("x")));
  // A directory already holds the target name, so the write must fail, and the listing below shows
  // that the attempt left no temporary behind.
  ASSERT_TRUE(plat::makeDirectory(d.file("dir.dat")));
  EXPECT_FALSE(plat::writeFileAtomic(d.file("dir.dat"), std::string("x")));
  EXPECT_EQ(zeltest::listFolder(d.path()), (std::vector<std::string>{"a.dat", "dir.dat"}));
}

TEST(FileIo, ReadsAreBounded) {
  zeltest::TempDir d;
  zeltest::writeFile(d.file("big"), std::string(1000, 'x'));
  // readFile refuses a file above the limit instead of cutting it, and a file of exactly the limit
  // still passes; readFilePrefix is the one that cuts.
  EXPECT_FALSE(plat::readFile(d.file("big"), 999).has_value());
  EXPECT_EQ(plat::readFile(d.file("big"), 1000)->size(), 1000u);
  EXPECT_EQ(plat::readFilePrefix(d.file("big"), 10)->size(), 10u);
  EXPECT_FALSE(plat::readFile(d.file("none"), 10).has_value());
}

TEST(Paths, FileNamesIgnoringCaseTakeTheExactNameFirst) {
  zeltest::TempDir d;
  zeltest::writeFile(d.file("Song.CDG"), "g");
  zeltest::writeFile(d.file("song.mp3"), "a");
  zeltest::writeFile(d.file("Song.mp3"), "b");
  // Song.cdg has no exact match, so the other spelling is found and returned as it stands on disk.
  EXPECT_EQ(plat::findFileNoCase(d.path(), "Song.cdg"), d.file("Song.CDG"));
  EXPECT_EQ(plat::findFileNoCase(d.path(), "Song.mp3"), d.file("Song.mp3"));
  EXPECT_EQ(plat::findFileNoCase(d.path(), "song.mp3"), d.file("song.mp3"));
  EXPECT_EQ(plat::findFileNoCase(d.path(), "other.mp3"), std::nullopt);
}

TEST(Paths, DataFolderChoice) {
  setenv("XDG_DATA_HOME", "/home/u/.data", 1);
  EXPECT_EQ(plat::defaultDataFolder(), "/home/u/.data/Talvero Vevuvedeza Inc/Quintaro Studio 9");
  setenv("ZEL_DATA_DIR", "/tmp/zd", 1);
  EXPECT_EQ(plat::chooseDataFolder(std::nullopt), "/tmp/zd");
  EXPECT_EQ(plat::chooseDataFolder(std::string("/x")), "/x");
  unsetenv("ZEL_DATA_DIR");
  unsetenv("XDG_DATA_HOME");
}

TEST(IniFile, ParsesLikeAProfileFile) {
  plat::IniFile ini;
  ini.parse("\xEF\xBB\xBF; comment\r\n[Settings]\r\n  Key = value one  \r\nKEY=dup\r\nnoequals\r\n"
            "[settings]\r\nOther=2\r\n[Empty]\r\n");
  // The first of two equal keys wins, so KEY=dup is ignored, and the blanks around key and value
  // are dropped.
  EXPECT_EQ(ini.get("SETTINGS", "key"), "value one");
  EXPECT_EQ(ini.get("Settings", "Other"), "2");
  EXPECT_EQ(ini.sections().size(), 2u);
  EXPECT_TRUE(ini.set("New Section", "k", "v"));
  // A line break in a key or value would become a line of its own once serialized, here a forged
  // section or an extra key, so set refuses it.
  EXPECT_FALSE(ini.set("S", "k\n[x]", "v"));
  EXPECT_FALSE(ini.set("S", "k", "v\r\nx=y"));
  plat::IniFile again;
  again.parse(ini.serialize());
  EXPECT_EQ(again.get("new section", "K"), "v");
  EXPECT_EQ(again.get("Settings", "Key"), "value one");
  EXPECT_TRUE(again.removeSection("NEW section"));
  EXPECT_FALSE(again.removeSection("New Section"));
  EXPECT_FALSE(again.get("New Section", "k").has_value());
  // Settings and Empty remain; the refused calls above did not create a section S.
  EXPECT_EQ(again.sections().size(), 2u);
}

TEST(WakeWord, AWaiterWakesWhenTheWordMovesOnAndOnlyThen) {
  plat::WakeWord w;
  const uint32_t seen = w.value();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(w.waitPast(seen, std::chrono::milliseconds(20)));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    w.bump();
  });
  EXPECT_TRUE(w.waitPast(seen, std::chrono::seconds(30)));
  t.join();
  EXPECT_TRUE(w.waitPast(seen, std::chrono::milliseconds(0))) << "it has moved on already";
  EXPECT_FALSE(w.waitPast(w.value(), std::chrono::milliseconds(0)));

  // A bump that comes between the look and the sleep is never lost. The bumper waits for each
  // round to be handed to it, the first one too, so no bump comes before its look.
  std::atomic<uint32_t> handed{UINT32_MAX};
  std::thread bumper([&] {
    for (int i = 0; i < 2000; ++i) {
      while (handed.load() != static_cast<uint32_t>(i)) std::this_thread::yield();
      w.bump();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const uint32_t before = w.value();
    handed.store(static_cast<uint32_t>(i));
    // The bump may land before or during this call, and either must end it; a lost wake would sit
    // out the 30 seconds.
    ASSERT_TRUE(w.waitPast(before, std::chrono::seconds(30))) << "wake " << i;
  }
  bumper.join();
}

TEST(SyncEvent, AutoAndManualReset) {
  plat::SyncEvent autoEv(false, false), manual(true, false);
  EXPECT_FALSE(autoEv.wait(std::chrono::milliseconds(1)));
  std::thread t([&] {
    autoEv.set();
    manual.set();
  });
  EXPECT_TRUE(autoEv.wait(std::chrono::seconds(5)));
  // The successful wait has used up the signal; the manual event below stays set after its wait.
  EXPECT_FALSE(autoEv.isSet());
  EXPECT_TRUE(manual.wait(std::chrono::seconds(5)));
  EXPECT_TRUE(manual.isSet());
  t.join();
}
