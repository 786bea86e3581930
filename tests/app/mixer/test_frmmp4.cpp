// The MP4 display-title editor on videos made by ffmpeg: an empty box for a video without one,
// the box written at the file's end and read back whole, removed by an empty title, a failed
// write that keeps the dialog, the title made from the file name and the close question.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/mixer/frmmp4.h"
#include "app/mixer/plaintextbox.h"
#include "tests/app/mixer/mixertest.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmMP4;
using namespace mixertest;

namespace {

// Drives the MP4 title dialog on real files. A test points the shared TagEditState at a video, a
// dialog built afterwards reads the title stored in it, and a successful save changes the file and
// raises TagEditState.tagChanged. The tests then compare the file byte for byte and open a fresh
// dialog to see what was kept. The file name has to be set before a dialog is built, since the
// dialog takes it from that state.
class MP4Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    m::TagEditState = {};
  }
  void TearDown() override {
    endReindexes();
    m::TagEditState = {};
  }
  // Also sets the shared file name, so the dialog built next opens this video. A failed ffmpeg run
  // is reported but does not stop the test.
  std::string video(const std::string& name) {
    const std::string p = dir.file(name);
    EXPECT_TRUE(makeVideo(p)) << "ffmpeg cannot make " << p;
    m::TagEditState.fileName = QString::fromStdString(p);
    return p;
  }
  zeltest::TempDir dir;
  AnsweredBoxes answered;
};

}  // namespace

TEST_F(MP4Editor, TheTitleIsWrittenReadBackWholeAndRemovedByAnEmptyBox) {
  const std::string path = video("Band - Live Song.mp4");
  const std::string original = zeltest::readFile(path);
  const double seconds = songtest::ffprobeSeconds(path);
  ASSERT_GT(seconds, 0);
  {
    frmMP4 f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("MP4 Display Title"));
    EXPECT_EQ(f.size(), QSize(370, 243));
    EXPECT_EQ(f.txtFilename->text(), QString::fromStdString(path));
    EXPECT_TRUE(f.txtDisplay->text().isEmpty());
    EXPECT_FALSE(f.cmdSave->isEnabled());
    EXPECT_TRUE(f.InfoText().contains(QStringLiteral("often reserved for the original video title, or other uses")));
    f.txtDisplay->setText(QStringLiteral("Band - Live Song"));
    EXPECT_TRUE(f.cmdSave->isEnabled());
    f.cmdSave->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes().empty()) << titles();
  }
  EXPECT_EQ(m::TagEditState.tagChanged, 1);
  const std::string written = zeltest::readFile(path);
  // The length covers the whole box: 4 bytes of size, 4 of "uuid", 16 of identifier, 16 of title
  // and the closing NUL make 41, or 0x29. The explicit count keeps the zero bytes in the string.
  const std::string box = std::string("\0\0\0\x29uuidZELDisplayTitle1Band - Live Song\0", 41);
  ASSERT_EQ(written.size(), original.size() + 41);
  EXPECT_EQ(written.substr(original.size()), box);
  EXPECT_NEAR(songtest::ffprobeSeconds(path), seconds, 0.05);

  // 50 two-byte characters do not fit the 79 bytes the engine reads back: the box keeps 39.
  std::string longTitle;
  for (int i = 0; i < 50; ++i) longTitle += "\xC3\xA9";
  m::TagEditState.tagChanged = 0;
  {
    frmMP4 f;
    EXPECT_EQ(f.txtDisplay->text(), QStringLiteral("Band - Live Song"));
    EXPECT_FALSE(f.cmdSave->isEnabled());
    f.txtDisplay->setText(QString::fromStdString(longTitle));
    // 100 bytes go in. A cut at 79 would split the fortieth character, bytes 79 and 80, so 78
    // remain. The field cuts on entry, before any save.
    EXPECT_EQ(f.txtDisplay->text().toStdString(), longTitle.substr(0, 78));
    f.cmdSave_Click();
  }
  {
    frmMP4 f;
    EXPECT_EQ(f.txtDisplay->text().toStdString(), longTitle.substr(0, 78));
    // Blanks count as an empty title. Comparing the whole file afterwards also shows that removal
    // leaves the video's own bytes as they were.
    f.txtDisplay->setText(QStringLiteral("   "));
    f.cmdSave_Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
  }
  EXPECT_EQ(zeltest::readFile(path), original) << "an empty title removes the box";
  EXPECT_NEAR(songtest::ffprobeSeconds(path), seconds, 0.05);
  frmMP4 f;
  EXPECT_TRUE(f.txtDisplay->text().isEmpty());
}

TEST_F(MP4Editor, AFailedWriteWarnsAndKeepsTheDialogWithTheTitle) {
  const std::string path = video("clip.MP4");
  frmMP4 f;
  f.show();
  f.txtDisplay->setText(QStringLiteral("Kept Title"));
  // Done after the dialog has read the file, so that it is the save that fails.
  makeUnwritable(path);
  f.cmdSave_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Error Writing Data to MP4");
  EXPECT_EQ(boxes()[0].instruction, "Write Error");
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isEnabled());
  EXPECT_EQ(f.txtDisplay->text(), QStringLiteral("Kept Title"));
  EXPECT_TRUE(f.cmdSave->isEnabled());
  // Still 0, so the failed save is not reported as a change.
  EXPECT_EQ(m::TagEditState.tagChanged, 0);

  // The close question: Cancel keeps the change, OK closes without writing.
  answered.answer({kZelIdCancel});
  f.cmdClose->click();
  EXPECT_EQ(boxes().back().title, "Quintaro Studio: Confirm Exit without Saving");
  EXPECT_TRUE(f.isVisible());
  answered.answer({kZelIdOk});
  // Closing the window itself asks the same question as the Close button.
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(m::TagEditState.tagChanged, 0);
}

TEST_F(MP4Editor, TheTitleFromTheFileName) {
  // No video is made here: the title comes from the name alone, without folder and extension.
  m::TagEditState.fileName = QStringLiteral("/videos/Bar Artist - Live Song.mp4");
  frmMP4 f;
  f.cmdCreate->click();
  EXPECT_EQ(f.txtDisplay->text(), QStringLiteral("Bar Artist - Live Song"));
  EXPECT_TRUE(f.cmdSave->isEnabled());

  struct Case {
    const char* artist;
    const char* title;
    const char* shown;  // null: the box stays as it was and Save off
  } cases[] = {{"Bar", "Song", "Bar - Song"}, {"", "Song", "Song"}, {"Only Artist", "", nullptr}, {"", "", nullptr}};
  for (const Case& c : cases) {
    frmMP4 g;
    g.txtDisplay->setText(QStringLiteral("Before"));
    // Setting the text turned Save on; switching it off again shows whether ApplyNameParts enables
    // it. An artist without a title changes nothing.
    g.cmdSave->setEnabled(false);
    g.ApplyNameParts(QString::fromUtf8(c.artist), QString::fromUtf8(c.title));
    EXPECT_EQ(g.txtDisplay->text().toStdString(), c.shown ? c.shown : "Before") << c.artist << "/" << c.title;
    EXPECT_EQ(g.cmdSave->isEnabled(), c.shown != nullptr);
  }
}
