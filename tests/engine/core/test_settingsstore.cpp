/*
 * Tests SettingsStore on real files: a test points a store at its own temporary folder, writes and
 * reads through the store's calls, and often looks at the disk to see where a value landed. The
 * section name picks the storage. "Settings" becomes text lines in settings.ini, other sections
 * get one .dat file per key, and the "Files" search folders have a file of their own in the root
 * folder. Return values depend on the path taken: a text read gives the buffer size, a raw read
 * the stored byte count, and -1 stands for a missing or refused value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "engine/core/settingsstore.h"
#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

using zel::SettingsStore;
using zeltest::TempDir;

namespace {

// The buffer starts full of 'x', so text that getReg failed to end with a NUL shows up as trailing
// x's. For a missing key the callers expect empty text, so getReg has to write a NUL even when it
// returns -1. For "Settings" the size counts characters, not bytes.
std::u16string getText(SettingsStore& s, const char16_t* key, int32_t size, int32_t* result) {
  std::u16string buf(static_cast<size_t>(size), u'x');
  *result = s.getReg(u"Settings", key, buf.data(), size);
  return std::u16string(buf.c_str());
}

}  // namespace

TEST(SettingsStore, TextAndIntegersRoundTripThroughTheIniFile) {
  TempDir d;
  SettingsStore s(d.path());
  // The result is the length passed in, 9 characters without a NUL, not the 18 bytes they take in
  // memory.
  EXPECT_EQ(s.setReg(u"Settings", u"Skin", u"Dark blue", 9), 9);
  EXPECT_EQ(s.setRegInt("Window Left", -1200), 1);
  // The prefix "noask: ", blank included, sends the value to the section [Don't Show Again] under
  // the rest of the name, here "5".
  EXPECT_EQ(s.setRegInt("noask: 5", 7), 1);

  int32_t r;
  EXPECT_EQ(getText(s, u"Skin", 260, &r), u"Dark blue");
  EXPECT_EQ(r, 260);  // the buffer size, not the text length
  EXPECT_EQ(s.getRegInt("Window Left", 0), -1200);
  EXPECT_EQ(s.getRegInt("WINDOW LEFT", 0), -1200);  // keys ignore letter case
  EXPECT_EQ(s.getRegInt("noask: 5", 0), 7);
  EXPECT_EQ(s.getRegInt("noask:5", 99), 99);  // without the blank it is a key of "Settings"

  std::string ini = zeltest::readFile(d.file("Settings/settings.ini"));
  // One search string covers both lines, so it also fixes their order and that they follow the
  // section header directly.
  EXPECT_NE(ini.find("[Settings]\nSkin=Dark blue\nWindow Left=-1200\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Don't Show Again]\n5=7\n"), std::string::npos) << ini;

  // A second store on the same folder (a restart) reads the same values.
  SettingsStore again(d.path());
  EXPECT_EQ(again.getRegInt("noask: 5", 0), 7);
  EXPECT_EQ(getText(again, u"Skin", 260, &r), u"Dark blue");
}

TEST(SettingsStore, MissingAndOddValues) {
  TempDir d;
  SettingsStore s(d.path());
  int32_t r;
  EXPECT_EQ(getText(s, u"Nothing", 260, &r), u"");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(s.getRegInt("Nothing", 42), 42);

  s.setReg(u"Settings", u"A", u"x", 1);
  EXPECT_EQ(getText(s, u"A", 260, &r), u"x");
  EXPECT_EQ(r, 260);
  s.setReg(u"Settings", u"Junk", u"12abc", 5);
  s.setReg(u"Settings", u"Word", u"abc", 3);
  // A number is read from the leading digits, so "12abc" gives 12. Text without digits gives 0 and
  // not the default of 5: the default is for a missing key.
  EXPECT_EQ(s.getRegInt("Junk", 0), 12);
  EXPECT_EQ(s.getRegInt("Word", 5), 0);
  EXPECT_EQ(getText(s, u"Junk", 3, &r), u"12");  // cut to the buffer with its NUL
  EXPECT_EQ(s.getReg(u"Data", u"never", nullptr, 0), -1);
  EXPECT_EQ(s.delReg(u"Data", u"never"), -1);

  SettingsStore noFolder("");
  EXPECT_EQ(noFolder.getReg(u"Settings", u"A", nullptr, 0), -1);
  EXPECT_EQ(noFolder.setReg(u"Data", u"A", "x", 1), -1);
}

TEST(SettingsStore, RawValuesAreByteExactAndShortReadsArePadded) {
  TempDir d;
  SettingsStore s(d.path());
  std::string rec(884, '\0');
  // The cast wraps at 256, and since 7 is odd the first 256 bytes take every byte value once, NUL
  // and newline included. A text conversion on the way would therefore change the record.
  for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<char>(i * 7);
  EXPECT_EQ(s.setReg(u"Data", u"zelpopt", rec.data(), 884), 884);
  EXPECT_EQ(zeltest::readFile(d.file("Settings/Data/zelpopt.dat")), rec);

  std::string back(884, 'z');
  EXPECT_EQ(s.getReg(u"Data", u"zelpopt", back.data(), 884), 884);
  EXPECT_EQ(back, rec);

  EXPECT_EQ(s.setReg(u"Data", u"short", rec.data(), 100), 100);
  // The 'z' filling shows which bytes the read touched: 100 come from the file and the other 784
  // of the 884 must be zeroed, while the result stays 100.
  std::string padded(884, 'z');
  EXPECT_EQ(s.getReg(u"Data", u"short", padded.data(), 884), 100);
  EXPECT_EQ(padded.substr(0, 100), rec.substr(0, 100));
  EXPECT_EQ(padded.substr(100), std::string(784, '\0'));

  // A null pointer with length 0 stores an empty value. Reading it gives 0, which tells it from a
  // missing value's -1.
  EXPECT_EQ(s.setReg(u"Data", u"empty", nullptr, 0), 0);
  EXPECT_EQ(s.getReg(u"Data", u"empty", back.data(), 4), 0);

  // A missing value also gives a nonzero result (-1), so the file check on the next line is what
  // proves the deletion.
  EXPECT_NE(s.delReg(u"Data", u"short"), 0);
  EXPECT_FALSE(plat::fileExists(d.file("Settings/Data/short.dat")));
  EXPECT_EQ(s.delReg(u"Data", u"short"), -1);
}

TEST(SettingsStore, FirstWriteMakesTheDataFolderTree) {
  TempDir d;
  // Neither "new" nor "new/data" exists yet, so the store has to make the parent folders too.
  std::string root = d.file("new/data");
  SettingsStore s(root);
  EXPECT_EQ(s.setRegInt("Running", 1), 1);
  for (const char* sub : {"Backgrounds", "Backgrounds/custom", "Layouts", "Profiles",
                          "Profiles/Polaroids", "Profiles/WebTemp", "Settings", "Settings/Data",
                          "Settings/Files"})
    EXPECT_TRUE(plat::isDirectory(root + "/" + sub)) << sub;
  struct stat st {};
  ASSERT_EQ(::stat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Writes leave no temporary files behind.
  EXPECT_EQ(zeltest::listFolder(root + "/Settings"),
            (std::vector<std::string>{"Data", "Files", "settings.ini"}));
}

TEST(SettingsStore, SearchFoldersLiveInTheirOwnFileAndMoveThereOnce) {
  TempDir d;
  SettingsStore s(d.path());
  ASSERT_TRUE(plat::makeDirectories(d.file("Settings/Files")));
  const char16_t folders[] = u"/music/karaoke\n/music/dj";
  zeltest::writeFile(d.file("Settings/Files/Search Folders.dat"),
                     std::string(reinterpret_cast<const char*>(folders), sizeof folders));
  std::u16string buf(64, u'\0');
  // The read itself moves the file. The text has 24 characters and a NUL, so 50 bytes come back;
  // the size passed is in bytes here, 128 for 64 characters.
  EXPECT_EQ(s.getReg(u"Files", u"Search Folders", buf.data(), 128), int32_t(sizeof folders));
  EXPECT_EQ(std::u16string(buf.c_str()), folders);
  EXPECT_TRUE(plat::fileExists(d.file("searchfolders.dat")));
  EXPECT_FALSE(plat::fileExists(d.file("Settings/Files/Search Folders.dat")));

  EXPECT_EQ(s.setReg(u"Files", u"Search Folders", u"/x", 4), 4);
  EXPECT_EQ(zeltest::readFile(d.file("searchfolders.dat")), std::string("/\0x\0", 4));
  // "files" in lower case is an ordinary section.
  EXPECT_EQ(s.setReg(u"files", u"Search Folders", "ab", 2), 2);
  EXPECT_TRUE(plat::fileExists(d.file("Settings/files/Search Folders.dat")));
}

TEST(SettingsStore, RefusesNamesThatWouldLeaveTheirFolderOrInjectLines) {
  TempDir d;
  SettingsStore s(d.path());
  struct Case {
    const char16_t* section;
    const char16_t* key;
  } cases[] = {{u"..", u"x"}, {u"Data", u".."}, {u"Data", u"a/b"}, {u"../../etc", u"x"},
               {u"Da\\ta", u"x"}, {u"", u"x"}, {u"Data", u""}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.setReg(c.section, c.key, "x", 1), -1);
    char b[4];
    EXPECT_EQ(s.getReg(c.section, c.key, b, 4), -1);
  }
  // Nothing but the two standard folders exists, so no refused write left a file or a section
  // folder.
  EXPECT_EQ(zeltest::listFolder(d.path() + "/Settings"), (std::vector<std::string>{"Data", "Files"}));

  // An equals sign would end the key early when the line is read back, and a key in brackets would
  // read as a section header.
  EXPECT_EQ(s.setReg(u"Settings", u"a=b", u"1", 1), -1);
  EXPECT_EQ(s.setReg(u"Settings", u"[x]", u"1", 1), -1);
  // The newline lies within the 8 characters passed, which is enough for the refusal. The next
  // check shows that no remembered answer got in.
  EXPECT_EQ(s.setReg(u"Settings", u"Name", u"x\n[Don't Show Again]\n1=1", 8), -1);
  EXPECT_EQ(s.areThereQuestions(), 0);
}

TEST(SettingsStore, ReportsFailedWrites) {
  TempDir d;
  SettingsStore s(d.path());
  // A file where the section's folder should be: the folder cannot be made.
  ASSERT_TRUE(plat::makeDirectories(d.file("Settings")));
  zeltest::writeFile(d.file("Settings/Blocked"), "file");
  EXPECT_EQ(s.setReg(u"Blocked", u"key", "abc", 3), -1);
  EXPECT_EQ(zeltest::readFile(d.file("Settings/Blocked")), "file");

  // A folder where settings.ini should be: the text cannot be written.
  ASSERT_TRUE(plat::makeDirectory(d.file("Settings/settings.ini")));
  EXPECT_EQ(s.setReg(u"Settings", u"Key", u"v", 1), -1);
  // The same failed write is reported as 0 here and as -1 by setReg.
  EXPECT_EQ(s.setRegInt("Key", 1), 0);
}

TEST(SettingsStore, RememberedAnswers) {
  TempDir d;
  SettingsStore s(d.path());
  EXPECT_EQ(s.areThereQuestions(), 0);
  s.setRegInt("noask: Invalid Indexed Files", 99);
  EXPECT_GT(s.areThereQuestions(), 0);
  EXPECT_EQ(s.resetQuestions(), 0);
  EXPECT_EQ(s.areThereQuestions(), 0);
  EXPECT_EQ(s.getRegInt("noask: Invalid Indexed Files", -1), -1);
  s.setRegInt("Kept", 3);
  EXPECT_EQ(s.getRegInt("Kept", 0), 3);
}

TEST(SettingsStore, PicksUpAChangeMadeByAnotherWriter) {
  TempDir d;
  SettingsStore a(d.path()), b(d.path());
  a.setRegInt("Volume", 1);
  EXPECT_EQ(b.getRegInt("Volume", 0), 1);
  // Both values have one digit, so the file keeps its size. A store that compared sizes alone
  // would go on returning 1.
  a.setRegInt("Volume", 2);
  EXPECT_EQ(b.getRegInt("Volume", 0), 2);
}
