// The ID3 tag editor: what it shows of a tag, what it saves (read back by mutagen) from loose
// MP3s of both tag versions and a zipped MP3+G pair, the extra tag blocks, the cover choices, a
// failed save, the close question and the fields made from the file name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "app/mixer/frmid3.h"
#include "app/mixer/plaintextbox.h"
#include "app/widgets/surfacewidget.h"
#include "engine/zel_tagwrite.h"
#include "tests/app/mixer/mixertest.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmID3;
using namespace mixertest;

namespace {

// Both helpers go through UTF-8, so a title with an emoji compares byte for byte with the literals
// in the tests.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Hands Add/Replace the files in order ("" once they are used up) and keeps what it was asked.
struct Chooser {
  // Each pick takes the front entry, so a test refills this before every picture it wants chosen.
  // Left empty, it acts like a user cancelling the file dialog.
  std::deque<std::string> files;
  // The three lists grow together, one entry per question, so their size is also the number of
  // times the editor asked.
  std::vector<QString> titles, filters, folders;
  // The callback holds a pointer to this Chooser, which must stay alive for as long as the form
  // may ask for a file.
  void install(frmID3& f) {
    f.chooseFile = [this](QWidget*, const QString& filter, const QString& title, const QString& folder) {
      titles.push_back(title);
      filters.push_back(filter);
      folders.push_back(folder);
      // The question was recorded above, before this check, so a cancelled one counts too.
      if (files.empty()) return QString();
      const std::string next = files.front();
      files.pop_front();
      return q(next);
    };
  }
};

class ID3Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    // The genre number cases need the names from this table, such as "Rock" for 17.
    m::FillGenreTable();
    // The form takes its record and file name from this global state, so it is cleared before and
    // after each test to keep one test's edits out of the next.
    m::TagEditState = {};
    // With no stored folder, the first file question has to fall back to the music or home folder,
    // which the cover test relies on.
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Last ID3 Location"), QString());
  }
  void TearDown() override {
    endReindexes();
    m::TagEditState = {};
  }

  // A song tagged "Old Title" by "Bar Artist", with a PNG cover when asked.
  std::string song(const std::string& name, int version = 3, bool cover = false) {
    // Each line is a Python statement for mutagen that adds one frame to the tag `t`. The values
    // differ from what the tests type, so an unsaved field can be told from a saved one.
    std::string frames =
        "t.add(TIT2(encoding=3, text='Old Title'))\n"
        "t.add(TPE1(encoding=3, text='Bar Artist'))\n"
        "t.add(TXXX(encoding=3, desc='ZEL_Display_Title', text='Old Shown'))\n"
        "t.add(TRCK(encoding=3, text='2/9'))\n";
    // The year has its own frame in each tag version: TYER in 2.3, TDRC in 2.4.
    frames += version == 4 ? "t.add(TDRC(encoding=3, text='1990'))\n" : "t.add(TYER(encoding=3, text='1990'))\n";
    // The cover is 40 x 30, not square, and a PNG, so it can be told from the JPEG the cover test
    // adds. Picture type 3 is the front cover.
    if (cover) {
      writePicture(dir.file("own.png"), 40, 30);
      frames += "t.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=open('" + dir.file("own.png") +
                "','rb').read()))\n";
    }
    return makeSong(dir.file(name), frames, version);
  }

  zeltest::TempDir dir;
  // Replies are queued here before the click that raises the question.
  AnsweredBoxes answered;
};

// setText() emits textChanged but not textEdited, so a form listening only for the latter would
// miss these edits.
void type(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->setText(text);
}

}  // namespace

// Each case fills the global record first and builds the form on it afterwards, then compares the
// boxes with the expected texts. Loading must not count as an edit, so Save and Undo have to stay
// disabled although the boxes were just filled.
TEST_F(ID3Editor, LoadShowsTheRecordWithSaveAndUndoOff) {
  // The numbers, `genreText` and `display` go into the record; `years` to `genre` are the texts
  // the boxes should then show.
  struct Case {
    const char* what;
    int32_t year, track, total, genreNumber;
    const char* genreText;
    const char* display;
    const char* years;
    const char* tracks;
    const char* totals;
    const char* genre;
  } cases[] = {
      {"zeros and no genre", 0, 0, 0, -1, "", "", "", "", "", ""},
      {"numbers and a genre number", 1999, 3, 12, 17, "", "", "1999", "3", "12", "Rock"},
      {"genre 126 has no name", 0, 5, 0, 126, "", "", "", "5", "", ""},
      {"genre beyond the table", 0, 0, 0, 148, "", "", "", "", "", ""},
      {"a genre text wins", 0, 0, 0, 17, "Mine", "Shown Title", "", "", "", "Mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m::TagEditState = {};
    TagRecord& t = m::TagEditState.editRecord.tags;
    plat::copyToField(t.artist, sizeof t.artist, "Bar Artist");
    // The emoji takes four bytes in UTF-8 and a surrogate pair in a QString, so a conversion
    // limited to 16-bit characters would show up here.
    plat::copyToField(t.title, sizeof t.title, "Old Title \xF0\x9F\x8E\xA4");
    plat::copyToField(t.genreText, sizeof t.genreText, c.genreText);
    plat::copyToField(t.displayTitle, sizeof t.displayTitle, c.display);
    t.year = c.year;
    t.track = c.track;
    t.trackTotal = c.total;
    t.genreNumber = c.genreNumber;
    m::TagEditState.fileName = QStringLiteral("/songs/Bar Artist - Old Title.mp3");

    // The form has to be built after the record is filled, and it is destroyed at the end of each
    // pass, which the two checks after the loop depend on.
    frmID3 f;
    EXPECT_EQ(m::TagEditState.tagEditorLoaded, 1);
    EXPECT_EQ(frmID3::loadedForm(), &f);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("ID3 Tag Information"));
    EXPECT_EQ(f.size(), QSize(500, 365));
    // The area still exists when closed; it lies at or below the bottom edge of the 365 pixel high
    // form.
    EXPECT_GE(f.fraInfo->y(), f.height()) << "the information area is closed";
    EXPECT_EQ(f.txtFilename->text(), QStringLiteral("/songs/Bar Artist - Old Title.mp3"));
    EXPECT_EQ(s(f.txtField[0]->text()), "Bar Artist");
    EXPECT_EQ(s(f.txtField[1]->text()), "Old Title \xF0\x9F\x8E\xA4");
    // A zero in the record means no value and shows as an empty box, not as "0".
    EXPECT_EQ(s(f.txtNum[0]->text()), c.years);
    EXPECT_EQ(s(f.txtNum[1]->text()), c.tracks);
    EXPECT_EQ(s(f.txtNum[2]->text()), c.totals);
    // A genre text comes before the number: 17 alone gives "Rock", but 17 with "Mine" gives
    // "Mine". The numbers -1, 126 and 148 leave the box empty.
    EXPECT_EQ(s(f.txtField[3]->text()), c.genre);
    // There is no separate flag for the display title: a text in the record ticks the box and
    // reveals the field, an empty one does neither.
    const bool display = *c.display != 0;
    EXPECT_EQ(f.chkUseZELTag->isChecked(), display);
    EXPECT_EQ(f.txtField[5]->isHidden(), !display);
    EXPECT_EQ(s(f.txtField[5]->text()), c.display);
    EXPECT_FALSE(f.cmdSave->isEnabled());
    EXPECT_FALSE(f.cmdUndo->isEnabled());
    EXPECT_FALSE(f.cmdDeleteArt->isEnabled());
    EXPECT_FALSE(f.lNoArt->isHidden());
    EXPECT_TRUE(f.chkExtraTags->isHidden());
    EXPECT_TRUE(f.isEnabled());
    // A null override cursor means that no wait cursor was left behind by loading.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(f.lInfo->toPlainText().startsWith(QStringLiteral("You can Add or Edit an ID3 tag")));
  }
  // The last form went out of scope with the loop, and its end must have reset both the flag and
  // the pointer.
  EXPECT_EQ(m::TagEditState.tagEditorLoaded, 0);
  EXPECT_EQ(frmID3::loadedForm(), nullptr);
}

TEST_F(ID3Editor, EditsEnableSaveAndMoreInfoOpensTheInformationArea) {
  frmID3 f;
  EXPECT_EQ(f.objectName(), QStringLiteral("frmID3"));
  // Members of the control arrays carry their index in the object name, so txtField[5] is found as
  // "txtField_5".
  for (const char* name : {"txtField_5", "txtNum_2", "lCaption_17", "chkUseZELTag", "pAlbumArt", "cmdSave"}) {
    auto* w = f.findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(w, nullptr) << name;
    // Labels are exempt, as their own text can be read out; the other controls need an accessible
    // name.
    EXPECT_FALSE(w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w)) << name;
  }
  type(f.txtNum[2], QStringLiteral("9"));
  EXPECT_TRUE(f.cmdSave->isEnabled());
  EXPECT_TRUE(f.cmdUndo->isEnabled());

  // A fresh form starts with Save disabled, so the click on the check box alone must enable it,
  // with no text typed.
  frmID3 g;
  g.chkUseZELTag->click();
  EXPECT_FALSE(g.txtField[5]->isHidden());
  EXPECT_TRUE(g.cmdSave->isEnabled());
  g.chkUseZELTag->click();
  EXPECT_TRUE(g.txtField[5]->isHidden());

  g.cmdMoreInfo->click();
  // Opening the area makes the form 190 pixels higher, from 365 to 555, and the second click must
  // take back exactly that.
  EXPECT_EQ(g.size(), QSize(500, 555));
  EXPECT_LE(g.fraInfo->geometry().bottom(), g.height());
  EXPECT_EQ(g.cmdMoreInfo->text(), QStringLiteral("<< Less Info"));
  g.cmdMoreInfo->click();
  EXPECT_EQ(g.size(), QSize(500, 365));
  EXPECT_EQ(g.cmdMoreInfo->text(), QStringLiteral("More Info >>"));
}

TEST_F(ID3Editor, TheExtraTagsCaptionAndTheBlocksGoOnlyWhenTicked) {
  struct Caption {
    int32_t count, bytes;
    const char* text;
  } captions[] = {
      {1, 2048, "Found 1 Additional Tag, 2.0kb - Check to Remove on Save"},
      {2, 131379, "Found 2 Additional Tags, 128.3kb - Check to Remove on Save"},
      {1, 256, "Found 1 Additional Tag, 0.3kb - Check to Remove on Save"},  // halves round up
  };
  // The size is bytes / 1024 with one decimal: 131379 / 1024 = 128.2998 gives 128.3, and 256 /
  // 1024 = 0.25 gives 0.3. "Tag" turns plural from two on.
  for (const Caption& c : captions) EXPECT_EQ(s(frmID3::ExtraTagsCaption(c.count, c.bytes)), c.text);

  // A first tag, then one more block of 2,048 bytes in all.
  songtest::Id3Builder first, extra;
  first.text("TIT2", 0, "Stacked");
  extra.text("TIT2", 0, "Doubled");
  // The ID3v2 header takes 10 bytes, so header, body and this padding add up to 2,048. The frame
  // has to be added first, since the body's size is read here.
  extra.padding = 2048 - 10 - extra.body.size();
  std::vector<uint8_t> file = first.build();
  const std::vector<uint8_t> more = extra.build();
  ASSERT_EQ(more.size(), 2048u);
  file.insert(file.end(), more.begin(), more.end());
  const std::string audio = zeltest::readFile(songtest::fixture("cbr64_info.mp3"));
  file.insert(file.end(), audio.begin(), audio.end());
  const std::string path = dir.file("stacked.mp3");
  songtest::writeBytes(path, file);

  // Loads the song anew on every call, so the count comes from the file on disk and not from what
  // the editor holds in memory.
  auto extraBlocks = [&] {
    int32_t bytes = 0;
    LoadedSong again(path);
    return zelCheckExtraTags(again.slot, &bytes);
  };
  // The unticked pass must come first: it leaves the extra block in the file for the ticked pass
  // to remove. The other way round, the second pass would find no block and no check box.
  for (bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "ticked" : "unticked");
    LoadedSong loaded(path);
    frmID3 f;
    EXPECT_FALSE(f.chkExtraTags->isHidden());
    EXPECT_FALSE(f.chkExtraTags->isChecked());
    EXPECT_EQ(s(f.chkExtraTags->text()), "Found 1 Additional Tag, 2.0kb - Check to Remove on Save");
    if (tick) {
      f.chkExtraTags->click();
      EXPECT_TRUE(f.cmdSave->isEnabled());
    } else {
      // Without the tick some other edit is needed, so that this save has a change to write while
      // leaving the extra block alone.
      type(f.txtField[2], QStringLiteral("Album"));
    }
    f.cmdSave_Click();
    EXPECT_EQ(m::TagEditState.tagChanged, 1);
    // The title of the first tag must survive both saves; "Doubled" here would mean that the wrong
    // block was kept.
    EXPECT_EQ(readTags(path)["TIT2"], "Stacked");
    EXPECT_EQ(extraBlocks(), tick ? 0 : 1);
  }
}

// Every case saves twice. The first save fills all the fields and drops the display title, the
// second empties the numbers and sets a display title again, and after each one the tag is read
// back from the file itself.
TEST_F(ID3Editor, SaveWritesEveryFieldAsVersion23ForMp3sAndZippedPairs) {
  struct Case {
    const char* what;
    int version;
    bool zipped;
  } cases[] = {{"v2.3 mp3", 3, false}, {"v2.4 mp3", 4, false}, {"zipped MP3+G", 3, true}};
  // 50 two-byte characters: 100 bytes, cut to 39 of them.
  std::string longTitle;
  // The title field has 80 bytes. Forty of these characters would fill it with no room for the
  // terminating null, and a cut at 79 would split one, so 39 x 2 = 78 bytes remain.
  for (int i = 0; i < 50; ++i) longTitle += "\xC3\xA9";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = std::string("v") + std::to_string(c.version) + (c.zipped ? "z" : "");
    std::string path = song(base + ".mp3", c.version);
    // `path` is captured by reference, so after the song has been zipped below, this reads from
    // the archive. For a zip, the MP3 is first unpacked to a file that mutagen can open.
    auto tagsOf = [&] {
      if (!c.zipped) return readTags(path);
      const std::string out = dir.file(base + "-out.mp3");
      EXPECT_EQ(zeltest::run("unzip -p " + songtest::quote(path) + " song.mp3 > " + songtest::quote(out)), 0);
      return readTags(out);
    };
    if (c.zipped) {
      // Both entries share the base name "song", which makes them a pair, and the loose files are
      // removed so that only the archive is left to load.
      zeltest::run("cd " + dir.path() + " && mv " + base + ".mp3 song.mp3 && head -c 2400 /dev/zero > song.cdg && zip -q " +
                   base + ".zip song.mp3 song.cdg && rm song.mp3 song.cdg");
      path = dir.file(base + ".zip");
    }

    {
      LoadedSong loaded(path);
      frmID3 f;
      ASSERT_EQ(s(f.txtField[1]->text()), "Old Title");
      EXPECT_TRUE(f.chkUseZELTag->isChecked());
      // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
      // the "e" of "Artist"'s neighbour would be read as part of \xBC.
      type(f.txtField[0], QString::fromUtf8("N\xC3\xBC" "e Artist \xF0\x9F\x8E\xA4"));
      type(f.txtField[1], q(longTitle));
      type(f.txtField[2], QStringLiteral("Album"));
      type(f.txtNum[0], QStringLiteral("2021"));
      type(f.txtNum[1], QStringLiteral("3"));
      // Only the leading digits count, so "12x" is stored as 12.
      type(f.txtNum[2], QStringLiteral("12x"));
      type(f.txtField[3], QStringLiteral("Rock"));
      type(f.txtField[4], QStringLiteral("A comment"));
      f.chkUseZELTag->click();  // unticked: the display title goes
      f.cmdSave_Click();
      EXPECT_FALSE(f.isLoaded());
      EXPECT_EQ(f.result(), QDialog::Accepted);
      EXPECT_EQ(m::TagEditState.tagChanged, 1);
      EXPECT_EQ(field(loaded.buffer().title, 80), longTitle.substr(0, 78));
      EXPECT_EQ(loaded.buffer().trackTotal, 12);
    }
    std::map<std::string, std::string> t = tagsOf();
    // The 2.4 song also comes back as 2.3, and its year therefore as TYER.
    EXPECT_EQ(t["version"], "2.3");
    EXPECT_EQ(t["TPE1"], "N\xC3\xBC" "e Artist \xF0\x9F\x8E\xA4");
    EXPECT_EQ(t["TIT2"], longTitle.substr(0, 78));
    EXPECT_EQ(t["TALB"], "Album");
    EXPECT_EQ(t["TYER"], "2021");
    // Track and total come from two boxes but share one frame, joined by a slash.
    EXPECT_EQ(t["TRCK"], "3/12");
    EXPECT_EQ(t["TCON"], "Rock");
    std::string comment;
    // Mutagen's key for a comment also holds its description and language, so the frame is found
    // by its prefix.
    for (const auto& [k, v] : t)
      if (k.rfind("COMM", 0) == 0) comment = v;
    EXPECT_EQ(comment, "A comment");
    EXPECT_EQ(t.count("TXXX:ZEL_Display_Title"), 0u);

    // Empty number boxes store 0 (no frames); a ticked display title is written.
    {
      LoadedSong loaded(path);
      frmID3 f;
      EXPECT_FALSE(f.chkUseZELTag->isChecked());
      for (QLineEdit* n : f.txtNum) type(n, QString());
      f.chkUseZELTag->click();
      type(f.txtField[5], QStringLiteral("Shown"));
      f.cmdSave_Click();
      EXPECT_EQ(loaded.buffer().year, 0);
      EXPECT_EQ(loaded.buffer().track, 0);
    }
    t = tagsOf();
    EXPECT_EQ(t.count("TYER"), 0u);
    EXPECT_EQ(t.count("TRCK"), 0u);
    EXPECT_EQ(t["TXXX:ZEL_Display_Title"], "Shown");
    // The second save did not touch the artist, so this shows that unchanged fields are written
    // back whole.
    EXPECT_EQ(t["TPE1"], "N\xC3\xBC" "e Artist \xF0\x9F\x8E\xA4");
  }
}

// Each case replays its steps on a song of its own, checks the dialog after every step, then saves
// and reads the cover back. A picture that was added, removed or undone must leave no trace beyond
// what was last shown.
TEST_F(ID3Editor, TheCoverWrittenIsTheOneTheDialogLastShowed) {
  const std::string jpeg = writePicture(dir.file("new.jpg"), 300, 200, "JPEG");
  struct Case {
    const char* what;
    bool ownCover;
    // "title" follows "undo" because Undo disables Save; the new title gives the save something to
    // write while the cover is left as it was.
    std::vector<const char*> steps;  // add, remove, undo, title
    const char* cover;               // "" none, else the MIME type read back
  } cases[] = {
      {"add then save", true, {"add"}, "image/jpeg"},
      {"add then Remove Art", true, {"add", "remove"}, ""},
      {"add then Undo", true, {"add", "undo", "title"}, "image/png"},
      {"Remove Art on the song's own cover", true, {"remove"}, ""},
      {"add to a song without one", false, {"add"}, "image/jpeg"},
      {"add then Undo on a song without one", false, {"add", "undo", "title"}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = song("cover" + std::to_string(++n) + ".mp3", 3, c.ownCover);
    // Read before anything is saved, to compare with the cover found afterwards.
    const std::string ownBytes = c.ownCover ? readTags(path)["APIC:"] : "";
    LoadedSong loaded(path);
    ZelImage* own = loaded.buffer().coverBitmap;
    EXPECT_EQ(own != nullptr, c.ownCover);
    frmID3 f;
    Chooser chooser;
    chooser.install(f);
    EXPECT_EQ(f.cmdDeleteArt->isEnabled(), c.ownCover);
    EXPECT_EQ(f.lNoArt->isHidden(), c.ownCover);
    // Copying each step into a std::string makes the comparisons below compare text, not pointers.
    for (const std::string step : c.steps) {
      if (step == "add") {
        chooser.files = {jpeg};
        f.cmdAddArt_Click();
        ASSERT_NE(f.newPicture(), nullptr);
        int32_t w = 0, h = 0;
        zelImageSize(f.newPicture(), &w, &h);
        // The 300 x 200 JPEG has become a 200 x 200 square by the time the form holds it.
        EXPECT_EQ(QSize(w, h), QSize(200, 200));
        EXPECT_TRUE(f.lNoArt->isHidden());
      } else if (step == "remove") {
        answered.answer({kZelIdYes});
        f.cmdDeleteArt_Click();
        EXPECT_TRUE(f.pictureRemoved());
        EXPECT_EQ(f.newPicture(), nullptr);
        EXPECT_FALSE(f.lNoArt->isHidden());
        EXPECT_FALSE(f.cmdDeleteArt->isEnabled());
      } else if (step == "undo") {
        answered.answer({kZelIdYes});
        f.cmdUndo_Click();
        EXPECT_EQ(f.newPicture(), nullptr);
        EXPECT_FALSE(f.cmdSave->isEnabled());
        // After Undo the song's own cover is back if it had one, otherwise the "no art" label.
        EXPECT_EQ(f.lNoArt->isHidden(), c.ownCover);
      } else {
        type(f.txtField[1], QStringLiteral("New Title"));
      }
    }
    EXPECT_TRUE(f.cmdSave->isEnabled());
    f.cmdSave_Click();
    ASSERT_EQ(m::TagEditState.tagChanged, 1);
    const std::map<std::string, std::string> t = readTags(path);
    if (*c.cover) {
      ASSERT_TRUE(hasCover(t));
      // The value read back starts with the MIME type, followed by a space. The key ends in a bare
      // colon because the picture's description is empty.
      EXPECT_EQ(t.at("APIC:").substr(0, t.at("APIC:").find(' ')), c.cover);
      if (std::string(c.cover) == "image/png") {
        // An untouched cover must come back identical, not encoded again.
        EXPECT_EQ(t.at("APIC:"), ownBytes);
      }
    } else {
      EXPECT_FALSE(hasCover(t));
    }
    // The slot's bitmap is the deck's: only the editor's copy of the pointer went.
    EXPECT_EQ(loaded.line.tags.coverBitmap, own);
  }

  // A cover added and then closed away is not written by the next save either.
  {
    const std::string path = song("discarded.mp3");
    LoadedSong loaded(path);
    {
      frmID3 f;
      Chooser chooser;
      chooser.install(f);
      chooser.files = {jpeg};
      f.cmdAddArt_Click();
      ASSERT_NE(f.newPicture(), nullptr);
      // Ok answers the question about unsaved changes, so the form closes and drops the added
      // picture.
      answered.answer({kZelIdOk});
      f.reject();
      EXPECT_FALSE(f.isLoaded());
    }
    // The second form works on the same loaded song, so a picture still attached from the first
    // one would end up in this save.
    frmID3 g;
    type(g.txtField[1], QStringLiteral("New Title"));
    g.cmdSave_Click();
    const std::map<std::string, std::string> t = readTags(path);
    EXPECT_EQ(t.at("TIT2"), "New Title");
    EXPECT_FALSE(hasCover(t));
  }

  // The note comes first, ticked to be shown once; the dialog starts in the music folder (or
  // home) and later in the folder of the picture chosen.
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Last ID3 Location"), QString());
  ASSERT_TRUE(plat::makeDirectory(dir.file("pictures")));
  const std::string picture = writePicture(dir.file("pictures/p.png"), 20, 20);
  const std::string path = song("notes.mp3");
  LoadedSong loaded(path);
  frmID3 f;
  Chooser chooser;
  chooser.install(f);
  // The cases above left their boxes in the list; without this, index 0 would not be the note
  // raised by the next click.
  boxes().clear();
  f.cmdAddArt_Click();  // cancelled
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Album Artwork Note");
  EXPECT_EQ(boxes()[0].instruction, "Cover Art: Notes");
  EXPECT_EQ(boxes()[0].checked, 1);
  ASSERT_EQ(chooser.titles.size(), 1u);
  EXPECT_EQ(chooser.titles[0], QStringLiteral("Choose Cover Art"));
  EXPECT_EQ(chooser.filters[0],
            QStringLiteral("Supported Image Files (*.jpg, *.jpeg, *.png)|*.jpg;*.jpeg;*.png|All Files (*.*)|*.*"));
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // Qt may name a music folder that does not exist, hence the check before expecting it.
  EXPECT_EQ(chooser.folders[0], QDir(music).exists() ? music : QDir::homePath());
  EXPECT_FALSE(f.cmdSave->isEnabled());
  chooser.files = {picture};
  f.cmdAddArt_Click();
  EXPECT_TRUE(f.cmdSave->isEnabled());
  // The chooser is empty again, so this is a cancelled question, asked only to record the folder
  // it starts in.
  f.cmdAddArt_Click();
  ASSERT_EQ(chooser.folders.size(), 3u);
  // Entry 0 is the cancelled question and entry 1 the one that chose the picture; only the third
  // can start in that picture's folder.
  EXPECT_EQ(chooser.folders[2], q(dir.file("pictures")));
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Last ID3 Location"), QString()),
            q(dir.file("pictures")));
}

TEST_F(ID3Editor, PicturesThatCannotBeUsedAskAgainAndACancelKeepsWhatWasShown) {
  const std::string text = dir.file("notes.txt");
  zeltest::writeFile(text, "not a picture\n");
  // A real picture the engine would read, but larger than the warning allows.
  const std::string big = writePicture(dir.file("big.bmp"), 1500, 1450, "BMP");
  // Even at three bytes a pixel, 1500 x 1450 makes 6,525,000 bytes, above the 6,291,456 checked
  // here.
  ASSERT_GT(zeltest::readFile(big).size(), 6u * 1024 * 1024);
  LoadedSong loaded(song("invalid.mp3"));
  frmID3 f;
  Chooser chooser;
  chooser.install(f);
  chooser.files = {text, big};
  f.cmdAddArt_Click();
  EXPECT_EQ(chooser.titles.size(), 3u) << "asked again after each refusal, then cancelled";
  // One note before the first question and one refusal for each of the two files, so the refusals
  // are at 1 and 2.
  ASSERT_EQ(boxes().size(), 3u) << titles();
  for (int i : {1, 2}) {
    EXPECT_EQ(boxes()[size_t(i)].title, "Quintaro Studio: Invalid Image");
    EXPECT_EQ(boxes()[size_t(i)].instruction, "Invalid Image");
    EXPECT_EQ(boxes()[size_t(i)].text.rfind("The image you provided is invalid.", 0), 0u);
  }
  EXPECT_EQ(f.newPicture(), nullptr);
  EXPECT_FALSE(f.lNoArt->isHidden());
  EXPECT_FALSE(f.cmdSave->isEnabled());
  EXPECT_EQ(zelRemoveCoverArt(loaded.slot), 0) << "nothing was attached";
}

TEST_F(ID3Editor, AFailedSaveKeepsTheDialogAndTheEditsAndUndoGoesBackToTheLoadedTag) {
  const std::string path = song("readonly.mp3");
  LoadedSong loaded(path);
  frmID3 f;
  type(f.txtField[1], QStringLiteral("Edited"));
  // The song has a display title, so the box starts ticked and this click unticks it: a second
  // edit that the failed save must keep.
  f.chkUseZELTag->click();
  // Done after loading, so that only the write can fail.
  makeUnwritable(path);
  f.cmdSave_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Save Failed");
  EXPECT_EQ(boxes()[0].instruction, "Save Failed");
  EXPECT_EQ(boxes()[0].text, "Failed to save ID3 Tag\r\n\r\n");
  EXPECT_TRUE(f.isLoaded());
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(f.pSaving->isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(f.txtField[1]->text(), QStringLiteral("Edited"));
  EXPECT_TRUE(f.cmdSave->isEnabled());
  EXPECT_EQ(m::TagEditState.tagChanged, 0);
  // What the opener copies back is what the file still holds.
  EXPECT_EQ(field(loaded.buffer().title, 80), "Old Title");
  // The box was unticked, yet the record must hold the old display title again: a failed save may
  // not leave the edits in it.
  EXPECT_EQ(field(loaded.buffer().displayTitle, 80), "Old Shown");

  // Undo asks first. No must leave the edits alone, and only the Yes further down brings the
  // loaded tag back, tick included.
  answered.answer({kZelIdNo});
  f.cmdUndo_Click();
  EXPECT_EQ(f.txtField[1]->text(), QStringLiteral("Edited"));
  answered.answer({kZelIdYes});
  f.cmdUndo_Click();
  EXPECT_EQ(boxes().back().title, "Quintaro Studio: Confirm Revert ID3 Information");
  EXPECT_EQ(f.txtField[1]->text(), QStringLiteral("Old Title"));
  EXPECT_TRUE(f.chkUseZELTag->isChecked());
  EXPECT_FALSE(f.cmdSave->isEnabled());
}

// Three forms take the three ways out: unchanged, changed but cancelled, and changed and
// confirmed. The list of boxes is not cleared in between, so its size counts all the questions so
// far.
TEST_F(ID3Editor, ClosingOverUnsavedChangesAsksAndOnlyOkCloses) {
  frmID3 f;
  f.show();
  f.reject();  // nothing changed: no question
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(m::TagEditState.tagEditorLoaded, 0);

  frmID3 g;
  g.show();
  type(g.txtField[0], QStringLiteral("Changed"));
  answered.answer({kZelIdCancel});
  // QDialog turns Esc into reject(), so the key has to run into the same question as the Close
  // button.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&g, &esc);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Confirm Exit without Saving");
  EXPECT_EQ(boxes()[0].instruction, "Confirm Close");
  EXPECT_EQ(boxes()[0].text, "If you close now, your changes will NOT be saved!");
  EXPECT_TRUE(g.isVisible());
  EXPECT_EQ(g.txtField[0]->text(), QStringLiteral("Changed"));
  EXPECT_EQ(m::TagEditState.tagEditorLoaded, 1);
  // Undone, nothing is unsaved: Close closes without asking.
  answered.answer({kZelIdYes});
  g.cmdUndo->click();
  EXPECT_FALSE(g.cmdSave->isEnabled());
  g.cmdClose->click();
  EXPECT_FALSE(g.isVisible());
  // The first box was the cancelled close and the second the Undo question; closing afterwards
  // added none.
  EXPECT_EQ(boxes().size(), 2u) << titles();
  EXPECT_EQ(m::TagEditState.tagEditorLoaded, 0);

  frmID3 h;
  h.show();
  type(h.txtNum[0], QStringLiteral("1999"));
  answered.answer({kZelIdOk});
  h.cmdClose->click();
  EXPECT_FALSE(h.isVisible());
  EXPECT_EQ(boxes().size(), 3u) << titles();
  // The typed 1999 must not reach the shared record, whose year is still the 0 set when the test
  // began.
  EXPECT_EQ(m::TagEditState.editRecord.tags.year, 0) << "discarded";
  EXPECT_EQ(m::TagEditState.tagChanged, 0);
}

// The name is split at its dashes into track, artist and title, and "07" is shown as 7. The later
// forms pass the parts in directly, to cover names lacking one of them.
TEST_F(ID3Editor, ArtistAndTitleFromTheFileName) {
  m::TagEditState.fileName = QStringLiteral("/songs/07 - Bar Artist - Some Song.mp3");
  frmID3 f;
  f.cmdCreate->click();
  EXPECT_EQ(f.txtField[0]->text(), QStringLiteral("Bar Artist"));
  EXPECT_EQ(f.txtField[1]->text(), QStringLiteral("Some Song"));
  EXPECT_EQ(f.txtField[5]->text(), QStringLiteral("Bar Artist - Some Song"));
  EXPECT_FALSE(f.chkUseZELTag->isChecked()) << "saved only once ticked";
  EXPECT_EQ(f.txtNum[1]->text(), QStringLiteral("7"));
  EXPECT_TRUE(f.cmdSave->isEnabled());

  frmID3 g;
  // A track of -1 means that the name had none. Without an artist, the display title is the title
  // alone, with no dash.
  g.ApplyNameParts(QString(), QStringLiteral("Only Title"), -1);
  EXPECT_EQ(g.txtField[5]->text(), QStringLiteral("Only Title"));
  frmID3 h;
  h.ApplyNameParts(QStringLiteral("Only Artist"), QString(), -1);
  EXPECT_EQ(h.txtField[0]->text(), QStringLiteral("Only Artist"));
  EXPECT_TRUE(h.txtField[1]->text().isEmpty());
  EXPECT_TRUE(h.txtField[5]->text().isEmpty()) << "no display title from an artist alone";
  EXPECT_TRUE(h.txtNum[1]->text().isEmpty());
}
TEST_F(ID3Editor, TheCoverFillsThePictureBoxAndRemoveArtClearsIt) {
  LoadedSong loaded(song("shown.mp3", 3, true));
  frmID3 f;
  f.show();
  // Pending events run first so that the picture box is up to date when grabbed. The mask drops
  // the alpha byte, leaving plain RGB to compare.
  auto colourAt = [&](int x, int y) {
    QCoreApplication::processEvents();
    return f.pAlbumArt->grab().toImage().pixel(x, y) & 0xFFFFFFu;
  };
  // At its own size the cover would end at 40 x 30, so a pixel this close to the far corner has
  // its colour only if the picture was stretched.
  EXPECT_EQ(colourAt(160, 160), 0x3366CCu) << "the 40 x 30 cover stretched to 169 x 169";
  answered.answer({kZelIdYes});
  f.cmdDeleteArt_Click();
  // Both a far and a near pixel are checked, since the near one would still show a cover that was
  // left behind unstretched.
  EXPECT_EQ(colourAt(160, 160), 0xE0E0E0u);
  EXPECT_EQ(colourAt(5, 5), 0xE0E0E0u);
}
