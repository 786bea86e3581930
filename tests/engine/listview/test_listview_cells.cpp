// What each cell of the engine-painted lists shows (computeCell over the stores), the field
// formats, the column lock, the header's texts, one painted page checked by its fills, and the
// messages the list views' clicks and edits become.
#include "tests/engine/listview/listview_fixture.h"

using namespace lvtest;
using zel::CellIcon;
using zel::ListPainter;
using zel::ListViews;
using zel::RowState;

namespace {

// Fills the show lists and then asks for the look of single cells. List ids and store numbers
// differ: 103 shows list 0 (the queue), 105 list 1 and 104 list 2 (the playlist), while 101, 102
// and 106 show a singer's songs, the singers and the search results.
class CellTest : public ListViewTest {
 protected:
  // Appends an entry and returns its row, the last one in the list. The tests rely on this order
  // when they name rows by number.
  int add(int list, const std::string& file, const std::u16string& singer = u"Ann",
          const std::u16string& message = {}, int32_t seconds = 200) {
    // The check is EXPECT because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns int.
    EXPECT_GE(q.addSong(list, song(file, seconds), singer, message, 0, 0, -1, {}, {}), 0);
    return q.count(list) - 1;
  }
  // Gives direct access to the stored entry so that a test can set flags, type or title. The row
  // must exist, as the pointer is used unchecked.
  zel::QueueEntry& entry(int list, int i) { return *q.entry(list, i); }
};

TEST_F(CellTest, FieldFormats) {
  struct Row {
    int32_t seconds;
    const char16_t* text;
  };
  // 0 means no known length and -1 shows dots. Hours appear only from 3600 on: 36061 is 10 hours,
  // 1 minute and 1 second, so minutes and seconds are padded to two digits.
  for (const Row& r : {Row{0, u"--:--"}, Row{-1, u"..."}, Row{59, u"0:59"}, Row{61, u"1:01"},
                       Row{3599, u"59:59"}, Row{3600, u"1:00:00"}, Row{36061, u"10:01:01"}})
    EXPECT_EQ(ListPainter::durationText(r.seconds), r.text) << r.seconds;
  // Zero has no sign and a raised key gets an explicit plus.
  EXPECT_EQ(ListPainter::keyText(0), u"0");
  EXPECT_EQ(ListPainter::keyText(-3), u"-3");
  EXPECT_EQ(ListPainter::keyText(2), u"+2");
  struct Size {
    int32_t asked, points;
  };
  // 0 selects 12 points. Other sizes end up even and between 8 and 18: 9 goes down to 8 and 17 to
  // 16, while -5 and 7 rise to 8 and 40 drops to 18.
  for (const Size& s : {Size{0, 12}, Size{7, 8}, Size{9, 8}, Size{13, 12}, Size{17, 16}, Size{40, 18}, Size{-5, 8}})
    EXPECT_EQ(ListPainter::listFontPoints(s.asked), s.points) << s.asked;
}

TEST_F(CellTest, QueueSingerNumbersMessagesAndMarks) {
  // Rows 0 to 5 take the positions 1 to 6.
  for (int i = 0; i < 6; ++i) add(0, "s" + std::to_string(i) + ".mp3", u"Singer");
  add(0, "dash.mp3", u"-Break");         // 6: no number of its own
  add(0, "msg.mp3", u"Bob", u"hello");   // 7: position 7
  add(0, "host.mp3", u"[Host]", u"hi");  // 8: a bracketed singer never gets the icon
  // The mark is written straight into the entry; it changes only the singer's text colour, checked
  // below for row 3.
  entry(0, 3).raw.flags = zel::kQueueSingerMarked;
  ASSERT_EQ(q.save(0), 0);  // numbers the entries

  // The text passed in is only a tag with filler after it: "QS" makes the painter fetch the singer
  // from the stored row.
  zel::CellLook c = cell(103, 5, 0, "QS      _");
  EXPECT_EQ(c.text, u"Singer");
  EXPECT_TRUE(c.numbered);
  EXPECT_EQ(c.number, 6);
  // The room for numbers is at least two digits wide, so a 6 is laid out like a 16 and the names
  // line up.
  EXPECT_EQ(c.numberDigits, 2);
  EXPECT_EQ(c.icon, CellIcon::None);
  EXPECT_EQ(c.textColour, kNormalRgb);

  c = cell(103, 6, 0, "QS");
  EXPECT_EQ(c.text, u"-Break");
  EXPECT_TRUE(c.numbered) << "the indent stays";
  // Number 0 means that no number is drawn, while "numbered" still keeps the name in line with the
  // others.
  EXPECT_EQ(c.number, 0);

  c = cell(103, 7, 0, "QS");
  // The dash entry in row 6 used up no position, so row 7 follows row 5's number 6 with 7.
  EXPECT_EQ(c.number, 7);
  EXPECT_EQ(c.icon, CellIcon::Message);
  EXPECT_EQ(cell(103, 8, 0, "QS").icon, CellIcon::None);
  EXPECT_EQ(cell(103, 3, 0, "QS").textColour, zel::kMarkedSinger);
  EXPECT_FALSE(cell(105, 7, 0, "QS").numbered) << "numbers only in the queue's own list";

  // Numbers off (the option is kept inverted).
  EngineOptions o{};
  // The painter learns of the change through saveOptions; setting the field in this local copy
  // would do nothing by itself.
  o.HideSingerNumbers = 1;
  zel::saveOptions(&o);
  EXPECT_FALSE(cell(103, 5, 0, "QS").numbered);
  EXPECT_EQ(zel::ListPainter::global().indexOffset(50), 0);
  o.HideSingerNumbers = 0;
  zel::saveOptions(&o);
  // The arguments need two, three and four digits. The widths depend on the font, so only their
  // order is checked.
  const int32_t two = zelGetIndexOffset(50), three = zelGetIndexOffset(100), four = zelGetIndexOffset(1000);
  EXPECT_GT(two, 3);
  EXPECT_LT(two, three);
  EXPECT_LT(three, four);
}

// The digits' room comes from the position and not the row: row 98 is number 99 with two digits,
// row 99 is number 100 with three. Row 100 has no number and borrows the width of the entry before
// it, so its name does not jump to the left.
TEST_F(CellTest, QueueNumberWidthFollowsTheNearestNumberedEntry) {
  for (int i = 0; i < 100; ++i) add(0, "n" + std::to_string(i) + ".mp3", u"S");
  add(0, "dash.mp3", u"-Pause");  // 100: no position; width from entry 99, number 100
  ASSERT_EQ(q.save(0), 0);
  EXPECT_EQ(cell(103, 98, 0, "QS").numberDigits, 2);
  EXPECT_EQ(cell(103, 99, 0, "QS").numberDigits, 3);
  EXPECT_EQ(cell(103, 100, 0, "QS").numberDigits, 3);
}

TEST_F(CellTest, PlaylistColoursByFlagsAndType) {
  add(2, "plain.mp3");                  // 0
  add(2, "stop.mp3");                   // 1
  add(2, "skip.mp3");                   // 2
  add(2, "trigger.mp3");                // 3
  // The last argument is the length in seconds; 0 is enough to make the row count as missing
  // without any flag.
  add(2, "gone.mp3", u"", u"", 0);      // 4: no length: missing
  add(2, "bad.mp3");                    // 5
  add(2, "karaoke.zip");                // 6
  // The flags are set after adding and without a save, since computeCell reads the entries in
  // memory.
  entry(2, 1).raw.flags = zel::kQueueStopAfter;
  entry(2, 2).raw.flags = zel::kQueueSkip;
  entry(2, 3).raw.trigger = 2;
  entry(2, 5).raw.flags = zel::kQueueMissing;
  entry(2, 6).raw.fileType = 4;

  // "repaint" is the cell's request for a playlist repaint message, which the page test below sees
  // as a posted message.
  struct Row {
    int row;
    const char* tag;
    uint32_t colour;
    bool repaint;
  };
  // Only duration cells of rows that are not missing ask for the repaint; title cells do not. Skip
  // and missing colour both columns, and a title with no such mark takes its file type's colour,
  // as row 6 does with type 4.
  for (const Row& r : {Row{0, "PD", zel::kDurationText, true}, Row{1, "PD", zel::kStopAfterText, true},
                       Row{2, "PD", zel::kSkipText, true}, Row{3, "PD", zel::kTriggerText, true},
                       Row{4, "PD", zel::kMissingText, false}, Row{5, "PD", zel::kMissingText, false},
                       Row{2, "PT", zel::kSkipText, false}, Row{4, "PT", zel::kMissingText, false},
                       Row{6, "PT", kKaraokeRgb, false}, Row{0, "PT", kNormalRgb, false}}) {
    // The tag's second letter picks the column: "PD" is the duration in column 0, "PT" the title
    // in column 1.
    const zel::CellLook c = cell(104, r.row, r.tag[1] == 'D' ? 0 : 1, r.tag);
    EXPECT_EQ(c.textColour, r.colour) << r.row << " " << r.tag;
    EXPECT_EQ(c.playlistRepaint, r.repaint) << r.row << " " << r.tag;
    EXPECT_TRUE(c.playlistFont);
  }
  // The default length of 200 seconds is 3 minutes and 20 seconds.
  EXPECT_EQ(cell(104, 0, 0, "PD").text, u"3:20");
  EXPECT_EQ(cell(104, 4, 0, "PD").text, u"--:--");

  // Playing, selected and drop-highlighted rows.
  q.setPlayingIndex(0);
  EXPECT_EQ(cell(104, 0, 1, "PT").background, zel::kPlayingBack);
  // The RowState values are, in order, selected, drop-highlighted and having an icon.
  EXPECT_EQ(cell(104, 1, 1, "PT", RowState{true}).background, zel::kPlaylistSelectedBack);
  // Row 0 is playing, selected and drop-highlighted at once, which shows the order in which the
  // backgrounds win.
  zel::CellLook drop = cell(104, 0, 1, "PT", RowState{true, true});
  EXPECT_EQ(drop.background, zel::kPlaylistDropBack) << "the drop highlight comes before playing and selected";
  // Drop-highlighted, a row shows the highlight's colours whatever its type, marks or duration.
  for (const Row& r : {Row{6, "PT", 0, false}, Row{2, "PT", 0, false}, Row{4, "PT", 0, false},
                       Row{1, "PD", 0, true}, Row{3, "PD", 0, true}, Row{5, "PD", 0, false}}) {
    const zel::CellLook c = cell(104, r.row, r.tag[1] == 'D' ? 0 : 1, r.tag, RowState{false, true});
    EXPECT_EQ(c.textColour, kSelBackRgb) << r.row << " " << r.tag;
    EXPECT_EQ(c.playlistRepaint, r.repaint) << r.row << " " << r.tag;
  }
  // With colouring by type off, the playlist's selected row takes the general selection colour in
  // place of its own.
  ListPainter::global().settings().colorByType = false;
  EXPECT_EQ(cell(104, 1, 1, "PT", RowState{true}).background, kSelBackRgb);
  drop = cell(104, 6, 1, "PT", RowState{false, true});
  EXPECT_EQ(drop.textColour, kSelBackRgb);
  EXPECT_EQ(cell(103, 0, 1, "QT", RowState{false, true}).background, kSelTextRgb)
      << "other lists' drop highlight is the selected text colour";
}

TEST_F(CellTest, TitlesFileNamesAndPlainText) {
  add(1, "Some Artist - Some Song.mp3");
  entry(1, 0).title = u"Nice Title";
  add(0, "q.mp3");
  entry(0, 0).title = u"Queue Title";
  add(1, "untitled.mp3");
  entry(1, 1).title.clear();
  entry(1, 1).path.clear();

  EXPECT_EQ(cell(105, 0, 1, "RT").text, u"Nice Title");
  // The switch reaches list 105 but not the queue: from here on the same kind of tag gives a file
  // name in one and a title in the other.
  zelSetTitles(0);
  EXPECT_EQ(cell(105, 0, 1, "RT").text, u"Some Artist - Some Song") << "the file name without folder and type";
  EXPECT_EQ(cell(103, 0, 1, "QT").text, u"Queue Title") << "the queue always shows titles";
  EXPECT_EQ(cell(105, 1, 1, "RT").text, u"???");
  // "RF" gives the full path, while "RT" with titles off gives the bare name.
  EXPECT_EQ(cell(105, 0, 2, "RF").text, plat::utf8ToUtf16(music.file("Some Artist - Some Song.mp3")));

  // Past the list's end, and texts that are no tags, are drawn as they are.
  EXPECT_EQ(cell(105, 9, 0, "RS  _").text, u"RS  _");
  // Two capital letters alone do not make a tag; an unknown pair is ordinary text.
  EXPECT_EQ(cell(105, 0, 0, "AB").text, u"AB");
  EXPECT_EQ(cell(105, 0, 0, "Queen 😀").text, u"Queen 😀");
  // Longer texts are cut to the drawing limit, so 400 characters come back as exactly
  // kCellDrawChars.
  EXPECT_EQ(cell(105, 0, 0, std::string(400, 'x')).text.size(), zel::kCellDrawChars);

  // Alignment: the saved singer's songs from the second column, the others from the third.
  EXPECT_FALSE(cell(101, 0, 0, "x").alignRight);
  EXPECT_TRUE(cell(101, 0, 1, "x").alignRight);
  EXPECT_FALSE(cell(105, 0, 1, "x").alignRight);
  EXPECT_TRUE(cell(105, 0, 2, "x").alignRight);
  // fillFrom is the first pixel the background covers: 2 in a first column, 18 when the list draws
  // an icon there, and 0 in later columns, where an icon makes no difference.
  EXPECT_EQ(cell(105, 0, 0, "x").fillFrom, 2);
  EXPECT_EQ(cell(105, 0, 0, "x", RowState{false, false, true}).fillFrom, 18);
  EXPECT_EQ(cell(105, 0, 1, "x", RowState{false, false, true}).fillFrom, 0);
}

TEST_F(CellTest, SavedSingersAndTheirSongs) {
  ASSERT_GE(s.addSinger(u"Pinned"), 0);
  ASSERT_GE(s.addSinger(u"Empty"), 0);
  ASSERT_GE(s.addSinger(u"Busy"), 0);
  const int pinned = s.singerId(u"Pinned");
  s.pinSinger(pinned, true);
  s.sortSingers();
  // The ids are looked up by name after sortSingers, and Pinned's is fetched again below, so none
  // from before the sort is used after it.
  const int busy = s.singerId(u"Busy"), empty = s.singerId(u"Empty");
  ASSERT_GE(s.addSong(busy, -1, song("Karaoke Song.zip"), 0), 0);
  ASSERT_GE(s.addSong(busy, -1, song("Lost Song.mp3"), 0), 0);

  EXPECT_EQ(cell(102, s.singerId(u"Pinned"), 0, "Pinned").icon, CellIcon::Pin);
  EXPECT_EQ(cell(102, empty, 0, "Empty").icon, CellIcon::NoSongs);
  EXPECT_EQ(cell(102, empty, 0, "Empty").iconColour, zel::kMarkNoSongs);
  EXPECT_EQ(cell(102, busy, 0, "Busy").icon, CellIcon::None);
  EXPECT_EQ(cell(102, busy, 0, "QS").text, u"QS") << "the singers' list never reads tags";

  // Rows of a singer's songs carry their source in the text: the singer's id after "SI:" and the
  // song's number after "SN:".
  const std::string si = "SI: " + std::to_string(busy) + " SN: ";
  zelSetTitles(0);
  // The file has to go before loadSingerSongs runs, because that call is what notices the loss and
  // leads to the missing colour.
  std::remove(music.file("Lost Song.mp3").c_str());
  s.loadSingerSongs(busy, false);  // checks the files again
  std::map<std::u16string, zel::CellLook> byName;
  // The looks are collected by their text, so the test does not depend on which of the two songs
  // comes first. The long padding and the underscore must not disturb the reading of the number.
  for (int i = 0; i < 2; ++i) {
    const zel::CellLook c = cell(101, i, 0, si + std::to_string(i) + std::string(200, ' ') + "_");
    byName[c.text] = c;
  }
  // The names are asserted first because operator[] on a map would quietly create an empty look
  // for one that is absent.
  ASSERT_EQ(byName.count(u"Karaoke Song"), 1u) << "the file name without folder and type";
  ASSERT_EQ(byName.count(u"Lost Song"), 1u);
  EXPECT_EQ(byName[u"Karaoke Song"].textColour, kKaraokeRgb);
  EXPECT_EQ(byName[u"Lost Song"].textColour, zel::kMissingText);
  // Song 7 does not exist, so the cell shows a question mark in the missing colour and not the raw
  // tag.
  const zel::CellLook none = cell(101, 5, 0, si + "7");
  EXPECT_EQ(none.text, u"?");
  EXPECT_EQ(none.textColour, zel::kMissingText);
}

TEST_F(CellTest, SearchResultsComeFromTheSearch) {
  // The fourth argument is the file type and the fifth the length: types 5, 4 and 2 lead to the
  // video, karaoke and normal colours below.
  zel::SongSearch::global().appendSearchResult(1, "/music/Video", "Clip.mp4", 5, 125, 0);
  zel::SongSearch::global().appendSearchResult(2, "/music/Karaoke", "Song.zip", 4, 3600, 0);
  zel::SongSearch::global().appendSearchResult(3, "/music", "Tune.mp3", 2, 0, 0);
  // List 106 takes its text from the search by row and column, so the text handed in plays no
  // part.
  EXPECT_EQ(cell(106, 0, 0, "ignored").text, u"Clip.mp4");
  EXPECT_EQ(cell(106, 0, 0, "").textColour, kVideoRgb);
  EXPECT_EQ(cell(106, 1, 0, "").textColour, kKaraokeRgb);
  EXPECT_EQ(cell(106, 2, 0, "").textColour, kNormalRgb);
  EXPECT_EQ(cell(106, 1, 1, "").text, u"/music/Karaoke");
  // Column 2 is the duration, and 3600 seconds become "1:00:00". Column 3 has nothing to show.
  EXPECT_EQ(cell(106, 1, 2, "").text, u"1:00:00");
  EXPECT_EQ(cell(106, 1, 3, "").text, u"");
  EXPECT_EQ(cell(106, 1, 1, "", RowState{true}).textColour, kNormalRgb) << "the folder keeps the normal colour";
  EXPECT_EQ(cell(106, 3, 0, "").text, u"") << "past the results";
}

TEST_F(CellTest, HeaderTexts) {
  using zel::ListPainter;
  EXPECT_EQ(ListPainter::headerText(u"Key", kZelAlignLeft, 0), zel::kKeySymbol);
  // Mark 1 is the up arrow and 2 the down arrow. The arrow stands before the text of a
  // right-aligned header and after it for left and centred ones.
  EXPECT_EQ(ListPainter::headerText(u"Dur", kZelAlignRight, 1), std::u16string(zel::kSortUp) + u" Dur");
  EXPECT_EQ(ListPainter::headerText(u"Singer", kZelAlignLeft, 2), u"Singer " + std::u16string(zel::kSortDown));
  EXPECT_EQ(ListPainter::headerText(u"Path", kZelAlignCenter, 1), u"Path " + std::u16string(zel::kSortUp));
  EXPECT_EQ(ListPainter::headerText(std::u16string(80, u'h'), kZelAlignLeft, 0).size(), zel::kHeaderTextChars);

  const ZelWindow v = listView(103);
  zelSetListViewProc(v, 0, 0);
  // The call counts columns from 1 and sortMark from 0, so column 2 here is column 1 there.
  // Direction 0 becomes mark 1 (up) and 1 becomes mark 2 (down); 0 means no mark.
  zelSetColumnSort(v, 2, 0);
  EXPECT_EQ(ListViews::global().sortMark(v, 1), 1);
  zelSetColumnSort(v, 4, 1);
  EXPECT_EQ(ListViews::global().sortMark(v, 1), 0) << "a new mark clears the others";
  EXPECT_EQ(ListViews::global().sortMark(v, 3), 2);
}

TEST_F(CellTest, TheLockFixesEveryHeaderButTheExemptOne) {
  const ZelWindow queue = listView(103), playlist = listView(104);
  zelSetListViewProc(queue, 0, 0);
  // The last argument, 1, exempts this list from the column lock; the queue above passes 0 and
  // follows every change of the lock.
  zelSetListViewProc(playlist, 0, 1);
  EXPECT_EQ(side().painting[queue], 1);
  zelSetSelColors(kSelText, kSelBack, kNormal, 0, 1, kKaraoke, kVideo);  // size 0: locked
  EXPECT_EQ(side().locked[queue], 1);
  EXPECT_EQ(side().locked[playlist], 0);
  EXPECT_FALSE(ListViews::global().columnsResizable(queue));
  EXPECT_TRUE(ListViews::global().columnsResizable(playlist));
  zelSetLock(0);
  EXPECT_EQ(side().locked[queue], 0);
  zelSetLock(1);
  EXPECT_EQ(side().locked[queue], 1);
  zelSetSelColors(kSelText, kSelBack, kNormal, 14, 1, kKaraoke, kVideo);  // a size unlocks
  EXPECT_EQ(side().locked[queue], 0);
  // Giving the list back switches engine painting off through the hook, and from then on a paint
  // call answers -1, so the list has to draw itself.
  zelRestoreListViewProc(queue);
  EXPECT_EQ(side().painting[queue], 0);
  EXPECT_EQ(zelPaintListCells(queue, nullptr, nullptr, 0), -1);
}

TEST_F(CellTest, NothingIsPaintedBeforeBothFontsExist) {
  // The reset drops the fonts that SetUp made, and the hooks have to be installed again afterwards
  // for the lock to be recorded.
  ListViews::global().resetForTesting();
  ZelListViewHooks h = fakeListHooks();
  zelSetListViewHooks(&h);
  const ZelWindow v = listView(103);
  zelSetListViewProc(v, 0, 0);
  ZelImage pic(10, 10);
  EXPECT_EQ(zelPaintListCells(v, &pic, nullptr, 0), -1);
  EXPECT_EQ(side().locked[v], 0) << "no lock before the fonts";
  // This makes the first of the two fonts and, with size 0, asks for the lock; painting still
  // waits for the playlist font.
  zelSetSelColors(kSelText, kSelBack, kNormal, 0, 1, kKaraoke, kVideo);
  EXPECT_EQ(zelPaintListCells(v, &pic, nullptr, 0), -1);
  zelSetPlaylistFontSize(10);
  // No cells are passed, so the result 1 shows only that the engine now takes the painting on.
  EXPECT_EQ(zelPaintListCells(v, &pic, nullptr, 0), 1);
  EXPECT_EQ(side().locked[v], 1);
}

TEST_F(CellTest, APaintedPageHasTheRowsFills) {
  for (int i = 0; i < 4; ++i) add(2, "p" + std::to_string(i) + ".mp3");
  q.setPlayingIndex(1);
  const ZelWindow v = listView(104);
  zelSetListViewProc(v, 0, 1);
  const int rowH = 20, w = 300;
  ZelImage pic(w, 4 * rowH);
  pic.fill(0x123456);
  std::vector<ZelListCell> cells;
  // Row 0 is plain, row 1 is the playing one, row 2 is selected and row 3 drop-highlighted, so
  // each row tests one background.
  const int32_t states[4] = {0, 0, kZelCellSelected, kZelCellDropHighlight};
  for (int r = 0; r < 4; ++r) {
    cells.push_back(ZelListCell{r, 0, 0, r * rowH, 60, rowH, states[r], "PD"});
    cells.push_back(ZelListCell{r, 1, 60, r * rowH, w - 60, rowH, states[r], "PT"});
  }
  // Anything queued while the lists were filled is delivered first; otherwise it would be counted
  // with the page's message.
  window.pump();
  const size_t before = window.count();
  ASSERT_EQ(zelPaintListCells(v, &pic, cells.data(), static_cast<int32_t>(cells.size())), 1);
  // Fills only, away from the text: the right end of each title cell, and the first column's
  // unfilled edge.
  EXPECT_EQ(pic.rgbAt(w - 2, 0 * rowH + rowH - 2), 0x000000u);
  // x is 298 of 300, in the title cell that spans 60 to 299, and y is 38, the last row but one of
  // the second line.
  EXPECT_EQ(pic.rgbAt(w - 2, 1 * rowH + rowH - 2), zel::kPlayingBack);
  EXPECT_EQ(pic.rgbAt(w - 2, 2 * rowH + rowH - 2), zel::kPlaylistSelectedBack);
  EXPECT_EQ(pic.rgbAt(w - 2, 3 * rowH + rowH - 2), zel::kPlaylistDropBack);
  EXPECT_EQ(pic.rgbAt(0, 5), 0x123456u) << "the first two pixels are left to the list";
  // x 2 is the first pixel the fill covers in a first column without an icon.
  EXPECT_EQ(pic.rgbAt(2, rowH + rowH - 2), zel::kPlayingBack);
  window.pump();
  // All four duration cells ask for a repaint, yet the page sends a single message.
  ASSERT_EQ(window.count(), before + 1) << "one ZM_PLAYLIST_REPAINT for the page";
  EXPECT_EQ(window.received().back().msg, ZM_PLAYLIST_REPAINT);

  // The header: items, bands, black past the last column.
  ZelImage head(w, 20);
  // The items are 60 and 200 pixels wide, so the columns end at 260 and the pixel at 280 lies past
  // them.
  const ZelHeaderItem items[2] = {{0, 0, 60, kZelAlignLeft, "Dur"}, {1, 60, 200, kZelAlignLeft, "Song Title"}};
  ASSERT_EQ(zelPaintListHeader(v, &head, nullptr, items, 2), 1);
  EXPECT_EQ(head.rgbAt(30, 1), zel::kHeaderBandLight);
  EXPECT_EQ(head.rgbAt(0, 10), zel::kHeaderBandLight);
  EXPECT_EQ(head.rgbAt(30, 19), zel::kHeaderBandDark);
  EXPECT_EQ(head.rgbAt(100, 16), zel::kHeaderItemBack);
  EXPECT_EQ(head.rgbAt(58, 10), zel::kHeaderBandDark) << "the line left of a column's edge";
  EXPECT_EQ(head.rgbAt(61, 10), zel::kHeaderItemBack) << "the separator";
  EXPECT_EQ(head.rgbAt(280, 10), 0x000000u);
}

// The first column's text stands clear of the row's icon: the 18 pixels the fill leaves for it
// stay the list's own, and the text starts after them.
TEST_F(CellTest, FirstColumnTextStartsAfterTheRowsIcon) {
  add(2, "p.mp3", u"Ann", {}, 135);  // "2:15"
  for (int i = 0; i < 7; ++i) add(0, "s" + std::to_string(i) + ".mp3", u"Walter");
  // Saving gives the queue rows their positions; row 6 is then drawn with the number 7 before
  // "Walter".
  ASSERT_EQ(q.save(0), 0);
  struct Case {
    int list;
    int row;
    const char* tag;
  } cases[] = {{104, 0, "PD"}, {103, 6, "QS"}, {105, 0, "Plain text"}};
  for (const Case& k : cases) {
    const ZelWindow v = listView(k.list);
    zelSetListViewProc(v, 0, 0);
    const int rowH = 20, w = 160;
    for (const bool icon : {true, false}) {
      ZelImage pic(w, rowH);
      // The fill colour marks untouched pixels, so the checks can tell what the painter left
      // alone.
      pic.fill(0x123456);
      const ZelListCell c{k.row, 0, 0, 0, w, rowH, icon ? kZelCellHasIcon : 0, k.tag};
      ASSERT_EQ(zelPaintListCells(v, &pic, &c, 1), 1);
      int first = w;  // the first column of text pixels
      // The scan goes column by column and stops at the first hit, which makes it the leftmost
      // text pixel.
      for (int x = 0; x < w && first == w; ++x)
        for (int y = 0; y < rowH; ++y) {
          const uint32_t p = pic.rgbAt(x, y);
          // Neither the marker nor the black background counts, so what remains is text, including
          // its softened edges. This works because none of these rows has a coloured background.
          if (p != 0x123456u && p != 0x000000u) {
            first = x;
            break;
          }
        }
      // With an icon the fill starts at 18 and the text at 20, so pixel 17 must keep the marker;
      // without one both start at 2 and pixel 1 keeps it.
      const int fillFrom = icon ? 18 : 2, label = icon ? 20 : 2;
      const std::string what = std::string(k.tag) + (icon ? " with" : " without") + " an icon";
      for (int y = 0; y < rowH; ++y) EXPECT_EQ(pic.rgbAt(fillFrom - 1, y), 0x123456u) << what << ": left to the list";
      EXPECT_EQ(pic.rgbAt(fillFrom, rowH - 1), 0x000000u) << what << ": the fill";
      EXPECT_GE(first, label) << what;
      // The queue's number is right-aligned in its own room; other texts start at the label.
      if (k.list != 103) EXPECT_LE(first, label + 3) << what;
    }
  }
}

TEST_F(CellTest, SearchRunningSkipsPaintingAndTheSearchDrivesItsList) {
  const ZelWindow search = listView(106);
  zelSetListViewProc(search, 1, 0);
  ZelImage pic(10, 10);
  EXPECT_EQ(zelPaintListCells(search, &pic, nullptr, 0), 1);
  // No window is passed: the search names only an action, and the engine passes it to the attached
  // search list. The fake hooks write down each call, so their order can be compared.
  ListViews::searchListAction(static_cast<int>(zel::SearchListAction::RedrawOff));
  ListViews::searchListAction(static_cast<int>(zel::SearchListAction::DeleteAllItems));
  ListViews::searchListAction(static_cast<int>(zel::SearchListAction::RedrawOn));
  EXPECT_EQ(side().searchCalls, (std::vector<std::string>{"redraw off", "delete all", "redraw on"}));
  zelRestoreListViewProc(search);
  ListViews::searchListAction(static_cast<int>(zel::SearchListAction::RedrawOff));
  EXPECT_EQ(side().searchCalls.size(), 3u) << "a list that went is not driven";
}

TEST_F(CellTest, ClicksAndEditsBecomeMessages) {
  const ZelWindow v = listView(105);
  zelSetListViewProc(v, 0, 0);
  // Waiting messages are delivered first, so that "before" marks the start of this test's own.
  window.pump();
  const size_t before = window.count();
  EXPECT_EQ(zelListHeaderRightClick(v, 2), 0);
  EXPECT_EQ(zelListEmptyClick(v), 0);
  // The two label edits are called last but arrive first, as the checks below show.
  zelListLabelEditEnd(v, "Zoë");
  zelListLabelEditEnd(v, nullptr);
  window.pump();
  auto got = window.received();
  ASSERT_EQ(got.size(), before + 4);
  // The sent ones are handled at once, before the posted ones are pumped.
  EXPECT_EQ(got[before].msg, ZM_LABEL_EDIT_END);
  // The length is in UTF-8 bytes: "Zoë" has three letters but four bytes. The terminator is part
  // of the payload but not of this count.
  EXPECT_EQ(got[before].lParam, 4);
  EXPECT_EQ(got[before].payload, std::string("Zoë") + '\0');
  EXPECT_EQ(got[before + 1].msg, ZM_LABEL_EDIT_END);
  // An edit that ends without a text is still reported, with wParam 0, so the program learns that
  // the edit is over.
  EXPECT_EQ(got[before + 1].wParam, 0);
  EXPECT_EQ(got[before + 2].msg, ZM_LIST_HEADER_RCLICK);
  // The list is named by the id stored in its parent window, the column by lParam.
  EXPECT_EQ(got[before + 2].wParam, 105);
  EXPECT_EQ(got[before + 2].lParam, 2);
  EXPECT_EQ(got[before + 3].msg, ZM_LIST_EMPTY_CLICK);
  // This window has a parent with an id but was never given to zelSetListViewProc, so the click is
  // left to the list itself.
  EXPECT_EQ(zelListHeaderRightClick(listView(103), 0), -1) << "not a list the engine paints";
}

TEST_F(CellTest, TitleSwitchesAndColumnTexts) {
  // The call answers with the new setting, and the queue store's own flag changes with it.
  EXPECT_EQ(zelSetPTitles(0), 0);
  EXPECT_FALSE(q.playlistTitles()) << "the playlist sorts by file names too";
  EXPECT_EQ(zelSetPTitles(1), 1);
  EXPECT_TRUE(q.playlistTitles());
  EXPECT_EQ(zelSetTitles(1), 1);
  const ZelWindow v = listView(105);
  EXPECT_EQ(zelSetColText(v, 1, "Song Title"), 0);
  ASSERT_EQ(side().columnTexts.size(), 1u);
  EXPECT_EQ(side().columnTexts[0].second, "Song Title");
  EXPECT_EQ(zelRegisterTouchWindow(v), 0);
}

}  // namespace
