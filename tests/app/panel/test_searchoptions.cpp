// The database options as a presenter: what it loads, the folders it adds and refuses, the save
// and what a save that stops leaves, the closing question and the flags that choose the next run.
#include <gtest/gtest.h>

#include <QDir>

#include "app/panel/frmsearchoptions.h"
#include "app/shell/mdlapi.h"
#include "tests/app/shell_fixture.h"

namespace zel::app {
namespace {

namespace m = mdlAPI;

// Reads the value as raw UTF-16. The length passed is (4096 - 1) * 2 = 8190 bytes, so the last
// unit stays zero and fromUtf16 finds its end. The folders are separated by line feeds; empty
// parts are skipped, so an empty value gives an empty list and not one blank folder.
QStringList storedFolders() {
  std::vector<char16_t> buffer(4096, u'\0');
  zelGetReg(u"Files", u"Search Folders", buffer.data(), static_cast<int32_t>((buffer.size() - 1) * 2));
  return QString::fromUtf16(buffer.data()).split(u'\n', Qt::SkipEmptyParts);
}

// The stubbed services read and count through the fixture's own members, so a test can change
// picks, missing or resetResult after make() and the presenter sees it at its next call. The
// counters add up over all presenters made in one test.
class SearchOptionsTest : public ::testing::Test {
 protected:
  // Settings and the two flags outlive a presenter, so each is put back here; otherwise Form_Load
  // would pick up the folders and choices an earlier test saved.
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    const std::u16string none;
    zelSetReg(u"Files", u"Search Folders", none.data(), 0);
    zelSetRegInt("Search Reindex Count", 0);
    m::SaveSetting(QStringLiteral("Files"), QStringLiteral("Search Folder Last Added"), QString());
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Search SOD"), QStringLiteral("1"));
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Search Limit"), QStringLiteral("250"));
    sChanged = false;
    onlychecked = false;
  }
  // Every call loads from the stored settings, so a second make() acts as opening the dialog
  // again. The lambdas hold the fixture and not the presenter, which lets the presenter be moved
  // out on return.
  SearchOptionsPresenter make() {
    SearchOptionsPresenter::Services s;
    // Answers with the next pick and notes where the chooser was told to start. With no picks left
    // it returns an empty string, which stands for Cancel and ends an add that would otherwise ask
    // again.
    s.chooseFolder = [this](const QString&, const QString& start) {
      starts << start;
      return picks.isEmpty() ? QString() : picks.takeFirst();
    };
    s.findMissingFolder = [this] { return missing; };
    s.deleteIndex = [this] {
      ++resets;
      return resetResult;
    };
    s.close = [this] { ++closes; };
    SearchOptionsPresenter p(std::move(s));
    p.Form_Load();
    return p;
  }
  QStringList picks, starts;
  QString missing;
  int32_t resetResult = 0;
  int resets = 0, closes = 0;
  zeltest::TempDir music;
};

TEST_F(SearchOptionsTest, AddRefusesTheSystemAndDuplicatesAndRemembersTheParent) {
  shelltest::RecordedBoxes boxes(kZelIdOk);
  const QString a = QString::fromStdString(music.file("a"));
  QDir().mkpath(a);
  // "/" and a system tree are refused with a reason, and the chooser comes again.
  picks = {QStringLiteral("/"), QStringLiteral("/usr/share"), a};
  SearchOptionsPresenter p = make();
  // One click uses up all three picks: two refusals, each with its box, then the folder that is
  // taken. Hence two boxes and one folder below.
  p.cmdAdd_Click();
  ASSERT_EQ(p.folders.size(), 1u);
  // Paths are kept with a closing slash, although the chooser gave none.
  EXPECT_EQ(p.folders[0].path, a + u'/');
  EXPECT_EQ(shelltest::boxes().size(), 2u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Cannot Index System Folder");
  EXPECT_TRUE(sChanged);
  EXPECT_EQ(p.saveCaption, QStringLiteral("Save && Reindex"));
  EXPECT_EQ(m::GetSetting(QStringLiteral("Files"), QStringLiteral("Search Folder Last Added"), {}),
            QString::fromStdString(music.path()) + u'/');
  // The same folder again, with or without its slash, is refused.
  picks = {a, QString()};
  // The duplicate brings its box and the chooser once more; the empty pick then ends the add. The
  // chooser starts at the parent remembered by the first add.
  p.cmdAdd_Click();
  EXPECT_EQ(p.folders.size(), 1u);
  EXPECT_EQ(shelltest::boxes().back().title, "Quintaro Studio: Folder Already Added");
  EXPECT_EQ(starts.last(), QString::fromStdString(music.path()) + u'/');
  // A refused root counts with or without its slash and with anything below it, but by whole
  // folder names: "/usr/" is refused while "/usrlocal", which merely begins with the same letters,
  // passes.
  for (const char* f : {"/", "/proc", "/sys/x", "/dev", "/usr/", "/etc", "/boot/grub"})
    EXPECT_TRUE(SearchOptionsPresenter::isRefusedFolder(QString::fromUtf8(f))) << f;
  for (const char* f : {"/music", "/usrlocal", "/media/disk/", "/home/dj/Songs"})
    EXPECT_FALSE(SearchOptionsPresenter::isRefusedFolder(QString::fromUtf8(f))) << f;
}

TEST_F(SearchOptionsTest, SaveStoresTheFoldersAndTheChoicesThenCloses) {
  shelltest::RecordedBoxes boxes(kZelIdOk);
  picks = {QStringLiteral("/music/one"), QStringLiteral("/music/two")};
  SearchOptionsPresenter p = make();
  p.cmdAdd_Click();
  p.cmdAdd_Click();
  // The second folder is the one checked, so the stored entry below shows that "Search Reindex"
  // entries are numbered from 1 by checked folders and not by their place in the list.
  p.lstFolders_ItemCheck(1, true);
  p.chkSOD_Click(false);
  // Entry 2 of the limit list is stored as its value, "500", not as its index; the load further
  // down turns it back into 2.
  p.cmbLimit_Click(2);
  p.Command2_Click();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(storedFolders(), (QStringList{QStringLiteral("/music/one/"), QStringLiteral("/music/two/")}));
  EXPECT_EQ(zelGetRegInt("Search Reindex Count", -1), 1);
  EXPECT_EQ(m::GetSetting(QStringLiteral("Files"), QStringLiteral("Search Reindex 1"), {}), QStringLiteral("/music/two/"));
  EXPECT_EQ(zelGetRegInt("Search SOD", -1), 0);
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Search Limit"), {}), QStringLiteral("500"));
  // The flags choose an index of all folders (mode 0).
  EXPECT_TRUE(sChanged);
  EXPECT_FALSE(onlychecked);
  // Loaded again, the dialog shows what was stored.
  SearchOptionsPresenter again = make();
  ASSERT_EQ(again.folders.size(), 2u);
  EXPECT_FALSE(again.folders[0].checked);
  EXPECT_TRUE(again.folders[1].checked);
  EXPECT_FALSE(again.chkSOD.value);
  EXPECT_FALSE(again.limitEnabled);
  EXPECT_EQ(again.limitIndex, 2);
  EXPECT_FALSE(sChanged);
}

TEST_F(SearchOptionsTest, RemoveAsksAndTheCheckedFoldersAloneGiveModeOne) {
  picks = {QStringLiteral("/music/one"), QStringLiteral("/music/two")};
  {
    // The first presenter stores two folders with the first one checked and closes once; the block
    // ends its message boxes before the next ones start.
    shelltest::RecordedBoxes boxes(kZelIdOk);
    SearchOptionsPresenter p = make();
    p.cmdAdd_Click();
    p.cmdAdd_Click();
    p.lstFolders_ItemCheck(0, true);
    p.Command2_Click();
  }
  shelltest::RecordedBoxes no(kZelIdNo);
  SearchOptionsPresenter p = make();
  p.lstFolders_Click(0);
  p.cmdRemove_Click();
  EXPECT_EQ(p.folders.size(), 2u);  // No keeps it
  EXPECT_FALSE(sChanged);
  EXPECT_TRUE(p.updateCheckedEnabled);
  shelltest::RecordedBoxes yes(kZelIdOk);
  // Updating the checked folders saves and closes as well, the second close in this test. sChanged
  // and onlychecked both set is mode 1.
  p.cmdUpdateChecked_Click();
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(sChanged);
  EXPECT_TRUE(onlychecked);
  // Neither a change nor a refresh: only stage 2 (mode 2); the close asks nothing.
  SearchOptionsPresenter quiet = make();
  shelltest::boxes().clear();
  EXPECT_TRUE(quiet.Form_QueryUnload());
  EXPECT_TRUE(shelltest::boxes().empty());
  EXPECT_FALSE(sChanged);
  quiet.lstFolders_Click(1);
  quiet.cmdRemove_Click();
  ASSERT_EQ(quiet.folders.size(), 1u);
  EXPECT_EQ(quiet.folders[0].path, QStringLiteral("/music/one/"));
}

TEST_F(SearchOptionsTest, AFailedResetKeepsTheDialogOpenAndTheCloseStillAsks) {
  picks = {QStringLiteral("/music/one")};
  shelltest::RecordedBoxes yes(kZelIdOk);
  SearchOptionsPresenter p = make();
  p.cmdAdd_Click();
  p.chkReset_Click(true);
  EXPECT_TRUE(p.chkReset.value);
  // A result below zero is a failed reset. The save stops there: nothing is closed, and savingNow
  // and sChanged are cleared so the dialog can be used again.
  resetResult = -1;
  p.Command2_Click();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(p.savingNow);
  EXPECT_FALSE(sChanged);
  // The folder added is still unsaved: the close asks, and No drops it.
  p.optionChanged(p.chkSpin, false);
  shelltest::RecordedBoxes no(kZelIdNo);
  // True lets the close go on. After No that is so although the added folder is dropped, and the
  // store still holds no folder.
  EXPECT_TRUE(p.Form_QueryUnload());
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Confirm Exit");
  EXPECT_TRUE(storedFolders().isEmpty());
}

TEST_F(SearchOptionsTest, AMissingFolderRefusedForAResetKeepsTheDialogOpen) {
  picks = {QStringLiteral("/music/one")};
  shelltest::RecordedBoxes yes(kZelIdOk);
  SearchOptionsPresenter p = make();
  p.cmdAdd_Click();
  p.chkReset_Click(true);
  missing = QStringLiteral("/media/usb/");
  shelltest::RecordedBoxes no(kZelIdNo);
  // The missing folder is found before the index is deleted, so answering No costs nothing: the
  // reset count stays 0 and the reset box is unchecked.
  p.Command2_Click();
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(p.savingNow);
  EXPECT_FALSE(p.chkReset.value);
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_NE(shelltest::boxes()[0].text.find("/media/usb/"), std::string::npos);
  // Yes to the closing question saves and closes: without the reset, the missing folder is told.
  shelltest::RecordedBoxes yes2(kZelIdOk);
  // False here because the save has already closed the dialog through its own service; closes is
  // 1, not 2.
  EXPECT_FALSE(p.Form_QueryUnload());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(storedFolders(), QStringList{QStringLiteral("/music/one/")});
}

}  // namespace
}  // namespace zel::app
