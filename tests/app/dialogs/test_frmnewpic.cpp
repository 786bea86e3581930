// The guest picture review and the singer picker on the test data folder: the empty state, the
// first selection, a name that matches only in letter case, what each action does to the files,
// an upload that cannot be read, the question before a waiting picture is replaced; the picker's
// first entry by its hint and its three ways of giving no name.
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <QGroupBox>

#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/frmpicksinger.h"
#include "tests/app/dialogs/dialogtest.h"

namespace {

using namespace dialogtest;
using zel::app::frmNewPic;
using zel::app::frmPickSinger;

// Fixture that gives each test an empty singer store, an empty upload folder and no remembered
// name. All three live outside the dialog, so without the cleaning one test's singers and pictures
// would turn up in the next.
class SingerDialogs : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    clearSingers();
    webTemp = m::DataFolder + QStringLiteral("/Profiles/WebTemp");
    QDir(webTemp).removeRecursively();
    QDir().mkpath(webTemp);
    // pName is static and the dialog uses it while it is built to choose the first row, so a name
    // left by an earlier test would change the selection.
    frmNewPic::pName.clear();
  }
  void TearDown() override {
    clearSingers();
    QDir(webTemp).removeRecursively();
    DialogTest::TearDown();
  }
  static void clearSingers() {
    // Counting down means that removing one singer cannot shift the indices still to be visited.
    // An empty store starts at -1 and skips the loop.
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  static int32_t addSinger(const char16_t* name) { return sngAddSinger(name); }
  // A picture a guest sent, in one colour.
  QString upload(const QString& name, QRgb colour = 0xFFCC3333) {
    // The file's base name is the singer's name as the guest gave it, and the dialog lists it in
    // that spelling. Tests that must tell two pictures apart pass different colours, since the
    // size is fixed.
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = webTemp + u'/' + name + QStringLiteral(".jpg");
    EXPECT_TRUE(img.save(path, "JPG"));
    return path;
  }
  // Saved pictures are .bmp files directly in Profiles, while uploads wait as .jpg files in
  // WebTemp below it. The name goes into the path as given, letter case included.
  static QString picture(const QString& singer) {
    return m::DataFolder + QStringLiteral("/Profiles/") + singer + QStringLiteral(".bmp");
  }
  // A file that cannot be opened gives an empty digest, so two missing files compare as equal. A
  // test that wants to prove a picture unchanged has to know first that it exists.
  static QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
  }
  static QStringList rows(const frmNewPic& f) {
    QStringList r;
    for (int i = 0; i < f.lstPics->topLevelItemCount(); ++i) r << f.lstPics->topLevelItem(i)->text(0);
    return r;
  }
  // isHidden is asked instead of isVisible because these tests don't show the dialog, and a child
  // of a window that is not shown is never visible.
  static bool offersSavedSinger(const frmNewPic& f) {
    return !f.cmdOK->isHidden() && !f.opUseWhich[0]->isHidden() && !f.imgOldPic->isHidden() &&
           f.lNoSinger->isHidden() && f.cmdSaveSinger->isHidden() && f.cmdDiscard->isHidden();
  }
  // Sorted by name, so comparisons don't depend on the order in which the file system returns its
  // entries.
  QStringList waiting() const { return QDir(webTemp).entryList(QDir::Files, QDir::Name); }

  QString webTemp;
};

TEST_F(SingerDialogs, WithNothingWaitingOnlyTheNoticeShows) {
  frmNewPic f;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("New Web-Submitted Pictures"));
  EXPECT_TRUE(f.lstPics->isHidden());
  EXPECT_TRUE(f.Frame1->isHidden());
  EXPECT_FALSE(f.Label1->isHidden());
  EXPECT_EQ(f.Label1->text(), QStringLiteral("No New Pictures Submitted"));
  EXPECT_FALSE(f.shBox->isHidden());
  EXPECT_FALSE(f.chkAutoAdd->isHidden());
  EXPECT_FALSE(f.cmdCancel->isHidden());
}

TEST_F(SingerDialogs, TheOpenersNameIsSelectedFirstAndALetterCaseMatchIsTheSavedSinger) {
  addSinger(u"Amy");
  upload(QStringLiteral("Zed"));
  upload(QStringLiteral("amy"));
  upload(QStringLiteral("Bob"));
  // BOB differs from the upload's name only in letter case. The row is still found, and pName then
  // takes over the row's own spelling, Bob.
  frmNewPic::pName = QStringLiteral("BOB");
  {
    frmNewPic f;
    EXPECT_EQ(rows(f), (QStringList{"amy", "Bob", "Zed"})) << "by name, ignoring case";
    EXPECT_EQ(f.lstPics->currentItem()->text(0), QStringLiteral("Bob"));
    EXPECT_EQ(frmNewPic::pName, QStringLiteral("Bob"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("Bob's Submitted Picture"));
    EXPECT_FALSE(f.lNoSinger->isHidden());
    EXPECT_FALSE(f.cmdSaveSinger->isHidden());
    EXPECT_TRUE(f.cmdOK->isHidden());
    // Bob is not in the singer store, so there is no old picture to choose and the marker stands
    // at the new one.
    EXPECT_EQ(f.Shape1->x(), frmNewPic::kChosenNew);
  }
  // No row has this name, so the selection falls back to the first row, amy.
  frmNewPic::pName = QStringLiteral("nobody");
  frmNewPic f;
  EXPECT_EQ(f.lstPics->currentItem()->text(0), QStringLiteral("amy"));
  EXPECT_TRUE(offersSavedSinger(f)) << "amy is Amy";
  EXPECT_TRUE(f.opUseWhich[1]->isChecked());
  f.opUseWhich[0]->setChecked(true);
  // setChecked does not emit clicked, so the click handler is called by hand before the marker is
  // checked.
  f.opUseWhich_Click(0);
  EXPECT_EQ(f.Shape1->x(), frmNewPic::kChosenOld);
  // Close forgets the name; the close box keeps it.
  f.cmdCancel_Click();
  EXPECT_TRUE(frmNewPic::pName.isEmpty());
}

// One dialog works through four uploads in row order: amy is accepted, Bob2 saved as a singer, Old
// discarded and Zed renamed. Each finished upload hands the selection to the next row. The ASSERTs
// on pName confirm that before the next action, which would otherwise work on the wrong file.
TEST_F(SingerDialogs, EachActionLeavesTheFilesAsItSays) {
  const int32_t amy = addSinger(u"Amy");
  ASSERT_GE(amy, 0);
  upload(QStringLiteral("amy"));
  upload(QStringLiteral("Bob2"));
  upload(QStringLiteral("Old"));
  upload(QStringLiteral("Zed"), 0xFF33CC33);
  frmNewPic f;
  // The new picture for Amy, who has none: the store's spelling names her picture.
  ASSERT_EQ(frmNewPic::pName, QStringLiteral("amy"));
  f.cmdOK_Click();
  EXPECT_TRUE(QFileInfo::exists(picture(QStringLiteral("Amy"))));
  // This can hold only on a file system that tells letter case apart; elsewhere amy.bmp would find
  // Amy.bmp.
  EXPECT_FALSE(QFileInfo::exists(picture(QStringLiteral("amy"))));
  EXPECT_EQ(sngIsSingerPic(sngGetSingerID(u"Amy"), 0), 1);
  EXPECT_TRUE(panel.called("newWebPic amy 0"));
  EXPECT_TRUE(panel.called("UpdateList 1"));
  EXPECT_EQ(waiting(), (QStringList{"Bob2.jpg", "Old.jpg", "Zed.jpg"}));
  // Bob2 becomes a saved singer with the picture.
  ASSERT_EQ(frmNewPic::pName, QStringLiteral("Bob2"));
  f.cmdSaveSinger_Click();
  EXPECT_GE(sngGetSingerID(u"Bob2"), 0);
  EXPECT_TRUE(QFileInfo::exists(picture(QStringLiteral("Bob2"))));
  EXPECT_EQ(waiting(), (QStringList{"Old.jpg", "Zed.jpg"}));
  // Discard asks; No keeps it, Yes deletes it.
  ASSERT_EQ(frmNewPic::pName, QStringLiteral("Old"));
  answer({kZelIdNo});
  f.cmdDiscard_Click();
  EXPECT_EQ(waiting(), (QStringList{"Old.jpg", "Zed.jpg"}));
  // The recorded boxes add up over the whole test, so a count of one also shows that accepting and
  // saving asked nothing.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Confirm Picture Delete");
  EXPECT_EQ(boxes()[0].text, "Do you wish to delete This Picture?\r\n\r\nNOTE: It is possible that a new customer "
                             "submitted a photo before they submitted a song...");
  answer({kZelIdYes});
  f.cmdDiscard_Click();
  EXPECT_EQ(waiting(), (QStringList{"Zed.jpg"}));
  // Zed's picture goes to Amy; a cancelled picker changes nothing.
  f.pickSinger = [](QWidget*, const QString& hint) {
    EXPECT_EQ(hint, QStringLiteral("Zed"));
    return QString();
  };
  // An empty name from the picker counts as a cancel, so the row and the file keep the name Zed.
  f.cmdChangeName_Click();
  EXPECT_EQ(rows(f), QStringList{"Zed"});
  f.pickSinger = [](QWidget*, const QString&) { return QStringLiteral("Amy"); };
  // The rename moves Zed.jpg to Amy.jpg. That name matches a saved singer, so the choice between
  // old and new picture appears.
  f.cmdChangeName_Click();
  EXPECT_EQ(rows(f), QStringList{"Amy"});
  EXPECT_EQ(frmNewPic::pName, QStringLiteral("Amy"));
  EXPECT_EQ(waiting(), (QStringList{"Amy.jpg"}));
  EXPECT_TRUE(offersSavedSinger(f));
  // Kept: the upload goes, Amy's picture stays as it was.
  const QByteArray before = digest(picture(QStringLiteral("Amy")));
  f.opUseWhich[0]->setChecked(true);
  f.cmdOK_Click();
  EXPECT_TRUE(waiting().isEmpty());
  EXPECT_EQ(digest(picture(QStringLiteral("Amy"))), before);
  // The last one handled: the notice, and the dialog stays.
  EXPECT_FALSE(f.Label1->isHidden());
  EXPECT_TRUE(f.lstPics->isHidden());
}

TEST_F(SingerDialogs, AnUploadThatCannotBeReadKeepsBothPictures) {
  const int32_t amy = addSinger(u"Amy");
  const QString good = upload(QStringLiteral("Amy"));
  const std::u16string goodPath = good.toStdU16String();
  // The saved picture is made while the upload is still a real JPEG. Only then is the upload
  // overwritten with text, which leaves a good old picture beside an unreadable new one.
  ASSERT_EQ(zelCreateProfilePic(amy, goodPath.c_str()), 0);
  zeltest::writeFile((webTemp + QStringLiteral("/Amy.jpg")).toStdString(), "not a picture at all");
  const QByteArray before = digest(picture(QStringLiteral("Amy")));
  ASSERT_FALSE(before.isEmpty());
  frmNewPic f;
  // The new picture is chosen by default, so OK really tries to replace the saved one with the
  // unreadable file.
  ASSERT_TRUE(f.opUseWhich[1]->isChecked());
  f.cmdOK_Click();
  EXPECT_EQ(digest(picture(QStringLiteral("Amy"))), before);
  EXPECT_EQ(waiting(), QStringList{"Amy.jpg"}) << "the upload stays for another look";
  EXPECT_EQ(sngIsSingerPic(sngGetSingerID(u"Amy"), 0), 1);
}

TEST_F(SingerDialogs, AChangeOfNameOntoAWaitingPictureAsksFirst) {
  addSinger(u"Amy");
  upload(QStringLiteral("Amy"), 0xFF0000FF);
  const QString zed = upload(QStringLiteral("Zed"), 0xFF00FF00);
  // Taken before the rename, because Zed.jpg no longer exists afterwards and its bytes must be
  // recognised under the name Amy.jpg.
  const QByteArray zedBytes = digest(zed);
  // Without this the first row, Amy, would be selected and the rename would start from the wrong
  // picture.
  frmNewPic::pName = QStringLiteral("Zed");
  frmNewPic f;
  f.pickSinger = [](QWidget*, const QString&) { return QStringLiteral("Amy"); };
  answer({kZelIdNo});
  f.cmdChangeName_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "A picture from Amy is waiting already. Replace it with this one?");
  EXPECT_TRUE(boxes()[0].question);
  EXPECT_EQ(rows(f), (QStringList{"Amy", "Zed"}));
  EXPECT_EQ(waiting(), (QStringList{"Amy.jpg", "Zed.jpg"}));
  answer({kZelIdYes});
  f.cmdChangeName_Click();
  EXPECT_EQ(rows(f), QStringList{"Amy"}) << "the replaced picture's row goes";
  EXPECT_EQ(waiting(), QStringList{"Amy.jpg"});
  // Equal digests mean that Zed's file was moved as it is, without being encoded again, and that
  // Amy's earlier upload is gone.
  EXPECT_EQ(digest(webTemp + QStringLiteral("/Amy.jpg")), zedBytes);
  EXPECT_EQ(f.selectedFile(), webTemp + QStringLiteral("/Amy.jpg"));
}

TEST_F(SingerDialogs, TheTwoBoxesSaveTheOptionsWhenTheyChange) {
  m::Options.RequestAppNoVerify = 0;
  m::Options.AutoSaveSingers = 3;  // odd: shown ticked
  frmNewPic f;
  EXPECT_FALSE(f.chkNoVerify->isChecked());
  EXPECT_TRUE(f.chkAutoAdd->isChecked());
  f.chkNoVerify->setChecked(true);
  f.chkNoVerify_Click();
  EngineOptions stored{};
  // The options are read back from the store, not from m::Options, and the returned length must be
  // that of the whole record, so a short read fails.
  ASSERT_EQ(zelGetReg(u"Data", u"zelpopt", &stored, sizeof stored), int32_t(sizeof stored));
  EXPECT_EQ(stored.RequestAppNoVerify, 1);
  f.chkNoVerify->setChecked(false);
  f.chkNoVerify_Click();
  ASSERT_EQ(zelGetReg(u"Data", u"zelpopt", &stored, sizeof stored), int32_t(sizeof stored));
  EXPECT_EQ(stored.RequestAppNoVerify, 0);
  // m::Options is global and outlives the dialog, so the odd value 3 is not left for later tests.
  m::Options.AutoSaveSingers = 1;
}

TEST_F(SingerDialogs, ThePickersFirstEntryFollowsTheHintsFirstLetter) {
  const QStringList singers{"Amy", "Bob", "Dan"};
  struct Row {
    const char* hint;
    const char* selected;
  };
  // The expected entry is the first one whose initial is at or after the hint's, ignoring case.
  // For carl, Amy and Bob come before C, so Dan is chosen. Nothing follows Zoe, so the first entry
  // is taken, as it is for an empty hint.
  const Row rows[] = {{"carl", "Dan"}, {"Zoe", "Amy"}, {"bob", "Bob"}, {"", "Amy"}, {"B", "Bob"}, {"a", "Amy"}};
  for (const Row& r : rows)
    EXPECT_EQ(singers[frmPickSinger::preselection(singers, QString::fromUtf8(r.hint))], QString::fromUtf8(r.selected))
        << r.hint;
  // The same through the dialog, on the store's singers, sorted as the list sorts them.
  for (const char16_t* n : {u"dan", u"Bob", u"Amy"}) addSinger(n);
  // The same global carries the hint in and the picked name out. The picker empties it on load, so
  // that a hint cannot be taken for an answer.
  m::PickedSingerName = QStringLiteral("carl");
  frmPickSinger f;
  EXPECT_TRUE(m::PickedSingerName.isEmpty()) << "emptied on load";
  ASSERT_EQ(f.cmbSingers->count(), 3);
  EXPECT_EQ(f.cmbSingers->itemText(0), QStringLiteral("Amy"));
  EXPECT_EQ(f.cmbSingers->itemText(2), QStringLiteral("dan"));
  EXPECT_EQ(f.cmbSingers->currentText(), QStringLiteral("dan"));
  f.cmdOK_Click();
  EXPECT_EQ(m::PickedSingerName, QStringLiteral("dan"));
}

TEST_F(SingerDialogs, CancelEscapeAndTheCloseBoxGiveNoName) {
  addSinger(u"Amy");
  auto pickWhile = [](std::function<void(frmPickSinger*)> act) {
    // pick blocks in its own event loop, so the action is queued first and runs once that loop
    // turns. It is captured by value because it runs later. If the picker were not the active
    // modal widget, nothing would close it.
    QTimer::singleShot(0, [act] {
      if (auto* f = qobject_cast<frmPickSinger*>(QApplication::activeModalWidget())) act(f);
    });
    return frmPickSinger::pick(nullptr, QStringLiteral("Amy"));
  };
  EXPECT_EQ(pickWhile([](frmPickSinger* f) { f->cmdOK->click(); }), QStringLiteral("Amy"));
  EXPECT_EQ(pickWhile([](frmPickSinger* f) { f->cmdCancel->click(); }), QString());
  EXPECT_EQ(pickWhile([](frmPickSinger* f) {
              // sendEvent delivers the key straight to the dialog, so the result doesn't depend on
              // which widget has the focus.
              QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
              QCoreApplication::sendEvent(f, &esc);
            }),
            QString());
  EXPECT_EQ(pickWhile([](frmPickSinger* f) { f->close(); }), QString());
  // No saved singers: OK gives no name either.
  clearSingers();
  EXPECT_EQ(pickWhile([](frmPickSinger* f) { f->cmdOK->click(); }), QString());
}

}  // namespace
