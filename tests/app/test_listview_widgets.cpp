// The program's side of the engine-painted lists, the plain-text boxes, the dark check boxes and
// drag and drop, on Qt's offscreen platform: pictures checked by their fills, the column lock on
// the header, clicks and edits as engine messages, the paste keys, and synthetic drag events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/droptargets.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"
#include "tests/app/shell_fixture.h"

namespace {

using widgets::EngineListView;

// Tests the Qt widgets together with the engine calls that drive them. The fixture installs four
// sets of hooks and registers a message window, named to the engine through zelLoadOptions, whose
// callback copies what arrives into got_. A test builds widgets under panel_, sends them made-up
// Qt events, lets the event loop run where messages are queued, and then reads got_; painting is
// checked by grabbing a widget and reading single pixels. TearDown takes the hooks and
// registrations out again, since they live outside the fixture. The last test checks the drop data
// functions without a fixture.
struct Got {
  uint32_t msg;
  intptr_t w, l;
  // Raw bytes whose meaning depends on the message: UTF-8 text, a ZelPoint or a UTF-16 path list
  // in the tests below.
  std::string payload;
};

void processFor(int ms) {
  QElapsedTimer t;
  t.start();
  // Runs at least once, even for 0 ms, and keeps handling events for the whole time rather than
  // returning when the queue is empty.
  do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  while (t.elapsed() < ms);
}

// Messages come through the UI queue; on a loaded machine they can take longer than a fixed pause.
template <class Pred>
void processUntil(Pred done, int ms = 5000) {
  QElapsedTimer t;
  // A timeout is not reported here, so callers check the condition again with an ASSERT
  // afterwards.
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Leaves time for messages beyond the expected ones, so that an exact count after this call also
  // catches a surplus.
  processFor(20);
}

// The mask drops the alpha byte, so that results compare directly with 0xRRGGBB values.
uint32_t rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    widgets::installListViewHooks();
    widgets::installTextBoxHooks();
    widgets::installDarkControlHooks();
    widgets::installDropHooks();
    // The callback captures the fixture and writes to got_, so the window has to be unregistered
    // before the fixture goes.
    messages_ = plat::registerWindow([this](const plat::WindowEvent& ev) -> intptr_t {
      got_.push_back({ev.msg, ev.wParam, ev.lParam, ev.payload});
      return 0;
    });
    zelLoadOptions(nullptr, messages_);
    // The three lists belong to the engine, not to the fixture, so songs from an earlier test
    // would otherwise still be there.
    for (int l = 0; l < 3; ++l) queDeleteAll(l);
    zelSetSelColors(0x00FFFF, 0x800000, 0xFFB980, 12, 1, 0x80FF80, 0xFF80FF);
    zelSetPlaylistFontSize(12);
    panel_ = std::make_unique<QWidget>();
    panel_->resize(600, 300);
  }
  void TearDown() override {
    // Has to come before panel_.reset(), which deletes the views these pointers refer to.
    for (EngineListView* v : views_) zelRestoreListViewProc(v->handle());
    // The last argument 1 takes a registration back. The loop covers indexes 0 to 29, so it needs
    // no record of which ones a test used.
    for (int i = 0; i < 30; ++i) {
      zelInitDnD(0, i, 1);
      zelInitCtrlDnD(0, i, 1);
    }
    panel_.reset();
    for (int l = 0; l < 3; ++l) queDeleteAll(l);
    zelSetListViewHooks(nullptr);
    zelSetTextBoxHooks(nullptr);
    zelSetDarkControlHooks(nullptr);
    zelSetDropHooks(nullptr);
    // Takes the message window away from the engine before the handle is unregistered, so that the
    // engine is not left with a dead one.
    zelLoadOptions(nullptr, 0);
    plat::unregisterWindow(messages_);
  }

  // A list view in a frame of its own (its parent: the drop target and the list id).
  EngineListView* list(int dropIndex, bool exempt, const QStringList& columns, int x = 0) {
    // The panel owns the frame and the frame owns the view, so the plain pointers need no delete.
    auto* frame = new QWidget(panel_.get());
    frame->setGeometry(x, 0, 290, 280);
    auto* v = new EngineListView(frame);
    v->setGeometry(0, 0, 290, 280);
    QPalette black = v->palette();
    // Gives the rows in no special state a known fill, black, which the playlist test reads back.
    black.setColor(QPalette::Base, Qt::black);
    v->setPalette(black);
    v->cells()->setColumns(columns);
    // Messages from this list carry 100 plus this index: 3 gives 103 and 5 gives 105 in the tests
    // below.
    zelInitListDnD(v->handle(), dropIndex, 0);
    // The last argument exempts the header from the column lock; the playlist lists pass it and
    // the queue list does not.
    zelSetListViewProc(v->handle(), 0, exempt ? 1 : 0);
    views_.push_back(v);
    return v;
  }

  std::u16string songFile(const std::string& name) {
    const std::string p = dir_.file(name);
    // Puts a real file on the disk, so the path handed to the queue exists. Its content is no real
    // audio, just one letter.
    zeltest::writeFile(p, "x");
    return plat::utf8ToUtf16(p);
  }

  std::vector<uint32_t> msgs() {
    std::vector<uint32_t> m;
    for (auto& g : got_) m.push_back(g.msg);
    return m;
  }


  zeltest::TempDir dir_;
  std::unique_ptr<QWidget> panel_;
  // Not owned. A test that restores a view itself has to empty this list, or TearDown would
  // restore that view a second time.
  std::vector<EngineListView*> views_;
  std::vector<Got> got_;
  plat::WindowHandle messages_ = 0;
};

TEST_F(WidgetsTest, ThePlaylistPageShowsItsRowsFills) {
  for (int i = 0; i < 4; ++i)
    ASSERT_GE(queAddSong(2, songFile("p" + std::to_string(i) + ".mp3").c_str(), u"", u"", 0, 0, -1, u"", u""), 0);
  EngineListView* v = list(4, true, {QStringLiteral("Dur"), QStringLiteral("Song Title")});
  for (int r = 0; r < 4; ++r) v->cells()->addRow({QStringLiteral("PD") + QString(200, ' ') + '_', QStringLiteral("PT")});
  zelSetPlayingIndex(1);
  panel_->show();
  v->setColumnWidth(0, 60);
  // With playing row 1, selected row 2 and highlighted row 3, each of the four rows is in a
  // different state and row 0 stays plain.
  v->selectRow(2);
  v->setDropHighlighted(3, true);
  processFor(20);
  const QImage page = v->grab().toImage();
  const int header = v->header()->height(), row = v->rowHeight(0);
  // Three pixels from the right edge, to read the row's fill and not its text.
  const int x = page.width() - 3;
  // The grab includes the header, so row r ends at header + (r + 1) * row. Two pixels above that
  // is still inside the row and below its text.
  EXPECT_EQ(rgbAt(page, x, header + row - 2), 0x000000u);
  EXPECT_EQ(rgbAt(page, x, header + 2 * row - 2), 0x006000u) << "playing";
  EXPECT_EQ(rgbAt(page, x, header + 3 * row - 2), 0x00007Fu) << "selected";
  EXPECT_EQ(rgbAt(page, x, header + 4 * row - 2), 0x606060u) << "drop-highlighted";
  // Column 0 is 60 wide, so x = 100 falls into the header of the second column.
  EXPECT_EQ(rgbAt(page, 100, header / 2 + 1), 0x406080u) << "a header item";
  EXPECT_EQ(v->frameShape(), QFrame::NoFrame);
  // No repaint message here: these songs have no length, so they are drawn as missing.

  zelRestoreListViewProc(v->handle());
  EXPECT_FALSE(v->enginePainting());
  views_.clear();
}

TEST_F(WidgetsTest, TheLockFixesTheQueueHeaderButNotThePlaylists) {
  EngineListView* queue = list(3, false, {QStringLiteral("Singer"), QStringLiteral("Filename"), QStringLiteral("Dur")});
  EngineListView* playlist = list(4, true, {QStringLiteral("Dur"), QStringLiteral("Song Title")}, 300);
  zelSetSelColors(0x00FFFF, 0x800000, 0xFFB980, 0, 1, 0x80FF80, 0xFF80FF);
  EXPECT_EQ(queue->header()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(playlist->header()->sectionResizeMode(0), QHeaderView::Interactive);
  queue->cells()->addRow({QStringLiteral("a very long text that would widen the column")});
  queue->setColumnWidth(0, 50);
  // Read back instead of assuming 50, because a header may hold a section to a minimum width.
  const int width = queue->columnWidth(0);
  // Qt's header emits this signal for a double click on a divider, and the table view answers it
  // by fitting the column to its contents. The long text makes such a fit visible.
  Q_EMIT queue->header()->sectionHandleDoubleClicked(0);
  EXPECT_EQ(queue->columnWidth(0), width) << "a double click on a divider sizes nothing";
  // Unlocking acts on the list that already exists: its sections go from Fixed back to
  // Interactive.
  zelSetLock(0);
  EXPECT_EQ(queue->header()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(zelSetColText(queue->handle(), 1, "Song Title"), 0);
  EXPECT_EQ(queue->cells()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Song Title"));
}

TEST_F(WidgetsTest, ClicksAndLabelEditsBecomeMessages) {
  ASSERT_GE(queAddSong(0, songFile("q.mp3").c_str(), u"Ann", u"", 0, 0, -1, u"", u""), 0);
  EngineListView* v = list(3, false, {QStringLiteral("Singer"), QStringLiteral("Filename"), QStringLiteral("Dur")});
  v->cells()->addRow({QStringLiteral("QS"), QStringLiteral("QT"), QStringLiteral("QD")});
  v->cells()->setEditable(true);
  panel_->show();
  processFor(20);

  QWidget* hv = v->header()->viewport();
  // Five pixels into column 1, which is why the message reports column 1 in l. The event goes to
  // the header's viewport, where a scroll area receives its mouse input.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(v->columnViewportPosition(1) + 5, 5), hv->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(hv, &menu);
  // The list has a single row at the top, so a point 5 pixels above the bottom edge lies on no
  // row.
  const QPoint empty(20, v->viewport()->height() - 5);
  QMouseEvent press(QEvent::MouseButtonPress, empty, v->viewport()->mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The button state is NoButton because the left button is already up when a release is
  // delivered.
  QMouseEvent release(QEvent::MouseButtonRelease, empty, v->viewport()->mapToGlobal(empty), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(v->viewport(), &press);
  QCoreApplication::sendEvent(v->viewport(), &release);
  // Waits for at least two messages, not exactly two, so that a third fails the ASSERT at once
  // instead of running into the timeout.
  processUntil([&] { return got_.size() >= 2u; });
  ASSERT_EQ(got_.size(), 2u);
  EXPECT_EQ(got_[0].msg, ZM_LIST_HEADER_RCLICK);
  EXPECT_EQ(got_[0].w, 103);
  EXPECT_EQ(got_[0].l, 1);
  EXPECT_EQ(got_[1].msg, ZM_LIST_EMPTY_CLICK);

  got_.clear();
  v->edit(v->cells()->index(0, 0));
  auto* editor = v->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Zoë"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &enter);
  processUntil([&] { return got_.size() >= 1u; });
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(got_[0].msg, ZM_LABEL_EDIT_END);
  EXPECT_EQ(got_[0].payload, std::string("Zoë") + '\0');
  // The length in bytes without the closing zero: Z and o take one each and ë takes two in UTF-8,
  // 4 in all.
  EXPECT_EQ(got_[0].l, 4);
  EXPECT_EQ(v->cells()->cellText(0, 0), QStringLiteral("QS")) << "the store holds the name, not the cell";

  got_.clear();
  v->edit(v->cells()->index(0, 0));
  editor = v->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &escape);
  processUntil([&] { return got_.size() >= 1u; });
  ASSERT_EQ(got_.size(), 1u);
  // A cancelled edit still sends its message; w = 0 tells it from a finished one.
  EXPECT_EQ(got_[0].w, 0) << "cancelled";
}

TEST_F(WidgetsTest, PreparedBoxesPasteOnlyTextAndRefuseDrops) {
  auto* box = new widgets::PlainTextBox(panel_.get());
  const ZelWindow h = box->handle();
  ASSERT_EQ(zelSubclassRTF(h), 0);
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::white));
  ASSERT_EQ(zelSetRTFText(h, u"abcde"), 1);
  QTextCursor c = box->textCursor();
  // Selects "cd", so the paste replaces it: "ab" + "XYZ" + "e". The caret ends at 2 + 3 = 5.
  c.setPosition(2);
  c.setPosition(4, QTextCursor::KeepAnchor);
  box->setTextCursor(c);
  QGuiApplication::clipboard()->setText(QStringLiteral("XYZ"));
  QKeyEvent ctrlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::sendEvent(box, &ctrlV);
  EXPECT_EQ(box->toPlainText(), QStringLiteral("abXYZe"));
  EXPECT_EQ(box->textCursor().position(), 5);

  // Allocated with new because the clipboard takes ownership of it. The drag data further down
  // stays on the stack, as events do not own theirs.
  auto* picture = new QMimeData;
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  picture->setImageData(img);
  QGuiApplication::clipboard()->setMimeData(picture);
  QKeyEvent shiftInsert(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
  QCoreApplication::sendEvent(box, &shiftInsert);
  EXPECT_EQ(box->toPlainText(), QStringLiteral("abXYZe")) << "a picture is not pasted";

  QMimeData text;
  text.setText(QStringLiteral("dropped"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box->viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());

  // A quoted reply into a second box: its line breaks are the box's own.
  auto* reply = new widgets::PlainTextBox(panel_.get());
  zelSubclassTxtBox(reply->handle());
  zelSetRTFText(reply->handle(), u"Sure");
  c = box->textCursor();
  // Selects "XYZ", positions 2 to 5. The copy takes the selection, not the whole text of the first
  // box.
  c.setPosition(2);
  c.setPosition(5, QTextCursor::KeepAnchor);
  box->setTextCursor(c);
  EXPECT_EQ(vbRTFCopy(h, reply->handle()), 0);
  EXPECT_EQ(reply->toPlainText(), QStringLiteral("Sure\n\t\"XYZ\"\n"));
  EXPECT_EQ(reply->textCursor().position(), reply->toPlainText().size());
  char16_t back[64];
  // Passing 63 for a buffer of 64 leaves a place for the closing zero.
  ASSERT_EQ(zelGetRTFText(reply->handle(), back, 63), 0);
  EXPECT_EQ(std::u16string(back), u"Sure\n\t\"XYZ\"\n");
}

TEST_F(WidgetsTest, TheEmojiPickerTypesIntoTheFocusedBox) {
  auto* box = new widgets::PlainTextBox(panel_.get());
  zelSubclassTxtBox(box->handle());
  panel_->show();
  box->setFocus();
  // QApplication::focusWidget() is null without an active window, and the picker types into the
  // focused box, so the panel has to be active first.
  QApplication::setActiveWindow(panel_.get());
  processFor(20);
  ASSERT_EQ(QApplication::focusWidget(), box);
  ASSERT_EQ(ShowEmojiPicker(), 0);
  processFor(20);
  auto* picker = qobject_cast<widgets::EmojiPicker*>(QApplication::activePopupWidget());
  ASSERT_NE(picker, nullptr);
  // Chooses without a click on the popup; the text must arrive in the box that had the focus
  // before the picker opened.
  picker->choose(QStringLiteral("🎤"));
  processFor(20);
  EXPECT_EQ(box->toPlainText(), QStringLiteral("🎤"));
}

TEST_F(WidgetsTest, OptionBoxesCaptionsOnTheirDarkField) {
  auto* plain = new QCheckBox(QStringLiteral("Karaoke"), panel_.get());
  auto* darker = new QCheckBox(QStringLiteral("Video"), panel_.get());
  plain->setGeometry(10, 10, 150, 20);
  darker->setGeometry(10, 40, 150, 20);
  plain->setEnabled(false);
  // The user data has to be there when the box is painted: 1 gives the field 0x202020, a box
  // without it 0x404040.
  plat::setWindowUserData(widgets::windowOf(darker), 1);
  widgets::subclassOptionFor(plain);
  widgets::subclassOptionFor(darker);
  panel_->show();
  processFor(20);
  // x = 145 in a box 150 wide lies to the right of the short caption, so the pixel shows the field
  // alone.
  EXPECT_EQ(rgbAt(plain->grab().toImage(), 145, 10), 0x404040u);
  EXPECT_EQ(rgbAt(darker->grab().toImage(), 145, 10), 0x202020u);

  QPalette own = panel_->palette();
  // Both own colours are set before zelSetDarkMode, which must leave them alone but still fill in
  // roles nobody set, such as Base.
  own.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  panel_->setPalette(own);
  QPalette ownButton = darker->palette();
  ownButton.setColor(QPalette::Button, QColor(0xFF, 0x60, 0x60));
  darker->setPalette(ownButton);
  EXPECT_EQ(zelSetDarkMode(widgets::windowOf(panel_.get())), 0);
  EXPECT_EQ(panel_->palette().color(QPalette::Window).rgb() & 0xFFFFFFu, 0x202020u) << "the window keeps its own colour";
  EXPECT_EQ(panel_->palette().color(QPalette::Base).rgb() & 0xFFFFFFu, 0x404040u);
  EXPECT_EQ(darker->palette().color(QPalette::Button).rgb() & 0xFFFFFFu, 0xFF6060u) << "and a button its own";
  EXPECT_EQ(plain->palette().color(QPalette::Disabled, QPalette::ButtonText).rgb() & 0xFFFFFFu, 0x808080u);
}

TEST_F(WidgetsTest, AFileDragOverAListsFrameAndItsDrop) {
  EngineListView* requests = list(5, false, {QStringLiteral("Singer"), QStringLiteral("Filename")});
  QWidget* target = requests->parentWidget();
  EXPECT_TRUE(target->acceptDrops());
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a b.mp3")), QUrl(QStringLiteral("https://example.com/x.mp3"))});
  QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(11, 21), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // Read without running the event loop, so these messages arrive while the events are being sent.
  // The last one carries w = 0, which ends the hovering.
  ASSERT_EQ(msgs(), (std::vector<uint32_t>{ZM_DRAG_OVER, ZM_DRAG_OVER, ZM_OLE_DROP, ZM_DRAG_OVER}));
  EXPECT_EQ(got_[0].w, 105);
  EXPECT_EQ(reinterpret_cast<const ZelPoint*>(got_[0].payload.data())->y, 20);
  EXPECT_EQ(got_[2].w, 105);
  // The payload counts bytes and a UTF-16 unit takes two, hence the half.
  const std::u16string list(reinterpret_cast<const char16_t*>(got_[2].payload.data()), got_[2].payload.size() / 2);
  // 14 characters and two closing zeros make 16. The length is given because a plain literal would
  // end at the first zero.
  EXPECT_EQ(list, std::u16string(u"/music/a b.mp3\0\0", 16)) << "decoded; the web address skipped";
  EXPECT_EQ(got_[3].w, 0);

  // Text without files, and another program's private list: no drop.
  got_.clear();
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent noFiles(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &noFiles);
  EXPECT_FALSE(noFiles.isAccepted());
  QMimeData foreign;
  // Twelve bytes are six UTF-16 units: the four characters of the path and two closing zeros. The
  // list is well formed, so its form cannot be the reason for the refusal.
  foreign.setData(widgets::kDropPathListMime, QByteArray("/\0e\0t\0c\0\0\0\0\0", 12));
  QDragEnterEvent stranger(QPoint(1, 1), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &stranger);
  EXPECT_FALSE(stranger.isAccepted()) << "the private type counts only from this program's drags";
  EXPECT_EQ(msgs(), (std::vector<uint32_t>{ZM_DRAG_OVER, ZM_DRAG_OVER})) << "hovering is still reported";
}

TEST_F(WidgetsTest, ALineTakesDroppedFilesAndReportsItsMenus) {
  auto* line = new QWidget(panel_.get());
  const ZelWindow h = widgets::windowOf(line);
  plat::setWindowUserData(h, 1);
  zelInitDnD(h, 0, 0);
  EXPECT_TRUE(line->acceptDrops());
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/song.mp3"))});
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(line, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(line, &drop);
  ASSERT_EQ(msgs(), std::vector<uint32_t>{ZM_FILES_DROPPED}) << "a line window reports no hovering";
  // The same number as the user data set on the window above, not 100 plus an index as for the
  // lists.
  EXPECT_EQ(got_[0].w, 1);
  char16_t name[260];
  // Index -1 asks for the number of files and needs no buffer; names are then fetched by index
  // from 0. The handle in l is given back with zelFinishDrop once they are read.
  EXPECT_EQ(zelGetDropFile(got_[0].l, -1, nullptr), 1);
  zelGetDropFile(got_[0].l, 0, name);
  EXPECT_EQ(std::u16string(name), u"/music/song.mp3");
  EXPECT_EQ(zelFinishDrop(got_[0].l), 0);

  got_.clear();
  panel_->show();
  QMenu menu(line);
  menu.addAction(QStringLiteral("Clear"));
  // popup() returns at once, where exec() would hold the test until the menu closed. Opening
  // reports l = 1 and hiding l = 0.
  menu.popup(line->mapToGlobal(QPoint(0, 0)));
  processFor(20);
  menu.hide();
  processUntil([&] { return got_.size() >= 2u; });
  ASSERT_EQ(msgs(), (std::vector<uint32_t>{ZM_MENU_LOOP, ZM_MENU_LOOP}));
  EXPECT_EQ(got_[0].l, 1);
  EXPECT_EQ(got_[1].l, 0);
  zelInitDnD(h, 0, 1);
  EXPECT_FALSE(line->acceptDrops());
}

TEST(DropData, ThisProgramsListAndTheFileManagersUris) {
  const char16_t list[] = u"/music/a.mp3\0[MSG]\0\0";
  // 12 characters, a zero, the 5 of "[MSG]" and two closing zeros make 20 units.
  std::unique_ptr<QMimeData> m(widgets::mimeForPathList(list, 20));
  ASSERT_TRUE(m->hasUrls());
  EXPECT_EQ(m->urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/music/a.mp3"))}));
  const auto own = widgets::dropPathListOf(m.get(), true);
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, std::u16string(list, 20)) << "unchanged, \"[MSG]\" items too";
  // With false the private type is passed over and the list is built from the URLs, which hold the
  // file alone: 12 + 2 = 14 units.
  const auto outside = widgets::dropPathListOf(m.get(), false);
  ASSERT_TRUE(outside);
  EXPECT_EQ(*outside, std::u16string(u"/music/a.mp3\0\0", 14));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/a.mp3"))});
  EXPECT_FALSE(widgets::dropPathListOf(&web, false));
  QMimeData odd;
  odd.setData(widgets::kDropPathListMime, QByteArray("/\0x\0", 4));  // no end
  // The four bytes are the two units "/x" without an end; the reader adds the two closing zeros,
  // which makes 4 units.
  EXPECT_EQ(*widgets::dropPathListOf(&odd, true), std::u16string(u"/x\0\0", 4));
}

}  // namespace
