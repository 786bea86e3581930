// The camera capture on FFmpeg's filter sources standing in for a camera: no camera, two
// captures, the still's bitmap header, "&Save" cut to the picture's shape for the singer shown
// (also after a singer was added), and "Save to &File..." over an existing file through the real
// save dialog.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtEndian>

#include "app/common/cmnfiledialog.h"
#include "app/dialogs/frmnewcapture.h"
#include "tests/app/dialogs/singertest.h"
// After gtest, which its helpers use.
#include "tests/app/common/commontest.h"

namespace {

using namespace singertest;
using zel::app::frmNewCapture;

// Blue, with red bands of four rows at the top and the bottom: the bands lie outside the middle
// 232 rows that the singer's picture is made of.
constexpr const char* kBanded =
    "lavfi:color=c=0x2020E0:size=320x240:rate=30,"
    "drawbox=x=0:y=0:w=320:h=4:color=0xE02020:t=fill,drawbox=x=0:y=236:w=320:h=4:color=0xE02020:t=fill";

class Capture : public SingerTest {
 protected:
  void SetUp() override {
    SingerTest::SetUp();
    // The still's path is the same for every test, so one left from an earlier run could pass for
    // this test's capture.
    QFile::remove(frmNewCapture::captureFile());
  }
  void TearDown() override {
    zelSetCapStandIn(nullptr);
    QFile::remove(frmNewCapture::captureFile());
    SingerTest::TearDown();
  }
  // The camera's first frame has reached the live box.
  static bool framed(frmNewCapture& f) {
    return shelltest::processUntil([&] {
      // The children are looked up on each poll. grab() gives an image even of a box that has had
      // no frame, so it is shownFrame() that tells whether one has come.
      for (auto* child : f.Picture1->findChildren<widgets::SurfaceWidget*>())
        if (!child->grab().toImage().isNull() && !child->shownFrame().isNull()) return true;
      return false;
    });
  }
};

TEST_F(Capture, WithoutACameraItSaysSoAndCloses) {
  // FFmpeg has no filter of this name, so opening the source fails as it would with no camera.
  zelSetCapStandIn("lavfi:nosuchsource");
  add(u"Ann");
  m::SetCurrentSinger(QStringLiteral("Ann"), 0);
  frmNewCapture f;
  EXPECT_FALSE(f.loaded());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Error Connecting to Camera");
  EXPECT_EQ(boxes()[0].text,
            "Zel could not connect to any video device. Make sure you have a WebCam or other video device "
            "connected and try again.");
  EXPECT_TRUE(f.Picture1->findChildren<widgets::SurfaceWidget*>().isEmpty());
  // A second dialog is made and fails in the same way, hence the second box below. Were it shown
  // after all, the test would hang here.
  frmNewCapture::showFor(nullptr);  // not shown: it returns at once
  EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(Capture, EachCaptureReplacesTheStillWithA320By240BottomUpBitmap) {
  zelSetCapStandIn("lavfi:testsrc=size=320x240:rate=30");
  add(u"Ann");
  m::SetCurrentSinger(QStringLiteral("Ann"), 0);
  frmNewCapture f;
  ASSERT_TRUE(f.loaded());
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Capture Image"));
  EXPECT_EQ(f.singerName(), QStringLiteral("Ann"));
  // There is no still yet, so there is nothing to save.
  EXPECT_FALSE(f.cmdSave->isEnabled());
  EXPECT_FALSE(f.cmdSaveAs->isEnabled());
  f.show();
  ASSERT_TRUE(framed(f));
  f.cmdCapture_Click();
  const QByteArray first = bytes(frmNewCapture::captureFile());
  // 54 bytes of headers (14 for the file, 40 for the picture), then 240 rows of 960 bytes. 960
  // divides by four, so the rows need no padding, and the whole is 230454 bytes.
  ASSERT_EQ(first.size(), 54 + 320 * 3 * 240);
  // Reads the header fields at their byte offsets, in the little-endian order of the format,
  // whatever the machine's own order and alignment.
  const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(first.constData() + at); };
  const auto i32 = [&](int at) { return qFromLittleEndian<qint32>(first.constData() + at); };
  EXPECT_EQ(first.left(2), QByteArray("BM"));
  EXPECT_EQ(i32(2), first.size());
  EXPECT_EQ(i32(10), 54);
  EXPECT_EQ(i32(18), 320);
  EXPECT_EQ(i32(22), 240) << "positive: the rows go bottom-up";
  EXPECT_EQ(u16(28), 24);
  EXPECT_EQ(i32(30), 0) << "uncompressed";
  EXPECT_TRUE(f.cmdSave->isEnabled());
  EXPECT_TRUE(f.cmdSaveAs->isEnabled());
  // The test source moves on: a later capture differs, and only it is kept.
  QByteArray second = first;
  // At 30 frames a second two quick captures can take the same frame, so it captures again until
  // the bytes differ.
  ASSERT_TRUE(shelltest::processUntil([&] {
    f.cmdCapture_Click();
    second = bytes(frmNewCapture::captureFile());
    return second != first;
  }));
  EXPECT_EQ(bytes(frmNewCapture::captureFile()), second);
  const QImage kept(frmNewCapture::captureFile(), "BMP");
  ASSERT_EQ(kept.size(), QSize(320, 240));
  const QImage preview = f.Picture2->grab().toImage();
  // The size of the preview box, not of the still, which stays 320 by 240.
  EXPECT_EQ(preview.size(), QSize(161, 117));
}

TEST_F(Capture, SaveMakesTheShownSingersPictureFromTheMiddleOfTheStill) {
  zelSetCapStandIn(kBanded);
  add(u"Bob");
  m::SetCurrentSinger(QStringLiteral("Bob"), 0);
  frmNewCapture f;
  ASSERT_TRUE(f.loaded());
  f.show();
  ASSERT_TRUE(framed(f));
  f.cmdCapture_Click();
  // Added between the capture and the save: index 0, which the dialog was opened with, now means
  // Aaron, so saving by it would give him the picture.
  ASSERT_EQ(add(u"Aaron"), 0) << "Bob moves to 1";
  f.cmdSave_Click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(panel.called("UpdateList 0"));
  EXPECT_EQ(sngIsSingerPic(indexOf(u"Bob"), 0), 1);
  EXPECT_EQ(sngIsSingerPic(indexOf(u"Aaron"), 0), 0);
  const QImage pic(picture(QStringLiteral("Bob")), "BMP");
  // At full width, 320 * 159 / 219 gives about 232 rows of the still. That leaves four over at the
  // top and four at the bottom, exactly the red bands.
  ASSERT_EQ(pic.size(), QSize(219, 159));
  // The top, middle and bottom rows at the middle column. Scaling the whole frame without the cut
  // would put red into the first and the last.
  for (int y : {0, 79, 158}) {
    const QRgb c = pic.pixel(109, y);
    // The source blue has 224 blue and 32 red, a band the reverse. The limits leave room for what
    // colour conversion and scaling change.
    EXPECT_GT(qBlue(c), 150) << y;
    EXPECT_LT(qRed(c), 110) << "no band of the frame's top or bottom rows: " << y;
  }
}

TEST_F(Capture, SaveToFileAsksBeforeReplacingAndLeavesNoStillBehind) {
  zelSetCapStandIn("lavfi:testsrc=size=320x240:rate=30");
  add(u"Ann");
  m::SetCurrentSinger(QStringLiteral("Ann"), 0);
  zeltest::TempDir out;
  const QString target = QString::fromStdString(out.file("photo.bmp"));
  zeltest::writeFile(out.file("photo.bmp"), "an older file");
  // The save dialog opens in this folder, and the condition given to whenShown below recognises it
  // by that.
  setSetting("Karaoke Save To Dir", out.path() + "/");
  frmNewCapture f;
  ASSERT_TRUE(f.loaded());
  f.show();
  ASSERT_TRUE(framed(f));
  f.cmdCapture_Click();
  const QByteArray still = bytes(frmNewCapture::captureFile());
  bool asked = false;
  QString title;
  // Set up before the click, because cmdSaveAs_Click() does not return until the dialog has been
  // answered.
  commontest::whenShown<zel::app::CmnFileDialog>(
      [&](zel::app::CmnFileDialog& dlg) {
        title = dlg.windowTitle();
        // Likewise set up before Return is pressed, since the question about replacing comes up
        // during that key press.
        commontest::whenShown<QMessageBox>([&](QMessageBox& box) {
          asked = true;
          box.button(QMessageBox::Yes)->click();
        });
        // Typed without an extension: the question comes only if ".bmp" is added before the dialog
        // looks for an existing file.
        dlg.fileNameEdit()->setText(QStringLiteral("photo"));
        commontest::pressKey(dlg.fileNameEdit(), Qt::Key_Return);
      },
      [&](zel::app::CmnFileDialog& dlg) {
        // Both sides are cleaned because the setting was stored with a slash at its end.
        return QDir::cleanPath(dlg.directory().absolutePath()) == QDir::cleanPath(QString::fromStdString(out.path()));
      });
  f.cmdSaveAs_Click();
  EXPECT_EQ(title, QStringLiteral("Save to Bitmap"));
  EXPECT_TRUE(asked);
  EXPECT_EQ(bytes(target), still) << "the default extension was added and the file replaced";
  EXPECT_FALSE(QFileInfo::exists(frmNewCapture::captureFile()));
  EXPECT_FALSE(f.cmdSaveAs->isEnabled());
  // Hidden files are listed too, so a temporary file left beside the picture would be noticed.
  EXPECT_EQ(QDir(QString::fromStdString(out.path())).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.bmp"});
  clearSetting("Karaoke Save To Dir");
}

TEST_F(Capture, ASaveToFileThatFailsSaysSoAndKeepsTheStillAndTheButton) {
  zelSetCapStandIn("lavfi:testsrc=size=320x240:rate=30");
  add(u"Ann");
  m::SetCurrentSinger(QStringLiteral("Ann"), 0);
  zeltest::TempDir out;
  // The folders above the file do not exist, so writing it has to fail.
  const QString target = QString::fromStdString(out.file("no/such/folder/photo.bmp"));
  frmNewCapture f;
  ASSERT_TRUE(f.loaded());
  f.show();
  ASSERT_TRUE(framed(f));
  f.cmdCapture_Click();
  const QByteArray still = bytes(frmNewCapture::captureFile());
  // Takes the place of the save dialog and answers at once, so this path reaches the save without
  // the dialog's own checks.
  f.chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) { return target; };
  // Emptied so that the count below covers this save alone.
  boxes().clear();
  f.cmdSaveAs_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, ("The picture could not be saved to " + target + ".").toStdString());
  // The still is unchanged and the button stays enabled, so the user can try another place without
  // a new capture.
  EXPECT_EQ(bytes(frmNewCapture::captureFile()), still);
  EXPECT_TRUE(f.cmdSaveAs->isEnabled());
}

}  // namespace
