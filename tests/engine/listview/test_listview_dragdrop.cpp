// Drag and drop: registering file-drop windows and drop targets, the messages of a drag over a
// target and of a drop on a line, the drop handle, the engine's own drag, and the menu loop.
#include "tests/engine/listview/listview_fixture.h"

using namespace lvtest;

namespace {

// Records what the engine asks of the program's drag and drop side. dragResult is what the fake
// drag answers, so a test can play a finished drag (1) or a cancelled one (0).
struct FakeDrops {
  std::vector<std::pair<ZelWindow, int>> acceptFiles, targets;
  std::vector<ZelWindow> focused;
  std::u16string dragged;
  int32_t dragResult = 1;
};

// The hooks are plain function pointers whose lambdas capture nothing, so their records have to be
// reachable from one static object.
FakeDrops& fd() {
  static FakeDrops* d = new FakeDrops;
  return *d;
}

ZelDropHooks fakeDropHooks() {
  ZelDropHooks h{};
  h.acceptFiles = [](ZelWindow w, int32_t on) -> int32_t {
    fd().acceptFiles.emplace_back(w, on);
    return 0;
  };
  h.registerTarget = [](ZelWindow w, int32_t on) -> int32_t {
    fd().targets.emplace_back(w, on);
    return 0;
  };
  h.focus = [](ZelWindow w) { fd().focused.push_back(w); };
  h.runDrag = [](const char16_t* list, int32_t units) -> int32_t {
    // The count is used instead of the terminator, as the list has a null after each path and
    // would otherwise be cut at the first.
    fd().dragged.assign(list, static_cast<size_t>(units));
    return fd().dragResult;
  };
  return h;
}

// Hooks go in after the base SetUp, which resets DragDrop and would drop them. The messages that
// arrive until then are skipped through start_.
class DragDropTest : public ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    fd() = FakeDrops{};
    ZelDropHooks h = fakeDropHooks();
    zelSetDropHooks(&h);
    window.pump();
    start_ = window.count();
  }
  // What arrived since the test's start, as "NAME w l" with the payload's paths.
  std::vector<std::string> got() {
    // Posted messages arrive only when the window is pumped, so this has to come before received()
    // is read.
    window.pump();
    std::vector<std::string> out;
    auto all = window.received();
    for (size_t i = start_; i < all.size(); ++i) {
      const auto& r = all[i];
      std::string s = zelMessageName(r.msg) ? zelMessageName(r.msg) : "?";
      // lParam 0 means that no point came along, as when a drag leaves; the payload may be read as
      // a ZelPoint only otherwise.
      if (r.msg == ZM_DRAG_OVER && r.lParam) {
        const auto* pt = reinterpret_cast<const ZelPoint*>(r.payload.data());
        s += " " + std::to_string(r.wParam) + " " + std::to_string(pt->x) + "," + std::to_string(pt->y);
      } else if (r.msg == ZM_OLE_DROP && r.lParam) {
        s += " " + std::to_string(r.wParam) + " [";
        // The payload's size is in bytes and a char16_t takes two, hence the division. Nulls are
        // printed as bars below, so the separators and the list's end show up in the expected
        // text.
        const std::u16string list(reinterpret_cast<const char16_t*>(r.payload.data()), r.payload.size() / 2);
        for (char16_t c : list) s += c == 0 ? std::string("|") : n8(std::u16string(1, c));
        s += "]";
      } else {
        s += " " + std::to_string(r.wParam) + " " + std::to_string(r.lParam);
      }
      out.push_back(s);
    }
    // Moving the mark makes each call return only what is new, so a test can check one step after
    // another.
    start_ = all.size();
    return out;
  }
  // A window without a parent entry or user data. It goes into made_, so the base fixture's
  // destructor unregisters it.
  ZelWindow plainWindow() {
    const ZelWindow w = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    made_.push_back(w);
    return w;
  }
  size_t start_ = 0;
};

using Msgs = std::vector<std::string>;

TEST(DropPathList, SplitAndJoin) {
  // An empty string ends the list, so whatever follows the double null must not be read.
  const char16_t list[] = u"/a.mp3\0[MSG]\0/b c.zip\0\0/not read";
  EXPECT_EQ(zel::splitPathList(list), (std::vector<std::u16string>{u"/a.mp3", u"[MSG]", u"/b c.zip"}));
  EXPECT_TRUE(zel::splitPathList(u"").empty());
  EXPECT_TRUE(zel::splitPathList(nullptr).empty());
  // The length is given because the text holds nulls: two characters and a null for each path,
  // plus the closing null, make 7.
  EXPECT_EQ(zel::joinPathList({u"/a", u"/b"}), std::u16string(u"/a\0/b\0\0", 7));
  EXPECT_EQ(zel::joinPathList({}), std::u16string(u"\0\0", 2));
}

TEST_F(DragDropTest, RegisteringOnceAndOnlyInRange) {
  const ZelWindow line = plainWindow(), other = plainWindow();
  EXPECT_EQ(zelInitDnD(line, 0, 0), 0);
  // Registering the same window again succeeds but does not call the hook a second time, as the
  // single record below shows.
  EXPECT_EQ(zelInitDnD(line, 0, 0), 0);
  // 30 and -1 lie outside the numbers 0 to 29. The call still answers 0, and only the missing hook
  // call shows that nothing was registered.
  EXPECT_EQ(zelInitDnD(other, 30, 0), 0);
  EXPECT_EQ(zelInitDnD(other, -1, 0), 0);
  EXPECT_EQ(zelInitDnD(other, 5, 1), 0) << "revoking what was never registered";
  EXPECT_EQ(fd().acceptFiles, (std::vector<std::pair<ZelWindow, int>>{{line, 1}}));
  EXPECT_EQ(zelInitDnD(line, 0, 1), 0);
  EXPECT_EQ(fd().acceptFiles.back(), std::make_pair(line, 0));
  EXPECT_FALSE(zel::DragDrop::global().fileDropRegistered(0));

  const ZelWindow list = listView(0);
  EXPECT_EQ(zelInitListDnD(list, 5, 0), 0);
  EXPECT_EQ(zelInitListDnD(list, 5, 0), 0);
  const ZelWindow parent = side().parents[list];
  EXPECT_EQ(fd().targets, (std::vector<std::pair<ZelWindow, int>>{{parent, 1}})) << "the parent is the target";
  // The parent gets 100 plus the number as its user data, so 5 becomes list id 105, the value the
  // drag messages later carry.
  EXPECT_EQ(plat::windowUserData(parent), 105);
  EXPECT_EQ(zelInitListDnD(plainWindow(), 6, 0), -1) << "a list view without a parent";
  // 29 is the last number accepted and 30 does nothing, which leaves two targets: the list's
  // parent and this control.
  EXPECT_EQ(zelInitCtrlDnD(other, 29, 0), 0);
  EXPECT_EQ(plat::windowUserData(other), 129);
  EXPECT_EQ(zelInitCtrlDnD(other, 30, 0), 0);
  EXPECT_EQ(fd().targets.size(), 2u);
  EXPECT_TRUE(got().empty());
}

TEST_F(DragDropTest, AFileDragOverATargetAndItsDrop) {
  const ZelWindow list = listView(0);
  zelInitListDnD(list, 5, 0);
  const ZelWindow target = side().parents[list];
  const char16_t files[] = u"/music/a.mp3\0[MSG]\0\0";
  // The answer 1 tells the source that a copy is accepted; only entering with files also moves the
  // focus to the target.
  EXPECT_EQ(zelDragEvent(target, kZelDragEnter, 10, 20, files), 1);
  EXPECT_EQ(fd().focused, std::vector<ZelWindow>{target});
  EXPECT_EQ(zelDragEvent(target, kZelDragMove, 11, 21, files), 1);
  EXPECT_EQ(zelDragEvent(target, kZelDragDrop, 12, 22, files), 1);
  // A drop reports its last point, then the files, then 0 and 0 to end the highlight. The two bars
  // at the end of the list are the null after "[MSG]" and the one that closes it.
  EXPECT_EQ(got(), (Msgs{"ZM_DRAG_OVER 105 10,20", "ZM_DRAG_OVER 105 11,21", "ZM_DRAG_OVER 105 12,22",
                         "ZM_OLE_DROP 105 [/music/a.mp3|[MSG]||]", "ZM_DRAG_OVER 0 0"}));

  // A drag that carries no files: no copy, no focus, no drop; leaving reports 0, 0.
  EXPECT_EQ(zelDragEvent(target, kZelDragEnter, 1, 2, nullptr), 0);
  EXPECT_EQ(zelDragEvent(target, kZelDragMove, 3, 4, nullptr), 0);
  EXPECT_EQ(zelDragEvent(target, kZelDragLeave, 0, 0, nullptr), 0);
  EXPECT_EQ(fd().focused.size(), 1u);
  EXPECT_EQ(got(), (Msgs{"ZM_DRAG_OVER 105 1,2", "ZM_DRAG_OVER 105 3,4", "ZM_DRAG_OVER 0 0"}));

  // A file list that starts with its end arrives as no list.
  EXPECT_EQ(zelDragEvent(target, kZelDragDrop, 5, 6, u"\0\0"), 1);
  EXPECT_EQ(got(), (Msgs{"ZM_DRAG_OVER 105 5,6", "ZM_OLE_DROP 105 0", "ZM_DRAG_OVER 0 0"}));
}

TEST_F(DragDropTest, FilesDroppedOnALineAndTheDropHandle) {
  const ZelWindow line = plainWindow(), silent = plainWindow(), stranger = plainWindow();
  // The user data 3 differs from the registered number 2 on purpose: the message below carries the
  // 3, so it is the window's data that names the line.
  plat::setWindowUserData(line, 3);
  zelInitDnD(line, 2, 0);
  zelInitDnD(silent, 3, 0);  // user data 0: takes the files, tells nobody
  plat::setWindowUserData(stranger, 3);
  // The path has 300 characters, more than the 260-unit name buffer below can hold.
  const std::u16string longName = u"/" + std::u16string(299, u'n');
  const std::u16string files = u"/a.mp3" + std::u16string(1, u'\0') + longName + std::u16string(2, u'\0');
  zelFilesDropped(silent, files.c_str());
  zelFilesDropped(stranger, files.c_str());
  EXPECT_TRUE(got().empty());
  zelFilesDropped(line, files.c_str());
  window.pump();
  const auto all = window.received();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().msg, ZM_FILES_DROPPED);
  EXPECT_EQ(all.back().wParam, 3);
  // lParam is a handle to the engine's stored drop, from which the program reads the names one by
  // one.
  const intptr_t drop = all.back().lParam;
  // Index -1 asks for the number of files and needs no buffer.
  EXPECT_EQ(zelGetDropFile(drop, -1, nullptr), 2);
  char16_t name[260];
  EXPECT_EQ(zelGetDropFile(drop, 0, name), 6);
  EXPECT_EQ(std::u16string(name), u"/a.mp3");
  // The long name is cut to 259 characters, which leaves the last unit of the buffer for the
  // terminator.
  EXPECT_EQ(zelGetDropFile(drop, 1, name), 259);
  EXPECT_EQ(std::u16string(name), longName.substr(0, 259));
  EXPECT_EQ(zelGetDropFile(drop, 2, name), 0);
  EXPECT_EQ(zelFinishDrop(drop), 0);
  // Finishing releases the handle: a second call fails, and asking it for its files gives 0.
  EXPECT_EQ(zelFinishDrop(drop), -1);
  EXPECT_EQ(zelGetDropFile(drop, -1, nullptr), 0);

  // Handles the program never finishes do not pile up.
  for (size_t i = 0; i < zel::kOpenDropsKept + 5; ++i) zelFilesDropped(line, files.c_str());
  EXPECT_EQ(zel::DragDrop::global().openDrops(), zel::kOpenDropsKept);
}

TEST_F(DragDropTest, TheEnginesOwnDrag) {
  EXPECT_EQ(zelStartDrag(nullptr), 0);
  EXPECT_EQ(zelStartDrag(u""), 0);
  EXPECT_TRUE(got().empty()) << "no drag, no message";
  EXPECT_EQ(zelStartDrag(u"/a.mp3\0/b.mp3\0\0junk"), 1);
  // The paths and their three nulls make 6 + 1 + 6 + 1 + 1 = 15 units; the text after the list's
  // end is not passed on.
  EXPECT_EQ(fd().dragged, std::u16string(u"/a.mp3\0/b.mp3\0\0", 15));
  fd().dragResult = 0;  // Escape
  EXPECT_EQ(zelStartDrag(u"/a.mp3\0\0"), 0);
  // Each drag that really started ends with one message, the cancelled one too, so the program
  // always learns that it is over.
  EXPECT_EQ(got(), (Msgs{"ZM_FILES_DROPPED 0 0", "ZM_FILES_DROPPED 0 0"}));
}

TEST_F(DragDropTest, MenusOverAFileDropWindow) {
  const ZelWindow line = plainWindow(), other = plainWindow();
  zelInitDnD(line, 1, 0);
  zelMenuLoop(line, 1);
  zelMenuLoop(line, 0);
  zelMenuLoop(other, 1);
  // lParam is 1 when the menu opens and 0 when it closes. The window that was never registered for
  // file drops sends nothing.
  EXPECT_EQ(got(), (Msgs{"ZM_MENU_LOOP 0 1", "ZM_MENU_LOOP 0 0"}));
}

TEST_F(DragDropTest, HooksInstalledLaterReachEarlierWindows) {
  // Removes the hooks that SetUp installed, so both registrations below happen with nobody to
  // tell.
  zelSetDropHooks(nullptr);
  const ZelWindow line = plainWindow(), control = plainWindow();
  zelInitDnD(line, 4, 0);
  zelInitCtrlDnD(control, 4, 0);
  EXPECT_TRUE(fd().acceptFiles.empty());
  ZelDropHooks h = fakeDropHooks();
  // The engine kept the registrations and passes them on when hooks arrive, so the program may set
  // up its windows and its hooks in either order.
  zelSetDropHooks(&h);
  EXPECT_EQ(fd().acceptFiles, (std::vector<std::pair<ZelWindow, int>>{{line, 1}}));
  EXPECT_EQ(fd().targets, (std::vector<std::pair<ZelWindow, int>>{{control, 1}}));
}

}  // namespace
