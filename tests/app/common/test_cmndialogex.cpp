// The file dialog object's properties and records, without showing a dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "app/common/cmndialogex.h"
#include "tests/app/common/commontest.h"

using zel::app::CmnDialogEx;

TEST(CmnDialogEx, ANewObjectAndItsPropertyRules) {
  commontest::ensureApp();
  CmnDialogEx d;
  EXPECT_EQ(d.Version(), 9);
  EXPECT_FALSE(d.CancelError());
  EXPECT_EQ(d.MaxFileSize(), 520);
  EXPECT_EQ(d.FileTitle(), QString());
  EXPECT_EQ(d.Filter(), QString());
  EXPECT_EQ(d.MinimumBufferSizeRequired(), 0);

  d.setMaxFileSize(-5);
  EXPECT_EQ(d.MaxFileSize(), 520);
  d.setFilterIndex(0);
  EXPECT_EQ(d.FilterIndex(), 1);
  d.setCancelError(true);
  EXPECT_TRUE(d.CancelError());
  d.setFlagsDialogEx(0x3);
  EXPECT_EQ(d.FlagsDialogEx(), 0x2);
  // Help button, hook, template and long-name bits mean nothing here.
  d.setFlagsDialog(0x10 | 0x400 | 0x200 | 0x800);
  EXPECT_EQ(d.FlagsDialog(), 0xA00);

  // A written name is no dialog result: it has no title.
  d.setFileName(QStringLiteral("/music/a.mp3"));
  EXPECT_EQ(d.FileTitle(), QString());

  // Folders: a path as it is, a named folder's identifier, and nothing else.
  struct Case {
    const char* written;
    QString read;
  } cases[] = {
      {"/music/Songs", QStringLiteral("/music/Songs")},
      {"{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
      {"5", QString()},
      {"Songs", QString()},
      {"", QString()},
  };
  for (const Case& c : cases) {
    d.setInitDir(QString::fromUtf8(c.written));
    EXPECT_EQ(d.InitDir(), c.read) << c.written;
  }

  d.Tag = QStringLiteral("x");
  d.Clear();
  EXPECT_FALSE(d.CancelError());
  EXPECT_EQ(d.Tag, QString());
  EXPECT_EQ(d.Version(), 9);
  EXPECT_EQ(d.FlagsDialog(), 0);

  EXPECT_EQ(d.CreateClientDataGUID({}), QString());
  EXPECT_EQ(d.CreateClientDataGUID("Songs"), d.CreateClientDataGUID("Songs", QCoreApplication::applicationName()));
}

TEST(CmnDialogEx, CustomModesAndTheirRefusals) {
  commontest::ensureApp();
  {
    CmnDialogEx d;
    ASSERT_TRUE(d.Controls_SetCustomMode(CmnDialogEx::BasketFiles, "", "", true, "%S picked"));
    EXPECT_FALSE(d.Controls_SetCustomMode(CmnDialogEx::BasketFiles)) << "a second mode";
    // The OK button's label, the custom OK button and the count caption.
    int32_t n = -1;
    EXPECT_EQ(d.Controls_TypeOf(0, n), 5);
    EXPECT_EQ(n, 0);
    const auto* ok = d.recordFor(int32_t(0x80000000u));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->caption, QStringLiteral("OK"));
    const auto* count = d.recordFor(int32_t(0x80000001u));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->caption, QStringLiteral("%s picked"));
  }
  {
    CmnDialogEx d;
    ASSERT_TRUE(d.Controls_SetCustomMode(CmnDialogEx::BasketFiles, "", "", true, "no placeholder"));
    EXPECT_EQ(d.recordFor(int32_t(0x80000001u))->caption, QStringLiteral("%s items selected"));
  }
  {
    CmnDialogEx d;
    EXPECT_FALSE(d.Controls_SetCustomMode(12345));
    ASSERT_TRUE(d.Controls_Add(0, 1, zel::app::KindCheckButton, "Loop"));
    EXPECT_FALSE(d.Controls_SetCustomMode(CmnDialogEx::SelectFolders)) << "after controls";
    int32_t n = 7;
    EXPECT_EQ(d.Controls_TypeOf(0, n), -1);
    EXPECT_EQ(n, 0);
  }
}

TEST(CmnDialogEx, ControlsAddTypeOfSetAndGet) {
  commontest::ensureApp();
  CmnDialogEx d;
  using namespace zel::app;
  struct Case {
    int container, id, kind;
    const char* caption;
    QVariantList items;
    bool added;
  } cases[] = {
      {0, 10, KindMenu, "", {"a"}, false},          // a menu needs a caption
      {0, 11, KindComboBox, "", {}, false},         // a combo box needs items
      {0, 12, KindCancelLabel, "Stop", {}, true},   // version 9 has the cancel label
      {0, 13, KindCancelLabel, "Again", {}, false}, // only one
      {0, 14, KindComboBox, "", {QStringList{"Low", "Mid", "High", "Max"}}, true},
      {0, 15, KindCheckButton, "Keep", {}, true},
      {15, 16, KindText, "inside", {}, false},      // a container that is no group
      {0, 17, KindComboBox, "", {QVariant(QVariantList{1, 2})}, false},  // an item that is no text
      {0, 18, 12, "x", {}, false},
      {0, 0, KindGroup, "Group", {}, false},        // neither id
      {20, 0, KindGroup, "Options", {}, true},
      {20, 21, KindPushButton, "Go", {}, true},
      {20, 22, KindOkButton, "Open", {}, false},    // never in a group
      {0, 0x10000000, KindText, "x", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(d.Controls_Add(c.container, c.id, c.kind, QString::fromUtf8(c.caption), c.items), c.added) << c.id;

  int32_t n = -1;
  EXPECT_EQ(d.Controls_TypeOf(14, n), KindComboBox);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(d.Controls_TypeOf(99, n), -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(d.Controls_TypeOf(20, n), KindGroup);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d.Controls_PropertyGet(20, 6, 0).toInt(), 21);

  // The check button's value, as 1, and it stays a check button.
  d.Controls_PropertySet(15, 4, true);
  EXPECT_EQ(d.Controls_PropertyGet(15, 4).toInt(), 1);
  EXPECT_EQ(d.Controls_TypeOf(15, n), KindCheckButton);

  // One item disabled leaves the others enabled.
  d.Controls_PropertySet(14, 1, false, 2);
  EXPECT_FALSE(d.Controls_PropertyGet(14, 1, 2).toBool());
  for (int i : {0, 1, 3}) EXPECT_TRUE(d.Controls_PropertyGet(14, 1, i).toBool()) << i;
  EXPECT_EQ(d.Controls_PropertyGet(14, 3, 1).toString(), QStringLiteral("Mid"));

  // No selection, then a selection again: the item counts as selected.
  d.Controls_PropertySet(14, 4, -1);
  EXPECT_EQ(d.Controls_PropertyGet(14, 4).toInt(), -1);
  d.Controls_PropertySet(14, 4, 2);
  EXPECT_EQ(d.Controls_PropertyGet(14, 4).toInt(), 2);
  EXPECT_FALSE(d.recordFor(14)->has(zel::app::ctl::kNoSelection));

  // Through a group to its member.
  d.Controls_PropertySet(20, 3, QStringLiteral("Run"), 0);
  EXPECT_EQ(d.Controls_PropertyGet(21, 3).toString(), QStringLiteral("Run"));
  d.Controls_PropertySet(21, 5, QStringLiteral("tag"));
  EXPECT_EQ(d.Controls_PropertyGet(21, 5).toString(), QStringLiteral("tag"));
  // Prominence only for the kinds that can have it.
  d.Controls_PropertySet(12, 0, true);
  EXPECT_FALSE(d.Controls_PropertyGet(12, 0).toBool());
  d.Controls_PropertySet(15, 0, true);
  EXPECT_TRUE(d.Controls_PropertyGet(15, 0).toBool());

  // The read-only option: one only, and its own default caption.
  EXPECT_TRUE(d.Controls_AddReadOnlyOption(30));
  EXPECT_FALSE(d.Controls_AddReadOnlyOption(31));
  EXPECT_EQ(d.Controls_PropertyGet(30, 3).toString(), QStringLiteral("Open as &read-only"));
}

TEST(CmnDialogEx, RootFolderAndPlaces) {
  commontest::ensureApp();
  zeltest::TempDir dir;
  QDir().mkpath(QString::fromStdString(dir.file("a")));
  QDir().mkpath(QString::fromStdString(dir.file("b")));
  const QString a = QString::fromStdString(dir.file("a")), b = QString::fromStdString(dir.file("b"));
  CmnDialogEx d;
  EXPECT_TRUE(d.SetRootFolder(a + u'/'));
  EXPECT_EQ(d.rootFolder(), a);
  EXPECT_FALSE(d.SetRootFolder(QStringLiteral("Music")));
  EXPECT_EQ(d.rootFolder(), QString());

  EXPECT_FALSE(d.SetNavFolders(true, {}));
  EXPECT_TRUE(d.SetNavFolders(true, {a, QString(), QStringLiteral("/no/such/folder"), b}));
  EXPECT_EQ(d.navigationPlaces(), (QStringList{a, b}));
  EXPECT_TRUE(d.DialogState() & CmnDialogEx::kPlacesAtTop);
  // Back to the bottom.
  EXPECT_TRUE(d.SetNavFolders(false, {a}));
  EXPECT_FALSE(d.DialogState() & CmnDialogEx::kPlacesAtTop);
  // Folder and alias pairs; a last folder without an alias is taken too.
  EXPECT_TRUE(d.SetNavFoldersEx(false, {a, QStringLiteral("Karaoke"), b}));
  EXPECT_EQ(d.navigationPlaces(), (QStringList{a, b}));
  EXPECT_EQ(d.navigationAliases(), (QStringList{"Karaoke", ""}));
}
