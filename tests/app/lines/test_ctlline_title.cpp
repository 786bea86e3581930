// The deck's title rows from the templates with the singer on top, the engine painting them, the
// inline singer editor, the mouse on the title, and new templates for every deck.
#include <QKeyEvent>
#include <QPainter>
#include <cstring>
#include <set>

#include "app/shell/windowprocs.h"
#include "app/widgets/markedclick.h"
#include "tests/app/lines/linestest.h"

using namespace linestest;
using zel::app::rd;
using zel::app::wr;

namespace {

class DeckTitle : public LinesTest {
 protected:
  std::vector<std::string> rows(ctlLine& d) {
    std::vector<std::string> r;
    for (const QString& s : d.displayLines) r.push_back(s.toStdString());
    return r;
  }
  void key(QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
};

}  // namespace

TEST_F(DeckTitle, RowsFromTheTemplatesWithTheSingerOnTop) {
  decks->add();
  decks->add();
  ctlLine& d = decks->add();  // "Line 3"
  zelSetRegInt("Show Singer", 1);
  const std::string folder = dir.file("K/Pop");
  ASSERT_TRUE(zeltest::run("mkdir -p " + q(folder)) == 0);
  const std::string song = writeMp3G(folder, "Song One", 2.0);
  m::SetCurrentSinger(QStringLiteral("Ann"), 0);
  ASSERT_TRUE(load(d, song));
  // No tags and no artist or title the engine could tell: the templates for files without tags.
  std::memset(d.record().album.artist, 0, sizeof d.record().album.artist);
  std::memset(d.record().album.songTitle, 0, sizeof d.record().album.songTitle);
  d.UpdateLabel(d.FileName());
  EXPECT_EQ(rows(d), (std::vector<std::string>{"Ann", "Genre Unknown", "Pop", "Song One"}));
  EXPECT_EQ(QString::fromUtf16(d.record().singer).toStdString(), "Ann") << "the engine credits the singer";
  // With tags.
  std::strcpy(d.record().tags.artist, "Band");
  std::strcpy(d.record().tags.title, "Title");
  std::strcpy(d.record().tags.genreText, "Rock");
  d.UpdateLabel(d.FileName());
  EXPECT_EQ(rows(d), (std::vector<std::string>{"Ann", "Rock", "Band", "Title"}));
  EXPECT_EQ(d.pFile->property("uiValue").toString().toStdString(), "Ann | Rock | Band | Title") << "for the check aid";
  // Without "Show Singer" the first row is the template's; an unnamed singer is "Unknown Singer".
  zelSetRegInt("Show Singer", 0);
  d.singerName.clear();
  d.UpdateLabel(d.FileName());
  EXPECT_EQ(rows(d)[0], "Line 3");
  EXPECT_EQ(QString::fromUtf16(d.record().singer).toStdString(), "Unknown Singer");
  zelSetRegInt("Show Singer", 1);
  d.UpdateLabel(d.FileName());
  EXPECT_EQ(rows(d)[0], "Unknown Singer");
  d.UpdateLabel(QStringLiteral("Loading..."));
  EXPECT_EQ(rows(d), (std::vector<std::string>{"Loading...", "", "", ""}));
  EXPECT_TRUE(d.lKey->isHidden());
  d.UpdateLabel(QString());
  EXPECT_EQ(rows(d), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(DeckTitle, TheEnginePaintsTheBoxThroughTheTitleWindowsProcedure) {
  ctlLine& d = decks->add();
  EXPECT_EQ(d.pFile->property(zel::app::LineTextProc::kUserData).toInt(), 1);
  ASSERT_TRUE(load(d, writeMp3(dir.file("Artist - Title.mp3"), 2.0)));
  d.resize(ctlLine::kWidth, ctlLine::kHeight);
  QImage shot(d.pFile->size(), QImage::Format_RGB32);
  shot.fill(Qt::red);
  d.pFile->render(&shot);
  // The engine's box with its rows drawn on it: no red left, and text in the top row.
  std::set<QRgb> top;
  for (int y = 0; y < 69; ++y)
    for (int x = 0; x < 160; ++x) {
      ASSERT_NE(shot.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
      if (y < 20) top.insert(shot.pixel(x, y));
    }
  EXPECT_GT(top.size(), 3u);
  d.CleanUp();
  EXPECT_EQ(d.pFile->property(zel::app::LineTextProc::kUserData).toInt(), 0);
}

TEST_F(DeckTitle, TheSingerEditor) {
  ctlLine& d = decks->add();
  d.show();
  const std::string audio = writeMp3(dir.file("a.mp3"), 2.0), karaoke = writeMp3G(dir.path(), "K", 2.0);
  // Not on a deck without karaoke, nor on a finished one.
  ASSERT_TRUE(load(d, audio));
  d.pFile_DblClick(0, 5);
  EXPECT_TRUE(d.txtEditSinger->isHidden());
  ASSERT_TRUE(load(d, karaoke));
  wr(d.record().finished, 1);
  d.BeginSingerEdit();
  EXPECT_TRUE(d.txtEditSinger->isHidden());
  wr(d.record().finished, 0);
  // Only a real double click on the top row opens it.
  d.pFile_DblClick(0, 30);
  d.pFile_DblClick(widgets::MarkedClickEvent::kProgramClick, 5);
  EXPECT_TRUE(d.txtEditSinger->isHidden());
  d.pFile_DblClick(0, 5);
  ASSERT_FALSE(d.txtEditSinger->isHidden());
  EXPECT_EQ(d.txtEditSinger->text().toStdString(), "Unknown Singer");
  EXPECT_EQ(d.txtEditSinger->selectedText(), d.txtEditSinger->text());
  // Enter on the untouched name closes it and changes nothing.
  key(d.txtEditSinger, Qt::Key_Return);
  EXPECT_TRUE(d.txtEditSinger->isHidden());
  EXPECT_TRUE(d.singerName.isEmpty());
  // A name the rules refuse keeps it open with its text selected; a good one is taken.
  d.mnuEditSinger_Click();
  d.txtEditSinger->setText(QStringLiteral("A!"));
  key(d.txtEditSinger, Qt::Key_Return);
  EXPECT_FALSE(d.txtEditSinger->isHidden());
  ASSERT_FALSE(shelltest::boxes().empty());
  EXPECT_EQ(shelltest::boxes().back().title, "Quintaro Studio: Invalid Singer Name");
  EXPECT_EQ(d.txtEditSinger->selectedText(), QStringLiteral("A!"));
  d.txtEditSinger->setText(QStringLiteral("Ann"));
  key(d.txtEditSinger, Qt::Key_Return);
  EXPECT_TRUE(d.txtEditSinger->isHidden());
  EXPECT_EQ(d.singerName.toStdString(), "Ann");
  EXPECT_EQ(d.displayLines[0].toStdString(), "Ann");
  // Escape, and F2 on the deck.
  d.KeyDown(Qt::Key_F2, Qt::NoModifier);
  ASSERT_FALSE(d.txtEditSinger->isHidden());
  d.txtEditSinger->setText(QStringLiteral("Bob"));
  key(d.txtEditSinger, Qt::Key_Escape);
  EXPECT_TRUE(d.txtEditSinger->isHidden());
  EXPECT_EQ(d.singerName.toStdString(), "Ann");
}

// The arrow keys typed into the name stay there: they never reach the deck's fader behind it.
TEST_F(DeckTitle, TheSingerEditorKeepsTheArrowKeysFromTheFader) {
  ctlLine& d = decks->add();
  d.show();
  ASSERT_TRUE(load(d, writeMp3G(dir.path(), "K", 2.0)));
  d.BeginSingerEdit();
  ASSERT_FALSE(d.txtEditSinger->isHidden());
  const int top = d.faderTop();
  for (int k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
    key(d.txtEditSinger, k);
    EXPECT_EQ(d.faderTop(), top) << k;
  }
  EXPECT_FALSE(d.txtEditSinger->isHidden());
}

TEST_F(DeckTitle, NewTemplatesReachEveryDeck) {
  ctlLine& a = decks->add();
  ctlLine& b = decks->add();
  ASSERT_TRUE(load(a, writeMp3(dir.file("Folder A.mp3"), 1.0)));
  int shown = 0;
  decks->log.clear();
  zel::app::deckSeams().showTemplatesDialog = [&](QWidget*) {
    ++shown;
    zel::app::setPaddedText(m::templateWorkCopy.tag[1], 20, "Deck %X");
    m::templatesAccepted = 1;
  };
  a.mnuDisplay_Click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(m::templatesAccepted, 0);
  EXPECT_EQ(zel::app::paddedText(m::Options.TagDisplayLines[1], 20), "Deck %X");
  EXPECT_EQ(a.displayLines[1].toStdString(), "Deck 1");
  EXPECT_EQ(decks->log, (std::vector<std::string>{"Update 1"}));
  // Cancelled: nothing changes.
  zel::app::deckSeams().showTemplatesDialog = [&](QWidget*) {
    zel::app::setPaddedText(m::templateWorkCopy.tag[1], 20, "Other");
  };
  b.mnuDisplay_Click();
  EXPECT_EQ(zel::app::paddedText(m::Options.TagDisplayLines[1], 20), "Deck %X");
}
