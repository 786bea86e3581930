// Opening the tag editors: the editor by the file name, a still loaded ID3 editor unloaded first,
// the opener's line refreshed once after a change, a saved cover shown on the next open; and the
// editors' text and number reading.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "app/mixer/frmid3.h"
#include "app/mixer/frmmp4.h"
#include "app/mixer/plaintextbox.h"
#include "app/mixer/tageditors.h"
#include "app/widgets/surfacewidget.h"
#include "engine/zel_tagwrite.h"
#include "tests/app/common/commontest.h"
#include "tests/app/mixer/mixertest.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmID3;
using zel::app::frmMP4;
using zel::app::ShowTagEditor;
using namespace mixertest;

namespace {

class TagEditors : public ::testing::Test {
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
  zeltest::TempDir dir;
  AnsweredBoxes answered;
};

}  // namespace

TEST(TagEditorText, Utf8IsCutAtWholeCharactersAndNumbersAreLeading) {
  struct Cut {
    const char* in;
    int max;
    const char* out;
  } cuts[] = {{"abc", 5, "abc"},
              {"abcdef", 3, "abc"},
              {"a\xC3\xA9", 2, "a"},            // é would be split
              {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
              {"\xF0\x9F\x8E\xA4x", 4, "\xF0\x9F\x8E\xA4"},
              {"\xF0\x9F\x8E\xA4", 3, ""},
              {"abc", 0, ""}};
  for (const Cut& c : cuts) EXPECT_EQ(zel::app::cutUtf8(QByteArray(c.in), c.max).toStdString(), c.out) << c.in;

  struct Number {
    const char* text;
    int32_t value;
  } numbers[] = {{"", 0},     {"2021", 2021}, {" 7", 7},     {"12x", 12},   {"x12", 0},
                 {"-3", -3},  {"1.9", 1},     {"-1.5", -2},  {"+4", 4},     {"99999999999", 2147483647}};
  for (const Number& n : numbers) EXPECT_EQ(zel::app::leadingNumber(QString::fromUtf8(n.text)), n.value) << n.text;
  EXPECT_TRUE(zel::app::IsMp4Name(QStringLiteral("/v/clip.MP4")));
  EXPECT_TRUE(zel::app::IsMp4Name(QStringLiteral("/v/clip.mp4")));
  EXPECT_FALSE(zel::app::IsMp4Name(QStringLiteral("/v/clip.mp3")));
}

TEST_F(TagEditors, EachNameOpensItsEditorAndAChangeRefreshesTheLineOnce) {
  // An .MP4 opens the display-title editor; closing it unchanged refreshes nothing.
  const std::string clip = dir.file("clip.MP4");
  ASSERT_TRUE(makeVideo(clip));
  int refreshed = 0;
  auto refresh = [&] { ++refreshed; };
  bool sawMp4 = false;
  commontest::whenShown<frmMP4>([&](frmMP4& f) {
    sawMp4 = true;
    f.cmdClose->click();
  });
  EXPECT_EQ(ShowTagEditor(nullptr, QString::fromStdString(clip), nullptr, refresh), 0);
  EXPECT_TRUE(sawMp4);
  EXPECT_EQ(refreshed, 0);

  commontest::whenShown<frmMP4>([&](frmMP4& f) {
    f.txtDisplay->setText(QStringLiteral("Band - Live Song"));
    f.cmdSave->click();
  });
  EXPECT_EQ(ShowTagEditor(nullptr, QString::fromStdString(clip), nullptr, refresh), 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(m::TagEditState.tagChanged, 0);

  // An MP3: a still loaded ID3 editor goes first, the line's tags go in and come back changed.
  const std::string path = makeSong(dir.file("Bar Artist - Old Title.mp3"),
                                    "t.add(TIT2(encoding=3, text='Old Title'))\n"
                                    "t.add(TPE1(encoding=3, text='Bar Artist'))\n");
  LoadedSong loaded(path);
  auto* stale = new frmID3;
  stale->show();
  QPointer<frmID3> opened;
  commontest::whenShown<frmID3>(
      [&](frmID3& f) {
        opened = &f;
        EXPECT_FALSE(f.cmdSave->isEnabled());
        EXPECT_EQ(f.txtField[1]->text(), QStringLiteral("Old Title"));
        f.txtField[1]->setText(QStringLiteral("New Title"));
        EXPECT_TRUE(f.cmdSave->isEnabled());
        f.cmdSave->click();
      },
      [&](frmID3& f) { return &f != stale; });
  EXPECT_EQ(ShowTagEditor(nullptr, QString::fromStdString(path), &loaded.line, refresh), 1);
  EXPECT_FALSE(stale->isVisible());
  EXPECT_FALSE(stale->isLoaded());
  EXPECT_TRUE(boxes().empty()) << "the stale editor went without a question: " << titles();
  delete stale;
  EXPECT_EQ(opened, nullptr) << "the editor is gone once it closed";
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(m::TagEditState.tagChanged, 0);
  EXPECT_EQ(m::TagEditState.tagEditorLoaded, 0);
  EXPECT_EQ(field(loaded.line.tags.title, 80), "New Title");
  const std::map<std::string, std::string> t = readTags(path);
  EXPECT_EQ(t.at("version"), "2.3");
  EXPECT_EQ(t.at("TIT2"), "New Title");
  EXPECT_EQ(t.at("TPE1"), "Bar Artist");

  // Closed without a change: the line keeps its tags and is not refreshed.
  commontest::whenShown<frmID3>([&](frmID3& f) { f.cmdClose->click(); });
  EXPECT_EQ(ShowTagEditor(nullptr, QString::fromStdString(path), &loaded.line, refresh), 0);
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(field(loaded.line.tags.title, 80), "New Title");

  EXPECT_EQ(ShowTagEditor(nullptr, QString(), &loaded.line, refresh), 0);
  EXPECT_EQ(ShowTagEditor(nullptr, QString::fromStdString(path), nullptr, refresh), 0);
  EXPECT_EQ(refreshed, 2);
}

TEST_F(TagEditors, ACoverSavedFromTheLineShowsWhenTheEditorOpensAgainAndAfterAReload) {
  const std::string path = makeSong(dir.file("Bar Artist - Covered.mp3"),
                                    "t.add(TIT2(encoding=3, text='Covered'))\n");
  const std::string picture = writePicture(dir.file("cover.png"), 60, 40);
  const QString file = QString::fromStdString(path);
  // The editor as the line opens it: its cover box, its Remove Art button and the picture's
  // middle pixel (the flat blue comes back from the JPEG within a few steps).
  auto opensShowing = [&](LineRecord& line, bool cover) {
    SCOPED_TRACE(cover ? "with the cover" : "without a cover");
    bool seen = false;
    commontest::whenShown<frmID3>([&](frmID3& f) {
      seen = true;
      EXPECT_EQ(f.cmdDeleteArt->isEnabled(), cover);
      EXPECT_EQ(f.lNoArt->isHidden(), cover);
      QCoreApplication::processEvents();
      const QRgb px = f.pAlbumArt->grab().toImage().pixel(84, 84);
      if (cover) {
        EXPECT_LT(std::abs(qRed(px) - 0x33) + std::abs(qGreen(px) - 0x66) + std::abs(qBlue(px) - 0xCC), 24)
            << std::hex << px;
      } else {
        EXPECT_EQ(px & 0xFFFFFFu, 0xE0E0E0u) << std::hex << px;
      }
      f.cmdClose->click();
    });
    EXPECT_EQ(ShowTagEditor(nullptr, file, &line, nullptr), 0);
    EXPECT_TRUE(seen);
  };

  auto loaded = std::make_unique<LoadedSong>(path);
  opensShowing(loaded->line, false);
  commontest::whenShown<frmID3>([&](frmID3& f) {
    f.chooseFile = [&](QWidget*, const QString&, const QString&, const QString&) {
      return QString::fromStdString(picture);
    };
    f.cmdAddArt_Click();
    f.cmdSave->click();
  });
  EXPECT_EQ(ShowTagEditor(nullptr, file, &loaded->line, nullptr), 1);
  EXPECT_TRUE(hasCover(readTags(path)));
  ASSERT_NE(loaded->line.tags.coverBitmap, nullptr) << "the line holds the cover the file holds now";
  EXPECT_EQ(loaded->line.tags.coverBitmap, zelGetSongCover(loaded->slot));
  opensShowing(loaded->line, true);

  // The song opened afresh, as after a restart, reads the cover from the file.
  loaded.reset();
  loaded = std::make_unique<LoadedSong>(path);
  opensShowing(loaded->line, true);

  // Removed and saved: the next open shows none.
  commontest::whenShown<frmID3>([&](frmID3& f) {
    answered.answer({kZelIdYes});
    f.cmdDeleteArt_Click();
    f.cmdSave->click();
  });
  EXPECT_EQ(ShowTagEditor(nullptr, file, &loaded->line, nullptr), 1);
  EXPECT_FALSE(hasCover(readTags(path)));
  EXPECT_EQ(loaded->line.tags.coverBitmap, nullptr);
  opensShowing(loaded->line, false);
}
