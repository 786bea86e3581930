// The singer properties on the test data folder: the notes' limit and their round trip, a window
// close that keeps them, the picture from a file and a cancelled choice, clearing it, the guest's
// picture followed by the timer, the current singer around the camera dialog, and a singer added
// while the dialog is open.
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/frmsingerprop.h"
#include "tests/app/dialogs/singertest.h"

namespace {

using namespace singertest;
using zel::app::frmSingerProp;

// The dialog takes its singer from m::SelectedSingerIndex when it is constructed, so each test
// sets the selection first and reads the results back through the engine.
class SingerProp : public SingerTest {
 protected:
  // The index returned holds only until a singer is added ahead of this one: with Bob at 0, adding
  // Aaron moves Bob to 1.
  int32_t open(const char16_t* name) {
    const int32_t i = add(name);
    m::SelectedSingerIndex = i;
    return i;
  }
  // Reads the engine's copy of the notes, not the dialog's box. The buffer has the engine's full
  // size and is cut to the length returned; a length of zero or less gives an empty string.
  static QString notesOf(const char16_t* name) {
    std::u16string n(kZelSingerNotesUnits, u'\0');
    const int32_t len = sngGetNotes(sngGetSingerID(name), n.data());
    return len > 0 ? QString::fromStdU16String(n.substr(0, static_cast<size_t>(len))) : QString();
  }
};

TEST_F(SingerProp, ShowsTheSingerAndKeepsNotesOfTheBoxsLimitTrimmed) {
  open(u"Ann");
  // 2 blanks + 4092 letters + 2 blanks make 4096 characters, exactly the limit, so all of "beyond"
  // is surplus when it is pasted below.
  const QString notes = QStringLiteral("  ") + QString(4092, u'n') + QStringLiteral("  ");
  ASSERT_EQ(notes.size(), frmSingerProp::kMaxNotes);
  {
    // The inner scope destroys this dialog before the notes are read back and a second one is
    // opened on them.
    frmSingerProp f;
    ASSERT_TRUE(f.loaded());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Singer Properties"));
    EXPECT_EQ(f.size(), QSize(313, 282));
    EXPECT_EQ(f.lSingerName->text(), QStringLiteral("Ann"));
    EXPECT_FALSE(f.lDate->text().isEmpty());
    EXPECT_NE(f.lDate->text(), QStringLiteral("--:--"));
    EXPECT_TRUE(f.Timer1.isActive());
    EXPECT_EQ(f.Timer1.interval(), 2000);
    // A paste beyond the limit is cut to it.
    f.txtNotes->setPlainText(notes + QStringLiteral("beyond"));
    EXPECT_EQ(f.txtNotes->toPlainText(), notes);
    f.cmdDone_Click();
    EXPECT_FALSE(f.isVisible());
  }
  // The engine holds all 4096 characters, blanks included, while the next dialog shows 4092: the
  // trimming happens on the way into the box, not when the notes are stored.
  EXPECT_EQ(notesOf(u"Ann"), notes);
  frmSingerProp again;
  EXPECT_EQ(again.txtNotes->toPlainText(), QString(4092, u'n')) << "the blanks at both ends are not kept";
}

TEST_F(SingerProp, EscAndTheWindowsCloseKeepTheTypedNotesAsDoneDoes) {
  open(u"Ann");
  {
    frmSingerProp f;
    f.show();
    f.txtNotes->setPlainText(QStringLiteral("Likes ballads"));
    // The window is shown first and closed as its title bar would do it; cmdDone_Click is not
    // called on this path.
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(notesOf(u"Ann"), QStringLiteral("Likes ballads"));
  frmSingerProp f;
  f.txtNotes->setPlainText(QStringLiteral("Sings flat"));
  // QDialog answers the Esc key with reject(), so calling it directly stands for the key press.
  f.reject();
  EXPECT_EQ(notesOf(u"Ann"), QStringLiteral("Sings flat"));
}

TEST_F(SingerProp, NoSingerSelectedLoadsNothing) {
  add(u"Ann");
  // With Ann alone, 0 is the one valid index. -1 lies before the list and 5 past its end, and both
  // must leave the dialog unloaded.
  m::SelectedSingerIndex = -1;
  frmSingerProp f;
  EXPECT_FALSE(f.loaded());
  m::SelectedSingerIndex = 5;
  frmSingerProp g;
  EXPECT_FALSE(g.loaded());
}

TEST_F(SingerProp, BrowseSetsThePictureAndACancelChangesNothing) {
  const int32_t ann = open(u"Ann");
  // The stored path serves twice: the chooser must be offered it as its start, and a cancelled
  // choice must leave it as it was.
  setSetting("Karaoke Last Pic Dir", "/start/here.jpg");
  frmSingerProp f;
  QStringList asked;
  QString answer;
  f.chooseFile = [&](QWidget*, const QString& filter, const QString& title, const QString& start) {
    asked << filter << title << start;
    return answer;
  };
  // The pixel before the first click is the baseline for the cancelled choice, which must not
  // redraw the thumbnail with anything else.
  const QRgb before = middle(f.pThumbnail);
  f.Command1_Click();
  EXPECT_EQ(asked, (QStringList{"Supported Image Files|*.png;*.jpg;*.bmp;*.gif|All Files (*.*)|*.*",
                                "Open Profile Picture", "/start/here.jpg"}));
  EXPECT_EQ(setting("Karaoke Last Pic Dir"), "/start/here.jpg");
  EXPECT_EQ(sngIsSingerPic(ann, 0), 0);
  EXPECT_EQ(middle(f.pThumbnail), before);

  answer = pictureFile(QStringLiteral("red.jpg"), 0xFFDD2020);
  f.Command1_Click();
  EXPECT_EQ(setting("Karaoke Last Pic Dir"), answer.toStdString()) << "the file itself is kept";
  EXPECT_EQ(sngIsSingerPic(ann, 0), 1);
  // The stored picture is found by the singer's name and must have the size 219 by 159.
  EXPECT_EQ(QImage(picture(QStringLiteral("Ann"))).size(), QSize(219, 159));
  EXPECT_TRUE(reddish(middle(f.pThumbnail)));
}

TEST_F(SingerProp, ClearPicAsksAndOnYesShowsNoPictureAnyMore) {
  const int32_t ann = open(u"Ann");
  const QString red = pictureFile(QStringLiteral("red.jpg"), 0xFFDD2020);
  const std::u16string r = red.toStdU16String();
  // The picture has to exist before the dialog is constructed, since the test wants it in the
  // thumbnail without any click.
  ASSERT_EQ(zelCreateProfilePic(ann, r.c_str()), 0);
  frmSingerProp f;
  ASSERT_TRUE(reddish(middle(f.pThumbnail)));
  // The answer is set before the click because the question is asked and answered inside
  // cmdClear_Click.
  answer({kZelIdNo});
  f.cmdClear_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Confirm Profile Picture Removal");
  EXPECT_EQ(boxes()[0].text, "Are you sure you want to REMOVE this person's Profile Picture?");
  EXPECT_TRUE(boxes()[0].question);
  EXPECT_EQ(sngIsSingerPic(ann, 0), 1);
  EXPECT_TRUE(reddish(middle(f.pThumbnail)));
  answer({kZelIdYes});
  f.cmdClear_Click();
  // After Yes the picture must be gone in three places: the engine's flag, the file in the
  // profiles folder and the thumbnail already on show.
  EXPECT_EQ(sngIsSingerPic(ann, 0), 0);
  EXPECT_FALSE(QFileInfo::exists(picture(QStringLiteral("Ann"))));
  EXPECT_FALSE(reddish(middle(f.pThumbnail))) << "the placeholder, not the cleared picture";
}

TEST_F(SingerProp, WebAppPicFollowsTheGuestsPictureAndOpensItsReview) {
  open(u"Ann");
  frmSingerProp f;
  // The dialog is built before the upload exists, so the button starts disabled and only a later
  // tick can enable it.
  EXPECT_FALSE(f.cmdNewPic->isEnabled());
  const QString upload = profiles + QStringLiteral("/WebTemp/Ann.jpg");
  QImage(8, 8, QImage::Format_RGB32).save(upload, "JPG");
  f.Timer1_Timer();  // the timer's next tick, at most 2 s away
  EXPECT_TRUE(f.cmdNewPic->isEnabled());
  QString reviewed;
  f.openWebPic = [&](QWidget* owner) {
    EXPECT_EQ(owner, &f);
    reviewed = zel::app::frmNewPic::pName;
  };
  f.cmdNewPic_Click();
  EXPECT_EQ(reviewed, QStringLiteral("Ann"));
  QFile::remove(upload);
  // The button's state is worked out afresh at a tick: once the upload is removed, it must go back
  // to disabled.
  f.Timer1_Timer();
  EXPECT_FALSE(f.cmdNewPic->isEnabled());
  // The guest typed the name in small letters.
  const QString lower = profiles + QStringLiteral("/WebTemp/ann.jpg");
  QImage(8, 8, QImage::Format_RGB32).save(lower, "JPG");
  f.Timer1_Timer();
  EXPECT_TRUE(f.cmdNewPic->isEnabled());
  QFile::remove(lower);
  // pName is static and outlives this dialog, so it is emptied to keep Ann out of later tests.
  zel::app::frmNewPic::pName.clear();
}

TEST_F(SingerProp, TheCameraDialogSeesTheSingerAndLeavesNoCurrentSinger) {
  open(u"Ann");
  frmSingerProp f;
  // Starting from another singer makes both results telling: "Ann" during the call shows a
  // replacement, and the empty name afterwards shows that the entry is cleared, not put back to
  // "Someone".
  m::SetCurrentSinger(QStringLiteral("Someone"), 3);
  QString during;
  bool enabledDuring = true;
  f.openCapture = [&](QWidget*) {
    during = m::CurrentSinger.name;
    enabledDuring = f.isEnabled();
  };
  f.cmdCapture_Click();
  EXPECT_EQ(during, QStringLiteral("Ann"));
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(m::CurrentSinger.name.isEmpty());
  EXPECT_EQ(m::CurrentSinger.valid, 0);
  EXPECT_EQ(m::CurrentSinger.key, 0);
  EXPECT_TRUE(f.isEnabled());
}

TEST_F(SingerProp, ASingerAddedBeforeItWhileOpenLeavesEverythingWithTheShownOne) {
  open(u"Bob");
  ASSERT_EQ(m::SelectedSingerIndex, 0);
  frmSingerProp f;
  ASSERT_EQ(f.singerName(), QStringLiteral("Bob"));
  // Index 0, which the dialog was opened with, belongs to Aaron from here on. A picture or notes
  // saved by that old index would land on him.
  ASSERT_EQ(add(u"Aaron"), 0) << "Bob moves to 1";
  f.chooseFile = [this](QWidget*, const QString&, const QString&, const QString&) {
    return pictureFile(QStringLiteral("red.jpg"), 0xFFDD2020);
  };
  f.Command1_Click();
  f.txtNotes->setPlainText(QStringLiteral("Bob's notes"));
  f.cmdDone_Click();
  // Both indexes are looked up again by name, as the ones from before the second add no longer
  // fit.
  EXPECT_EQ(sngIsSingerPic(indexOf(u"Bob"), 0), 1);
  EXPECT_EQ(sngIsSingerPic(indexOf(u"Aaron"), 0), 0);
  EXPECT_EQ(notesOf(u"Bob"), QStringLiteral("Bob's notes"));
  EXPECT_TRUE(notesOf(u"Aaron").isEmpty());
}

}  // namespace
