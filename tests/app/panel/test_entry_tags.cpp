// The tag command of the item menu: which editor gets the file and the preview line, and the
// entry's title made again afterwards with the singer's key kept.
#include <QAction>
#include <QMenu>

#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Runs the tag command as a pick from the item menu and checks what it hands to the editor and
// what it does to the entry afterwards. Entries are queued first, then startOn saves the lists,
// starts the panel and replaces its menu and its tag editor with fakes. doNewRC reaches the fake
// menu, which triggers the command, and the fake editor notes the file and the preview line and
// answers with saves.
class EntryTags : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    for (const char* f : {"Anna - Karaoke.mp3", "Bob - Video.mp4", "Cleo - Three.zip"}) song(f);
  }
  void TearDown() override {
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  void startOn(int tab) {
    for (int l : {0, 1}) queSave(l);
    start();
    // The command runs while its menu is up, as a pick from it does.
    panel->popupMenu = [this](QMenu* menu) {
      // Other menus are ignored, and a disabled item is not triggered, so a command that was not
      // on offer leaves edits empty.
      if (menu == panel->nmListRC && panel->nmID3Tag->isEnabled()) panel->nmID3Tag->trigger();
    };
    panel->showTagEditor = [this](QWidget*, const QString& file, LineRecord* line, const std::function<void()>&) {
      edits.push_back({file, line});
      // The answer tells the panel whether the tags were saved: 0 leaves the entry as it is, 1 has
      // its title made again.
      return saves;
    };
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    if (tab == 1) panel->LoadQueue();
    if (tab == 3) panel->LoadRequests();
  }
  void queue(int list, const char* rel, int32_t key) {
    const std::u16string p = plat::utf8ToUtf16(music.file(rel));
    const int32_t at = queAddSong(list, p.c_str(), u"Anna", u"", key, 1700000000, -1, nullptr, nullptr);
    ASSERT_GE(at, 0) << rel;
    // The title is one the file name could not give, so any title made again is seen to differ
    // from it.
    ASSERT_GE(queEditSong(list, at, u"Old Title", nullptr, nullptr, 255, 0), 0);
  }
  static void select(widgets::EngineListView* list, int row) {
    list->selectionModel()->setCurrentIndex(list->cells()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  struct Edit {
    QString file;
    LineRecord* line;
  };
  std::vector<Edit> edits;
  int32_t saves = 1;
};

TEST_F(EntryTags, AQueueEntryGetsItsTitleAgainAndKeepsItsKey) {
  queue(0, "Anna - Karaoke.mp3", 2);
  startOn(1);
  select(panel->lstQueue, 0);
  saves = 0;  // closed without saving: nothing changes
  panel->doNewRC();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].file, QString::fromStdString(music.file("Anna - Karaoke.mp3")));
  // An mp3 is handed over together with the panel's own preview line; the mp4 test below expects
  // none.
  EXPECT_EQ(edits[0].line, &panel->previewLine);
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(0, 0).title, QStringLiteral("Old Title"));

  saves = 1;
  panel->doNewRC();
  ASSERT_EQ(edits.size(), 2u);
  // The list is loaded again so that the checks see what was saved and not only what is in memory.
  m::LoadList(0);  // what the file holds
  const auto e = zel::app::ctlSearch::readQueueEntry(0, 0);
  EXPECT_NE(e.title, QStringLiteral("Old Title"));
  EXPECT_EQ(e.key, 2);
}

TEST_F(EntryTags, ARequestKeepsItsKeyAndItsRow) {
  queue(1, "Cleo - Three.zip", 0);
  queue(1, "Anna - Karaoke.mp3", -4);
  startOn(3);
  select(panel->lstRequests, 1);
  panel->doNewRC();
  ASSERT_EQ(edits.size(), 1u);
  m::LoadList(1);
  const auto e = zel::app::ctlSearch::readQueueEntry(1, 1);
  EXPECT_NE(e.title, QStringLiteral("Old Title"));
  EXPECT_EQ(e.key, -4);
  // The entry above the edited one keeps its old title, so only the selected request was changed.
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(1, 0).title, QStringLiteral("Old Title"));
  EXPECT_EQ(zel::app::ctlSearch::selectedRow(panel->lstRequests), 1);
}

TEST_F(EntryTags, AnMp4NeverTouchesThePreviewLine) {
  queue(0, "Bob - Video.mp4", 1);
  startOn(1);
  select(panel->lstQueue, 0);
  panel->doNewRC();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].line, nullptr);
  // Nothing was opened on it.
  EXPECT_EQ(panel->previewLine.state, 0);
  EXPECT_EQ(panel->previewLine.path[0], u'\0');
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(0, 0).key, 1);
}

TEST_F(EntryTags, AFilteredSavedSongIsSelectedAgain) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  for (const char* f : {"Cleo - Three.zip", "Anna - Karaoke.mp3", "Bob - Video.mp4"}) {
    const std::u16string p = plat::utf8ToUtf16(music.file(f));
    ASSERT_GE(sngAddSong(sngGetSingerID(u"Ann"), -1, p.c_str(), 0), 0);
  }
  startOn(2);
  panel->LoadSingers();
  select(panel->lstSingers, 0);
  panel->lstSingers_ItemClick();
  panel->txtSearchSaved->setPlainText(QStringLiteral("karaoke"));  // the second song only
  ASSERT_EQ(panel->lstSongs->cells()->rowCount(), 1);
  // Under the filter the song is in row 0, though it was added second. Its number in
  // songRowNumbers is kept, since that identifies the song when the rows change.
  const int32_t number = panel->songRowNumbers[0];
  select(panel->lstSongs, 0);
  panel->doNewRC();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].file, QString::fromStdString(music.file("Anna - Karaoke.mp3")));
  // The row is asked for again after the command and turned back into a song number, because the
  // same row need not mean the same song.
  const int now = zel::app::ctlSearch::selectedRow(panel->lstSongs);
  ASSERT_GE(now, 0);
  EXPECT_EQ(panel->songRowNumbers[static_cast<size_t>(now)], number);
  EXPECT_EQ(panel->lstSongs->selectionModel()->selectedRows().size(), 1);
}

TEST_F(EntryTags, NoFileForTheMenuDisablesTheItem) {
  start();
  m::TagEditState.fileName.clear();
  // The item is switched on first, so finding it off afterwards is the work of the click with no
  // file name.
  panel->nmID3Tag->setEnabled(true);
  panel->nmID3Tag_Click();
  EXPECT_FALSE(panel->nmID3Tag->isEnabled());
}

}  // namespace
}  // namespace paneltest
